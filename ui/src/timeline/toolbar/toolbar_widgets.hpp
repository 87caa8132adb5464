#pragma once
/** The few widgets every editor tool bar is built from: the square tool
    button with a drawn icon, the thin separator between button groups, the
    "Snap" switch, a small horizontal slider for zoom and height laws, and a
    menu row that hands back a choice. Each draws into the current tool bar
    row at the layout cursor with the toolkit's painter and takes its colours
    from the palette of the window's current dark or light visuals.

    The bars themselves (which buttons, what a click does) belong to their
    editors. Threads: [ui], inside a toolkit window.  */

#include "timeline/toolbar/tool_tips.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/editors/toolkit/popup_place.hpp>

#include <imgui.h>

#include <cstdint>
#include <string_view>
#include <utility>

namespace orvella::ui {

/** The icons `tool_button` draws, by number (0 to 30). */
enum class ToolIcon : std::uint8_t {
    Pencil = 0, Brush = 1, FullScreen = 2, PointsLinear = 3, PointsSmooth = 4, PointsSteps = 5,
    Smart = 6, Range = 7, Scissors = 8, Eraser = 9, Mute = 10,
    SplitAtPlayhead = 11, Duplicate = 12, Delete = 13, Heal = 14, Consolidate = 15, StripSilence = 16,
    ProcessClips = 17, AddMarker = 18, PreviousMarker = 19, NextMarker = 20, GoToStart = 21, GoToEnd = 22,
    ShowPlayhead = 23, ZoomOut = 24, ZoomIn = 25, ZoomToFit = 26, ZoomToSelection = 27,
    ShorterTracks = 28, TallerTracks = 29, Waveforms = 30,
};
inline constexpr std::uint8_t k_tool_icon_count = 31;

/** The tool bars' colours in one mode: the stored theme's when its dark
    flag equals `dark`, else the built-in ones of that mode.  [any] */
struct ToolbarColors {
    editors::Rgba text;
    editors::Rgba accent;
    editors::Rgba selected_fill;  ///< the accent at 85 %
    editors::Rgba pressed_fill;
    editors::Rgba hovered_fill;
    editors::Rgba separator;      ///< the deepest shade at 150 %
    editors::Rgba slider_track;
    editors::Rgba slider_fill;    ///< the accent at 60 %
};
ToolbarColors toolbar_colors(bool dark);

inline constexpr editors::Vec2 k_tool_button_size{ 28.0f, 24.0f };
inline constexpr float k_tool_icon_stroke = 1.4f;
/** Width a separator takes: 4 of space, 1 of line, 4 of space. */
inline constexpr float k_toolbar_separator_width = 9.0f;

/** One arrow of a tool icon: a line from `start` to `end` in `stroke`, and
    a filled head in `fill` with its tip 0.1 px beyond `end`, its base 0.3 ×
    `size` back from it and 0.24 × `size` to each side (`size` is the icon's
    unit). A zero-length arrow paints a head collapsed onto `end`.  [ui] */
void paint_icon_arrow(editors::Painter& painter, editors::Stroke stroke, float size, editors::Rgba fill,
                      editors::Vec2 start, editors::Vec2 end);

/** Paints icon `icon` into `box` (its half smaller side is the icon's unit)
    in `color`; an unknown number paints nothing.  [ui] */
void paint_tool_icon(editors::Painter& painter, editors::Rect box, std::uint8_t icon, editors::Rgba color);

/** A 28 × 24 button showing `icon`: the selected fill and white strokes
    while `selected`, else the pressed or hovered fill and the text colour,
    unhovered no fill and strokes at 78 %. `tooltip` shows on hover.  [ui] */
editors::Response tool_button(editors::Ui& ui, std::uint8_t icon, bool selected, std::string_view tooltip);

/** The same with its hover text formatted from `tip` only while hovered;
    the response holds the text only then.  [ui] */
editors::Response tool_button(editors::Ui& ui, std::uint8_t icon, bool selected, const ToolTip& tip);

/** A vertical divider between button groups.  [ui] */
void toolbar_separator(editors::Ui& ui);

/** The "Snap" chip; true when it was clicked this frame (the caller flips
    its own setting).  [ui] */
bool snap_button(editors::Ui& ui, bool on, std::string_view tooltip);

/** The same with its hover text formatted from `tip` only while hovered.
    [ui] */
bool snap_button(editors::Ui& ui, bool on, const ToolTip& tip);

struct ZoomSliderChange {
    bool changed = false;
    float position = 0.0f;
};

/** A `width` × 24 slider over 0..1 (the caller maps it by its own law):
    drawn clamped, and when clicked or dragged with the pointer known it
    reports the pointer's place on its track, clamped to 0..1.  [ui] */
ZoomSliderChange zoom_slider(editors::Ui& ui, std::string_view tooltip, float position, float width);

/** The same with its hover text formatted from `tip` only while hovered.
    [ui] */
ZoomSliderChange zoom_slider(editors::Ui& ui, const ToolTip& tip, float position, float width);

/** A row of a drop-down menu that, when clicked, stores (kind, value) in
    `out` and closes the menu; `out` is left alone otherwise.  [ui] */
bool menu_choice_row(editors::Ui& ui, std::pair<std::uint32_t, float>& out, std::string_view label, std::uint32_t kind,
                     float value);

/** Places a tool bar row's controls left to right, each centred on `mid`,
    `spacing` apart.  [ui] */
struct ToolbarCursor {
    float x = 0.0f;
    float mid = 0.0f;
    float spacing = 2.0f;
    /** The layout cursor for a control `height` tall. */
    void place(float height) const { ImGui::SetCursorScreenPos({ x, mid - height / 2.0f }); }
    /** Past the last item. */
    void next() { x = ImGui::GetItemRectMax().x + spacing; }
};

/** A popup opened by a click on its button and drawn below `anchor` by
    `body`. A click on the button while it is open lands outside the popup
    first, which closes it, so the button toggles.  [ui] */
template <class Body>
void popup_below(const char* id, editors::Rect anchor, bool clicked, Body&& body) {
    if (clicked)
        ImGui::OpenPopup(id);
    editors::place_popup_on_screen(id, { anchor.min.x, anchor.max.y }, anchor.min.y);
    if (ImGui::BeginPopup(id)) {
        body();
        ImGui::EndPopup();
    }
}

} // namespace orvella::ui
