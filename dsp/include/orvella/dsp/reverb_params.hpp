#pragma once
/** Which reverb parameters a reverb type uses, for the reverb editor: the
    plate and spring have no room to size, and only the shimmer type has a
    shimmer. Pure; any thread.  */

#include <cstddef>
#include <string_view>

namespace orvella::dsp {

/** Reverb types by their "type" choice index. */
enum class ReverbType : std::size_t { room = 0, hall, space, plate, spring, shimmer };

/** Whether the reverb parameter `param_id` ("size", "modulation") applies to
    the reverb type with choice index `reverb_type`. Parameters the rule does
    not single out always apply, as does everything for an index beyond the
    six types.  [any] */
bool reverb_param_used(std::size_t reverb_type, std::string_view param_id) noexcept;

} // namespace orvella::dsp
