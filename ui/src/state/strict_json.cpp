/*
 * Scans JSON text by hand and gathers it into a tree for checked reading. Pull moves one position,
 * p_, towards end_, and its methods consume text only as they recognise it, throwing StateFault
 * through fault() on a mismatch. build looks at the next value with peek, calls the matching
 * method and recurses for arrays and objects. The read functions and Record then check kinds and
 * names on the finished tree, which must outlive the references and pointers they hand out.
 */
#include "state/strict_json.hpp"

#include "orvella/core/text.hpp"

#include <charconv>
#include <system_error>

namespace orvella::ui::state_json {

namespace {

// Deeper nesting than any state file the program writes; keeps the readers'
// recursion off the end of the stack.
constexpr std::size_t k_depth_limit = 256;

bool digit(char c) { return c >= '0' && c <= '9'; }

// Expects a fresh v, since only the fields for the kind found are set. Characters that start no
// other kind are classed as Number by peek, so a stray '}' ends as "expected a number".
void build(Pull& in, Value& v) {
    switch (in.peek()) {
    case Pull::Next::Null:
        // peek judges by the 'n' alone, so a text such as "nul" gets this far and is refused here.
        if (!in.null_next())
            fault("invalid literal");
        v.kind = Value::Kind::Null;
        return;
    case Pull::Next::Bool:
        v.kind = Value::Kind::Bool;
        v.boolean = in.boolean();
        return;
    case Pull::Next::String:
        v.kind = Value::Kind::String;
        v.text = in.string();
        return;
    case Pull::Next::Array:
        v.kind = Value::Kind::Array;
        in.array([&] { build(in, v.elements.emplace_back()); });
        return;
    case Pull::Next::Object:
        v.kind = Value::Kind::Object;
        in.object([&](std::string_view key) {
            // The tree takes its own copy of the key before the value is read.
            auto& member = v.members.emplace_back(std::string(key), Value{});
            build(in, member.second);
        });
        return;
    case Pull::Next::Number: {
        // Kept in the three kinds; an integer too wide for 64 bits is a float.
        const auto token = in.number_text();
        const char* first = token.text.data();
        const char* last = first + token.text.size();
        // -5 is kept as Negative. -9223372036854775809, one below the 64-bit minimum, fails the
        // signed conversion and is parsed again below as a double, as is an unsigned literal that
        // is too wide.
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
        // Starts again from the first character, minus sign included, whatever the integer
        // attempts did.
        auto [ptr, ec] = std::from_chars(first, last, v.float_value);
        if (ec != std::errc() || ptr != last)
            fault("number out of range");
        v.kind = Value::Kind::Float;
        return;
    }
    case Pull::Next::End:
        fault("unexpected end of input");
    }
}

} // namespace

void fault(std::string message) { throw StateFault{ std::move(message) }; }

// ---- the lexer ------------------------------------------------------------------------

void Pull::finish() {
    space();
    if (p_ != end_)
        fault("trailing characters");
}

// Skips no white space, so callers must do that first. The test against end_ comes first because
// *p_ may not be read there.
void Pull::expect(char c) {
    if (p_ == end_ || *p_ != c)
        fault(std::string("expected '") + c + "'");
    ++p_;
}

void Pull::open(char bracket) {
    space();
    expect(bracket);
    // The bracket that takes depth_ to 257 is a fault, which bounds the recursion that nested
    // input can cause.
    if (++depth_ > k_depth_limit)
        fault("nesting too deep");
    // Leaves p_ on the first character inside, so that close_if can see the closing bracket of "[
    // ]" at once.
    space();
}

// On false nothing is consumed, and p_ still stands where the first element or key would begin.
bool Pull::close_if(char bracket) {
    if (p_ != end_ && *p_ == bracket) {
        ++p_;
        --depth_;
        return true;
    }
    return false;
}

// True means a comma was taken and another item has to follow. Anything else must be the closing
// bracket, so the 2 in "[1 2]" is reported as a missing ']'. White space must already be skipped
// when this is called.
bool Pull::next_or_close(char bracket) {
    if (p_ != end_ && *p_ == ',') {
        ++p_;
        return true;
    }
    expect(bracket);
    return false;
}

// Consumes white space only and decides from a single character. The method that reads the value
// still has to check the whole word or token.
Pull::Next Pull::peek() {
    space();
    if (p_ == end_)
        return Next::End;
    switch (*p_) {
    case 'n':
        return Next::Null;
    case 't':
    case 'f':
        return Next::Bool;
    case '"':
        return Next::String;
    case '[':
        return Next::Array;
    case '{':
        return Next::Object;
    default:
        return Next::Number;
    }
}

bool Pull::null_next() {
    space();
    // The length is tested first so that the four-character view stays within the text.
    if (end_ - p_ >= 4 && std::string_view(p_, 4) == "null") {
        p_ += 4;
        return true;
    }
    return false;
}

// Matches a prefix only: "truex" yields true and leaves the x for whatever check comes next.
bool Pull::boolean() {
    space();
    const auto rest = end_ - p_;
    if (rest >= 4 && p_[0] == 't' && p_[1] == 'r' && p_[2] == 'u' && p_[3] == 'e') {
        p_ += 4;
        return true;
    }
    if (rest >= 5 && p_[0] == 'f' && p_[1] == 'a' && p_[2] == 'l' && p_[3] == 's' && p_[4] == 'e') {
        p_ += 5;
        return false;
    }
    fault("expected a boolean");
}

// q runs ahead while p_ stays at the start until the whole token has been accepted. The returned
// view points into the input text, so that text must outlive it.
Pull::NumberText Pull::number_text() {
    space();
    const char* start = p_;
    const char* q = p_;
    const bool negative = q != end_ && *q == '-';
    if (negative)
        ++q;
    if (q == end_ || !digit(*q))
        fault("expected a number");
    // A leading zero ends the integer part. "012" gives the token "0" and leaves "12", which parse
    // then refuses as trailing characters.
    if (*q == '0')
        ++q;
    else
        while (q != end_ && digit(*q))
            ++q;
    // Spelling decides, not value: a point or an exponent clears the flag, so 1e3 is no integer
    // although it equals 1000.
    bool integer = true;
    if (q != end_ && *q == '.') {
        integer = false;
        ++q;
        // At least one digit must follow the point, so "1." is a fault; the exponent below has the
        // same rule, which refuses "1e+".
        if (q == end_ || !digit(*q))
            fault("invalid number");
        while (q != end_ && digit(*q))
            ++q;
    }
    if (q != end_ && (*q == 'e' || *q == 'E')) {
        integer = false;
        ++q;
        if (q != end_ && (*q == '+' || *q == '-'))
            ++q;
        if (q == end_ || !digit(*q))
            fault("invalid number");
        while (q != end_ && digit(*q))
            ++q;
    }
    p_ = q;
    return { std::string_view(start, static_cast<std::size_t>(q - start)), integer, negative };
}

std::uint64_t Pull::u64() {
    const NumberText t = number_text();
    // The sign alone rules a literal out, so -0 fails too.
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
    const NumberText t = number_text();
    double x = 0.0;
    const char* last = t.text.data() + t.text.size();
    auto [ptr, ec] = std::from_chars(t.text.data(), last, x);
    if (ec != std::errc() || ptr != last)
        fault("number out of range");
    return x;
}

// Converts the text directly to float to avoid rounding twice, and takes the detour through a
// double only when that fails, as for 1e39.
float Pull::f32() {
    const NumberText t = number_text();
    float x = 0.0f;
    const char* last = t.text.data() + t.text.size();
    auto [ptr, ec] = std::from_chars(t.text.data(), last, x);
    if (ec == std::errc() && ptr == last)
        return x;
    // Outside the float range: the double's value, rounded, gives the infinity or zero.
    double wide = 0.0;
    auto [wptr, wec] = std::from_chars(t.text.data(), last, wide);
    if (wec != std::errc() || wptr != last)
        fault("number out of range");
    return static_cast<float>(wide);
}

// Each digit shifts the sum left by four bits: "00e9" runs through 0, 0, 0xE and ends at 0xE9,
// which is 233. The length test up front lets the loop read without testing for the end.
unsigned Pull::hex4() {
    if (end_ - p_ < 4)
        fault("invalid escape");
    unsigned x = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = *p_++;
        x <<= 4;
        if (c >= '0' && c <= '9')
            x |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            x |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            x |= static_cast<unsigned>(c - 'A' + 10);
        else
            fault("invalid escape");
    }
    return x;
}

