#pragma once
/** The key filters that run on a window's input before its widgets: the
    computer-keyboard piano of instrument windows, and the matcher that turns
    key presses and clipboard events bound in the keymap into actions, for
    the main window and, forwarded through the shared state, for every other
    window. They edit the frame's event list in place, keeping the order of
    what stays. Interface thread only.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/prefs/keymap.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** A piano key that went down or up, by its place on a US keyboard. */
struct PianoKey {
    editors::Key key = editors::Key::A;
    bool pressed = false;

    friend bool operator==(const PianoKey&, const PianoKey&) = default;
};

/** The 18 letters an instrument editor's piano plays or shifts octaves with
    (A D E F G H J K L O P S T U W X Y Z).  [any] */
bool is_piano_letter(editors::Key key) noexcept;

/** Removes every key event with no modifier whose key (the physical one when
    known, else the logical one) is a piano letter, and lists those that are
    not automatic repeats, in event order.  [any] */
std::vector<PianoKey> take_piano_keys(std::vector<editors::InputEvent>& events);

/** The first binding matching a key with the primary command, shift and alt
    states; bindings with the control switch and names of no key never
    match.  [any] */
const Binding* find_binding(const Keymap& keymap, editors::Key key, bool command, bool shift, bool alt) noexcept;

/** The action bound to a key that a plug-in editor window handed back: the
    key whose keysym (`key_char`) is `keysym`, with command from the X11
    state bit 4, shift from 1 and alt from 8; none for a keysym of no key
    or a chord bound to nothing.  [any] */
std::optional<Action> plugin_key_action(const Keymap& keymap, std::uint32_t keysym, std::uint16_t state) noexcept;

/** The actions of the frame's key presses and clipboard events bound in
    `keymap`, in event order. `held`: a text field holds the keyboard;
    `plain_taken`: a dialog or a popover has it, which keeps the presses
    without Ctrl as a held field does and leaves the clipboard alone. Copy,
    cut and paste events are taken out unless `held`, bound or not; bound
    key presses are listed unless repeats (Undo, Redo, nudges and zooms
    repeat) or keys without Ctrl while held or taken, and stay in the input
    but for Space when nothing holds or takes the keyboard.  [any] */
std::vector<Action> take_bound_keys(std::vector<editors::InputEvent>& events, const Keymap& keymap, bool held,
                                    bool plain_taken = false);

/** The one reading of who has the plain keys (those without Ctrl) of the
    window whose frame runs: a text field being typed into, a value box
    pressed or clicked with the pointer still on it (`Ui::box_holds_keys`),
    or, as the caller tells with `dialog`, a dialog or a popover having the
    keyboard. The window's plain shortcuts and the editors' tool keys wait
    then.  [ui] */
bool plain_keys_held(const editors::Ui& ui, bool dialog = false);

/** `take_bound_keys` on the input of the window whose frame runs, the
    plain keys kept as `plain_keys_held` says with `dialog`.  [ui] */
std::vector<Action> take_bound_keys(editors::Ui& ui, const Keymap& keymap, bool dialog = false);

/** Whether the frame's input holds a press of Escape, left in it.  [ui] */
bool escape_pressed(const editors::Ui& ui);

/** Whether the frame's input holds a press of Return, left in it.  [ui] */
bool return_pressed(const editors::Ui& ui);

/** The memory keys of the piano switch, which the instrument editor sets,
    and of the list of keys it plays, in the window whose frame runs.  [ui] */
ImGuiID piano_switch_key();
ImGuiID piano_keys_key();

/** The first thing every window other than the main one does each frame:
    unless the main window holds the keyboard, hands the piano letters to an
    instrument editor whose piano is on (no text field being edited), then
    queues the actions of the bound keys for the main window and wakes it.
    Skips the frame when the shared state is missing or busy.  [ui] */
void computer_piano(editors::Ui& ui);

struct UiShared;

/** What other windows learn of the keys each frame: whether the main window
    holds the keyboard (the palette is open or a shortcut is being captured),
    a copy of the keymap, and the Transport chords plug-in windows grab,
    handed on only when they changed (true when they were).  [ui] */
bool share_keys(UiShared& shared, const Keymap& keymap, bool main_keyboard_taken);

} // namespace orvella::ui
