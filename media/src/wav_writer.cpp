/*
 * Writes WAV files through one 64 KiB buffer, and builds whole float files on top of that. The
 * 44-byte header is the first thing put in the buffer, samples follow it, and a full buffer goes
 * to the descriptor. Where the file can seek, finish() patches the real sizes into the header
 * last; a stream cannot be patched, so its length must be known at creation. FloatWavFile holds
 * such a writer, interleaves separate channels into it, and on commit() finishes the writer first
 * and commits the replacement, if there is one, after it. A writer dropped without finish() still
 * flushes and closes.
 */
#include <orvella/media/wav_writer.hpp>

#include "file_descriptor.hpp"
#include "little_endian.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <span>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orvella::media {
namespace {

// The buffer never grows past this: append() and pack_samples() both flush before they would
// exceed it, and pack_samples() subtracts the buffer's size from it without checking for
// wraparound.
constexpr std::size_t k_buffer_bytes = 64 * 1024;
// 12 bytes of RIFF and WAVE, 24 of the fmt chunk, 8 of the data chunk's head. The two size fields
// lie at offsets 4 and 40.
constexpr std::size_t k_header_bytes = 44;

} // namespace

// Opens the target in one of three ways and hands the bare descriptor on. Only the Device way asks
// whether the target can seek; the other two are taken to be files whose header can be patched.
Result<WavWriter, IoError> WavWriter::create(const std::filesystem::path& path,
                                             std::uint16_t channels, std::uint32_t sample_rate_hz,
                                             std::uint16_t format_tag,
                                             std::uint16_t bits_per_sample, Existing existing,
                                             std::optional<std::uint64_t> frames) {
    if (existing == Existing::Device) {
        auto device = open_device(path);
        if (!device)
            return fail(std::move(device).error());
        return on_device(device->release(), channels, sample_rate_hz, format_tag, bits_per_sample, frames);
    }
    auto file = existing == Existing::Refuse ? create_new(path) : create_replacing(path);
    if (!file)
        return fail(std::move(file).error());
    return start(file->release(), false, channels, sample_rate_hz, format_tag, bits_per_sample, frames);
}

Result<WavWriter, IoError> WavWriter::on_device(int device, std::uint16_t channels, std::uint32_t sample_rate_hz,
                                                std::uint16_t format_tag, std::uint16_t bits_per_sample,
                                                std::optional<std::uint64_t> frames) {
    // Owned from the first line, so that the refusal below does not leave the descriptor to the
    // caller; release() then passes it to the writer.
    FileDescriptor file(device);
    // The sizes are patched at the end: a device that cannot seek would
    // take the whole file first and then fail, unless they are known now
    // and the header says them before the samples.
    // A file opened to be appended to takes every write at its end, the
    // patch too: it is written as a stream.
    const int flags = ::fcntl(file.get(), F_GETFL);
    // Seeking by 0 from the current position moves nothing and fails on a pipe or a socket, which
    // makes it a test for seeking. An append-only file passes that test, hence the second
    // condition.
    const bool streamed = ::lseek(file.get(), 0, SEEK_CUR) < 0 || (flags >= 0 && (flags & O_APPEND) != 0);
    if (streamed && !frames)
        return fail(IoError{ errno, "a WAV file of a length not known before it ends cannot be streamed: "
                                    "its sizes are written last, at its start" });
    return start(file.release(), streamed, channels, sample_rate_hz, format_tag, bits_per_sample, frames);
}

