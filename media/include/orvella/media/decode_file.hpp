#pragma once
/** Decoding audio files of every common container and codec into AudioData.

    The path is only ever a local file: it is opened here and handed to the
    decoding library as a byte stream, with a fixed list of container readers
    and no network or playlist protocols, so a path taken from a project file
    can never reach another file or a URL.  [worker] */

#include <orvella/media/audio_data.hpp>
#include <orvella/media/media_error.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace orvella::media {

/** Reads the whole file and returns all of its audio at the file's own rate,
    planar float in the decoder's channel order. A file that ends early yields
    what was decoded up to that point; corrupt packets are skipped with a debug
    log record ("orvella_media::decode"). Only a regular file is read (a
    folder, device or FIFO fails at once with Io "not a regular file ...");
    a stated rate outside 1000 to 1536000 Hz is Unsupported; memory is
    reserved from the stated length only as far as the file's size can hold,
    and audio that does not fit in memory fails with Io (ENOMEM). Blocking;
    several calls may run at once on different threads.  [worker] */
MediaResult<AudioData> decode_file(const std::filesystem::path& path);

/** Where decode_file_into delivers the audio as it decodes, buffer by
    buffer, instead of holding it (a cache file's writer).  [worker] */
class DecodeSink {
public:
    virtual ~DecodeSink() = default;
    /** Samples for the end of `channel`; a channel beyond those seen so far
        starts at its own frame 0. An error ends the decoding with it. */
    virtual Status<MediaError> append(std::size_t channel, std::span<const float> samples) = 0;
    /** A stream that dropped channels: only the first `count` go on. */
    virtual void keep_channels(std::size_t count) = 0;
    /** The rate of the buffers delivered since. */
    virtual void set_sample_rate(std::uint32_t rate) = 0;
};

/** decode_file with the same checks, errors and channel rules, delivering
    into `sink` chunk by chunk so that no more than one decoded buffer is
    held at a time; "no audio decoded" when nothing reached it.  [worker] */
Status<MediaError> decode_file_into(const std::filesystem::path& path, DecodeSink& sink);

} // namespace orvella::media
