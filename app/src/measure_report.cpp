/*
 * Compares stored fingerprints on one HTML page with a table and inline SVG charts.
 * run_measure_report checks the output name, gathers the input files, reads them all, builds the
 * page in memory and writes it last, so a failed read leaves an existing page untouched. Reading
 * has two stages: Parser turns the JSON text into a tree of Json nodes with positions, and the as_
 * functions turn that tree into a Fingerprint. Both stages throw Fault, which parse_fingerprint
 * catches and makes a message. For the page, charts picks points out of the fingerprints and
 * svg_line_chart draws them; the order of the fingerprints decides the colours in charts and table
 * alike.
 */
#include "measure_report.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/json/strict_json.hpp"
#include "orvella/core/numeric.hpp"
#include "orvella/core/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <system_error>
#include <unistd.h>

namespace orvella::app {

namespace fs = std::filesystem;
using dsp::Fingerprint;

// The place of the decimal point picks the layout. 128.57143 has 8 digits and point 3, so it is
// split after the third; 560 has digits "56" and point 3, so one zero is added behind; 0.05 has
// digit "5" and point -1, so "0." and one zero go in front.
std::string plain_number(float x) {
    if (std::isnan(x))
        return "NaN";
    if (std::isinf(x))
        return x > 0 ? "inf" : "-inf";
    // The shortest digits come in scientific form ("1e+20", "1.2857143e+02");
    // they are then laid out in fixed notation, padded with zeros.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific).ptr;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const auto e = text.find('e');
    std::string digits;
    std::string out;
    for (char c : text.substr(0, e)) {
        if (c == '-')
            out += '-';
        else if (c != '.')
            digits += c;
    }
    int exponent = 0;
    const auto exponent_text = text.substr(e + 1);
    // from_chars takes a minus sign but not a plus, so a leading "+" is stepped over.
    std::from_chars(exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0),
                    exponent_text.data() + exponent_text.size(), exponent);
    const int point = exponent + 1; // digits before the decimal point
    const int count = static_cast<int>(digits.size());
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= count) {
        out += digits;
        out.append(static_cast<std::size_t>(point - count), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point), std::string::npos);
    }
    return out;
}

// Small negative values keep their sign after rounding: -0.04 with one decimal gives "-0.0".
std::string fixed_number(double x, int decimals) {
    if (std::isnan(x))
        return "NaN";
    if (std::isinf(x))
        return x > 0 ? "inf" : "-inf";
    // Beside a sign, 309 digits and the point there is room for 89 decimals, which is the upper
    // limit for `decimals`.
    char buffer[400]; // the largest double has 309 digits before the point
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals).ptr;
    return std::string(buffer, end);
}

// ---------------------------------------------------------------- the chart

namespace {

// The drawing is 560 by 300 units, and the curves lie in the box from 56 to 544 across and 30 to
// 260 down. The text positions written as literals in svg_line_chart are tied to these numbers and
// have to be changed with them.
constexpr float k_width = 560.0f;
constexpr float k_height = 300.0f;
constexpr float k_left = 56.0f;
constexpr float k_right = 544.0f;
constexpr float k_top = 30.0f;
constexpr float k_bottom = 260.0f;

bool usable(float y) { return y > -199.0f; } // false for NaN too

// A NaN in `a` fails the comparison and gives `b`, so the fallback goes second.
float larger(float a, float b) { return a > b ? a : b; }

} // namespace

