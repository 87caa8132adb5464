#pragma once
// A popup that stands open at (100, 100) in a headless frame until one of
// its rows closes it, drawn by `draw`; the texts it paints are found and
// clicked as a hand would: the pointer comes over them, then presses.

#include "support/painted_text.hpp"

#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>
#include <string_view>

namespace orvella::ui::test {

struct PopupRig {
    editors::testing::Harness h{ { 700, 500 } };
    std::function<void(editors::Ui&)> draw;
    bool shown = false;
    bool open_once = true;

    PopupRig() { h.ui().set_visuals(editors::apply_visuals(editors::dark_palette())); }

    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            if (open_once) {
                ImGui::OpenPopup("menu");
                open_once = false;
            }
            shown = false;
            ImGui::SetNextWindowPos(ImVec2(100, 100));
            if (ImGui::BeginPopup("menu")) {
                shown = true;
                draw(ui);
                ImGui::EndPopup();
            }
        };
    }
    editors::PaintRecording settle() {
        h.frames_until_idle(body());
        h.frame(body());
        return h.record(body());
    }
    editors::Rect at(std::string_view text) {
        const editors::PaintRecording rec = h.record(body());
        const editors::Shape* s = painted_text(rec, text);
        EXPECT_NE(s, nullptr) << text;
        return s ? s->rect : editors::Rect{};
    }
    void click(std::string_view text, editors::PointerButton button = editors::PointerButton::Primary) {
        const editors::Vec2 c = at(text).center();
        h.move_to(c);
        h.frames_until_idle(body());
        h.click(c, button);
        h.frames_until_idle(body());
        h.frame(body());
    }
};

} // namespace orvella::ui::test
