#pragma once
// Decoded sample formats to 32-bit float, one fixed rule per format, and the
// UTF-8 check of the probe's extension hint.

#include <string_view>

extern "C" {
struct AVFrame;
}

namespace orvella::media {

/** Converts channel `channel` of a decoded buffer to floats in `out`, which
    holds frame.nb_samples values.  [worker] */
void convert_channel(const AVFrame& frame, int channel, float* out) noexcept;

bool is_valid_utf8(std::string_view text) noexcept;

} // namespace orvella::media
