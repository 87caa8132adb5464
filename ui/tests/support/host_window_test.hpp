#pragma once
// A test's body drawn each frame in the host window of a window of its own
// on the suite's private X server, for tests that script frames and
// pointer events and read what the frames paint.

#include "support/body_window.hpp"
#include "support/session_input.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/editors/window/window_loop.hpp>

#include <imgui.h>

#include <functional>
#include <memory>

namespace orvella::ui::test {

/** Draws `body` each frame in the host window over the whole display. */
class HostFrames final : public editors::FrameworkApp {
public:
    std::function<void(editors::Ui&)> body;
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        begin_host_window();
        body(ui);
        ImGui::End();
    }
};

/** The session a test opens (with `open_test_window`) and the frames it
    runs of `app`.  [ui] */
class HostWindowTest : public PrivateServerTest {
protected:
    std::unique_ptr<editors::WindowSession> session;
    HostFrames app;

    void frame(int count = 1) {
        for (int i = 0; i < count; ++i)
            session->frame(app);
    }
    /** The next frame, with every shape it paints. */
    editors::PaintRecording recorded() { return record_frame(*session, app); }
};

/** Pointer events one frame each: a press comes after a move over its
    place, and a release is followed by two frames more.  [ui] */
class PointerWindowTest : public HostWindowTest {
protected:
    void push(editors::InputEvent::Kind kind, editors::Vec2 pos, bool pressed = false,
              editors::PointerButton button = editors::PointerButton::Primary) {
        editors::InputEvent e;
        e.kind = kind;
        e.pos = pos;
        e.pressed = pressed;
        e.button = button;
        session->ui().push_event(e);
        frame();
    }
    void move(editors::Vec2 to) { push(editors::InputEvent::Kind::PointerMoved, to); }
    void press(editors::Vec2 at, editors::PointerButton button = editors::PointerButton::Primary) {
        move(at);
        push(editors::InputEvent::Kind::Button, at, true, button);
    }
    void release(editors::Vec2 at, editors::PointerButton button = editors::PointerButton::Primary) {
        push(editors::InputEvent::Kind::Button, at, false, button);
        frame(2);
    }
    void click(editors::Vec2 at, editors::PointerButton button = editors::PointerButton::Primary) {
        press(at, button);
        release(at, button);
    }
};

} // namespace orvella::ui::test
