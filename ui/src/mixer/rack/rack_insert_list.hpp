#pragma once
/** The Rack's row of one chain: a rail, then for each ordinary effect a
    gap with its "+" and the effect's module plate (a parallel container's
    wider plate shows its branches as lanes), a last gap, the add area and
    a rail. The gaps, the add area and the lanes register the frame's drop
    zones; the plates start the drags that the pane ends.  [ui] */

#include "orvella/core/project.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <vector>

namespace orvella::ui {

class Document;

/** Sizes of the row's units, in points. */
inline constexpr float k_rack_unit_height = 208.0f;
inline constexpr float k_rack_rail_width = 16.0f;
inline constexpr float k_rack_gap_width = 34.0f;
inline constexpr float k_rack_module_width = 268.0f;
inline constexpr float k_rack_parallel_width = 470.0f;
inline constexpr float k_rack_add_min_width = 132.0f;

/** The inserts the row shows, copied: the owner's chain without its
    monitoring effects and channel strip, in chain order.  [ui] */
std::vector<Insert> rack_listed_inserts(const Project& project, ChainOwner owner);

/** Draws the owner's row at the layout cursor, from `project` (the pane's
    copy for the frame), the add area reaching to `right_edge`; clicks,
    drops and drags change `document` and `view`. Leaves the cursor below
    the row.  [ui] */
void rack_insert_list(PaneState& view, editors::Ui& ui, Document& document, const Project& project, ChainOwner owner,
                      float right_edge);

/** One gap at the layout cursor: a drop zone for `target`, its insertion
    mark while a Rack insert is dragged over it, and the "+" that opens the
    add menu there (with the parallel chain starters unless the target is
    in a branch). Moves the cursor past it.  [ui] */
void rack_gap(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, const InsertTarget& target);

} // namespace orvella::ui
