/*
 * Turns JSON text into values, either pulled one by one from the shared reader or gathered into a
 * tree that the read functions and Record then check. Faults of the shared reader arrive through
 * raise and, like those found here, are thrown by fault(), so nothing here returns an error code.
 * parse fills the tree by recursion and then calls finish to refuse trailing text. Record keeps
 * pointers into the tree, so the tree must outlive it.
 */
#include "state/state_json.hpp"

#include <charconv>
#include <system_error>

namespace orvella::ui::state_json {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Fills v in place and recurses for nested values. v must be freshly made: only the fields of the
// kind that is found are written, and the rest keep their defaults.
void build(Pull& in, Value& v) {
    switch (in.next_kind()) {
    case strict_json::Kind::Null:
        in.null_value();
        v.kind = Value::Kind::Null;
        return;
    case strict_json::Kind::Boolean:
        v.kind = Value::Kind::Bool;
        v.boolean = in.boolean_value();
        return;
    case strict_json::Kind::String:
        v.kind = Value::Kind::String;
        in.string_into(v.text);
        return;
    case strict_json::Kind::Array:
        v.kind = Value::Kind::Array;
        // The reference from emplace_back stays valid during the nested call, which grows only the
        // new element's own vectors and not this one.
        in.array([&] { build(in, v.elements.emplace_back()); });
        return;
    case strict_json::Kind::Object:
        v.kind = Value::Kind::Object;
        in.object([&](std::string_view key) {
            // The key is copied before its value is read, because a nested object reuses the key's
            // storage.
            auto& member = v.members.emplace_back(std::string(key), Value{});
            build(in, member.second);
        });
        return;
    case strict_json::Kind::Number: {
        // Kept in the three kinds; an integer too wide for 64 bits is a float.
        const auto token = in.number_token();
        const char* first = token.text.data();
        const char* last = first + token.text.size();
        // 12 becomes Unsigned, -3 becomes Negative and 12.0 goes straight to the float step.
        // 18446744073709551616, one past the largest 64-bit value, makes from_chars report a range
        // error, so it falls through and is kept as a double.
        if (token.integer && !token.negative) {
            auto [ptr, ec] = std::from_chars(first, last, v.unsigned_value);
            if (ec == std::errc() && ptr == last) {
                v.kind = Value::Kind::Unsigned;
                return;
            }
        } else if (token.integer) {
            auto [ptr, ec] = std::from_chars(first, last, v.negative_value);
            if (ec == std::errc() && ptr == last) {
                v.kind = Value::Kind::Negative;
                return;
            }
        }
        auto [ptr, ec] = std::from_chars(first, last, v.float_value);
        if (ec != std::errc() || ptr != last)
            fault("number out of range");
        v.kind = Value::Kind::Float;
        return;
    }
    }
}

// Several faults share one wording. The switch has no default, so a compiler can warn when an
// enumerator is not handled; the last return serves a value that matches no case.
const char* wording(strict_json::Fault f) {
    using strict_json::Fault;
    switch (f) {
    case Fault::EndBeforeValue:
    case Fault::EndAfterArrayOpen: return "unexpected end of input";
    case Fault::EndInString: return "unterminated string";
    case Fault::EndInEscape:
    case Fault::BadEscape: return "invalid escape";
    case Fault::EndAfterElement: return "expected ']'";
    case Fault::EndBeforeKey:
    case Fault::KeyNotString:
    case Fault::TrailingCommaInObject: return "expected a member name";
    case Fault::EndBeforeColon:
    case Fault::ExpectedColon: return "expected ':'";
    case Fault::EndAfterMember:
    case Fault::ExpectedCommaOrBrace: return "expected '}'";
    case Fault::ExpectedCommaOrBracket: return "expected ']'";
    case Fault::ControlInString: return "control character in string";
    case Fault::LoneLowSurrogate:
    case Fault::MissingLowSurrogate:
    case Fault::BadLowSurrogate: return "unpaired surrogate";
    case Fault::BadUtf8: return "invalid UTF-8 in string";
    case Fault::ExpectedValue:
    case Fault::MissingDigits:
    case Fault::TrailingCommaInArray: return "expected a number";
    case Fault::BadNull: return "invalid literal";
    case Fault::BadBoolean: return "expected a boolean";
    case Fault::BadNumber: return "invalid number";
    case Fault::TooDeep: return "nesting too deep";
    case Fault::TrailingCharacters: return "trailing characters";
    }
    return "invalid JSON";
}

} // namespace

void fault(std::string message) { throw StateFault{ std::move(message) }; }

// ---- pulling --------------------------------------------------------------------------

// Deeper nesting than any state file the program writes; keeps the readers'
// recursion off the end of the stack.
Pull::Pull(std::string_view text, std::size_t max_depth)
    : Reader(text, { .max_depth = max_depth, .check_utf8 = true }) {}

// The place is dropped, so messages carry no position. The declaration promises not to return,
// which holds because fault throws.
void Pull::raise(strict_json::Fault f, strict_json::Place) { fault(wording(f)); }

// A value of the wrong kind is reported as a missing bracket: an object met by array() gives
// "expected '['".
void Pull::open(char bracket) {
    if (peek() != bracket)
        fault(std::string("expected '") + bracket + "'");
    step();
}

