/*
 * Lays out and runs one mixer pane per frame: the tool bar and the missing-file notice, then a
 * scrolling area with the master column and a row of track strips or narrow plates. `mixer_window`
 * copies the project, derives the shared heights from the previous frame's measures and then draws
 * from the copy, while edits go to the document. The cards are collected in a `PanelFrame`, which
 * afterwards tells the background from the strips and gives the row's content height. Insert
 * drops, dialogs and the drag label are handled after the last strip, and the new scroll metrics
 * serve the next frame.
 */
#include "mixer/mixer_window.hpp"

#include "mixer/channel_strip.hpp"
#include "mixer/fader_column.hpp"
#include "mixer/master_strip.hpp"
#include "mixer/mixer_layout.hpp"
#include "mixer/missing_media_notice.hpp"
#include "mixer/mixer_toolbar.hpp"
#include "mixer/send_settings.hpp"
#include "mixer/strip_operations.hpp"
#include "mixer/strip_inserts.hpp"
#include "mixer/track_drag.hpp"
#include "mixer/track_plate.hpp"
#include "orvella/ui/document/meter_ballistics.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/mixer/strip_card.hpp"
#include "orvella/ui/mixer/strip_sends.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

bool holds(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

/** A context menu `salt` of the current id scope: opened when `open`, its
    rows drawn by `rows` while it stays open. */
template <typename Rows>
void context_menu(editors::Ui& ui, const char* salt, bool open, Rows&& rows) {
    const ImGuiID menu = ui.make_id(salt);
    // `open` is true just in the frame of the click. After that ImGui itself remembers the pop-up
    // as open, so the test below must run on each frame.
    if (open)
        ImGui::OpenPopupEx(menu);
    if (ImGui::IsPopupOpen(menu, ImGuiPopupFlags_None) &&
        ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings)) {
        // `EndPopup` may follow only a begin that returned true, so both calls stay inside this
        // branch.
        rows();
        ImGui::EndPopup();
    }
}

/** What one frame of strips leaves for the window: where the cards are (a
    click elsewhere is the background's) and the lowest bottom edge. */
struct PanelFrame {
    std::vector<Rect> cards{};
    float bottom = 0.0f;

    // Cards drawn in this frame come through here. `keep_place` appends to `cards` directly, which
    // leaves `bottom` to the strips that were really drawn.
    void add(Rect card) {
        cards.push_back(card);
        bottom = std::max(bottom, card.max.y);
    }
    bool covers(Vec2 point) const {
        return std::any_of(cards.begin(), cards.end(), [&](const Rect& r) { return r.contains(point); });
    }
};

void master_column(PaneState& state, editors::Ui& ui, Document& document, const Project& project,
                   PanelFrame& frame) {
    // Filled inside the card's callback, which hands just the background response on to
    // `strip_card`. The result outlives the callback so that its click can be read below.
    MasterStripResult drawn;
    const editors::Response card = strip_card(
        ui, k_master_strip_width, k_master_card_tint, document.master_selected,
        [&](editors::Ui& inner) {
            drawn = master_strip(inner, MasterStripContext{ .project = project, .document = document, .view = state });
            return std::move(drawn.background);
        });
    const editors::Response region = ui.interact(card.rect, ui.make_id("master-column"), editors::Sense::Click);
    // The strip reports clicks on its own parts and the region those on the rest of the card;
    // either one selects the master.
    if (drawn.clicked || region.clicked)
        select_master(document);
    context_menu(ui, "master-side-menu", region.secondary_clicked,
                 [&] { master_side_menu(ui, state.master_left, state.pending_actions); });
    // Recording the card keeps a click on the master from counting as a click on the background,
    // which would clear the selection.
    frame.add(card.rect);
}

// A send dragged from a strip's sends: outlined over any other strip, and
// released over a strip (its own too) copied there, or moved with Alt. The
// rows inside take the release before the strip, their rectangles being
// smaller.
void send_drop_target(PaneState& state, editors::Ui& ui, Document& document, std::uint64_t track, Rect card) {
    const SendPayload* dragged = dragged_send();
    const auto pointer = ui.input().pointer;
    // Without a dragged send, or with the pointer elsewhere, the strip neither outlines itself nor
    // registers as a drop target.
    if (dragged == nullptr || !pointer || !card.contains(*pointer))
        return;
    if (dragged->source != track)
        ui.painter().rect(card, 6.0f, editors::transparent,
                          { 2.0f, editors::theme_palette(ui.dark_mode()).accent });
    if (!ImGui::BeginDragDropTargetCustom(ImRect(card.min, card.max), ui.make_id("send-drop")))
        return;
    // Accepting before delivery returns the payload while it still hovers, so the edit below waits
    // for `IsDelivery`. ImGui's own highlight is switched off because the outline above replaces
    // it.
    const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(
        k_send_payload_type, ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect);
    if (payload != nullptr && payload->IsDelivery()) {
        // Copied before the edit, so the ids no longer depend on the drag's own storage while the
        // document changes.
        const SendPayload from = *dragged;
        // A result means that the move or copy was refused, and its text becomes the mixer's
        // notice. Success returns nothing and leaves an earlier notice as it is.
        if (auto refused = move_or_copy_send(document, from.source, from.destination, track, std::nullopt,
                                             ui.input().modifiers.alt))
            state.mixer_notice = std::move(refused);
    }
    ImGui::EndDragDropTarget();
}

