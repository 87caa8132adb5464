#pragma once
// Painters of hardware pictures for the amp rig, capture library and tape
// editors: drop shadows, covered boxes with a bevel, recessed panels, metal
// corner pieces, a whole amplifier head and speaker cabinet, knobs in four
// looks with their scale, a pilot lamp and the pedal board. They only paint;
// callers choose sizes, positions, values and colours. Angles run clockwise
// on screen from the positive x axis.
//
// Threads: [ui], inside a frame.

#include <orvella/editors/paint/coverings.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvella::editors {

struct GearStyle {
    std::optional<Rgba> ring;  // highlight around the recessed panel
    Covering body = Covering::Tolex;
    Rgba body_tint = white;
    Covering panel = Covering::Tweed;
    Rgba panel_tint = white;
    Rgba trim = Rgba::rgb(180, 180, 180);  // control strip; plates use it 30 darker
    Rgba label = white;
    bool corners = false;
};

struct AmpHeadLayout {
    Rect controls;  // where the caller places the knobs
    Rect plate;
    Vec2 lamp;
};

enum class KnobLook : std::uint8_t { Silver = 0, GoldCap = 1, ChickenHead = 2, Knurled = 3 };

/** Each of r, g and b less `amount`, stopping at 0.  [any] */
Rgba darkened(Rgba color, std::uint8_t amount) noexcept;

void paint_drop_shadow(Painter& painter, Rect rect);
void paint_gear_box(Painter& painter, Rect rect, Covering body, Rgba tint);
void paint_recessed_panel(Painter& painter, Rect rect, const GearStyle& style);
/** A metal piece at `corner` of `rect`, pointing into it. */
void paint_corner_protector(Painter& painter, Rect rect, Vec2 corner, float size);
AmpHeadLayout paint_amp_head(Painter& painter, Rect rect, const GearStyle& style, std::string_view name);
/** Layouts 0..8 set the speaker grid; any other paints nothing. */
void paint_cabinet(Painter& painter, Rect rect, std::uint8_t layout, const GearStyle& style);
/** `look` numbers other than 1, 2 and 3 paint silver; `value` is clamped to
    0..1 over a 270° scale from 135°. */
void paint_hardware_knob(Painter& painter, std::uint8_t look, Rgba scale_color, float cx, float cy, float diameter,
                         float value);
void paint_pilot_lamp(Painter& painter, Rgba color, float cx, float cy, float radius);
void paint_pedal_board(Painter& painter, Rect rect, std::span<const Rect> pedals);

} // namespace orvella::editors
