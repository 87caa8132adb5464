// One frame of the timeline's pointer gestures: the pointer followed from the
// frame's events, hover cursors and previews, the start of a gesture on the
// canvas or the ruler, the drag frame with its snap indicator and status
// label, the commit, then the clicks (tools, fades, gain, selection, ruler),
// the secondary clicks and the fade picture.
#include "orvella/ui/timeline/gestures/gestures.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/headers/track_headers.hpp"
#include "timeline/gestures/canvas_gestures.hpp"
#include "timeline/gestures/edit_functions.hpp"
#include "timeline/gestures/fade_gestures.hpp"
#include "timeline/automation/timeline_lanes.hpp"
#include "timeline/menus/context_menus.hpp"

#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

namespace {

using editors::CursorIcon;
using editors::FontId;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr Rgba k_snap_color{ 255, 196, 64, 255 };

/** What the primary button did this frame. */
struct PointerReport {
    bool drag_started = false;
    bool drag_stopped = false;
    bool clicked = false;
    bool double_clicked = false;
};

// Ctrl and both Command flags become one `ctrl`, so the rules below need no case for each
// platform.
GestureKeys keys_of(const editors::Modifiers& m) { return { m.alt, m.ctrl || m.command || m.mac_cmd, m.shift }; }

/** Follows the primary button through the frame's events. The toolkit
    (1.86) keeps button states only, so the press point comes from the
    Button event and the drag starts once the pointer leaves the toolkit's
    threshold around it. */
PointerReport follow_pointer(GesturePointer& p, const editors::FrameInput& input, Rect canvas, Rect ruler) {
    PointerReport report;
    const ImGuiIO& io = ImGui::GetIO();
    // These are the frame's modifiers until a Modifiers event replaces them. Because events are
    // handled in order, a press stores the keys as they stood at that point of the frame.
    GestureKeys keys = keys_of(input.modifiers);
    for (const auto& e : input.events) {
        if (e.kind == editors::InputEvent::Kind::Modifiers)
            keys = keys_of(e.modifiers);
        if (e.kind != editors::InputEvent::Kind::Button || e.button != editors::PointerButton::Primary)
            continue;
        if (e.pressed) {
            p.down = true;
            p.origin = e.pos;
            // The area is settled at the press and kept until the next one. A drag or click
            // belongs to where it began, even if the pointer has since moved from the canvas to
            // the ruler.
            p.on_canvas = canvas.contains(e.pos);
            p.on_ruler = ruler.contains(e.pos);
            p.dragging = false;
            // The toolkit reports a double click in the frame of the second press only, while a
            // click is reported at the release. The flag is therefore kept until then.
            p.double_press = io.MouseDoubleClicked[0];
            p.alt = keys.alt;
            p.ctrl = keys.ctrl;
            p.shift = keys.shift;
        } else if (p.down) {
            // A release ends either a drag or a click, never both. A press that was taken off both
            // the canvas and the ruler gives no click at all.
            if (p.dragging)
                report.drag_stopped = true;
            else if (p.on_canvas || p.on_ruler) {
                report.clicked = true;
                report.double_clicked = p.double_press;
            }
            p.down = false;
            p.dragging = false;
        }
    }
    // Tested after the events, so a press and release within one frame remain a click.
    if (p.down && !p.dragging && input.pointer) {
        const float dx = input.pointer->x - p.origin.x;
        const float dy = input.pointer->y - p.origin.y;
        const float threshold = io.MouseDragThreshold;
        // Squares are compared to save the root. With a threshold of 6, travel of 4 and 5 gives 41
        // against 36 and starts a drag. Once started it lasts until the release, even if the
        // pointer comes back to its origin.
        if (dx * dx + dy * dy >= threshold * threshold) {
            p.dragging = true;
            report.drag_started = true;
        }
    }
    return report;
}

// Grid mode snaps even when the snap switch is off.
bool snapping_on(const TimelineSettings& s) { return s.snap || s.edit_mode == EditMode::Grid; }

/** Text on a rounded box: `pos` is the box's top-left corner. */
void boxed_text(editors::Ui& ui, editors::Painter& painter, Vec2 pos, std::string_view text, FontId font,
                Rgba text_color, Rgba box, float rounding, Vec2 pad) {
    const ImVec2 size = ui.fonts().text_size(text, font);
    painter.rect_filled({ pos, { pos.x + size.x + 2.0f * pad.x, pos.y + size.y + 2.0f * pad.y } }, rounding, box);
    painter.text({ pos.x + pad.x, pos.y + pad.y }, editors::left_top, text, font, text_color);
}

void hover_previews(editors::Ui& ui, const TimelineView& view, const Project& project, const TimelineSettings& settings,
                    const ViewMapping& mapping, Rect canvas, TimelineTool tool, GestureKeys keys,
                    const HoveredClip& hovered, Vec2 pointer) {
    editors::Painter painter = ui.painter();
    switch (tool) {
    case TimelineTool::Split: {
        // The time is snapped before it is turned back into x, so the line and its label show the
        // snapped position rather than the pointer's own.
        std::uint64_t t = mapping.time_at(pointer.x);
        if (snapping_on(settings))
            t = project.tempo.snap(t, grid_of_division(settings.division),
                                   project.sample_rate == 0 ? 1 : project.sample_rate);
        const float x = mapping.x_of(t);
        // The chosen tool is tested here, not `tool`, which Ctrl and Alt together turn into Split
        // for the moment. In that case Alt is part of the shortcut and the line covers just the
        // hovered clip; with Split chosen, Alt stretches it over the full canvas height.
        const bool all_tracks = view.tool == static_cast<std::uint8_t>(TimelineTool::Split) && keys.alt;
        const float top = all_tracks ? canvas.min.y : hovered.rect.min.y;
        const float bottom = all_tracks ? canvas.max.y : hovered.rect.max.y;
        painter.line_segment({ x, top }, { x, bottom }, { 1.5f, editors::white });
        boxed_text(ui, painter, { x + 6.0f, top + 3.0f }, musical_position_text(project, t),
                   FontId{ editors::proportional_family, 11.0f }, Rgba::rgb(20, 20, 24), editors::white, 3.0f,
                   { 4.0f, 1.0f });
        break;
    }
    case TimelineTool::Erase: painter.rect_filled(hovered.rect, 3.0f, Rgba{ 63, 16, 16, 70 }); break;
    case TimelineTool::Mute: painter.rect_filled(hovered.rect, 3.0f, Rgba{ 0, 0, 0, 90 }); break;
    default: break;
    }
}

std::string_view snap_name(SnapKind kind) {
    switch (kind) {
    case SnapKind::ClipEdge: return editors::tr("Clip edge");
    case SnapKind::Marker: return editors::tr("Marker");
    case SnapKind::Playhead: return editors::tr("Playhead");
    // Kinds without a name get their line but no label.
    default: return {};
    }
}

void snap_indicator(editors::Ui& ui, const SnapContext& snap, const ViewMapping& mapping, Rect canvas) {
    // Reads what the last snap query left in the context, so it has to run after the frame's edit
    // has asked for its snaps.
    if (snap.last_kind == SnapKind::None)
        return;
    editors::Painter painter = ui.painter();
    const float x = mapping.x_of(snap.last_time);
    painter.line_segment({ x, canvas.min.y }, { x, canvas.max.y }, { 1.0f, k_snap_color });
    const std::string_view name = snap_name(snap.last_kind);
    if (!name.empty())
        boxed_text(ui, painter, { x + 4.0f, canvas.min.y + 4.0f }, name, FontId{ editors::proportional_family, 10.5f },
                   editors::black, k_snap_color, 3.0f, { 4.0f, 1.0f });
}

// Only the kinds listed may be handed to start_clip_gesture from a zone; overlap, range and sweep
// drags are begun by their own branches.
bool starts_clip_gesture(std::uint8_t kind) {
    switch (static_cast<GestureKind>(kind)) {
    case GestureKind::MoveClips:
    case GestureKind::TrimStart:
    case GestureKind::TrimEnd:
    case GestureKind::Stretch:
    case GestureKind::ClipGain:
    case GestureKind::FadeIn:
    case GestureKind::FadeOut:
    case GestureKind::FadeShapeDrag:
    case GestureKind::SlipContent: return true;
    default: return false;
    }
}

/** A press on a clip of a track that is not selected makes that track the
    only selected one and, unless Ctrl is held, widens the clip selection
    for group editing. */
void select_hovered_track(TimelineView& view, Document& document, const HoveredClip& hovered, GestureKeys keys) {
    const auto& tracks = document.selected_tracks;
    if (std::find(tracks.begin(), tracks.end(), hovered.track) != tracks.end())
        return;
    // The new track selection is stored before the widening, which is given the document and so
    // finds the track already selected.
    document.selected_tracks = { hovered.track };
    if (!keys.ctrl)
        widen_selection_to_groups(view, document);
}

/** The start rules of a drag that began on the canvas. */
void start_on_canvas(const canvas_gestures::Ctx& c) {
    // The checks run in order of priority and the first match starts the gesture: take lanes,
    // range edge, overlap, range selection, sweep, marquee and last the clip zones. Moving one
    // changes which gesture wins where their areas meet.
    TimelineView& view = c.view;
    Document& document = c.document;
    const Project& displayed = c.displayed;
    const GesturePointer& p = view.gesture_pointer;
    // The keys are those of the press. The pointer has already travelled the drag threshold by
    // now, and a key pressed or let go on the way must not change the kind of gesture.
    const GestureKeys keys{ p.alt, p.ctrl, p.shift };
    const TimelineTool tool = keys.alt && keys.ctrl ? TimelineTool::Split : static_cast<TimelineTool>(view.tool);
    const Project& project = document.project();
    // The lookup takes a height measured from the canvas top. A drag on a take lane leaves the
    // automation selection alone, since it returns before the reset below.
    if (const auto lane = view.take_lane_at(displayed.tracks, p.origin.y - c.canvas.min.y)) {
        TimelineGesture& g = canvas_gestures::begin(view, project, GestureKind::CompTakes, p.origin);
        g.target = lane->track;
        g.take = lane->lane;
        g.anchor_time = c.snapped_at(p.origin.x);
        return;
    }
    view.automation_selection.reset();
    const std::optional<HoveredClip> hovered = clip_at(view, displayed, c.canvas, p.origin);
    // Does nothing when the press was not on a clip. The branches call it after they have begun
    // their gesture.
    const auto follow_track = [&] {
        if (hovered)
            select_hovered_track(view, document, *hovered, keys);
    };
    if (const auto anchor = range_edge_anchor(view, displayed, c.canvas, c.mapping, p.origin)) {
        canvas_gestures::begin(view, project, GestureKind::RangeEdge, p.origin).anchor_time = *anchor;
        follow_track();
        return;
    }
    if (const CrossfadeHit overlap = crossfade_hit(hovered, tool, displayed, c.mapping, p.origin); overlap.hit()) {
        fade_gestures::start_crossfade(view, project, overlap, p.origin);
        follow_track();
        return;
    }
    // Shift alone selects a range with any tool. With Ctrl held as well, the press goes on to the
    // rules for tools and clip zones.
    if (tool == TimelineTool::Range || (keys.shift && !keys.ctrl)) {
        canvas_gestures::begin(view, project, GestureKind::RangeSelect, p.origin);
        follow_track();
        return;
    }
    if (tool == TimelineTool::Erase || tool == TimelineTool::Mute) {
        // The mode is fixed once, from the clip under the press: 2 for Erase, 0 when Mute lands on
        // a muted clip, and 1 for Mute anywhere else, empty canvas included.
        std::uint8_t mode = 2;
        if (tool == TimelineTool::Mute) {
            const Clip* pressed = hovered ? displayed.clip(hovered->clip) : nullptr;
            mode = pressed != nullptr && pressed->muted ? 0 : 1;
        }
        // Emptied first, so that clips from an earlier sweep do not count as part of this one.
        view.sweep_clips.clear();
        canvas_gestures::begin(view, project, GestureKind::Sweep, p.origin, mode);
        follow_track();
        return;
    }
    const ClipZone zone = clip_hit_zone(hovered, displayed, c.mapping.samples_per_pixel, keys, p.origin);
    // Slipping content is the one clip gesture the Split tool lets through; any other drag with it
    // draws a marquee, as a drag on empty canvas does.
    const bool slip = zone.kind == static_cast<std::uint8_t>(GestureKind::SlipContent);
    if (!zone.hit() || (tool == TimelineTool::Split && !slip)) {
        canvas_gestures::begin(view, project, GestureKind::Marquee, p.origin);
        follow_track();
        return;
    }
    // On a tall clip, part of the upper half selects a range instead of moving the clip. For a
    // clip with its top at 100 and a height of 80, that is a press between 114 and 140; above and
    // below it the clip moves. Clips lower than 56 move from anywhere in this zone.
    if (zone.kind == static_cast<std::uint8_t>(GestureKind::MoveClips) && zone.flag == 0) {
        const Rect r = hovered->rect;
        if (r.height() >= 56.0f && p.origin.y > r.min.y + 14.0f && p.origin.y < r.center().y) {
            canvas_gestures::begin(view, project, GestureKind::RangeSelect, p.origin);
            follow_track();
            return;
        }
    }
    if (!starts_clip_gesture(zone.kind))
        return;
    start_clip_gesture(view, project, zone, keys, p.origin);
    follow_track();
}

/** A double-click, or a click with Alt, on a clip's gain handle sets its
    gain (or that of every selected clip, when it is selected) to 0 dB. */
bool reset_gain_click(TimelineView& view, Document& document, const Project& displayed, const ViewMapping& mapping,
                      Rect canvas, GestureKeys keys, Vec2 pointer) {
    const std::optional<HoveredClip> hovered = clip_at(view, displayed, canvas, pointer);
    const ClipZone zone = clip_hit_zone(hovered, displayed, mapping.samples_per_pixel, keys, pointer);
    // Only the top 12 pixels of the clip count as the handle, even where the gain zone reaches
    // further down. The hovered clip is read without a check, which relies on a gain zone being
    // reported only when there is one.
    if (zone.kind != static_cast<std::uint8_t>(GestureKind::ClipGain) || pointer.y >= hovered->rect.min.y + 12.0f)
        return false;
    const auto& selected = view.selected_clips;
    std::vector<std::uint64_t> ids{ zone.clip };
    if (std::find(selected.begin(), selected.end(), zone.clip) != selected.end())
        ids = selected;
    document.history.edit(std::string(editors::tr("Fade")), std::nullopt, [&](Project& project) {
        // Selected ids the project does not hold are skipped, as the selection may outlive its
        // clips.
        for (const std::uint64_t id : ids)
            if (project.clip(id) != nullptr)
                project.clip_mut(id)->gain_db = 0.0f;
    });
    return true;
}

/** Where the secondary button was let go this frame, if it was. */
std::optional<Vec2> secondary_release(const editors::FrameInput& input) {
    // With several releases in one frame, the last one counts.
    std::optional<Vec2> at;
    for (const auto& e : input.events)
        if (e.kind == editors::InputEvent::Kind::Button && e.button == editors::PointerButton::Secondary && !e.pressed)
            at = e.pos;
    return at;
}

void marquee_outline(editors::Ui& ui, Rect canvas, Vec2 from, Vec2 to) {
    // Sorting the corners lets the marquee be dragged in any direction.
    const Rect band{ { std::min(from.x, to.x), std::min(from.y, to.y) }, { std::max(from.x, to.x), std::max(from.y, to.y) } };
    ui.painter().with_clip_rect(canvas).rect_stroke(band, 0.0f, { 1.0f, ui.style().visuals.selection_stroke.color });
}

void no_gesture_frame(editors::Ui& ui, const canvas_gestures::Ctx& c, const PointerReport& report, GestureKeys keys,
                      TimelineTool tool, bool pointer_reaches);

} // namespace

