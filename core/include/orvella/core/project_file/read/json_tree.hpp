#pragma once
/** Parsing a project file's text into the JSON value tree its readers take.

    The tree keeps the three number kinds apart: an integer literal without a
    minus sign is an unsigned integer, one with a minus sign a negative integer,
    and anything written with a fraction or an exponent a float ("-0" is the
    float -0.0, since no negative integer is zero). Objects keep their members
    in ascending byte order of their keys, each key once: when a text repeats a
    key the later value stands, as if the member had been written once.
    Nesting deeper than the limit is refused instead of exhausting the stack of
    the readers that walk the tree. After the value only spaces, tabs and line
    ends may follow; other text is refused as "trailing characters" at the
    place where it begins. Failures carry the line and the column.
    Runs on the thread that loads the file; keeps no state.  [any] */

#include "orvella/core/json/bounded_json.hpp"
#include "orvella/core/result.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

namespace orvella::project_file {

/** Deepest nesting of arrays and objects a project file may have. */
inline constexpr std::size_t k_json_depth_limit = json_text::k_depth_limit;

struct JsonParseReport {
    /** Members dropped because a later member of the same object had the same key. */
    std::size_t duplicate_keys = 0;
};

/** Parses one JSON text. Errors read "{what} at line {l} column {c}".  [any] */
Result<nlohmann::json> parse_json_tree(std::string_view text, JsonParseReport* report = nullptr,
                                       std::size_t depth_limit = k_json_depth_limit);

} // namespace orvella::project_file
