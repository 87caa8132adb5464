#pragma once
/** The small layout steps the strips, their plates and their columns take
    alike: the toolkit's vertical item spacing, an empty gap of a height,
    a track colour as a paint colour and a length put on a 32nd of a point.
    Brought into each file with using-declarations.  [ui] */

#include <orvella/core/color.hpp>
#include <orvella/editors/theme/rgba.hpp>

#include <imgui.h>

#include <cmath>

namespace orvella::ui::strip_layout {

inline float spacing_y() { return ImGui::GetStyle().ItemSpacing.y; }

inline void gap(float height) { ImGui::Dummy({ 0.0f, height }); }

inline editors::Rgba rgba_of(Color c) { return editors::Rgba::rgb(c.r, c.g, c.b); }

/** `x` rounded to a 32nd of a point, as the toolkit lays out.  [any] */
inline float on_32nd(float x) noexcept { return std::round(x * 32.0f) / 32.0f; }

} // namespace orvella::ui::strip_layout
