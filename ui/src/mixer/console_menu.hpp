#pragma once
// A track's console colour: the menu in which it follows the project or
// takes a model of its own, with the amount of its own; the small console
// dot of a chain (a track, the master or a clip) showing the console in
// effect, whose popup holds that menu, the project's panel or nothing.
// Every choice is one undo step "Track console".  [ui]

#include "orvella/ui/document/document.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string>

namespace orvella::ui {

/** The title, "As the project ({name})", then the five models in display
    order (the chosen one in its colour), and the amount slider while the
    track has a coloured model of its own. The menu stays open after a
    choice.  [ui] */
void console_color_menu(editors::Ui& ui, Document& document, std::uint64_t track_id);

/** "Amount" and a slider over `own.amount`; each change sets the track's
    console to `own.model` at the new amount, as the undo step "Track
    console" merged under "console-amount:{id}" until the drag ends. An
    unknown track changes nothing.  [ui] */
void track_console_amount_row(editors::Ui& ui, const Console& own, Document& document, std::uint64_t track_id);

/** The console a chain plays with: a track's own (marked so) or, without
    one or for a missing track, the project's; the master the project's; a
    clip none (Neutral at 50). */
struct EffectiveConsole {
    Console console{};
    bool own = false;
};
EffectiveConsole effective_console(const Project& project, ChainOwner owner);

/** "Console: {name}, {amount} %. Click to change it" for a coloured model
    above 0 %, whether or not console colours are off, the amount rounded
    to a whole number; else "Console: neutral. Click to change it".  [any] */
std::string console_dot_tooltip(const Console& console);

/** 2 points of space and a 13 × 13 dot: filled in the model's colour while
    it colours the sound, else a dim ring; an outer ring when the console is
    the track's own. A click opens `owner_console_menu` beside it.  [ui] */
editors::Response strip_console_dot(editors::Ui& ui, Document& document, ChainOwner owner);

/** The content of an owner's console menu (the dot's popup, the Rack's
    console button): a track's `console_color_menu`, the master's
    `console_panel_popup`, nothing for a clip.  [ui] */
void owner_console_menu(editors::Ui& ui, Document& document, ChainOwner owner);

} // namespace orvella::ui
