#pragma once
// The pixels a WindowRig's window shows, as the screen has them.

#include "support/window_rig.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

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

} // namespace orvella::ui::test
