#pragma once
// Decoded sample formats to 32-bit float, one fixed rule per format.

#include <span>

extern "C" {
struct AVFrame;
}

namespace orvella::media {

/** Converts every channel of a decoded buffer to floats: channel c into
    outs[c], which holds frame.nb_samples values. `outs` has one entry per
    channel of the buffer.  [worker] */
void convert_channels(const AVFrame& frame, std::span<float* const> outs) noexcept;

} // namespace orvella::media
