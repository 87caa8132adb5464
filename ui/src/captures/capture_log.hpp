#pragma once
// Where the capture library's reading, writing and scanning log to.  [any]

#include <string_view>

namespace orvella::ui::captures {

inline constexpr std::string_view k_log_target = "capture-library";

} // namespace orvella::ui::captures