// Builds the header in the buffer and writes nothing yet: the header reaches the descriptor with
// the first flush. The writer owns fd from here on.
WavWriter WavWriter::start(int fd, bool streamed, std::uint16_t channels, std::uint32_t sample_rate_hz,
                           std::uint16_t format_tag, std::uint16_t bits_per_sample,
                           std::optional<std::uint64_t> frames) {
    WavWriter writer;
    writer.fd_ = fd;
    writer.streamed_ = streamed;
    writer.channels_ = channels;
    writer.bytes_per_sample_ = static_cast<std::uint16_t>(bits_per_sample / 8);
    writer.buffer_.reserve(k_buffer_bytes);
    writer.buffer_.resize(k_header_bytes);

    // Sizes are placeholders until finish(); modulo arithmetic as the fields
    // are fixed-width.
    const auto block_align = static_cast<std::uint16_t>(channels * writer.bytes_per_sample_);
    std::uint8_t* h = writer.buffer_.data();
    std::memcpy(h + 0, "RIFF", 4);
    // The RIFF size counts everything after its own field: 44 header bytes less the first 8 make
    // 36, plus the data.
    put_u32(h + 4, 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 16);
    put_u16(h + 20, format_tag);
    put_u16(h + 22, channels);
    put_u32(h + 24, sample_rate_hz);
    // Multiplied in 64 bits and then cut to the field's 32. Stereo in 32 bits at 48000 Hz has a
    // block_align of 8 and gives 384000 bytes a second.
    put_u32(h + 28, static_cast<std::uint32_t>(std::uint64_t{ sample_rate_hz } * block_align));
    put_u16(h + 32, block_align);
    put_u16(h + 34, bits_per_sample);
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, 0);
    // A stream keeps these sizes for good, so its caller must write exactly this many frames. For
    // 1000 frames of 8 bytes the fields say 8036 and 8000. On a file that can seek, finish()
    // overwrites them with what was really written.
    if (frames) {
        const std::uint64_t data =
            std::min<std::uint64_t>(std::uint64_t{ block_align } * *frames, k_wav_max_data_bytes);
        put_u32(h + 4, static_cast<std::uint32_t>(data + 36));
        put_u32(h + 40, static_cast<std::uint32_t>(data));
    }
    return writer;
}

// The source is left with fd_ at -1, which makes its destructor do nothing. Without that, both
// objects would close the same descriptor.
WavWriter::WavWriter(WavWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)),
      frames_written_(other.frames_written_), channels_(other.channels_),
      bytes_per_sample_(other.bytes_per_sample_), streamed_(other.streamed_) {}

WavWriter& WavWriter::operator=(WavWriter&& other) noexcept {
    if (this != &other) {
        // The file held until now is flushed and closed before its descriptor is overwritten;
        // otherwise its buffered samples would be lost and the descriptor leaked.
        close_file();
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
        frames_written_ = other.frames_written_;
        channels_ = other.channels_;
        bytes_per_sample_ = other.bytes_per_sample_;
        streamed_ = other.streamed_;
    }
    return *this;
}

WavWriter::~WavWriter() {
    close_file();
}

// Does nothing once fd_ is negative, so it may follow a move, finish() or an earlier close. It
// runs from the destructor and the move assignment, neither of which can report an error, so the
// flush result is dropped.
void WavWriter::close_file() noexcept {
    if (fd_ < 0)
        return;
    // An unfinished take keeps what it has; the sizes stay open for repair.
    (void)flush_buffer();
    ::close(fd_);
    fd_ = -1;
}

Status<IoError> WavWriter::flush_buffer() {
    if (buffer_.empty())
        return k_ok;
    auto written = write_all(fd_, buffer_.data(), buffer_.size());
    // Emptied after a failed write as well, so that the later flush in close_file() does not send
    // the same bytes a second time.
    buffer_.clear();
    return written;
}

Status<IoError> WavWriter::append(const std::uint8_t* bytes, std::size_t count) {
    // With 65534 bytes waiting, 4 more would make 65538, over the 65536 allowed, so the waiting
    // ones go out first.
    if (buffer_.size() + count > k_buffer_bytes) {
        if (auto flushed = flush_buffer(); !flushed)
            return flushed;
    }
    // A block larger than the whole buffer goes straight out. The test above has already flushed
    // in that case, so nothing older is overtaken.
    if (count > k_buffer_bytes)
        return write_all(fd_, bytes, count);
    buffer_.insert(buffer_.end(), bytes, bytes + count);
    return k_ok;
}

