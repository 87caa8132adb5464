#pragma once
// Helpers for the project-file reader tests: parse a JSON text into a tree,
// run a reader on it and capture the failure text.

#include "orvella/core/project_file/read/json_tree.hpp"
#include "project_file/read/read_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace orvella::project_file::testing {

/** The tree of a JSON text; the test fails when it does not parse. */
json tree(std::string_view text);

/** Runs `read` on the tree of `text`; returns its failure text, or "" when it succeeded. */
template <class F>
std::string failure_of(std::string_view text, F&& read) {
    json v = tree(text);
    try {
        (void)read(v);
    } catch (const ReadError& e) {
        return e.message;
    }
    return "";
}

} // namespace orvella::project_file::testing

namespace orvella::project_file::testing {

/** One row of a reader table: a JSON text and the failure it gives ("" reads). */
struct Refusal {
    const char* json;
    const char* failure;
};

/** Checks every row of the table against `read`. */
template <class F>
void expect_refusals(std::initializer_list<Refusal> rows, F&& read) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(failure_of(row.json, read), row.failure);
    }
}

/** Reads `text` with `read`, failing the test on a refusal. */
template <class F>
auto read_ok(std::string_view text, F&& read) {
    json v = tree(text);
    try {
        return read(v);
    } catch (const ReadError& e) {
        ADD_FAILURE() << text << ": " << e.message;
        throw;
    }
}

} // namespace orvella::project_file::testing