void full_strip(PaneState& state, editors::Ui& ui, Document& document, const Project& project, const Track& track,
                std::size_t depth, PanelFrame& frame) {
    const std::uint64_t id = track.id;
    // The scope is hashed from the track id rather than the row index, so widgets keep their
    // state, and a drag its owner, when tracks change places. It must be popped at the end of this
    // function.
    ImGui::PushOverrideID(ImHashData(&id, sizeof id, ImGui::GetID("mixer-strip")));
    // Taken before this frame's click can change the selection.
    const bool selected = holds(document.selected_tracks, id);
    // Hidden sends are passed as an empty height. The layout may still hold the height they last
    // had, which must not be taken for a visible section.
    const StripContext ctx{ .track = track,
                            .project = project,
                            .document = document,
                            .view = state,
                            .inserts_height = state.strip_layout.inserts_height,
                            .sends_height = state.strip_layout.sends_shown
                                                ? std::optional<float>(state.strip_layout.sends_height)
                                                : std::nullopt,
                            .depth = depth,
                            .selected = selected };
    const editors::Response card =
        strip_card(ui, ctx.width, editors::adapt_color_for_light(Rgba::rgb(track.color.r, track.color.g, track.color.b)),
                   selected, [&](editors::Ui& inner) { return channel_strip_body(inner, ctx); });
    // The card senses what its controls leave over.
    const editors::Response strip = ui.interact(card.rect, ui.make_id("strip"), editors::Sense::ClickAndDrag);
    frame.add(card.rect);
    // A VCA strip takes neither inserts nor sends, so it is no target for either kind of drop.
    if (track.kind != TrackKind::Vca) {
        strip_drop_target(state, ui, id, track.inserts.size(), card.rect);
        send_drop_target(state, ui, document, id, card.rect);
    }
    if (strip.clicked) {
        const editors::Modifiers& m = ui.input().modifiers;
        // Command or Ctrl is tested before Shift, so holding both counts as the first.
        document.select_track(id, m.command || m.ctrl ? 1 : m.shift ? 2 : 0);
        // Outside the strip view, a full strip in compact mode is the expanded one. Clicking it
        // clears that state, and it is drawn as a plate from the next frame on.
        if (state.compact)
            state.expanded_track.reset();
    }
    // An existing `dragged_tracks` means that a drag is under way, so later frames do not start it
    // again. `selected` is the state from before this frame's click.
    if (!state.dragged_tracks && strip.dragged && ImGui::IsMouseDragging(ImGuiMouseButton_Left))
        start_track_drag(state, document, id, selected);
    context_menu(ui, "strip-menu", strip.secondary_clicked, [&] { strip_track_menu(state, ui, document, id); });
    move_tracks_to(state, ui, document, card.rect, id);
    ImGui::PopID();
}

/** Where the row keeps the size a track's strip or plate last had, by
    track id and form. */
std::pair<ImGuiID, ImGuiID> place_keys(std::uint64_t track, bool plate) {
    // The seed depends on the id stack, so `keep_place` and `remember_place` have to run at the
    // same level, outside the strip's own id scope. Otherwise the stored size would not be found.
    const ImGuiID seed = ImGui::GetID(plate ? "plate-place" : "strip-place");
    const ImGuiID width = ImHashData(&track, sizeof track, seed);
    // The height key is hashed from the width key, which gives one track two different slots.
    return { width, ImHashData(&track, sizeof track, width) };
}

