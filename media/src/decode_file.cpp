#include <orvella/media/decode_file.hpp>

#include "decode_read.hpp"
#include "ffmpeg_library.hpp"
#include "file_descriptor.hpp"
#include "sample_conversion.hpp"

#include <orvella/core/log.hpp>
#include <orvella/core/text.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella::media {
namespace {

// Everything below runs inside a decoding that found the libraries loaded.
using detail::ff;

constexpr int k_read_buffer_bytes = 64 * 1024;
constexpr std::uint64_t k_max_reserve_frames = 1ULL << 31;
// Rates outside this span are no audio we can play or resample sensibly; a
// header stating 1 Hz would otherwise turn into millions of frames at the
// engine's rate.
constexpr std::uint32_t k_min_sample_rate = 1000;
constexpr std::uint32_t k_max_sample_rate = 1536000;

std::optional<MediaError> check_sample_rate(std::int64_t rate) {
    if (rate >= k_min_sample_rate && rate <= k_max_sample_rate)
        return std::nullopt;
    return MediaError::unsupported("sample rate " + std::to_string(rate) + " Hz is outside " +
                                   std::to_string(k_min_sample_rate) + " to " +
                                   std::to_string(k_max_sample_rate) + " Hz");
}

/** How many frames per channel a file of `file_bytes` can hold at most, for
    the up-front reservation: exact for plain PCM, whose codec states its bits
    per sample; compressed codecs are taken to spend at least one bit per
    sample, and a file that packs its audio tighter simply grows as it
    decodes. Keeps a header that claims billions of frames from reserving
    memory the file could never fill. */
std::uint64_t frames_file_can_hold(std::uint64_t file_bytes, const AVCodecParameters& parameters) {
    const auto channels = static_cast<std::uint64_t>(std::max(parameters.ch_layout.nb_channels, 1));
    const int coded_bits = ff().av_get_bits_per_sample(parameters.codec_id);
    const std::uint64_t bits_per_frame =
        static_cast<std::uint64_t>(std::max(coded_bits, 1)) * channels;
    return std::min(file_bytes, UINT64_MAX / 8) * 8 / bits_per_frame;
}

constexpr std::int64_t k_pcm_probe_bytes = 16 * 1024;

// Whether every audio stream the reader found is uncompressed PCM, the
// codec family between the first PCM and the first ADPCM identifier.
bool stream_is_plain_pcm(const AVFormatContext& format) {
    bool any = false;
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVCodecParameters* parameters = format.streams[i]->codecpar;
        if (!parameters || parameters->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (parameters->codec_id < AV_CODEC_ID_PCM_S16LE || parameters->codec_id >= AV_CODEC_ID_ADPCM_IMA_QT)
            return false;
        any = true;
    }
    return any;
}

// The container readers a media path may reach. Anything that can refer to
// other files or to the network (playlists, concat lists, image sequences,
// streaming manifests) is left out on purpose.
constexpr const char* k_format_whitelist =
    "wav,w64,aiff,caf,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,ogg,flac,aac,mp3,au";

std::string av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff().av_strerror(code, text, sizeof text);
    return text;
}

/** The file the library reads: its bytes up to `end`, past which it finds
    the end of the file. */
struct FileSource {
    int fd;
    std::uint64_t end;
};

/** An end of no bound: the library reads for as long as the file goes on. */
constexpr std::uint64_t k_whole_file = UINT64_MAX;

/** Reads exactly `size` bytes at `offset`; false at the end of the file or
    on an error. */
bool read_at(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        // [streams] a chunk header, a few bytes of a larger file.
        const ssize_t n = ::pread(fd, out + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint32_t chunk_size_at(const std::uint8_t* bytes, bool big_endian) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int at = big_endian ? i : 3 - i;
        value = (value << 8) | bytes[at];
    }
    return value;
}

/** A chunk's four-letter name as it can be shown: the letters when all
    four are printable, else the four bytes in hexadecimal. */
std::string chunk_name(const std::uint8_t* id) {
    if (std::all_of(id, id + 4, [](std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F; }))
        return std::string(reinterpret_cast<const char*>(id), 4);
    constexpr char digits[] = "0123456789abcdef";
    std::string name = "0x";
    for (int i = 0; i < 4; ++i) {
        name += digits[id[i] >> 4];
        name += digits[id[i] & 0xF];
    }
    return name;
}

