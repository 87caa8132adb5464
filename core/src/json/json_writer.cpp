/*
 * Writes JSON text piece by piece into a string, either compact or indented by two spaces a level.
 * Each value first goes through before_value, which adds the comma and line break unless a key has
 * just done so. The stack holds one frame per open container: its top tells whether a comma is
 * due, and its size sets the indent. Callers must give a key before each object member and close
 * what they open.
 */
#include "orvella/core/json/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace orvella::project_file {
namespace {

// std::to_chars already gives the shortest round-trip digits; only the look
// differs from the file's: "3" must read "3.0" (so a reader sees a float) and
// "1e-07" must read "1e-7". Works in place in a buffer of at least 40 bytes
// (the longest shortest form is 24 characters) and returns the text's length.
template <class Float>
std::size_t float_text(char* buffer, Float x) {
    // The limit of 32 leaves room in the buffer for the ".0" that may follow.
    auto [end, ec] = std::to_chars(buffer, buffer + 32, x);
    if (ec != std::errc{}) {
        std::memcpy(buffer, "0.0", 3);
        return 3;
    }
    auto length = static_cast<std::size_t>(end - buffer);
    char* e = static_cast<char*>(std::memchr(buffer, 'e', length));
    // A number with an exponent already reads as a float, so it gets no ".0".
    if (!e) {
        if (!std::memchr(buffer, '.', length)) {
            buffer[length++] = '.';
            buffer[length++] = '0';
        }
        return length;
    }
    char* digits = e + 1;
    if (*digits == '+' || *digits == '-')
        ++digits;
    // Stops one short of the end so that a digit remains. For "1e-07" first moves on to the 7, one
    // byte is moved down, and the length drops from 5 to 4: "1e-7". The sign stays, as in "1e+20".
    char* first = digits;
    while (first + 1 < end && *first == '0')
        ++first;
    if (first != digits) {
        std::memmove(digits, first, static_cast<std::size_t>(end - first));
        length -= static_cast<std::size_t>(first - digits);
    }
    return length;
}

} // namespace

std::string format_json_f64(double x) {
    char buffer[40];
    return std::string(buffer, float_text(buffer, x));
}

std::string format_json_f32(float x) {
    char buffer[40];
    return std::string(buffer, float_text(buffer, x));
}

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0; // start of the pending run of bytes copied unchanged
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up do not turn negative and pass for control
        // characters; UTF-8 text is copied as it stands.
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.substr(run, i - run));
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(text.substr(run));
    out += '"';
}

void JsonWriter::newline_indent(std::size_t depth) {
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

// Does nothing at the top level, which has no frame. Otherwise the first member gets no comma, and
// clearing the flag makes the next one get it.
void JsonWriter::separate() {
    if (stack_.empty())
        return;
    Frame& frame = stack_.back();
    if (!frame.empty)
        out_ += ',';
    frame.empty = false;
    if (layout_ == Layout::pretty)
        newline_indent(stack_.size());
}

// After a key the separator is already out, written in front of the key, so the value follows the
// colon directly.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    separate();
}

void JsonWriter::key(std::string_view name) {
    separate();
    append_json_string(out_, name);
    out_ += layout_ == Layout::pretty ? ": " : ":";
    after_key_ = true;
}

void JsonWriter::open(char bracket, bool object) {
    // Must come before the push: the comma belongs to the enclosing container, not to the new one.
    before_value();
    out_ += bracket;
    stack_.push_back({ true, object });
}

void JsonWriter::close(char bracket) {
    // Needs an open container. An empty one closes on the same line, as "[]"; otherwise the frame
    // is popped first, so the bracket lines up with the line that opened it.
    bool had_members = !stack_.back().empty;
    stack_.pop_back();
    if (had_members && layout_ == Layout::pretty)
        newline_indent(stack_.size());
    out_ += bracket;
}

void JsonWriter::null() {
    before_value();
    out_ += "null";
}

void JsonWriter::boolean(bool v) {
    before_value();
    out_ += v ? "true" : "false";
}

void JsonWriter::u64(std::uint64_t v) {
    before_value();
    // Both integer writers need at most 20 characters, as for 18446744073709551615, so the
    // conversion cannot run out of room.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.append(buffer, end);
}

void JsonWriter::i64(std::int64_t v) {
    before_value();
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.append(buffer, end);
}

void JsonWriter::f32(float v) {
    before_value();
    char buffer[40];
    out_.append(buffer, float_text(buffer, v));
}

void JsonWriter::f64(double v) {
    before_value();
    char buffer[40];
    out_.append(buffer, float_text(buffer, v));
}

void JsonWriter::string(std::string_view text) {
    before_value();
    append_json_string(out_, text);
}

// Writes a whole tree through the same calls a caller would use, so it can also stand as a member
// or element inside an open container.
void JsonWriter::value(const nlohmann::json& v) {
    using Kind = nlohmann::json::value_t;
    switch (v.type()) {
    case Kind::object:
        begin_object();
        // The tree's object map is ordered by std::less<std::string>: byte order.
        for (const auto& [name, member] : v.get_ref<const nlohmann::json::object_t&>()) {
            key(name);
            value(member);
        }
        end_object();
        break;
    case Kind::array:
        begin_array();
        for (const auto& element : v.get_ref<const nlohmann::json::array_t&>())
            value(element);
        end_array();
        break;
    case Kind::string:
        string(v.get_ref<const std::string&>());
        break;
    case Kind::boolean:
        boolean(v.get<bool>());
        break;
    case Kind::number_unsigned:
        u64(v.get<std::uint64_t>());
        break;
    case Kind::number_integer:
        i64(v.get<std::int64_t>());
        break;
    case Kind::number_float: {
        double x = v.get<double>();
        // JSON has no form for infinity or NaN, so both are written as 0.0.
        f64(std::isfinite(x) ? x : 0.0);
        break;
    }
    // Takes null itself, and also binary and discarded values, which have no JSON text.
    default:
        null();
        break;
    }
}

} // namespace orvella::project_file