// A strip scrolled out of the row's view keeps its place at the size it
// had when last drawn and draws nothing: its shapes would be clipped away
// anyway, after costing their building and the renderer's time. Drawn
// whenever a button is held, so that no gesture loses its widget, and it
// leaves the row's content height (which sizes the faders) alone, for a
// size it no longer has.
bool keep_place(std::uint64_t track, bool plate, PanelFrame& frame) {
    if (ImGui::IsAnyMouseDown())
        return false;
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const auto [width_key, height_key] = place_keys(track, plate);
    // A strip that was never drawn in this form reads a size of 0, and the test below then sends
    // it to be drawn, which stores its size.
    const Vec2 size{ storage->GetFloat(width_key, 0.0f), storage->GetFloat(height_key, 0.0f) };
    const Vec2 at = ImGui::GetCursorScreenPos();
    if (size.x <= 0.0f || ImGui::IsRectVisible(at, { at.x + size.x, at.y + size.y }))
        return false;
    // The placeholder keeps the stored width, so the strips after it and the sideways scroll range
    // stay where they were. Its height is zero to stay out of the content height.
    ImGui::Dummy({ size.x, 0.0f });
    frame.cards.push_back(Rect::from_min_size(at, size));
    return true;
}

void remember_place(std::uint64_t track, bool plate, Rect drawn) {
    // The storage belongs to the current window, the strip row, and lasts from frame to frame.
    // Only strips drawn in this frame write to it.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const auto [width_key, height_key] = place_keys(track, plate);
    storage->SetFloat(width_key, drawn.width());
    storage->SetFloat(height_key, drawn.height());
}

void mixer_strips(PaneState& state, editors::Ui& ui, Document& document, const Project& project,
                  std::optional<std::uint64_t> selected, PanelFrame& frame) {
    bool first = true;
    for (const auto& [index, depth] : project.visible_track_rows()) {
        const Track& track = *project.tracks[index];
        // With nothing selected the comparison holds for each track, so the strip view draws no
        // strip and falls through to the text below.
        if (state.strip_view && track.id != selected)
            continue;
        // This comes after the filter above, so skipped tracks leave no gap, and before
        // `keep_place`, so a placeholder takes its position in the row like a drawn strip.
        if (!first)
            ImGui::SameLine();
        first = false;
        // The strip view shows a full strip even in compact mode; elsewhere compact mode leaves
        // just the expanded track at full width.
        const bool plate = !state.strip_view && state.compact && state.expanded_track != track.id;
        if (keep_place(track.id, plate, frame))
            continue;
        if (plate) {
            ImGui::BeginGroup();
            track_plate(state, ui, document, project, track);
            ImGui::EndGroup();
            // These calls describe the last item, which is the group just closed, so nothing may
            // be drawn in between.
            frame.add({ ImGui::GetItemRectMin(), ImGui::GetItemRectMax() });
        } else {
            full_strip(state, ui, document, project, track, depth, frame);
        }
        // Both branches add exactly one card, so the last one belongs to this track. A new branch
        // has to keep to that, or the size is stored under the wrong track.
        remember_place(track.id, plate, frame.cards.back());
    }
    std::string_view empty;
    // The missing selection is tested first, so a strip view of an empty project asks for a
    // selection instead of reporting that there are no tracks.
    if (state.strip_view && !selected)
        empty = k_no_strip_selection_text;
    else if (project.tracks.empty())
        empty = k_no_tracks_text;
    if (!empty.empty()) {
        if (!first)
            ImGui::SameLine();
        editors::label(ui, editors::tr(empty), ui.style().font(editors::TextStyle::Body),
                       editors::ui_palette(ui).text_weak);
    }
}

/** `content` in a frame with 6-point margins, then 6 points of space. */
template <typename Content>
void framed_notice(editors::Ui& ui, Content&& content) {
    constexpr float margin = 6.0f;
    const Vec2 start = ImGui::GetCursorScreenPos();
    // A splitter of its own: the pane's window may be split already.
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImDrawListSplitter layers;
    // The frame's size is known only once the content is drawn. The content therefore goes to
    // channel 1 first, the frame to channel 0 afterwards, and the merge puts the frame underneath.
    layers.Split(list, 2);
    layers.SetCurrentChannel(list, 1);
    ImGui::SetCursorScreenPos({ start.x + margin, start.y + margin });
    ImGui::BeginGroup();
    content();
    ImGui::EndGroup();
    const Vec2 inner = ImGui::GetItemRectMax();
    layers.SetCurrentChannel(list, 0);
    const editors::Palette palette = editors::ui_palette(ui);
    const Rect frame{ start, { inner.x + margin, inner.y + margin } };
    ui.painter().rect(frame, static_cast<float>(palette.corner_radius), palette.widget_fill, { 1.0f, palette.line });
    layers.Merge(list);
    // With a start at y = 100 and content 40 high, the content covers 106 to 146, the frame ends
    // at 152 and the layout goes on at 158.
    ImGui::SetCursorScreenPos({ start.x, frame.max.y + margin });
}

