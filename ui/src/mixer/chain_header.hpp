#pragma once
// The switches that take effects out of the signal path, at three scopes (a
// track's inserts, the master's, every insert of the project), the button
// that plays the bypassed mix at the loudness it has with its effects, and
// the header of a strip's insert section that holds them with the Rack
// button. Each bypass click is one undo step; the same-loudness switch only
// changes what is heard, so it marks the project changed without a step.  [ui]

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

/** What a bypass switch shows for its owner. */
struct BypassSwitchLook {
    std::string label{};
    std::string hover{};
    bool lit = false;
};

/** The switch of a track (`master` false) or of the master, by its own flag
    and the global bypass; translated.  [any] */
BypassSwitchLook bypass_switch_look(bool master, bool own_off, bool global_off);

/** The gain by which the engine raises the bypassed mix, dB: the
    document's last measure; none while it is still measuring.  [ui] */
std::optional<float> same_loudness_gain(const Document& document);

/** The same-loudness switch's hover text for its state and the measured
    gain (a sign and one decimal).  [any] */
std::string same_loudness_hover(bool on, std::optional<float> gain_db);

/** The bypass switch of the owner (a track or the master): the owner's own
    switch, then for the master "Global bypass" and, not `pill`, the
    same-loudness switch. In pill style the master's two pills share the
    available width. A track's click follows its Fx-linked group unless Ctrl
    is held.  [ui] */
void strip_bypass_switch(editors::Ui& ui, Document& document, ChainOwner owner, bool pill);

/** "Same loudness": a pill in the accent `width` wide, or a text button at
    10 points filled with the accent when on. A click flips
    `all_fx_matched` without an undo step.  [ui] */
void same_loudness_toggle(editors::Ui& ui, Document& document, bool pill, float width);

/** The pill "Rack", never lit: a click makes the owner's chain the Rack's
    and brings the Rack into view.  [ui] */
void rack_button(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner);

/** The header of an insert section: the title row (`title` translated by
    the caller, 8.5 points, weak text) with, `with_buttons`, the Rack button
    and a track's bypass pill at its right end; for the master with buttons
    also the row of its two bypass pills and the same-loudness row.  [ui] */
void strip_chain_header(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner,
                        std::string_view title, bool with_buttons);

/** The caption of a list popup in a column laid out top down, its items 1
    point apart: `title` at 14 points in `title_colour` on one line, cut
    short with "…" when wider than `width`, over `subtitle` at 10 points in
    `subtitle_colour`, an empty subtitle still taking its line.  [ui] */
void list_popup_caption(editors::Ui& ui, std::string_view title, std::string subtitle, editors::Rgba title_colour,
                        editors::Rgba subtitle_colour, float width);

/** The title row of a list popup: its caption (`list_popup_caption`), and
    unless `hide_bypass` the owner's bypass switch in plain style at the
    row's right end, the title cut short before it; when the summary, or a
    title the row holds whole, does not fit beside the switches, they take a
    row of their own beneath the caption.  [ui] */
void section_header_with_bypass(editors::Ui& ui, std::string_view title, editors::Rgba title_colour,
                                std::string_view summary, editors::Rgba summary_colour, bool hide_bypass,
                                Document& document, ChainOwner owner);

} // namespace orvella::ui
