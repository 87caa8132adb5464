#pragma once
// The drive editor ("Kesto-Drive") and its graph: how hard each frequency
// is driven into the clipper and the tone after it, computed from the
// processor's own voicing sections, with the input and output spectra and
// six draggable points.
//
// Threads: [ui], inside a frame (the pure helpers: [any]).

#include <orvella/dsp/drive.hpp>
#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <span>

namespace orvella::editors {

inline constexpr Rgba drive_orange = Rgba::rgb(255, 146, 64);
inline constexpr Rgba drive_amber = Rgba::rgb(232, 200, 64);
inline constexpr Rgba drive_red = Rgba::rgb(236, 92, 92);
inline constexpr Rgba drive_yellow = Rgba::rgb(250, 204, 72);
inline constexpr Rgba drive_violet = Rgba::rgb(196, 120, 255);
inline constexpr Rgba drive_blue = Rgba::rgb(92, 176, 255);
inline constexpr Rgba drive_green = Rgba::rgb(102, 214, 150);

/** The 13 drive parameters in their order, defaults first, then what the
    access holds for each of the descriptor's first 13 (a non-finite value
    keeps the default).  [ui] */
std::array<float, dsp::Drive::param_count> drive_snapshot(const ParamAccess& params);

/** How many dB the drive amount adds before the clipper: 0 % is −24 dB,
    100 % +48 dB, Fuzz (mode rounded to 2) 11.5 dB less.  [any] */
float drive_amount_db(float mode, float drive) noexcept;

struct DrivePoint {
    Vec2 pos;
    std::uint8_t index = 0;
};

/** The nearest point closer than 14 px to `at`, the earlier on a tie; 255
    when none is.  [any] */
std::uint8_t drive_point_at(std::span<const DrivePoint> points, Vec2 at) noexcept;

/** The graph's two curves, 201 points each, over `plot`: the drive curve
    (drive sections plus `drive_db`, −30..+60 dB) and the tone curve (tone
    sections, ±18 dB).  [any] */
struct DriveCurves {
    std::array<Vec2, 201> drive;
    std::array<Vec2, 201> tone;
};
void drive_curves(DriveCurves& out, const dsp::DriveFilters& filters, float drive_db, Rect plot) noexcept;

/** The graph, 280 px high and at least 520 wide, editing through `params`. */
void drive_graph(Ui& ui, ParamAccess& params, std::span<const float> meters, DriveView& view);

/** The type row, the graph and the knob panel. */
void show_drive_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, DriveView& view);

} // namespace orvella::editors
