#include "mixer/strip_stand_ins.hpp"

#include "mixer/strip_controls.hpp"
#include "mixer/strip_list_areas.hpp"
#include "mixer/switch_blocks.hpp"

#include <orvella/editors/palette.hpp>

#include <imgui.h>

namespace orvella::ui::strip_stand_in {

void channel_strip_button(PaneState&, editors::Ui&, Document&, ChainOwner, float) {}

void chain_header(PaneState&, editors::Ui& ui, Document&, ChainOwner, std::string_view title, bool) {
    strip_section_label(ui, title, editors::ui_palette(ui).text_weak);
}

void fader_column(PaneState& view, editors::Ui& ui, Document& document, const Track& track, float effective_db,
                  bool) {
    ImGui::BeginGroup();
    strip_gain_fader(ui, document, track, true, effective_db, view.fader_height);
    ImGui::SameLine();
    fader_column_switches(ui, document, track);
    ImGui::EndGroup();
}

void plate_name_editing(PaneState&, editors::Ui&, const Project&, const Track&, const StripNameHeader&) {}

void start_track_drag(PaneState& view, const Document& document, std::uint64_t track, bool whole_selection) {
    view.dragged_tracks = whole_selection ? document.selected_tracks : std::vector<std::uint64_t>{ track };
}

} // namespace orvella::ui::strip_stand_in