// Caption, titles, series names and colours go into the markup unchanged, so the caller has to
// escape them; chart_series does that for the names. Points that fail usable() take no part in the
// ranges or the curves.
std::string svg_line_chart(std::string_view caption, std::string_view x_title, std::string_view y_title,
                           bool logarithmic_x, const std::vector<ChartSeries>& series) {
    constexpr float max = std::numeric_limits<float>::max();
    float xmin = max, xmax = -max, ymin = max, ymax = -max;
    for (const auto& line : series) {
        for (const auto& [x, y] : line.points) {
            if (!usable(y))
                continue;
            if (!std::isnan(x)) {
                xmin = std::min(xmin, x);
                xmax = std::max(xmax, x);
            }
            ymin = std::min(ymin, y);
            ymax = std::max(ymax, y);
        }
    }
    // The limits start crossed over and stay so until a point with a usable y and a real x
    // arrives. No series, or only unusable points, therefore ends here.
    if (xmin > xmax)
        return fmt::format("<figure><figcaption>{}</figcaption><p>No data</p></figure>", caption);

    // The value axis runs in steps of 6 dB. Values from -31 to -7 give -36 to -6, a range of 30.
    // The second limit keeps the range at 6 or more: a flat line at 0 gets 0 to 6 instead of a
    // range of zero, by which y_of would divide.
    const float ybot = std::floor(ymin / 6.0f) * 6.0f;
    const float ytop = larger(std::ceil(ymax / 6.0f) * 6.0f, ymin + 6.0f);
    const float yrange = ytop - ybot;
    // SVG counts y downwards, so ytop lands on k_top and ybot on k_bottom.
    const auto y_of = [&](float v) { return k_top + (k_bottom - k_top) * (ytop - v) / yrange; };
    // Any base of logarithm would do, as px divides one difference of logarithms by another. With
    // 30 to 10000 Hz on the axis, 100 Hz lies at ln(100/30) / ln(10000/30), about 0.207 of the
    // width, which is x = 157.
    const auto axis_x = [&](float x) { return logarithmic_x ? std::log(x) : x; };
    const float x0 = axis_x(xmin);
    // With a single x value the span would be zero; the tiny minimum avoids that division and puts
    // the point at the left edge.
    const float span = larger(axis_x(xmax) - x0, 0.000001f);
    const auto px = [&](float x) { return k_left + (k_right - k_left) * (axis_x(x) - x0) / span; };

    std::string text = fmt::format(
        "<figure><figcaption>{}</figcaption><svg viewBox=\"0 0 {} {}\" role=\"img\" aria-label=\"{}\">", caption,
        plain_number(k_width), plain_number(k_height), caption);

    // A huge or infinite value makes n the largest count; the loop stops
    // before its counter could wrap past n.
    const std::uint64_t n = saturate_u64(static_cast<double>(yrange / 6.0f));
    // An eighth of n, rounded up, which keeps the grid to at most nine lines. For n = 20 the step
    // is 3, with lines at i = 0, 3, up to 18; for n = 8 it is 1, with nine lines. The rounding
    // avoids n + 7, which could wrap for the largest n.
    const std::uint64_t step = std::max<std::uint64_t>(1, n / 8 + (n % 8 != 0 ? 1 : 0));
    for (std::uint64_t i = 0;; i += step) {
        const float v = ybot + 6.0f * static_cast<float>(i);
        const float y = y_of(v);
        text += fmt::format("<line x1=\"{}\" x2=\"{}\" y1=\"{}\" y2=\"{}\" stroke=\"#e3e6ea\"/>"
                            "<text x=\"{}\" y=\"{}\" text-anchor=\"end\" font-size=\"11\" fill=\"#5c636e\">{}</text>",
                            plain_number(k_left), plain_number(k_right), plain_number(y), plain_number(y),
                            plain_number(50.0f), plain_number(y + 4.0f), plain_number(v));
        if (n - i < step)
            break;
    }

    if (!series.empty()) {
        // The x labels come from the points of the first series alone, so the other series are
        // read against its positions. 500 is shown as "500" and 5000 as "5k".
        for (const auto& [x, y] : series.front().points) {
            const std::string label = x >= 1000.0f ? plain_number(x / 1000.0f) + "k" : plain_number(x);
            text += fmt::format("<text x=\"{}\" y=\"276\" text-anchor=\"middle\" font-size=\"11\" "
                                "fill=\"#5c636e\">{}</text>",
                                plain_number(px(x)), label);
        }
    }

    // The titles are centred on the plot box by hand: 300 is midway between k_left and k_right,
    // 145 midway between k_top and k_bottom.
    text += fmt::format("<text x=\"300\" y=\"294\" text-anchor=\"middle\" font-size=\"11\" fill=\"#5c636e\">{}</text>"
                        "<text x=\"12\" y=\"145\" font-size=\"11\" fill=\"#5c636e\" transform=\"rotate(-90 12 145)\" "
                        "text-anchor=\"middle\">{}</text>",
                        x_title, y_title);

    for (const auto& line : series) {
        std::vector<std::pair<std::string, std::string>> vertices;
        for (const auto& [x, y] : line.points) {
            if (!usable(y))
                continue;
            const float v = y < ybot ? ybot : (y > ytop ? ytop : y);
            // The rounded texts are kept and used for both the polyline and the circles, so the
            // dots sit exactly on the corners of the line. A series with one point, for which a
            // polyline shows nothing, is still seen as its dot.
            vertices.emplace_back(fixed_number(px(x), 1), fixed_number(y_of(v), 1));
        }
        std::string points;
        for (const auto& [cx, cy] : vertices) {
            if (!points.empty())
                points += ' ';
            points += cx + "," + cy;
        }
        text += fmt::format("<polyline points=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"2\"><title>{}</title>"
                            "</polyline>",
                            points, line.colour, line.name);
        for (const auto& [cx, cy] : vertices)
            text += fmt::format("<circle cx=\"{}\" cy=\"{}\" r=\"2.5\" fill=\"{}\"/>", cx, cy, line.colour);
    }
    text += "</svg></figure>";
    return text;
}

