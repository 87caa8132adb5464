#pragma once
// The interface's text face as compiled into the program, for code outside
// the toolkit that draws text itself (the pictures for assistants).
//
// Threads: [any]. The bytes are static and never change.

#include <span>

namespace orvella::editors {

/** The whole TrueType file of Inter Regular. */
std::span<const unsigned char> inter_regular_data() noexcept;

} // namespace orvella::editors
