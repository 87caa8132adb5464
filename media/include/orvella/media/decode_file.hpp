#pragma once
/** Decoding audio files of every common container and codec into AudioData.

    The path is only ever a local file: it is opened here and handed to the
    decoding library as a byte stream, with a fixed list of container readers
    and no network or playlist protocols, so a path taken from a project file
    can never reach another file or a URL.  [worker] */

#include <orvella/media/audio_data.hpp>
#include <orvella/media/media_error.hpp>

#include <filesystem>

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

} // namespace orvella::media
