#pragma once
// The pixels a WindowRig's window shows, as the screen has them.

#include "support/window_rig.hpp"

#include <gtest/gtest.h>

#include <orvella/editors/theme/palette.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>

namespace orvella::ui::test {

/** The main window's pixels: frames until the picture asked for comes
    back; an empty picture and a failed test when none came. */
inline editors::RgbaPicture window_picture(WindowRig& t) {
    t.session->window().request_picture();
    for (int i = 0; i < 60; ++i) {
        t.frame();
        for (const editors::InputEvent& e : t.ui().input().events)
            if (e.kind == editors::InputEvent::Kind::Picture && e.picture)
                return *e.picture;
    }
    ADD_FAILURE() << "the window sent no picture";
    return {};
}

/** The opaque colour of the picture at `at` (clamped to it). */
inline editors::Rgba pixel_at(const editors::RgbaPicture& p, editors::Vec2 at) {
    if (p.width <= 0 || p.height <= 0)
        return {};
    const auto x = static_cast<std::size_t>(std::clamp(at.x, 0.0f, static_cast<float>(p.width - 1)));
    const auto y = static_cast<std::size_t>(std::clamp(at.y, 0.0f, static_cast<float>(p.height - 1)));
    const std::size_t i = (y * static_cast<std::size_t>(p.width) + x) * 4;
    if (i + 2 >= p.pixels.size())
        return {};
    return editors::Rgba::rgb(p.pixels[i], p.pixels[i + 1], p.pixels[i + 2]);
}

/** The contrast of a text as the screen shows it: the pixel inside its
    laid-out `box` that stands out most against the ground, the colour most
    pixels of the two-pixel ring around the box have. A small text's glyph
    edges blend with the ground, so its strongest pixel is fainter than the
    colour it was painted in.  */
inline float drawn_contrast(const editors::RgbaPicture& p, editors::Rect box) {
    std::map<std::uint32_t, int> ring;
    const auto key = [](editors::Rgba c) { return std::uint32_t{ c.r } << 16 | std::uint32_t{ c.g } << 8 | c.b; };
    const int x0 = static_cast<int>(std::floor(box.min.x)) - 2;
    const int y0 = static_cast<int>(std::floor(box.min.y)) - 2;
    const int x1 = static_cast<int>(std::ceil(box.max.x)) + 2;
    const int y1 = static_cast<int>(std::ceil(box.max.y)) + 2;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (x < x0 + 2 || x >= x1 - 2 || y < y0 + 2 || y >= y1 - 2)
                ++ring[key(pixel_at(p, { static_cast<float>(x), static_cast<float>(y) }))];
    std::uint32_t most = 0;
    int count = -1;
    for (const auto& [colour, n] : ring)
        if (n > count) {
            most = colour;
            count = n;
        }
    const editors::Rgba ground = editors::Rgba::rgb(static_cast<std::uint8_t>(most >> 16),
                                                    static_cast<std::uint8_t>(most >> 8), static_cast<std::uint8_t>(most));
    float best = 1.0f;
    for (int y = y0 + 2; y < y1 - 2; ++y)
        for (int x = x0 + 2; x < x1 - 2; ++x)
            best = std::max(best, editors::contrast_ratio(pixel_at(p, { static_cast<float>(x), static_cast<float>(y) }), ground));
    return best;
}

} // namespace orvella::ui::test
