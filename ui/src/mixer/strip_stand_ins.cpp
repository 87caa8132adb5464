/*
 * Notes in the view which tracks a strip drag carries, replacing what it held before; the name
 * plate call does nothing.
 */
#include "mixer/strip_stand_ins.hpp"

namespace orvella::ui::strip_stand_in {

void plate_name_editing(PaneState&, editors::Ui&, const Project&, const Track&, const StripNameHeader&) {}

void start_track_drag(PaneState& view, const Document& document, std::uint64_t track, bool whole_selection) {
    view.dragged_tracks = whole_selection ? document.selected_tracks : std::vector<std::uint64_t>{ track };
}

} // namespace orvella::ui::strip_stand_in
