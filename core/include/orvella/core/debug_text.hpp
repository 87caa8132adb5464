#pragma once
/** The debug texts of the model's ids and targets, in the usual form: the
    type or variant name, then the contents in parentheses or in braces with
    field names ("TrackId(5)", "Param { insert: InsertId(3), param: \"gain\" }").
    Interface keys are built from them (the merge id of a mapped control
    change, the identities of automation lanes), so a text must be equal for
    the same key and differ for different keys.  [any] */

#include "orvella/core/automation_lane.hpp"
#include "orvella/core/insert.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvella {

/** `text` in double quotes as a debug string shows it: quotes and
    backslashes escaped with a backslash, \n \t \r by name, the other
    control bytes and DEL as \u{hex} (lower case), every other byte as it
    is. The audio back-ends quote device names in their texts with it too.  [any] */
std::string quoted_text(std::string_view text);

std::string track_id_text(std::uint64_t id);
std::string clip_id_text(std::uint64_t id);
std::string insert_id_text(std::uint64_t id);

/** "Gain", "Pan", "Mute", "Send(TrackId(n))" or
    "Param { insert: InsertId(n), param: \"name\" }". The parameter name is
    quoted with backslash escapes for quotes, backslashes and control bytes. */
std::string debug_text(const AutomationTarget& target);

/** "Master", "Track(TrackId(n))" or "Clip(ClipId(n))". */
std::string debug_text(const ChainOwner& owner);

/** The key of an automation lane: "Master(target)", "Track(TrackId(n), target)"
    or "Clip(ClipId(n), target)". */
std::string automation_lane_key_text(const ChainOwner& owner, const AutomationTarget& target);

/** The merge id of a control change made through a MIDI mapping:
    "control:{owner}:{target}". */
std::string control_merge_id(const ChainOwner& owner, const AutomationTarget& target);

} // namespace orvella
