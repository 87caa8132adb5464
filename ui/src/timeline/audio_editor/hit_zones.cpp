// What lies under a point of the audio editor's canvas.

#include "timeline/audio_editor/hit_zones.hpp"

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

// Searches from the last hit back, so it needs the hits in rising order of `to`, as `hit_targets`
// returns them. The 4 points let a line be caught from just left of it: with lines at 100 and 200,
// x = 197 gives the second and 195 the first.
std::optional<std::size_t> rfind_item_left_of_x(const ToolView& tv, float x) {
    for (std::size_t i = tv.hits.size(); i-- > 0;)
        if (tv.x_of(static_cast<double>(tv.mapping.moved_to_project(tv.hits[i].to))) <= x + 4.0f)
            return i;
    return std::nullopt;
}

// The first match wins, from the smallest targets to the largest: badges, the threshold line, then
// each region's level line, pause handle and edges, then hits, and last the inside of a region. An
// empty zone means nothing was met.
Zone hit_test_zone(const ToolView& tv, float x, float y) {
    const editors::Rect& R = tv.rect;
    if (x < R.min.x || x > R.max.x || y < R.min.y || y > R.max.y)
        return {};
    for (std::size_t i = 0; i < tv.badges.size(); ++i) {
        const CanvasBadge& b = tv.badges[i];
        const float cx = 0.5f * (b.x0 + b.x1);
        const float cy = tv.body_top + 9.0f;
        // Half the badge's width plus 9 points: a badge from 10 to 30 is caught within 19 points
        // of x = 20.
        const float radius = 0.5f * (b.x1 - b.x0) + 9.0f;
        if (std::hypot(x - cx, y - cy) < radius)
            return editor_zone::Badge{ i };
    }
    if (const auto& t = tv.threshold_line)
        if (x >= t->min.x - 2.0f && x <= t->max.x + 2.0f && y >= t->min.y - 2.0f && y <= t->max.y + 2.0f)
            return editor_zone::ThresholdLine{};
    std::optional<editor_zone::Inside> inside;
    // Runs backwards, so where bands overlap the later one is asked first.
    for (std::size_t b = tv.bands.size(); b-- > 0;) {
        const Band& band = tv.bands[b];
        for (std::size_t r = 0; r < band.regions.size(); ++r) {
            const float p = tv.x_of(static_cast<double>(tv.mapping.project_sample(band.regions[r].start)));
            const float f = tv.x_of(static_cast<double>(tv.mapping.project_sample(band.regions[r].end)));
            if (x < p - 5.0f || x > f + 5.0f)
                continue;
            // A region without a recorded line height is taken to have its line at the bottom of
            // the inner area.
            const float line = b < tv.level_ys.size() && r < tv.level_ys[b].size() ? tv.level_ys[b][r] : tv.inner.max.y;
            // Tested before the edges, so close to an edge but inside the region the line wins.
            if (p < x && x < f && std::abs(y - line) < 6.0f)
                return editor_zone::LevelHandle{ b, r };
            if (band.origin == BandOrigin::Detection && band.kind == ChipKind::Background && y > tv.split - 20.0f) {
                // The middle of the visible part, so the handle stays in reach when the region
                // runs out of view: a region from -200 to 400 in a rectangle from 0 to 1000 has it
                // at 200.
                const float middle = 0.5f * (std::max(p, R.min.x) + std::min(f, R.max.x));
                if (std::abs(x - middle) < 15.0f)
                    return editor_zone::PauseHandle{ r };
            }
            // In a region so narrow that both edges are in reach, the start wins.
            if (std::abs(x - p) < 5.0f)
                return editor_zone::Edge{ b, r, true };
            if (std::abs(x - f) < 5.0f)
                return editor_zone::Edge{ b, r, false };
            // Only remembered, not returned: a handle or edge of another band, or a hit, may still
            // take the point. The first one found is kept.
            if (p < x && x < f && !inside)
                inside = editor_zone::Inside{ b, r };
        }
    }
    // A hit owns the stretch from its line to the next one, but not beyond the end of the drawn
    // clip.
    if (tv.hits_shown)
        if (const std::optional<std::size_t> hit = rfind_item_left_of_x(tv, x))
            if (x < tv.x_of(static_cast<double>(tv.drawn.start) + static_cast<double>(tv.drawn.length)))
                return editor_zone::Hit{ *hit };
    if (inside)
        return *inside;
    return {};
}

std::optional<SampleRange> segment_at(std::uint64_t frame, const PositionMapping& mapping, const Clip& clip,
                                      const Detections& detections) {
    // The order decides where spans overlap: a breath is preferred to the phrase around it, and
    // pauses come last.
    for (const std::vector<EditorSpan>* spans : { &detections.breaths, &detections.phrases, &detections.pauses })
        for (const EditorSpan& s : *spans) {
            if (!(s.start <= frame && frame < s.end))
                continue;
            // The span is cut to the clip. If nothing is left the search ends here, without trying
            // the remaining lists.
            const std::uint64_t start = std::max(mapping.project_sample(s.start), clip.start);
            const std::uint64_t end = std::min(mapping.project_sample(s.end), clip.end());
            if (end <= start)
                return std::nullopt;
            return SampleRange{ start, end };
        }
    return std::nullopt;
}

std::pair<std::uint64_t, std::uint64_t> edited_to_project(const PositionMapping& mapping, std::uint64_t edited) {
    std::uint64_t cut = 0;
    // Sums what was cut before `edited`; the cuts must be in rising order for the early exit. With
    // cuts 100 to 200 and 300 to 350, an `edited` of 320 loses 100 + 20 and gives position 200.
    for (const auto& [start, end] : mapping.plan.cuts) {
        if (edited <= start)
            break;
        cut += std::min(edited, end) - start;
    }
    const std::uint64_t position = edited - cut;
    const double sample = static_cast<double>(mapping.start) + static_cast<double>(position) * mapping.ratio -
                          static_cast<double>(mapping.offset);
    return { saturate_u64(std::max(0.0, sample)), position };
}

std::pair<std::uint64_t, double> project_to_edited(const PositionMapping& mapping, std::uint64_t sample) {
    const double x = std::max(0.0, static_cast<double>(sample) + static_cast<double>(mapping.offset) -
                                       static_cast<double>(mapping.start)) /
                     mapping.ratio;
    std::uint64_t position = saturate_u64(x);
    // Each cut is tested against the position already shifted by those before it, so their order
    // matters. With the same two cuts, position 200 becomes 300 and then 350: a point from inside
    // a cut comes back at that cut's end. `x` is returned without the cuts.
    for (const auto& [start, end] : mapping.plan.cuts)
        if (position >= start)
            position = saturating_add(position, end - start);
    return { position, x };
}

std::uint64_t project_to_source(const PositionMapping& mapping, std::uint64_t sample) {
    return mapping.source_frame(sample);
}

} // namespace orvella::ui
