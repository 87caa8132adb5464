#pragma once
/** Secret random bytes from the operating system (tokens, sign-in secrets).
    A plain system call: no state, callable from any thread.  [any] */

#include "orvella/core/result.hpp"

#include <cstdint>
#include <vector>

namespace orvella {

/** `count` bytes of the kernel's secure random source (getrandom; the
    random device where the call is missing); the source's error text when
    it fails. Blocks only until the kernel's pool is first seeded.  [any] */
Result<std::vector<std::uint8_t>> random_bytes(std::size_t count);

} // namespace orvella
