#pragma once
// A harness that keeps the draw data of its last frame, for tests that find
// the toolkit's texts on screen and click them.

#include "support/drawn_glyphs.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <string_view>

namespace orvella::ui::test {

struct DrawnFrames {
    editors::testing::Harness h;
    ImDrawData* last = nullptr;

    explicit DrawnFrames(editors::Vec2 display) : h(display) {}

    /** Runs the body until its input is used up, then once more to read. */
    void draw(const editors::testing::Harness::Body& body) {
        h.frames_until_idle(body);
        last = h.frame(body);
    }
    bool shows(std::string_view text) const { return !drawn_text(last, text).empty(); }
    /** Holds Ctrl (the command key) down, or lets go of every modifier,
        from the next frame on. */
    void hold_ctrl(bool down) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Modifiers;
        e.modifiers.ctrl = e.modifiers.command = down;
        h.ui().push_event(e);
    }
    /** Draws after a second, so that the next press is no double click. */
    void pause(const editors::testing::Harness::Body& body) {
        h.time_step(1.0f);
        draw(body);
        h.time_step(1.0f / 60.0f);
    }
    /** Clicks the first place `text` is drawn and draws again. */
    void choose(const editors::testing::Harness::Body& body, std::string_view text) {
        draw(body);
        ASSERT_TRUE(shows(text)) << text;
        h.click(text_point(last, text));
        draw(body);
    }
};

} // namespace orvella::ui::test
