/*
 * Checks that plug-in descriptors, parameters, formats and keys turn into text and back without
 * loss, and that malformed text is refused with an exact message. The reading tests are tables of
 * input and expected error, where the error includes the line and column at which reading stopped.
 * The writing tests go through the writer and then the reader and compare the records, with
 * separate checks for values that JSON cannot hold. The messages are compared whole, so a change
 * of wording or position in the reader shows up here.
 */
#include "orvella/plugins/plugin_records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace orvella::plugins {
namespace {

// Has no braces, so a case can append more fields before object() closes it. The tags are left out
// on purpose: a record without them still has to read.
const std::string k_descriptor_fields =
    R"("format":"Clap","id":"a","name":"Synth","vendor":"V","version":"1","path":"/p/s.clap","instrument":true)";

std::string object(const std::string& inner) { return "{" + inner + "}"; }

TEST(PluginRecords, DescriptorReadingCases) {
    struct Case {
        std::string text;
        std::string error;  // empty: reads
    };
    // Columns count from 1 and point at the last character read. With the opening brace and 103
    // characters of fields, the text before the appended part is 104 long; ,"tags":null adds 12,
    // hence column 116. Unknown fields are skipped even when nested, and format names are
    // case-sensitive. A record may also be an array in field order, where the eighth element, the
    // tags, may be absent but a ninth is an error.
    const Case cases[] = {
        { object(k_descriptor_fields), "" },
        { object(k_descriptor_fields + R"(,"tags":null)"),
          "invalid type: null, expected a sequence at line 1 column 116" },
        { object(k_descriptor_fields + R"(,"name":"Again")"), "duplicate field `name` at line 1 column 112" },
        { object(k_descriptor_fields + R"(,"extra":{"x":[1,2.5,null]})"), "" },
        { R"({"format":"lv2","id":"a"})", "unknown variant `lv2`, expected one of `Clap`, `Vst3`, `Lv2`, `Au`, "
                                          "`Vst2` at line 1 column 15" },
        { R"({"format":{"Lv2":null},"id":"a","name":"","vendor":"","version":"","path":"","instrument":false})", "" },
        { R"({"format":"Clap","id":"a"})", "missing field `name` at line 1 column 26" },
        { object(R"("format":"Clap","id":"a","name":"","vendor":"","version":"","path":"","instrument":1)"),
          "invalid type: integer `1`, expected a boolean at line 1 column 85" },
        { object(R"("format":"Clap","id":"a","name":"","vendor":"","version":"","path":7,"instrument":true)"),
          "invalid type: integer `7`, expected path string at line 1 column 69" },
        { R"(["Vst3","i","n","v","1","/x",false])", "" },
        { R"(["Vst3","i","n","v","1","/x"])", "invalid length 6, expected struct PluginDescriptor with 8 elements "
                                            "at line 1 column 29" },
        { R"(["Vst3","i","n","v","1","/x",false,[],9])",
          "invalid length 9, expected fewer elements in array at line 1 column 40" },
        { "\n  {\"format\": \"Au\",\n \"id\": 3}", "invalid type: integer `3`, expected a string at line 3 column 8" },
        { "7", "invalid type: integer `7`, expected struct PluginDescriptor at line 1 column 1" },
        { object(k_descriptor_fields) + " x", "trailing characters at line 1 column 107" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = read_plugin_descriptor(c.text);
        if (c.error.empty()) {
            ASSERT_TRUE(read) << read.error().message;
            // Holds for each accepted row because none of them gives any tags; a new row with tags
            // would need its own check.
            EXPECT_TRUE(read->tags.empty());
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().message, c.error);
        }
    }
}

TEST(PluginRecords, ParamReadingCases) {
    // Completes the object that starts with the id, so the rows vary only that number.
    const std::string rest = R"(,"name":"Gain","module":"","min":0,"max":1.5,"default":null,"stepped":false,"hidden":false,"read_only":true})";
    struct Case {
        std::string id;
        std::string error;
    };
    // The id has to fit 32 unsigned bits: 4294967295 is the largest that does, and one more is
    // refused. The text before the number takes 6 characters, so "-1" ends at column 8 and
    // "4294967296" at column 16. A fraction is refused even when it is whole, as 7.0 is.
    const Case cases[] = {
        { "4294967295", "" },
        { "-1", "invalid value: integer `-1`, expected u32 at line 1 column 8" },
        { "4294967296", "invalid value: integer `4294967296`, expected u32 at line 1 column 16" },
        { "7.0", "invalid type: floating point `7.0`, expected u32 at line 1 column 9" },
        { "\"7\"", "invalid type: string \"7\", expected u32 at line 1 column 9" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto read = read_param_desc(R"({"id":)" + c.id + rest);
        if (c.error.empty()) {
            ASSERT_TRUE(read) << read.error().message;
            // The values are fixed because a single row is accepted; another accepted id would
            // fail here.
            EXPECT_EQ(read->id, 4294967295u);
            EXPECT_EQ(read->min, 0.0);
            EXPECT_EQ(read->max, 1.5);
            // A null number reads as NaN, which is not equal even to itself, so EXPECT_EQ could
            // not check it.
            EXPECT_TRUE(std::isnan(read->default_value));
            EXPECT_TRUE(read->read_only);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().message, c.error);
        }
    }
    auto short_array = read_param_desc(R"([1,"a"])");
    ASSERT_FALSE(short_array);
    EXPECT_EQ(short_array.error().message,
              "invalid length 2, expected struct ParamDesc with 9 elements at line 1 column 7");
}

TEST(PluginRecords, FiniteRecordsRoundTripAndNonFiniteReadBack) {
    // The strings hold what needs escaping or could be damaged on the way: quotes, a backslash,
    // control characters, non-ASCII letters and an empty tag between two others.
    PluginDescriptor d{ Format::Lv2, "urn:x:\"q\"\\", "Ünïcode\n\t\x01", "Vendor", "2.0",
                        "/usr/lib/lv2/ä.lv2", false, { "Delay", "", "Reverb" } };
    auto text = write_plugin_descriptor(d);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find('\n'), std::string::npos) << "a written record never holds a raw line break";
    auto back = read_plugin_descriptor(*text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, d);

