#pragma once
// Places in a JSON text for the readers' fault messages.  [any]

#include <cstddef>
#include <string_view>

namespace orvella::json_text {

struct LineColumn {
    std::size_t line = 1;
    std::size_t column = 0; ///< bytes before `offset` on its line
};

/** The line and column of the byte at `offset`. */
LineColumn line_column(std::string_view text, std::size_t offset);

/** Where the nesting first goes past `limit`: the byte offset of the opening
    bracket, found by a scan that skips strings; the text's size when it
    never does. Only worth running after a refusal. */
std::size_t offset_of_excess_depth(std::string_view text, std::size_t limit);

} // namespace orvella::json_text
