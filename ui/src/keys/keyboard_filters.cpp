/*
 * Sorts a window's key input into piano notes and keymap actions by editing the event list before
 * widgets read it. In `computer_piano` the piano letters come out first and the bound keys are
 * matched on what is left; the resulting actions go into a queue in the shared state. `share_keys`
 * fills the other side of that state, the keymap copy and the flag that stops `computer_piano`,
 * and also refreshes the list of keys plug-in windows forward.
 */
#include "keys/keyboard_filters.hpp"

#include "orvella/ui/keys/ui_shared.hpp"

#include <orvella/plugins/crash_guard.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {

using editors::InputEvent;
using editors::Key;

bool is_piano_letter(Key key) noexcept {
    switch (key) {
    case Key::A: case Key::D: case Key::E: case Key::F: case Key::G: case Key::H:
    case Key::J: case Key::K: case Key::L: case Key::O: case Key::P: case Key::S:
    case Key::T: case Key::U: case Key::W: case Key::X: case Key::Y: case Key::Z:
        return true;
    default:
        return false;
    }
}

std::vector<PianoKey> take_piano_keys(std::vector<InputEvent>& events) {
    std::vector<PianoKey> played;
    std::erase_if(events, [&](const InputEvent& e) {
        // An event with a modifier stays in the list, so a chord on a piano letter can still match
        // a shortcut.
        if (e.kind != InputEvent::Kind::Key || e.modifiers.any())
            return false;
        // The piano plays by position, whatever the layout calls the key.
        const Key key = e.physical_key.value_or(e.key);
        if (!is_piano_letter(key))
            return false;
        // A repeat is removed like the first press but not listed, so holding a key down does not
        // strike its note again.
        if (!e.repeat)
            played.push_back(PianoKey{ key, e.pressed });
        return true;
    });
    return played;
}

const Binding* find_binding(const Keymap& keymap, Key key, bool command, bool shift, bool alt) noexcept {
    const auto name = editors::key_name(key);
    for (const auto& b : keymap.bindings) {
        const auto& s = b.shortcut;
        // The match is exact on command, shift and alt: a binding for command with Z is not found
        // when shift is down too.
        if (!s.ctrl && s.key == name && s.command == command && s.shift == shift && s.alt == alt)
            return &b;
    }
    return nullptr;
}

std::optional<Action> plugin_key_action(const Keymap& keymap, std::uint32_t keysym, std::uint16_t state) noexcept {
    // The keysym is turned back into a key by trying each one. State bits other than 1, 4 and 8
    // are ignored: state 7 is 4 + 2 + 1, which reads as command with shift.
    for (int k = 0; k < editors::key_count; ++k) {
        const Key key = static_cast<Key>(k);
        if (key_char(key) != keysym)
            continue;
        // Keysyms name one key each: the first found is the only one.
        const Binding* b = find_binding(keymap, key, (state & 4) != 0, (state & 1) != 0, (state & 8) != 0);
        return b != nullptr ? std::optional<Action>(b->action) : std::nullopt;
    }
    return std::nullopt;
}

