/*
 * Stores decoded audio in a file that can be mapped back later, one channel after another behind a
 * page-aligned header that carries the key. AudioCacheWriter fills a part file of its own: append
 * adds samples per channel and counts them in written_, then finish pads, sizes, heads, syncs and
 * renames the file. map_audio_cache checks header, key and exact size before mapping, and finish
 * opens its own result through it. Channel positions follow from header_bytes_ and stride_, so
 * these two must match what is already on disk. A writer destroyed before its rename deletes the
 * part file.
 */
#include <orvella/media/audio_cache.hpp>

#include "cache/mapped_audio.hpp"
#include "file_descriptor.hpp"
#include "little_endian.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella::media {
namespace {

constexpr char k_magic[8] = { 'O', 'R', 'V', 'D', 'E', 'C', '0', '1' };
constexpr std::uint32_t k_version = 1;
constexpr std::uint64_t k_page = 4096;
// Fields before the key: magic, version, channels, frames, stride, rate,
// header size, key length.
constexpr std::uint64_t k_fixed_header = 8 + 4 + 4 + 8 + 8 + 4 + 4 + 4;
// One page of samples, 4096 / 4 = 1024. With strides a multiple of this and the header a multiple
// of a page, every channel starts on a page boundary.
constexpr std::uint64_t k_stride_unit = k_page / sizeof(float);
constexpr std::size_t k_move_chunk_bytes = 1 << 20;

std::uint64_t round_up(std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) / unit * unit; }

MediaError io_error(int code) { return MediaError::io(IoError::from_errno(code)); }

MediaError cache_error(std::string_view what, int code) {
    IoError error = IoError::from_errno(code);
    error.message = std::string(what) + ": " + error.message;
    return MediaError::io(std::move(error));
}

// The last channel is not padded to the stride. Two channels of 48000 frames with stride 48128 and
// a 4096-byte header give 4096 + (48128 + 48000) * 4 = 388608 bytes.
std::uint64_t file_bytes(std::uint64_t header, std::size_t channels, std::uint64_t stride, std::uint64_t frames) {
    if (channels == 0)
        return header;
    return header + (static_cast<std::uint64_t>(channels - 1) * stride + frames) * sizeof(float);
}

// One positioned read or write carried to its end, repeated when it was
// interrupted or came back short.
template <class Call>
Status<MediaError> whole(Call call, std::uint8_t* at, std::size_t bytes, std::uint64_t offset, const char* what,
                         IoError (*on_nothing)()) {
    // A call that moves nothing ends the loop with the caller's own error, end of file for reads,
    // or it would spin forever. Zero bytes succeed without any call, which lets an empty append
    // through.
    while (bytes > 0) {
        const ssize_t n = call(at, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(cache_error(what, errno));
        if (n == 0)
            return fail(MediaError::io(on_nothing()));
        at += n;
        offset += static_cast<std::uint64_t>(n);
        bytes -= static_cast<std::size_t>(n);
    }
    return k_ok;
}

Status<MediaError> pwrite_all(int fd, const void* data, std::size_t bytes, std::uint64_t offset) {
    // The cast only fits the pointer to the signature whole shares with reads; the lambda hands it
    // to pwrite, which does not modify the data.
    return whole([fd](std::uint8_t* at, std::size_t n, off_t o) { return ::pwrite(fd, at, n, o); },
                 const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(data)), bytes, offset,
                 "cannot write the decoded audio cache", IoError::write_zero);
}

Status<MediaError> pread_all(int fd, void* data, std::size_t bytes, std::uint64_t offset) {
    // [streams] ranges of a large media file.
    return whole([fd](std::uint8_t* at, std::size_t n, off_t o) { return ::pread(fd, at, n, o); },
                 static_cast<std::uint8_t*>(data), bytes, offset, "cannot read the decoded audio cache",
                 IoError::unexpected_eof);
}

// Lowest byte first whatever the host's order: 0x0102 is stored as 02 01 and then six zeros.
// get_u64 reads from the highest index down to undo it.
void put_u64(std::uint8_t* at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get_u32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | at[i];
    return v;
}
std::uint64_t get_u64(const std::uint8_t* at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | at[i];
    return v;
}

} // namespace

