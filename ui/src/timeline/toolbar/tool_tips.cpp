/*
 * Builds the hover texts of tool bar buttons, one line each for label, keys and mouse gesture. The
 * overloads narrow down to `tool_tip_text_with`, which only joins text; the one taking an action
 * looks up its shortcuts first. `gesture_hint` supplies gestures by icon.
 */
#include "timeline/toolbar/tool_tips.hpp"

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/keys/ui_shared.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"

#include <orvella/editors/text/translation.hpp>

#include <vector>

namespace orvella::ui {

std::string tool_tip_text_with(std::string_view label, std::span<const std::string> keys,
                               std::optional<std::string_view> gesture) {
    // Label "Split" with keys "S" and "Ctrl+E" and no gesture gives "Split", a line break, then
    // "Keys: S, Ctrl+E".
    std::string text(label);
    if (!keys.empty()) {
        std::string joined;
        for (const std::string& k : keys) {
            if (!joined.empty())
                joined += ", ";
            joined += k;
        }
        text += '\n';
        // Filled in after translating, so a language can place the keys where it needs them.
        text += editors::fill_placeholders(editors::tr("Keys: {keys}"), { { "keys", joined } });
    }
    if (gesture) {
        text += '\n';
        text += editors::fill_placeholders(editors::tr("Mouse: {gesture}"), { { "gesture", std::string(*gesture) } });
    }
    return text;
}

std::string tool_tip_text(std::string_view label, std::uint8_t action, std::optional<std::string_view> gesture) {
    std::vector<std::string> keys;
    // The range is checked before the cast; `k_no_action` or a number past the last action leaves
    // the keys line out.
    if (action != k_no_action && action < k_action_count)
        keys = shortcut_label(static_cast<Action>(action));
    return tool_tip_text_with(label, keys, gesture);
}

std::string tool_tip_text(const ToolTip& tip) { return tool_tip_text(tip.label, tip.action, tip.gesture); }

std::optional<std::string_view> gesture_hint(std::uint8_t icon) {
    switch (static_cast<ToolIcon>(icon)) {
    case ToolIcon::SplitAtPlayhead:
        return editors::tr("Or the scissors tool, or Ctrl+Alt+click on a clip");
    case ToolIcon::Duplicate:
        return editors::tr("Alt-drag a clip to copy it");
    case ToolIcon::ShowPlayhead:
        return editors::tr("Shift+wheel or a sideways wheel moves in time, the wheel moves through the tracks, and "
                           "the bar at the bottom can be dragged");
    case ToolIcon::ZoomOut:
    case ToolIcon::ZoomIn:
        return editors::tr("Ctrl+wheel (or pinch), around the pointer");
    case ToolIcon::ShorterTracks:
    case ToolIcon::TallerTracks:
        return editors::tr("Alt+wheel, around the pointer");
    // Also catches numbers that are no `ToolIcon` at all.
    default:
        return std::nullopt;
    }
}

} // namespace orvella::ui
