#pragma once
/** Per-track values that settings spanning several tracks produce for the
    engine: the solo state (which tracks stay audible, which keep only their
    sends) and the combined volume curve of a track and its VCA. Pure
    functions of the project, run on the interface thread at every graph
    update.  [ui] */

#include "orvella/core/automation_lane.hpp"
#include "orvella/core/project.hpp"

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

namespace orvella::engine {

struct SoloState {
    std::unordered_set<std::uint64_t> audible;
    std::unordered_set<std::uint64_t> send_only;

    /** True when the track is audible or send-only.  [ui] */
    bool contains(std::uint64_t track_id) const;
};

/** None when nothing is soloed (directly or through a soloed VCA).  [ui] */
std::optional<SoloState> solo_state(const Project& project);

/** One linear curve from a track's own volume lane (optional) and its VCA's
    lane: the merged point times, curved segments sampled every `step`
    samples, each value own + vca (own missing: `default_value`).  [ui] */
std::vector<AutomationPoint> automation_points_for_engine(const std::vector<AutomationPoint>* own,
                                                          const std::vector<AutomationPoint>& vca,
                                                          std::uint64_t step, float default_value);

} // namespace orvella::engine
