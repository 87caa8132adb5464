#pragma once
// The editors of the stereo width processor ("Kesto-Wide": a vectorscope,
// the band display its widths and splits are dragged on, a correlation
// strip and its knob sections) and of the utility processor
// ("Kesto-Utility": correlation and balance scales and four cards of knobs
// and switches). Neither keeps state of its own between frames except the
// band display's drag target, kept in the toolkit's memory for the length
// of a drag.
//
// Threads: [ui], inside a frame.

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <span>
#include <string>

namespace orvella::editors {

/** The vectorscope side of the band display, both `size` tall, 8 apart;
    the band display takes its drags. */
void imager_displays(Ui& ui, float size, const Palette& palette, std::span<const float> meters,
                     ParamAccess& params);

/** A correlation with its sign and two decimals: "+0.87", "-0.20".  [any] */
std::string signed_correlation_text(float correlation);

void show_imager_editor(Ui& ui, ParamAccess& params, std::span<const float> meters);
void show_utility_editor(Ui& ui, ParamAccess& params, std::span<const float> meters);

} // namespace orvella::editors
