#pragma once
// The reading rules of the preferences file on toml++'s tree: the failure
// texts, the value forms (integers of a width, floats, texts, variants) and
// records given as a table by key or as an array of their values.
//
// A failure is thrown as ReadFault and caught by the nearest field of a
// record, which takes its default and reports the problem; a required field
// passes it on to its own record instead, and elements that are dropped whole
// read with the report switched off (StrictScope).  [any]

#include <toml++/toml.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui::prefs_read {

struct ReadFault {
    std::string message;
    /** The value the fault was found in, for the place in the text. */
    const toml::node* at = nullptr;
    /** Keys below the field that reports the fault, outermost first. */
    std::vector<std::string> keys{};
};

// ---- failures ----------------------------------------------------------------

/** "string \"a\"", "integer `7`", "floating point `4.0`", "boolean `true`",
    "sequence", "map" or "datetime". */
std::string describe(const toml::node& v);

[[noreturn]] void fail_invalid_type(const toml::node& found, std::string_view expected);
[[noreturn]] void fail_invalid_value(const toml::node& found, std::string_view expected);
[[noreturn]] void fail_invalid_length(const toml::node& at, std::size_t n, std::string_view expected);
[[noreturn]] void fail_missing_field(const toml::node& record, std::string_view key);
[[noreturn]] void fail_unknown_variant(const toml::node& at, std::string_view name,
                                       std::span<const std::string_view> names);

// ---- value forms ---------------------------------------------------------------

bool read_bool(const toml::node& v);
std::uint8_t read_u8(const toml::node& v);
std::uint16_t read_u16(const toml::node& v);
std::uint32_t read_u32(const toml::node& v);
std::uint64_t read_u64(const toml::node& v);
std::int64_t read_i64(const toml::node& v);
/** An integer or a float, as a 32-bit float. */
float read_f32(const toml::node& v);
std::string read_string(const toml::node& v);
/** A text kept as a path (expected text "path string"). */
std::filesystem::path read_path(const toml::node& v);
const toml::array& expect_array(const toml::node& v);

/** An enumeration value: a string naming it, or a table with exactly one key
    naming it. `payload` is that key's value, or null for the string form. */
struct VariantTag {
    std::string_view name;
    const toml::node* payload = nullptr;
};
VariantTag read_variant(const toml::node& v, std::string_view enum_name);

/** A variant that carries nothing: its payload, if any, must be an empty table
    or an empty array. Returns the position of the name in `names`, or fails
    with unknown variant listing them all. */
std::size_t read_unit_variant(const toml::node& v, std::string_view enum_name,
                              std::span<const std::string_view> names);

/** The entries of a table in the order of the text (toml++ keeps them sorted). */
std::vector<std::pair<std::string_view, const toml::node*>> entries_in_text_order(const toml::table& t);

// ---- records -------------------------------------------------------------------

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    /** Reads one field of a record. A fault in a field that `falls_back`
        leaves the field as it was and is reported; any other fault goes up to
        the record with the key in front of its key path. */
    void field(std::string_view key, bool falls_back, const std::function<void()>& read);

    std::vector<std::string> take_problems() { return std::move(problems_); }

    /** Inside, nothing is reported: every fault goes up to the element that
        is dropped whole. */
    class StrictScope {
    public:
        explicit StrictScope(Reader& r) : r_(r) { ++r_.strict_; }
        ~StrictScope() { --r_.strict_; }
        StrictScope(const StrictScope&) = delete;
        StrictScope& operator=(const StrictScope&) = delete;

    private:
        Reader& r_;
    };

private:
    void report(const ReadFault& fault);
    std::string_view line_text(std::size_t line);

    std::string_view text_;
    std::vector<std::string_view> lines_{};
    std::vector<std::string> path_{};
    std::vector<std::string> problems_{};
    int strict_ = 0;
};

/** One field of a record: its key, whether the record fails without it, and
    whether a bad value takes the field's default (else the record fails). */
struct FieldRule {
    std::string_view key;
    bool required = false;
    bool falls_back = true;
    std::function<void(const toml::node&)> read;
};

/** Reads a record given as a table (fields by key, unknown keys skipped) or as
    an array of its values in field order (`min_elements` needed, the rest
    left as they were, extra elements ignored). `record` names it in failures
    ("struct Counter"). */
void read_record(Reader& r, const toml::node& v, std::string_view record,
                 std::span<const FieldRule> fields, std::size_t min_elements = 0);

} // namespace orvella::ui::prefs_read
