#pragma once
// The section heights every strip of one mixer pane shares, so that the
// INSERTS, SENDS and fader areas of all strips line up. Each frame measures,
// then uses: the master strip records its heights while it is drawn, the
// next frame's layout reads them (and the scroll metrics) and resets them.
// The stored layout changes only past a 1-px step, or it would flicker.  [ui]

#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/core/project.hpp"

#include <cstdint>

namespace orvella::ui {

/** The longest lists any strip shows: effects of an ordinary section
    (master and every non-VCA track, the channel strip left out), and the
    larger of the master's monitoring effects and any non-VCA track's sends. */
struct SectionRows {
    std::uint64_t inserts = 0;
    std::uint64_t sends = 0;
    friend bool operator==(const SectionRows&, const SectionRows&) = default;
};

SectionRows section_rows(const Project& project);

/** The rooms the two sections may take before their rows are counted. */
struct SectionRooms {
    float inserts = 0.0f;
    float sends = 0.0f;
    bool sends_on = false;
};

/** Works this frame's layout out of `available_height` (the pane's height
    left for the strips), the previous frame's measures and `rows`; stores
    `tall`, `strip_layout`, `fader_height` and the learnt fixed heights,
    moves the measures on to their previous values and clears the insert
    drop targets. The fader of strips that are not tall is never shorter
    than `switches_floor`, so that the switches column beside it holds all
    it shows. Returns the rooms it split, for the caller's checks.  [ui] */
SectionRooms update_strip_layout(PaneState& state, float available_height, SectionRows rows,
                                 float switches_floor = 0.0f);

} // namespace orvella::ui