// Works character by character, so the "&" of an inserted entity is not escaped again. Quotes pass
// unchanged: the result is meant for element text, not for attribute values.
std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------- collecting

namespace {

std::string shown(const fs::path& path) { return utf8_lossy(path.native()); }

bool has_json_extension(const std::string& name) {
    const auto dot = name.rfind('.');
    // The match is case-sensitive and needs something before the dot: "a.b.json" is taken,
    // "a.JSON" and ".json" are not.
    return dot != std::string::npos && dot != 0 && name.compare(dot + 1, std::string::npos, "json") == 0;
}

} // namespace

// Inputs keep the order they were given in, and a file named twice is listed twice. A folder is
// replaced by its own .json entries; its subfolders are not searched. A folder that cannot be
// opened fails the call.
Result<std::vector<fs::path>, ModeError> collect_fingerprint_files(const std::vector<fs::path>& inputs) {
    std::vector<fs::path> files;
    for (const auto& input : inputs) {
        std::error_code ec;
        if (!fs::is_directory(fs::status(input, ec))) {
            files.push_back(input); // a missing file is reported when read
            continue;
        }
        fs::directory_iterator it(input, ec);
        if (ec)
            return fail(ModeError(ec.message()).within(shown(input)));
        std::vector<fs::path> taken;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (has_json_extension(it->path().filename().native()))
                taken.push_back(input / it->path().filename());
            if (ec)
                break;
        }
        if (ec) // an entry the listing could not read ends the listing, not the command
            ec.clear();
        // Directory listings come in no fixed order. Sorting keeps the page and its colours the
        // same from run to run.
        std::sort(taken.begin(), taken.end());
        files.insert(files.end(), taken.begin(), taken.end());
    }
    return files;
}

// ---------------------------------------------------------------- reading

namespace {

struct Fault {
    std::string message;
    std::size_t line;
    std::size_t column;
};

// One node of the parsed text. The positions let a later type or field error point into the file.
// A boolean's value is not kept, as no field of the record takes one.
struct Json {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    std::size_t line = 1, column = 1;         // where the value starts
    std::size_t end_line = 1, end_column = 1; // the closing bracket of an array or object
    // Digits stay text so that each converter reads them in its own type; a 64-bit latency would
    // lose low digits on the way through a double.
    std::string text;                         // a string's value or a number's digits
    std::vector<Json> items; // an array's elements, an object's member values
    struct Key {
        std::string text;
        std::size_t line, column;
    };
    // keys[i] belongs to items[i]; parse() adds to both together.
    std::vector<Key> keys; // an object's keys, beside their values in `items`
};

const char* kind_name(const Json& v) {
    switch (v.kind) {
    case Json::Kind::null: return "null";
    case Json::Kind::boolean: return "boolean";
    case Json::Kind::number: return "number";
    case Json::Kind::string: return "string";
    case Json::Kind::array: return "array";
    case Json::Kind::object: return "object";
    }
    return "value";
}

// Within this function Fault is the reader's enum, not the struct above. Several faults share one
// text. The switch has no default, so a compiler can warn about an enumerator without a case.
const char* wording(strict_json::Fault f) {
    using strict_json::Fault;
    switch (f) {
    case Fault::EndBeforeValue:
    case Fault::EndAfterArrayOpen: return "EOF while parsing a value";
    case Fault::EndInString: return "EOF while parsing a string";
    case Fault::EndInEscape:
    case Fault::BadEscape: return "invalid escape";
    case Fault::EndAfterElement: return "EOF while parsing a list";
    case Fault::EndBeforeKey:
    case Fault::EndBeforeColon:
    case Fault::EndAfterMember: return "EOF while parsing an object";
    case Fault::ControlInString: return "control character found while parsing a string";
    case Fault::LoneLowSurrogate: return "lone trailing surrogate in hex escape";
    case Fault::MissingLowSurrogate: return "lone leading surrogate in hex escape";
    case Fault::BadLowSurrogate: return "invalid surrogate pair in hex escape";
    case Fault::BadUtf8: return "invalid unicode in a string";
    case Fault::ExpectedValue:
    case Fault::BadNull:
    case Fault::BadBoolean:
    case Fault::TrailingCommaInArray: return "expected value";
    case Fault::MissingDigits:
    case Fault::BadNumber: return "invalid number";
    case Fault::ExpectedColon: return "expected `:`";
    case Fault::ExpectedCommaOrBrace: return "expected `,` or `}`";
    case Fault::ExpectedCommaOrBracket: return "expected `,` or `]`";
    case Fault::KeyNotString:
    case Fault::TrailingCommaInObject: return "key must be a string";
    case Fault::TooDeep: return "recursion limit exceeded";
    case Fault::TrailingCharacters: return "trailing characters";
    }
    return "invalid JSON";
}

/** Builds the tree, keeping where each value, key and closing bracket lies. */
class Parser : public strict_json::Reader {
public:
    // parse() calls itself for nested values, and the depth limit bounds that recursion.
    explicit Parser(std::string_view text) : Reader(text, { .max_depth = 128, .check_utf8 = true }) {}

