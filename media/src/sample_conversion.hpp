#pragma once
// Decoded sample formats to 32-bit float, one fixed rule per format, and the
// UTF-8 check of the probe's extension hint.

#include <span>
#include <string_view>

extern "C" {
struct AVFrame;
}

namespace orvella::media {

/** Converts every channel of a decoded buffer to floats: channel c into
    outs[c], which holds frame.nb_samples values. `outs` has one entry per
    channel of the buffer.  [worker] */
void convert_channels(const AVFrame& frame, std::span<float* const> outs) noexcept;

bool is_valid_utf8(std::string_view text) noexcept;

} // namespace orvella::media
