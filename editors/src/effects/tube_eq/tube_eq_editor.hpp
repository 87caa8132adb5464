#pragma once
// The tube program equaliser's editor: its response curve in a graph card
// over a drawn teal faceplate carrying the knobs, the rotary switches and a
// tube lamp that glows with the warmth. Keeps no state.
//
// Threads: [ui], inside a frame (`strip_unit_suffix`, `tube_lamp_glow`,
// `faceplate_column_width`: [any]).

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <string>
#include <vector>

namespace orvella::editors {

/** Short position labels: each choice without a trailing " Hz", then
    without a trailing " kHz" ("20 Hz" gives "20", "3 kHz" gives "3"). */
std::vector<std::string> strip_unit_suffix(const std::vector<std::string>& labels);

/** The lamp's glow strength for a warmth of 0..100 %: 0.45 to 1. */
float tube_lamp_glow(float warmth) noexcept;

/** The width of each of the six control columns of a faceplate. */
float faceplate_column_width(float plate_width) noexcept;

/** The response card alone: the curve of the current values over the
    frequency grid. */
void tube_eq_response_card(Ui& ui, ParamAccess& params);

void tube_eq_editor(Ui& ui, ParamAccess& params);

} // namespace orvella::editors
