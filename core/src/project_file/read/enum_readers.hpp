#pragma once
// Readers of the enumerations of the project file, by their value names in
// declared order (EnumNames of each model enumeration).  [any]

#include "orvella/core/automation_lane.hpp"
#include "orvella/core/enum_names.hpp"
#include "project_file/read/read_rules.hpp"
#include "project_file/read/variant_reader.hpp"

namespace orvella::project_file {

/** An enumeration whose variants carry no data. */
template <class E>
E read_enum(json& v, Wording wording = Wording::tree) {
    return static_cast<E>(read_unit_variant(v, EnumNames<E>::names, wording));
}

/** "Gain", "Pan", "Mute", {"Send": track id} or {"Param": {"insert": id, "param": name}}. */
AutomationTarget read_automation_target(json& v);

} // namespace orvella::project_file
