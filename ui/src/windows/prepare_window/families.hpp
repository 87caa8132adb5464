#pragma once
/** The eight instrument families of the Express Mix and the buses they get
    when "Group into buses" is on: which tracks share a family, the order of
    the members inside a bus, the buses made in the project for a plan, and
    the line that sums the plan up.  [ui] */

#include "orvella/dsp/track_role.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

/** The role a stored role index stands for; none outside the 24 roles.  [any] */
std::optional<dsp::TrackRole> role_of_index(std::uint8_t index) noexcept;

/** The key of the family whose tracks play the role; none for "other".  [any] */
std::optional<std::string_view> family_of_role(dsp::TrackRole role) noexcept;

/** The English label of a family ("Drums", "Keys and synths"), as a key of
    `editors::tr_sense` ("Bass##instrument family"); empty for a key outside
    the eight.  [any] */
std::string_view family_label(std::string_view key) noexcept;

/** Where a role stands inside a bus: voices first, then backing voices,
    whistling, the drum kit, hand percussion, bass, guitars, keys, synth,
    strings, brass, other.  [any] */
std::uint8_t bus_sort_key(dsp::TrackRole role) noexcept;

/** The (sort key, track id) of each ready, included track row of the family
    that was not inside a bus when the window opened, in row order.  [any] */
std::vector<std::pair<std::uint8_t, std::uint64_t>> family_members(std::span<const ExpressMixRow> rows,
                                                                   std::string_view key);

/** One bus per family with two members or more, in `bus_order`; empty with
    grouping off.  [any] */
std::vector<PlannedBus> plan_family_buses(const ExpressMixState& state);

/** Makes the planned buses in the project, each tagged with the group role
    of its first member (from `ready_roles`: track id and role index);
    (family key, new bus id) in plan order.  [ui] */
std::vector<std::pair<std::string, std::uint64_t>>
create_family_buses(Project& project, const std::vector<PlannedBus>& plan,
                    std::span<const std::pair<std::uint64_t, std::uint8_t>> ready_roles);

/** The plan in words, with the member names in the detailed form.  [ui] */
std::string bus_plan_summary(const ExpressMixState& state, bool detailed);

} // namespace orvella::ui
