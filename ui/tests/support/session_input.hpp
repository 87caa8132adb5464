#pragma once
// Scripted frames of a test's own window session: a frame recorded through
// the painter, and a click as a hand makes it (the pointer comes over the
// place, presses and lets go), followed by the frames that take it in.

#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/editors/window/window_loop.hpp>

namespace orvella::ui::test {

/** One frame of `app`, with every shape it paints.  [ui] */
inline editors::PaintRecording record_frame(editors::WindowSession& session, editors::FrameworkApp& app) {
    editors::PaintRecording rec;
    session.ui().set_recording(&rec);
    session.frame(app);
    session.ui().set_recording(nullptr);
    return rec;
}

/** A primary click at `pos`, then `frames` frames.  [ui] */
inline void click_frames(editors::WindowSession& session, editors::FrameworkApp& app, editors::Vec2 pos,
                         int frames = 4) {
    editors::InputEvent e;
    e.kind = editors::InputEvent::Kind::PointerMoved;
    e.pos = pos;
    session.ui().push_event(e);
    e.kind = editors::InputEvent::Kind::Button;
    e.pressed = true;
    session.ui().push_event(e);
    e.pressed = false;
    session.ui().push_event(e);
    for (int i = 0; i < frames; ++i)
        session.frame(app);
}

} // namespace orvella::ui::test
