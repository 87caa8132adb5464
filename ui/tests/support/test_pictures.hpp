#pragma once
// A window picture whose every pixel tells where it is: red the column,
// green the row (both modulo 256), blue 7 and alpha 255, so a crop or a
// dropped channel shows in the bytes.

#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/editors/window/native_window.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>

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

/** A window's own pixels on request: set `wanted` before a frame and call
    `frame` at the start of each frame's drawing; the picture arrives as an
    input event some frames later. */
struct PictureRequest {
    bool wanted = false;
    std::optional<editors::RgbaPicture> picture{};

    void frame(const editors::Ui& ui, editors::NativeWindow& window) {
        for (const editors::InputEvent& e : ui.input().events)
            if (e.kind == editors::InputEvent::Kind::Picture && e.picture)
                picture = *e.picture;
        if (std::exchange(wanted, false))
            window.request_picture();
    }

    /** Asks for a picture, runs frames with `run` and gives what came back
        (an empty picture, and a failed test, when none did). */
    template <class RunFrames>
    const editors::RgbaPicture& take(RunFrames&& run) {
        static const editors::RgbaPicture none{};
        picture.reset();
        wanted = true;
        run();
        EXPECT_TRUE(picture.has_value()) << "the window sent no picture";
        return picture ? *picture : none;
    }
};

} // namespace orvella::ui::test
