#pragma once
/** The display text of a key binding, as menu rows, the command palette and
    the shortcut editor show it, and the removal of a binding's key presses
    from a frame's input. Pure functions over plain values.  [any] */

#include "orvella/ui/prefs/keymap.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** The short form of a key name: arrows as ⏷ ⏴ ⏵ ⏶, punctuation as its
    character, Minus as the minus sign U+2212, letters, digits and function
    keys by their name, the other named keys (Escape, Delete, PageUp...) as
    the keyboards of the interface's language print them ("Échap", "Suppr",
    "Pg préc."); a name that names no key stays as given.  [any] */
std::string key_display_text(std::string_view key_name);

/** The text of a shortcut, as shown; the key map stores the names, never
    this. Word style joins "Ctrl" (control switch), "Ctrl" (command switch),
    "Alt", "Shift" ("Maj" in French) and the key with "+" ("Ctrl+Shift+S");
    symbol style writes ⌃ ⌘ ⌥ ⇧ and the key with no separator ("⌘⇧S"). The
    key is written as `key_display_text` writes it.  [any] */
std::string shortcut_text(const Shortcut& shortcut, bool symbols);
inline std::string shortcut_text(const Binding& binding, bool symbols) {
    return shortcut_text(binding.shortcut, symbols);
}

/** Removes from `events` every key press (not release) of the shortcut's key
    whose command, shift and alt states equal the shortcut's; other modifier
    states of the event are not looked at, and other events keep their order.
    A shortcut with the control switch, or whose key name names no key,
    removes nothing. True when at least one press was removed.  [any] */
bool consume_binding(const Shortcut& shortcut, std::vector<editors::InputEvent>& events);
inline bool consume_binding(const Binding& binding, std::vector<editors::InputEvent>& events) {
    return consume_binding(binding.shortcut, events);
}

} // namespace orvella::ui
