/*
 * Registers a square for clicks, paints a disc with a two-stroke chevron in it and returns whether
 * it was clicked, leaving the step itself to the caller.
 */
#include "effect_windows/rig/arrow_button.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/theme/palette.hpp>

namespace orvella::ui {

bool arrow_button(editors::Ui& ui, bool left, std::string_view id, std::string_view hover_text, editors::Vec2 centre) {
    // The hit area is the full square round the disc, so its corners take clicks too.
    const editors::Rect area{ { centre.x - 15.0f, centre.y - 15.0f }, { centre.x + 15.0f, centre.y + 15.0f } };
    editors::Response response = ui.interact(area, ui.make_id(id), editors::Sense::Click);
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    painter.circle_filled(centre, 15.0f, response.hovered ? palette.accent : palette.widget_hover_fill);
    // Mirrors the chevron: pointing right, the tip lies 4 points right of the centre and the tails
    // 3 points left; pointing left, the signs swap.
    const float d = left ? -1.0f : 1.0f;
    const editors::Stroke stroke{ 2.5f, palette.text };
    const editors::Vec2 tip{ centre.x + 4.0f * d, centre.y };
    painter.line_segment({ centre.x - 3.0f * d, centre.y - 7.0f }, tip, stroke);
    painter.line_segment(tip, { centre.x - 3.0f * d, centre.y + 7.0f }, stroke);
    editors::attach_tooltip(response, hover_text);
    if (response.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    return response.clicked;
}

} // namespace orvella::ui
