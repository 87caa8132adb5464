// What lies under the pointer on the timeline: clip zones, overlaps,
// markers and the edges of the time range, and the cursor each shows.
#include "orvella/ui/timeline/gestures/gestures.hpp"

#include "timeline/gestures/edit_functions.hpp"

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::ui {

using editors::CursorIcon;
using editors::Rect;
using editors::Vec2;

// Works in double until the final saturation, because a float cannot hold large sample counts
// exactly. With left 100, 50 samples per pixel and a scroll of 1000, x = 120 gives 20 * 50 + 1000
// = 2000.
std::uint64_t ViewMapping::time_at(float x) const noexcept {
    return saturate_u64((static_cast<double>(x) - static_cast<double>(left)) * samples_per_pixel + scroll_samples);
}

// The inverse of time_at: 2000 maps back to 100 + (2000 - 1000) / 50 = 120. The scroll is
// subtracted in double before narrowing to float, so precision is kept for times far into the
// project. samples_per_pixel is a divisor and must not be zero.
float ViewMapping::x_of(std::uint64_t t) const noexcept {
    return left + static_cast<float>((static_cast<double>(t) - scroll_samples) / samples_per_pixel);
}

// The rectangle is not cut to the canvas, so a partly scrolled-out clip keeps its true edges and
// the zones measured from them stay in place.
Rect clip_rect(const ViewMapping& mapping, const Clip& clip, float row_top, float row_height) noexcept {
    return { { mapping.x_of(clip.start), row_top }, { mapping.x_of(clip.end()), row_top + row_height } };
}

std::optional<HoveredClip> clip_at(const TimelineView& view, const Project& project, Rect canvas, Vec2 pointer) {
    if (!canvas.contains(pointer))
        return std::nullopt;
    const ViewMapping mapping{ view.scroll_samples, view.samples_per_pixel, canvas.min.x };
    // A row without an entry in row_tops has no position and is not tested; one without an entry
    // in row_heights falls back to the common track height.
    for (std::size_t r = 0; r < view.rows.size() && r < view.row_tops.size(); ++r) {
        const float top = canvas.min.y + view.row_tops[r] - view.scroll_y;
        const float height = r < view.row_heights.size() ? view.row_heights[r] : view.track_height;
        // Top inclusive, bottom exclusive, so a pointer on the border of two touching rows belongs
        // to the lower one.
        if (pointer.y < top || pointer.y >= top + height)
            continue;
        if (view.rows[r].track_index >= project.tracks.size())
            return std::nullopt;
        const Track& track = project.tracks[view.rows[r].track_index].get();
        // Later clips are drawn over earlier ones, so they are hit first.
        for (auto it = track.clips.rbegin(); it != track.clips.rend(); ++it) {
            const Rect rect = clip_rect(mapping, *it, top, height);
            if (pointer.x >= rect.min.x && pointer.x < rect.max.x)
                return HoveredClip{ it->id, track.id, rect };
        }
        // The row under the pointer settles the result: a gap between its clips means no hit, and
        // later rows are not searched.
        return std::nullopt;
    }
    return std::nullopt;
}

// Zones overlap, so the order of the tests is the priority: slip, fade-shape handles, the top
// band, the trim edges, then the body. Moving a test changes which gesture wins at shared pixels.
// The clip is looked up again by id, and one no longer in the project gives an empty zone.
ClipZone clip_hit_zone(const std::optional<HoveredClip>& hovered, const Project& project, double samples_per_pixel,
                       GestureKeys keys, Vec2 pointer) {
    ClipZone zone;
    if (!hovered)
        return zone;
    const Clip* clip = project.clip(hovered->clip);
    if (clip == nullptr)
        return zone;
    zone.clip = clip->id;
    const Rect r = hovered->rect;
    const float h = r.height();
    const float x = pointer.x;
    const float y = pointer.y;
    const float spp = samples_per_pixel > 0.0 ? static_cast<float>(samples_per_pixel) : 1.0f;
    // Fades are stored in samples and compared in pixels here: 4800 samples at 100 per pixel are
    // 48 pixels.
    const float fade_in = static_cast<float>(clip->fade_in) / spp;
    const float fade_out = static_cast<float>(clip->fade_out) / spp;
    auto give = [&](GestureKind kind, std::uint8_t flag = 0) {
        zone.kind = static_cast<std::uint8_t>(kind);
        zone.flag = flag;
        return zone;
    };

    // The outer 6 pixels on each side are left out, so with Ctrl and Alt held the edges still
    // reach the tests below.
    if (r.min.x + 6.0f <= x && x <= r.max.x - 6.0f && keys.ctrl && keys.alt)
        return give(GestureKind::SlipContent);

    // Fade-shape handles: only where the fade and the clip leave room for one.
    constexpr float k_min_fade_points = 15.999999523f;
    if (h >= 30.0f) {
        // A circle of 7 pixels around the handle, with m measured upwards from the clip's bottom.
        // For a bottom at 300, a height of 60 and m = 0.5, the handle's centre lies at y = 270.
        auto near = [&](float hx, float m) {
            const float ddx = x - hx;
            const float ddy = y - (r.max.y - m * h);
            return std::sqrt(ddx * ddx + ddy * ddy) < 7.0f;
        };
        const bool in_handle =
            fade_in >= k_min_fade_points && near(r.min.x + fade_in / 2.0f, fade_midpoint(clip->fade_shape));
        // A fade-out without a shape of its own shares the fade-in's shape.
        const bool out_handle =
            fade_out >= k_min_fade_points &&
            near(r.max.x - fade_out / 2.0f, fade_midpoint(clip->fade_out_shape.value_or(clip->fade_shape)));
        // The flag tells the fades apart, 1 for the fade-in and 0 for the fade-out; if both
        // handles are within reach, the fade-in wins.
        if (in_handle || out_handle) {
            zone.clip_top = r.min.y;
            zone.clip_height = h;
            return give(GestureKind::FadeShapeDrag, in_handle ? 1 : 0);
        }
    }

    // In the top 12 pixels each fade grip reaches 10 pixels past its fade, so a clip with no fade
    // can still be given one. These grips also cover the trim edges there, and on a narrow clip
    // where both meet the fade-in is taken.
    if (y < r.min.y + 12.0f) {
        if (x < r.min.x + fade_in + 10.0f)
            return give(GestureKind::FadeIn);
        if (x > r.max.x - fade_out - 10.0f)
            return give(GestureKind::FadeOut);
        // The width limit keeps the gain handle clear of the fade grips when there are no fades:
        // at 48 pixels they take 10 on each side, leaving 28 for the handle's 18.
        if (r.width() >= 48.0f && std::abs(x - (r.min.x + r.max.x) / 2.0f) < 9.0f)
            return give(GestureKind::ClipGain);
    }
    if (x < r.min.x + 6.0f)
        return give(GestureKind::TrimStart);
    if (x > r.max.x - 6.0f)
        return give(keys.alt && !clip->is_midi() ? GestureKind::Stretch : GestureKind::TrimEnd);
    if (keys.ctrl)
        return give(GestureKind::ClipGain);
    return give(GestureKind::MoveClips, keys.alt ? 1 : 0);
}

// Looks at each pair of neighbouring clips on the hovered clip's track, in stored order, and
// returns the first overlap that is hit. The last value of the result depends on the kind: the
// overlap's length for CrossfadeLength, the left clip's end for MoveCrossfade.
CrossfadeHit crossfade_hit(const std::optional<HoveredClip>& hovered, TimelineTool tool, const Project& project,
                           const ViewMapping& mapping, Vec2 pointer) {
    CrossfadeHit none;
    if (tool != TimelineTool::Smart || !hovered)
        return none;
    const Track* track = project.track(hovered->track);
    if (track == nullptr || track->clips.size() < 2)
        return none;
    const bool top_band = pointer.y <= hovered->rect.min.y + 12.0f;
    const auto& clips = track->clips;
    for (std::size_t i = 0; i + 1 < clips.size(); ++i) {
        const Clip& left = clips[i];
        const Clip& right = clips[i + 1];
        // Clips that merely touch have no crossfade. This check also keeps the unsigned
        // subtraction below from wrapping.
        if (left.end() <= right.start)
            continue;
        const float xs = mapping.x_of(right.start);
        const float xe = mapping.x_of(left.end());
        // In the top band a very short overlap can still be grabbed: from x = 300 to 306 the
        // centre is 303, so a pointer at 296 hits. Below the band the overlap must be at least 10
        // pixels wide, and 2 pixels at each end are left out.
        if (top_band) {
            if (std::abs(pointer.x - (xs + xe) / 2.0f) < 8.0f || (xs < pointer.x && pointer.x < xe))
                return { static_cast<std::uint8_t>(GestureKind::CrossfadeLength), left.id, right.id,
                         left.end() - right.start };
        } else if (xe - xs >= 10.0f && xs + 2.0f < pointer.x && pointer.x < xe - 2.0f) {
            return { static_cast<std::uint8_t>(GestureKind::MoveCrossfade), left.id, right.id, left.end() };
        }
    }
    return none;
}

std::optional<std::uint64_t> marker_hit(Rect ruler, const Project& project, const ViewMapping& mapping, Vec2 pointer,
                                        const editors::FontTable* fonts) {
    if (!ruler.contains(pointer) || pointer.y < ruler.min.y + 10.0f)
        return std::nullopt;
    const auto& markers = project.markers;
    // The area around each marker's position is tried for all markers before any name, so a name
    // cannot take a hit from it. Both passes run backwards, so the marker stored later wins where
    // two overlap.
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        const float mx = mapping.x_of(it->position);
        if (pointer.x >= mx - 4.0f && pointer.x <= mx + 10.0f)
            return it->id;
    }
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        const float mx = mapping.x_of(it->position);
        const float name_width =
            fonts != nullptr ? fonts->text_size(it->name, editors::FontId{ editors::proportional_family, 10.0f }).x
                             : 0.0f;
        // A name 20 pixels wide is hit up to 32 pixels right of its marker; without fonts the
        // reach is 12.
        if (pointer.x >= mx && pointer.x <= mx + 12.0f + name_width)
            return it->id;
    }
    return std::nullopt;
}

