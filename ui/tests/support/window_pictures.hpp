#pragma once
// The pixels a WindowRig's window shows, as the screen has them.

#include "support/window_rig.hpp"

#include <gtest/gtest.h>

#include <orvella/editors/theme/palette.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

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
    laid-out `box` that stands out most against the ground beside it on its
    own row, the two pixels left of the box (a cut text runs into its
    right edge). A small text's glyph edges blend with the ground, so its
    strongest pixel is fainter than the colour it was painted in; and a
    ground shaded from top to bottom, as a clip's name band is, differs
    from row to row.  */
inline float drawn_contrast(const editors::RgbaPicture& p, editors::Rect box) {
    const int x0 = static_cast<int>(std::floor(box.min.x));
    const int y0 = static_cast<int>(std::floor(box.min.y));
    const int x1 = static_cast<int>(std::ceil(box.max.x));
    const int y1 = static_cast<int>(std::ceil(box.max.y));
    const auto at = [&p](int x, int y) { return pixel_at(p, { static_cast<float>(x), static_cast<float>(y) }); };
    float best = 1.0f;
    for (int y = y0; y < y1; ++y) {
        const editors::Rgba beside[] = { at(x0 - 2, y), at(x0 - 1, y) };
        for (int x = x0; x < x1; ++x) {
            float least = std::numeric_limits<float>::max();
            for (const editors::Rgba ground : beside)
                least = std::min(least, editors::contrast_ratio(at(x, y), ground));
            best = std::max(best, least);
        }
    }
    return best;
}

} // namespace orvella::ui::test
