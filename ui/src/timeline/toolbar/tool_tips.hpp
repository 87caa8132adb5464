#pragma once
/** The hover texts of the tool bar buttons: what a button does, the keys
    that do the same (read from the user's keymap each time they are built,
    so a rebound shortcut shows at once) and the mouse gesture that does the
    same.  [ui] */

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvella::ui {

/** No action: the button stands for no command. */
inline constexpr std::uint8_t k_no_action = 255;

/** `label` (already translated), then a "Keys: …" line with the texts of
    every binding of `action` in keymap order joined by ", " when it has
    any, then a "Mouse: …" line when `gesture` (translated) is given. The
    bindings come from the shared keymap; none while it cannot be read.
    [ui] */
std::string tool_tip_text(std::string_view label, std::uint8_t action, std::optional<std::string_view> gesture);

/** What a tool bar button's hover text is made of. The widgets taking one
    format it only in a frame their button is hovered, so the keymap is read
    and the lines joined then rather than in every frame the bar is drawn;
    the views must outlive the call.  [ui] */
struct ToolTip {
    std::string_view label;                   ///< already translated
    std::uint8_t action = k_no_action;
    std::optional<std::string_view> gesture;  ///< translated
};

/** `tool_tip_text` of the parts of `tip`.  [ui] */
std::string tool_tip_text(const ToolTip& tip);

/** The same with the binding texts given.  [any] */
std::string tool_tip_text_with(std::string_view label, std::span<const std::string> keys,
                               std::optional<std::string_view> gesture);

/** The translated mouse gesture that does what the button of `icon` does;
    none for icons without one.  [any] */
std::optional<std::string_view> gesture_hint(std::uint8_t icon);

} // namespace orvella::ui