    Json document() {
        Json value = parse();
        finish();
        return value;
    }

private:
    // The reader's own faults leave by the same exception as those of the converters below, so one
    // catch serves both.
    [[noreturn]] void raise(strict_json::Fault fault, strict_json::Place where) override {
        throw Fault{ wording(fault), where.line, where.column() };
    }

    /** The place of the next character, blanks skipped. */
    strict_json::Place next_place() {
        peek();
        return here();
    }

    Json parse() {
        Json value;
        const strict_json::Kind kind = next_kind();
        const strict_json::Place start = here();
        value.line = start.line;
        value.column = start.column();
        switch (kind) {
        case strict_json::Kind::Object: {
            value.kind = Json::Kind::object;
            step();
            std::string key;
            // Ends up as the place of the closing brace. It is renewed after each member, so in
            // {"a":1,"b":2} it moves from the first quote to the comma and then to the brace,
            // where next_key ends the loop. Arrays do the same.
            strict_json::Place end = next_place();
            for (bool more = first_key(key); more; more = next_key(key)) {
                // Taken before the member is parsed, because a nested object reads keys of its own
                // through the same reader.
                const strict_json::Place at = key_place();
                Json member = parse();
                value.keys.push_back({ std::move(key), at.line, at.column() });
                value.items.push_back(std::move(member));
                end = next_place();
            }
            value.end_line = end.line;
            value.end_column = end.column();
            break;
        }
        case strict_json::Kind::Array: {
            value.kind = Json::Kind::array;
            step();
            strict_json::Place end = next_place();
            for (bool more = first_element(); more; more = next_element()) {
                value.items.push_back(parse());
                end = next_place();
            }
            value.end_line = end.line;
            value.end_column = end.column();
            break;
        }
        case strict_json::Kind::String:
            value.kind = Json::Kind::string;
            string_into(value.text);
            break;
        case strict_json::Kind::Null: null_value(); break;
        case strict_json::Kind::Boolean:
            value.kind = Json::Kind::boolean;
            boolean_value();
            break;
        case strict_json::Kind::Number:
            value.kind = Json::Kind::number;
            value.text = std::string(number_token().text);
            break;
        }
        return value;
    }
};

Fault at(const Json& v, std::string message) { return { std::move(message), v.line, v.column }; }

Fault invalid_type(const Json& v, std::string_view expected) {
    return at(v, fmt::format("invalid type: {}, expected {}", kind_name(v), expected));
}

// Takes JSON numbers only; a null is refused with "invalid type: null, expected f32".
float as_f32(const Json& v) {
    if (v.kind != Json::Kind::number)
        throw invalid_type(v, "f32");
    double d = 0.0;
    const char* first = v.text.data();
    const char* last = first + v.text.size();
    const auto [ptr, ec] = std::from_chars(first, last, d);
    // from_chars leaves `d` as it was on a range error, so the value is chosen from the text:
    // 1e999 gives infinity, -1e999 minus infinity and 1e-999 zero.
    if (ec == std::errc::result_out_of_range) {
        // Beyond the double range: a large exponent overflows, a small one underflows.
        const auto e = v.text.find_first_of("eE");
        const bool tiny = e != std::string::npos && v.text.find('-', e) != std::string::npos;
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        d = v.text.front() == '-' ? -magnitude : magnitude;
    }
    return narrow_to_f32(d);
}

template <class Unsigned>
Unsigned as_unsigned(const Json& v, std::string_view expected) {
    if (v.kind != Json::Kind::number)
        throw invalid_type(v, expected);
    Unsigned out = 0;
    const char* first = v.text.data();
    const char* last = first + v.text.size();
    const auto [ptr, ec] = std::from_chars(first, last, out);
    // The whole text has to be a plain integer in range. "48000.0" stops at the point and leaves
    // characters over, 4294967296 does not fit 32 bits, and "-0" is refused for its sign; all
    // three give "invalid value".
    if (v.text.front() == '-' || ec != std::errc() || ptr != last)
        throw at(v, fmt::format("invalid value: {}, expected {}", v.text, expected));
    return out;
}

std::string as_string(const Json& v) {
    if (v.kind != Json::Kind::string)
        throw invalid_type(v, "a string");
    return v.text;
}

// Returns a reference into the tree, so `v` has to outlive its use.
const std::vector<Json>& as_array(const Json& v, std::string_view expected) {
    if (v.kind != Json::Kind::array)
        throw invalid_type(v, expected);
    return v.items;
}

/** The record's field values in declaration order, from either form. */
template <std::size_t N>
std::array<const Json*, N> fields(const Json& v, std::string_view record, const std::array<std::string_view, N>& names) {
    // An array has to hold exactly N values in the order of `names`. An object may hold its keys
    // in any order. Callers pick results by index, so the order of `names` has to match both their
    // indexes and the array form. The pointers refer into `v`, and none is null on return.
    std::array<const Json*, N> out{};
    if (v.kind == Json::Kind::array) {
        if (v.items.size() != N)
            throw at(v, fmt::format("invalid length {}, expected struct {} with {} elements", v.items.size(), record, N));
        for (std::size_t i = 0; i < N; ++i)
            out[i] = &v.items[i];
        return out;
    }
    if (v.kind != Json::Kind::object)
        throw invalid_type(v, fmt::format("struct {}", record));
    for (std::size_t m = 0; m < v.keys.size(); ++m) {
        const auto& key = v.keys[m];
        const auto found = std::find(names.begin(), names.end(), key.text);
        if (found == names.end())
            continue; // keys that are no field are ignored with their values
        auto& slot = out[static_cast<std::size_t>(found - names.begin())];
        // A slot counts as filled even when its value is a JSON null, so a null field is present,
        // not missing. The fault points at the second key.
        if (slot != nullptr)
            throw Fault { fmt::format("duplicate field `{}`", key.text), key.line, key.column };
        slot = &v.items[m];
    }
    for (std::size_t i = 0; i < N; ++i) {
        // Checked after all the keys were seen. An absent field has no place of its own, so the
        // closing brace is given.
        if (out[i] == nullptr)
            throw Fault { fmt::format("missing field `{}`", names[i]), v.end_line, v.end_column };
    }
    return out;
}

std::vector<std::pair<float, float>> as_pairs(const Json& v) {
    std::vector<std::pair<float, float>> out;
    for (const auto& item : as_array(v, "a list of pairs")) {
        const auto& pair = as_array(item, "a pair of numbers");
        if (pair.size() != 2)
            throw at(item, fmt::format("invalid length {}, expected a pair of numbers", pair.size()));
        out.emplace_back(as_f32(pair[0]), as_f32(pair[1]));
    }
    return out;
}

Fingerprint::Tone as_tone(const Json& v) {
    const auto f = fields<5>(v, "Tone", { "freq", "level", "gain_db", "harmonics", "thd_db" });
    Fingerprint::Tone tone;
    tone.freq = as_f32(*f[0]);
    tone.level = as_f32(*f[1]);
    tone.gain_db = as_f32(*f[2]);
    // The list has to have four entries. A null among them leaves that harmonic unset, and the
    // charts then draw no point for it.
    const auto& harmonics = as_array(*f[3], "4 harmonics");
    if (harmonics.size() != 4)
        throw at(*f[3], fmt::format("invalid length {}, expected 4 harmonics", harmonics.size()));
    for (std::size_t i = 0; i < 4; ++i) {
        if (harmonics[i].kind != Json::Kind::null)
            tone.harmonics[i] = as_f32(harmonics[i]);
    }
    tone.thd_db = as_f32(*f[4]);
    return tone;
}

Fingerprint::Intermodulation as_imd(const Json& v) {
    const auto f = fields<4>(v, "Intermodulation", { "level", "smpte_db", "ccif_d2_db", "ccif_d3_db" });
    // The values fill the struct by position, so the order of names above has to be that of its
    // members. Braces evaluate from left to right, so the first bad field is the one reported.
    // as_memory relies on the same.
    return { as_f32(*f[0]), as_f32(*f[1]), as_f32(*f[2]), as_f32(*f[3]) };
}

Fingerprint::Memory as_memory(const Json& v) {
    const auto f = fields<7>(v, "Memory",
                             { "gain_after_db", "gain_settled_db", "h2_after_db", "h2_settled_db", "h3_after_db",
                               "h3_settled_db", "recovery_ms" });
    return { as_f32(*f[0]), as_f32(*f[1]), as_f32(*f[2]), as_f32(*f[3]),
             as_f32(*f[4]), as_f32(*f[5]), as_f32(*f[6]) };
}

Fingerprint::Noise as_noise(const Json& v) {
    const auto f = fields<3>(v, "Noise", { "rms_db", "bands", "hum_db" });
    Fingerprint::Noise noise;
    noise.rms_db = as_f32(*f[0]);
    noise.bands = as_pairs(*f[1]);
    noise.hum_db = as_f32(*f[2]);
    return noise;
}

// Fields are converted in record order, not in text order. With several bad values the one
// reported is the first in this order, and a missing or repeated field comes before bad values
// inside the others.
Fingerprint as_fingerprint(const Json& v) {
    const auto f = fields<9>(v, "Fingerprint",
                             { "name", "rate", "latency", "tones", "imd", "memory", "noise", "crosstalk",
                               "balance_db" });
    Fingerprint print;
    print.name = as_string(*f[0]);
    print.rate = as_unsigned<std::uint32_t>(*f[1], "an unsigned 32-bit integer");
    print.latency = as_unsigned<std::uint64_t>(*f[2], "an unsigned 64-bit integer");
    for (const auto& tone : as_array(*f[3], "a list of tones"))
        print.tones.push_back(as_tone(tone));
    for (const auto& imd : as_array(*f[4], "a list of intermodulation tests"))
        print.imd.push_back(as_imd(imd));
    print.memory = as_memory(*f[5]);
    print.noise = as_noise(*f[6]);
    print.crosstalk = as_pairs(*f[7]);
    print.balance_db = as_f32(*f[8]);
    return print;
}

std::string os_text(int error) { return std::error_code(error, std::system_category()).message(); }

} // namespace