// Runs once per frame, and its order matters. The press is followed first and withdrawn from the
// canvas if something else owns it; then come the hover feedback, the start of a drag, its
// preview, the commit, and the clicks. Between frames everything lives in the view: the pointer
// record, the gesture with the project at its press, and the preview.
void timeline_gestures(TimelineView& view, editors::Ui& ui, Document& document, const Project& displayed,
                       const TimelineSettings& settings, const GestureFrame& frame) {
    const editors::FrameInput& input = ui.input();
    const ViewMapping mapping{ view.scroll_samples, view.samples_per_pixel, frame.canvas.min.x };
    const canvas_gestures::Ctx c{ view,         document,     displayed,      settings,
                                  mapping,      frame.canvas, frame.ruler,    frame.playhead,
                                  &ui.fonts() };
    // The effect button answers before the canvas, which leaves a press on it.
    const bool on_fx_button = canvas_gestures::clip_fx_button(ui, c, frame.hovered);
    // Taken before follow_pointer updates the record; `down` without `was_down` is how the lines
    // below recognise a press made in this frame.
    const bool was_down = view.gesture_pointer.down;
    const PointerReport report = follow_pointer(view.gesture_pointer, input, frame.canvas, frame.ruler);
    // Only the area flag is cleared. The button still counts as down, so its release is followed
    // as usual but yields no canvas click.
    if (view.gesture_pointer.down && !was_down && on_fx_button)
        view.gesture_pointer.on_canvas = false;
    // A press on an open menu's row is the menu's, wherever the menu lies
    // over the canvas or the ruler: the timeline's own menus and those of
    // the menu bar alike, or the row's release selects the track under it
    // before the row's command runs.
    // So is a press on any window above the timeline: an editor's close
    // button, a dialog's button, a panel floating over the canvas.
    const bool menu_open =
        context_menu_open() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    if (view.gesture_pointer.down && !was_down && (menu_open || !frame.pointer_reaches))
        view.gesture_pointer.on_canvas = view.gesture_pointer.on_ruler = false;
    // A press on an automation lane is the lane's (it opens the editor), not
    // a click on the empty canvas that would clear the selection and seek.
    if (view.gesture_pointer.on_canvas &&
        (std::any_of(view.lane_hits.begin(), view.lane_hits.end(),
                     [&](const LaneHit& lane) { return lane.rect.contains(view.gesture_pointer.origin); }) ||
         (!was_down && clip_envelope_takes(view, displayed, frame.canvas, view.gesture_pointer.origin))))
        view.gesture_pointer.on_canvas = false;
    const GestureKeys keys = keys_of(input.modifiers);
    // Hover feedback and clicks go by the keys held now, whereas start_on_canvas goes by those
    // stored at the press.
    const TimelineTool tool = keys.alt && keys.ctrl ? TimelineTool::Split : static_cast<TimelineTool>(view.tool);

    // The hover cursor and previews rest while a gesture runs, as the drag has its own preview.
    if (!view.gesture && input.pointer && !on_fx_button) {
        const Vec2 at = *input.pointer;
        if (frame.ruler.contains(at)) {
            // A marker is tested before the range edges, so it wins where both lie under the
            // pointer. With Alt or Shift held it is passed over and an edge within 5 pixels can
            // show its cursor.
            if (marker_hit(frame.ruler, displayed, mapping, at, &ui.fonts()) && !keys.alt && !keys.shift)
                ui.set_cursor(CursorIcon::PointingHand);
            else if (view.range && view.range->counts() &&
                     (std::abs(at.x - mapping.x_of(view.range->start)) <= 5.0f ||
                      std::abs(at.x - mapping.x_of(view.range->end)) <= 5.0f))
                ui.set_cursor(CursorIcon::ResizeHorizontal);
        } else if (frame.canvas.contains(at)) {
            const bool near_edge = range_edge_anchor(view, displayed, frame.canvas, mapping, at).has_value();
            const CrossfadeHit crossfade = crossfade_hit(frame.hovered, tool, displayed, mapping, at);
            const ClipZone zone = clip_hit_zone(frame.hovered, displayed, view.samples_per_pixel, keys, at);
            // Over a clip's name the Smart tool keeps the ordinary arrow, although a drag from
            // there may still move the clip.
            const bool plain = tool == TimelineTool::Smart &&
                               zone.kind == static_cast<std::uint8_t>(GestureKind::MoveClips) && !keys.alt &&
                               frame.hovered && canvas_gestures::over_clip_name(ui, c, *frame.hovered, at);
            ui.set_cursor(plain ? CursorIcon::Default
                                : canvas_cursor(near_edge, crossfade, zone, tool, frame.hovered, at));
            if (frame.hovered)
                hover_previews(ui, view, displayed, settings, mapping, frame.canvas, tool, keys, *frame.hovered, at);
        }
    }

    canvas_gestures::drops(ui, c);

    // The drag starts from the stored origin and not from the present pointer, which is already at
    // least the threshold away.
    if (report.drag_started && !view.gesture) {
        if (view.gesture_pointer.on_canvas)
            start_on_canvas(c);
        else if (view.gesture_pointer.on_ruler) {
            const GesturePointer& p = view.gesture_pointer;
            canvas_gestures::start_on_ruler(c, { p.alt, p.ctrl, p.shift }, p.origin);
        }
    }

    // A gesture begun just above gets its first preview in this same frame, so the travel up to
    // the threshold shows at once.
    if (view.gesture && view.gesture_pointer.down && input.pointer) {
        const TimelineGesture& g = *view.gesture;
        const Vec2 at = *input.pointer;
        // The targets come from the project at the press, not from the last
        // preview: there the edges a drag cut into other clips lie where the
        // dragged clips were a frame ago and would hold them there. The
        // dragged clips do not attract themselves.
        const Project& targets = canvas_gestures::changes_view_only(g.kind) ? displayed : g.origin;
        // Made anew each frame, so a snap found in the last frame cannot leave its line on the
        // screen.
        SnapContext snap(settings, targets, frame.playhead, view.selected_clips, view.samples_per_pixel);
        // There are three paths. View-only gestures change the view and make no preview; those
        // that edits_here names build theirs with edit_frame; all others go through drag_frame.
        // Either kind of preview is stored in the view, and the document waits for the commit.
        if (canvas_gestures::changes_view_only(g.kind)) {
            canvas_gestures::view_frame(c, g, at, keys, snap);
            if (g.kind == GestureKind::Marquee)
                marquee_outline(ui, frame.canvas, g.press, at);
        } else if (canvas_gestures::edits_here(g.kind)) {
            view.preview_project = canvas_gestures::edit_frame(c, g, at, snap);
        } else {
            // Turns a window height into one within the scrolled content: y = 300 with the canvas
            // top at 100 and a scroll of 50 gives 250. Without an anchor, as in overlap drags, no
            // change of track is worked out.
            const float content_y = at.y - frame.canvas.min.y + view.scroll_y;
            const std::int64_t rows = g.anchor ? track_offset_of(view, g.origin, g.anchor, content_y) : 0;
            // The travel handed over is the whole distance from the press, to match a frame that
            // is computed afresh from the project at the press.
            view.preview_project = drag_frame(g, view.selected_clips, view.samples_per_pixel, at.x - g.press.x,
                                              at.y - g.press.y, rows, settings.edit_mode, snap);
        }
        // Has to follow the three paths above, since their snap queries fill in the context. Fades
        // ask for no snap, so they show no line here without being named.
        if (g.kind != GestureKind::ClipGain && g.kind != GestureKind::Marquee && g.kind != GestureKind::Sweep)
            snap_indicator(ui, snap, mapping, frame.canvas);
        const std::string status =
            view.preview_project ? gesture_status(g, *view.preview_project, view.selected_clips) : std::string();
        if (!status.empty()) {
            editors::Painter painter = ui.painter();
            boxed_text(ui, painter, { at.x + 16.0f, at.y + 14.0f }, status,
                       FontId{ editors::proportional_family, 11.5f }, editors::white, Rgba{ 0, 0, 0, 215 }, 4.0f,
                       { 6.0f, 3.0f });
        }
    }

    // In the frame of the release `down` is already false, so the block above was skipped and the
    // preview is still that of the frame before. Movement in the release frame itself is not
    // previewed.
    if (report.drag_stopped && view.gesture)
        commit_gesture(view, document.history);
    // The gesture is tested again because the commit above may have ended it; the idle work can
    // then run in the same frame.
    if (!view.gesture)
        no_gesture_frame(ui, c, report, keys, tool, frame.pointer_reaches);
    // Comes after the hover cursor was set, because the picture replaces that cursor with none.
    fade_gestures::picture(ui, view, displayed, frame, mapping, keys);
    // Comes last, so that a menu opened by a secondary click in this frame is handled without
    // waiting for the next.
    context_menus(ui, view, document, settings);
}