namespace {

// An action not listed here fires once per key press, however long the key is held.
bool repeats(Action action) noexcept {
    switch (action) {
    case Action::Undo: case Action::Redo: case Action::NudgeLeft: case Action::NudgeRight:
    case Action::ZoomIn: case Action::ZoomOut:
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<Action> take_bound_keys(std::vector<InputEvent>& events, const Keymap& keymap, bool held,
                                    bool plain_taken) {
    // The two flags are merged for plain keys only. The clipboard cases test `held` alone, so a
    // copy still becomes an action while a popover has the plain keys.
    const bool plain_kept = held || plain_taken;
    std::vector<Action> actions;
    std::erase_if(events, [&](const InputEvent& e) {
        switch (e.kind) {
        case InputEvent::Kind::Copy:
        case InputEvent::Kind::Cut:
        case InputEvent::Kind::Paste: {
            // A field being edited copies and pastes its own text.
            if (held)
                return false;
            // A clipboard event is looked up as the chord it stands for, command with C, X or V,
            // so rebinding that chord changes what the event does.
            const Key key = e.kind == InputEvent::Kind::Copy ? Key::C
                            : e.kind == InputEvent::Kind::Cut ? Key::X
                                                               : Key::V;
            if (const Binding* b = find_binding(keymap, key, true, false, false))
                actions.push_back(b->action);
            // Removed even when unbound: no widget pastes outside text fields.
            return true;
        }
        case InputEvent::Kind::Key: {
            if (keymap.bindings.empty())
                return false;
            const auto& m = e.modifiers;
            const Binding* b = find_binding(keymap, e.key, m.command, m.shift, m.alt);
            if (b == nullptr)
                return false;
            // Failing this test only skips the action. The release or repeat of a bound Space
            // still reaches the return below and is removed like its press, so no widget sees half
            // of it.
            if (e.pressed && (!e.repeat || repeats(b->action)) && (!plain_kept || m.command))
                actions.push_back(b->action);
            // Space would also press the button that has the focus.
            return e.key == Key::Space && !plain_kept;
        }
        default:
            return false;
        }
    });
    return actions;
}

namespace {

// Automatic repeats count as presses here, and modifiers are not looked at.
bool pressed(const editors::Ui& ui, Key key) {
    const auto& events = ui.input().events;
    return std::any_of(events.begin(), events.end(), [key](const InputEvent& e) {
        return e.kind == InputEvent::Kind::Key && e.pressed && e.key == key;
    });
}

} // namespace

bool escape_pressed(const editors::Ui& ui) { return pressed(ui, Key::Escape); }

bool return_pressed(const editors::Ui& ui) { return pressed(ui, Key::Enter); }

bool plain_keys_held(const editors::Ui& ui, bool dialog) {
    return dialog || ui.widget_holds_keyboard() || ui.box_holds_keys();
}

std::vector<Action> take_bound_keys(editors::Ui& ui, const Keymap& keymap, bool dialog) {
    // `held` is passed apart from the wider plain-key reading because only a text field keeps the
    // clipboard events.
    return take_bound_keys(ui.input_events(), keymap, ui.widget_holds_keyboard(), plain_keys_held(ui, dialog));
}

namespace {

// The toolkit's identifier of a context's one viewport. Each window has a
// context, and so a memory, of its own: the same key names each window's
// entry.
constexpr ImGuiID k_window_id = 0x11111111;

ImGuiID window_key(const char* text) { return ImHashStr(text, 0, k_window_id); }

} // namespace

ImGuiID piano_switch_key() { return window_key("computer-piano"); }
ImGuiID piano_keys_key() { return window_key("computer-piano-keys"); }

void computer_piano(editors::Ui& ui) {
    const UiSharedSlot& slot = ui_shared_slot();
    if (!slot.cell)
        return;
    auto shared = slot.cell->try_borrow();
    // Leaving here happens before any event is taken, so the frame's input stays whole for the
    // widgets.
    if (!shared || shared->keyboard_taken)
        return;
    const bool* on = ui.find_memory<bool>(piano_switch_key());
    if (on != nullptr && *on && !ui.widget_holds_keyboard()) {
        // This must run before the bound keys are matched: that step leaves most keys in the list,
        // so a letter that is also a plain shortcut would both play and act.
        auto played = take_piano_keys(ui.input_events());
        if (!played.empty())
            ui.store_memory(piano_keys_key(), std::move(played));
    }
    auto actions = take_bound_keys(ui, shared->keymap);
    if (actions.empty())
        return;
    // Appended at the end, so actions already waiting in the queue keep their place ahead of
    // these.
    shared->queued_actions.insert(shared->queued_actions.end(), actions.begin(), actions.end());
    if (slot.repaint_main)
        slot.repaint_main();
}

bool share_keys(UiShared& shared, const Keymap& keymap, bool main_keyboard_taken) {
    // The flag and the keymap are stored on every call, before the early return; the result speaks
    // only of the forwarded list.
    shared.keyboard_taken = main_keyboard_taken;
    shared.keymap = keymap;
    std::vector<plugins::ForwardedKey> keys;
    for (const auto& k : transport_shortcut_keys(keymap))
        keys.emplace_back(k.key_code, k.modifiers);
    // Plug-in windows grab the list when they open: keep it steady.
    if (keys == plugins::forwarded_keys())
        return false;
    plugins::set_forwarded_keys(std::move(keys));
    return true;
}

} // namespace orvella::ui