Result<Fingerprint, std::string> parse_fingerprint(std::string_view text) {
    try {
        Parser parser(text);
        return as_fingerprint(parser.document());
    } catch (const Fault& fault) {
        return fail(fmt::format("{} at line {} column {}", fault.message, fault.line, fault.column));
    }
}

Result<Fingerprint, ModeError> read_fingerprint_file(const fs::path& path) {
    // A fingerprint is a few numbers per band and file: far below this.
    auto read = read_whole_file(path, std::uint64_t{ 16 } << 20);
    if (!read) {
        // A folder is named as the system names it; a pipe or a device is
        // refused unread rather than waited on.
        std::error_code ec;
        const int error = read.error().os_error != 0 ? read.error().os_error
                          : fs::is_directory(path, ec) ? EISDIR
                                                       : 0;
        // A system error is told in the system's words. EFBIG and errors without a system number
        // keep the reader's own text, unless the path is a folder, which is given EISDIR above.
        return fail(ModeError(error != 0 && error != EFBIG ? os_text(error) : read.error().display())
                        .within(shown(path)));
    }
    const std::string& bytes = *read;
    auto parsed = parse_fingerprint(bytes);
    if (!parsed)
        return fail(ModeError(parsed.error()).within(shown(path) + ": not a fingerprint"));
    return std::move(parsed).value();
}

