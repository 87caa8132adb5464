#include "orvella/core/automation_lane.hpp"

#include <utility>

namespace orvella {

AutomationLane* find_entry_by_key(std::vector<AutomationLane>& lanes, std::size_t& cursor,
                                  const std::optional<AutomationTarget>& target) noexcept {
    if (!target) {
        cursor = lanes.size();
        return nullptr;
    }
    for (; cursor < lanes.size(); ++cursor) {
        if (lanes[cursor].target == *target)
            return &lanes[cursor++];
    }
    return nullptr;
}

AutomationLane* find_entry_by_key(std::vector<AutomationLane>& lanes,
                                  const std::optional<AutomationTarget>& target) noexcept {
    std::size_t cursor = 0;
    return find_entry_by_key(lanes, cursor, target);
}

const AutomationLane* find_entry_by_key(const std::vector<AutomationLane>& lanes,
                                        const std::optional<AutomationTarget>& target) noexcept {
    std::size_t cursor = 0;
    return find_entry_by_key(const_cast<std::vector<AutomationLane>&>(lanes), cursor, target);
}

} // namespace orvella
