#pragma once
/** The picture of what the tonal part of a row's treatment does: its
    measured spectrum, the same after the strip's filters and EQ and the
    equalizer cuts of the switched-on steps, the ranges the filters take
    away and a mark for every band. Made afresh each frame; it senses no
    pointer.  [ui] */

#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <span>
#include <utility>
#include <vector>

namespace orvella::ui {

inline constexpr float k_treatment_picture_height = 150.0f;

/** The level after the active steps at each measured point (Hz, dB): the
    strip's filters and EQ of every step's strip settings, plus the
    resonance and plosive cuts as fixed equalizer bands of their full
    range.  [ui] */
std::vector<float> treatment_after_db(std::span<const std::pair<float, float>> measured,
                                      std::span<const ProposedMove> moves);

/** Where the picture puts a frequency and a level inside `plot`, the top
    being `top_db`: 20 Hz to 20 kHz on a logarithmic scale, the 60 dB below
    the top, lower levels on the bottom edge.  [any] */
float treatment_x(editors::Rect plot, float hz) noexcept;
float treatment_y(editors::Rect plot, float top_db, float db) noexcept;

/** The picture at the layout cursor, full width and 150 high.  [ui] */
void treatment_picture(editors::Ui& ui, const editors::Palette& palette, const TrackProposal& proposal);

} // namespace orvella::ui
