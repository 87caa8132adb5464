/*
 * Checks the JSON layer in two forms: parse builds a whole tree of values, and Pull hands out one
 * value at a time to a caller that names the type it expects. Both report bad input by throwing
 * StateFault.
 */
#include "state/state_json.hpp"

#include <gtest/gtest.h>

namespace orvella::ui::state_json {
namespace {

TEST(StateJson, ValuesKeepTheirKindAndEveryMember) {
    // The raw string leaves the escapes to the parser, which has to join the surrogate pair into
    // one four-byte character. Member h is the largest 64-bit value and stays an integer; i is one
    // more and becomes a float.
    const Value v = parse(R"( {"a": 1, "b": -2, "c": 1.0, "d": 1e3, "e": "x\u00e9\ud83c\udfb5\n", "a": null,
                            "f": [true, false, null], "g": {}, "h": 18446744073709551615,
                            "i": 18446744073709551616, "j": -0} )");
    ASSERT_EQ(v.members.size(), 11u) << "a repeated member is kept for its reader to judge";
    EXPECT_EQ(v.members[0].second.kind, Value::Kind::Unsigned);
    EXPECT_EQ(v.members[1].second.kind, Value::Kind::Negative);
    EXPECT_EQ(v.members[2].second.kind, Value::Kind::Float);
    EXPECT_EQ(v.members[3].second.kind, Value::Kind::Float);
    EXPECT_EQ(v.members[4].second.text, "x\xc3\xa9\xf0\x9f\x8e\xb5\n");
    EXPECT_TRUE(v.members[5].second.is_null());
    EXPECT_EQ(v.members[6].second.elements.size(), 3u);
    EXPECT_EQ(v.members[7].second.kind, Value::Kind::Object);
    EXPECT_EQ(v.members[8].second.unsigned_value, 18446744073709551615u);
    EXPECT_EQ(v.members[9].second.kind, Value::Kind::Float) << "too wide for 64 bits";
    EXPECT_EQ(v.members[10].second.kind, Value::Kind::Negative);
}

TEST(StateJson, RefusesWhatIsNotOneJsonValue) {
    const char* bad[] = {
        "",          "{",           "{} {}",       "[1,]",       "{\"a\":1,}",  "[01]",
        "[1.]",      "[.5]",        "[1e]",        "[+1]",       "[-]",         "tru",
        "nul",       "[\"a\nb\"]",  "[\"\\x\"]",   "[\"\\ud800\"]", "[\"\\udc00\"]", "{a:1}",
        "[\"caf\xe9\"]", "[1e400]", "[1]x",        "'a'",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)parse(text), StateFault);
    }
    // The brackets are balanced, so only the depth can be the reason for refusing this text.
    std::string deep(300, '[');
    deep += std::string(300, ']');
    EXPECT_THROW((void)parse(deep), StateFault) << "nesting is bounded";
}

TEST(StateJson, PullReadsMembersInOrderAndSkipsAnything) {
    Pull in(R"({"skip": {"x": [1, {"y": null}], "z": "\"}"}, "n": 42, "f": -1.5, "s": "t", "b": true})");
    std::vector<std::string> keys;
    std::uint64_t n = 0;
    float f = 0;
    std::string s;
    bool b = false;
    // Each call has to consume the value of its key, by a typed read or by skip. The skipped value
    // holds a closing brace inside a string, which must not end the object.
    in.object([&](std::string_view key) {
        keys.emplace_back(key);
        if (key == "n")
            n = in.u64();
        else if (key == "f")
            f = in.f32();
        else if (key == "s")
            s = in.string();
        else if (key == "b")
            b = in.boolean();
        else
            in.skip();
    });
    in.finish();
    EXPECT_EQ(keys, (std::vector<std::string>{ "skip", "n", "f", "s", "b" }));
    EXPECT_EQ(n, 42u);
    EXPECT_EQ(f, -1.5f);
    EXPECT_EQ(s, "t");
    EXPECT_TRUE(b);

    // 12.0 and 1e2 are whole in value but still refused: the way the number is written decides.
    for (const char* text : { "12.0", "-1", "1e2", "\"1\"" }) {
        Pull p(text);
        EXPECT_THROW((void)p.u64(), StateFault) << text;
    }
}

} // namespace
} // namespace orvella::ui::state_json
