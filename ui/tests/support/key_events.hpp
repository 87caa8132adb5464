#pragma once
// Key events as the window system delivers them, for tests that feed a
// frame's input by hand.

#include <orvella/editors/toolkit/ui.hpp>

#include <vector>

namespace orvella::ui::test {

/** One press (or release) of `key` with `modifiers` held. */
inline editors::InputEvent key_event(editors::Key key, bool pressed, editors::Modifiers modifiers = {}) {
    editors::InputEvent e;
    e.kind = editors::InputEvent::Kind::Key;
    e.key = key;
    e.pressed = pressed;
    e.modifiers = modifiers;
    return e;
}

/** A press and its release. */
inline std::vector<editors::InputEvent> key_stroke(editors::Key key, editors::Modifiers modifiers = {}) {
    return { key_event(key, true, modifiers), key_event(key, false, modifiers) };
}

/** Ctrl as the platform's command modifier reports it. */
inline editors::Modifiers ctrl_held() {
    editors::Modifiers m;
    m.ctrl = m.command = true;
    return m;
}

} // namespace orvella::ui::test
