#pragma once
// The controls of the tube equaliser's faceplate: a large pointer knob with
// a numbered tick ring for a continuous parameter and a rotary switch with a
// labelled position per choice. Their look is fixed, light on the dark teal
// plate whatever the theme. Angles run clockwise from 12 o'clock, y down:
// angle a points along (sin a, -cos a).
//
// Threads: [ui], inside a frame.

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

inline constexpr Rgba plate_label_color{207, 209, 206, 217};
inline constexpr Rgba plate_tick_color{195, 197, 194, 204};
inline constexpr Rgba plate_number_color{183, 185, 182, 191};
inline constexpr Rgba plate_value_color{171, 172, 169, 179};
inline constexpr Rgba plate_selected_color = Rgba::rgb(244, 246, 242);
inline constexpr Rgba plate_position_color{146, 148, 145, 153};

/** The black knob face with its pointer and indicator at `angle`. */
void paint_pointer_knob(Painter& painter, Vec2 centre, float radius, float angle);

/** A knob for the continuous parameter `id` in `cell`, captioned `label`
    (already translated); nothing when the descriptor lacks `id`. */
void plate_knob(Ui& ui, ParamAccess& params, std::string_view id, std::string_view label, Rect cell);

/** A rotary switch for the choice parameter `id` in `cell`, captioned
    `caption` as given, one short label per position. Each position reached
    is an undo step of its own. */
void plate_selector(Ui& ui, ParamAccess& params, std::string_view id, std::string_view caption,
                    const std::vector<std::string>& short_labels, Rect cell);

} // namespace orvella::editors