// Stores the low bytes_per_sample_ bytes, least significant first: -2 in a 24-bit file becomes FE
// FF FF. It leaves frames_written_ alone, the count from which finish() works out the sizes.
Status<IoError> WavWriter::write_int_sample(std::int32_t value) {
    assert(bytes_per_sample_ <= 4);
    std::uint8_t bytes[4];
    put_u32(bytes, static_cast<std::uint32_t>(value));
    return append(bytes, bytes_per_sample_);
}

Status<IoError> WavWriter::write_float_sample(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::uint8_t bytes[4];
    put_u32(bytes, bits);
    return append(bytes, sizeof bytes);
}

// Fills the buffer with as many whole samples as fit, flushes when not even one more fits, and
// repeats. pack(out, first, n) must store samples first to first + n - 1 at out, filling exactly n
// * sample_bytes bytes.
template <class Pack>
Status<IoError> WavWriter::pack_samples(std::size_t count, std::size_t sample_bytes, Pack pack) {
    // Bit depths below 8 give a width of 0, which would divide by zero further down.
    if (sample_bytes == 0)
        return k_ok;
    for (std::size_t done = 0; done < count;) {
        if (k_buffer_bytes - buffer_.size() < sample_bytes) {
            if (auto flushed = flush_buffer(); !flushed)
                return flushed;
        }
        // At least 1 after the check above, so the loop always advances. Right after the header,
        // 65536 - 44 = 65492 bytes are free, room for 16373 samples of 4 bytes.
        const std::size_t room = (k_buffer_bytes - buffer_.size()) / sample_bytes;
        const std::size_t n = std::min(count - done, room);
        const std::size_t at = buffer_.size();
        // Stays within the capacity reserved in start(), so growing the buffer here does not move
        // it to new memory.
        buffer_.resize(at + n * sample_bytes);
        pack(buffer_.data() + at, done, n);
        done += n;
    }
    return k_ok;
}

// Takes 4 bytes a sample whatever bytes_per_sample_ says. The writer must have been made with 32
// bits, or the sizes finish() computes will not match the data.
Status<IoError> WavWriter::write_float_frames(const float* interleaved, std::size_t frames) {
    const auto packed = pack_samples(frames * channels_, 4, [&](std::uint8_t* out, std::size_t first, std::size_t n) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, interleaved + first, 4 * n);
        } else {
            // On a big-endian machine the bytes in memory are the wrong way round for the file, so
            // each sample goes through put_u32 by its bit pattern.
            for (std::size_t i = 0; i < n; ++i) {
                std::uint32_t bits;
                std::memcpy(&bits, interleaved + first + i, sizeof bits);
                put_u32(out + 4 * i, bits);
            }
        }
    });
    if (!packed)
        return packed;
    // Counted only when the whole call succeeded. After a failure part of these frames may be in
    // the file without being in the count.
    frames_written_ += frames;
    return k_ok;
}

