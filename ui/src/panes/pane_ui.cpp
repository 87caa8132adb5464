/*
 * Draws the body of each pane into the rectangle it is given, in the main window or in a window of
 * its own. `pane_ui` picks the function for a pane; `detached_pane_ui` wraps it for a separate
 * window by borrowing the shared views and marking them detached for the length of the call. The
 * panes share one `PaneViews`: the Timeline's document and clip selection feed the others, and the
 * Rack and the Mixer draw from the same `PaneState`. Several panes read a project copy taken at
 * the start of their drawing, so where an edit falls relative to that copy decides in which frame
 * it shows.
 */
#include "orvella/ui/panes/pane_ui.hpp"

#include "orvella/editors/paint/painting.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/document/document.hpp"
#include "dialogs/dialog_controls.hpp"
#include "effect_windows/effect_names.hpp"
#include "mixer/rack/channel_strip_unit.hpp"
#include "mixer/rack/rack_header.hpp"
#include "mixer/rack/rack_insert_list.hpp"
#include "mixer/effect_panel.hpp"
#include "mixer/mixer_window.hpp"
#include "mixer/strip_operations.hpp"
#include "mixer/strip_inserts.hpp"
#include "panes/pane_bodies.hpp"
#include "mixer/save_chain_dialog.hpp"
#include "orvella/ui/tracks/inspector.hpp"
#include "orvella/ui/tracks/markers_list.hpp"
#include "orvella/ui/piano_roll/canvas.hpp"
#include "orvella/ui/piano_roll/preview.hpp"
#include "orvella/ui/panes/show_panes.hpp"
#include "orvella/ui/timeline/timeline.hpp"

#include <orvella/core/folders.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <map>
#include <string>