Result<AudioData, CacheOpenError> map_audio_cache(const std::filesystem::path& path, std::string_view key) {
    using Kind = CacheOpenError::Kind;
    auto damaged = [](std::string text) {
        return fail(CacheOpenError{ Kind::Damaged, MediaError::decode(std::move(text)) });
    };
    auto opened = open_file(path, O_RDONLY | O_NOFOLLOW);
    if (!opened) {
        const int code = opened.error().os_error;
        // O_NOFOLLOW makes a symbolic link at the path fail with ELOOP, which counts as a damaged
        // cache, while a missing file is reported as absent rather than as a failure.
        const Kind kind = code == ENOENT ? Kind::Absent : code == ELOOP ? Kind::Damaged : Kind::Failed;
        return fail(CacheOpenError{ kind, MediaError::io(std::move(opened).error()) });
    }
    const int fd = opened->get();
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(CacheOpenError{ Kind::Failed, io_error(errno) });
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return damaged("not a cache file of this user");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::uint8_t fixed[k_fixed_header];
    if (size < k_fixed_header || !pread_all(fd, fixed, sizeof fixed, 0))
        return damaged("short header");
    if (std::memcmp(fixed, k_magic, sizeof k_magic) != 0 || get_u32(fixed + 8) != k_version)
        return damaged("not a decoded audio cache");
    const std::uint32_t channels = get_u32(fixed + 12);
    const std::uint64_t frames = get_u64(fixed + 16);
    const std::uint64_t stride = get_u64(fixed + 24);
    const std::uint32_t rate = get_u32(fixed + 32);
    const std::uint32_t header = get_u32(fixed + 36);
    const std::uint32_t key_length = get_u32(fixed + 40);
    // The length is compared with the caller's key first, so the string allocated below is never
    // sized by an arbitrary number from the file.
    if (key_length != key.size() || header < k_fixed_header + key_length || header % k_page != 0)
        return damaged("another key");
    std::string stored(key_length, '\0');
    if (!pread_all(fd, stored.data(), stored.size(), k_fixed_header) || stored != key)
        return damaged("another key");
    // Frames beyond the stride would run into the next channel. The bound on the stride keeps
    // channels * stride * 4 below half the 64-bit range, so file_bytes cannot wrap and match a
    // small file by accident.
    if (channels == 0 || channels > 4096 || rate == 0 || stride % k_stride_unit != 0 || frames > stride ||
        stride > (UINT64_MAX / 8) / channels)
        return damaged("impossible layout");
    // Only an exact match passes, so the last frame of the last channel lies inside the mapping; a
    // longer file is refused too.
    if (size != file_bytes(header, channels, stride, frames))
        return damaged("cut short");

    // [streams] a mapping: the pages are read as the audio plays, the size checked above.
    void* base = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED)
        return fail(CacheOpenError{ Kind::Failed, cache_error("cannot map the decoded audio cache", errno) });
    // From here the mapping object owns base and unmaps it in its destructor. The spans point into
    // it, so it is handed to the view as the storage that keeps them valid.
    auto mapping = std::make_shared<MappedAudio>(base, size, header, stride, channels, frames);
    ChannelList spans;
    spans.reserve(channels);
    for (std::size_t c = 0; c < channels; ++c)
        spans.push_back(mapping->channel(c));
    return AudioData::view(std::move(spans), frames, rate, std::move(mapping));
}

Status<MediaError> make_cache_folder(const std::filesystem::path& folder) {
    std::error_code ignored;
    const auto parent = folder.parent_path();
    // Errors are ignored here because a parent that is still missing makes the mkdir below fail,
    // and that failure is reported. Only the folder itself gets mode 0700.
    if (!parent.empty() && !std::filesystem::exists(parent, ignored))
        std::filesystem::create_directories(parent, ignored);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(cache_error("cannot create the cache folder " + folder.string(), errno));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return fail(cache_error("cannot create the cache folder " + folder.string(), errno));
    // mkdir accepts any existing entry under that name, so its type and owner are checked here.
    // lstat does not follow links, so a symbolic link to a folder is refused as well.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return fail(MediaError::io(IoError{ ENOTDIR, "the cache folder " + folder.string() +
                                                         " is not a folder of this user" }));
    return k_ok;
}

MediaResult<AudioCacheWriter> AudioCacheWriter::create(const std::filesystem::path& path, std::string key,
                                                       std::uint32_t sample_rate, std::uint64_t capacity_frames) {
    // Together with the process id this gives each writer its own part name, so two writers for
    // one path do not share a file. The part sits beside its target, which keeps the final rename
    // within one folder.
    static std::atomic<std::uint64_t> serial{ 0 };
    AudioCacheWriter writer;
    writer.path_ = path;
    writer.part_ = path;
    writer.part_ += ".part-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
    // Taken before the key is moved away on the next line. A 100-byte key needs 44 + 100 bytes and
    // so gets one page of 4096.
    writer.header_bytes_ = round_up(k_fixed_header + key.size(), k_page);
    writer.key_ = std::move(key);
    writer.sample_rate_ = sample_rate;
    // At least one unit even for a capacity of 0, so the doubling in grow always has something to
    // double. 48000 frames round up to 47 * 1024 = 48128.
    writer.stride_ = round_up(std::max<std::uint64_t>(capacity_frames, 1), k_stride_unit);
    auto file = create_new(writer.part_, 0600);
    if (!file) {
        IoError error = std::move(file).error();
        error.message = "cannot write the decoded audio cache " + path.parent_path().string() + ": " + error.message;
        return fail(MediaError::io(std::move(error)));
    }
    writer.fd_ = file->release();
    return writer;
}