namespace {

void no_gesture_frame(editors::Ui& ui, const canvas_gestures::Ctx& c, const PointerReport& report, GestureKeys keys,
                      TimelineTool tool, bool pointer_reaches) {
    TimelineView& view = c.view;
    Document& document = c.document;
    const Project& displayed = c.displayed;
    const ViewMapping& mapping = c.mapping;
    const editors::FrameInput& input = ui.input();
    // Called in each frame that ends without a gesture, not just in the one after a release.
    canvas_gestures::after_gesture(view, document.project());
    const GesturePointer& p = view.gesture_pointer;
    if (report.clicked && input.pointer && p.on_canvas) {
        // What is clicked is looked up where the pointer is now, at the release. It may lie up to
        // the drag threshold from the press that chose the canvas.
        const Vec2 at = *input.pointer;
        view.automation_selection.reset();
        bool handled = canvas_gestures::tool_click(c, tool, keys, at);
        // The handlers are tried in turn and the first to accept the click keeps the rest from
        // seeing it. Without Alt or a double click the fade and gain resets are left out, so a
        // plain click on a handle selects like any other.
        if (!handled && (report.double_clicked || keys.alt))
            handled = fade_gestures::click(view, document, displayed, mapping, c.canvas, tool, keys,
                                           report.double_clicked, at) ||
                      reset_gain_click(view, document, displayed, mapping, c.canvas, keys, at);
        if (!handled) {
            // The first click of a double click has already gone through the single-click path, as
            // nothing waits to see whether a second one follows.
            if (report.double_clicked)
                canvas_gestures::canvas_double_click(c, at);
            else
                canvas_gestures::canvas_click(c, keys, at);
        }
    } else if (report.clicked && input.pointer && p.on_ruler) {
        canvas_gestures::ruler_click(c, keys, report.double_clicked, *input.pointer);
    }
    // A clip envelope near its curve opens its own point menu instead.
    const std::optional<Vec2> at = secondary_release(input);
    // The release is ignored when another window covers the timeline, so a secondary click there
    // does not open a menu underneath.
    if (at && pointer_reaches && !clip_envelope_takes(view, displayed, c.canvas, *at)) {
        if (c.canvas.contains(*at)) {
            // The click is handled before the menu is opened, so whatever it changes is in place
            // when the menu is shown.
            canvas_gestures::canvas_secondary_click(c, at);
            open_canvas_menu();
        } else if (c.ruler.contains(*at)) {
            canvas_gestures::ruler_secondary_click(c, *at);
            open_ruler_menu();
        }
    }
    // Outside the click branches on purpose: the field needs its turn in frames without any click
    // too.
    canvas_gestures::marker_rename_field(ui, c);
}

} // namespace

} // namespace orvella::ui
