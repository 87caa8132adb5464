/*
 * Gives the timeline stateless helpers for three jobs: finding clips in a track list, choosing and
 * sampling fade shapes, and gathering media paths. The ripple compares two track lists, one from
 * the press and one after the trim, and writes only to the second. The fade helpers share one
 * table of curve middles, so a dragged height is matched against the same numbers that
 * fade_midpoint reports.
 */
#include "timeline/gestures/edit_functions.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/engine/media/media_key.hpp>
#include <orvella/engine/nodes/clip_player.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

std::vector<std::uint64_t> tracks_of_clips(std::span<const Shared<Track>> tracks,
                                           std::span<const std::uint64_t> clip_ids) {
    std::vector<std::uint64_t> out;
    for (const std::uint64_t id : clip_ids) {
        for (const auto& track : tracks) {
            const auto& clips = track->clips;
            if (std::none_of(clips.begin(), clips.end(), [&](const Clip& c) { return c.id == id; }))
                continue;
            if (std::find(out.begin(), out.end(), track->id) == out.end())
                out.push_back(track->id);
            // An id counts for the first track that holds it, and the search goes on with the next
            // id.
            break;
        }
    }
    return out;
}

namespace {

struct Found {
    const Track* track = nullptr;
    const Clip* clip = nullptr;
};

// The pointers lead into the caller's tracks and are good only as long as those stay unchanged.
Found find_clip(std::span<const Shared<Track>> tracks, std::uint64_t id) {
    for (const auto& track : tracks)
        for (const Clip& c : track->clips)
            if (c.id == id)
                return { &track.get(), &c };
    return {};
}

} // namespace

void ripple_after_trim(std::vector<Shared<Track>>& now, std::span<const Shared<Track>> before,
                       std::uint64_t clip_id) {
    const Found old_clip = find_clip(before, clip_id);
    const Found new_clip = find_clip(now, clip_id);
    if (old_clip.clip == nullptr || new_clip.clip == nullptr)
        return;
    const std::uint64_t old_end = old_clip.clip->end();
    const std::uint64_t new_end = new_clip.clip->end();
    const std::uint64_t track_id = new_clip.track->id;

    const auto old_track = std::find_if(before.begin(), before.end(),
                                        [&](const Shared<Track>& t) { return t->id == track_id; });
    if (old_track == before.end())
        return;
    // Which clips move is decided by their starts at the press, not by where they lie now. If the
    // end goes from 1000 to 1200, a clip that began at 1000 moves to 1200, while one that began at
    // 900 overlapped the trimmed clip and stays.
    std::vector<std::uint64_t> later;
    for (const Clip& c : (*old_track)->clips)
        if (c.id != clip_id && c.start >= old_end)
            later.push_back(c.id);
    if (later.empty())
        return;

    // No end check is needed, because track_id was read from `now` itself.
    const auto target =
        std::find_if(now.begin(), now.end(), [&](const Shared<Track>& t) { return t->id == track_id; });
    Track& track = track_make_mut(*target);
    for (Clip& c : track.clips) {
        if (std::find(later.begin(), later.end(), c.id) == later.end())
            continue;
        // start + (new end - old end), stopping at 0; no wrap either way.
        c.start = new_end >= old_end ? saturating_add(c.start, new_end - old_end)
                                     : saturating_sub(c.start, old_end - new_end);
    }
}

float fade_midpoint(FadeShape shape) noexcept {
    switch (shape) {
    case FadeShape::EqualPower: return 0.70710677f;
    case FadeShape::Linear: return 0.5f;
    case FadeShape::Fast: return 0.875f;
    case FadeShape::Slow: return 0.125f;
    case FadeShape::SCurve: return 0.5f;
    }
    // Reached only by a value outside the listed shapes.
    return 0.5f;
}

std::string_view fade_shape_name(FadeShape shape) noexcept {
    switch (shape) {
    case FadeShape::EqualPower: return "Equal power";
    case FadeShape::Linear: return "Linear";
    case FadeShape::Fast: return "Fast";
    case FadeShape::Slow: return "Slow";
    case FadeShape::SCurve: return "S-curve";
    }
    return "Equal power";
}

FadeShape fade_shape_from_level(float v) noexcept {
    // On a tie the strict comparison picks Slow: at 0.3125 both middles are 0.1875 away. A NaN
    // fails this and the later comparisons too, so it also ends as Slow.
    FadeShape best = std::abs(0.5f - v) < std::abs(0.125f - v) ? FadeShape::Linear : FadeShape::Slow;
    float distance = std::abs(fade_midpoint(best) - v);
    for (const FadeShape s : { FadeShape::EqualPower, FadeShape::Fast }) {
        const float d = std::abs(fade_midpoint(s) - v);
        // A later shape must be strictly nearer to win. For 0.6, Linear is 0.1 away and EqualPower
        // about 0.107, so Linear stays.
        if (d < distance) {
            best = s;
            distance = d;
        }
    }
    return best;
}

std::vector<editors::Vec2> fade_curve_points(FadeShape shape, bool fade_in, editors::Rect rect, std::int32_t first,
                                             std::int32_t last) {
    std::vector<editors::Vec2> points;
    if (last < first)
        return points;
    // The count is worked out in 64 bits, as last - first + 1 can exceed the 32-bit range. The
    // loop index is 64 bits wide for the same reason: it has to step past the largest `last`.
    points.reserve(static_cast<std::size_t>(static_cast<std::int64_t>(last) - first + 1));
    for (std::int64_t i = first; i <= last; ++i) {
        const float t = static_cast<float>(i) * 0.03125f;
        // Only the level is clamped, not x. Points with i below 0 or above 32 therefore lie beside
        // the rectangle and continue the curve at its end levels.
        const float l = std::clamp(fade_in ? t : 1.0f - t, 0.0f, 1.0f);
        points.push_back({ rect.min.x + t * rect.width(), rect.max.y - engine::fade_gain(shape, l) * rect.height() });
    }
    return points;
}

std::vector<std::string> clip_media_paths(const Document& document, std::span<const Clip> clips) {
    std::vector<std::string> out;
    // Clips without a path are skipped, so an index into the result need not match the index of
    // its clip.
    for (const Clip& clip : clips)
        if (auto path = engine::clip_media_path(document.project(), document.path, clip))
            out.push_back(std::move(*path));
    return out;
}

} // namespace orvella::ui
