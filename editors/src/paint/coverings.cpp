/*
 * Computes eight grey pictures from formulas and paints rectangles with them, tinted.
 * covering_picture() runs grey() for each pixel; the patterns mix sine waves, cell tests and
 * tile_noise(), which smooths the values of texture_hash() between lattice points.
 * covering_texture() passes the picture to context_texture() under the covering's name, and
 * paint_covered_rect() maps it onto a quad by position. No random source is involved, so a
 * covering gives the same picture each time.
 */
#include <orvella/editors/paint/coverings.hpp>

#include "toolkit/context_texture.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace orvella::editors {
namespace {

// The pictures follow their formulas in single precision, in the order
// written, with π as a float: any other order moves grey values.
constexpr float pi = std::numbers::pi_v<float>;

struct Material {
    std::string_view name;
    float tile_factor;
};
// Indexed by the value of Covering, so the order has to follow the enum; the names also form the
// texture keys and must stay distinct.
constexpr std::array<Material, 8> materials{{{"Tolex", 1.0f},
                                              {"Tweed", 1.8f},
                                              {"Sparkle", 2.6f},
                                              {"Basket", 1.1f},
                                              {"Diamond", 1.3f},
                                              {"Cane", 1.2f},
                                              {"Perforated", 0.8f},
                                              {"Brushed", 1.0f}}};

// A value past the last entry reads entry 7 instead of running off the table.
const Material& material(Covering c) { return materials[std::min<std::size_t>(static_cast<std::size_t>(c), 7)]; }

std::uint32_t never_negative_mod(std::int32_t v, std::uint32_t period) {
    const std::int64_t p = period;
    // The remainder takes the sign of `v`, so the period is added and the sum reduced again: -1
    // with period 48 gives 47. `period` must not be 0.
    return static_cast<std::uint32_t>(((static_cast<std::int64_t>(v) % p) + p) % p);
}

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Truncates towards zero, so a negative input gives a negative result: -1.25 gives -0.25.
float frac(float t) { return t - std::trunc(t); }

float tolex_height(float x, float y) {
    return 0.6f * tile_noise(48, 7, x, y) + 0.3f * tile_noise(96, 11, x, y) + 0.1f * tile_noise(24, 3, x, y);
}

float grey(Covering covering, int c, int r) {
    const float u = static_cast<float>(c) / 256.0f;
    const float v = static_cast<float>(r) / 256.0f;
    switch (covering) {
    case Covering::Tolex: {
        constexpr float d = 1.0f / 256.0f;
        // Height difference across two pixels; at the first column u - d is negative and the hash
        // wraps it to the far side. A flat spot gives 0.72 + 0.28 * 0.5 = 0.86.
        const float dx = tolex_height(u + d, v) - tolex_height(u - d, v);
        const float dy = tolex_height(u, v + d) - tolex_height(u, v - d);
        return 0.72f + 0.28f * std::clamp(0.5f - 6.0f * (dx + dy), 0.0f, 1.0f);
    }
    case Covering::Tweed: {
        const float n = tile_noise(64, 5, u, v);
        // Whole numbers of waves, 32 here and 96 below, fit the tile, so the stripes meet at its
        // edges. With everything at its peak the sum is 0.15 + 1.0 * 0.3 + 0.55 = 1.
        const float a = 0.3f * (0.5f * std::sin(64.0f * pi * (u + v)) + 0.5f);
        const float b = 0.4f * (0.5f * std::sin(192.0f * pi * (u - v)) + 0.5f);
        return 0.15f * n + (b + 0.6f) * a + 0.55f;
    }
    case Covering::Sparkle: {
        // A board of 128 by 128 cells; neighbouring cells take their wave from different axes,
        // half a wave to a cell.
        const bool over = (static_cast<std::int32_t>(std::trunc(128.0f * v)) % 2) !=
                          (static_cast<std::int32_t>(std::trunc(128.0f * u)) % 2);
        const float s = over ? std::fabs(std::sin(128.0f * pi * v)) : std::fabs(std::sin(128.0f * pi * u));
        const float speck = texture_hash(c, r, 21, 256) > 0.985f ? 0.35f : 0.0f;
        return std::min(0.55f + 0.4f * s + speck, 1.0f);
    }
    case Covering::Basket: {
        const float fu = frac(32.0f * u);
        const float fv = frac(32.0f * v);
        const bool same = (static_cast<std::int32_t>(std::trunc(32.0f * u)) % 2) ==
                          (static_cast<std::int32_t>(std::trunc(32.0f * v)) % 2);
        const float t = same ? fv : fu;
        const float ridge = std::fabs(std::sin(3.0f * pi * t));
        const float pillow = std::min(std::sin(pi * fu), std::sin(pi * fv));
        return (0.4f * pillow + 0.6f) * (0.45f * ridge) + 0.45f + 0.1f * tile_noise(64, 9, u, v);
    }
    case Covering::Diamond: {
        const float a = std::fabs(frac(24.0f * (u + v)) - 0.5f);
        float e = frac(24.0f * (u - v));
        // With u below v the difference is negative, and so is its fraction: -0.25 becomes 0.75.
        if (e < 0.0f) {
            e += 1.0f;
        }
        const float b = std::fabs(e - 0.5f);
        const float groove = std::max(a, b) > 0.42f ? 0.35f : 0.0f;
        return 0.7f + 0.2f * std::fabs(std::sin(160.0f * pi * u) * std::sin(160.0f * pi * v)) - groove;
    }
    case Covering::Cane: {
        const float t1 = 18.0f * u;
        const float t2 = 18.0f * (0.866f * v + 0.5f * u);
        // The 2 keeps the value positive for every u and v from 0 to 1, as frac() needs.
        const float t3 = 18.0f * (0.5f * u - 0.866f * v + 2.0f);
        int k = 0;
        for (const float t : {t1, t2, t3}) {
            k += std::fabs(frac(t) - 0.5f) < 0.18f ? 1 : 0;
        }
        return k > 0 ? 0.6f + 0.12f * static_cast<float>(k) + 0.1f * tile_noise(64, 13, u, v) : 0.15f;
    }
    case Covering::Perforated: {
        const float du = frac(40.0f * u) - 0.5f;
        const float dv = frac(40.0f * v) - 0.5f;
        const float d = std::sqrt(du * du + dv * dv);
        // Distances are in cells of 6.4 pixels: a dark hole, then a bright rim up to 0.34, then
        // the plain surface.
        if (d < 0.28f) {
            return 0.05f;
        }
        if (d < 0.34f) {
            return 0.95f;
        }
        return 0.7f + 0.1f * tile_noise(32, 17, u, v);
    }
    case Covering::Brushed: {
        // The columns span 12.8 noise cells across the tile against 256 down it, which draws the
        // noise out into long horizontal streaks.
        const float a = tile_noise_at(256, 23, u * 0.05f * 256.0f, v * 256.0f);
        const float b = tile_noise_at(128, 29, u * 0.02f * 128.0f, v * 128.0f);
        return 0.78f + 0.22f * (0.6f * a + 0.4f * b);
    }
    }
    return 0.0f;
}

} // namespace