namespace orvella::ui {

namespace {

editors::Rect to_rect(TileRect area) { return { { area.x, area.y }, { area.x + area.width, area.y + area.height } }; }

/** A centred line of weak text, painted through the toolkit's painter. */
void centred_text(editors::Ui& ui, TileRect area, std::string_view text) {
    const editors::Palette palette = editors::current_palette(ui);
    ui.painter().text({ area.x + area.width * 0.5f, area.y + area.height * 0.5f }, editors::center_center, text,
                      ui.style().font(editors::TextStyle::Body), palette.text_weak);
}

/** The per-context store of the shared timeline selection: one fixed key,
    hashed once, for the writer and the reader alike. */
std::map<std::pair<const ImGuiContext*, ImGuiID>, std::vector<std::uint64_t>>& selection_store() {
    // One map serves the whole process, and the ImGui context in its key keeps the selections of
    // windows with separate contexts apart.
    static std::map<std::pair<const ImGuiContext*, ImGuiID>, std::vector<std::uint64_t>> store;
    return store;
}

ImGuiID selection_key() {
    // Hashed without the ImGui id stack, so the key is the same whichever window or child is
    // current when it is asked for.
    static const ImGuiID key = ImHashStr("timeline-selected-clips");
    return key;
}

void timeline_pane(PaneViews& views, editors::Ui& ui, TileRect area) {
    TimelineView& timeline = views.view.timeline;
    if (!timeline.document) {
        titled_stand_in(ui, Pane::Timeline, area);
        return;
    }
    // The automation editor opened from the timeline's lanes replaces the note editor.
    const bool automation_was_open = timeline.automation_editor.has_value();
    // The master track's switch (View menu, corner box, header menus) shows its block.
    timeline.show_master_lanes = views.view.master_track;
    timeline_ui(timeline, ui, to_rect(area), views.settings);
    // Reacts just to the frame in which the automation editor opens. Testing only that it is open
    // would close the note editor again in each frame for as long as the automation editor stayed
    // up.
    if (!automation_was_open && timeline.automation_editor)
        views.view.timeline_notes_open = false;
    // Shared after the timeline has run, so that readers get the selection with this frame's
    // clicks in it.
    share_timeline_selection(timeline.selected_clips);
    // Tested after the line that may clear it, so the note editor is not drawn once more in the
    // frame in which the automation editor replaces it.
    if (views.view.timeline_notes_open)
        floating_note_editor(views, ui);
}

void markers_pane(PaneViews& views, editors::Ui& ui, TileRect area) {
    const std::shared_ptr<Document>& document = views.view.timeline.document;
    if (!document || views.document_borrowed) {
        titled_stand_in(ui, Pane::Markers, area);
        return;
    }
    ImGui::SetCursorScreenPos({ area.x, area.y });
    const std::string label(editors::tr(action_label(Action::AddMarker)));
    if (ImGui::Button(label.c_str()))
        add_marker_at_playhead(*document);
    ImGui::Separator();
    // Copied after the button was handled, so a marker just added is in this frame's list.
    const Project copy = document->project();
    const editors::Palette palette = editors::current_palette(ui);
    const editors::FontId body = ui.style().font(editors::TextStyle::Body);
    // The wrap position counts from the window's left edge while `area` is in screen coordinates,
    // so the window's position is taken off: an area from 300 with width 200, in a window at 280,
    // wraps at 220.
    if (copy.markers.empty()) {
        // A narrow pane wraps the hint rather than cutting it at its edge.
        ImGui::PushTextWrapPos(area.x + area.width - ImGui::GetWindowPos().x);
        dialog_wrapped_text(ui, editors::tr(k_no_markers_text), body, palette.text_weak);
        ImGui::PopTextWrapPos();
        return;
    }
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The list gets what is left from the cursor to the lower right corner of the area and scrolls
    // there, while the button above stays in place.
    ImGui::BeginChild("markers", { area.x + area.width - at.x, area.y + area.height - at.y });
    markers_list(ui, copy.markers, copy.tempo, copy.sample_rate, *document);
    ImGui::EndChild();
}

/** The Rack's body for a chosen chain: the channel strip unit, then the
    insert list in an area of its own that scrolls sideways. */
void rack_body(PaneState& rack, editors::Ui& ui, Document& document, ChainOwner owner) {
    // No vertical gap between items, so the list begins right below the unit. The style is popped
    // at the end, which every path through this function reaches.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, 0.0f });
    // Read before `allocate`, which reserves the unit's space and moves the cursor past it.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = rack_unit_height(rack.rack_folded);
    const editors::Rect unit{ { at.x, at.y }, { at.x + width, at.y + height } };
    ui.allocate({ width, height }, editors::Sense::Hover);
    // Read from the current project: the unit's own edits show at once.
    const editors::Rect inside = paint_rack_unit(ui, unit, channel_strip_of(document.project(), owner));
    // The cursor below the reserved space is kept while the unit's controls are drawn back inside
    // it, and restored afterwards, so the list's position does not depend on what the unit's child
    // window did.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({ inside.min.x, inside.min.y });
    // ImGui takes a child height of 0 as "the rest of the window", so the height is held at 1 or
    // more; a unit with no room inside would otherwise spread over the list.
    if (ImGui::BeginChild("##channel-unit", { inside.width(), std::max(1.0f, inside.height()) }, false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground))
        channel_strip_section(ui, rack, document, owner);
    ImGui::EndChild();
    ImGui::SetCursorScreenPos(after);
    const float list_height = std::max(1.0f, ImGui::GetContentRegionAvail().y);
    if (ImGui::BeginChild("##rack-chain", { width, list_height }, false, ImGuiWindowFlags_HorizontalScrollbar)) {
        // Measured before the list is drawn, because drawing it moves the cursor that both values
        // depend on.
        const float right_edge = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
        rack_chain(rack, ui, document, owner, right_edge);
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

void rack_pane(PaneViews& views, editors::Ui& ui, TileRect area) {
    // A shared pointer of its own keeps the document alive until the pane is drawn, whatever
    // happens to the view meanwhile.
    const std::shared_ptr<Document> document = views.view.timeline.document;
    // A document held elsewhere this frame leaves the pane empty.
    if (!document || views.document_borrowed)
        return;
    // This state also serves the Mixer pane, so whichever of the two draws first after a tab
    // switch replaces it, and the other finds it already matching.
    PaneState& rack = views.rack;
    // Ids of one project mean nothing in another: a tab switch starts afresh.
    if (rack.document != document)
        rack = mixer_windows(document);
    // The owner is chosen once, from one snapshot, and then used for both the header and the body,
    // so the two agree within a frame.
    const Project snapshot = document->project();
    const auto owner = rack_chain_owner(snapshot, rack.rack_pin, document->selected_clip, document->selected_tracks,
                                        document->master_selected);
    ImGui::SetCursorScreenPos({ area.x, area.y });
    rack_header(ui, owner, snapshot, rack.rack_pin, area.width);
    ImGui::SetCursorScreenPos({ area.x, ImGui::GetCursorScreenPos().y + 4.0f });
    const float top = ImGui::GetCursorScreenPos().y;
    // The room below the header and its gap of 4, never negative. With the area at y 100 and 300
    // high, a header ending at 130 puts the top at 134 and leaves 266.
    const TileRect rest{ area.x, top, area.width, std::max(0.0f, area.y + area.height - top) };
    if (!owner) {
        centred_text(ui, rest, editors::tr(k_no_rack_owner_text));
        return;
    }
    if (ImGui::BeginChild("##rack-body", { rest.width, std::max(1.0f, rest.height) }))
        rack_body(rack, ui, *document, *owner);
    ImGui::EndChild();
}

/** The Piano roll edits the last selected clip that holds MIDI data. */
void piano_roll_pane(PaneViews& views, editors::Ui& ui, TileRect area) {
    const std::shared_ptr<Document>& document = views.view.timeline.document;
    if (!document || views.document_borrowed) {
        titled_stand_in(ui, Pane::PianoRoll, area);
        return;
    }
    PianoRollView& notes = views.view.roll_notes;
    // The view follows the active document but is not reset, so its other settings carry over
    // between tabs.
    if (notes.document != document)
        notes.document = document;
    // Holds one clip or none; with none the canvas is still drawn, with an empty list.
    std::vector<std::uint64_t> clips;
    if (const auto clip = piano_roll_clip(document->project(), views.view.timeline.selected_clips))
        clips.push_back(*clip);
    // The window-level keys took the Escape that cancels an open preview.
    if (take_escape(ui, k_piano_roll_id))
        notes.transform_preview.reset();
    piano_roll_canvas(notes, ui, to_rect(area), clips);
}

void inspector_pane(PaneViews& views, editors::Ui& ui, TileRect area) {
    const std::shared_ptr<Document> document = views.view.timeline.document;
    if (!document || views.document_borrowed) {
        titled_stand_in(ui, Pane::Inspector, area);
        return;
    }
    // The rows read this copy; their edits show from the next frame on.
    const Project snapshot = document->project();
    std::optional<std::uint64_t> current;
    // The most recently selected track, the one the Rack also looks at; without a selection the
    // inspector is told of no track.
    if (!document->selected_tracks.empty())
        current = document->selected_tracks.back();
    inspector_ui(ui, to_rect(area), views.view.timeline.selected_clips, *document, snapshot, current);
}

// The panel's folders follow from the environment, read once, and the
// profile folder, set at most once; made again only for another profile
// rather than in every frame. Per thread, as the favourites they point to.
const EffectPanelPlaces& effect_panel_places() {
    // `made` is needed besides `made_for`: without a profile folder both optionals are empty and
    // compare equal, so the first call would return places that were never filled in.
    thread_local bool made = false;
    thread_local std::optional<std::filesystem::path> made_for;
    thread_local EffectPanelPlaces places;
    std::optional<std::filesystem::path> profile = profile_folder();
    if (!made || profile != made_for) {
        places = EffectPanelPlaces::of_process();
        made_for = std::move(profile);
        made = true;
    }
    return places;
}

// The Mixer pane draws with the main state, the Track strip pane with its
// own; both follow the active document and the tab's compact and master
// switches.
void mixer_pane(PaneViews& views, PaneState* state, editors::Ui& ui, TileRect area) {
    const std::shared_ptr<Document> document = views.view.timeline.document;
    if (!document || views.document_borrowed || !state)
        return;
    if (state->document != document) {
        // The fresh state knows nothing of the pane it is for. Without carrying the flag over, the
        // Track strip pane would turn into a full mixer at the first change of document.
        const bool strip_view = state->strip_view;
        *state = mixer_windows(document);
        state->strip_view = strip_view;
    }
    // Set anew in each frame, before drawing, so the tab's switches win over what the state held.
    // The strip view is never compact.
    state->compact = views.view.compact_mixer && !state->strip_view;
    state->master_left = views.view.master_left;
    state->in_own_window = views.detached;
    mixer_window(*state, ui, to_rect(area), views.file_dialogs);
    // In the main window the frame runs it, shown or not (pane_effect_browsers).
    if (views.detached)
        effect_browser(*state, ui, effect_panel_places());
    // A width of 0 means that nothing was measured this time, and the last known width is kept.
    if (state->strip_view && state->strip_content_width > 0.0f)
        views.view.strip_content_width = state->strip_content_width;
}

} // namespace

void rack_chain(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, float right_edge) {
    // The zones hold for one frame: they are cleared here, gathered again while the list is drawn,
    // and then compared with the pointer, so a drop is judged by the positions now on screen. This
    // order has to stay.
    view.rack_drop_zones.clear();
    const Project copy = document.project();
    rack_insert_list(view, ui, document, copy, owner, right_edge);
    if (!view.rack_dragged_insert)
        return;
    // While the button is held, the drag just shows its label; the first frame with the button up
    // is the drop. A dragged insert that is no longer in the chain shows no label.
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (const Insert* dragged = copy.insert(owner, *view.rack_dragged_insert))
            paint_dragged_label(ui, rack_drag_label(*dragged, effect_display_name(document, dragged->effect)));
        return;
    }
    std::optional<std::pair<float, float>> pointer;
    if (const auto at = ui.input().pointer)
        pointer = std::pair{ at->x, at->y };
    drop_dragged_insert(document.history, owner, *view.rack_dragged_insert, view.rack_drop_zones, pointer);
    // The drag ends whether or not a zone was hit; otherwise each later frame with the button up
    // would try the drop again.
    view.rack_dragged_insert.reset();
}

// The counterpart of the call in `mixer_pane`: a detached state is served there and the others
// here, so no browser runs twice in a frame. It works from the states alone, so a browser stays up
// while its pane is hidden.
void pane_effect_browsers(editors::Ui& ui, PaneState& mixer, bool mixer_detached, PaneState& strip, bool strip_detached) {
    if (!mixer_detached)
        effect_browser(mixer, ui, effect_panel_places());
    if (!strip_detached)
        effect_browser(strip, ui, effect_panel_places());
}

void titled_stand_in(editors::Ui& ui, Pane pane, TileRect area) { centred_text(ui, area, pane_title(pane)); }

void share_timeline_selection(const std::vector<std::uint64_t>& clips) {
    // Replaces the whole entry, so an empty selection is shared as well and clears the former one.
    selection_store()[{ ImGui::GetCurrentContext(), selection_key() }] = clips;
}

// Returns a copy, empty when no selection was shared in the current ImGui context yet.
std::vector<std::uint64_t> shared_timeline_selection() {
    const auto& store = selection_store();
    const auto it = store.find({ ImGui::GetCurrentContext(), selection_key() });
    return it == store.end() ? std::vector<std::uint64_t>{} : it->second;
}

void floating_note_editor(PaneViews& views, editors::Ui& ui) {
    TabView& view = views.view;
    FloatingNoteEditor& editor = views.note_editor;
    std::string title(editors::tr("Notes"));
    if (view.timeline.document)
        title = note_editor_title(view.timeline.document->project(),
                                  note_editor_clips(view.timeline.document->project(), view.timeline.selected_clips));
    // ImGui identifies the window by what follows "###" alone. The title changes with the selected
    // clips, and without this each new title would make a new window with its own position and
    // size.
    const std::string window_name = title + "###" + std::string(k_note_editor_id);

    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse;
    const bool full_screen = is_full_screen(ui, k_note_editor_id);
    // Position and size are set without a condition, so in full screen they follow the display in
    // each frame, and equal minimum and maximum sizes leave no room for resizing.
    if (full_screen) {
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize(display);
        ImGui::SetNextWindowSizeConstraints(display, display);
        flags |= ImGuiWindowFlags_NoMove;
    } else {
        ImGui::SetNextWindowSizeConstraints({ 560.0f, 260.0f }, { FLT_MAX, FLT_MAX });
        // Applied when the window first appears; after that the user's own placement holds. On a
        // display of 1600 by 1000 it starts at (144, 200) with a size of 1312 by 620, centred from
        // left to right.
        ImGui::SetNextWindowPos({ display.x * 0.09f, display.y * 0.20f }, ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize({ display.x * 0.82f, display.y * 0.62f }, ImGuiCond_FirstUseEver);
    }
    bool open = true;
    if (ImGui::Begin(window_name.c_str(), &open, flags)) {
        const ImVec2 pos = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        if (view.timeline.document) {
            // The editor keys choose its tool and ask it to frame the notes.
            PianoRollView& notes = view.timeline_notes;
            EditorKeyViews::NoteEditorWindow& keys = view.editor_keys.note_editor;
            if (notes.document != view.timeline.document)
                notes.document = view.timeline.document;
            notes.canvas.full_window = true;
            // The tool goes from the key state to the canvas before drawing and back after it, so
            // a tool chosen by key or on the canvas ends up in both.
            notes.canvas.tool = keys.tool;
            // Taking the request clears it, so one key press frames the notes once and not in each
            // frame.
            if (std::exchange(keys.fit_request, false))
                notes.canvas.frame_request = true;
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const ImVec2 end = ImGui::GetWindowContentRegionMax();
            // The content region's end is relative to the window, so the window's position is
            // added to bring it into the screen coordinates of the cursor.
            const editors::Rect body{ { at.x, at.y }, { pos.x + end.x, pos.y + end.y } };
            piano_roll_canvas(notes, ui, body,
                              note_editor_clips(view.timeline.document->project(), view.timeline.selected_clips));
            keys.tool = notes.canvas.tool;
            // The Tracks list's choice becomes the clip selection; the
            // parts follow on the next frame.
            if (notes.requested_clip_ids)
                editor.handed_back = *std::exchange(notes.requested_clip_ids, std::nullopt);
        }
        // The window-level keys took Escape from the input and marked it;
        // an open transform preview takes it before full screen does.
        const bool escape = take_escape(ui, k_note_editor_id);
        // One Escape does one thing: with a preview open in full screen, the first press drops the
        // preview and the second leaves full screen.
        if (escape && view.timeline_notes.transform_preview) {
            view.timeline_notes.transform_preview.reset();
        } else if (escape && full_screen) {
            set_full_screen(ui, k_note_editor_id, false);
        } else if (!full_screen &&
                   ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                   ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
            // Made relative to the window's corner, as the title strip test expects. Double clicks
            // are looked at just outside full screen, so they enter it but do not leave it.
            const ImVec2 mouse = ImGui::GetIO().MousePos;
            if (note_editor_fullscreen_click(mouse.x - pos.x, mouse.y - pos.y, size.x))
                set_full_screen(ui, k_note_editor_id, true);
        }
    }
    // ImGui needs `End` after each `Begin`, also when `Begin` returned false and nothing was
    // drawn.
    ImGui::End();

    // Applied once the window is finished, so the title and the clips drawn in this frame come
    // from one selection. The selection shared by the timeline pane was stored earlier and follows
    // on the next frame.
    if (editor.handed_back)
        view.timeline.selected_clips = *std::exchange(editor.handed_back, std::nullopt);
    // `open` turns false through the window's close button. The preview is stopped as well, since
    // the canvas that started it is no longer drawn and could not end a sounding note.
    if (!open) {
        view.timeline_notes_open = false;
        stop_note_preview(view.timeline_notes);
    }
}

void pane_ui(PaneViews& views, editors::Ui& ui, Pane pane, TileRect area) {
    switch (pane) {
    case Pane::Timeline:
        timeline_pane(views, ui, area);
        return;
    case Pane::Markers:
        markers_pane(views, ui, area);
        return;
    case Pane::Rack:
        rack_pane(views, ui, area);
        return;
    case Pane::Inspector:
        inspector_pane(views, ui, area);
        return;
    case Pane::PianoRoll:
        piano_roll_pane(views, ui, area);
        return;
    case Pane::Mixer:
        // The Mixer always has a state, the one shared with the Rack; the Track strip's is a
        // pointer that may be null, and `mixer_pane` then draws nothing.
        mixer_pane(views, &views.rack, ui, area);
        return;
    case Pane::Strip:
        mixer_pane(views, views.strip, ui, area);
        return;
    case Pane::Browser:
        titled_stand_in(ui, pane, area);
        return;
    }
}

bool detached_pane_ui(PaneViewCell& cell, editors::Ui& ui, Pane pane, TileRect area, bool& repaint) {
    // The views may already be in use further up the call chain. Then nothing is drawn, false is
    // returned and `repaint` stays as it was.
    auto views = cell.try_borrow();
    if (!views)
        return false;
    views->detached = true;
    pane_ui(*views, ui, pane, area);
    // The flag sits in the shared views and must be put back before the borrow ends. Left set, the
    // main window's mixer would run the effect browser itself, besides `pane_effect_browsers`.
    views->detached = false;
    // A chain saved from this window's menus is named in this window.
    if (const std::shared_ptr<Document>& document = views->view.timeline.document; document && !views->document_borrowed)
        save_chain_dialog(ui, *document);
    const TabView& view = views->view;
    // A running gesture, waiting actions or a sounding note need further frames even without new
    // input. The flag is only ever raised here, so a request the caller already made is kept.
    if (view.timeline.gesture_active || !view.timeline.pending_actions.empty() ||
        view.timeline_notes.canvas.sounding_note || view.roll_notes.canvas.sounding_note)
        repaint = true;
    return true;
}

} // namespace orvella::ui
