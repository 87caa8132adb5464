#include "orvella/core/project_file/read/json_tree.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace orvella::project_file {
namespace {

using json = nlohmann::json;

TEST(JsonTree, KeepsTheThreeNumberKinds) {
    auto parsed = parse_json_tree(R"([7, -7, 2.0, 1e3, -0, 0, 18446744073709551616])");
    ASSERT_TRUE(parsed.ok());
    const json& v = *parsed;
    EXPECT_TRUE(v[0].is_number_unsigned());
    EXPECT_TRUE(v[1].is_number_integer() && !v[1].is_number_unsigned());
    EXPECT_TRUE(v[2].is_number_float());
    EXPECT_TRUE(v[3].is_number_float());
    ASSERT_TRUE(v[4].is_number_float());
    EXPECT_TRUE(std::signbit(v[4].get<double>()));
    EXPECT_TRUE(v[5].is_number_unsigned());
    EXPECT_TRUE(v[6].is_number_float());
}

TEST(JsonTree, ObjectsHoldEachKeyOnceInByteOrder) {
    JsonParseReport report;
    auto parsed = parse_json_tree(R"({"b": 1, "a": 2, "B": 3, "b": 4, "\u00e9": 5})", &report);
    ASSERT_TRUE(parsed.ok());
    std::string order;
    for (auto& [key, value] : parsed->items())
        order += key + ",";
    EXPECT_EQ(order, "B,a,b,\xC3\xA9,");
    EXPECT_EQ((*parsed)["b"], 4); // the later member stands
    EXPECT_EQ(report.duplicate_keys, 1u);
}

TEST(JsonTree, RefusalsCarryLineAndColumn) {
    struct Case {
        std::string text;
        std::string failure;
    };
    const Case cases[] = {
        { "{\n  \"a\": tru\n}", "invalid literal" },
        { "[1, 2", "at line 1 column" },
        { "[1e400]", "at line 1 column" },
        { std::string(129, '[') + std::string(129, ']'),
          "recursion limit exceeded at line 1 column 129" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        auto parsed = parse_json_tree(c.text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_NE(parsed.error().message.find(c.failure), std::string::npos)
            << parsed.error().message;
    }
    EXPECT_TRUE(parse_json_tree(std::string(128, '[') + std::string(128, ']')).ok());
}

TEST(JsonTree, TextAfterTheValueIsReportedWhereItBegins) {
    struct Case {
        const char* text;
        const char* failure; // "" parses
    };
    const Case cases[] = {
        { "{} x", "trailing characters at line 1 column 4" },
        { "{} \"abc", "trailing characters at line 1 column 4" },
        { "[1] 12345", "trailing characters at line 1 column 5" },
        { "5-3", "trailing characters at line 1 column 2" },
        { "\"a\\\"\"]", "trailing characters at line 1 column 6" },
        { "{\"a\": \"}\"}}", "trailing characters at line 1 column 11" },
        { "[1]\n\n  true", "trailing characters at line 3 column 3" },
        { "{} \t\r\n ", "" },
        { "-0.5e-3 ", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_json_tree(c.text);
        EXPECT_EQ(parsed.ok() ? std::string() : parsed.error().message, c.failure);
    }
}

TEST(JsonTree, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "{\"a\":[";
    auto parsed = parse_json_tree(deep);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().message.rfind("recursion limit exceeded", 0), 0u);
}

} // namespace
} // namespace orvella::project_file