// The source is left with descriptor -1, which makes its destructor return early instead of
// deleting the part file that now belongs to this writer.
AudioCacheWriter::AudioCacheWriter(AudioCacheWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), part_(std::move(other.part_)),
      key_(std::move(other.key_)), sample_rate_(other.sample_rate_), header_bytes_(other.header_bytes_),
      stride_(other.stride_), written_(std::move(other.written_)) {}

AudioCacheWriter& AudioCacheWriter::operator=(AudioCacheWriter&& other) noexcept {
    if (this != &other) {
        // Closes and deletes the part file held so far before taking over the other one. Without
        // the self check above, assigning a writer to itself would destroy its own file.
        this->~AudioCacheWriter();
        new (this) AudioCacheWriter(std::move(other));
    }
    return *this;
}

AudioCacheWriter::~AudioCacheWriter() {
    if (fd_ < 0)
        return;
    ::close(fd_);
    ::unlink(part_.c_str());
}

// With a 4096-byte header and stride 48128, channel 1 starts at 4096 + 48128 * 4 = 196608, which
// is page 48. The result changes with stride_, but the offset of channel 0 does not.
std::uint64_t AudioCacheWriter::channel_offset(std::size_t channel) const noexcept {
    return header_bytes_ + static_cast<std::uint64_t>(channel) * stride_ * sizeof(float);
}

std::uint64_t AudioCacheWriter::frames() const noexcept {
    std::uint64_t frames = 0;
    for (std::uint64_t w : written_)
        frames = std::max(frames, w);
    return frames;
}

Status<MediaError> AudioCacheWriter::grow(std::uint64_t capacity) {
    // At least doubling keeps the number of moves small when the capacity was guessed far too low.
    const std::uint64_t stride = round_up(std::max(capacity, stride_ * 2), k_stride_unit);
    // From the last channel back, each channel's samples from their end
    // back: a channel only ever moves up, over its own or freed space.
    std::vector<std::uint8_t> buffer(k_move_chunk_bytes);
    // Channel 0 is left out because its offset does not depend on the stride.
    for (std::size_t c = written_.size(); c-- > 1;) {
        const std::uint64_t from = channel_offset(c);
        const std::uint64_t to = header_bytes_ + static_cast<std::uint64_t>(c) * stride * sizeof(float);
        std::uint64_t left = written_[c] * sizeof(float);
        while (left > 0) {
            const std::uint64_t n = std::min<std::uint64_t>(left, buffer.size());
            // Reduced before use, so that left is the start of the tail piece. 2.5 MiB move as 1
            // MiB at 1.5, 1 MiB at 0.5 and the last 0.5 MiB at 0.
            left -= n;
            if (auto read = pread_all(fd_, buffer.data(), n, from + left); !read)
                return read;
            if (auto wrote = pwrite_all(fd_, buffer.data(), n, to + left); !wrote)
                return wrote;
        }
    }
    // Set only after all moves, since channel_offset must give the old positions while they run.
    stride_ = stride;
    return k_ok;
}

Status<MediaError> AudioCacheWriter::append(std::size_t channel, ChannelSpan samples) {
    // Skipped channels come into being with no samples: a first append to channel 2 also creates 0
    // and 1, which finish fills with silence. An empty append is enough to register a channel.
    if (channel >= written_.size())
        written_.resize(channel + 1, 0);
    const std::uint64_t end = written_[channel] + samples.size();
    // The last channel grows into the file's end; only those before it need room.
    if (end > stride_ && channel + 1 < written_.size())
        if (auto grown = grow(end); !grown)
            return grown;
    if (end > stride_ && channel + 1 == written_.size())
        stride_ = round_up(end, k_stride_unit);
    if (auto wrote = pwrite_all(fd_, samples.bytes(), samples.size_bytes(),
                                channel_offset(channel) + written_[channel] * sizeof(float));
        !wrote)
        return wrote;
    // Counted only once the whole write succeeded, so a failed one does not claim samples that may
    // not be there.
    written_[channel] = end;
    return k_ok;
}

