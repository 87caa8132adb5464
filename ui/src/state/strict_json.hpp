#pragma once
// A JSON tree for the interface's own state files, read more strictly than
// the project file: every object keeps its members in text order with any
// repeat, so that each reader decides whether a repeated member is a fault
// (the records) or the later one counts (maps of names). Integer literals stay
// apart from floats: "12.0" and "1e3" are floats, and only literals without a
// minus sign are unsigned. Nothing but white space may follow the value.
// Failures are thrown as StateFault inside the readers and become the empty
// state or an error value at their edge.  [any]

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui::state_json {

struct StateFault {
    std::string message;
};

[[noreturn]] void fault(std::string message);

struct Value {
    enum class Kind : std::uint8_t { Null, Bool, Unsigned, Negative, Float, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::uint64_t unsigned_value = 0;
    std::int64_t negative_value = 0;
    double float_value = 0.0;
    std::string text{};
    std::vector<Value> elements{};
    std::vector<std::pair<std::string, Value>> members{};

    bool is_null() const noexcept { return kind == Kind::Null; }
};

/** Parses one JSON text; throws StateFault on any fault, trailing text included. */
Value parse(std::string_view text);

// ---- reading ---------------------------------------------------------------------

bool read_bool(const Value& v);
std::uint64_t read_u64(const Value& v);
std::uint8_t read_u8(const Value& v);
/** Any number, rounded to the nearest 32-bit float. */
float read_f32(const Value& v);
std::string read_string(const Value& v);
const std::vector<Value>& read_array(const Value& v);
const std::vector<std::pair<std::string, Value>>& read_object(const Value& v);

/** The members of a record by name: a repeated member is a fault. Members
    not named in `known` are passed over. */
class Record {
public:
    Record(const Value& v, std::initializer_list<std::string_view> known);
    /** The member, or null when absent. */
    const Value* find(std::string_view name) const;
    /** The member; a fault when absent. */
    const Value& require(std::string_view name) const;

private:
    std::vector<std::pair<std::string_view, const Value*>> found_;
};

/** An object of names to values: a repeated name keeps its last value. */
template <class T, class F>
std::map<std::string, T> read_map(const Value& v, F&& value) {
    std::map<std::string, T> out;
    for (const auto& [name, item] : read_object(v))
        out.insert_or_assign(name, value(item));
    return out;
}

} // namespace orvella::ui::state_json
