#pragma once
/** Decoded audio in cache files, mapped read-only.

    A cache file holds one record's planar 32-bit float samples behind a
    header that names what they are: the text of the key they were made for,
    the channel count, the frame count, the sample rate and the distance
    between channel starts. Channel starts are page-aligned, so each channel
    is one contiguous span of the mapping and the read-ahead can hand pages
    in and out per channel.

    AudioCacheWriter fills a new file chunk by chunk (a decoder, a resampler
    or a rendered record), never holding the whole audio, in a private part
    file created with O_EXCL and O_NOFOLLOW (0600) beside the final name; it
    is flushed and renamed into place only when complete, so a reader never
    sees a half-written file under the final name. map_audio_cache opens one
    read-only and checks its header against the key and its size against the
    header, so that a damaged or short file is rebuilt, never played.

    Writers belong to one loader thread (write_at may be called from several
    threads for distinct channels); mapped records are shared like any
    AudioData.  [worker] */

#include <orvella/media/audio_data.hpp>
#include <orvella/media/media_error.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::media {

/** Why a cache file could not be mapped: it is not there or not the one
    asked for (both mean: build it), or the system refused (the error). */
struct CacheOpenError {
    enum class Kind : std::uint8_t { Absent, Damaged, Failed };
    Kind kind = Kind::Absent;
    MediaError error;
};

/** Maps the cache file at `path` read-only when its header names `key` and
    the file is as long as the header says.  [worker] */
Result<AudioData, CacheOpenError> map_audio_cache(const std::filesystem::path& path, std::string_view key);

/** Creates `folder` (and its parents) private to the user (0700) when it is
    missing; fails when it, or the last component, is a symbolic link or not
    a folder.  [worker] */
Status<MediaError> make_cache_folder(const std::filesystem::path& folder);

class AudioCacheWriter {
public:
    /** A writer of the file `path` for `key`, with room for
        `capacity_frames` per channel before it has to move channels apart.
        The folder must exist.  [worker] */
    static MediaResult<AudioCacheWriter> create(const std::filesystem::path& path, std::string key,
                                                std::uint32_t sample_rate, std::uint64_t capacity_frames);
    AudioCacheWriter(AudioCacheWriter&&) noexcept;
    AudioCacheWriter& operator=(AudioCacheWriter&&) noexcept;
    AudioCacheWriter(const AudioCacheWriter&) = delete;
    AudioCacheWriter& operator=(const AudioCacheWriter&) = delete;
    /** Removes the part file of a writer that did not finish.  [worker] */
    ~AudioCacheWriter();

    /** Appends samples to the end of `channel`; a channel beyond the count
        adds channels, which start at their own frame 0.  [worker] */
    Status<MediaError> append(std::size_t channel, ChannelSpan samples);
    /** Keeps only the first `count` channels; one that comes back starts
        empty again.  [worker] */
    void keep_channels(std::size_t count);
    /** Writes samples at `frame` of `channel` below the capacity (the
        channels of a resampler, each from its own thread).  [worker] */
    Status<MediaError> write_at(std::size_t channel, std::uint64_t frame, ChannelSpan samples) const;
    /** Says how long every channel is when write_at filled them.  [worker] */
    void set_written(std::vector<std::uint64_t> frames) { written_ = std::move(frames); }
    void set_sample_rate(std::uint32_t rate) noexcept { sample_rate_ = rate; }

    std::size_t channel_count() const noexcept { return written_.size(); }
    std::uint64_t frames() const noexcept;

    /** Pads shorter channels with silence, writes the header, flushes the
        file, moves it to its final name and maps it.  [worker] */
    MediaResult<AudioData> finish() &&;

private:
    AudioCacheWriter() = default;
    Status<MediaError> grow(std::uint64_t capacity);
    std::uint64_t channel_offset(std::size_t channel) const noexcept;

    int fd_ = -1;
    std::filesystem::path path_;
    std::filesystem::path part_;
    std::string key_;
    std::uint32_t sample_rate_ = 0;
    std::uint64_t header_bytes_ = 0;
    std::uint64_t stride_ = 0;
    std::vector<std::uint64_t> written_;
};

/** Writes a whole record into a new cache file and maps it (an edited or
    stretched variant rendered in memory).  [worker] */
MediaResult<AudioData> write_audio_cache(const std::filesystem::path& path, std::string key, const AudioData& audio);

} // namespace orvella::media
