#pragma once
// What the channel strip editor is drawn with: a section's header
// (the reorder grip and the module switch), the knob cells of its grid with
// captions that always fit, the two-column caption knobs and the few
// controls that are not knobs. Each writes through the insert's host.
//
// Threads: [ui], inside a frame (the names and measures: [any]).

#include "orvella/editors/theme/rgba.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <cstddef>
#include <string_view>

namespace orvella::ui {

class InsertParamHost;

/** The shown name of a module, translated: "EQ", "Gate", "Compressor",
    "Filters", and "Drive" for any other identifier.  [ui] */
std::string_view strip_module_name(std::string_view module);

/** The grip (six dots, `accent` while hovered or dragged, else `base` at
    60 %), which stores `index` under `drag_id` in the context's memory when
    a drag on it starts, then the module's switch labelled with its name in
    `switch_color`; left to right from the cursor, 4 apart. */
void strip_module_header(editors::Ui& ui, editors::Rgba accent, editors::Rgba base, ImGuiID drag_id,
                         std::size_t index, InsertParamHost& host, std::string_view module,
                         editors::Rgba switch_color);

/** "12 dB" and "24 dB" for "slope", 2 apart; a click writes 0 or 1 and
    leaves the insert's step open. */
void strip_slope_buttons(editors::Ui& ui, InsertParamHost& host);

/** The compressor's character buttons of "comp_type" with their tooltips. */
void strip_comp_type_buttons(editors::Ui& ui, InsertParamHost& host);

/** The "Bell" switch of a shelf band ("low_bell" or "high_bell"). */
void strip_bell_toggle(editors::Ui& ui, InsertParamHost& host, std::string_view param);

/** A captioned 38-point knob for "lmf_gain" ("Low mid"), "hmf_gain" ("High
    mid", band colours while `eq_on`, else `off_color`) or "drive_amount"
    ("Amount", in `off_color`, the colour the editor gives). */
void strip_caption_knob(editors::Ui& ui, InsertParamHost& host, std::string_view param, bool eq_on,
                        editors::Rgba off_color);

/** A section's grid: left edge, the control strip's top, column width. */
struct StripGrid {
    float left = 0.0f;
    float top = 0.0f;
    float column = 0.0f;
};

/** The cell of knob line `line` (from 1) and slot `slot` (from 0): 84
    high, one column wide, 28 under the grid's top for line 1.  [any] */
editors::Rect strip_cell_rect(const StripGrid& grid, int line, std::size_t slot) noexcept;

/** The cell of `strip_cell_rect` with `channel_strip_knob_cell` in it. */
void strip_knob_cell(const StripGrid& grid, editors::Ui& ui, InsertParamHost& host, int line, std::size_t slot,
                     std::string_view param, std::string_view caption, editors::Rgba color);

/** The size a caption of `measured` points at 10.5 points is drawn at in
    `available` points: 10.5 when it fits, else scaled down to fit but never
    under 8.5.  [any] */
float strip_caption_size(float measured, float available) noexcept;

/** A 38-point knob for `param` with a blank caption line at the top of
    `cell`, where the caption is painted fitted to the cell's width less 4
    in the secondary text colour. */
void channel_strip_knob_cell(editors::Ui& ui, InsertParamHost& host, std::string_view param, editors::Rgba color,
                             editors::Rect cell, std::string_view caption);

} // namespace orvella::ui
