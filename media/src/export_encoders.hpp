#pragma once
// The encoders behind encode_export, one per file kind. Each takes the
// export's dither generator so that all formats share one sample order.

#include <orvella/media/audio_data.hpp>
#include <orvella/media/media_error.hpp>

#include "dither.hpp"

#include <filesystem>
#include <optional>

namespace orvella::media {

/** WAV with 16- or 24-bit integers (format tag 1).  [worker] */
Status<MediaError> encode_wav_pcm(const std::filesystem::path& path, const AudioData& audio,
                                  int bits, DitherNoise* dither);

/** FLAC with 16 or 24 bits, written in one go after the whole encoding.  [worker] */
Status<MediaError> encode_flac(const std::filesystem::path& path, const AudioData& audio, int bits,
                               DitherNoise* dither);

/** Ogg Opus at 48 kHz, 192 kbit/s, at most two channels.  [worker] */
Status<MediaError> encode_opus(const std::filesystem::path& path, const AudioData& audio);

/** MP3 through the encoder program `program` (find_mp3_encoder in exports).  [worker] */
Status<MediaError> encode_mp3(const std::filesystem::path& path, const AudioData& audio,
                              DitherNoise* dither, const std::filesystem::path& program);

} // namespace orvella::media
