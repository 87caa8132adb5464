/*
 * Parses test JSON; a parse error fails the test but still returns a default json(), so the caller
 * carries on.
 */
#include "read_test_support.hpp"

namespace orvella::project_file::testing {

json tree(std::string_view text) {
    auto parsed = parse_json_tree(text);
    EXPECT_TRUE(parsed.ok()) << text << ": " << (parsed.ok() ? "" : parsed.error().message);
    return parsed.ok() ? std::move(parsed).value() : json();
}

} // namespace orvella::project_file::testing