// Returns the edge that stays fixed, not the one grabbed. With the start at x = 100, the end at
// 300 and the pointer at 297, the end is nearer and the start is returned. The pointer must also
// be over a row whose track belongs to the range.
std::optional<std::uint64_t> range_edge_anchor(const TimelineView& view, const Project& project, Rect canvas,
                                               const ViewMapping& mapping, Vec2 pointer) {
    if (!view.range || !view.range->counts())
        return std::nullopt;
    bool inside_rows = false;
    for (std::size_t r = 0; r < view.rows.size() && r < view.row_tops.size(); ++r) {
        const std::size_t index = view.rows[r].track_index;
        if (index >= project.tracks.size())
            continue;
        const auto& ids = view.range->tracks;
        if (std::find(ids.begin(), ids.end(), project.tracks[index]->id) == ids.end())
            continue;
        const float top = canvas.min.y + view.row_tops[r] - view.scroll_y;
        const float height = r < view.row_heights.size() ? view.row_heights[r] : view.track_height;
        if (pointer.y >= top && pointer.y < top + height)
            inside_rows = true;
    }
    if (!inside_rows)
        return std::nullopt;
    const float ds = std::abs(pointer.x - mapping.x_of(view.range->start));
    const float de = std::abs(pointer.x - mapping.x_of(view.range->end));
    if (ds > 5.0f && de > 5.0f)
        return std::nullopt;
    // The nearer edge moves; the farther one stays as the anchor.
    return de < ds ? view.range->start : (ds < de ? view.range->end : view.range->start);
}