/** The chunk files (RIFF and its big-endian and 64-bit kin, AIFF) state
    each chunk's size before the library reads it, and their readers take
    metadata chunks whole: a cut chunk that claims a gigabyte makes the
    library allocate (and zero) a gigabyte for a file of a hundred bytes.
    So a chunk before the audio must fit in the file; the audio chunk may run
    past the end, as a recording cut short does; and a chunk after the audio
    that the file cuts short is a premature end, not a fault: the library
    reads up to where that chunk starts and never learns what it claims.
    The answer is how far the library may read. Other files pass unlooked
    at. */
Result<std::uint64_t, MediaError> readable_bytes(int fd, std::uint64_t file_bytes) {
    std::uint8_t header[12];
    if (!read_at(fd, 0, header, sizeof header))
        return k_whole_file;
    const std::string_view form(reinterpret_cast<const char*>(header), 4);
    bool big_endian = false;
    std::string_view audio_chunk = "data";
    if (form == "RIFX") {
        big_endian = true;
    } else if (form == "FORM") {
        big_endian = true;
        audio_chunk = "SSND";
    } else if (form != "RIFF" && form != "RF64" && form != "BW64") {
        return k_whole_file;
    }
    const bool wide = form == "RF64" || form == "BW64";
    bool after_audio = false;
    // Chunks follow the form type, each an even number of bytes long.
    std::uint64_t at = 12;
    while (at + 8 <= file_bytes) {
        std::uint8_t chunk[8];
        if (!read_at(fd, at, chunk, sizeof chunk))
            return k_whole_file;
        std::uint64_t size = chunk_size_at(chunk + 4, big_endian);
        const std::uint64_t left = file_bytes - at - 8;
        const std::string_view id(reinterpret_cast<const char*>(chunk), 4);
        const bool audio = id == audio_chunk;
        if (audio && wide && size == 0xFFFFFFFF) {
            // The 64-bit size sits in the "ds64" chunk, which comes first.
            std::uint8_t ds64[24];
            if (!read_at(fd, 12, ds64, sizeof ds64) || std::string_view(reinterpret_cast<const char*>(ds64), 4) != "ds64")
                return k_whole_file;
            size = 0;
            for (int i = 7; i >= 0; --i)
                size = (size << 8) | ds64[16 + i];
        }
        // Audio of no stated size, or of a size that runs past the end, is
        // read to the end of the file and nothing after it is looked for.
        if (audio && (size == 0 || size == 0xFFFFFFFF || size > left))
            return k_whole_file;
        if (size > left) {
            if (after_audio)
                return at;
            return fail(MediaError::decode("the " + chunk_name(chunk) + " chunk at byte " + std::to_string(at) +
                                           " states " + std::to_string(size) + " bytes, more than the " +
                                           std::to_string(left) + " the file holds after it"));
        }
        after_audio = after_audio || audio;
        at += 8 + size + (size & 1);
    }
    // A chunk after the audio cut inside its own header is cut short too: an
    // AIFF that ends one to three bytes into a chunk's name was refused whole.
    if (after_audio && at < file_bytes)
        return at;
    return k_whole_file;
}

detail::ReadCall g_read = ::read;

int read_source(void* opaque, std::uint8_t* buffer, int size) {
    const auto& source = *static_cast<FileSource*>(opaque);
    const int fd = source.fd;
    auto wanted = static_cast<std::uint64_t>(size);
    if (source.end != k_whole_file) {
        const off_t position = ::lseek(fd, 0, SEEK_CUR);
        if (position < 0)
            return AVERROR(errno);
        if (static_cast<std::uint64_t>(position) >= source.end)
            return AVERROR_EOF;
        wanted = std::min(wanted, source.end - static_cast<std::uint64_t>(position));
    }
    for (;;) {
        const ssize_t n = g_read(fd, buffer, static_cast<std::size_t>(wanted));
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0)
            return AVERROR_EOF;
        if (errno != EINTR)
            return AVERROR(errno);
    }
}

std::int64_t seek_source(void* opaque, std::int64_t offset, int whence) {
    const int fd = static_cast<FileSource*>(opaque)->fd;
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return AVERROR(errno);
        return static_cast<std::int64_t>(std::min(static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)),
                                                  static_cast<FileSource*>(opaque)->end));
    }
    const off_t position = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : position;
}

// Readers that would open a second resource (external references in
// QuickTime files, for example) are refused: a media path is one file.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

