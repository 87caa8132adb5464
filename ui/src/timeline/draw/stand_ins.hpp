#pragma once
// Small local versions of painters that neighbouring parts of the interface
// own (the drum pattern grid and its variation letters). They
// draw the least the clip painter needs and give way when those land.  [ui]

#include <orvella/core/project.hpp>
#include <orvella/editors/painter.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui::timeline {

struct DrumClipGrid {
    double step_samples = 0.0;
    std::vector<std::uint8_t> variations{};
};

/** The pattern grid of a drum clip; none until drum clips are recognised. */
std::optional<DrumClipGrid> drum_clip_grid(const Project& project, const Clip& clip);

/** "-" for no variation, "A", "B", "Fill", then letters from "C". */
std::string variation_letter(std::uint8_t v);

} // namespace orvella::ui::timeline
