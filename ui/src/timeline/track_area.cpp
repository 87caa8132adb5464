#include "orvella/ui/timeline/track_area.hpp"

#include "orvella/ui/document/document.hpp"
#include "timeline/automation/timeline_lanes.hpp"
#include "timeline/draw/clip.hpp"
#include "timeline/draw/colors.hpp"
#include "timeline/draw/fade.hpp"
#include "timeline/draw/grid.hpp"
#include "timeline/gestures/edit_functions.hpp"
#include "timeline/processing/processing_dialogs.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/paint/kept_mesh.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/window/kept_layer.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <cmath>
#include <unordered_map>

namespace orvella::ui {

namespace {

using editors::Painter;
using editors::Rect;
using editors::Rgba;
using editors::Stroke;
using editors::Vec2;
using timeline::lerp_color;
using timeline::scaled;

constexpr std::array<Rgba, 8> k_take_colors{ {
    { 236, 120, 90, 255 },
    { 230, 190, 80, 255 },
    { 110, 200, 120, 255 },
    { 110, 170, 240, 255 },
    { 190, 130, 230, 255 },
    { 90, 200, 200, 255 },
    { 240, 140, 180, 255 },
    { 200, 160, 110, 255 },
} };

constexpr Rgba k_playhead{ 255, 78, 66, 255 };
constexpr editors::Anchor k_left_center{ editors::Align::Min, editors::Align::Center };

Rgba track_rgba(const Track& track) {
    return editors::adapt_color_for_light(Rgba::rgb(track.color.r, track.color.g, track.color.b));
}

/** Two decimals, then trailing zeros and a trailing point stripped. */
std::string short_decimal(double v) {
    std::string s = fmt::format("{:.2f}", v);
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : editors::shown_decimals(s);
}

std::string musical(const TempoMap& tempo, double beat) {
    const MusicalPosition p = tempo.beat_to_position(beat);
    return fmt::format("{}.{}.{:03}", p.bar, p.beat, p.tick);
}

Vec2 text_size(const Painter& painter, std::string_view text, editors::FontId font) {
    if (painter.fonts() != nullptr && !painter.fonts()->empty()) {
        const ImVec2 s = painter.fonts()->text_size(text, font);
        return { s.x, s.y };
    }
    // A painter without fonts (a bare recording) sizes by a typical advance.
    return { 0.55f * font.size * static_cast<float>(text.size()), font.size };
}

struct Geometry {
    const TimelineView& view;
    Rect area;
    float x_of(double t) const {
        return area.min.x + static_cast<float>((t - view.scroll_samples) / view.samples_per_pixel);
    }
};

bool overlaps(std::uint64_t a0, std::uint64_t a1, std::uint64_t b0, std::uint64_t b1) { return a0 < b1 && b0 < a1; }

/** One bar per member routed into a bus that has no clips of its own. */
void paint_bus_miniature(Painter& painter, const Geometry& g, const Project& project,
                         std::span<const std::uint64_t> members, float top, float bottom) {
    const float H = bottom - top;
    const auto n = static_cast<float>(members.size());
    if (members.empty() || H <= 0.0f)
        return;
    const float gap = H / n > 5.0f ? 2.0f : 1.0f;
    const float t = std::clamp((H - (n - 1.0f) * gap) / n, 2.0f, 9.0f);
    const float block = n * t + (n - 1.0f) * gap;
    const float block_top = top + (H - block) / 2.0f;
    const float rounding = std::min(t / 2.0f, 2.5f);
    for (std::size_t k = 0; k < members.size(); ++k) {
        const Track* child = project.track(members[k]);
        if (child == nullptr)
            continue;
        const Rgba color = track_rgba(*child);
        const float y0 = block_top + static_cast<float>(k) * (t + gap);
        painter.rect_filled({ { g.area.min.x, y0 }, { g.area.max.x, y0 + t } }, 0.0f, scaled(color, 0.06f));
        for (const Clip& clip : child->clips) {
            const float x0 = g.x_of(static_cast<double>(clip.start));
            const float x1 = std::max(g.x_of(static_cast<double>(clip.start + clip.length)), x0 + 2.0f);
            if (x1 < g.area.min.x || x0 > g.area.max.x)
                continue;
            painter.rect_filled({ { x0, y0 }, { x1, y0 + t } }, rounding, scaled(color, clip.muted ? 0.30f : 0.85f));
        }
    }
}

void paint_crossfade_now(Painter& painter, const Clip& a, const Clip& b, float x0, float x1, float top,
                         float bottom) {
    const Rect zone{ { x0, top }, { x1, bottom } };
    painter.rect_filled(zone, 0.0f, Rgba::black_alpha(50));
    const auto out = fade_curve_points(a.fade_out_shape.value_or(a.fade_shape), false, zone, 0, 32);
    const auto in = fade_curve_points(b.fade_shape, true, zone, 0, 32);
    painter.path(out, false, editors::transparent, { 1.5f, Rgba::rgb(240, 170, 90) });
    painter.path(in, false, editors::transparent, { 1.5f, Rgba::rgb(120, 200, 240) });
    const Stroke edge{ 1.0f, Rgba::white_alpha(60) };
    painter.line_segment({ x0, top }, { x0, bottom }, edge);
    painter.line_segment({ x1, top }, { x1, bottom }, edge);
    const Vec2 c{ (x0 + x1) / 2.0f, top + 5.0f };
    const std::array<Vec2, 4> diamond{ { { c.x, c.y - 4.5f }, { c.x + 4.5f, c.y }, { c.x, c.y + 4.5f },
                                         { c.x - 4.5f, c.y } } };
    painter.path(diamond, true, editors::white, { 1.0f, Rgba::black_alpha(140) });
}

/** What a crossfade shows: its zone, the two curves' shapes and the clip. */
struct CrossfadeKey {
    Rect zone;
    Rect clip;
    FadeShape out{};
    FadeShape in{};
    bool operator==(const CrossfadeKey&) const = default;
};

struct KeptCrossfade {
    CrossfadeKey key;
    editors::KeptDrawing drawing;
};

/** The crossfade into clip `b`, copied from the last frame's when it shows
    the same: the curves cost more to stroke than to copy. */
void paint_crossfade(Painter& painter, const Clip& a, const Clip& b, float x0, float x1, float top, float bottom) {
    // By the later clip's id, in two generations: past a count the older is
    // dropped, so crossfades long out of view go.
    thread_local std::unordered_map<std::uint64_t, KeptCrossfade> current;
    thread_local std::unordered_map<std::uint64_t, KeptCrossfade> previous;
    constexpr std::size_t k_generation = 1024;
    auto it = current.find(b.id);
    if (it == current.end()) {
        auto node = previous.extract(b.id);
        if (current.size() >= k_generation) {
            previous = std::move(current);
            current = {};
        }
        it = node.empty() ? current.try_emplace(b.id).first : current.insert(std::move(node)).position;
    }
    KeptCrossfade& kept = it->second;
    const CrossfadeKey key{ { { x0, top }, { x1, bottom } }, painter.clip_rect(),
                            a.fade_out_shape.value_or(a.fade_shape), b.fade_shape };
    if (!(kept.key == key)) {
        kept.key = key;
        kept.drawing = {};
    }
    editors::paint_kept(painter, kept.drawing,
                        [&](Painter& p) { paint_crossfade_now(p, a, b, x0, x1, top, bottom); });
}

/** The growing recording of one track: its box and, inside, the live level
    of every pixel column, from the recorder's peaks (one per 256 frames). */
void paint_recording(Painter& painter, const Geometry& g, const Document& document, const Project& project,
                     std::uint64_t track, std::uint64_t playhead, std::span<const engine::LiveTake> live,
                     float top, float bottom) {
    const Recording& recording = *document.recording;
    std::uint64_t end = playhead;
    if (project.punch_range && playhead > project.punch_range->second)
        end = project.punch_range->second;
    if (end <= recording.start)
        return;
    const float x0 = g.x_of(static_cast<double>(recording.start));
    const float x1 = g.x_of(static_cast<double>(end));
    const Rect box{ { x0, top }, { x1, bottom } };
    painter.rect(box, 3.0f, { 77, 21, 21, 89 }, { 1.0f, Rgba::rgb(220, 60, 60) });

    const engine::LiveTake* take = nullptr;
    for (const auto& t : live)
        if (t.track == track)
            take = &t;
    if (take == nullptr || take->peaks.empty())
        return;
    // Recorder frames are the stream's; the timeline counts the project's.
    const TransportView& transport =
        document.engine != nullptr ? document.engine->transport() : document.transport;
    const double stream_per_project =
        transport.stream_rate != 0 ? static_cast<double>(transport.stream_rate) / project.sample_rate : 1.0;
    const float mid = (top + bottom) / 2.0f;
    const float half = std::max(0.0f, (bottom - top) / 2.0f - 2.0f);
    const Stroke level{ 1.0f, Rgba::rgb(240, 110, 110) };
    const float left = std::max(std::floor(x0), g.area.min.x);
    const float right = std::min(std::ceil(x1), g.area.max.x);
    for (float x = left; x < right; x += 1.0f) {
        const double t0 = g.view.scroll_samples + (x - g.area.min.x) * g.view.samples_per_pixel;
        const double t1 = t0 + g.view.samples_per_pixel;
        const double s0 = t0 * stream_per_project - static_cast<double>(take->start);
        const double s1 = t1 * stream_per_project - static_cast<double>(take->start);
        if (s1 <= 0.0)
            continue;
        const auto i0 = static_cast<std::size_t>(std::max(0.0, s0) / 256.0);
        const auto i1 = std::min(take->peaks.size(), static_cast<std::size_t>(std::ceil(s1 / 256.0)));
        float peak = 0.0f;
        for (std::size_t i = i0; i < i1; ++i)
            peak = std::max(peak, std::abs(take->peaks[i]));
        if (peak <= 0.0f)
            continue;
        const float h = std::min(peak, 1.0f) * half;
        painter.line_segment({ x + 0.5f, mid - h }, { x + 0.5f, mid + h }, level);
    }
}

void paint_take_lanes(Painter& painter, const Geometry& g, const TimelineView& view, const Document& document,
                      const Project& project, const Track& track, float lanes_top, const editors::Visuals& visuals) {
    const Rgba P = visuals.panel_fill;
    const Rgba A = visuals.selection_fill;
    const auto spans = track.lane_list();
    const Rgba color = track_rgba(track);
    timeline::ClipPaint clip_view = timeline::clip_paint_of(view);
    for (std::size_t k = 0; k < track.takes.size(); ++k) {
        const Playlist& take = track.takes[k];
        const float top = lanes_top + k_take_lane_height * static_cast<float>(k);
        const float bottom = top + k_take_lane_height;
        if (bottom < g.area.min.y || top > g.area.max.y)
            continue;
        painter.rect_filled({ { g.area.min.x, top + 0.5f }, { g.area.max.x, bottom - 0.5f } }, 0.0f, P);
        const Rgba take_rgba = take_color(k, take);
        const auto& used = k < spans.size() ? spans[k] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{};
        for (const Clip& clip : take.clips) {
            const float x0 = g.x_of(static_cast<double>(clip.start));
            const float x1 = g.x_of(static_cast<double>(clip.start + clip.length));
            if (x1 < g.area.min.x || x0 > g.area.max.x)
                continue;
            const Rect rect{ { x0, top + 2.0f }, { x1, bottom - 2.0f } };
            timeline::paint_clip(clip_view, painter, rect, &document, project, color, clip, false, visuals);
            // Cover what the comp does not use, outline what it does.
            std::uint64_t at = clip.start;
            const std::uint64_t clip_end = clip.start + clip.length;
            for (const auto& [s, e] : used) {
                if (!overlaps(s, e, clip.start, clip_end))
                    continue;
                const std::uint64_t a = std::max(s, clip.start);
                const std::uint64_t b = std::min(e, clip_end);
                if (a > at)
                    painter.rect_filled({ { g.x_of(static_cast<double>(at)), rect.min.y },
                                          { g.x_of(static_cast<double>(a)), rect.max.y } },
                                        0.0f, scaled(P, 0.6f));
                painter.rect_stroke({ { g.x_of(static_cast<double>(a)), rect.min.y },
                                      { g.x_of(static_cast<double>(b)), rect.max.y } },
                                    2.0f, { 1.5f, take_rgba });
                at = std::max(at, b);
            }
            if (at < clip_end)
                painter.rect_filled({ { g.x_of(static_cast<double>(at)), rect.min.y }, { x1, rect.max.y } }, 0.0f,
                                    scaled(P, 0.6f));
        }
        const CompSelection& comp = view.comp_selection;
        if (comp.active && comp.track == track.id && comp.lane == k) {
            const Rect span{ { g.x_of(static_cast<double>(comp.start)), top },
                             { g.x_of(static_cast<double>(comp.end)), bottom } };
            painter.rect(span, 0.0f, scaled(A, 0.3f), { 1.0f, A });
        }
    }
}

void paint_playhead(Painter& painter, Rect area, Rect ruler, float x) {
    if (x < area.min.x || x > area.max.x)
        return;
    const float r = ruler.max.y;
    painter.line_segment({ x, r }, { x, area.max.y }, { 5.0f, { 31, 9, 8, 31 } });
    painter.line_segment({ x, r }, { x, area.max.y }, { 1.5f, k_playhead });
    const std::array<Vec2, 5> marker{
        { { x - 6.0f, r - 9.0f }, { x + 6.0f, r - 9.0f }, { x + 6.0f, r - 4.0f }, { x, r + 1.0f },
          { x - 6.0f, r - 4.0f } }
    };
    painter.path(marker, true, k_playhead, { 1.0f, Rgba::black_alpha(90) });
}

void paint_range(Painter& painter, const Geometry& g, const TimelineView& view, const Project& project,
                 const TimeRange& range) {
    const float x0 = g.x_of(static_cast<double>(range.start));
    const float x1 = g.x_of(static_cast<double>(range.end));
    for (std::size_t i = 0; i < view.rows.size(); ++i) {
        const Track& track = project.tracks[view.rows[i].track_index].get();
        if (std::find(range.tracks.begin(), range.tracks.end(), track.id) == range.tracks.end())
            continue;
        const float top = g.area.min.y + view.row_tops[i] - view.scroll_y;
        const float bottom = top + view.row_heights[i];
        if (bottom < g.area.min.y || top > g.area.max.y)
            continue;
        painter.rect({ { x0, top }, { x1, bottom } }, 0.0f, { 18, 55, 49, 71 }, { 1.0f, { 64, 196, 176, 127 } });
    }
    const Stroke edge{ 1.5f, Rgba::rgb(64, 196, 176) };
    painter.line_segment({ x0, g.area.min.y }, { x0, g.area.max.y }, edge);
    painter.line_segment({ x1, g.area.min.y }, { x1, g.area.max.y }, edge);
    if (!(x0 < g.area.max.x && x1 > g.area.min.x))
        return;
    const std::string label = range_readout(project, range.start, range.end);
    const editors::FontId font{ editors::proportional_family, 11.5f };
    const Vec2 at{ std::max(x0, g.area.min.x) + 6.0f, g.area.min.y + 5.0f };
    const Vec2 size = text_size(painter, label, font);
    painter.rect_filled({ { at.x - 5.0f, at.y - 2.0f }, { at.x + size.x + 5.0f, at.y + size.y + 2.0f } }, 3.0f,
                        Rgba::rgb(64, 196, 176));
    painter.text(at, editors::left_top, label, font, Rgba::rgb(12, 32, 28));
}

/** What one frame of the clip area paints from. */
struct AreaPaint {
    const TimelineView& view;
    const Document& document;
    const Project& project;
    const TrackAreaFrame& frame;
    const editors::Visuals& visuals;
    const Geometry& g;
    const std::unordered_map<std::uint64_t, timeline::SilencePreview>& previews;
    const std::vector<engine::LiveTake>& live;
    bool recording = false;
};

/** Where one row lies: its clip row (`top` to `bottom`) and all of it with
    its take and automation lanes (`top` to `top + full`). */
struct RowPlace {
    std::size_t index = 0;
    const Track* track = nullptr;
    float top = 0.0f;
    float bottom = 0.0f;
    float full = 0.0f;
};

/** The row's place when any of it is in view. */
std::optional<RowPlace> row_place(const AreaPaint& a, std::size_t i) {
    const TimelineView& view = a.view;
    const Track& track = a.project.tracks[view.rows[i].track_index].get();
    const Rect area = a.g.area;
    const float top = area.min.y + view.row_tops[i] - view.scroll_y;
    const float full = view.row_heights[i] +
                       (track.show_takes ? k_take_lane_height * static_cast<float>(track.takes.size()) : 0.0f) +
                       lanes_height(track);
    if (top > area.max.y || top + full < area.min.y)
        return std::nullopt;
    return RowPlace{ i, &track, top, top + view.row_heights[i], full };
}

Rgba row_fill(const AreaPaint& a, const RowPlace& row) {
    const bool dark = a.visuals.dark_mode;
    Rgba fill = lerp_color(a.visuals.panel_fill, dark ? editors::white : editors::black,
                           row.index % 2 == 0 ? 0.035f : 0.015f);
    const auto& selected = a.document.selected_tracks;
    if (std::find(selected.begin(), selected.end(), row.track->id) != selected.end())
        fill = lerp_color(fill, a.visuals.selection_fill, 0.15f);
    return fill;
}

/** The row's background and the line under it. */
void paint_row_ground(Painter& clipped, const AreaPaint& a, const RowPlace& row) {
    const Rect area = a.g.area;
    const float top = row.top;
    clipped.rect_filled({ { area.min.x, top }, { area.max.x, top + row.full } }, 0.0f, row_fill(a, row));
    clipped.line_segment({ area.min.x, top + row.full - 0.5f }, { area.max.x, top + row.full - 0.5f },
                         { 1.0f, Rgba::black_alpha(a.visuals.dark_mode ? 90 : 30) });
}

/** Over the rows' backgrounds: the grid, the shadow under the ruler, the
    loop and punch bands. */
void paint_underlay(Painter& clipped, const AreaPaint& a) {
    const Rect area = a.g.area;
    const Project& project = a.project;
    const TimelineView& view = a.view;
    const Geometry& g = a.g;
    const Rgba A = a.visuals.selection_fill;
    const timeline::TimeMapping time{ view.scroll_samples, view.samples_per_pixel, area.min.x };
    timeline::paint_grid(clipped, area, project, time, a.visuals);
    clipped.mesh(editors::paint_gradient_rect({ area.min, { area.max.x, area.min.y + 10.0f } },
                                              Rgba::black_alpha(a.visuals.dark_mode ? 70 : 24), editors::transparent));
    if (project.loop_range && !project.loop_off)
        clipped.rect_filled({ { g.x_of(static_cast<double>(project.loop_range->first)), area.min.y },
                              { g.x_of(static_cast<double>(project.loop_range->second)), area.max.y } },
                            0.0f, scaled(A, 0.08f));
    if (project.punch_range)
        clipped.rect_filled({ { g.x_of(static_cast<double>(project.punch_range->first)), area.min.y },
                              { g.x_of(static_cast<double>(project.punch_range->second)), area.max.y } },
                            0.0f, { 13, 4, 4, 15 });
}

/** The underlay over the rows of `rows` only, whole pixels the area's clip
    lets through: a clip of its own there, not the area's cut by them, whose
    fractional edge the back-end would round a row further in. */
void paint_underlay_in(const Painter& clipped, const AreaPaint& a, Rect rows) {
    Painter only(clipped.draw_list(), clipped.fonts(), rows, clipped.recording());
    only.set_ui(clipped.ui());
    paint_underlay(only, a);
}

/** A clip's rectangle in its row, when any of it is in view. */
std::optional<Rect> clip_rect_in(const AreaPaint& a, const RowPlace& row, const Clip& clip) {
    const float x0 = a.g.x_of(static_cast<double>(clip.start));
    const float x1 = a.g.x_of(static_cast<double>(clip.start + clip.length));
    if (x1 < a.g.area.min.x || x0 > a.g.area.max.x)
        return std::nullopt;
    return Rect{ { x0, row.top + 2.0f }, { x1, row.bottom - 2.0f } };
}

/** The last clip in view under the pointer. */
std::optional<HoveredClip> hovered_clip(const AreaPaint& a) {
    std::optional<HoveredClip> hovered;
    if (!a.frame.pointer)
        return hovered;
    for (std::size_t i = 0; i < a.view.rows.size(); ++i) {
        const auto row = row_place(a, i);
        if (!row)
            continue;
        for (const Clip& clip : row->track->clips) {
            const auto rect = clip_rect_in(a, *row, clip);
            if (rect && rect->contains(*a.frame.pointer))
                hovered = HoveredClip{ clip.id, row->track->id, *rect };
        }
    }
    return hovered;
}

/** What a row shows over its background: clips, crossfades, the recording,
    envelopes, take and automation lanes. */
void paint_row(Painter& clipped, const AreaPaint& a, const RowPlace& row) {
    const TimelineView& view = a.view;
    const Document& document = a.document;
    const Project& project = a.project;
    const Rect area = a.g.area;
    const Geometry& g = a.g;
    const Track& track = *row.track;
    const float top = row.top;
    const float bottom = row.bottom;
    const std::size_t i = row.index;
    const Rgba color = track_rgba(track);
    timeline::ClipPaint clip_view = timeline::clip_paint_of(view);

    // a, b. A bus without clips of its own shows its members in small.
    const auto routed = Project::routed_into(project.tracks, track.id);
    if (track.clips.empty() && routed.size() > 1)
        paint_bus_miniature(clipped, g, project, std::span(routed).subspan(1), top + 9.0f, bottom - 9.0f);

    // c. The VCA note.
    if (track.kind == TrackKind::Vca) {
        const auto members = std::count_if(project.tracks.begin(), project.tracks.end(),
                                           [&](const Shared<Track>& t) { return t->vca == track.id; });
        clipped.text({ area.min.x + 8.0f, top + view.row_heights[i] / 2.0f }, k_left_center,
                     editors::fill_placeholders(editors::tr("VCA controlling {count} track(s)"),
                                                { { "count", std::to_string(members) } }),
                     { editors::proportional_family, 11.0f },
                     a.visuals.weak_text);
    }

    // d-g. Clips, take marks, handles, hover.
    for (const Clip& clip : track.clips) {
        const auto in_view = clip_rect_in(a, row, clip);
        if (!in_view)
            continue;
        const Rect rect = *in_view;
        const float x0 = rect.min.x;
        const float x1 = rect.max.x;
        const bool selected =
            std::find(view.selected_clips.begin(), view.selected_clips.end(), clip.id) != view.selected_clips.end();
        const auto preview = a.previews.find(clip.id);
        clip_view.silence = preview != a.previews.end() ? &preview->second : nullptr;
        timeline::paint_clip(clip_view, clipped, rect, &document, project, color, clip, selected, a.visuals);
        clip_view.silence = nullptr;

        if (!track.takes.empty() && !clip.is_midi()) {
            const std::uint64_t end = clip.start + clip.length;
            for (std::size_t k = 0; k < track.takes.size(); ++k) {
                const auto& takes = track.takes[k].clips;
                const bool marks = std::any_of(takes.begin(), takes.end(), [&](const Clip& c) {
                    return c.source == clip.source && c.stretch == clip.stretch && c.pitch == clip.pitch &&
                           overlaps(c.start, c.start + c.length, clip.start, end);
                });
                if (!marks)
                    continue;
                const Rgba mark = take_color(k, track.takes[k]);
                clipped.rect_filled({ { x0, bottom - 5.0f }, { x1, bottom - 2.0f } }, 0.0f, mark);
                if (x1 - x0 > 70.0f)
                    clipped.text({ x0 + 5.0f, bottom - 7.0f }, editors::left_bottom, take_label(track.takes[k]),
                                 { editors::proportional_family, 10.0f }, mark);
                break;
            }
        }
        if (selected)
            timeline::paint_clip_handles(clipped, rect, clip, false, view.samples_per_pixel);
        if (a.frame.pointer && rect.contains(*a.frame.pointer) && !selected)
            clipped.rect(rect, 5.0f, Rgba::white_alpha(6), { 1.0f, Rgba::white_alpha(60) });
    }

    // h. Crossfades where a clip starts before the one before it ends.
    for (std::size_t c = 1; c < track.clips.size(); ++c) {
        const Clip& ca = track.clips[c - 1];
        const Clip& cb = track.clips[c];
        if (cb.start >= ca.start + ca.length)
            continue;
        paint_crossfade(clipped, ca, cb, g.x_of(static_cast<double>(cb.start)),
                        g.x_of(static_cast<double>(ca.start + ca.length)), top + 2.0f, bottom - 2.0f);
    }

    // i. The recording in progress.
    if (a.recording && std::find(document.recording->tracks.begin(), document.recording->tracks.end(), track.id) !=
                           document.recording->tracks.end())
        paint_recording(clipped, g, document, project, track.id, a.frame.playhead, a.live, top + 2.0f,
                        bottom - 2.0f);

    // Clip envelopes over the clips.
    paint_clip_envelopes(clipped, view, track, top, bottom, area, a.visuals);

    // j, k. Take lanes with the comp, then the automation lanes.
    if (track.show_takes)
        paint_take_lanes(clipped, g, view, document, project, track, bottom, a.visuals);
    paint_track_lanes(clipped, view, track,
                      bottom + (track.show_takes ? k_take_lane_height * static_cast<float>(track.takes.size()) : 0.0f),
                      area, a.visuals);
}

/** One row kept as a picture: its place, the whole pixels it covers and
    the key of what it shows. */
struct Lane {
    RowPlace place;
    Rect rect;
    std::uint64_t key = 0;
    /** Painted in place: its texts reach rows beside its picture. */
    bool direct = false;
};

/** A number that changes whenever the value it follows does: the boxes
    held here are copied by any change (another holder sees the old value),
    so a box still the same shows the same. */
template <typename Value>
class Follower {
public:
    std::uint64_t of(std::uint64_t id, const Shared<Value>& now) {
        auto it = held_.find(id);
        if (it == held_.end()) {
            if (held_.size() >= k_most)
                held_.clear();
            it = held_.try_emplace(id, now, ++counter_).first;
        } else if (!it->second.first.same_box(now)) {
            it->second = { now, ++counter_ };
        }
        return it->second.second;
    }

private:
    static constexpr std::size_t k_most = 4096;
    std::unordered_map<std::uint64_t, std::pair<Shared<Value>, std::uint64_t>> held_;
    std::uint64_t counter_ = 0;
};

/** The same for a plain value, compared whole. */
template <typename Value>
class ValueFollower {
public:
    std::uint64_t of(const Value& now) {
        if (counter_ == 0 || !(last_ == now)) {
            last_ = now;
            ++counter_;
        }
        return counter_;
    }

private:
    Value last_{};
    std::uint64_t counter_ = 0;
};

std::uint64_t bits(float v) noexcept { return std::bit_cast<std::uint32_t>(v); }
std::uint64_t bits(double v) noexcept { return std::bit_cast<std::uint64_t>(v); }

/** Where a painted edge at `v` points meets whole pixels: the first pixel
    whose centre lies past it. None when a centre lies on it, where the
    rasteriser's own rule decides. */
std::optional<float> pixel_edge(float v, float scale) {
    const float p = v * scale;
    const float f = p - std::floor(p);
    if (std::abs(f - 0.5f) < 1.0f / 256.0f)
        return std::nullopt;
    return std::ceil(p - 0.5f) / scale;
}

/** Whether a row's picture shows only what its key names: rows showing
    other tracks, a recording, a preview or lanes of their own are painted. */
bool row_keepable(const AreaPaint& a, const Track& track) {
    // What stays: clips, crossfades and the texts inside clips.
    if (track.show_takes || lanes_height(track) != 0.0f || track.kind == TrackKind::Vca)
        return false;
    if (track.clips.empty() && Project::routed_into(a.project.tracks, track.id).size() > 1)
        return false;
    if (a.recording && std::find(a.document.recording->tracks.begin(), a.document.recording->tracks.end(),
                                 track.id) != a.document.recording->tracks.end())
        return false;
    return std::none_of(track.clips.begin(), track.clips.end(),
                        [](const Clip& clip) { return !clip.automation.empty(); });
}

/** The rows to keep as pictures, top to bottom: none unless every row in
    view can be (then the area paints as it always did). */
std::vector<Lane> kept_lanes(const AreaPaint& a) {
    std::vector<Lane> lanes;
    const TimelineView& view = a.view;
    if (view.preview_project || !a.previews.empty() || view.gesture_active)
        return lanes;
    const Rect area = a.g.area;
    const float scale = ImGui::GetCurrentContext() != nullptr ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
    const auto left = pixel_edge(area.min.x, scale);
    const auto right = pixel_edge(area.max.x, scale);
    // What the area's clip lets through, rounded as the back-end rounds it.
    const Rect shown = editors::clip_pixels(area);

    // The backgrounds must cover every column the area's clip lets through.
    if (!left || !right || shown.min.x != *left || shown.max.x != *right)
        return lanes;

    thread_local Follower<Track> tracks;
    thread_local ValueFollower<TempoMap> tempo;
    thread_local ValueFollower<std::map<std::uint64_t, Source>> sources;
    thread_local ValueFollower<editors::Visuals> looks;
    std::uint64_t common = editors::key_mix(0, tempo.of(a.project.tempo));
    common = editors::key_mix(common, sources.of(a.project.sources));
    common = editors::key_mix(common, looks.of(a.visuals));
    common = editors::key_mix(common, a.project.sample_rate);
    common = editors::key_mix(common, std::hash<std::string>{}(a.document.path ? a.document.path->string() : ""));
    common = editors::key_mix(common, a.document.media_pool ? a.document.media_pool->revision() : 0);
    const auto range_key = [](const std::optional<SampleRange>& r) {
        return r ? editors::key_mix(r->first, r->second) : 0;
    };
    common = editors::key_mix(common, range_key(a.project.loop_range));
    common = editors::key_mix(common, a.project.loop_off);
    common = editors::key_mix(common, range_key(a.project.punch_range));
    common = editors::key_mix(common, bits(view.scroll_samples));
    common = editors::key_mix(common, bits(view.samples_per_pixel));
    const timeline::ClipPaint clip_view = timeline::clip_paint_of(view);
    common = editors::key_mix(common, bits(clip_view.wave.zoom));
    common = editors::key_mix(common, static_cast<std::uint64_t>(clip_view.wave.scale) * 8 +
                                          clip_view.wave.spectral * 4 + clip_view.wave.merged * 2 + clip_view.wave.fit);
    for (float v : { area.min.x, area.min.y, area.max.x, area.max.y })
        common = editors::key_mix(common, bits(v));

    for (std::size_t i = 0; i < view.rows.size(); ++i) {
        const auto place = row_place(a, i);
        if (!place)
            continue;
        const Track& track = *place->track;
        if (!row_keepable(a, track) || row_fill(a, *place).a != 255)
            return {};
        const auto top = pixel_edge(place->top, scale);
        const auto bottom = pixel_edge(place->top + place->full, scale);
        if (!top || !bottom)
            return {};
        Lane lane{ *place, { { *left, std::max(*top, shown.min.y) }, { *right, std::min(*bottom, shown.max.y) } }, 0 };
        // Texts are cut to the area's own rectangle, not to the rows its
        // clip lets through: where those differ at a lane's edge and its
        // texts (inside its clips) reach a row its picture would not hold,
        // it is painted in place.
        const float texts_top = std::max(place->top + 2.0f, area.min.y);
        const float texts_bottom = std::min(place->bottom - 2.0f, area.max.y);
        lane.direct = std::ceil(texts_top * scale - 0.5f) / scale < shown.min.y ||
                      std::ceil(texts_bottom * scale - 0.5f) / scale > shown.max.y;
        if (lane.rect.height() <= 0.0f)
            continue;
        std::uint64_t key = editors::key_mix(common, tracks.of(track.id, a.project.tracks[view.rows[i].track_index]));
        key = editors::key_mix(key, track.id);
        key = editors::key_mix(key, bits(place->top));
        key = editors::key_mix(key, bits(place->full));
        key = editors::key_mix(key, bits(view.row_heights[i]));
        const Rgba fill = row_fill(a, *place);
        key = editors::key_mix(key, (std::uint64_t{ fill.r } << 24) | (std::uint64_t{ fill.g } << 16) |
                                        (std::uint64_t{ fill.b } << 8) | fill.a);
        for (const Clip& clip : track.clips) {
            const auto rect = clip_rect_in(a, *place, clip);
            if (!rect)
                continue;
            if (std::find(view.selected_clips.begin(), view.selected_clips.end(), clip.id) != view.selected_clips.end())
                key = editors::key_mix(key, clip.id * 2);
            if (a.frame.pointer && rect->contains(*a.frame.pointer))
                key = editors::key_mix(key, clip.id * 2 + 1);
        }
        lane.key = key;
        lanes.push_back(lane);
    }
    return lanes;
}

/** Whether the lanes follow each other without a gap from the area's top
    down, so that what lies under them need not be painted. */
bool lanes_cover_top(const std::vector<Lane>& lanes, Rect area) {
    if (lanes.empty() || lanes.front().rect.min.y > editors::clip_pixels(area).min.y)
        return false;
    for (std::size_t i = 1; i < lanes.size(); ++i)
        if (lanes[i].rect.min.y != lanes[i - 1].rect.max.y)
            return false;
    return true;
}

} // namespace

timeline::ClipPaint timeline::clip_paint_of(const TimelineView& view) {
    ClipPaint paint;
    paint.samples_per_pixel = view.samples_per_pixel;
    paint.wave.scale = static_cast<WaveScale>(view.wave_view.scale);
    paint.wave.spectral = view.wave_view.spectral;
    paint.wave.merged = view.wave_view.merged;
    paint.wave.fit = view.wave_view.fit;
    paint.wave.zoom = view.waveform_zoom;
    return paint;
}

Rgba take_color(std::size_t k, const Playlist& take) noexcept {
    if (take.name == "Before recording")
        return Rgba::rgb(150, 150, 150);
    return k_take_colors[k % k_take_colors.size()];
}

std::string range_readout(const Project& project, std::uint64_t start, std::uint64_t end) {
    const TempoMap& tempo = project.tempo;
    const double b0 = tempo.sample_to_beat(start, project.sample_rate);
    const double b1 = tempo.sample_to_beat(end, project.sample_rate);
    const double seconds = static_cast<double>(end >= start ? end - start : 0) / project.sample_rate;
    return editors::fill_placeholders(editors::tr("{start} \u2192 {end}   {seconds} s, {beats} beats"),
                                      { { "start", musical(tempo, b0) },
                                        { "end", musical(tempo, b1) },
                                        { "seconds", editors::decimal_text(seconds, 2) },
                                        { "beats", short_decimal(b1 - b0) } });
}

std::optional<HoveredClip> paint_track_area(const TimelineView& view, Painter& painter, const Document& document,
                                            const Project& project, const TrackAreaFrame& frame,
                                            const editors::Visuals& visuals) {
    const Rect area = frame.clip_area;
    const Geometry g{ view, area };
    Painter clipped = painter.with_clip_rect(area);

    // The recorder's growing takes, read once per frame without waiting: a
    // busy recorder thread costs the live level one frame, never the canvas.
    std::vector<engine::LiveTake> live;
    const bool recording = document.recording.has_value() && !document.recording->stopping;
    if (recording && document.recording->recorder)
        (void)document.recording->recorder->try_live_takes(live);
    // The open Strip Silence dialog's analysis, drawn over its clips.
    const auto previews = silence_previews(view.processing.strip_silence);
    const AreaPaint paint{ view, document, project, frame, visuals, g, previews, live, recording };

    // Rows of still content are kept as pictures where the window can keep
    // them; a picture shows exactly what painting its row in this order
    // shows, the rows' contents never reaching into each other. A row that
    // cannot be kept is painted in its place.
    const std::vector<Lane> lanes = editors::keeps_layers(clipped) ? kept_lanes(paint) : std::vector<Lane>{};
    if (!lanes.empty()) {
        // What no lane covers is painted as the whole area would be.
        const Rect shown = editors::clip_pixels(area);
        if (!lanes_cover_top(lanes, area))
            paint_underlay(clipped, paint);
        else if (lanes.back().rect.max.y < shown.max.y)
            paint_underlay_in(clipped, paint, { { area.min.x, lanes.back().rect.max.y }, { area.max.x, shown.max.y } });
        for (const Lane& lane : lanes) {
            const auto picture = lane.direct ? std::nullopt : editors::find_layer(clipped, lane.key, lane.rect);
            if (!picture) {
                // Painted in place, the grid and bands only over its rows.
                paint_row_ground(clipped, paint, lane.place);
                paint_underlay_in(clipped, paint, { { area.min.x, lane.rect.min.y }, { area.max.x, lane.rect.max.y } });
                paint_row(clipped, paint, lane.place);
                continue;
            }
            if (picture->paint != nullptr) {
                Painter into = editors::layer_painter(clipped, *picture);
                paint_row_ground(into, paint, lane.place);
                paint_underlay(into, paint);
                paint_row(into, paint, lane.place);
            }
            editors::show_layer(clipped, *picture, lane.rect);
        }
    } else {
        // 1. Row backgrounds.
        for (std::size_t i = 0; i < view.rows.size(); ++i)
            if (const auto place = row_place(paint, i))
                paint_row_ground(clipped, paint, *place);
        // 2-4. Grid, the shadow under the ruler, loop and punch bands.
        paint_underlay(clipped, paint);
        // 5. The rows.
        for (std::size_t i = 0; i < view.rows.size(); ++i)
            if (const auto place = row_place(paint, i))
                paint_row(clipped, paint, *place);
    }
    const std::optional<HoveredClip> hovered = hovered_clip(paint);

    // 6. The hovered clip's handles, in their hovered form.
    if (hovered) {
        if (const Clip* clip = project.clip(hovered->clip))
            timeline::paint_clip_handles(clipped, hovered->rect, *clip, true, view.samples_per_pixel);
    }

    // 7. Playhead, from the ruler's bottom down.
    Painter below_ruler = painter.with_clip_rect({ { area.min.x, frame.ruler.min.y }, area.max });
    paint_playhead(below_ruler, area, frame.ruler, g.x_of(static_cast<double>(frame.playhead)));

    // 8. The range.
    if (view.range)
        paint_range(clipped, g, view, project, *view.range);
    return hovered;
}

namespace {

SampleRange span_of(const TimeRange& r) { return { r.start, r.end }; }
SampleRange span_of(const SampleRange& r) { return r; }
bool counts(const TimeRange& r) { return r.counts(); }
bool counts(const SampleRange& r) { return r.first < r.second; }
void set_span(TimeRange& r, SampleRange s) {
    r.start = s.first;
    r.end = s.second;
}
void set_span(SampleRange& r, SampleRange s) { r = s; }

template <class Range>
void follow_loop(std::optional<Range>& range, LoopLink& link, Document& document) {
    const std::optional<SampleRange> loop = document.project().loop_range;
    const auto set_loop = [&](std::optional<SampleRange> value) {
        document.history.change_without_step([&](Project& p) { p.loop_range = value; });
    };
    const std::optional<SampleRange> span = range ? std::optional<SampleRange>(span_of(*range)) : std::nullopt;

    if (range && counts(*range)) {
        if (!(link.linked && link.seen_range == span)) {
            if (loop != span)
                set_loop(span);
            link.linked = true;
            link.seen_range = span;
            link.seen_loop = span;
            return;
        }
    } else if (link.linked) {
        if (loop) {
            if (loop == link.seen_loop)
                set_loop(std::nullopt);
            link.linked = false;
            link.seen_loop = document.project().loop_range;
            link.seen_range = span;
        } else {
            link.linked = false;
            link.seen_loop.reset();
            link.seen_range = span;
        }
        return;
    }

    // The loop changed elsewhere: the range follows it.
    if (loop == link.seen_loop)
        return;
    if (loop) {
        if (range) {
            set_span(*range, *loop);
            link.linked = true;
        } else {
            link.linked = false;
        }
    } else {
        range.reset();
        link.linked = false;
    }
    link.seen_range = loop;
    link.seen_loop = loop;
}

} // namespace

void link_range_and_loop(TimelineView& view, Document& document) {
    if (view.gesture_active || view.gesture)
        return;
    follow_loop(view.range, view.loop_link, document);
}

void link_range_and_loop(std::optional<SampleRange>& range, LoopLink& link, Document& document) {
    follow_loop(range, link, document);
}

} // namespace orvella::ui
