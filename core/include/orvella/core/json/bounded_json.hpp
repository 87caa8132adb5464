#pragma once
/** JSON text from outside the program (a line read from a socket or a
    pipe, a file another program may have written) parsed into the JSON
    library's values so that no text can end the reader: nesting deeper than
    the limit is refused before the library's recursive copies and writers
    meet it, and every fault the library finds, a syntax error or a number
    beyond the double range alike, comes back as a value instead of an
    exception.

    The texts taken and the values made are those of the library's own
    strict `parse` (only white space may follow the value); only the depth
    limit is added. Keeps no state.  [any] */

#include "orvella/core/result.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace orvella::json_text {

/** The deepest nesting of arrays and objects taken, the project file's. */
inline constexpr std::size_t k_depth_limit = 128;

/** Why a text was refused. */
struct JsonFault {
    /** The library's whole message ("[json.exception.parse_error.101] parse
        error at line 1, column 2: ..."), or for a nesting past the limit
        "recursion limit exceeded at line {l} column {c}". */
    std::string message;
    /** The fault alone, without the library's tag or the place. */
    std::string description;
    std::size_t line = 1;
    std::size_t column = 0;

    /** "{description} at line {line} column {column}". */
    std::string placed() const;
};

/** One JSON value, objects sorted by key as the library keeps them.  [any] */
Result<nlohmann::json, JsonFault> parse_bounded(std::string_view text, std::size_t depth_limit = k_depth_limit);

/** The same with objects keeping their members in text order.  [any] */
Result<nlohmann::ordered_json, JsonFault> parse_bounded_ordered(std::string_view text,
                                                                std::size_t depth_limit = k_depth_limit);

} // namespace orvella::json_text
