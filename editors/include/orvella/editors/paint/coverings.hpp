#pragma once
// Covering materials of the hardware-look faces (amplifiers, cabinets,
// pedals, tape decks): eight greyscale pictures of 256 × 256 computed by
// formula on first use, uploaded once per toolkit context as repeating
// textures named "gear-{name}", and laid over rectangles tinted with a
// colour. The pattern is fixed to the screen, so neighbouring rectangles
// continue it and a moving rectangle slides over it.
//
// Threads: [ui] for the textures and painting; the pictures and the noise
// [any].

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace orvella::editors {

enum class Covering : std::uint8_t { Tolex, Tweed, Sparkle, Basket, Diamond, Cane, Perforated, Brushed };

inline constexpr int covering_size = 256;

std::string_view covering_name(Covering covering) noexcept;
/** How many times larger than 256 points one tile is drawn at scale 1. */
float covering_tile_factor(Covering covering) noexcept;

/** A lattice hash in 0..1, repeating with `period` in both directions.
    [any] */
float texture_hash(std::int32_t ix, std::int32_t iy, std::uint32_t seed, std::uint32_t period) noexcept;
/** Value noise repeating with period 1 in x and y.  [any] */
float tile_noise(std::uint32_t period, std::uint32_t seed, float x, float y) noexcept;
/** The same noise at lattice coordinates (fx, fy).  [any] */
float tile_noise_at(std::uint32_t period, std::uint32_t seed, float fx, float fy) noexcept;

/** The material's picture: 256 × 256 RGBA8 pixels (g, g, g, 255), rows from
    the top.  [any] */
std::vector<std::uint8_t> covering_picture(Covering covering);

/** The material's texture in this context, computed and uploaded on first
    use. Null while the context has no texture uploader. */
std::shared_ptr<const Texture> covering_texture(Ui& ui, Covering covering);

/** A quad over `rect` showing the material at tile size scale × 256 × its
    tile factor, texture coordinates taken from screen positions, multiplied
    by `tint`. A painter without a context shows the tint alone. */
void paint_covered_rect(Painter& painter, Rect rect, Covering covering, Rgba tint, float scale);

} // namespace orvella::editors