// The values must already fit the file's width: nothing is scaled or clamped, the upper bytes are
// just dropped. In a 16-bit file 40000 would be read back as -25536.
Status<IoError> WavWriter::write_int_frames(const std::int32_t* interleaved, std::size_t frames) {
    assert(bytes_per_sample_ <= 4);
    const std::size_t width = bytes_per_sample_;
    const auto packed = pack_samples(frames * channels_, width, [&](std::uint8_t* out, std::size_t first, std::size_t n) {
        const std::int32_t* from = interleaved + first;
        // One loop per width, so that each stores a fixed number of bytes.
        switch (width) {
        case 2:
            for (std::size_t i = 0; i < n; ++i)
                put_u16(out + 2 * i, static_cast<std::uint16_t>(from[i]));
            return;
        case 3:
            for (std::size_t i = 0; i < n; ++i) {
                const auto v = static_cast<std::uint32_t>(from[i]);
                out[3 * i] = static_cast<std::uint8_t>(v);
                out[3 * i + 1] = static_cast<std::uint8_t>(v >> 8);
                out[3 * i + 2] = static_cast<std::uint8_t>(v >> 16);
            }
            return;
        // Widths 1 and 4 come here: the sample is laid out as four bytes and its first `width` are
        // kept. A width of 0 never gets this far, as pack_samples() returns before calling.
        default:
            for (std::size_t i = 0; i < n; ++i) {
                std::uint8_t bytes[4];
                put_u32(bytes, static_cast<std::uint32_t>(from[i]));
                std::memcpy(out + width * i, bytes, width);
            }
            return;
        }
    });
    if (!packed)
        return packed;
    frames_written_ += frames;
    return k_ok;
}

// Flush, patch, sync, close, in that order. The writer gives up its descriptor at the start, so
// whichever step fails, its destructor finds nothing left to do.
Result<std::uint64_t, IoError> WavWriter::finish() && {
    const std::uint64_t data = std::min<std::uint64_t>(
        std::uint64_t{ channels_ } * frames_written_ * bytes_per_sample_, k_wav_max_data_bytes);
    FileDescriptor file(std::exchange(fd_, -1));
    // The buffer is flushed through the descriptor we now own.
    auto flushed = [&]() -> Status<IoError> {
        // flush_buffer() cannot serve here, because it writes to fd_, which is already -1.
        if (buffer_.empty())
            return k_ok;
        auto written = write_all(file.get(), buffer_.data(), buffer_.size());
        buffer_.clear();
        return written;
    }();
    if (!flushed)
        return fail(std::move(flushed).error());
    // A stream said its sizes first; a file gets them now.
    if (!streamed_) {
        // Must come after the flush. In a short take the header itself is still in the buffer
        // until then, and flushing it later would put the old sizes back over these.
        if (auto w = write_u32_le_at(file.get(), 4, static_cast<std::uint32_t>(data + 36)); !w)
            return fail(std::move(w).error());
        if (auto w = write_u32_le_at(file.get(), 40, static_cast<std::uint32_t>(data)); !w)
            return fail(std::move(w).error());
    }
    if (auto synced = sync_file(file.get()); !synced)
        return fail(std::move(synced).error());
    // Released before the call, so the descriptor is not closed twice. The result matters because
    // some file systems report a failed write only at close.
    if (::close(file.release()) != 0)
        return fail(IoError::from_errno(errno));
    // The true number of frames, even where the size in the header was capped.
    return frames_written_;
}

namespace {

// Every frame of the record into `file`, which it then commits.
Status<IoError> write_all_frames(Result<FloatWavFile, IoError> created, const AudioData& audio) {
    // Takes the result of a create call unopened, so that the three public functions share one
    // path for a failed creation.
    if (!created)
        return fail(std::move(created).error());
    FloatWavFile file = std::move(created).value();
    std::vector<const float*> channels;
    for (const ChannelSpan& channel : audio.channels)
        channels.push_back(channel.floats().span().data());
    // Each channel must hold at least audio.frames samples, since only pointers are passed on. A
    // failure returns without commit().
    if (auto w = file.write(channels.data(), static_cast<std::size_t>(audio.frames)); !w)
        return w;
    return file.commit();
}

} // namespace