struct IoContextDeleter {
    void operator()(AVIOContext* io) const {
        if (io)
            ff().av_freep(&io->buffer);
        ff().avio_context_free(&io);
    }
};
struct FormatDeleter {
    void operator()(AVFormatContext* format) const { ff().avformat_close_input(&format); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* codec) const { ff().avcodec_free_context(&codec); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { ff().av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { ff().av_frame_free(&frame); }
};

// The extension of the last path component, if it is valid UTF-8; the reader
// probe takes it as a hint and still looks at the content.
std::string extension_hint(const std::filesystem::path& path) {
    const std::string name = path.filename().native();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    std::string extension = name.substr(dot + 1);
    if (!is_valid_utf8(extension))
        return {};
    return extension;
}

constexpr std::string_view k_log_decode = "orvella_media::decode";
constexpr std::string_view k_log_library = "orvella_media::ffmpeg";

// The library's own diagnostics go to our log at debug level instead of
// standard error; they are noise to a musician but useful in a bug report.
void forward_library_log(void* context, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_INFO || !log::log_enabled(log::Level::Debug, k_log_library))
        return;
    char line[1024];
    int print_prefix = 1;
    ff().av_log_format_line2(context, level, format, arguments, line, sizeof line, &print_prefix);
    std::string_view text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    log::debug(k_log_library, text);
}

void install_library_log() {
    static std::once_flag once;
    std::call_once(once, [] { ff().av_log_set_callback(forward_library_log); });
}

void log_corrupt_packet(const std::filesystem::path& path, int code) {
    if (!log::log_enabled(log::Level::Debug, k_log_decode))
        return;
    std::string message = "skipping corrupt packet in ";
    message.append(path.string()).append(": ").append(av_error_text(code));
    log::debug(k_log_decode, message);
}

class Decoder {
public:
    Decoder(const std::filesystem::path& path, std::uint64_t reserve_frames, DecodeSink* sink)
        : path_(path), reserve_frames_(reserve_frames), sink_(sink) {}

