/*
 * Draws the whole project in miniature and turns drags and clicks on it into the timeline's scroll
 * and zoom. `overview_strip` runs each frame: it measures an `OverviewGeometry`, hands the
 * pointer's events to the press, drag, release and click functions, then measures again and
 * paints. Between frames the state of a drag lives in the view's `overview_drag`: `overview_press`
 * sets it, `overview_drag_to` reads it and `overview_release` puts it back to `k_no_drag`.
 */
#include "orvella/ui/timeline/overview.hpp"

#include "timeline/draw/colors.hpp"
#include "timeline/navigation.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

namespace {

using editors::Rect;
using editors::Rgba;

// Distance in pixels on either side of a frame edge within which a press takes hold of that edge.
constexpr float k_edge_grab = 5.0f;
// Lies outside the drag kinds 0 (left edge), 1 (right edge) and 2 (whole frame), so
// `overview_drag_to` ignores it.
constexpr std::uint8_t k_no_drag = 255;

} // namespace

double OverviewGeometry::time_at(float x) const noexcept {
    // Bounded below only: a pointer dragged past the strip's right end gives times beyond `total`,
    // which lets an edge drag zoom out further than the strip shows.
    return std::max(0.0, static_cast<double>(x - strip.min.x) / width * total);
}

OverviewGeometry overview_geometry(const TimelineView& view, Rect strip, std::uint64_t project_end) {
    OverviewGeometry g;
    g.strip = strip;
    // The floors of 1 here and below keep later divisions by the widths defined before the view
    // has been laid out.
    g.width = std::max(strip.width(), 1.0f);
    g.view_width = std::max(static_cast<double>(view.clip_area_width), 1.0);
    g.visible_span = g.view_width * view.samples_per_pixel;
    g.visible_end = view.scroll_samples + g.visible_span;
    // Covers the project with 5 % to spare, or the view when it reaches further, so the frame's
    // right edge stays on the strip. A project of 100000 gives 105000, but 200000 when the view
    // ends there.
    g.total = std::max({ static_cast<double>(project_end) * 1.05, g.visible_end, 1.0 });
    g.x0 = g.x_of(view.scroll_samples);
    // At least 6 px wide, so that the frame can still be seen and grabbed when the view shows a
    // tiny part of a long project.
    g.x1 = std::max(g.x_of(g.visible_end), g.x0 + 6.0f);
    return g;
}

OverviewColors overview_colors(const std::optional<editors::Palette>& matching, bool dark) noexcept {
    if (matching)
        return { matching->surface, matching->line, timeline::scaled(matching->accent, 0.12f) };
    if (dark)
        return { { 20, 22, 26, 255 }, { 14, 15, 18, 255 }, { 10, 19, 31, 31 } };
    return { { 160, 165, 173, 255 }, { 110, 116, 125, 255 }, { 0, 12, 26, 31 } };
}

void overview_press(TimelineView& view, const OverviewGeometry& g, float x) {
    // The left edge is tested first and wins where both are in reach: on a frame from 100 to 106,
    // a press at 103 is 3 px from each and takes the left.
    if (std::abs(x - g.x0) <= k_edge_grab)
        view.overview_drag = 0;
    else if (std::abs(x - g.x1) <= k_edge_grab)
        view.overview_drag = 1;
    else
        view.overview_drag = 2;
}

void overview_drag_to(TimelineView& view, const OverviewGeometry& g, float x, float dx) {
    const double W = g.view_width;
    const double t = g.time_at(x);
    switch (view.overview_drag) {
    case 1: {
        // The left edge stays put, and the right one stops where the closest zoom is reached
        // instead of crossing it. With scroll 10000, W 1000 and t 60000 the zoom becomes 50
        // samples per pixel.
        const double end = std::max(view.scroll_samples + k_min_samples_per_pixel * W, t);
        view.samples_per_pixel = clamp_samples_per_pixel((end - view.scroll_samples) / W);
        break;
    }
    case 0: {
        const double start = std::min(g.visible_end - k_min_samples_per_pixel * W, t);
        view.samples_per_pixel = clamp_samples_per_pixel((g.visible_end - start) / W);
        // Worked out from the clamped zoom rather than from `start`, so the right edge holds still
        // when a limit is hit. With the visible end at 60000, W 1000 and t 20000, the zoom is 40
        // and the scroll 20000.
        view.scroll_samples = std::max(0.0, g.visible_end - view.samples_per_pixel * W);
        break;
    }
    case 2:
        // Relative to the last movement, so the frame does not jump to the pointer. Over a strip
        // of 500 px showing 1000000 samples, 10 px move the view by 20000.
        view.scroll_samples = std::max(0.0, view.scroll_samples + static_cast<double>(dx) / g.width * g.total);
        break;
    default:
        break;
    }
}

void overview_release(TimelineView& view) { view.overview_drag = k_no_drag; }

void overview_click(TimelineView& view, const OverviewGeometry& g, editors::Vec2 at) {
    // A click inside the frame changes nothing; one outside centres the view on its time. At
    // 100000 with 40000 samples visible, the scroll becomes 80000.
    if (g.frame().contains(at))
        return;
    view.scroll_samples = std::max(0.0, g.time_at(at.x) - g.visible_span / 2.0);
}

void overview_double_click(TimelineView& view, std::uint64_t project_end) {
    const double end = static_cast<double>(std::max<std::uint64_t>(project_end, 1));
    // The same fit as `first_fit`, but repeatable: it neither checks nor sets `fitted`.
    view.samples_per_pixel = clamp_samples_per_pixel(end * 1.05 / std::max(static_cast<double>(view.clip_area_width), 100.0));
    view.scroll_samples = 0.0;
}

