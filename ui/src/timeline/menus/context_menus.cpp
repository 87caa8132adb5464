// The timeline canvas's context menu and the range menu inside it.
#include "timeline/menus/context_menus.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/timeline/menus/clip_clipboard.hpp"
#include "menus/panel_text.hpp"
#include "timeline/menus/clip_menu.hpp"
#include "timeline/menus/clip_sections.hpp"
#include "timeline/menus/fade_menus.hpp"
#include "timeline/menus/ruler_menus.hpp"
#include "timeline/menus/timeline_commands.hpp"
#include "timeline/processing/processing_commands.hpp"
#include "timeline/menus/translated_row.hpp"

#include <orvella/core/project.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <type_traits>

namespace orvella::ui {

namespace {

using panel::last_item_tooltip;
using panel::t;

// Draws the popups that open on the timeline canvas and on the ruler, and carries out the rows
// clicked in them. `open_canvas_menu` and `open_ruler_menu` only mark a popup as open;
// `context_menus`, called each frame, draws it from the target stored in the view. For the canvas,
// `timeline_context_menu` picks the body that fits the target: clip, range, fade, crossfade or
// empty canvas. A body whose range or clip has gone closes the menu instead of drawing. Rows
// either edit the document through its history, call a timeline command, or leave a request in the
// view.
constexpr const char* k_canvas_menu = "##timeline-context";
// ImGui combines these names with the current id stack, so opening, querying and drawing a popup
// must happen in the same window and id scope, or they refer to different popups.
constexpr const char* k_ruler_menu = "##ruler-context";

using timeline_menus::row;
// Only draws the row and reports the click; the caller runs the command. This differs from
// `menu_action_row`, which is handed the view's pending actions.
bool action_row(editors::Ui& ui, Action action) { return menu_row(ui, t(action_label(action)), {}, false, true); }

void strong_text(editors::Ui& ui, std::string_view text) {
    editors::label(ui, text, editors::semibold_font(ui.style().font(editors::TextStyle::Body).size),
                   editors::ui_palette(ui).text);
}

// The direct edits use the caller's `range`, while the commands are given the view. The last
// argument of `delete_range` is what separates the first two rows: false leaves the gap, true
// closes it.
void range_rows(TimelineView& view, editors::Ui& ui, Document& document, EditMode edit_mode, const TimeRange& range) {
    if (row(ui, "Delete"))
        document.history.edit(t("Delete range"), std::nullopt,
                              [&](Project& p) { p.delete_range(range.tracks, range.start, range.end, false); });
    if (row(ui, "Delete and close the gap"))
        document.history.edit(t("Delete range"), std::nullopt,
                              [&](Project& p) { p.delete_range(range.tracks, range.start, range.end, true); });
    // The count is tested first, so the row is not drawn at all when the range already covers as
    // many tracks as the project has.
    if (range.tracks.size() < document.project().tracks.size() && action_row(ui, Action::RangeAllTracks))
        range_command(view, document, Action::RangeAllTracks);
    if (action_row(ui, Action::Fades))
        fades_command(view, document);
    if (row(ui, "Split at the edges"))
        document.history.edit(t("Split range"), std::nullopt,
                              [&](Project& p) { (void)p.split_range(range.tracks, range.start, range.end); });
    ImGui::Separator();
    if (action_row(ui, Action::Heal))
        heal_command(view, document);
    if (row(ui, "Consolidate"))
        consolidate_command(view, document);
    if (row(ui, "Strip silence…"))
        open_strip_silence(view, document);
    if (row(ui, "Process…"))
        open_process_clips(view, document);
    if (row(ui, "Copy"))
        copy_command(view, document);
    if (row(ui, "Cut"))
        cut_command(view, document, edit_mode == EditMode::Shuffle);
    if (row(ui, "Loop this range"))
        document.history.edit(t("Loop range"), std::nullopt, [&](Project& p) {
            // The range and the switch change in one step: a loop that was off comes on with the
            // new range, and a single undo restores both.
            p.loop_range = SampleRange{ range.start, range.end };
            p.loop_off = false;
        });
    // The click is stored first because the tooltip belongs to the last item drawn, and the edit
    // waits until it is attached.
    const bool silence = row(ui, "Insert silence here");
    last_item_tooltip(t("Push everything after the range start by the range length, on all tracks"));
    // No track list is passed, unlike in the deletes above, since the push concerns all tracks. A
    // range from 48000 to 96000 inserts 48000 samples at 48000.
    if (silence)
        document.history.edit(t("Insert silence"), std::nullopt,
                              [&](Project& p) { p.insert_silence(range.start, range.end - range.start); });
}

// One row of the whole-project part of the range menu. The action supplies both the label and the
// command.
struct SectionRow {
    Action action;
    // English text used as a translation key; it is translated when the row is drawn, since the
    // table itself is built at compile time.
    const char* hover;
};
constexpr std::array<SectionRow, 3> k_section_rows{ {
    { Action::CropToSelection, "Keep only this passage, which then starts the project" },
    { Action::RemoveSection, "Take this passage out: what follows moves back, markers, automation and tempo with it" },
    { Action::ClearSection, "Empty this passage on every track: the time stays, silent" },
} };

// `target.track` is empty when the click hit no track; then just the marker row and the rows that
// add tracks appear.
void canvas_menu(editors::Ui& ui, TimelineView& view, Document& document, const Project& project,
                 const context_target::Canvas& target) {
    if (row(ui, "Add marker here")) {
        const std::uint64_t at = target.position;
        document.history.edit(t("Add marker"), std::nullopt, [&](Project& p) { p.add_marker(at); });
    }
    if (target.track) {
        const Track* track = project.track(*target.track);
        // The row is offered only if the track still exists and its first insert is an instrument.
        // A click creates no clip here; it leaves a request in the view with the track and the
        // clicked position.
        if (track != nullptr && first_insert_is_instrument(document, *track) && row(ui, "New MIDI clip here"))
            view.new_midi_clip_request = TrackPosition{ track->id, target.position };
        if (row(ui, "Select all clips of the track")) {
            // The old selection is dropped before the track is checked, so a track that no longer
            // exists leaves nothing selected.
            view.selected_clips.clear();
            if (track != nullptr)
                for (const Clip& clip : track->clips)
                    view.selected_clips.push_back(clip.id);
        }
    }
    ImGui::Separator();
    // These actions are not run here: each row gets the view's list of pending actions.
    for (const Action action : { Action::AddTrack, Action::AddStereoTrack, Action::AddTracks,
                                 Action::AddInstrumentTrack, Action::AddDrumTrack })
        menu_action_row(ui, MenuKeys{}, view.pending_actions, action);
}

void fade_body(editors::Ui& ui, TimelineView& view, Document& document, const Project& project,
               const context_target::Fade& target) {
    // The target stores just an id, so the clip is looked up again on each frame; if it has
    // vanished while the menu was open, the menu closes.
    const Clip* found = find_main_lane_clip(project, target.clip);
    if (found == nullptr) {
        close_menu(ui);
        return;
    }
    const Clip clip = *found;
    // A clip outside the selection replaces it, together with its group-editing partners. A clip
    // already selected leaves the selection as it is, so the fade rows then act on all selected
    // clips.
    if (std::find(view.selected_clips.begin(), view.selected_clips.end(), clip.id) == view.selected_clips.end())
        view.selected_clips = project.group_edit_selection({ clip.id });
    const std::vector<std::uint64_t> selection = view.selected_clips;
    strong_text(ui, t(target.fade_in ? "Fade in" : "Fade out"));
    fade_length_menu(ui, document, clip, selection, target.fade_in);
}

void crossfade_body(editors::Ui& ui, Document& document, const Project& project,
                    const context_target::Crossfade& target) {
    // Only the right clip is looked up, because the shape shown as current is read from it; the
    // left clip is passed on by id.
    const Clip* right = find_main_lane_clip(project, target.right);
    if (right == nullptr) {
        close_menu(ui);
        return;
    }
    strong_text(ui, t("Crossfade"));
    editors::label(ui, t("Shape"), editors::FontId{ editors::proportional_family, 11.0f },
                   editors::ui_palette(ui).text_weak);
    crossfade_shape_row(ui, right->fade_shape, fade_row_colors(ui), document, target.left, target.right);
    ImGui::Separator();
    if (row(ui, "Remove the crossfade")) {
        const std::uint64_t left = target.left;
        const std::uint64_t right_id = target.right;
        // A crossfade of length 0 is how the crossfade gets removed.
        document.history.edit(t("Crossfade"), std::nullopt,
                              [&](Project& p) { (void)p.crossfade(left, right_id, 0); });
    }
}

} // namespace

std::string range_header(const TimeRange& range, std::uint32_t sample_rate) {
    // A range whose end is not after its start counts as 0, since the unsigned subtraction would
    // wrap, and a sample rate of 0 is treated as 1 to avoid dividing by zero. From 48000 to 120000
    // at 48000 Hz is 72000 / 48000, shown as 1.50.
    const double seconds = static_cast<double>(range.end > range.start ? range.end - range.start : 0) /
                           static_cast<double>(std::max<std::uint32_t>(sample_rate, 1));
    // The largest 64-bit sample count at a rate of 1 needs 20 digits plus ".00" and the
    // terminator, so 48 characters are enough.
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return editors::fill_placeholders(editors::tr("{seconds} s on {count} track(s)"),
                                      { { "seconds", editors::shown_decimals(text) }, { "count", std::to_string(range.tracks.size()) } });
}

void range_menu(TimelineView& view, editors::Ui& ui, Document& document, EditMode edit_mode) {
    // The range may have been cleared since the menu opened, so this is checked on each frame
    // before anything reads it.
    if (!view.range) {
        close_menu(ui);
        return;
    }
    // Every row works on the range as the frame found it, whatever an
    // earlier row of the same frame did to the view.
    const TimeRange range = *view.range;
    panel::weak_text(ui, range_header(range, document.project().sample_rate));
    range_rows(view, ui, document, edit_mode, range);
    ImGui::Separator();
    panel::weak_text(ui, t("Whole project, every track"));
    for (const SectionRow& section : k_section_rows) {
        // The click is acted on after the tooltip is attached, as `section_command` may change the
        // document and the view.
        const bool clicked = action_row(ui, section.action);
        last_item_tooltip(t(section.hover));
        if (clicked)
            section_command(view, document, section.action);
    }
    ImGui::Separator();
    // Resets the view's range, not the local copy. If the menu is still open on the next frame,
    // the check at the top closes it.
    if (row(ui, "Clear the range"))
        view.range.reset();
}

void timeline_context_menu(const std::optional<ContextTarget>& target, TimelineView& view, Document& document,
                           const TimelineSettings& settings, editors::Ui& ui) {
    if (!target) {
        close_menu(ui);
        return;
    }
    // The target is copied: a row may replace the view's own while it runs.
    const ContextTarget at = *target;
    // The bodies hold pointers to tracks and clips while their rows edit the document. Taking
    // those pointers from this local copy keeps them valid until the visit ends.
    const Project project = document.project();
    std::visit(
        [&](const auto& hit) {
            using Hit = std::decay_t<decltype(hit)>;
            // The choice is made at compile time because each kind of target has its own fields.
            // The final branch takes whatever the others do not name, so a new kind of target
            // needs its own branch or it lands in `canvas_menu`.
            if constexpr (std::is_same_v<Hit, context_target::Clip>)
                clip_menu(ui, view, document, hit.clip, hit.position);
            else if constexpr (std::is_same_v<Hit, context_target::Range>)
                range_menu(view, ui, document, settings.edit_mode);
            else if constexpr (std::is_same_v<Hit, context_target::Fade>)
                fade_body(ui, view, document, project, hit);
            else if constexpr (std::is_same_v<Hit, context_target::Crossfade>)
                crossfade_body(ui, document, project, hit);
            else
                canvas_menu(ui, view, document, project, hit);
        },
        at);
}

// Store the view's `context_target` before the menu is next drawn: with no target it closes at
// once. The ruler menu depends on `ruler_target` in the same way.
void open_canvas_menu() { ImGui::OpenPopup(k_canvas_menu); }
void open_ruler_menu() { ImGui::OpenPopup(k_ruler_menu); }
bool context_menu_open() { return ImGui::IsPopupOpen(k_canvas_menu) || ImGui::IsPopupOpen(k_ruler_menu); }

void context_menus(editors::Ui& ui, TimelineView& view, Document& document, const TimelineSettings& settings) {
    // `EndPopup` may be called only when `BeginPopup` returned true, so it sits inside the branch.
    // The body must not return past it.
    if (ImGui::BeginPopup(k_canvas_menu)) {
        timeline_context_menu(view.context_target, view, document, settings, ui);
        ImGui::EndPopup();
    }
    if (ImGui::BeginPopup(k_ruler_menu)) {
        // The ruler menu has its own target, a position and a marker, and does not go through
        // `timeline_context_menu`.
        if (view.ruler_target)
            ruler_context_menu(view, document, view.ruler_target->position, view.ruler_target->marker, ui);
        else
            close_menu(ui);
        ImGui::EndPopup();
    }
}

} // namespace orvella::ui
