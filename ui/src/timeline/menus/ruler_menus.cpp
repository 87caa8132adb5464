// The ruler's context menu and its loop and punch rows.
#include "timeline/menus/ruler_menus.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/edits/edits.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"
#include "dialogs/dialog_controls.hpp"
#include "menus/panel_text.hpp"
#include "timeline/menus/translated_row.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>

namespace orvella::ui {

namespace {

using panel::last_item_tooltip;
using panel::t;

constexpr float k_marker_name_width = 140.0f;

struct SectionTexts {
    const char* start;
    const char* end;
    const char* remove;
};
// Indexed by k_loop_section and k_punch_section, so the loop's texts must stay first.
constexpr std::array<SectionTexts, 2> k_sections{ {
    { "Start loop here", "End loop here", "Remove loop" },
    { "Start punch here", "End punch here", "Remove punch" },
} };

using timeline_menus::row;

// The pointer refers into `project` and is valid only as long as that object is unchanged; null
// when no marker has the id.
const Marker* marker_of(const Project& project, std::uint64_t id) {
    const auto at = std::find_if(project.markers.begin(), project.markers.end(),
                                 [&](const Marker& m) { return m.id == id; });
    return at == project.markers.end() ? nullptr : &*at;
}

void marker_rows(editors::Ui& ui, Document& document, const Marker& marker) {
    // Refilled from the project every frame, so the field always shows the
    // marker's name as it now is; every change folds into one step.
    std::string name = marker.name;
    // The width applies to the next item only, so nothing may be drawn between this and the field.
    ImGui::SetNextItemWidth(k_marker_name_width);
    if (text_field("##marker-name", name))
        edit_rename_marker(document.history, t("Rename marker"), marker.id, name);
    if (row(ui, "Delete marker"))
        edit_delete_marker(document.history, t("Delete marker"), marker.id);
    ImGui::Separator();
}

} // namespace

SampleRange ruler_start_range(const std::optional<SampleRange>& range, std::uint64_t default_end,
                              std::uint64_t position) noexcept {
    const std::uint64_t end = range ? range->second : default_end;
    // With a range of 1000 to 5000, position 2000 gives 2000 to 5000 and position 6000 gives 6000
    // to 6001. The saturating sum keeps the largest position from wrapping to 0.
    return { position, std::max(end, saturating_add(position, 1)) };
}

SampleRange ruler_end_range(const std::optional<SampleRange>& range, std::uint64_t position) noexcept {
    // Handled apart because position - 1 would wrap at 0.
    if (position == 0)
        return { 0, 1 };
    // With a range of 1000 to 5000, position 3000 gives 1000 to 3000 and position 400 gives 399 to
    // 400.
    return { range ? std::min(range->first, position - 1) : 0, position };
}

std::uint64_t ruler_default_end(const Project& project, std::uint64_t position) noexcept {
    // Starting from position + 1 covers a project without clips and a click past the last one:
    // with clips ending at 9000, position 12000 gives 12001.
    std::uint64_t end = saturating_add(position, 1);
    for (const Shared<Track>& track : project.tracks)
        for (const Clip& clip : track->clips)
            end = std::max(end, clip.end());
    return end;
}

void set_ruler_range(std::size_t label_index, std::size_t range_index, Document& document,
                     std::optional<SampleRange> range) {
    const std::string punch_label = t("Set punch range");
    const std::string loop_label = t("Set loop");
    document.history.edit(label_index == k_punch_section ? punch_label : loop_label, std::nullopt, [&](Project& p) {
        // Returns early so that a punch edit leaves the loop and its switch untouched.
        if (range_index == k_punch_section) {
            p.punch_range = range;
            return;
        }
        p.loop_range = range;
        // Setting a loop also turns looping back on if it was off. Removing the loop clears the
        // flag too.
        p.loop_off = false;
    });
}

void ruler_menu(const RulerMenuContext& context, editors::Ui& ui, std::size_t index) {
    const SectionTexts& texts = k_sections[std::min(index, k_sections.size() - 1)];
    const std::optional<SampleRange>& range = index == k_punch_section ? context.punch : context.loop;
    // The outer optional says whether a row was clicked, the inner one holds the new range, and an
    // empty inner one means removal.
    std::optional<std::optional<SampleRange>> chosen;
    if (row(ui, texts.start))
        chosen = ruler_start_range(range, context.default_end, context.position);
    if (row(ui, texts.end))
        chosen = ruler_end_range(range, context.position);
    // The row is drawn only when there is a range to remove. The inner type is spelled out because
    // assigning std::nullopt would empty the outer optional, and the click would be lost.
    if (range && row(ui, texts.remove))
        chosen = std::optional<SampleRange>{};
    if (chosen)
        set_ruler_range(index, index, context.document, *chosen);
}

void ruler_context_menu(TimelineView& view, Document& document, std::uint64_t position,
                        std::optional<std::uint64_t> marker, editors::Ui& ui) {
    // The frame reads the project as it began; a row's edit lands in the
    // document and shows from the next frame.
    const Project project = document.project();
    // An id that no longer names a marker drops the marker rows and leaves the rest of the menu as
    // it is.
    if (const Marker* clicked = marker ? marker_of(project, *marker) : nullptr)
        marker_rows(ui, document, *clicked);
    if (row(ui, "Add marker here"))
        document.history.edit(t("Add marker"), std::nullopt, [&](Project& p) { p.add_marker(position); });
    // The row stands first in the condition so that it is drawn even without an engine; a click
    // then does not seek.
    if (row(ui, "Go here") && document.engine != nullptr)
        document.engine->seek(position);
    if (view.range || !view.selected_clips.empty()) {
        // The click is kept in a variable because the tooltip must be attached while this row is
        // still the last item.
        const bool clear = row(ui, "Remove the selection");
        last_item_tooltip(t("Clears the time range and the selected clips (Escape)"));
        if (clear) {
            view.range.reset();
            view.selected_clips.clear();
        }
    }
    ImGui::Separator();
    const std::uint64_t end = ruler_default_end(project, position);
    // The context holds references, so `project`, `end` and `position` must outlive both
    // ruler_menu calls below.
    const RulerMenuContext context{ project.loop_range, project.punch_range, end, position, document };
    ruler_menu(context, ui, k_loop_section);
    ImGui::Separator();
    ruler_menu(context, ui, k_punch_section);
}

} // namespace orvella::ui
