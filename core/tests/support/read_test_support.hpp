#pragma once
// Helpers for the project-file reader tests: parse a JSON text into a tree,
// run a reader on it and capture the failure text.

#include "file/read_rules.hpp"
#include "orvella/core/file/json_tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace orvella::file::testing {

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

} // namespace orvella::file::testing