    // Sends one packet (or the end-of-stream flush for nullptr) and collects
    // every buffer the decoder has ready.
    Status<MediaError> feed(AVCodecContext* codec, const AVPacket* packet) {
        const int sent = ff().avcodec_send_packet(codec, packet);
        if (sent == AVERROR_INVALIDDATA) {
            log_corrupt_packet(path_, sent);
            return k_ok;
        }
        if (sent < 0 && sent != AVERROR_EOF)
            return fail(MediaError::decode(av_error_text(sent)));
        for (;;) {
            const int received = ff().avcodec_receive_frame(codec, frame_.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return k_ok;
            if (received == AVERROR_INVALIDDATA) {
                log_corrupt_packet(path_, received);
                continue;
            }
            if (received < 0)
                return fail(MediaError::decode(av_error_text(received)));
            if (auto refused = check_sample_rate(frame_->sample_rate)) {
                ff().av_frame_unref(frame_.get());
                return fail(std::move(*refused));
            }
            if (sink_) {
                auto delivered = deliver(*frame_);
                ff().av_frame_unref(frame_.get());
                if (!delivered)
                    return delivered;
                continue;
            }
            const bool kept = append(*frame_);
            ff().av_frame_unref(frame_.get());
            if (!kept)
                return fail(out_of_memory());
        }
    }

    Status<MediaError> finish_sink() const {
        if (sink_channels_ == 0 || sample_rate_ == 0)
            return fail(MediaError::decode("no audio decoded"));
        return k_ok;
    }

    MediaResult<AudioData> finish() && {
        if (output_.empty() || sample_rate_ == 0)
            return fail(MediaError::decode("no audio decoded"));
        try {
            return AudioData::create(std::move(output_), sample_rate_);
        } catch (const std::bad_alloc&) {
            return fail(out_of_memory());
        }
    }

    bool init() {
        frame_.reset(ff().av_frame_alloc());
        return frame_ != nullptr;
    }

private:
    // A few kilobytes of some codecs legitimately decode to minutes of many
    // channels; when the audio does not fit in memory the file fails like any
    // other, instead of ending the program from a loader thread.
    static MediaError out_of_memory() { return MediaError::io(IoError::from_errno(ENOMEM)); }

    bool append(const AVFrame& frame) {
        try {
            append_samples(frame);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    void append_samples(const AVFrame& frame) {
        const auto channel_count =
            static_cast<std::size_t>(std::max(frame.ch_layout.nb_channels, 0));
        const auto frames = static_cast<std::size_t>(std::max(frame.nb_samples, 0));
        // A channel that appears mid-stream starts at its own frame 0; one that
        // disappears is dropped with its samples.
        const std::size_t old_count = output_.size();
        output_.resize(channel_count);
        for (std::size_t c = old_count; c < channel_count; ++c)
            output_[c].reserve(reserve_frames_);
        // Converted straight onto the end of each channel, not through a
        // scratch copy.
        ends_.resize(channel_count);
        for (std::size_t c = 0; c < channel_count; ++c) {
            const std::size_t at = output_[c].size();
            output_[c].resize(at + frames);
            ends_[c] = output_[c].data() + at;
        }
        convert_channels(frame, ends_);
        sample_rate_ = static_cast<std::uint32_t>(std::max(frame.sample_rate, 0));
    }

    // One buffer converted into scratch arrays and handed on: the sink
    // holds the audio, this holds one buffer.
    Status<MediaError> deliver(const AVFrame& frame) {
        const auto channel_count = static_cast<std::size_t>(std::max(frame.ch_layout.nb_channels, 0));
        const auto frames = static_cast<std::size_t>(std::max(frame.nb_samples, 0));
        try {
            if (channel_count < sink_channels_)
                sink_->keep_channels(channel_count);
            sink_channels_ = channel_count;
            scratch_.resize(channel_count);
            ends_.resize(channel_count);
            for (std::size_t c = 0; c < channel_count; ++c) {
                scratch_[c].resize(frames);
                ends_[c] = scratch_[c].data();
            }
        } catch (const std::bad_alloc&) {
            return fail(out_of_memory());
        }
        convert_channels(frame, ends_);
        const auto rate = static_cast<std::uint32_t>(std::max(frame.sample_rate, 0));
        if (rate != sample_rate_)
            sink_->set_sample_rate(rate);
        sample_rate_ = rate;
        for (std::size_t c = 0; c < channel_count; ++c)
            if (auto appended = sink_->append(c, { scratch_[c].data(), frames }); !appended)
                return appended;
        return k_ok;
    }

    const std::filesystem::path& path_;
    std::size_t reserve_frames_;
    DecodeSink* sink_;
    std::size_t sink_channels_ = 0;
    std::vector<std::vector<float>> scratch_;
    std::unique_ptr<AVFrame, FrameDeleter> frame_;
    std::vector<std::vector<float>> output_;
    // Where the current buffer's samples go, one per channel; kept to spare
    // an allocation per buffer.
    std::vector<float*> ends_;
    std::uint32_t sample_rate_ = 0;
};

} // namespace

namespace detail {

ReadCall exchange_decode_read(ReadCall call) noexcept {
    ReadCall old = g_read;
    g_read = call;
    return old;
}

} // namespace detail

namespace {

// The whole decoding but for where the samples go: into the decoder's own
// arrays, or into its sink.
Status<MediaError> run_decoder(const std::filesystem::path& path, DecodeSink* sink,
                               std::optional<Decoder>& decoder) {
    if (std::string_view why; !detail::ffmpeg_library(why))
        return fail(MediaError::unsupported("the FFmpeg libraries cannot be loaded (" + std::string(why) + ")"));
    install_library_log();
    auto file = open_regular_file(path, O_RDONLY);
    if (!file)
        return fail(MediaError::io(std::move(file).error()));
    struct stat file_info {};
    if (::fstat(file->get(), &file_info) != 0)
        return fail(MediaError::io(IoError::from_errno(errno)));
    const auto file_bytes = static_cast<std::uint64_t>(std::max<off_t>(file_info.st_size, 0));
    auto readable = readable_bytes(file->get(), file_bytes);
    if (!readable)
        return fail(std::move(readable).error());
    FileSource source{ file->get(), *readable };

    auto* buffer = static_cast<std::uint8_t*>(ff().av_malloc(k_read_buffer_bytes));
    if (!buffer)
        return fail(MediaError::io(IoError::from_errno(ENOMEM)));
    std::unique_ptr<AVIOContext, IoContextDeleter> io(ff().avio_alloc_context(
        buffer, k_read_buffer_bytes, 0, &source, read_source, nullptr, seek_source));
    if (!io) {
        ff().av_free(buffer);
        return fail(MediaError::io(IoError::from_errno(ENOMEM)));
    }

    AVFormatContext* raw_format = ff().avformat_alloc_context();
    if (!raw_format)
        return fail(MediaError::io(IoError::from_errno(ENOMEM)));
    raw_format->pb = io.get();
    raw_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw_format->io_open = refuse_nested_open;
    raw_format->format_whitelist = ff().av_strdup(k_format_whitelist);
    raw_format->protocol_whitelist = ff().av_strdup("");

    // The name only carries the extension hint; nothing is opened by name.
    const std::string hint = extension_hint(path);
    const std::string probe_name = hint.empty() ? std::string() : "input." + hint;
    // On failure avformat_open_input frees the context itself.
    if (const int opened = ff().avformat_open_input(&raw_format, probe_name.c_str(), nullptr, nullptr);
        opened < 0)
        return fail(MediaError::unsupported(av_error_text(opened)));
    std::unique_ptr<AVFormatContext, FormatDeleter> format(raw_format);

    // Plain PCM states all it is in its header, yet its readers hand the
    // first packets to every format prober in case the data is something
    // else in disguise, probing again at each doubling up to the probe size
    // (megabytes by default): most of the time a WAV file took to load. The
    // first 16 KiB show a disguise as well as the first megabytes.
    if (stream_is_plain_pcm(*format))
        format->probesize = k_pcm_probe_bytes;

    // Fills in parameters some readers only learn from the first packets; the
    // packets it reads are handed out again by av_read_frame. A failure here
    // is not fatal: the decoder gets another chance below.
    ff().avformat_find_stream_info(format.get(), nullptr);

    const int stream_index =
        ff().av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream_index < 0)
        return fail(MediaError::unsupported("no audio track"));
    const AVStream* stream = format->streams[stream_index];
    const AVCodecParameters* parameters = stream->codecpar;
    if (!parameters || parameters->codec_type != AVMEDIA_TYPE_AUDIO ||
        parameters->codec_id == AV_CODEC_ID_NONE)
        return fail(MediaError::unsupported("missing codec parameters"));

    // A rate the container does not know yet (0) is checked on the first
    // decoded buffer instead.
    if (parameters->sample_rate != 0) {
        if (auto refused = check_sample_rate(parameters->sample_rate))
            return fail(std::move(*refused));
    }

    const AVCodec* codec_kind = ff().avcodec_find_decoder(parameters->codec_id);
    if (!codec_kind)
        return fail(MediaError::unsupported(av_error_text(AVERROR_DECODER_NOT_FOUND)));
    std::unique_ptr<AVCodecContext, CodecDeleter> codec(ff().avcodec_alloc_context3(codec_kind));
    if (!codec)
        return fail(MediaError::io(IoError::from_errno(ENOMEM)));
    if (const int copied = ff().avcodec_parameters_to_context(codec.get(), parameters); copied < 0)
        return fail(MediaError::unsupported(av_error_text(copied)));
    codec->thread_count = 1;
    codec->pkt_timebase = stream->time_base;
    // Planar float or integer output as the codec delivers it; we convert.
    if (const int opened = ff().avcodec_open2(codec.get(), codec_kind, nullptr); opened < 0)
        return fail(MediaError::unsupported(av_error_text(opened)));

    std::uint64_t reserve_frames = 0;
    if (stream->duration > 0 && parameters->sample_rate > 0 && stream->time_base.den > 0) {
        const std::int64_t stated = ff().av_rescale_q(stream->duration, stream->time_base,
                                                 AVRational{ 1, parameters->sample_rate });
        if (stated > 0)
            reserve_frames = std::min({ static_cast<std::uint64_t>(stated), k_max_reserve_frames,
                                        frames_file_can_hold(file_bytes, *parameters) });
    }

    decoder.emplace(path, sink ? 0 : reserve_frames, sink);
    std::unique_ptr<AVPacket, PacketDeleter> packet(ff().av_packet_alloc());
    if (!packet || !decoder->init())
        return fail(MediaError::io(IoError::from_errno(ENOMEM)));

    for (;;) {
        const int read = ff().av_read_frame(format.get(), packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0) {
            // A reader that meets the end of the data mid-structure reports
            // invalid data or an I/O error; that is a file cut short, and what
            // was decoded so far is kept.
            const int io_error = format->pb->error;
            if (ff().avio_feof(format->pb) && (io_error == 0 || io_error == AVERROR_EOF))
                break;
            return fail(MediaError::decode(av_error_text(read)));
        }
        if (packet->stream_index == stream_index) {
            auto fed = decoder->feed(codec.get(), packet.get());
            ff().av_packet_unref(packet.get());
            if (!fed)
                return fail(std::move(fed).error());
        } else {
            ff().av_packet_unref(packet.get());
        }
    }
    return decoder->feed(codec.get(), nullptr);
}

} // namespace

MediaResult<AudioData> decode_file(const std::filesystem::path& path) {
    std::optional<Decoder> decoder;
    if (auto decoded = run_decoder(path, nullptr, decoder); !decoded)
        return fail(std::move(decoded).error());
    return std::move(*decoder).finish();
}

Status<MediaError> decode_file_into(const std::filesystem::path& path, DecodeSink& sink) {
    std::optional<Decoder> decoder;
    if (auto decoded = run_decoder(path, &sink, decoder); !decoded)
        return decoded;
    return decoder->finish_sink();
}

} // namespace orvella::media