// On false the value is still to be read, so a caller can try null first and then read the kind it
// expects.
bool Pull::null_next() {
    peek();
    return word("null");
}

bool Pull::boolean() {
    peek();
    if (word("true"))
        return true;
    if (word("false"))
        return false;
    fault("expected a boolean");
}

// The first character is checked here so that a string or a bracket is reported as "expected a
// number" rather than by the reader's own wording.
strict_json::NumberToken Pull::number_text() {
    const char c = peek();
    if (c != '-' && !digit(c))
        fault("expected a number");
    return number_token();
}

// 18446744073709551615 is the largest value that passes. -0 is refused for its sign and 12.0 for
// its fraction, though both are whole numbers.
std::uint64_t Pull::u64() {
    const auto t = number_text();
    if (!t.integer || t.negative)
        fault("expected an unsigned integer");
    std::uint64_t n = 0;
    const char* last = t.text.data() + t.text.size();
    auto [ptr, ec] = std::from_chars(t.text.data(), last, n);
    if (ec != std::errc() || ptr != last)
        fault("expected an unsigned integer");
    return n;
}

double Pull::number() {
    const auto t = number_text();
    double x = 0.0;
    const char* last = t.text.data() + t.text.size();
    auto [ptr, ec] = std::from_chars(t.text.data(), last, x);
    if (ec != std::errc() || ptr != last)
        fault("number out of range");
    return x;
}

// Parses straight to float so that the text is rounded once; going through a double first could
// round twice and land on a neighbouring float.
float Pull::f32() {
    const auto t = number_text();
    float x = 0.0f;
    const char* last = t.text.data() + t.text.size();
    auto [ptr, ec] = std::from_chars(t.text.data(), last, x);
    if (ec == std::errc() && ptr == last)
        return x;
    // Outside the float range: the double's value, rounded, gives the infinity or zero.
    double wide = 0.0;
    // 1e39 is past the float range but fits a double, so it gets through here. 1e400 is past both
    // and is a fault.
    auto [wptr, wec] = std::from_chars(t.text.data(), last, wide);
    if (wec != std::errc() || wptr != last)
        fault("number out of range");
    return static_cast<float>(wide);
}

std::string Pull::string() {
    if (peek() != '"')
        fault("expected a string");
    std::string out;
    string_into(out);
    return out;
}

// ---- the tree --------------------------------------------------------------------------

Value parse(std::string_view text) {
    Pull in(text);
    Value v;
    build(in, v);
    // Without this call a text such as "1 2" would be accepted as 1.
    in.finish();
    return v;
}

bool read_bool(const Value& v) {
    if (v.kind != Value::Kind::Bool)
        fault("expected a boolean");
    return v.boolean;
}

std::uint64_t read_u64(const Value& v) {
    if (v.kind != Value::Kind::Unsigned)
        fault("expected an unsigned integer");
    return v.unsigned_value;
}

std::uint8_t read_u8(const Value& v) {
    const std::uint64_t n = read_u64(v);
    // Checked before the cast, which would otherwise wrap 256 to 0.
    if (n > 255)
        fault("expected u8");
    return static_cast<std::uint8_t>(n);
}

float read_f32(const Value& v) {
    switch (v.kind) {
    case Value::Kind::Unsigned:
        return static_cast<float>(v.unsigned_value);
    case Value::Kind::Negative:
        return static_cast<float>(v.negative_value);
    case Value::Kind::Float:
        return static_cast<float>(v.float_value);
    default:
        fault("expected a number");
    }
}

std::string read_string(const Value& v) {
    if (v.kind != Value::Kind::String)
        fault("expected a string");
    return v.text;
}

// Returns a reference into v, not a copy, so v must stay alive while the elements are walked.
// read_object does the same.
const std::vector<Value>& read_array(const Value& v) {
    if (v.kind != Value::Kind::Array)
        fault("expected an array");
    return v.elements;
}

const std::vector<std::pair<std::string, Value>>& read_object(const Value& v) {
    if (v.kind != Value::Kind::Object)
        fault("expected an object");
    return v.members;
}

// Unknown names are skipped before the duplicate test, so only a repeated known member is a fault.
Record::Record(const Value& v, std::initializer_list<std::string_view> known) {
    for (const auto& [name, item] : read_object(v)) {
        bool is_known = false;
        for (auto k : known)
            is_known = is_known || k == name;
        if (!is_known)
            continue;
        if (find(name) != nullptr)
            fault("duplicate field `" + name + "`");
        // Both the name and the pointer refer into v. The loop binds by reference for this reason;
        // a copy would leave them dangling after each turn.
        found_.emplace_back(name, &item);
    }
}

// A member left out of the known list gives null even when the text has it. A member whose value
// is JSON null is found, and the pointer leads to a Value of kind Null.
const Value* Record::find(std::string_view name) const {
    for (const auto& [n, v] : found_)
        if (n == name)
            return v;
    return nullptr;
}

const Value& Record::require(std::string_view name) const {
    const Value* v = find(name);
    if (v == nullptr)
        fault("missing field `" + std::string(name) + "`");
    return *v;
}

} // namespace orvella::ui::state_json