void paint_track_drag(editors::Ui& ui, const std::string& label) {
    const auto pointer = ui.input().pointer;
    // An empty label comes from a drag whose tracks are all gone from the project; then nothing is
    // drawn.
    if (!pointer || label.empty())
        return;
    ui.set_cursor(editors::CursorIcon::Grabbing);
    const editors::Palette palette = editors::theme_palette(ui.dark_mode());
    const editors::FontId font{ editors::proportional_family, 11.0f };
    // The offset keeps the label clear of the pointer.
    const Vec2 corner{ pointer->x + 14.0f, pointer->y + 6.0f };
    ImGui::SetNextWindowPos(corner);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, { 0.0f, 0.0f });
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // Without inputs the label's window takes no hover from the strips under it, which have to see
    // the pointer to act as drop targets.
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_NoDecoration |
                                       ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoBackground |
                                       ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("track-drag", nullptr, flags)) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        editors::Painter p = ui.painter();
        // As in the notice, the text is laid first for its size and the box is painted beneath it
        // through the lower channel.
        list->ChannelsSplit(2);
        list->ChannelsSetCurrent(1);
        const Rect laid = p.text({ corner.x + 5.0f, corner.y + 2.0f }, editors::left_top, label, font, palette.text);
        list->ChannelsSetCurrent(0);
        const Rect box = Rect::from_min_size(corner, { laid.width() + 10.0f, laid.height() + 4.0f });
        p.rect(box, 3.0f, palette.widget_fill, { 1.0f, palette.accent });
        list->ChannelsMerge();
        // Painted shapes do not count as content, so this item gives the auto-sized window the
        // size of its box.
        ImGui::Dummy({ box.width(), box.height() });
    }
    // `End` is due whatever `Begin` returned, and the two style variables are popped whether or
    // not anything was drawn.
    ImGui::End();
    ImGui::PopStyleVar(2);
    ui.request_repaint();
}

} // namespace

std::string track_drag_label(const Project& project, const std::vector<std::uint64_t>& dragged) {
    std::vector<std::string> names;
    // Ids the project no longer knows are skipped, so the count covers existing tracks. Kick,
    // Snare and Bass give "Kick and 2 more"; if Bass was removed, the label is "Kick and 1 more".
    for (const std::uint64_t id : dragged)
        if (const Track* track = project.track(id))
            names.push_back(track->name);
    if (names.size() <= 1)
        return names.empty() ? std::string{} : names.front();
    return editors::fill_placeholders(editors::tr("{name} and {n} more"),
                                      { { "name", names.front() }, { "n", std::to_string(names.size() - 1) } });
}

float strip_area_width(float available, float master_width, bool master_left) {
    // A master on the left is drawn before the row, and the caller passes the width that remains
    // after it, so nothing more comes off.
    if (master_left)
        return available;
    // A master on the right is still to be drawn and needs its room kept: 1000 available and a
    // master of 120 leave 872. In a narrow pane the minimum wins and the master is pushed further
    // right.
    return std::max(available - master_width - 8.0f, k_min_strip_area_width);
}

