#pragma once
// The Kesto-EQ's editor: the analyzer bar, the 340 px curve canvas with the
// spectra behind the band and total responses, the chips of the bands in
// use, and the band panel of the selected band. Bands are added by a
// double-click on the canvas, dragged (Ctrl for Q), reshaped with the wheel,
// removed by a double-click on their handle and reached by a right-click.
//
// Everything the editor writes goes through the ParamAccess; what it keeps
// between frames is the window's `EqEditorState` and the toolkit's memory
// under the canvas id (the dragged band, the band of the open menu).
//
// Threads: [ui], inside a frame.

#include <orvella/editors/effects/eq/eq_model.hpp>

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace orvella::editors {

/** The whole editor, once a frame. `meters` are the processor's readings
    (output spectrum 0..127, dynamic gain changes 128..143, input spectrum
    144..271), possibly fewer. */
void show_eq_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, EqEditorState& state);

/** "Analyzer" Off / Output / In + out, "Hold", then the display range at
    the row's end. None of these is a parameter. */
void eq_analyzer_bar(Ui& ui, Rgba label_colour, std::size_t& db_range, std::size_t& analyzer,
                     std::optional<std::vector<float>>& hold);

/** One numbered chip per band in use (a click selects it), the hint when
    there is none, and which band plays alone. */
void eq_band_row(Ui& ui, const EqUsedBands& used, std::size_t& selected, std::optional<std::size_t> solo,
                 Rgba ring_colour);

/** The body of the canvas's context menu for `band` (none away from the
    bands): its type, slope and placement, its switches, its gain and its
    removal. The choices that change the band's shape close the menu. */
void eq_band_menu(Ui& ui, std::optional<std::size_t> band, std::span<const float> values, ParamAccess& params,
                  EqEditorState& state);

} // namespace orvella::editors
