#pragma once
/** The zoom tool the timeline's editors share (notes, audio, automation):
    three tool bar buttons (pick the tool, zoom out, frame the content) and
    the gesture over an editor's content while the tool is current: a drag
    across a span makes it fill the view, a click zooms in around the
    pointer, Alt+click or a secondary click zooms out. Each editor applies
    the result to its own zoom and scroll.  [ui] */

#include "orvella/ui/timeline/editors/zoom_drag.hpp"
#include "timeline/toolbar/editor_frame.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string_view>
#include <variant>

namespace orvella::ui {

/** What `zoom_tool_buttons` reports: none clicked, the tool chosen, zoom
    out, or frame the content. */
inline constexpr std::uint8_t k_zoom_button_none = 255;
inline constexpr std::uint8_t k_zoom_button_tool = 0;
inline constexpr std::uint8_t k_zoom_button_out = 1;
inline constexpr std::uint8_t k_zoom_button_frame = 2;

/** The result of one frame of the gesture, in screen x. */
namespace zoom_action {
struct None {
    friend bool operator==(const None&, const None&) = default;
};
/** The span to fill the view with, x0 < x1. */
struct Span {
    float x0 = 0.0f;
    float x1 = 0.0f;
    friend bool operator==(const Span&, const Span&) = default;
};
struct In {
    float x = 0.0f;
    friend bool operator==(const In&, const In&) = default;
};
struct Out {
    float x = 0.0f;
    friend bool operator==(const Out&, const Out&) = default;
};
} // namespace zoom_action
using ZoomAction = std::variant<zoom_action::None, zoom_action::Span, zoom_action::In, zoom_action::Out>;

/** A band narrower than this, or as wide, zooms nothing. */
inline constexpr float k_least_zoom_span = 6.0f;

/** The three buttons at the row's cursor: Zoom (selected while `tool` is
    the zoom tool), Zoom out, and frame with the tooltip `frame_label`
    (translated by the caller) and " (F)". Returns the last one clicked as
    `k_zoom_button_*`.  [ui] */
std::uint8_t zoom_tool_buttons(editors::Ui& ui, ToolbarCursor& row, std::uint8_t tool, std::string_view frame_label);

/** The gesture over `area` (identity made from `id`) while the zoom tool
    is current: the band of a drag painted with `painter` in the selection
    colour, the zoom cursor while hovered.  [ui] */
ZoomAction zoom_tool_canvas(editors::Ui& ui, editors::Rect area, std::string_view id, editors::Painter& painter,
                            ZoomDrag& drag);

} // namespace orvella::ui