void mixer_window(PaneState& state, editors::Ui& ui, Rect area, FileDialogs* dialogs) {
    state.file_dialogs = dialogs;
    Document& document = *state.document;
    ImGui::SetCursorScreenPos(area.min);
    // The pane's id scopes the widgets, so several mixer panes can be shown without sharing widget
    // state.
    ImGui::PushID(static_cast<int>(state.id));
    // The strip view has neither the tool bar nor the notice.
    if (!state.strip_view) {
        mixer_toolbar(state, ui, area.width());
        if (const std::vector<MissingMedia> missing = document.media_files(); !missing.empty())
            framed_notice(ui, [&] { missing_media_notice(ui, missing, document, dialogs); });
    }
    ImGui::PopID();
    update_master_meters(document);
    // The strips read this copy; their edits go to the document's project.
    const Project snapshot = document.project();
    // The first selected track is the one the strip view shows.
    std::optional<std::uint64_t> selected;
    if (!document.selected_tracks.empty())
        selected = document.selected_tracks.front();

    const float top = ImGui::GetCursorScreenPos().y;
    // At least 1, because ImGui reads a child height of zero as "fill the rest" and a negative one
    // as a distance from the bottom.
    const float height = std::max(area.max.y - top, 1.0f);
    // This must run before any strip is drawn: it consumes the previous frame's measures, and the
    // strips take their heights from its result.
    update_strip_layout(state, height, section_rows(snapshot), switches_column_height(ui, snapshot));
    start_plate_frame(state);
    clear_insert_drop_targets(state);

    PanelFrame frame;
    // Stays empty when the area or the row is not drawn, and the stored metrics then remain in
    // force.
    std::optional<std::pair<float, float>> metrics;
    ImGui::PushID(static_cast<int>(state.id));
    if (ImGui::BeginChild("##mixer-strips", { area.width(), height }, false)) {
        const float available = ImGui::GetContentRegionAvail().x;
        if (state.master_left) {
            master_column(state, ui, document, snapshot, frame);
            ImGui::SameLine();
            ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
            ImGui::SameLine();
        }
        // The strip view uses the width measured from the card in the previous frame, so a change
        // of width shows one frame later. The available width is read again after a master on the
        // left has taken its part.
        const float row_width = state.strip_view && selected
                                    ? state.strip_width
                                    : strip_area_width(state.master_left ? ImGui::GetContentRegionAvail().x : available,
                                                       k_master_column_width, state.master_left);
        // The row scrolls sideways only. Strips taller than the view make
        // it as tall as they are (and its sideways bar), and the area around
        // it scrolls them with the master: a vertical bar of the row's own
        // would lie over its last strip until the row was scrolled.
        const float view_height = ImGui::GetContentRegionAvail().y;
        // Content height against view height, both from the previous frame.
        const bool taller = state.scroll_metrics && state.scroll_metrics->first > state.scroll_metrics->second;
        // Content of 700 in a view of 600 with a 14-point scroll bar makes the row 714 high.
        // Otherwise 0 lets the row fill the height that is left.
        const float row_height =
            taller ? std::max(view_height, state.scroll_metrics->first + ImGui::GetStyle().ScrollbarSize) : 0.0f;
        if (ImGui::BeginChild("##mixer-strip-row", { row_width, row_height }, false,
                              ImGuiWindowFlags_HorizontalScrollbar)) {
            // The cursor's start moves with the scrolling, so distances from it to the cards are
            // content sizes and do not change when the row is scrolled.
            const float row_top = ImGui::GetCursorScreenPos().y;
            const float row_left = ImGui::GetCursorScreenPos().x;
            mixer_strips(state, ui, document, snapshot, selected, frame);
            if (state.strip_view && selected && !frame.cards.empty())
                state.strip_width = state.strip_content_width =
                    std::max(frame.cards.back().max.x - row_left, 1.0f);
            // What shows without scrolling the area: the view less the
            // row's own sideways bar, whatever height the row took.
            metrics = std::pair{ frame.bottom - row_top, view_height - ImGui::GetCurrentWindow()->ScrollbarSizes.y };
        }
        ImGui::EndChild();
        if (!state.master_left) {
            ImGui::SameLine();
            ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
            ImGui::SameLine();
            master_column(state, ui, document, snapshot, frame);
        }

        // The background is every part of the area that no strip covers.
        const auto pointer = ui.input().pointer;
        // This must come after both the master and the row, as `covers` knows only the cards
        // recorded so far. The item test also excludes widgets outside the cards.
        const bool on_background = pointer && ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) &&
                                   !ImGui::IsAnyItemHovered() && !frame.covers(*pointer);
        // The strip view keeps its selection on a background click, since the selection decides
        // which strip it shows.
        if (on_background && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !state.strip_view) {
            document.selected_tracks.clear();
            document.master_selected = false;
        }
        context_menu(ui, "add-track-menu", on_background && ImGui::IsMouseReleased(ImGuiMouseButton_Right), [&] {
            add_track_menu(ui, MenuKeys{ state.menu_bindings, false }, state.pending_actions);
        });
    }
    // `EndChild` is called even when `BeginChild` returned false, as ImGui requires; the same
    // holds for the row above.
    ImGui::EndChild();
    ImGui::PopID();
    // A row without drawn cards has a height of zero or less and says nothing about the faders, so
    // the last useful metrics stay.
    if (metrics && metrics->first > 0.0f)
        state.scroll_metrics = metrics;

    // Drops are applied after all strips were drawn, so every possible target has been seen in
    // this frame.
    apply_insert_drop(state, ui, document);
    mixer_dialogs(state, ui, document);

    // The dragged tracks are cleared here and not before the strips, so that the strips still find
    // them in the frame in which the button is released.
    if (!ImGui::IsAnyMouseDown())
        state.dragged_tracks.reset();
    else if (state.dragged_tracks && !state.dragged_tracks->empty())
        paint_track_drag(ui, track_drag_label(snapshot, *state.dragged_tracks));
}

} // namespace orvella::ui
