#pragma once
/** WAV files read in place: a file whose samples already are what a record
    holds (one channel of 32-bit little-endian float) is mapped read-only
    and its record points into the file, with no decoded copy anywhere.

    Only plain files qualify: a RIFF/WAVE file whose format chunk says IEEE
    float (directly or as an extensible format), one channel, 32 bits, a rate
    the decoder takes, and whose data chunk lies whole within the file, at
    any offset (the record's channel reads its samples by value, so an odd
    one costs nothing). Anything else (other layouts, a data chunk that claims
    more than the file holds, sizes of 0) is left to the decoder, so that the
    two always give the same samples for a file both read.

    Another program may cut the file short while it is read: what lies past
    its new end then reads as silence, and the record logs a warning once
    (truncation_guard.hpp). Records are shared like any AudioData; the
    mapping's last holder unmaps it.  [worker] */

#include <orvella/media/audio_data.hpp>
#include <orvella/media/media_error.hpp>

#include <filesystem>
#include <optional>

namespace orvella::media {

/** The file's samples mapped in place; none when the file is not one that
    qualifies (it must be decoded instead); an error when it is one but the
    system refused to open or map it.  [worker] */
MediaResult<std::optional<AudioData>> map_wav_in_place(const std::filesystem::path& path);

} // namespace orvella::media
