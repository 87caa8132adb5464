#pragma once
// A small local version of the drum pattern functions that the drum
// sequencer owns: enough for a trimmed drum clip to grow its pattern. It
// recognises a drum clip (notes and a variation list), finds its step grid
// and repeats its bars; swing is not detected, since the repeated hits keep
// their own timing. It gives way when the drum sequencer lands.  [ui]

#include <orvella/core/project.hpp>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace orvella::ui::drum_stand_in {

/** The step grid of a drum clip. */
struct DrumGrid {
    std::uint64_t offset = 0;       ///< the clip's offset: where step 0 lies on its content time line
    std::uint64_t step_samples = 1; ///< a quarter of the beat at the clip's start, at least 1
    std::uint64_t steps = 0;        ///< steps the clip's length covers, rounded up
    std::uint64_t pattern_bars = 0; ///< bars of 16 steps the pattern has (its variation list)
};

/** Nothing unless the clip holds notes and a non-empty variation list.  [ui] */
std::optional<DrumGrid> drum_clip_grid(const Project& project, const Clip& clip);

/** The clip's notes and variations repeated bar by bar over `bars` bars;
    notes at or past the pattern's end are replaced.  [ui] */
std::pair<NoteList, std::vector<std::uint8_t>> extend_drum_pattern(const Clip& clip, const DrumGrid& grid,
                                                                   std::uint64_t bars);

/** Every drum clip of the main lanes whose length runs past its pattern
    gets its pattern extended over the bars its length covers.  [ui] */
void extend_drum_patterns(Project& project);

} // namespace orvella::ui::drum_stand_in