    // The default descriptor shows that empty fields survive, and the two different records show
    // that the order is kept.
    const PluginDescriptor many[] = { d, PluginDescriptor{} };
    auto list = write_plugin_descriptors(many);
    ASSERT_TRUE(list);
    auto list_back = read_plugin_descriptors(*list);
    ASSERT_TRUE(list_back);
    ASSERT_EQ(list_back->size(), 2u);
    EXPECT_EQ((*list_back)[0], d);
    EXPECT_EQ((*list_back)[1], PluginDescriptor{});

    ParamDesc p{ 42, "Cut", "Filter", -0.0, 1e300, 0.1, true, true, false };
    auto p_back = read_param_desc(write_param_desc(p));
    ASSERT_TRUE(p_back);
    EXPECT_EQ(p_back->id, p.id);
    EXPECT_EQ(p_back->name, p.name);
    EXPECT_EQ(p_back->module, p.module);
    // -0.0 equals 0.0 in a comparison, so only the sign bit shows that the sign was kept.
    EXPECT_TRUE(std::signbit(p_back->min));
    EXPECT_EQ(p_back->max, p.max);
    EXPECT_EQ(p_back->default_value, p.default_value);
    EXPECT_EQ(p_back->stepped, p.stepped);
    EXPECT_EQ(p_back->hidden, p.hidden);
    EXPECT_EQ(p_back->read_only, p.read_only);

    // A plug-in that reports an infinite range must still cross the sandbox.
    ParamDesc wild{ 1, "w", "", -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                    std::numeric_limits<double>::infinity(), false, false, false };
    // JSON has no infinity or NaN. Both are written as null, so which one it was, and the sign of
    // an infinity, are lost.
    std::string wild_text = write_param_desc(wild);
    EXPECT_NE(wild_text.find(R"("min":null,"max":null,"default":null)"), std::string::npos) << wild_text;
    EXPECT_TRUE(read_param_desc(wild_text));
}

TEST(PluginRecords, NonUtf8PathIsNotWritten) {
    PluginDescriptor d;
    // The byte 0xFF never occurs in UTF-8, so the path is a legal Linux file name that cannot be
    // put into JSON text.
    d.path = std::string("/plug\xff-ins/x.clap");
    auto text = write_plugin_descriptor(d);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message, "path contains invalid UTF-8 characters");
    // One bad path fails the whole list, even though the first descriptor could be written by
    // itself.
    const PluginDescriptor list[] = { PluginDescriptor{}, d };
    EXPECT_FALSE(write_plugin_descriptors(list));
}

// A format has two spellings that must not be mixed: the capitalised word in records and the
// lower-case one in keys. Reading "clap" as a record word therefore fails.
TEST(PluginRecords, FormatWordsAndKeys) {
    EXPECT_EQ(write_format(Format::Vst2), "\"Vst2\"");
    EXPECT_EQ(format_as_str(Format::Vst3), "vst3");
    EXPECT_EQ(unsupported_format_text(Format::Au), "AU plugins are not supported yet");
    EXPECT_FALSE(read_format("\"clap\""));

    struct Case {
        std::string key;
        std::optional<std::pair<Format, std::string>> parsed;
    };
    const Case cases[] = {
        { "lv2:http://example.org/plugins/eq:mono", std::pair{ Format::Lv2, std::string("http://example.org/plugins/eq:mono") } },
        { "clap:", std::pair{ Format::Clap, std::string() } },
        { "vst2:1234", std::pair{ Format::Vst2, std::string("1234") } },
        { "VST3:abc", std::nullopt },
        { "vst:abc", std::nullopt },
        { "clap", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(parse_plugin_key(c.key), c.parsed);
        if (c.parsed) {
            PluginDescriptor d;
            d.format = c.parsed->first;
            d.id = c.parsed->second;
            EXPECT_EQ(d.key(), c.key) << "a key survives its split";
        }
    }
}

} // namespace
} // namespace orvella::plugins
