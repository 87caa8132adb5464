/*
 * Converts actions to and from their identifiers through the enum's name table.
 */
#include "orvella/ui/action.hpp"

namespace orvella::ui {

// Both checks pin the last action; appending one means updating them.
static_assert(EnumNames<Action>::names.back() == "NextPlaylist");
static_assert(static_cast<std::size_t>(Action::NextPlaylist) + 1 == k_action_count);

std::string_view action_identifier(Action action) noexcept {
    return enum_name(action);
}

std::optional<Action> action_from_identifier(std::string_view identifier) noexcept {
    return enum_from_name<Action>(identifier);
}

} // namespace orvella::ui
