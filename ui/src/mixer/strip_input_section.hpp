#pragma once
// The input row at the top of a track's strip: what feeds the track (its
// input selector, "MIDI" for an instrument, the count of tracks routed into
// a bus), the trim before the inserts and the polarity switch; and the
// bodies of the popups the strip's input and output selectors open.  [ui]

#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace orvella::ui {

/** The trim's readout: a sign and one decimal, "+1.5", "-0.3".  [any] */
std::string trim_text(float db);

/** The width the row gives its first widget, leaving room for the trim and
    the polarity switch; never below 30.  [any] */
float input_widget_width(float available);

/** Flips the track's polarity as the undo step "Polarity", across its
    polarity-linked group unless `alone` (Ctrl held).  [ui] */
void toggle_polarity(Document& document, std::uint64_t track, bool alone);

/** Draws the input row of the track's strip.  [ui] */
void strip_input_section(editors::Ui& ui, Document& document, std::uint64_t track);

/** The input selector's popup: the track's input menu `width` wide.  [ui] */
void input_menu_popup(Document& document, std::uint64_t track, editors::Ui& ui, float width);

/** The output selector's popup for `targets`; a refused routing becomes
    the mixer's notice.  [ui] */
void strip_output_menu_popup(Document& document, std::uint64_t track, const std::vector<std::uint64_t>& targets,
                             PaneState& view, editors::Ui& ui);

} // namespace orvella::ui
