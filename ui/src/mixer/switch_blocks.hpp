#pragma once
// Where a strip's switches stand: the switches column of the fader column,
// the block of a VCA strip's row placed by the row's alignment, the wrapping
// row of a compact plate, and the dot row of a tinted message; also the
// latched text buttons of the master strip's monitoring section.  [ui]

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <functional>
#include <span>
#include <string_view>
#include <utility>

namespace orvella::ui {

/** The width of a VCA strip's switch block: two 24-point switches and the
    space between them. */
inline constexpr float k_switch_block_width = 51.0f;

/** The left and right edges (screen x) of the switch block in a row from
    `left` to `right` aligned as `align`, each on a 1/32 point.  [any] */
std::pair<float, float> centred_switch_block(editors::Align align, float left, float right) noexcept;

/** The switches column of a track that is no VCA: 24 × 20 switches 3
    apart, the automation mode button last, reading on each of `grounds`
    (`strip_switches`).  [ui] */
editors::Response fader_column_switches(editors::Ui& ui, Document& document, const Track& track,
                                        std::span<const editors::Rgba> grounds = {});

/** A VCA strip's switches, 24 × 18 with the automation mode button, in the
    block that `centred_switch_block` places in the available row.  [ui] */
editors::Response fader_column_switches_wrapped(editors::Ui& ui, Document& document, const Track& track,
                                                editors::Align align);

/** A compact plate's switches, 22 × 18 without the automation button, in a
    row at most `plate_width` wide, 2 apart.  [ui] */
editors::Response plate_switches_row(editors::Ui& ui, Document& document, const Track& track, float plate_width);

/** The dot row of a tinted message: an 8 × 14 cell with a dot of radius 3.5
    in `colour`, then the message's own content in the same row.  [ui] */
void dot_row(editors::Ui& ui, editors::Rgba colour, const std::function<void()>& content);

/** A latched text button `width` wide and 20 high: the accent fill and
    outline when on, else the second surface shade (the third hovered) with
    the deepest outline; the text cut with "…" to the width.  [ui] */
editors::Response monitor_toggle_button(editors::Ui& ui, std::string_view text, bool on, editors::Rgba accent,
                                        float width);

} // namespace orvella::ui