// ---------------------------------------------------------------- the page

namespace {

// Picked by index modulo 8 in both chart_series and the table, so a row's dot matches its curves.
// The ninth fingerprint gets the first colour again.
constexpr std::array<std::string_view, 8> k_chart_colours = { "#2f6fdb", "#d9480f", "#2b8a3e", "#ae3ec9",
                                                              "#e67700", "#0c8599", "#c2255c", "#5c636e" };
// Tones that lie near none of these frequencies and levels do not show in the tone charts.
constexpr std::array<float, 9> k_report_frequencies = { 30, 50, 100, 200, 500, 1000, 2000, 5000, 10000 };
constexpr std::array<float, 7> k_report_levels = { -36, -30, -24, -18, -12, -6, 0 };

using Points = std::vector<std::pair<float, float>>;
using ToneValue = std::function<std::optional<float>(const Fingerprint::Tone&)>;

// One tolerance serves both hertz and decibels, and its limit is excluded: -18.4 matches -18,
// -18.5 does not.
bool near(float a, float b) { return std::fabs(a - b) < 0.5f; }

/** The first tone in file order at the frequency and level; a later match is never looked at. */
std::optional<float> first_tone_value(const std::vector<Fingerprint::Tone>& tones, float frequency, float level,
                                      const ToneValue& value) {
    for (const auto& tone : tones) {
        if (near(tone.freq, frequency) && near(tone.level, level))
            return value(tone);
    }
    return std::nullopt;
}

// The point is placed at the report's frequency, not at the tone's own, so curves of different
// files line up: a tone at 1000.2 Hz is drawn at 1000. Frequencies without a tone or value are
// left out. points_by_level does the same with levels.
Points points_by_frequency(const std::vector<Fingerprint::Tone>& tones, float level, const ToneValue& value) {
    Points points;
    for (float f : k_report_frequencies) {
        if (auto v = first_tone_value(tones, f, level, value))
            points.emplace_back(f, *v);
    }
    return points;
}

Points points_by_level(const std::vector<Fingerprint::Tone>& tones, float frequency, const ToneValue& value) {
    Points points;
    for (float level : k_report_levels) {
        if (auto v = first_tone_value(tones, frequency, level, value))
            points.emplace_back(level, *v);
    }
    return points;
}

std::vector<ChartSeries> chart_series(const std::vector<Fingerprint>& prints,
                                      const std::function<Points(const Fingerprint&)>& select) {
    // A fingerprint without points still gets its series, which keeps colours and order in step
    // with the table.
    std::vector<ChartSeries> series;
    for (std::size_t i = 0; i < prints.size(); ++i)
        series.push_back({ select(prints[i]), escape_html(prints[i].name), std::string(k_chart_colours[i % 8]) });
    return series;
}

std::string charts(const std::vector<Fingerprint>& prints) {
    const ToneValue gain = [](const Fingerprint::Tone& t) { return std::optional<float>(t.gain_db); };
    const ToneValue thd = [](const Fingerprint::Tone& t) { return std::optional<float>(t.thd_db); };
    const ToneValue h2 = [](const Fingerprint::Tone& t) { return t.harmonics[0]; };
    const ToneValue h3 = [](const Fingerprint::Tone& t) { return t.harmonics[1]; };
    // The inner lambda holds `level` and `v` by reference. That works because chart_series calls
    // it before returning and keeps only the points.
    const auto by_frequency = [&](float level, const ToneValue& v) {
        return chart_series(prints, [&](const Fingerprint& p) { return points_by_frequency(p.tones, level, v); });
    };
    // These charts use a linear x axis, since levels in dBFS are mostly negative and have no
    // logarithm.
    const auto by_level = [&](float frequency, const ToneValue& v) {
        return chart_series(prints, [&](const Fingerprint& p) { return points_by_level(p.tones, frequency, v); });
    };
    std::string text;
    text += svg_line_chart("Response at the working level (-18 dBFS)", "Hz", "dB", true, by_frequency(-18, gain));
    text += svg_line_chart("Distortion by frequency at -6 dBFS", "Hz", "THD, dB", true, by_frequency(-6, thd));
    text += svg_line_chart("2nd harmonic at 1 kHz, by level", "dBFS in", "dB below the tone", false,
                           by_level(1000, h2));
    text += svg_line_chart("3rd harmonic at 1 kHz, by level", "dBFS in", "dB below the tone", false,
                           by_level(1000, h3));
    text += svg_line_chart("Distortion at 100 Hz, by level", "dBFS in", "THD, dB", false, by_level(100, thd));
    text += svg_line_chart("Intermodulation (SMPTE), by level", "dBFS in", "dB", false,
                           chart_series(prints, [](const Fingerprint& p) {
                               // The levels come from the file itself and in its order, not from
                               // k_report_levels.
                               Points points;
                               for (const auto& imd : p.imd)
                                   points.emplace_back(imd.level, imd.smpte_db);
                               return points;
                           }));
    text += svg_line_chart("Gain by level at 1 kHz", "dBFS in", "dB", false, by_level(1000, gain));
    text += svg_line_chart("Noise by octave", "Hz", "dBFS", true,
                           chart_series(prints, [](const Fingerprint& p) { return p.noise.bands; }));
    return text;
}

// Takes the first entry less than 1 Hz away: 999.5 matches, 1001 does not. Without one the table
// shows -200.0.
float crosstalk_at_1k(const Fingerprint& print) {
    for (const auto& [frequency, level] : print.crosstalk) {
        if (std::fabs(frequency - 1000.0f) < 1.0f)
            return level;
    }
    return -200.0f;
}

// The eight cells follow the header row written in measure_report_page; a change to one needs the
// same change in the other.
std::string table_row(const Fingerprint& print, std::string_view colour) {
    return fmt::format("<tr><td><span class=\"dot\" style=\"background:{}\"></span>{}</td><td>{}</td><td>{}</td>"
                       "<td>{}</td><td>{}</td><td>{}</td><td>{} \u2192 {}</td><td>{}</td></tr>",
                       colour, escape_html(print.name), print.latency, fixed_number(print.noise.rms_db, 1),
                       fixed_number(print.noise.hum_db, 1), fixed_number(crosstalk_at_1k(print), 1),
                       fixed_number(print.balance_db, 2), fixed_number(print.memory.h2_after_db, 1),
                       fixed_number(print.memory.h2_settled_db, 1), fixed_number(print.memory.recovery_ms, 0));
}

} // namespace

