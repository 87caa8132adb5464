#pragma once
/** The interface state that windows other than the main one reach: actions
    they queue for the main window, the keymap copy for their shortcut texts,
    their reported placements, the panes whose windows the user closed, the
    last repaint delay and whether the main window holds the keyboard.

    One cell owned by the application object; the drawing step lends it to a
    slot private to the interface thread, so code without the application
    object finds it. A busy cell is never waited for: the caller gives up for
    this frame.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/keys/borrow_cell.hpp"
#include "orvella/ui/prefs/keymap.hpp"
#include "orvella/ui/prefs/preferences.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

struct UiShared {
    std::vector<Action> queued_actions{};
    Keymap keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
    std::vector<std::pair<Pane, WindowState>> placement_reports{};
    /** Panes whose own window the user closed; the main window takes them
        back into the layout. */
    std::vector<Pane> closed_panes{};
    std::chrono::milliseconds repaint_delay{ 0 };
    bool keyboard_taken = false;
};

/** A `UiShared` that one piece of the interface borrows at a time. */
using UiSharedCell = BorrowCell<UiShared>;

/** What the interface thread's slot holds: the shared cell and how to wake
    the main window. */
struct UiSharedSlot {
    std::shared_ptr<UiSharedCell> cell{};
    std::function<void()> repaint_main{};
};

/** Fills the thread's slot when it is empty; the drawing step calls it every
    frame.  [ui] */
void lend_ui_shared(UiSharedSlot slot);
/** Empties the thread's slot (the main window closes).  [ui] */
void clear_ui_shared() noexcept;
/** The thread's slot, empty before the first lend and after clearing.  [ui] */
const UiSharedSlot& ui_shared_slot() noexcept;

/** For windows other than the main one: appends `action` to the queued
    actions and wakes the main window; dropped when the slot is empty or the
    cell is busy, never delayed.  [ui] */
void queue_action(Action action);

/** The texts of every binding of `action` in the shared keymap, in keymap
    order; empty when the slot is empty or the cell is busy.  [ui] */
std::vector<std::string> shortcut_label(Action action);

/** `shortcut_text` in word style ("Ctrl+Shift+S", "Alt+⏴").  [any] */
std::string shortcut_words(const Shortcut& shortcut);

} // namespace orvella::ui
