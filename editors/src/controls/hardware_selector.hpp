#pragma once
// Pieces of the hardware-look effect editors that the shared controls use: an
// invisible click area that selects one value of a parameter, and a metal
// disc. The effect editors own their final look.  [ui]

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <string_view>

namespace orvella::editors {

/** A click area over `rect` keyed by `id` and `value`; a primary click writes
    `value` and ends the gesture. Shows the pointing hand while hovered. */
Response hardware_selector(Ui& ui, Rect rect, ParamAccess& access, std::string_view id, float value);

/** A filled disc with metallic shading around its rim, deeper with
    `strength`. */
void paint_reel(Painter& painter, Rgba color, Vec2 center, float radius, float strength);

} // namespace orvella::editors