std::string Pull::string() {
    space();
    // This test is needed because string_into steps over the opening quote without looking at it.
    if (p_ == end_ || *p_ != '"')
        fault("expected a string");
    std::string out;
    string_into(out);
    return out;
}

void Pull::check_utf8(const char* first, const char* last) {
    if (!is_valid_utf8(std::string_view(first, static_cast<std::size_t>(last - first))))
        fault("invalid UTF-8 in string");
}

// Copies plain text in runs. run marks the first byte not yet copied; an escape flushes the run,
// adds its decoded character and starts a new run after itself. Text is appended, so out must be
// empty on entry if it is to hold just this string.
void Pull::string_into(std::string& out) {
    ++p_; // the opening quote
    const char* run = p_;
    const char* start = p_;
    bool wide = false; // outside strings only ASCII can stand in valid JSON
    for (;;) {
        if (p_ == end_)
            fault("unterminated string");
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            out.append(run, p_);
            // The check covers the raw bytes between the quotes, once, and is skipped for pure
            // ASCII. Decoded escapes need no check, as lone surrogates are refused below.
            if (wide)
                check_utf8(start, p_);
            ++p_;
            return;
        }
        wide = wide || c >= 0x80;
        if (c < 0x20)
            fault("control character in string");
        if (c != '\\') {
            ++p_;
            continue;
        }
        out.append(run, p_);
        ++p_;
        if (p_ == end_)
            fault("invalid escape");
        switch (*p_++) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            unsigned cp = hex4();
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                // Six characters are needed for the second half: a backslash, a u and four hex
                // digits. A high surrogate followed by anything else is a fault.
                if (end_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u')
                    fault("unpaired surrogate");
                p_ += 2;
                const unsigned low = hex4();
                if (low < 0xDC00 || low > 0xDFFF)
                    fault("unpaired surrogate");
                // For D83D followed by DE00 this is 0x10000 + (0x3D << 10) + 0x200, which gives
                // 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                fault("unpaired surrogate");
            }
            append_utf8(out, cp);
            break;
        }
        default:
            fault("invalid escape");
        }
        // Without this the next flush would copy the raw escape as well.
        run = p_;
    }
}

