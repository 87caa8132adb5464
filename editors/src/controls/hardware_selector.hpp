#pragma once
// Pieces of the hardware-look effect editors that the shared controls use: an
// invisible click area that selects one value of a parameter, and a shaded
// metal disc. The effect editors own their final look.  [ui]

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <string_view>

namespace orvella::editors {

/** A click area over `rect` keyed by `id` and `value` in the current id
    scope; a primary click (or a keyboard activation) writes `value`, even
    the current one, and ends the gesture. Shows the pointing hand while
    hovered and paints nothing. */
Response choice_hotspot(Ui& ui, Rect rect, ParamAccess& access, std::string_view id, float value);

/** A disc with an angular metallic sheen: two broad highlights and six faint
    ripples around the rim, their depth by `strength` (0 is flat in
    `color`). One strip of 97 steps.  [ui] */
void paint_metal_disc(Painter& painter, Rgba color, float cx, float cy, float radius, float strength);

} // namespace orvella::editors
