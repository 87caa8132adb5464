#include "effects/kit/spectrum_points.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace orvella::editors {

std::optional<std::vector<Vec2>> spectrum_points(std::span<const float> values, float left, float width, float top,
                                                 float bottom) {
    constexpr std::size_t bands = 128;
    if (values.size() < bands) {
        return std::nullopt;
    }
    const std::span<const float> v = values.first(bands);
    if (std::all_of(v.begin(), v.end(), [](float x) { return !(x >= -110.0f); })) {
        return std::nullopt;
    }
    std::vector<Vec2> points;
    points.reserve(bands);
    for (std::size_t i = 0; i < bands; ++i) {
        const float s = 0.25f * v[i == 0 ? 0 : i - 1] + 0.5f * v[i] + 0.25f * v[std::min<std::size_t>(i, bands - 2) + 1];
        // Band i's centre 20 × 1000^((i + 0.5) / 128) Hz on the 20 Hz to
        // 20 kHz log axis lies that same fraction of the way across.
        const float x = left + width * (static_cast<float>(i) + 0.5f) / static_cast<float>(bands);
        // A NaN band is drawn at the bottom rather than making a NaN vertex.
        const float k = std::isnan(s) ? 0.0f : std::clamp((s + 96.0f) / 112.0f, 0.0f, 1.0f);
        points.push_back({x, bottom - k * (bottom - top)});
    }
    return points;
}

} // namespace orvella::editors