// Skipped values are still read in full, so bad text inside them is a fault, down to a number such
// as 1e400.
void Pull::skip() {
    switch (peek()) {
    case Next::Null:
        if (!null_next())
            fault("invalid literal");
        return;
    case Next::Bool:
        (void)boolean();
        return;
    case Next::String:
        // key_ serves as the scratch buffer and is cleared because string_into appends. A view
        // into key_ must not be used after a skip.
        key_.clear();
        string_into(key_);
        return;
    case Next::Array:
        array([&] { skip(); });
        return;
    case Next::Object:
        object([&](std::string_view) { skip(); });
        return;
    case Next::Number:
        (void)number();
        return;
    case Next::End:
        fault("unexpected end of input");
    }
}

// ---- the tree --------------------------------------------------------------------------

Value parse(std::string_view text) {
    Pull in(text);
    Value v;
    build(in, v);
    // build stops after one value; this refuses whatever follows it except white space.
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
    // 255 passes and 256 is a fault; the test must precede the narrowing cast.
    if (n > 255)
        fault("expected u8");
    return static_cast<std::uint8_t>(n);
}

// Accepts all three number kinds, so a whole number such as 3 is fine where a float is wanted.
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

// The reference points into v and is valid only as long as v is.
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

Record::Record(const Value& v, std::initializer_list<std::string_view> known) {
    for (const auto& [name, item] : read_object(v)) {
        bool is_known = false;
        for (auto k : known)
            is_known = is_known || k == name;
        if (!is_known)
            continue;
        // Runs after the filter on known names, so a repeated unknown member passes unnoticed.
        if (find(name) != nullptr)
            fault("duplicate field `" + name + "`");
        // Stores a view and a pointer into v, which works because the loop variables are
        // references to its members.
        found_.emplace_back(name, &item);
    }
}

const Value* Record::find(std::string_view name) const {
    for (const auto& [n, v] : found_)
        if (n == name)
            return v;
    return nullptr;
}

// Also faults for a name that was not listed as known, even when the text contains it.
const Value& Record::require(std::string_view name) const {
    const Value* v = find(name);
    if (v == nullptr)
        fault("missing field `" + std::string(name) + "`");
    return *v;
}

} // namespace orvella::ui::state_json
