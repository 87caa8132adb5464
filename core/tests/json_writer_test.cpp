// The exact text forms of the project file: numbers, strings and layout.
#include "orvella/core/json/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvella::project_file {
namespace {

// Pins the exact characters the JSON writer emits, from single numbers and strings up to whole
// documents. The number tests check each expected text twice: against the formatter's output, and
// by parsing that output back to the value it came from. The layout tests send one fixed call
// sequence through both layouts, then a parsed value tree through the compact one, where number
// forms and key order show up together.
TEST(JsonNumberText, FloatsAreShortestWithAFractionOrATrimmedExponent) {
    struct Case {
        double value;
        const char* f64;
    };
    const Case cases[] = {
        { 0.0, "0.0" },
        { -0.0, "-0.0" },
        { 3.0, "3.0" },
        { 100.0, "100.0" },
        { 0.1, "0.1" },
        { -2.5, "-2.5" },
        { 1e-7, "1e-7" },
        { 1.5e-7, "1.5e-7" },
        { 1e21, "1e+21" },
        { 1e300, "1e+300" },
        { 123456789.0, "123456789.0" },
        { 0.30000000000000004, "0.30000000000000004" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f64);
        std::string text = format_json_f64(c.value);
        EXPECT_EQ(text, c.f64);
        // Compares as numbers, where -0.0 equals 0.0, so only the text comparison above holds the
        // sign of zero.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value);
    }
}

// The digits must be the shortest for a float: 0.1f widened to double would need
// 0.10000000149011612.
TEST(JsonNumberText, SinglePrecisionKeepsItsOwnShortestDigits) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = { { 0.1f, "0.1" },
                           { 3.0f, "3.0" },
                           { -6.0f, "-6.0" },
                           { 1e-7f, "1e-7" },
                           { 1e20f, "1e+20" },
                           { 0.707f, "0.707" },
                           { 16777216.0f, "16777216.0" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = format_json_f32(c.value);
        EXPECT_EQ(text, c.text);
        // Parsed with strtof because "0.1" read as a double is not equal to 0.1f.
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), c.value);
    }
}

TEST(JsonStringText, EscapesOnlyWhatJsonRequires) {
    struct Case {
        std::string in;
        const char* out;
    };
    // The explicit lengths matter for "nul\0", whose zero byte would otherwise end the string
    // early. Byte 0x7f, the slash and non-ASCII text go through unescaped.
    const Case cases[] = {
        { "plain", "\"plain\"" },
        { "a\"b\\c", "\"a\\\"b\\\\c\"" },
        { "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\"" },
        { std::string("\x01\x1f", 2), "\"\\u0001\\u001f\"" },
        { std::string("nul\0", 4), "\"nul\\u0000\"" },
        { "\x7f/\u00e9\u20ac", "\"\x7f/\u00e9\u20ac\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        std::string out;
        append_json_string(out, c.in);
        EXPECT_EQ(out, c.out);
    }
}

// Inside an object each value needs a key call first; inside an array values follow directly. The
// two empty containers are there because the pretty layout must close them on the same line.
void write_sample(JsonWriter& w) {
    w.begin_object();
    w.key("a");
    w.u64(1);
    w.key("empty");
    w.begin_array();
    w.end_array();
    w.key("obj");
    w.begin_object();
    w.end_object();
    w.key("list");
    w.begin_array();
    w.i64(-2);
    w.begin_object();
    w.key("x");
    w.null();
    w.end_object();
    w.boolean(true);
    w.end_array();
    w.end_object();
}

TEST(JsonWriterLayout, PrettyIndentsTwoSpacesPerLevelAndCompactHasNoWhiteSpace) {
    JsonWriter pretty(JsonWriter::Layout::pretty);
    write_sample(pretty);
    EXPECT_EQ(pretty.text(), "{\n"
                             "  \"a\": 1,\n"
                             "  \"empty\": [],\n"
                             "  \"obj\": {},\n"
                             "  \"list\": [\n"
                             "    -2,\n"
                             "    {\n"
                             "      \"x\": null\n"
                             "    },\n"
                             "    true\n"
                             "  ]\n"
                             "}");
    JsonWriter compact(JsonWriter::Layout::compact);
    write_sample(compact);
    EXPECT_EQ(compact.text(), "{\"a\":1,\"empty\":[],\"obj\":{},\"list\":[-2,{\"x\":null},true]}");
}

TEST(JsonWriterLayout, ArbitraryValuesKeepNumberKindsAndSortKeys) {
    nlohmann::json v =
        nlohmann::json::parse(R"({"b":[1,-1,1.0,2.5e-8],"a":{"z":null,"B":"s"},"A":false})");
    // Set after parsing, since JSON text has no NaN; the writer puts 0.0 in its place. Keys sort
    // by byte, so "A" comes before "a".
    v["c"] = std::numeric_limits<double>::quiet_NaN();
    JsonWriter w(JsonWriter::Layout::compact);
    w.value(v);
    EXPECT_EQ(w.text(), R"({"A":false,"a":{"B":"s","z":null},"b":[1,-1,1.0,2.5e-8],"c":0.0})");
}

} // namespace
} // namespace orvella::project_file
