/*
 * Turns the dynamics history into a mirrored band in two steps. Entries first become points of x
 * and half thickness, free of any centre, and the painting step then joins neighbouring points
 * into filled quads around the centre line it is given. The variant that returns a mesh wraps the
 * one that refills the caller's.
 */
#include "effects/dynamics/envelope_band.hpp"

#include <algorithm>
#include <cstdint>

namespace orvella::editors {

std::vector<Vec2> envelope_points(const DynamicsHistory& history, float x_origin, float step, float half_height,
                                  EnvelopeLevel level) {
    // Entries hold gain, input and output in that order, so slot 0 is never an envelope.
    const std::size_t field = level == EnvelopeLevel::input ? 1 : 2;
    std::vector<Vec2> points;
    points.reserve(history.size());
    float x = x_origin;
    for (const std::array<float, 3>& entry : history) {
        // For example -24 dB gives 24 / 48, half of the half height.
        points.push_back({x, std::clamp((entry[field] + 48.0f) / 48.0f, 0.0f, 1.0f) * half_height});
        x += step;
    }
    return points;
}

void paint_envelope_band(std::span<const Vec2> points, Rgba color, float centre_y, Mesh& into) {
    into.vertices.clear();
    into.indices.clear();
    if (points.size() < 2) {
        return;
    }
    const std::size_t pairs = points.size() - 1;
    // Quads share no vertices: three points give two quads, so 8 vertices and 12 indices.
    into.vertices.resize(pairs * 4);
    into.indices.resize(pairs * 6);
    Mesh::Vertex* v = into.vertices.data();
    std::uint32_t* index = into.indices.data();
    for (std::size_t i = 0; i < pairs; ++i) {
        const Vec2 a = points[i];
        const Vec2 b = points[i + 1];
        const auto k = static_cast<std::uint32_t>(i * 4);
        v[0] = {{a.x, centre_y - a.y}, color};
        v[1] = {{b.x, centre_y - b.y}, color};
        v[2] = {{b.x, centre_y + b.y}, color};
        v[3] = {{a.x, centre_y + a.y}, color};
        v += 4;
        index[0] = k;
        index[1] = k + 1;
        index[2] = k + 2;
        index[3] = k;
        index[4] = k + 2;
        index[5] = k + 3;
        index += 6;
    }
}

Mesh paint_envelope_band(std::span<const Vec2> points, Rgba color, float centre_y) {
    Mesh mesh;
    paint_envelope_band(points, color, centre_y, mesh);
    return mesh;
}

} // namespace orvella::editors
