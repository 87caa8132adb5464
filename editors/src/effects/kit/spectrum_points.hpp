#pragma once
// The points of a processor's 128-band spectrum (levels in dB, bands spaced
// logarithmically from 20 Hz to 20 kHz) on an editor graph whose axis runs
// from 20 Hz to 20 kHz, lightly smoothed, for the drive and reverb graphs.
//
// Threads: [any].

#include <orvella/editors/toolkit/geometry.hpp>

#include <optional>
#include <span>
#include <vector>

namespace orvella::editors {

/** 128 points, band i at 20 × 1000^((i + 0.5) / 128) Hz between `left` and
    `left + width`, −96 dB at `bottom` and +16 dB at `top` (clamped), each
    level averaged with its neighbours 1:2:1. No curve (and no allocation)
    for fewer than 128 values or when all of the first 128 lie below
    −110 dB; values past the first 128 are not read. */
std::optional<std::vector<Vec2>> spectrum_points(std::span<const float> values, float left, float width, float top,
                                                 float bottom);

} // namespace orvella::editors
