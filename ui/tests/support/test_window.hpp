#pragma once
// The main window of a test on its private X server: "Orvella" of the test
// class, at a fixed size, with the window layer of a real session.

#include "orvella/editors/window/window_loop.hpp"
#include "support/drawn_glyphs.hpp"

#include "orvella/editors/window/secondary_windows.hpp"

#include <imgui.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui::test {

/** Null when no window opens. */
inline std::unique_ptr<editors::WindowSession> open_test_window(editors::Vec2 size = { 1000, 640 }) {
    editors::NativeWindowOptions options;
    options.title = "Orvella";
    options.app_id = "orvella-test";
    options.size = size;
    auto opened = editors::WindowSession::open(options);
    return opened.ok() ? std::move(*opened) : nullptr;
}

/** Begins "host", a window over the whole display without decoration or
    padding, for a test's frame to draw into; the caller ends it. */
inline void begin_host_window() {
    ImGui::SetNextWindowPos({ 0, 0 });
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, { 0, 0 });
    ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::PopStyleVar();
}

/** Frames of the session as its loop runs them, the secondary windows'
    frames included, until `done` holds; false after `limit` frames. */
inline bool frames_until(editors::WindowSession& session, editors::FrameworkApp& app,
                         const std::function<bool()>& done, int limit = 300) {
    for (int i = 0; i < limit; ++i) {
        session.frame(app);
        if (done())
            return true;
        std::vector<editors::NativeWindow*> all = session.secondary_windows().native_windows();
        all.push_back(&session.window());
        editors::NativeWindow::wait_for_any_activity(all, std::chrono::milliseconds(20));
        session.secondary_windows().draw_due(&app);
    }
    return false;
}

/** A primary click at `at` in the window whose toolkit context is `ui` (a
    secondary window's, say), as a hand makes it: the pointer comes over the
    place, presses and lets go, each step taken in by `frames(count)` frames
    of the session (2, 2, then 3).  [ui] */
template <class Frames>
void click_in(editors::Ui& ui, editors::Vec2 at, Frames&& frames) {
    editors::InputEvent e;
    e.kind = editors::InputEvent::Kind::PointerMoved;
    e.pos = at;
    ui.push_event(e);
    frames(2);
    e.kind = editors::InputEvent::Kind::Button;
    e.pressed = true;
    ui.push_event(e);
    frames(2);
    e.pressed = false;
    ui.push_event(e);
    frames(3);
}

/** Input pushed into a test window's session, each event drawn in a frame
    of its own, as the window layer delivers it. */
struct WindowInput {
    editors::WindowSession* session = nullptr;
    editors::FrameworkApp* app = nullptr;
    editors::Vec2 at{};

    void frame(int count = 1) {
        for (int i = 0; i < count && session != nullptr; ++i)
            session->frame(*app);
    }
    void push(editors::InputEvent e) { session->ui().push_event(std::move(e)); }
    void move(editors::Vec2 pos) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::PointerMoved;
        e.pos = pos;
        at = pos;
        push(e);
        frame();
    }
    void button(bool pressed) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Button;
        e.pos = at;
        e.pressed = pressed;
        push(e);
        frame();
    }
    /** Wheel lines over the pointer, drawn in two frames. */
    void wheel(float lines) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Wheel;
        e.delta = { 0.0f, lines };
        e.unit = editors::WheelUnit::Line;
        push(e);
        frame(2);
    }
    /** Whether the last frame drew `text`. */
    bool shows(std::string_view text) const { return !drawn_text(ImGui::GetDrawData(), text).empty(); }
};

} // namespace orvella::ui::test
