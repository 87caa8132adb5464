#pragma once
// A pull reader over one JSON text for the typed plug-in records: values are
// read straight into their fields, so a repeated key is seen and every fault
// names its line and column. Inside, a fault is thrown as JsonFault; the
// public readers turn it into a Result.  [any]

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvella::plugins::json {

struct JsonFault {
    std::string message;  // with " at line {} column {}"
};

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    /** The next non-blank character, not consumed; 0 at the end. */
    char peek();
    bool at_end();
    void expect(char c, const char* what);
    [[noreturn]] void fail(const std::string& what) const;

    std::string read_string(std::string_view expected);
    bool read_bool(std::string_view expected);
    std::uint32_t read_u32();
    /** A whole number from 0 to `max`; `type` names it in faults ("u64"). */
    std::uint64_t read_unsigned(std::uint64_t max, std::string_view type);
    /** null reads as NaN: a non-finite value is written as null. */
    double read_f64_or_null();
    void skip_value(int depth = 0);

    /** Object walking: after '{', call next_key until it gives false. */
    bool first_key(std::string& key);
    bool next_key(std::string& key);
    /** Array walking: after '[', call next_element until it gives false. */
    bool first_element();
    bool next_element();

    /** Consumes the whole next value and describes it the way the type
        faults do: "null", "boolean `true`", "integer `7`", "floating point
        `7.0`", "string \"a\"", "sequence", "map". */
    std::string describe_next();
    [[noreturn]] void fail_type(std::string_view expected);
    void finish();

    std::size_t offset() const noexcept { return pos_; }

private:
    std::string raw_string();
    std::string_view number_token();

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace orvella::plugins::json
