#pragma once
/** What the full-screen editors (notes, audio, automation) share in their
    frames: the key legend of their tool bars and the hint banner over their
    canvas that explains the current tool, and the tool bar's full-screen
    button. The full-screen switch itself and the Escape mark are the editor
    keys' (`is_full_screen`, `take_escape`).  [ui] */

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvella::ui {

/** The editors' tool numbers as the legend names them. */
inline constexpr std::uint8_t k_tool_pencil = 0;
inline constexpr std::uint8_t k_tool_selection = 1;
inline constexpr std::uint8_t k_tool_brush = 2;
inline constexpr std::uint8_t k_tool_scissors = 3;
inline constexpr std::uint8_t k_tool_eraser = 4;
inline constexpr std::uint8_t k_tool_zoom = 5;

/** "{key}: {tool}" of a tool: its letter and translated name ("P: pencil");
    empty past the zoom tool.  [any] */
std::string tool_tooltip(std::uint8_t tool);

/** The key legend of an editor's tool bar: the entries of `tools` (the
    editor's tools without zoom), then zoom, frame, full screen and close,
    joined by " · ".  [any] */
std::string full_screen_bar(std::span<const std::uint8_t> tools);

/** The full-screen switch of `editor` at the layout cursor: selected while
    the editor fills the window, its tooltip naming the key; a click
    switches.  [ui] */
void full_screen_button(editors::Ui& ui, std::string_view editor);

/** The right end of an editor's tool bar row, laid out right to left in
    `strip` down to `left`: 4 of space, the full-screen button, 8 of space,
    then the caption of the tool keys (`full_screen_bar` of `tools`) at 11
    points in `caption_color` when more than 60 of width remain, cut to
    fit.  [ui] */
void editor_toolbar_end(editors::Ui& ui, std::string_view editor, std::span<const std::uint8_t> tools,
                        editors::Rgba caption_color, editors::Rect strip, float left);

/** Widest the banner's text runs before it wraps in an area `width` wide. */
float hint_banner_wrap_width(float width) noexcept;

/** The banner over an editor's canvas: `text` at 11.5 points wrapped to
    the area less 60 (at least 120), in a box tinted 22 % toward the accent
    and outlined in it at half opacity, centred 22 points below the area's
    top. It may overhang a narrow area.  [ui] */
void hint_banner(editors::Ui& ui, editors::Painter& painter, editors::Rect area, std::string_view text);

} // namespace orvella::ui