// Drops channels from the end and never adds any. Their samples stay in the part file until finish
// sets its final size.
void AudioCacheWriter::keep_channels(std::size_t count) {
    if (count < written_.size())
        written_.resize(count);
}

// Leaves written_ alone and checks no bounds: the caller must pass an existing channel and keep
// the samples within its stride.
Status<MediaError> AudioCacheWriter::write_at(std::size_t channel, std::uint64_t frame,
                                              ChannelSpan samples) const {
    return pwrite_all(fd_, samples.bytes(), samples.size_bytes(), channel_offset(channel) + frame * sizeof(float));
}


MediaResult<AudioData> AudioCacheWriter::finish() && {
    const std::uint64_t frames = this->frames();
    if (written_.empty() || sample_rate_ == 0)
        return fail(MediaError::decode("no audio decoded"));
    if (frames > stride_)
        if (auto grown = grow(frames); !grown)
            return fail(std::move(grown).error());
    // Shorter channels end in silence; what a move left behind is overwritten.
    const std::vector<float> zeros(64 * 1024, 0.0f);
    for (std::size_t c = 0; c < written_.size(); ++c) {
        for (std::uint64_t at = written_[c]; at < frames;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames - at, zeros.size()));
            if (auto wrote = write_at(c, at, ChannelSpan(zeros.data(), n)); !wrote)
                return fail(std::move(wrote).error());
            at += n;
        }
    }
    // The file must have exactly the length map_audio_cache computes from the header. This cuts
    // off dropped channels and leftovers past the end, and extends a file whose channels are all
    // empty.
    const std::uint64_t size = file_bytes(header_bytes_, written_.size(), stride_, frames);
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        return fail(cache_error("cannot write the decoded audio cache", errno));
    // A whole number of pages, zeroed past the key. The samples were written behind this space
    // from the start, so the header can wait until the counts and the stride are final.
    std::vector<std::uint8_t> header(header_bytes_, 0);
    std::memcpy(header.data(), k_magic, sizeof k_magic);
    put_u32(header.data() + 8, k_version);
    put_u32(header.data() + 12, static_cast<std::uint32_t>(written_.size()));
    put_u64(header.data() + 16, frames);
    put_u64(header.data() + 24, stride_);
    put_u32(header.data() + 32, sample_rate_);
    put_u32(header.data() + 36, static_cast<std::uint32_t>(header_bytes_));
    put_u32(header.data() + 40, static_cast<std::uint32_t>(key_.size()));
    std::memcpy(header.data() + k_fixed_header, key_.data(), key_.size());
    if (auto wrote = pwrite_all(fd_, header.data(), header.size(), 0); !wrote)
        return fail(std::move(wrote).error());
    // On disk before it has its name: a crash must not leave a valid header
    // over samples that never reached the disk.
    if (::fdatasync(fd_) != 0)
        return fail(cache_error("cannot write the decoded audio cache", errno));
    // [in place] the cache's own part file, made afresh, takes its name whole.
    if (::rename(part_.c_str(), path_.c_str()) != 0)
        return fail(cache_error("cannot write the decoded audio cache", errno));
    ::close(std::exchange(fd_, -1));
    // The descriptor is already -1, so a failure here no longer deletes anything: the finished
    // cache stays under its name.
    auto mapped = map_audio_cache(path_, key_);
    if (!mapped)
        return fail(std::move(mapped).error().error);
    return std::move(mapped).value();
}

// Sizes the writer by audio.frames, so channels no longer than that never need a move. Any early
// return destroys the writer and its part file with it.
MediaResult<AudioData> write_audio_cache(const std::filesystem::path& path, std::string key, const AudioData& audio) {
    auto writer = AudioCacheWriter::create(path, std::move(key), audio.sample_rate, audio.frames);
    if (!writer)
        return fail(std::move(writer).error());
    constexpr std::size_t k_chunk = 64 * 1024;
    for (std::size_t c = 0; c < audio.channels.size(); ++c) {
        const ChannelSpan& channel = audio.channels[c];
        // The loop below does nothing for an empty channel; without this append, an empty last
        // channel would be missing from the cache's channel count.
        if (channel.empty())
            if (auto wrote = writer->append(c, {}); !wrote)
                return fail(std::move(wrote).error());
        for (std::size_t at = 0; at < channel.size(); at += k_chunk)
            if (auto wrote = writer->append(c, channel.subspan(at, std::min(k_chunk, channel.size() - at))); !wrote)
                return fail(std::move(wrote).error());
    }
    return std::move(*writer).finish();
}

} // namespace orvella::media
