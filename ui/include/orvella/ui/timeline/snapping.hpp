#pragma once
/** Snapping of time positions for the timeline and the editors opened from
    it: a tab's editing settings, and the snap context that one frame or one
    pointer gesture builds from them.

    Magnetic targets (clip edges, markers, the playhead) pull a position from
    within nine pixels of the current zoom; only when none is that close does
    the musical grid apply. A context refers to the settings and the project
    it was built from and owns only its candidate list, so it must not outlive
    them. All positions are sample positions at the project's rate.

    Threads: [ui]; the functions are pure apart from `snap_span`'s record. */

#include <orvella/core/project.hpp>
#include <orvella/core/tempo_map.hpp>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace orvella::ui {

enum class EditMode : std::uint8_t { Slip = 0, Shuffle = 1, Grid = 2 };

/** Index of the grid resolution: 0 bars, then 1/2, 1/4, 1/8, 1/16, 1/32. */
using GridDivision = std::uint8_t;

/** The editing settings of one project tab. */
struct TimelineSettings {
    bool snap = false;
    bool grid = true;
    bool clip_edges = true;
    bool markers = true;
    bool playhead = true;
    EditMode edit_mode = EditMode::Slip;
    GridDivision division = 2;
    friend bool operator==(const TimelineSettings&, const TimelineSettings&) = default;
};

/** What a position snapped to. */
enum class SnapKind : std::uint8_t { Grid = 0, ClipEdge = 1, Marker = 2, Playhead = 3, None = 255 };

/** The tempo-map grid a division gives (an index past 5 counts as 5).  [any] */
SnapGrid grid_of_division(GridDivision division) noexcept;

/** The pull distance in samples: nine pixels at the zoom, at least one
    sample, saturating; a zoom that is not a number gives 1.  [any] */
std::uint64_t snap_pull(double samples_per_pixel) noexcept;

struct SnapCandidate {
    std::uint64_t time = 0;
    SnapKind kind = SnapKind::None;
    friend bool operator==(const SnapCandidate&, const SnapCandidate&) = default;
};

class SnapContext {
public:
    /** Gathers the magnetic targets (only while snapping is on or the edit
        mode is Grid): the edges of every track's current-lane clips not in
        `excluded`, then the markers, then the playhead, as the settings'
        targets allow. `playhead` is already at the project's rate.  [ui] */
    SnapContext(const TimelineSettings& settings, const Project& project, std::uint64_t playhead,
                std::span<const std::uint64_t> excluded, double samples_per_pixel);

    /** The snapped position and what it snapped to; (t, None) when nothing
        applies. The nearest candidate within the pull wins, the earlier one
        on a tie; the grid applies only when none is that close.  [ui] */
    std::pair<std::uint64_t, SnapKind> snap(std::uint64_t t) const;

    /** The new start of something `length` long moved whole, so that its
        start or its end lands on a snap position: a magnetic target beats
        the grid, else the nearer end, the start on a tie. Records the choice
        in `last_time` and `last_kind`.  [ui] */
    std::uint64_t snap_span(std::uint64_t start, std::uint64_t length);

    const std::vector<SnapCandidate>& candidates() const noexcept { return candidates_; }
    std::uint64_t pull() const noexcept { return pull_; }

    std::uint64_t last_time = 0;
    SnapKind last_kind = SnapKind::None;

private:
    const TimelineSettings* settings_;
    const Project* project_;
    std::vector<SnapCandidate> candidates_;
    std::uint64_t pull_ = 1;
};

} // namespace orvella::ui
