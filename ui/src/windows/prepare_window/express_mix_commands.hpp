#pragma once
/** What can be done to an applied Express Mix from outside its window:
    bypass it, turn it back on, remove it, each as one undo step.  [ui] */

#include "orvella/core/history.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace orvella::ui {

/** Whether any id names a track with a preparation record. */
bool any_express_mix(const Project& project, const std::vector<std::uint64_t>& track_ids);
/** Whether any id names a track whose preparation is bypassed now. */
bool any_express_mix_bypassed(const Project& project, const std::vector<std::uint64_t>& track_ids);

/** Bypasses the Express Mix of the tracks (true) or turns it back on.  [ui] */
void set_express_mix_bypass(History& history, const std::vector<std::uint64_t>& track_ids, bool bypass);
/** Removes the Express Mix of the tracks and the space returns nothing
    sends to any more.  [ui] */
void remove_express_mix(History& history, const std::vector<std::uint64_t>& track_ids);

/** The heading of a mixer strip's Express Mix submenu: the strip's track by
    name for fewer than two ids, else the number of tracks.  [ui] */
std::string express_mix_submenu_heading(const Project& project, std::uint64_t strip_track,
                                        const std::vector<std::uint64_t>& track_ids);

} // namespace orvella::ui