// The tests run from the most specific target to the general one, so a range edge beats a
// crossfade and a crossfade beats the clip zone beneath it.
CursorIcon canvas_cursor(bool near_range_edge, const CrossfadeHit& crossfade, const ClipZone& zone, TimelineTool tool,
                         const std::optional<HoveredClip>& hovered, Vec2 pointer) noexcept {
    if (near_range_edge)
        return CursorIcon::ResizeHorizontal;
    if (crossfade.kind == static_cast<std::uint8_t>(GestureKind::MoveCrossfade))
        return CursorIcon::Move;
    if (crossfade.kind == static_cast<std::uint8_t>(GestureKind::CrossfadeLength))
        return CursorIcon::ResizeHorizontal;
    if (zone.kind == static_cast<std::uint8_t>(GestureKind::FadeShapeDrag))
        return CursorIcon::ResizeVertical;
    if (!zone.hit())
        return tool == TimelineTool::Smart || tool == TimelineTool::Range ? CursorIcon::Text : CursorIcon::Default;
    // Tested before the tool switch, so this cursor shows whichever tool is active.
    if (zone.kind == static_cast<std::uint8_t>(GestureKind::SlipContent))
        return CursorIcon::AllScroll;
    // Smart alone goes on to the cursors per zone; the other listed tools return one cursor for
    // the whole clip.
    switch (tool) {
    case TimelineTool::Smart:
        break;
    case TimelineTool::Range: return CursorIcon::Text;
    case TimelineTool::Split: return CursorIcon::Crosshair;
    case TimelineTool::Erase:
    case TimelineTool::Mute: return CursorIcon::PointingHand;
    }
    switch (static_cast<GestureKind>(zone.kind)) {
    case GestureKind::MoveClips: {
        if (zone.flag != 0)
            return CursorIcon::Copy;
        if (hovered) {
            const Rect r = hovered->rect;
            // On a clip at least 56 pixels high, a strip of the upper half shows the text cursor:
            // with the top at 100 and a height of 60, between y = 114 and 130.
            if (pointer.y > r.min.y + 14.0f && r.height() >= 56.0f && pointer.y < r.center().y)
                return CursorIcon::Text;
        }
        return CursorIcon::Grab;
    }
    case GestureKind::Stretch: return CursorIcon::ResizeColumn;
    case GestureKind::FadeIn:
    case GestureKind::FadeOut: return CursorIcon::ResizeNwSe;
    case GestureKind::ClipGain: return CursorIcon::ResizeVertical;
    case GestureKind::TrimStart:
    case GestureKind::TrimEnd: return CursorIcon::ResizeHorizontal;
    default: return CursorIcon::Default;
    }
}

} // namespace orvella::ui
