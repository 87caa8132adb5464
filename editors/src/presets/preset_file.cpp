// The text of one preset file, written and read.

#include <orvella/editors/presets/preset_store.hpp>

#include <orvella/core/json/json_writer.hpp>
#include <orvella/core/json/strict_json.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace orvella::editors {

namespace {

// ---- writing ---------------------------------------------------------------------------

/** A float in its shortest round-trip digits, laid out as presets have always
    been written: plain decimals from 1e-6 up to 13 integer digits, whole
    values with ".0" ("1.0", "100000.0", "0.000001"), and beyond that an
    exponent with neither "+" nor leading zeros ("1e-7", "1.5e13"). The
    project file's own writer picks the shorter of the two layouts instead
    ("1e+5"), which would change the bytes of existing preset files. */
void append_float(std::string& out, float x) {
    // Shortest scientific digits of a float need at most 15 characters or so ("-1.17549435e-38"),
    // so 32 leaves ample room.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    if (ec != std::errc{}) {
        out += "0.0";
        return;
    }
    // buffer holds [-]d[.ddd]e(+|-)dd
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    // The sign is written first and cut off, so the layouts below deal with a magnitude only.
    // Negative zero keeps its sign and comes out as "-0.0".
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    // The digits are gathered without their point, and the branches below put the point back where
    // it belongs: "1.25e+01" becomes digits "125" and exponent 1.
    const std::size_t e = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, e))
        if (c != '.')
            digits += c;
    int exponent = 0;
    // std::from_chars accepts a leading "-" but not a "+", so the plus has to be skipped;
    // otherwise nothing would be parsed and the exponent would stay 0. Parsing to an int also
    // drops the leading zeros, "-07" giving -7.
    const std::string_view exp_text = text.substr(e + (text[e + 1] == '+' ? 2 : 1));
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
    // Zero arrives as "0e+00". Without this case it would still print as "0.0", but the early
    // return keeps it out of the layout rules, which count significant digits.
    if (digits == "0") {
        out += "0.0";
        return;
    }
    const int length = static_cast<int>(digits.size());
    const int point = exponent + 1; // digits before the decimal point
    // Whole values: 1e5 has digits "1" and point 6, so five zeros follow and the result is
    // "100000.0". The upper bound of 13 sends 1e13, whose point is 14, to the exponent form.
    if (point >= length && point <= 13) {
        out += digits;
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else if (point > 0 && point <= 13) {
        // The point falls inside the digits, since the branch above took every case up to 13 with
        // point >= length: "125" with point 2 gives "12.5".
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point));
    } else if (point > -6 && point <= 0) {
        // Small fractions: 1e-6 has point -5, so five zeros go between "0." and the "1", giving
        // "0.000001". With 1e-7 the point is -6 and the exponent form takes over.
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out += digits.front();
        if (length > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += std::to_string(exponent);
    }
}

// ---- reading ---------------------------------------------------------------------------

struct PresetFault {
    // Complete text for the user, position included; parse_preset passes it on unchanged.
    std::string message;
};

// Groups the parser's detailed faults into a few phrases that read well before " at line N column
// M", which located() appends.
const char* wording(strict_json::Fault fault) {
    using strict_json::Fault;
    switch (fault) {
    case Fault::EndBeforeValue:
    case Fault::EndInString:
    case Fault::EndInEscape:
    case Fault::EndAfterArrayOpen:
    case Fault::EndAfterElement:
    case Fault::EndBeforeKey:
    case Fault::EndBeforeColon:
    case Fault::EndAfterMember: return "the text ends too early";
    case Fault::ControlInString: return "control character in a string";
    case Fault::BadEscape:
    case Fault::LoneLowSurrogate:
    case Fault::MissingLowSurrogate:
    case Fault::BadLowSurrogate: return "invalid escape";
    case Fault::BadUtf8: return "text that is not UTF-8";
    case Fault::ExpectedValue:
    case Fault::BadNull:
    case Fault::BadBoolean:
    case Fault::TrailingCommaInArray: return "expected a value";
    case Fault::MissingDigits:
    case Fault::BadNumber: return "invalid number";
    case Fault::ExpectedColon: return "expected ':'";
    case Fault::ExpectedCommaOrBrace: return "expected ',' or '}'";
    case Fault::ExpectedCommaOrBracket: return "expected ',' or ']'";
    case Fault::KeyNotString:
    case Fault::TrailingCommaInObject: return "expected a key";
    case Fault::TooDeep: return "nesting too deep";
    case Fault::TrailingCharacters: return "trailing characters";
    }
    // Reached only by a fault value that has no case above.
    return "invalid JSON";
}

class PresetReader final : public strict_json::Reader {
public:
    explicit PresetReader(std::string_view text) : Reader(text, { .max_depth = 128, .check_utf8 = true }) {}

