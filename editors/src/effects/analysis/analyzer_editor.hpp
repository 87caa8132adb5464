#pragma once
// The analyzer editor: the view, range and source buttons with the Peak
// hold switch, the Fall speed and Tilt knobs, and the spectrum display as
// a filled curve, bars or a scrolling spectrogram, with the held peaks,
// the grids and a readout under the pointer. The per-frame values are
// split out for their tests.
//
// Threads: [ui], inside a frame (`analyzer_display_values`,
// `analyzer_floor`: [any]).

#include "effects/analysis/spectrogram.hpp"

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <span>

namespace orvella::editors {

/** The bottom of the level scale in dB for the `range` value: −60, −90
    or −120.  [any] */
float analyzer_floor(float range) noexcept;

/** The 128 band levels of `meters` (−120 dB where missing) tilted by
    `tilt` dB per octave about 1 kHz.  [any] */
std::array<float, 128> analyzer_display_values(std::span<const float> meters, float tilt) noexcept;

void analyzer_view_buttons(Ui& ui, ParamAccess& params);
void analyzer_range_buttons(Ui& ui, ParamAccess& params);
void analyzer_source_buttons(Ui& ui, ParamAccess& params);
void analyzer_options_row(Ui& ui, ParamAccess& params);
void analyzer_knob_row(Ui& ui, ParamAccess& params);

/** The editor of "analyzer". */
void analyzer_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, AnalyzerView& view,
                     SpectrogramRows& rows);

} // namespace orvella::editors
