#pragma once
// The envelope drawing of the transient shaper and limiter editors: each
// frame of the dynamics history as a thickness mirrored about a centre
// line, like a waveform overview, thin at -48 dB and below, the whole half
// height at 0 dB and above.
//
// Threads: [any].

#include <orvella/editors/effects/dynamics/level_history.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <span>
#include <vector>

namespace orvella::editors {

/** Which level of a history entry an envelope follows. */
enum class EnvelopeLevel { input, output };

/** One (x, half thickness) per entry, oldest first: x = `x_origin` +
    `step` × i, the thickness clamp((level + 48) / 48, 0, 1) × `half_height`.
    [any] */
std::vector<Vec2> envelope_points(const DynamicsHistory& history, float x_origin, float step, float half_height,
                                  EnvelopeLevel level);

/** The band through `points` (x, half thickness) mirrored about `centre_y`
    in one colour: four vertices and two triangles per pair of neighbours.
    Fewer than two points give an empty mesh.  [any] */
Mesh paint_envelope_band(std::span<const Vec2> points, Rgba color, float centre_y);

/** The same band written into `into`, whose storage is kept: for views
    that draw it every frame.  [any] */
void paint_envelope_band(std::span<const Vec2> points, Rgba color, float centre_y, Mesh& into);

} // namespace orvella::editors