// With no fingerprints the page is still complete: the table has just its header and each chart
// says "No data".
std::string measure_report_page(const std::vector<Fingerprint>& prints) {
    // Charts first: the page is built whole before anything is written.
    const std::string figures = charts(prints);
    // The style rules stay in a plain literal, because fmt::format would read their braces as
    // replacement fields. Formatting starts again behind the last rule, with the closing style
    // tag.
    std::string page =
        "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width, initial-scale=1\"><title>Console fingerprints</title><style>\n"
        "body{margin:0;padding:24px;background:#f7f8fa;color:#1d2125;font:14px/1.5 system-ui,sans-serif}\n"
        "h1{font-size:20px;margin:0 0 4px}p.lead{color:#5c636e;margin:0 0 20px}\n"
        ".grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(420px,1fr));gap:16px}\n"
        "figure{margin:0;background:#fff;border:1px solid #e3e6ea;border-radius:8px;padding:12px}\n"
        "figcaption{font-weight:600;margin-bottom:6px}svg{width:100%;height:auto}\n"
        "table{border-collapse:collapse;background:#fff;margin:20px 0;width:100%}\n"
        "td,th{border:1px solid #e3e6ea;padding:6px 10px;text-align:right}td:first-child,th:first-child{text-align:"
        "left}\n"
        ".dot{display:inline-block;width:10px;height:10px;border-radius:50%;margin-right:8px}\n";
    page += fmt::format("</style></head><body><h1>Console fingerprints</h1><p class=\"lead\">Tones, harmonics and "
                        "noise of {} processor(s), measured at {} Hz. Levels in dBFS; the working level is -18 "
                        "dBFS.</p>\n",
                        prints.size(), 48000);
    page += "<table><tr><th>Processor</th><th>Latency</th><th>Noise dBFS</th><th>Hum dBFS</th><th>Crosstalk 1 "
            "kHz</th><th>R-L dB</th><th>H2 after a loud passage \u2192 settled</th><th>Recovery ms</th></tr>";
    for (std::size_t i = 0; i < prints.size(); ++i)
        page += table_row(prints[i], k_chart_colours[i % 8]);
    page += "</table>\n<div class=\"grid\">";
    page += figures;
    page += "</div></body></html>";
    return page;
}

