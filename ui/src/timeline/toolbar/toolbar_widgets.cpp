/*
 * Draws the tool bar's small controls and hands back what the user did to them in the same frame.
 * A control claims its rectangle from the layout, resolves its colours through toolbar_colors,
 * paints, then attaches its hover text. Overloads share their painting and differ in when that
 * text is made: given ready, or built from a ToolTip under the pointer. No state is kept here, so
 * the caller passes the current selection, switch or position again each frame.
 */
#include "timeline/toolbar/toolbar_widgets.hpp"

#include "orvella/ui/menus/menu_rows.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

using editors::at_opacity;
using editors::Rect;
using editors::Response;
using editors::Sense;
using editors::Vec2;

ToolbarColors toolbar_colors(bool dark) {
    // The built-in palettes hold exactly the tool bar's built-in colours,
    // so one rule covers a stored theme and the defaults.
    const editors::Palette pal = editors::theme_palette(dark);
    // Filled by position, so this order must match the fields of ToolbarColors; two swapped
    // colours of the same type would still compile.
    return { pal.text,
             pal.accent,
             at_opacity(pal.accent, 0.85f),
             pal.widget_active_fill,
             pal.widget_hover_fill,
             at_opacity(pal.line, 1.5f),
             pal.well,
             at_opacity(pal.accent, 0.6f) };
}

namespace {

Response paint_tool_button(editors::Ui& ui, std::uint8_t icon, bool selected) {
    Response r = ui.allocate(k_tool_button_size, Sense::Click);
    const ToolbarColors colors = toolbar_colors(ui.dark_mode());
    editors::Painter painter = ui.painter();
    // One fill at most: selection hides the pressed and hovered looks, and pressed is tested
    // before hovered because both can hold at once.
    if (selected)
        painter.rect_filled(r.rect, 5.0f, colors.selected_fill);
    else if (r.pressed)
        painter.rect_filled(r.rect, 5.0f, colors.pressed_fill);
    else if (r.hovered)
        painter.rect_filled(r.rect, 5.0f, colors.hovered_fill);
    const editors::Rgba ink = selected ? editors::white : r.hovered ? colors.text : at_opacity(colors.text, 0.78f);
    // The insets cut the 28 × 24 button to a 14 × 14 square, so the icon's unit, half the smaller
    // side, is 7.
    const Rect box{ { r.rect.min.x + 7.0f, r.rect.min.y + 5.0f }, { r.rect.max.x - 7.0f, r.rect.max.y - 5.0f } };
    paint_tool_icon(painter, box, icon, ink);
    return r;
}

ZoomSliderChange paint_zoom_slider(editors::Ui& ui, Response& r, float position, float width) {
    r = ui.allocate({ width, 24.0f }, Sense::ClickAndDrag);
    const ToolbarColors colors = toolbar_colors(ui.dark_mode());
    editors::Painter painter = ui.painter();
    const float mid = r.rect.center().y;
    // Inset by 5 at each end to leave room for the knob there: a width of 110 gives a track of
    // 100.
    const Rect track{ { r.rect.min.x + 5.0f, mid - 2.0f }, { r.rect.max.x - 5.0f, mid + 2.0f } };
    painter.rect_filled(track, 2.0f, colors.slider_track);
    // A position that is not a number is drawn at the left end.
    const float shown = position > 0.0f ? std::min(position, 1.0f) : 0.0f;
    const float knob_x = track.min.x + shown * track.width();
    painter.rect_filled({ track.min, { knob_x, track.max.y } }, 2.0f, colors.slider_fill);
    const bool lit = r.hovered || r.dragged;
    painter.circle_filled({ knob_x, mid }, 5.5f, lit ? colors.text : at_opacity(colors.text, 0.8f));

    // Until the pointer acts, the caller gets its own position back untouched, even one outside
    // 0..1; only the drawing uses the limited value.
    ZoomSliderChange out{ false, position };
    const std::optional<Vec2> pointer = ui.input().pointer;
    // A plain click counts too, so the knob jumps without a drag. The width test keeps the
    // division below from running on a control 10 wide or less, which has no track.
    if ((r.dragged || r.clicked) && pointer && track.width() > 0.0f) {
        out.changed = true;
        // With a track of 100, a pointer 30 past its left end gives 0.3 and one beyond the right
        // end gives 1. The knob above was drawn from the old position, so it moves once the caller
        // passes the new one.
        out.position = std::clamp((pointer->x - track.min.x) / track.width(), 0.0f, 1.0f);
    }
    return out;
}

// Keys are looked up and lines joined only for the one control under the
// pointer; a bar of twenty buttons otherwise formats twenty texts a frame.
void attach_when_hovered(Response& r, const ToolTip& tip) {
    if (r.hovered)
        editors::attach_tooltip(r, tool_tip_text(tip));
}

} // namespace

Response tool_button(editors::Ui& ui, std::uint8_t icon, bool selected, std::string_view tooltip) {
    Response r = paint_tool_button(ui, icon, selected);
    editors::attach_tooltip(r, tooltip);
    return r;
}

Response tool_button(editors::Ui& ui, std::uint8_t icon, bool selected, const ToolTip& tip) {
    Response r = paint_tool_button(ui, icon, selected);
    attach_when_hovered(r, tip);
    return r;
}

void toolbar_separator(editors::Ui& ui) {
    const Response r = ui.allocate({ k_toolbar_separator_width, 24.0f }, Sense::Hover);
    const float mid = r.rect.center().y;
    const float x = r.rect.min.x + 4.0f;
    ui.painter().rect_filled({ { x, mid - 9.0f }, { x + 1.0f, mid + 9.0f } }, 0.0f,
                             toolbar_colors(ui.dark_mode()).separator);
}

bool snap_button(editors::Ui& ui, bool on, std::string_view tooltip) {
    const editors::Rgba accent = toolbar_colors(ui.dark_mode()).accent;
    return editors::chip_label(ui, static_cast<std::uint8_t>(editors::Symbol::Magnet), editors::tr("Snap"), on, accent,
                               tooltip)
        .clicked;
}

bool snap_button(editors::Ui& ui, bool on, const ToolTip& tip) {
    const editors::Rgba accent = toolbar_colors(ui.dark_mode()).accent;
    // The text is left out here and added below only under the pointer.
    Response r =
        editors::chip_label(ui, static_cast<std::uint8_t>(editors::Symbol::Magnet), editors::tr("Snap"), on, accent, {});
    attach_when_hovered(r, tip);
    return r.clicked;
}

ZoomSliderChange zoom_slider(editors::Ui& ui, std::string_view tooltip, float position, float width) {
    Response r;
    const ZoomSliderChange out = paint_zoom_slider(ui, r, position, width);
    editors::attach_tooltip(r, tooltip);
    return out;
}

ZoomSliderChange zoom_slider(editors::Ui& ui, const ToolTip& tip, float position, float width) {
    Response r;
    const ZoomSliderChange out = paint_zoom_slider(ui, r, position, width);
    attach_when_hovered(r, tip);
    return out;
}

bool menu_choice_row(editors::Ui& ui, std::pair<std::uint32_t, float>& out, std::string_view label, std::uint32_t kind,
                     float value) {
    if (!menu_row(ui, label, {}, false, true))
        return false;
    out = { kind, value };
    return true;
}

} // namespace orvella::ui
