#pragma once
/** Standard base64 with "=" padding, for raw bytes carried inside JSON text
    (plug-in states and the like). Pure functions.  [any] */

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

/** The bytes in the standard alphabet, padded to a multiple of four.  [any] */
std::string base64_encode(std::span<const std::uint8_t> bytes);

/** The bytes of a base64 text, ASCII white space skipped anywhere and padded
    groups allowed mid-text (concatenated base64); none for a bad length, a
    bad character or more than two "=" in a group, never partial bytes.  [any] */
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

} // namespace orvella