Status<ModeError> run_measure_report(const std::vector<std::string>& inputs, const std::string& output,
                                     std::FILE* out) {
    // The page's name is looked at before any fingerprint is read, and
    // opened as render opens its output: followed where a link leads, a
    // pipe without a reader refused at once instead of waited on.
    const auto refused = [&output](const ProjectFileError& error) {
        // The system's own failure is told in its words alone.
        const bool system_text = error.os_error != 0 && error == ProjectFileError::io(error.os_error);
        return ModeError(system_text ? os_text(error.os_error) : error.display()).within(utf8_lossy(output));
    };
    if (auto target = named_output_target(output); !target) {
        return fail(refused(target.error()));
    } else if (auto checked = check_write_target(*target, Devices::AllowedWithPipes, Beside::Nothing); !checked) {
        return fail(refused(checked.error()));
    }
    const std::vector<fs::path> input_paths(inputs.begin(), inputs.end());
    auto files = collect_fingerprint_files(input_paths);
    if (!files)
        return fail(std::move(files).error());
    std::vector<Fingerprint> prints;
    // The first file that cannot be read or parsed ends the command before anything is written to
    // the output.
    for (const auto& file : *files) {
        auto print = read_fingerprint_file(file);
        if (!print)
            return fail(std::move(print).error());
        prints.push_back(std::move(print).value());
    }
    const std::string page = measure_report_page(prints);

    // Replaced in place, not through a temporary file; a missing folder is not made.
    if (auto written = write_named_output(output, page); !written)
        return fail(refused(written.error()));
    const std::string summary = fmt::format("{} fingerprint(s) compared in {}\n", prints.size(), output);
    std::fwrite(summary.data(), 1, summary.size(), out);
    return k_ok;
}

} // namespace orvella::app
