#pragma once
/** Bringing decoded audio to another sample rate, and loading a file at one.

    Each channel is converted on its own worker thread by its own converter;
    the output is aligned with the input at frame 0 (the converter's latency is
    removed) and its length is fixed by the rate ratio alone, so the same input
    always gives the same number of frames.  [worker] */

#include <orvella/media/audio_data.hpp>
#include <orvella/media/media_error.hpp>

#include <cstdint>
#include <filesystem>

namespace orvella::media {

/** A new record at `target_rate_hz`; the input is not changed. The same rate,
    or a record without frames, gives a copy carrying the target rate. Blocks
    until every channel is done; the lowest-numbered failing channel decides
    the error.  [worker] */
MediaResult<AudioData> resample(const AudioData& audio, std::uint32_t target_rate_hz);

class AudioCacheWriter;

/** resample writing each channel into `writer` as it converts (at most a
    few thousand frames held per channel), with the same samples, length and
    errors; the writer, made with room for resampled_length frames, then
    holds the record at `target_rate_hz`.  [worker] */
Status<MediaError> resample_into(const AudioData& audio, std::uint32_t target_rate_hz, AudioCacheWriter& writer);

/** decode_file followed by resample to `target_rate_hz`; either's error is
    returned unchanged.  [worker] */
MediaResult<AudioData> load_audio_file(const std::filesystem::path& path,
                                       std::uint32_t target_rate_hz);

/** Frames that resample makes from `frames` input frames. The ratio is taken
    from the converter's segment sizes in double precision and rounded up, so
    it can give one frame more than the exact rational result (1 s at 44.1 kHz
    becomes 48001 frames at 48 kHz).  [any] */
std::uint64_t resampled_length(std::uint64_t frames, std::uint32_t from_rate_hz,
                               std::uint32_t to_rate_hz);

} // namespace orvella::media
