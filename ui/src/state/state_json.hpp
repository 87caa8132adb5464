#pragma once
// JSON for the interface's own state files, read more strictly than the
// project file. Two ways in, over the shared strict reader:
//  - `Pull` reads a text front to back straight into records (the chain
//    files, which the browser lists by the hundred);
//  - `parse` builds a `Value` tree in which every object keeps its members in
//    text order with any repeat, so that each reader decides whether a
//    repeated member is a fault (the records) or the later one counts (maps).
// Integer literals stay apart from floats: "12.0" and "1e3" are floats, and
// only literals without a minus sign are unsigned. Nothing but white space may
// follow the value. Failures are thrown as StateFault and become the empty
// state or an error value at the readers' edge.  [any]

#include "orvella/core/json/strict_json.hpp"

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

// ---- pulling values in text order ------------------------------------------------------

class Pull : public strict_json::Reader {
public:
    /** `max_depth`: arrays and objects nested deeper are a fault. */
    explicit Pull(std::string_view text, std::size_t max_depth = 256);

    /** Consumes a null when one comes next. */
    bool null_next();
    bool boolean();
    /** An integer literal without a minus sign that fits 64 bits. */
    std::uint64_t u64();
    /** Any number, as a double. */
    double number();
    /** Any number, rounded once to the nearest 32-bit float (beyond its
        range: infinity, or zero for a tiny magnitude). */
    float f32();
    std::string string();
    /** Reads over one value of any kind. */
    void skip() { skip_value(); }

    /** Calls `member(key)` for each member of an object, in text order. The
        call must read the member's value; the key stays valid only until that
        value is read (a nested object reuses its storage). */
    template <class F>
    void object(F&& member) {
        open('{');
        for (bool more = first_key(key_); more; more = next_key(key_))
            member(std::string_view(key_));
    }

    /** Calls `element()` for each element of an array; it must read it. */
    template <class F>
    void array(F&& element) {
        open('[');
        for (bool more = first_element(); more; more = next_element())
            element();
    }

    /** A number token, consumed; any other value is a fault. */
    strict_json::NumberToken number_text();

private:
    [[noreturn]] void raise(strict_json::Fault fault, strict_json::Place where) override;
    void open(char bracket);

    std::string key_{};
};

// ---- the tree ------------------------------------------------------------------------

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

/** Marks the members of one record as they are met, so that a member given
    twice fails (up to 32 members, by their index in the record's list). */
class SeenMembers {
public:
    void mark(unsigned index) {
        const std::uint32_t bit = std::uint32_t{ 1 } << index;
        if (seen_ & bit)
            fault("duplicate field");
        seen_ |= bit;
    }
    bool has(unsigned index) const noexcept { return (seen_ >> index) & 1u; }
    void require(unsigned index, std::string_view name) const {
        if (!has(index))
            fault("missing field `" + std::string(name) + "`");
    }

private:
    std::uint32_t seen_ = 0;
};

} // namespace orvella::ui::state_json
