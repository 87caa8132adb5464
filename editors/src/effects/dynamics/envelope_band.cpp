#include "effects/dynamics/envelope_band.hpp"

#include <algorithm>
#include <cstdint>

namespace orvella::editors {

std::vector<Vec2> envelope_points(const DynamicsHistory& history, float x_origin, float step, float half_height,
                                  EnvelopeLevel level) {
    const std::size_t field = level == EnvelopeLevel::input ? 1 : 2;
    std::vector<Vec2> points;
    points.reserve(history.size());
    float x = x_origin;
    for (const std::array<float, 3>& entry : history) {
        points.push_back({x, std::clamp((entry[field] + 48.0f) / 48.0f, 0.0f, 1.0f) * half_height});
        x += step;
    }
    return points;
}

Mesh paint_envelope_band(std::span<const Vec2> points, Rgba color, float centre_y) {
    Mesh mesh;
    if (points.size() < 2) {
        return mesh;
    }
    mesh.vertices.reserve((points.size() - 1) * 4);
    mesh.indices.reserve((points.size() - 1) * 6);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Vec2 a = points[i];
        const Vec2 b = points[i + 1];
        const auto k = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({{a.x, centre_y - a.y}, color});
        mesh.vertices.push_back({{b.x, centre_y - b.y}, color});
        mesh.vertices.push_back({{b.x, centre_y + b.y}, color});
        mesh.vertices.push_back({{a.x, centre_y + a.y}, color});
        for (const std::uint32_t j : {0u, 1u, 2u, 0u, 2u, 3u}) {
            mesh.indices.push_back(k + j);
        }
    }
    return mesh;
}

} // namespace orvella::editors
