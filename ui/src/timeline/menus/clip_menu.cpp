// The timeline's context menu on a clip.
#include "timeline/menus/clip_menu.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/pattern_variations.hpp"
#include "orvella/ui/effect_windows/drums/step_patterns.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"
#include "dialogs/dialog_controls.hpp"
#include "menus/panel_text.hpp"
#include "timeline/automation/automation_menus.hpp"
#include "timeline/menus/clip_sections.hpp"
#include "timeline/menus/fade_menus.hpp"
#include "timeline/menus/timeline_commands.hpp"
#include "timeline/processing/processing_commands.hpp"
#include "timeline/menus/translated_row.hpp"

#include <orvella/core/project.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

namespace orvella::ui {

namespace {

using panel::last_item_tooltip;
using panel::t;

constexpr float k_name_width = 160.0f;
constexpr std::uint64_t k_steps_per_bar = 16;

bool contains(std::span<const std::uint64_t> ids, std::uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

/** Whether a selected clip of a main lane has clip effects: one pass over
    the clips, so a large selection costs no search per id. */
bool selection_has_effects(const Project& project, std::span<const std::uint64_t> selection) {
    const std::unordered_set<std::uint64_t> wanted(selection.begin(), selection.end());
    for (const Shared<Track>& track : project.tracks)
        for (const Clip& clip : track->clips)
            if (!clip.inserts.empty() && wanted.contains(clip.id))
                return true;
    return false;
}

using timeline_menus::row;

void rename_field(Document& document, const Clip& clip) {
    // The field edits a copy; the project changes only when text_field returns true.
    std::string name = clip.name;
    ImGui::SetNextItemWidth(k_name_width);
    if (!text_field("##clip-name", name))
        return;
    const std::uint64_t id = clip.id;
    // Unlike the other edits of this menu, this one passes a key. It contains the clip id, as in
    // "clip-name:42", so renames of different clips have different keys.
    document.history.edit(t("Rename clip"), "clip-name:" + std::to_string(id), [&](Project& p) {
        if (Clip* renamed = p.clip_mut(id))
            renamed->name = name;
    });
}

void bar_row(editors::Ui& ui, Document& document, const Clip& clip, std::uint64_t position) {
    const std::optional<BarChoices> bar = bar_choices(document.project(), clip, position);
    // Without a drum bar at this position there is neither a row nor its separator.
    if (!bar)
        return;
    std::optional<std::uint8_t> pick;
    // Bars count from 0 inside and from 1 in the menu.
    const std::string title =
        editors::fill_placeholders(editors::tr("Bar {n} plays"), { { "n", std::to_string(bar->bar + 1) } });
    menu_submenu(ui, title, [&] { clip_variation_menu(ui, bar->choices, clip, bar->current, pick); });
    // The submenu writes the choice into `pick`. Choosing the variation that already plays is
    // ignored, so it adds no edit.
    if (pick && *pick != bar->current) {
        drums::apply_bar_variation(document, clip.id, bar->bar, *pick);
        close_menu(ui);
    }
    ImGui::Separator();
}

void clip_effect_rows(editors::Ui& ui, TimelineView& view, Document& document, const Clip& clip,
                      std::span<const std::uint64_t> selection) {
    // The result is kept for later because the tooltip belongs to the item drawn last and must
    // follow the row at once. The range and process rows do the same.
    const bool add = row(ui, "Add effects to the clip…");
    last_item_tooltip(t("Effects of this clip alone, between it and its track, as in the rack"));
    // Only leaves a request in the view. The flag is true when effects are to be added and false
    // when the existing ones are to be shown.
    if (add)
        view.clip_effects_request = std::pair{ clip.id, true };
    if (!clip.inserts.empty()) {
        const std::string text = editors::fill_placeholders(editors::tr("Clip effects ({count})…"),
                                                            { { "count", std::to_string(clip.inserts.size()) } });
        if (menu_row(ui, text, {}, false, true))
            view.clip_effects_request = std::pair{ clip.id, false };
        menu_submenu(ui, t("Automate the clip effects"), [&] { clip_automation_menu(ui, document, clip); });
    }
    // The order matters: the row is drawn only if the first test holds. It looks at the whole
    // selection, so the row can appear even if the clicked clip has no effects, and it clears them
    // on all selected clips in one edit.
    if (selection_has_effects(document.project(), selection) && row(ui, "Remove the clip effects")) {
        document.history.edit(t("Remove clip effects"), std::nullopt, [&](Project& p) {
            for (const std::uint64_t id : selection)
                if (Clip* c = p.clip_mut(id))
                    c->inserts.clear();
        });
    }
    ImGui::Separator();
}

void edit_rows(editors::Ui& ui, TimelineView& view, Document& document, std::span<const std::uint64_t> selection,
               std::uint64_t position) {
    const std::vector<std::uint64_t> ids(selection.begin(), selection.end());
    if (row(ui, "Split here")) {
        const std::vector<std::uint64_t> right = document.history.edit(
            t("Split clips"), std::nullopt, [&](Project& p) { return p.split_clips(position, ids); });
        // The left parts keep their place in the selection and the ids returned by the split are
        // added, so both sides of each cut end up selected.
        view.selected_clips.insert(view.selected_clips.end(), right.begin(), right.end());
    }
    if (row(ui, "Duplicate"))
        duplicate_menu_clips(view, document, selection);
    if (row(ui, "Delete")) {
        document.history.edit(t("Delete clips"), std::nullopt, [&](Project& p) { p.remove_clips(ids, false); });
        // The deleted ids must not stay selected. The rows after this one are still drawn, from
        // the copy of the clip that clip_menu holds.
        view.selected_clips.clear();
    }
    const bool range = row(ui, "Range over the selected clips");
    last_item_tooltip(t("Select the time these clips cover, on their tracks"));
    if (range)
        range_command(view, document, Action::RangeFromClips);
    ImGui::Separator();
    // Left out for a single clip.
    if (selection.size() > 1 && row(ui, "Heal separation"))
        heal_command(view, document);
    if (row(ui, "Consolidate"))
        consolidate_command(view, document);
    if (row(ui, "Strip silence…"))
        open_strip_silence(view, document);
    const bool process = row(ui, "Process…");
    last_item_tooltip(t("Normalize, reverse, or render through an effect"));
    if (process)
        open_process_clips(view, document);
    ImGui::Separator();
}

void sound_rows(editors::Ui& ui, Document& document, const Clip& clip, std::span<const std::uint64_t> selection) {
    for (const bool fade_in : { true, false }) {
        menu_submenu(ui, t(fade_in ? "Fade in" : "Fade out"),
                     [&] { fade_length_menu(ui, document, clip, selection, fade_in); });
    }
    // The clicked clip alone decides this: on a MIDI clip the menu offers fades but no gain,
    // stretch or pitch, whatever else is selected.
    if (clip.is_midi())
        return;
    menu_submenu(ui, t("Gain"), [&] { clip_gain_menu(ui, document, selection); });
    menu_submenu(ui, t("Stretch"), [&] { clip_stretch_menu(ui, document, selection, clip.id); });
    menu_submenu(ui, t("Pitch"), [&] { clip_transpose_menu(ui, clip.pitch, document, selection); });
}

void last_rows(editors::Ui& ui, TimelineView& view, Document& document, const Clip& clip,
               std::span<const std::uint64_t> selection) {
    if (row(ui, clip.muted ? "Unmute" : "Mute")) {
        // The new state comes from the clicked clip and is given to all selected ones. If it is
        // audible and others are muted, all end up muted instead of each being flipped.
        const bool muted = !clip.muted;
        document.history.edit(t("Mute clips"), std::nullopt, [&](Project& p) {
            for (const std::uint64_t id : selection)
                if (Clip* c = p.clip_mut(id))
                    c->muted = muted;
        });
    }
    if (row(ui, "Loop these clips"))
        loop_menu_clips(document, selection);
    if (!clip.is_midi())
        return;
    ImGui::Separator();
    // The action is queued in the view rather than carried out while the menu is being drawn.
    if (row(ui, "Open in piano roll"))
        view.pending_actions.push_back(Action::ShowPianoRoll);
    if (row(ui, "Quantize notes"))
        view.pending_actions.push_back(Action::Quantize);
}

} // namespace

std::optional<BarChoices> bar_choices(const Project& project, const Clip& clip, std::uint64_t position) {
    const std::optional<drums::DrumClipGrid> grid = drums::drum_clip_grid(project, clip);
    if (!grid)
        return std::nullopt;
    // A position at or before the clip's start counts as its first bar; the plain unsigned
    // subtraction would wrap to a huge number.
    const double into = position > clip.start ? static_cast<double>(position - clip.start) : 0.0;
    // With a step of 6000 a bar is 96000 long, so a position 200000 into the clip gives 2.08 and
    // thus bar 2, which the menu shows as bar 3.
    const double quotient = std::floor(into / (static_cast<double>(k_steps_per_bar) * grid->grid.step));
    // Converting a double of 2^64 or more to a 64-bit integer is undefined in C++. The largest
    // value stands in for it, and the check below then turns it away.
    const std::uint64_t bar = quotient >= 18446744073709551616.0 ? std::numeric_limits<std::uint64_t>::max()
                                                                : static_cast<std::uint64_t>(quotient);
    if (bar >= grid->bars.size())
        return std::nullopt;
    BarChoices out{ bar, grid->bars[bar], drums::used_variations(grid->bars) };
    // The fill can be chosen even if no bar uses it yet, but it is not listed twice.
    if (std::find(out.choices.begin(), out.choices.end(), drums::VARIATION_FILL) == out.choices.end())
        out.choices.push_back(drums::VARIATION_FILL);
    return out;
}

void duplicate_menu_clips(TimelineView& view, Document& document, std::span<const std::uint64_t> clips) {
    const std::vector<std::uint64_t> ids(clips.begin(), clips.end());
    // The selection moves from the originals to the ids that the duplication returns.
    view.selected_clips = document.history.edit(t("Duplicate"), std::nullopt,
                                                [&](Project& p) { return p.duplicate_clips(ids); });
}

void loop_menu_clips(Document& document, std::span<const std::uint64_t> clips) {
    std::optional<SampleRange> span;
    for (const std::uint64_t id : clips) {
        const Clip* clip = find_main_lane_clip(document.project(), id);
        if (clip == nullptr)
            continue;
        // Grows to cover all the clips, gaps included: 1000 to 3000 and 5000 to 9000 give 1000 to
        // 9000. Ids without a main-lane clip are passed over.
        span = span ? SampleRange{ std::min(span->first, clip->start), std::max(span->second, clip->end()) }
                    : SampleRange{ clip->start, clip->end() };
    }
    if (!span)
        return;
    document.history.edit(t("Loop selection"), std::nullopt, [&](Project& p) {
        p.loop_range = *span;
        // Also switches the loop on if it was off, so the new range takes effect.
        p.loop_off = false;
    });
}

void clip_menu(editors::Ui& ui, TimelineView& view, Document& document, std::uint64_t clip_id,
               std::uint64_t position) {
    const Clip* live = find_main_lane_clip(document.project(), clip_id);
    // The menu knows its clip only by id, and the clip may be gone while the menu is still open,
    // for instance after Delete.
    if (live == nullptr) {
        close_menu(ui);
        return;
    }
    // A copy, because the rows below can edit the project and `live` might then no longer point to
    // a valid clip.
    const Clip clip = *live;
    // A menu opened on a clip outside the selection replaces the selection with that clip and
    // whatever its groups add. Inside the selection, nothing changes.
    if (!contains(view.selected_clips, clip_id))
        view.selected_clips = document.project().group_edit_selection({ clip_id });
    // Also a copy: the rows receive it as a span, and some of them change view.selected_clips
    // while still using it.
    const std::vector<std::uint64_t> selection = view.selected_clips;
    const bool several = selection.size() > 1;

    panel::weak_text(ui, several ? editors::fill_placeholders(editors::tr("{count} clips"),
                                                              { { "count", std::to_string(selection.size()) } })
                                 : clip.name);
    // The bar choice and the name concern one clip, so they are hidden when several are selected.
    if (!several) {
        bar_row(ui, document, clip, position);
        rename_field(document, clip);
    }
    ImGui::Separator();
    if (!clip.is_midi())
        clip_effect_rows(ui, view, document, clip, selection);
    edit_rows(ui, view, document, selection, position);
    sound_rows(ui, document, clip, selection);
    last_rows(ui, view, document, clip, selection);
}

} // namespace orvella::ui