// Returns nothing when every sample is finite, otherwise an error that names the place. The frame
// in the message counts from 0 and the channel from 1.
std::optional<IoError> non_finite_refusal(const AudioData& audio) {
    // The earliest frame over all channels: the one a listener would meet.
    std::optional<std::pair<std::uint64_t, std::size_t>> first;
    for (std::size_t c = 0; c < audio.channels.size(); ++c) {
        const ChannelFloats samples = audio.channels[c].floats();
        const std::span<const float> span = samples.span();
        // Later channels are searched only before the earliest frame found so far. If channel 1
        // fails at frame 500 and channel 2 at 120, the second search covers frames 0 to 499 and
        // 120 is reported. On a tie the lower channel stays.
        const std::size_t end = first ? std::min(static_cast<std::size_t>(first->first), span.size()) : span.size();
        // NaN and both infinities fail this test.
        const auto found = std::find_if(span.begin(), span.begin() + static_cast<std::ptrdiff_t>(end),
                                        [](float x) { return !(std::fabs(x) <= std::numeric_limits<float>::max()); });
        if (found != span.begin() + static_cast<std::ptrdiff_t>(end))
            first = std::pair{ static_cast<std::uint64_t>(found - span.begin()), c };
    }
    if (!first)
        return std::nullopt;
    return IoError{ 0, "samples that are not finite cannot be written (the first at frame " +
                           std::to_string(first->first) + " of channel " + std::to_string(first->second + 1) + ")" };
}

Status<IoError> write_wav_f32(const std::filesystem::path& path, const AudioData& audio, Devices devices) {
    // Checked before anything is opened, so refused audio leaves whatever is at the path
    // untouched.
    if (auto refused = non_finite_refusal(audio))
        return fail(std::move(*refused));
    return write_all_frames(FloatWavFile::create(path, static_cast<std::uint16_t>(audio.channels.size()),
                                                 audio.sample_rate, audio.frames, devices),
                            audio);
}

Status<IoError> write_wav_f32_in_place(const std::filesystem::path& path, const AudioData& audio) {
    if (auto refused = non_finite_refusal(audio))
        return fail(std::move(*refused));
    // No replacement is involved: the writer works on the path itself, and commit() only has the
    // writer to finish.
    return write_all_frames(
        FloatWavFile::in_place(path, static_cast<std::uint16_t>(audio.channels.size()),
                               audio.sample_rate, audio.frames),
        audio);
}

Status<IoError> write_wav_f32_to_device(int device, const AudioData& audio) {
    // Takes the descriptor over at once, so that it is also accounted for when the audio is
    // refused.
    FileDescriptor file(device);
    if (auto refused = non_finite_refusal(audio))
        return fail(std::move(*refused));
    return write_all_frames(FloatWavFile::on_device(file.release(), static_cast<std::uint16_t>(audio.channels.size()),
                                                    audio.sample_rate, audio.frames),
                            audio);
}

// ---- float files written as they are made -----------------------------------

struct FloatWavFile::Open {
    /** Before the writer, so that the file is closed before its temporary
        name goes. None on a device opened by the caller. */
    std::optional<Replacement> replacement;
    // If the object goes away without commit(), this member's destructor still flushes and closes.
    WavWriter writer;
    std::uint16_t channels = 0;
    std::vector<float> interleaved;
};

FloatWavFile::FloatWavFile(std::unique_ptr<Open> open) noexcept : open_(std::move(open)) {}
FloatWavFile::FloatWavFile(FloatWavFile&&) noexcept = default;
FloatWavFile& FloatWavFile::operator=(FloatWavFile&&) noexcept = default;
// Defaulted here and not in the class, because unique_ptr needs the complete Open to delete it. A
// moved-from object has a null open_, and write() and commit() then answer EBADF.
FloatWavFile::~FloatWavFile() = default;

Result<FloatWavFile, IoError> FloatWavFile::create(const std::filesystem::path& path, std::uint16_t channels,
                                                   std::uint32_t sample_rate_hz, std::uint64_t frames,
                                                   Devices devices) {
    auto replacement = Replacement::beside(path, devices);
    if (!replacement)
        return fail(std::move(replacement).error());
    // The writer gets the replacement's path, not the caller's. The frame count is always passed
    // along, so a device that cannot seek is accepted here.
    auto writer = WavWriter::create(replacement->path(), channels, sample_rate_hz, k_wav_format_float, 32,
                                    replacement->how() == WriteTarget::Device ? WavWriter::Existing::Device
                                                                              : WavWriter::Existing::Truncate,
                                    frames);
    if (!writer)
        return fail(std::move(writer).error());
    return FloatWavFile(std::make_unique<Open>(
        Open{ std::move(replacement).value(), std::move(writer).value(), channels, {} }));
}