    // Accepts two layouts, an object with keys in any order or a positional array. Both must
    // supply a name, while params and state may be left out. Problems leave by exception, so a
    // half-filled preset is never returned.
    Preset read() {
        Preset preset;
        bool named = false;
        const strict_json::Kind kind = next_kind();
        if (kind == strict_json::Kind::Object) {
            step();
            bool has_params = false;
            bool has_state = false;
            std::string key;
            for (bool more = first_key(key); more; more = next_key(key)) {
                if (key == "name") {
                    once(named, key);
                    preset.name = string_value("name");
                } else if (key == "params") {
                    once(has_params, key);
                    preset.params = params_value();
                } else if (key == "state") {
                    once(has_state, key);
                    preset.state = state_value();
                } else {
                    // Unknown keys are passed over, whatever their value, so a file with
                    // additional members still loads.
                    skip_value();
                }
            }
        } else if (kind == strict_json::Kind::Array) {
            // [name, params, state], the later two optional.
            step();
            // Each further value is looked for only if the one before it was present, so state can
            // be given only after params. Unlike an unknown key in the object form, a fourth value
            // is refused.
            if (first_element()) {
                preset.name = string_value("name");
                named = true;
                if (next_element()) {
                    preset.params = params_value();
                    if (next_element()) {
                        preset.state = state_value();
                        if (next_element())
                            fault("more than three values");
                    }
                }
            }
        } else {
            fault("expected a preset object");
        }
        // Catches an empty object or array as well as an object without the key. An empty string
        // still counts as a name.
        if (!named)
            fault("missing \"name\"");
        finish();
        // Set here for both layouts; nothing in the text can choose the source.
        preset.source = PresetSource::User;
        return preset;
    }

private:
    // Syntax faults from the base reader arrive here and become the same PresetFault that fault()
    // throws for wrong content, so one catch serves both.
    [[noreturn]] void raise(strict_json::Fault f, strict_json::Place where) override {
        throw PresetFault{ located(wording(f), where) };
    }

    [[noreturn]] void fault(std::string_view what) { throw PresetFault{ located(what, here()) }; }

    static std::string located(std::string_view what, strict_json::Place where) {
        return std::string(what) + " at line " + std::to_string(where.line) + " column " +
               std::to_string(where.column());
    }

    // Called before the value is read, so a repeated key is refused before its second value is
    // parsed.
    void once(bool& seen, const std::string& key) {
        if (seen)
            fault("\"" + key + "\" given twice");
        seen = true;
    }

    std::string string_value(std::string_view key) {
        if (next_kind() != strict_json::Kind::String)
            fault("\"" + std::string(key) + "\" is not a string");
        std::string text;
        string_into(text);
        return text;
    }

    std::map<std::string, float> params_value() {
        if (next_kind() != strict_json::Kind::Object)
            fault("\"params\" is not an object");
        step();
        std::map<std::string, float> params;
        std::string name;
        for (bool more = first_key(name); more; more = next_key(name)) {
            if (next_kind() != strict_json::Kind::Number)
                fault("the value of \"" + name + "\" is not a number");
            // The number is read before the insertion is tried, so a repeated name is reported
            // only once its value has parsed. try_emplace leaves the first entry untouched.
            if (!params.try_emplace(name, number_value()).second)
                fault("\"" + name + "\" given twice");
        }
        return params;
    }

    /** The nearest float. Below the float's smallest value that is zero;
        beyond its largest the file is refused: the writer never gives such
        a number, and an infinity would reach the processor. */
    float number_value() {
        const strict_json::NumberToken token = number_token();
        const char* first = token.text.data();
        const char* last = first + token.text.size();
        float x = 0.0f;
        // The whole token must be consumed, hence the check on ptr. Parsing straight to float
        // avoids the double rounding that going through double could cause.
        if (const auto [ptr, ec] = std::from_chars(first, last, x); ec == std::errc{} && ptr == last)
            return x;
        // A float parse fails for numbers too small as well as too large, and the double tells
        // them apart: "1e-60" passes and narrows to 0, while "1e39" exceeds the float maximum of
        // about 3.4e38 and is refused.
        double wide = 0.0;
        const auto [ptr, ec] = std::from_chars(first, last, wide);
        if (ec != std::errc{} || ptr != last || !(std::fabs(wide) <= std::numeric_limits<float>::max()))
            fault("number out of range");
        return static_cast<float>(wide);
    }

    std::optional<std::string> state_value() {
        // An explicit null means the same as leaving the key out: no state. An empty string is a
        // state that is present but empty.
        if (next_kind() == strict_json::Kind::Null) {
            null_value();
            return std::nullopt;
        }
        return string_value("state");
    }
};

} // namespace

std::string preset_text(const Preset& preset) {
    std::string out = "{\n  \"name\": ";
    project_file::append_json_string(out, preset.name);
    out += ",\n  \"params\": ";
    if (preset.params.empty()) {
        out += "{}";
    } else {
        out += '{';
        bool first = true;
        for (const auto& [name, value] : preset.params) {
            out += first ? "\n    " : ",\n    ";
            first = false;
            project_file::append_json_string(out, name);
            out += ": ";
            if (std::isfinite(value))
                append_float(out, value);
            else
                out += "null";
        }
        out += "\n  }";
    }
    // Tests presence, not content: an empty state is still written as "", and an absent one leaves
    // out the key.
    if (preset.state) {
        out += ",\n  \"state\": ";
        project_file::append_json_string(out, *preset.state);
    }
    out += "\n}";
    return out;
}

Result<Preset> parse_preset(std::string_view text) {
    // Only PresetFault becomes a failed Result; other exceptions, such as std::bad_alloc, pass
    // through to the caller.
    try {
        return PresetReader(text).read();
    } catch (const PresetFault& f) {
        return fail(f.message);
    }
}

} // namespace orvella::editors
