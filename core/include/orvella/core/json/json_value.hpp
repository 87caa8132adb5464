#pragma once
/** JsonValue: an arbitrary JSON value kept in the project (its `extensions`)
    and written back as it was read.

    Two values are equal when they are of the same kind with the same
    contents: integers compare with integers by value (signed or unsigned),
    floating-point numbers with floating-point numbers (so a NaN equals
    nothing and 1 differs from 1.0), objects by their members.  [any] */

#include <nlohmann/json.hpp>

namespace orvella {

struct JsonValue {
    nlohmann::json value{};

    friend bool operator==(const JsonValue& a, const JsonValue& b) noexcept;
};

/** Kind-and-contents equality of two JSON trees (see JsonValue).  [any] */
bool json_values_equal(const nlohmann::json& a, const nlohmann::json& b) noexcept;

} // namespace orvella
