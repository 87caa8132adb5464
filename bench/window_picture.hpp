#pragma once
// A window's picture for the picture and recording benchmarks: RGBA bytes of
// a pattern that compresses and predicts badly, so no write is flattered.

#include "orvella/editors/toolkit/ui.hpp"

#include <cstddef>
#include <cstdint>

namespace orvella::bench {

inline editors::RgbaPicture window_picture(int width, int height) {
    editors::RgbaPicture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    return p;
}

} // namespace orvella::bench
