#pragma once
// A pull reader over one JSON text for the typed plug-in records: values are
// read straight into their fields, so a repeated key is seen and every fault
// names its line and column. Inside, a fault is thrown as JsonFault; the
// public readers turn it into a Result.  [any]

#include "orvella/core/json/strict_json.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvella::plugins::json {

struct JsonFault {
    std::string message;  // with " at line {} column {}"
};

/** Walks objects and arrays with the shared reader's first_key/next_key and
    first_element/next_element; skip_value, peek, at_end and finish come from
    it too. */
class Cursor : public strict_json::Reader {
public:
    explicit Cursor(std::string_view text);

    void expect(char c, const char* what);
    [[noreturn]] void fail(const std::string& what) const;

    std::string read_string(std::string_view expected);
    bool read_bool(std::string_view expected);
    std::uint32_t read_u32();
    /** A whole number from 0 to `max`; `type` names it in faults ("u64"). */
    std::uint64_t read_unsigned(std::uint64_t max, std::string_view type);
    /** null reads as NaN: a non-finite value is written as null. */
    double read_f64_or_null();

    /** Consumes the whole next value and describes it the way the type
        faults do: "null", "boolean `true`", "integer `7`", "floating point
        `7.0`", "string \"a\"", "sequence", "map". */
    std::string describe_next();
    [[noreturn]] void fail_type(std::string_view expected);

private:
    [[noreturn]] void raise(strict_json::Fault fault, strict_json::Place where) override;
};

} // namespace orvella::plugins::json
