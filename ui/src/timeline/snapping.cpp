/*
 * Pulls timeline positions onto nearby clip edges, markers and the playhead, or else onto the
 * tempo grid. A SnapContext gathers its candidate times once, on construction, and each query then
 * compares against that list. snap handles one time, while snap_span snaps both ends of a span and
 * picks which end decides. The context keeps pointers to the settings and the project, so both
 * must outlive it.
 */
#include "orvella/ui/timeline/snapping.hpp"

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::ui {

namespace {

// Grid edit mode snaps even with the snap switch off.
bool snapping_active(const TimelineSettings& s) noexcept {
    return s.snap || s.edit_mode == EditMode::Grid;
}

std::uint64_t distance(std::uint64_t a, std::uint64_t b) noexcept {
    return a > b ? a - b : b - a;
}

bool magnetic(SnapKind kind) noexcept {
    return kind == SnapKind::ClipEdge || kind == SnapKind::Marker || kind == SnapKind::Playhead;
}

} // namespace

// Division 0 is a whole bar; 1 to 5 pick 2.0 down to 0.125 from the table, and larger values stay
// at 0.125. Division 3 reads index 2, a step of 0.5.
SnapGrid grid_of_division(GridDivision division) noexcept {
    static constexpr double steps[] = { 2.0, 1.0, 0.5, 0.25, 0.125 };
    if (division == 0)
        return SnapGrid::bar();
    return SnapGrid::every(steps[std::min<std::size_t>(division, 5) - 1]);
}

// The pull is nine pixels' worth of samples and at least one sample: at 100 samples per pixel it
// is 900, at 0.05 it is 1. NaN is caught first because it has no meaningful conversion to an
// integer.
std::uint64_t snap_pull(double samples_per_pixel) noexcept {
    if (std::isnan(samples_per_pixel))
        return 1;
    return saturate_u64(std::max(9.0 * samples_per_pixel, 1.0));
}

SnapContext::SnapContext(const TimelineSettings& settings, const Project& project, std::uint64_t playhead,
                         std::span<const std::uint64_t> excluded, double samples_per_pixel)
    : settings_(&settings), project_(&project), pull_(snap_pull(samples_per_pixel)) {
    if (!snapping_active(settings))
        return;
    if (settings.clip_edges) {
        for (const auto& track : project.tracks) {
            for (const auto& clip : track->clips) {
                // Excluded clips offer no edges, so a caller can keep a clip being moved from
                // snapping to itself.
                if (std::find(excluded.begin(), excluded.end(), clip.id) != excluded.end())
                    continue;
                candidates_.push_back({ clip.start, SnapKind::ClipEdge });
                candidates_.push_back({ saturating_add(clip.start, clip.length), SnapKind::ClipEdge });
            }
        }
    }
    if (settings.markers)
        for (const auto& marker : project.markers)
            candidates_.push_back({ marker.position, SnapKind::Marker });
    if (settings.playhead)
        candidates_.push_back({ playhead, SnapKind::Playhead });
}

std::pair<std::uint64_t, SnapKind> SnapContext::snap(std::uint64_t t) const {
    if (!snapping_active(*settings_))
        return { t, SnapKind::None };
    const SnapCandidate* best = nullptr;
    std::uint64_t best_distance = 0;
    for (const auto& c : candidates_) {
        const std::uint64_t d = distance(c.time, t);
        // The strict comparison lets the earlier candidate win a tie, so clip edges beat markers
        // and markers beat the playhead. With t at 10000 and a pull of 900, an edge at 9500 wins
        // over a marker at 10500.
        if (d <= pull_ && (best == nullptr || d < best_distance)) {
            best = &c;
            best_distance = d;
        }
    }
    if (best != nullptr)
        return { best->time, best->kind };
    // The grid is a fallback without a distance limit: it is asked only when no candidate lies
    // within the pull.
    if (settings_->grid || settings_->edit_mode == EditMode::Grid) {
        const std::uint64_t g = project_->tempo.snap(t, grid_of_division(settings_->division),
                                                          project_->sample_rate);
        return { g, SnapKind::Grid };
    }
    return { t, SnapKind::None };
}

std::uint64_t SnapContext::snap_span(std::uint64_t start, std::uint64_t length) {
    const std::uint64_t end = saturating_add(start, length);
    const auto a = snap(start);
    const auto b = snap(end);
    bool choose_start = true;
    // A clip edge, marker or playhead at one end outranks a mere grid line at the other, however
    // near that line is.
    if (a.second != SnapKind::None && b.second != SnapKind::None && a.second == SnapKind::Grid &&
        magnetic(b.second)) {
        choose_start = false;
    } else if (a.second != SnapKind::None && b.second != SnapKind::None && magnetic(a.second) &&
               b.second == SnapKind::Grid) {
        choose_start = true;
    } else if (b.second == SnapKind::None) {
        choose_start = true;
    } else {
        const std::uint64_t end_distance = distance(b.first, end);
        const std::uint64_t start_distance = a.second == SnapKind::None
                                                 ? std::numeric_limits<std::uint64_t>::max()
                                                 : distance(a.first, start);
        // An unsnapped start counts as infinitely far, so a snapped end wins.
        choose_start = a.second != SnapKind::None && end_distance >= start_distance;
    }
    if (choose_start) {
        last_time = a.first;
        last_kind = a.second;
        return a.first;
    }
    last_time = b.first;
    last_kind = b.second;
    // The result is a start, so the length is taken off the snapped end: length 500 with the end
    // snapped to 1600 gives 1100, while last_time stays 1600. An end snapped at or before the
    // length gives 0 instead of wrapping.
    return b.first > length ? b.first - length : 0;
}

} // namespace orvella::ui
