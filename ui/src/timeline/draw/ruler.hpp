#pragma once
// The ruler above the tracks: bars and beats at any zoom, the loop and punch
// ranges, the view's selected range and the markers. Paints only; keeps
// nothing between frames.  [ui]

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/visuals.hpp>

#include <cstdint>
#include <optional>
#include <utility>

namespace orvella::ui::timeline {

/** Where samples lie on screen: x = origin_x + (s − scroll) / samples_per_pixel. */
struct TimeMapping {
    double scroll = 0.0;
    double samples_per_pixel = 400.0;
    float origin_x = 0.0f;

    float x_of(double sample) const noexcept {
        return origin_x + static_cast<float>((sample - scroll) / samples_per_pixel);
    }
    /** The sample under screen x, never before 0. */
    double sample_at(float x) const noexcept;
};

/** The most beats the ruler and the grid visit in one frame. */
inline constexpr std::uint64_t k_max_beats_per_frame = 4000;

/** The smallest bar step 1, 2, 4, … 4096 that keeps bars `bar_width`
    points wide at least `min_gap` apart (4096 when none does). */
std::uint32_t bar_step(float bar_width, float min_gap) noexcept;

void paint_ruler(editors::Painter& painter, editors::Rect rect, const Project& project,
                 const TimeMapping& time, const editors::Visuals& visuals,
                 std::optional<std::pair<std::uint64_t, std::uint64_t>> selected_range = std::nullopt);

} // namespace orvella::ui::timeline