Result<FloatWavFile, IoError> FloatWavFile::in_place(const std::filesystem::path& path,
                                                     std::uint16_t channels,
                                                     std::uint32_t sample_rate_hz,
                                                     std::uint64_t frames) {
    auto writer = WavWriter::create(path, channels, sample_rate_hz, k_wav_format_float, 32,
                                    WavWriter::Existing::Truncate, frames);
    if (!writer)
        return fail(std::move(writer).error());
    return FloatWavFile(
        std::make_unique<Open>(Open{ std::nullopt, std::move(writer).value(), channels, {} }));
}

// Takes ownership of the descriptor, on failure too. On a stream the header states `frames` before
// any sample, so the write() calls must add up to that number.
Result<FloatWavFile, IoError> FloatWavFile::on_device(int device, std::uint16_t channels,
                                                      std::uint32_t sample_rate_hz, std::uint64_t frames) {
    auto writer = WavWriter::on_device(device, channels, sample_rate_hz, k_wav_format_float, 32, frames);
    if (!writer)
        return fail(std::move(writer).error());
    return FloatWavFile(std::make_unique<Open>(Open{ std::nullopt, std::move(writer).value(), channels, {} }));
}

Status<IoError> FloatWavFile::write(const float* const* channels, std::size_t frames) {
    if (!open_)
        return fail(IoError{ EBADF, "the file was already closed" });
    // Interleaved a stretch at a time and handed over whole: a render of
    // minutes is tens of millions of samples, too many for a call each.
    constexpr std::size_t k_stretch_frames = 4096;
    const std::size_t count = open_->channels;
    // Sized for a full stretch even when fewer frames come, and kept between calls, so only the
    // first write() allocates.
    open_->interleaved.resize(k_stretch_frames * count);
    float* interleaved = open_->interleaved.data();
    for (std::size_t at = 0; at < frames; at += k_stretch_frames) {
        // The last stretch may be short: 10000 frames go out as 4096, 4096 and 1808.
        const std::size_t n = std::min(k_stretch_frames, frames - at);
        if (count == 2) {
            // A mix's two sides in one pass the compiler turns into vector
            // shuffles, where a stride it cannot see moves one sample at a time.
            const float* left = channels[0] + at;
            const float* right = channels[1] + at;
            for (std::size_t i = 0; i < n; ++i) {
                interleaved[2 * i] = left[i];
                interleaved[2 * i + 1] = right[i];
            }
        } else {
            for (std::size_t c = 0; c < count; ++c) {
                const float* from = channels[c] + at;
                for (std::size_t i = 0; i < n; ++i)
                    interleaved[i * count + c] = from[i];
            }
        }
        if (auto w = open_->writer.write_float_frames(interleaved, n); !w) {
            // Dropping the state here makes the failure final: later calls to write() or commit()
            // get EBADF, and a file with a gap can never be committed.
            open_.reset();
            return w;
        }
    }
    return k_ok;
}

Status<IoError> FloatWavFile::commit() {
    if (!open_)
        return fail(IoError{ EBADF, "the file was already closed" });
    // Moved into a local so that every way out destroys the state, and a second commit() finds
    // open_ null.
    const std::unique_ptr<Open> open = std::move(open_);
    auto finished = std::move(open->writer).finish();
    if (!finished)
        return fail(std::move(finished).error());
    // Reached only after the samples are synced and the file is closed, so an incomplete file is
    // never committed.
    return open->replacement ? open->replacement->commit() : Status<IoError>(k_ok);
}

} // namespace orvella::media
