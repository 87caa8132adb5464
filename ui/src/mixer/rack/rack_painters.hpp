#pragma once
/** The hardware look of the Rack: the backdrop, the rails with their screw
    holes, a module's plate, its power and remove buttons and the centred
    labels of its face. Colours come from the current palette; they keep no
    state between frames.  [ui] */

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string_view>

namespace orvella::ui {

/** The id of a per-insert widget: the fixed `key` and the insert id under
    the current id, so the widget keeps its state from frame to frame.  [ui] */
ImGuiID rack_widget_id(const editors::Ui& ui, std::string_view key, std::uint64_t id);

/** The second surface shade at the top edge down to the third.  [ui] */
void paint_rack_backdrop(editors::Ui& ui, editors::Rect rect);

/** The well between two raised 14-point rails, each with screw holes on
    the window's 18-point grid.  [ui] */
void paint_rack_rail(editors::Ui& ui, editors::Rect rect);

/** A module's plate: shadow, body, sheen, the category band and stripe
    (faint unless `lit`), bevel, outline (toward the category colour when
    `selected`) and four screws.  [ui] */
void paint_rack_plate(editors::Ui& ui, editors::Rect plate, editors::Rgba category, bool lit, bool selected);

/** The 18 × 18 power button at the layout cursor; the caller switches the
    insert on a click.  [ui] */
editors::Response rack_power_button(editors::Ui& ui, bool on);

/** The cross at a plate's top right corner; neither drawn nor sensed while
    the plate is out of view. True when clicked.  [ui] */
bool rack_remove_button(editors::Ui& ui, editors::Rect plate, std::uint64_t insert_id);

/** One line of text centred on `centre_x` below `top`, cut with "…" to
    max(max_width, 8) points.  [ui] */
void paint_fitted_label(editors::Painter& painter, std::string_view text, editors::Rgba colour, float centre_x,
                        float top, float max_width, float size);

/** A small sunken box: a dark fill, a black outline and a faint light line
    along its bottom.  [ui] */
void paint_dark_well(editors::Painter& painter, editors::Rect rect);

} // namespace orvella::ui
