#include "orvella/ui/timeline/timeline.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/meter_ballistics.hpp"
#include "orvella/ui/timeline/automation_targets.hpp"
#include "timeline/automation/timeline_lanes.hpp"
#include "orvella/ui/timeline/gestures/gestures.hpp"
#include "orvella/ui/timeline/headers/master_lanes.hpp"
#include "orvella/ui/timeline/headers/track_headers.hpp"
#include "timeline/menus/timeline_commands.hpp"
#include "timeline/draw/ruler.hpp"
#include "timeline/navigation.hpp"
#include "orvella/ui/timeline/toolbar/timeline_toolbar.hpp"
#include "timeline/processing/processing_dialogs.hpp"
#include "timeline/editors/editor_windows.hpp"
#include "orvella/ui/timeline/overview.hpp"
#include "orvella/ui/timeline/track_area.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <string>

#include <utility>

namespace orvella::ui {

namespace {

using editors::Rect;
using editors::Vec2;

void build_lane_labels(TimelineView& view, const Project& project, engine::Engine* engine) {
    view.lane_labels.clear();
    view.envelope_labels.clear();
    const TargetSources sources{ project, engine };
    for (const auto& row : view.rows) {
        const Track& track = project.tracks[row.track_index].get();
        for (const std::size_t i : visible_lane_indices(track))
            view.lane_labels[{ track.id, i }] =
                track_target_info(view.plugin_param_cache, sources, track, track.automation[i].target);
        for (const Clip& clip : track.clips)
            for (std::size_t i = 0; i < clip.automation.size(); ++i)
                if (clip.automation[i].visible)
                    view.envelope_labels[{ clip.id, i }] =
                        insert_param_info(view.plugin_param_cache, sources, { track.id, ChainOwner::clip(clip.id) },
                                          clip.inserts, clip.automation[i].target);
    }
}

/** The 6 px strip along the header column's right edge: drag to resize,
    double-click for the usual width. */
void header_column_edge(TimelineView& view, editors::Ui& ui, const TimelineLayout& layout, float top,
                        const editors::Palette& palette) {
    const float x = layout.clip_area.min.x;
    const Rect strip{ { x - 6.0f, top }, { x, layout.clip_area.max.y } };
    editors::Response r = ui.interact(strip, ui.make_id("timeline-header-edge"), editors::Sense::ClickAndDrag);
    editors::attach_tooltip(r, editors::tr("Drag to widen or narrow the track headers; double-click for the usual width"));
    if (r.hovered || r.dragged) {
        ui.set_cursor(editors::CursorIcon::ResizeHorizontal);
        ui.painter().rect_filled({ { x - 1.0f, top }, { x + 1.0f, layout.clip_area.max.y } }, 0.0f, palette.accent);
    }
    if (r.dragged)
        view.header_width = std::clamp(layout.header_column_width + r.drag_delta.x, k_min_header_width,
                                       k_max_header_width);
    if (r.drag_stopped)
        view.header_width_changed = true;
    if (r.double_clicked) {
        view.header_width = k_usual_header_width;
        view.header_width_changed = true;
    }
}

/** The corner box's two switches: Compact (every track at its smallest
    height, and back) and Master track (queued as its action). */
void corner_box(TimelineView& view, editors::Ui& ui, Rect corner, const editors::Palette& palette) {
    // Inset 8 at the sides and 6 above and below, 4 between the two.
    const float y = corner.min.y + 6.0f;
    const float h = std::max(0.0f, corner.height() - 12.0f);
    const float w = std::max(0.0f, (corner.width() - 20.0f) / 2.0f);
    const Rect compact{ { corner.min.x + 8.0f, y }, { corner.min.x + 8.0f + w, y + h } };
    const Rect master{ { compact.max.x + 4.0f, y }, { compact.max.x + 4.0f + w, y + h } };
    editors::Response c = ui.interact(compact, ui.make_id("timeline-compact"), editors::Sense::Click);
    editors::attach_tooltip(c, editors::tr("Every track at its smallest height, as Alt and the wheel would; a "
                                           "second click gives them their height back"));
    // Nothing is painted under the corner but the pane's own fill.
    const std::array ground{ ui.style().visuals.window_fill };
    editors::paint_tag_button(ui, compact, c, editors::tr("Compact"),
                              view.compact_saved_height.has_value(), palette.accent, ground);
    editors::Response m = ui.interact(master, ui.make_id("timeline-master-track"), editors::Sense::Click);
    editors::attach_tooltip(m, editors::tr("Shows or hides the master's track and its automation"));
    editors::paint_tag_button(ui, master, m, editors::tr("Master track"), view.show_master_lanes,
                              palette.accent, ground);
    if (m.clicked)
        view.pending_actions.push_back(Action::MasterTrack);
    if (c.clicked) {
        if (view.compact_saved_height) {
            view.track_height = std::clamp(*view.compact_saved_height, k_min_track_height, k_max_track_height);
            view.compact_saved_height.reset();
        } else {
            view.compact_saved_height = view.track_height;
            view.track_height = k_min_track_height;
        }
    }
}

/** The rows' scroll bar: pressed on the thumb it follows the pointer from
    where it was taken; pressed beside it, the thumb's middle jumps there
    first. Its trough is taken out of the clips' gestures.  [ui] */
void row_scroll_bar_input(TimelineView& view, editors::Ui& ui, const RowScrollBar& bar) {
    const ImGuiID id = ui.make_id("timeline-row-scroll");
    const editors::Response r = ui.interact(bar.trough, id, editors::Sense::ClickAndDrag);
    const std::optional<Vec2> pointer = ui.input().pointer;
    if (!(r.pressed || r.dragged) || !pointer)
        return;
    ImGuiStorage* storage = ImGui::GetStateStorage();
    if (ImGui::IsItemActivated()) {
        const bool on_thumb = pointer->y >= bar.thumb.min.y && pointer->y <= bar.thumb.max.y;
        storage->SetFloat(id, on_thumb ? pointer->y - bar.thumb.min.y : bar.thumb.height() / 2.0f);
    }
    view.scroll_y = scroll_y_for_thumb(view, bar, pointer->y, storage->GetFloat(id, bar.thumb.height() / 2.0f));
}

void paint_row_scroll_bar(editors::Painter& painter, const RowScrollBar& bar, const editors::Palette& palette) {
    painter.rect_filled(bar.trough, 0.0f, editors::at_opacity(palette.surface, 0.8f));
    painter.rect_filled(bar.thumb.shrink(2.0f), 3.0f, editors::at_opacity(palette.text_weak, 0.6f));
}

} // namespace

bool media_settled(const Document& document) {
    return document.pending_imports.empty() &&
           (document.media_pool == nullptr || !document.media_pool->any_loading());
}

void timeline_ui(TimelineView& view, editors::Ui& ui, Rect pane, TimelineSettings& settings) {
    // 1. The request is consumed before the document is held, whether or not
    // it creates anything, so that it acts once.
    const std::optional<TrackPosition> midi_request = std::exchange(view.new_midi_clip_request, std::nullopt);

    // 2. Everything below works on this one held document.
    if (view.document == nullptr)
        return;
    Document& document = *view.document;
    if (midi_request)
        new_midi_clip(view, document, midi_request);
    const Project project = view.preview_project ? *view.preview_project : document.project();

    // 3, 4, 5. Project end, rows, lane labels.
    const std::uint64_t end = project_end(project);
    lay_out_rows(view, project);
    build_lane_labels(view, project, document.engine != nullptr ? document.engine->handle() : nullptr);
    // The headers' meters show this frame's readings.
    update_master_meters(document);

    // 7. The playhead at the project's rate.
    const TransportView transport = document.engine != nullptr ? document.engine->transport() : document.transport;
    const std::uint64_t playhead = playhead_at_project_rate(transport, project.sample_rate);

    // 8, 9. Palette and the tool bar row.
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    const Rect toolbar{ pane.min, { pane.max.x, pane.min.y + k_toolbar_height } };
    timeline_toolbar_step(ui, toolbar, view, settings, playhead);

    // 10. What the automation editor's point buttons asked for last frame.
    carry_out_automation_shape_request(view, document.history);

    // 11. Layout.
    const Rect area{ { pane.min.x, toolbar.max.y }, pane.max };
    const float master = view.show_master_lanes ? master_lanes_height(project.master) : 0.0f;
    const TimelineLayout layout = timeline_layout(area, view.header_width, master);
    view.clip_area = layout.clip_area;
    view.ruler_rect = layout.ruler;
    view.clip_area_width = layout.clip_area.width();
    const editors::FrameInput& input = ui.input();
    view.pointer_pos = input.pointer;
    view.pointer_in_clip_area = input.pointer && layout.clip_area.contains(*input.pointer);

    // A track the document asked to show (one just imported): its row
    // scrolled into view once, now that the rows and the area are known.
    if (const std::optional<std::uint64_t> reveal = std::exchange(document.reveal_track, std::nullopt))
        for (std::size_t r = 0; r < view.rows.size(); ++r)
            if (const std::uint64_t i = view.rows[r].track_index;
                i < project.tracks.size() && project.tracks[i]->id == *reveal)
                scroll_row_into_view(view, r);

    // 12. First fit, wheel input over the pane, playhead follow.
    first_fit(view, end, media_settled(document));
    const auto under_editor = [&](Vec2 p) {
        return std::any_of(view.editor_window_rects.begin(), view.editor_window_rects.end(),
                           [&](const Rect& r) { return r.contains(p); });
    };
    // A window above the pane (an editor, a dialog, a menu) takes its own
    // wheel and presses. Asked with an item active too: a click on the
    // canvas still ends a rename field's edit and lands.
    const bool pointer_reaches =
        input.pointer && pane.contains(*input.pointer) && !under_editor(*input.pointer) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    if (pointer_reaches) {
        const WheelInput wheel = wheel_input_of(input);
        if (wheel.dx != 0.0f || wheel.dy != 0.0f || wheel.zoom != 1.0) {
            apply_wheel(view, wheel);
            ui.consume_scroll();
        }
    }
    follow_playhead(view, playhead, transport.playing);
    const std::optional<RowScrollBar> scroll_bar = row_scroll_bar(view);
    if (scroll_bar)
        row_scroll_bar_input(view, ui, *scroll_bar);
    Rect canvas = layout.clip_area;
    if (scroll_bar)
        canvas.max.x = scroll_bar->trough.min.x;

    // The ruler first: the track area's playhead mark goes over it.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> ruler_range;
    if (view.range && view.range->counts())
        ruler_range = std::pair{ view.range->start, view.range->end };
    timeline::paint_ruler(painter, layout.ruler, project,
                          { view.scroll_samples, view.samples_per_pixel, layout.clip_area.min.x },
                          ui.style().visuals, ruler_range);

    // The clip area, then the overview strip under it.
    paint_track_area(view, painter, document, project, { layout.clip_area, layout.ruler, playhead, input.pointer },
                     ui.style().visuals);
    if (const auto bar = row_scroll_bar(view))
        paint_row_scroll_bar(painter, *bar, palette);
    overview_strip(view, ui, layout.overview, project, end, playhead);

    // 20, 21. Header column edge and corner box.
    header_column_edge(view, ui, layout, area.min.y, palette);
    corner_box(view, ui, layout.corner, palette);

    // 22. The track header column.
    track_headers_ui(view, ui, layout.header_column, document, project);
    if (layout.master_header.height() > 0.0f) {
        SnapContext snap(settings, project, playhead, {}, view.samples_per_pixel);
        master_lanes_ui(view, ui, document, project.master.automation, layout.master_header, layout.master_canvas,
                        { view.scroll_samples, view.samples_per_pixel, layout.clip_area.min.x }, snap);
    }

    // The pointer gestures, after the tracks are drawn.
    GestureFrame gestures{ layout.ruler, canvas, std::nullopt, playhead, pointer_reaches };
    if (input.pointer && canvas.contains(*input.pointer))
        gestures.hovered = clip_at(view, project, layout.clip_area, *input.pointer);
    timeline_gestures(view, ui, document, project, settings, gestures);
    clip_envelopes_ui(view, ui, document, project, canvas, settings, playhead);
    timeline_lanes_ui(view, ui, document, project, canvas);
    timeline_editor_windows(view, ui, document, project, settings);

    // 19. The range and the loop follow each other.
    link_range_and_loop(view, document);

    // 23. Publish the clip selection.
    document.selected_clip =
        view.selected_clips.size() == 1 ? std::optional<std::uint64_t>(view.selected_clips.front()) : std::nullopt;

    // The clip processing dialogs float over the window.
    processing_dialogs(view, ui, document);

    // 25. The hint of an empty project.
    if (project.tracks.empty()) {
        painter.text(layout.clip_area.center(), editors::center_center, editors::tr(k_empty_project_hint),
                     editors::FontId{ editors::proportional_family, 15.0f }, palette.text_weak);
    }
}

} // namespace orvella::ui
