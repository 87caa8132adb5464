#pragma once
// A window picture whose every pixel tells where it is: red the column,
// green the row (both modulo 256), blue 7 and alpha 255, so a crop or a
// dropped channel shows in the bytes.

#include "orvella/editors/ui.hpp"

#include <cstdint>

namespace orvella::ui::test {

inline editors::RgbaPicture position_picture(int width, int height) {
    editors::RgbaPicture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels.insert(p.pixels.end(), { static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255 });
    return p;
}

} // namespace orvella::ui::test