void paint_overview(editors::Painter& painter, const OverviewGeometry& g, const TimelineView& view,
                    const Project& project, std::uint64_t playhead, const OverviewColors& colors, bool active) {
    const Rect s = g.strip;
    editors::Painter p = painter.with_clip_rect(s);
    // Put in effect once for the strip's many shapes (a bar per clip), each
    // of which would otherwise push and pop it: the same commands, built
    // without a command opened and merged back per shape.
    ImDrawList* list = p.draw_list();
    const Rect shown = p.clip_rect();
    if (list != nullptr)
        list->PushClipRect(shown.min, shown.max, false);
    // Later shapes cover earlier ones, so the order matters: background, loop, clips, markers,
    // playhead and last the frame.
    p.rect_filled(s, 0.0f, colors.background);
    p.line_segment({ s.min.x, s.min.y + 0.5f }, { s.max.x, s.min.y + 0.5f }, { 1.0f, colors.border });

    if (project.loop_range && !project.loop_off)
        p.rect_filled({ { g.x_of(static_cast<double>(project.loop_range->first)), s.min.y },
                        { g.x_of(static_cast<double>(project.loop_range->second)), s.max.y } },
                      0.0f, colors.loop);

    // Counted as at least one, because the bar height divides by it.
    const std::size_t rows = std::max<std::size_t>(view.rows.size(), 1);
    const float n = static_cast<float>(rows);
    // The rows share the height less 6 px, between 1 and 6 px each. A strip of 30 px with 8 rows
    // gives 3 px per row: a bar of 2, a gap of 1, and the block starts 3 px below the strip's top.
    const float b = std::clamp((s.height() - 6.0f) / n, 1.0f, 6.0f);
    const float first = (s.min.y + s.max.y) / 2.0f - n * b / 2.0f;
    const float bar = std::max(b - 1.0f, 1.0f);
    for (std::size_t i = 0; i < view.rows.size(); ++i) {
        // A row whose track index is past the list is left blank but keeps its place, since `y`
        // follows the row number.
        if (view.rows[i].track_index >= project.tracks.size())
            continue;
        // Bars of one pixel each for many rows overflow the strip; those
        // wholly beyond it (a pixel of margin for the clip's rounding to
        // whole pixels) show nothing and are not visited.
        const float y = first + static_cast<float>(i) * b;
        if (y + bar < shown.min.y - 1.0f || y > shown.max.y + 1.0f)
            continue;
        const Track& track = project.tracks[view.rows[i].track_index].get();
        const Rgba c = timeline::scaled(
            editors::adapt_color_for_light(Rgba::rgb(track.color.r, track.color.g, track.color.b)), 0.85f);
        for (const Clip& clip : track.clips) {
            const float x0 = g.x_of(static_cast<double>(clip.start));
            // At least a pixel wide, or short clips would vanish in a long project.
            const float x1 = std::max(g.x_of(static_cast<double>(clip.start + clip.length)), x0 + 1.0f);
            p.rect_filled({ { x0, y }, { x1, y + bar } }, 0.0f, c);
        }
    }

    for (const Marker& marker : project.markers) {
        const float x = g.x_of(static_cast<double>(marker.position));
        p.line_segment({ x, s.min.y }, { x, s.max.y }, { 1.0f, { 168, 140, 56, 179 } });
    }
    const float x = g.x_of(static_cast<double>(playhead));
    p.line_segment({ x, s.min.y }, { x, s.max.y }, { 1.5f, { 240, 80, 70, 255 } });

    p.rect(g.frame(), 3.0f, active ? Rgba::white_alpha(26) : Rgba::white_alpha(16),
           { 1.0f, active ? Rgba::white_alpha(200) : Rgba::white_alpha(120) });
    // Pairs with the push above under the same condition; the draw list's clip stack must be
    // balanced.
    if (list != nullptr)
        list->PopClipRect();
}

void overview_strip(TimelineView& view, editors::Ui& ui, Rect strip, const Project& project, std::uint64_t project_end,
                    std::uint64_t playhead) {
    const std::uint64_t end = project_end;
    const OverviewGeometry g = overview_geometry(view, strip, end);
    editors::Response r = ui.interact(strip, ui.make_id("timeline-overview"), editors::Sense::ClickAndDrag);
    editors::attach_tooltip(r, editors::tr("The whole project: drag the frame to move, its edges to zoom; click to "
                                           "go there, double-click to see everything"));
    const std::optional<editors::Vec2> pointer = ui.input().pointer;
    // Only while no drag runs. The reach extends beyond the frame, so the strip is checked as
    // well.
    if (pointer && view.overview_drag == k_no_drag &&
        (std::abs(pointer->x - g.x0) <= k_edge_grab || std::abs(pointer->x - g.x1) <= k_edge_grab) &&
        strip.contains(*pointer))
        ui.set_cursor(editors::CursorIcon::ResizeHorizontal);
    if (r.drag_started && pointer)
        overview_press(view, g, pointer->x);
    // The frame that starts a drag only chooses its kind; movement counts from the next one.
    // Release comes after this, so a last movement is still applied.
    if (r.dragged && pointer && !r.drag_started)
        overview_drag_to(view, g, pointer->x, r.drag_delta.x);
    if (r.drag_stopped)
        overview_release(view);
    // Tested before the single click, which would otherwise recentre the view right after the fit.
    if (r.double_clicked)
        overview_double_click(view, end);
    else if (r.clicked && pointer)
        overview_click(view, g, *pointer);

    const bool active = r.hovered || r.dragged;
    editors::Painter painter = ui.painter();
    // Measured again: the pointer may have moved or zoomed the view.
    paint_overview(painter, overview_geometry(view, strip, end), view, project, playhead,
                   overview_colors(editors::matching_theme_palette(ui.dark_mode()), ui.dark_mode()), active);
}

} // namespace orvella::ui