std::string_view covering_name(Covering covering) noexcept { return material(covering).name; }

float covering_tile_factor(Covering covering) noexcept { return material(covering).tile_factor; }

float texture_hash(std::int32_t ix, std::int32_t iy, std::uint32_t seed, std::uint32_t period) noexcept {
    if (period == 0) {
        return 0.0f;
    }
    // Coordinates are reduced before mixing, so ix and ix + period hash alike and the noise
    // repeats. The products rely on unsigned wrap-around.
    const std::uint32_t a = (never_negative_mod(ix, period) * 374761393u) ^ (never_negative_mod(iy, period) * 668265263u);
    const std::uint32_t b = (a ^ seed ^ (a >> 13)) * 1274126177u;
    return static_cast<float>((b & 65535u) ^ (b >> 16)) / 65535.0f;
}

float tile_noise_at(std::uint32_t period, std::uint32_t seed, float fx, float fy) noexcept {
    // Rounding down, not towards zero, keeps the fraction between 0 and 1 for negative positions
    // too: -0.25 lies in cell -1 at 0.75.
    const float fix = std::floor(fx);
    const float fiy = std::floor(fy);
    const auto ix = static_cast<std::int32_t>(fix);
    const auto iy = static_cast<std::int32_t>(fiy);
    const float sx = smooth(fx - fix);
    const float sy = smooth(fy - fiy);
    const float h00 = texture_hash(ix, iy, seed, period);
    const float h10 = texture_hash(ix + 1, iy, seed, period);
    const float h01 = texture_hash(ix, iy + 1, seed, period);
    const float h11 = texture_hash(ix + 1, iy + 1, seed, period);
    const float top = h00 + (h10 - h00) * sx;
    const float bottom = h01 + (h11 - h01) * sx;
    return top + (bottom - top) * sy;
}

float tile_noise(std::uint32_t period, std::uint32_t seed, float x, float y) noexcept {
    const auto p = static_cast<float>(period);
    return tile_noise_at(period, seed, x * p, y * p);
}

std::vector<std::uint8_t> covering_picture(Covering covering) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(covering_size) * covering_size * 4);
    std::size_t at = 0;
    for (int r = 0; r < covering_size; ++r) {
        for (int c = 0; c < covering_size; ++c) {
            const float m = grey(covering, c, r);
            const auto g = static_cast<std::uint8_t>(std::trunc(255.0f * std::clamp(m, 0.0f, 1.0f)));
            rgba[at++] = g;
            rgba[at++] = g;
            rgba[at++] = g;
            rgba[at++] = 255;
        }
    }
    return rgba;
}

std::shared_ptr<const Texture> covering_texture(Ui& ui, Covering covering) {
    return context_texture(ui, "gear-" + std::string(covering_name(covering)), covering_size, covering_size,
                           { .linear = true, .repeat = true, .mipmaps = false },
                           [covering] { return covering_picture(covering); });
}

void paint_covered_rect(Painter& painter, Rect rect, Covering covering, Rgba tint, float scale) {
    const std::shared_ptr<const Texture> texture =
        painter.ui() != nullptr ? covering_texture(*painter.ui(), covering) : nullptr;
    const float tile = scale * 256.0f * covering_tile_factor(covering);
    Mesh mesh;
    mesh.vertices = {{rect.min, tint}, {{rect.max.x, rect.min.y}, tint}, {{rect.min.x, rect.max.y}, tint}, {rect.max, tint}};
    mesh.indices = {0, 1, 2, 2, 1, 3};
    mesh.uvs.reserve(4);
    for (const auto& v : mesh.vertices) {
        // Taken from the position and not from the rectangle's corner, so the pattern runs on
        // across neighbouring rectangles. At scale 1 Tolex has a tile of 256, so x = 512 gives u =
        // 2, which the repeating texture wraps. `scale` must not be 0.
        mesh.uvs.push_back({v.pos.x / tile, v.pos.y / tile});
    }
    // Without a texture yet (no renderer) the quad shows the tint alone.
    mesh.texture = texture ? texture->id : nullptr;
    painter.mesh(mesh);
}

} // namespace orvella::editors
