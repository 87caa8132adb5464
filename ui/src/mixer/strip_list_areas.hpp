#pragma once
// The lists a track's channel strip lays out inside its own column: the
// tracks a VCA controls, each with an "×" that takes it out; the scroll
// area of the strip's inserts; and the small titles of the strip's
// sections. They keep nothing between frames.  [ui]

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** Height of one member row of a VCA's list, and the space between rows. */
inline constexpr float k_vca_member_row_height = 18.0f;
inline constexpr float k_vca_member_row_spacing = 2.0f;

/** The red of a member's "×" while the pointer is on it. */
inline constexpr editors::Rgba k_take_out_red = editors::Rgba::rgb(232, 72, 72);

/** The rows of a VCA's members (`members`, in the order given), each
    `width` − 12 wide: the member's colour bar, its name cut with "…" to the
    row (the full name as tooltip), the selection fill on a selected member,
    else the hover fill; an "×" shown while the row is hovered. A click on
    the "×" puts the member's id into `removed`; a click elsewhere on the
    row makes the member the only selected track.  [ui] */
void vca_member_list(editors::Ui& ui, const std::vector<const Track*>& members, float width, Document& document,
                     std::optional<std::uint64_t>& removed, std::uint64_t vca);

/** The scroll area of a track's strip that holds its INSERTS rows, exactly
    `height` high and `width` wide, kept under "inserts" within the caller's
    id (the strip pushes the track's).  [ui] */
void strip_inserts_area(PaneState& view, editors::Ui& ui, Document& document, const Track& track, float width,
                        float height);

/** A section title of a strip: a row 13 points high holding `title` (already
    translated) at 8 points in `colour`.  [ui] */
editors::Response strip_section_label(editors::Ui& ui, std::string_view title, editors::Rgba colour);

} // namespace orvella::ui
