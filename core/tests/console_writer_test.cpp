#include "orvella/core/file/pretty_json_writer.hpp"

#include "file/read_rules.hpp"
#include "file/record_readers.hpp"
#include "orvella/core/file/json_tree.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvella::file {
namespace {

TEST(ConsoleWriter, WritesTheMemberInsideAProject) {
    PrettyJsonWriter w(2); // the project object's members stand at depth 2
    w.begin_member("console");
    ser_console(w, ConsoleModel::Iron, 65.0f);
    EXPECT_EQ(w.text(),
              "\n    \"console\": {\n      \"model\": \"Iron\",\n      \"amount\": 65.0\n    }");
}

TEST(ConsoleWriter, WhatIsWrittenReadsBack) {
    const Console cases[] = { { ConsoleModel::Clean, 50.5f },
                              { ConsoleModel::Velvet, 0.1f },
                              { ConsoleModel::Discrete, -12.5f },
                              { ConsoleModel::Imperial, 1e-7f },
                              { ConsoleModel::Iron, 3.4028235e38f } };
    for (const auto& c : cases) {
        SCOPED_TRACE(format_f32(c.amount));
        PrettyJsonWriter w;
        ser_console(w, c.model, c.amount);
        auto tree = parse_json_tree(w.text());
        ASSERT_TRUE(tree.ok()) << w.text();
        EXPECT_EQ(read_console(*tree), c);
    }
}

TEST(ConsoleWriter, FloatTexts) {
    struct Case {
        float x;
        const char* text;
    };
    const Case cases[] = { { 65.0f, "65.0" },
                           { 0.1f, "0.1" },
                           { -12.5f, "-12.5" },
                           { 1e13f, "1e13" },
                           { 1e12f, "1000000000000.0" },
                           { 1e-6f, "0.000001" },
                           { 1e-7f, "1e-7" },
                           { 16777216.0f, "16777216.0" } };
    for (const auto& c : cases)
        EXPECT_EQ(format_f32(c.x), c.text);
    PrettyJsonWriter empty;
    empty.begin_object();
    write_json_end_object(empty);
    EXPECT_EQ(empty.text(), "{}");
}

TEST(ConsoleWriter, ValuesThatAreNotFiniteStillLoad) {
    // A file's amount of 1e39 reads as an infinity; saving it must not give a
    // file that refuses to load.
    struct Case {
        float amount;
        float reads_back;
    };
    const Case cases[] = {
        { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max() },
        { -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::max() },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f }
    };
    for (const auto& c : cases) {
        PrettyJsonWriter w;
        ser_console(w, ConsoleModel::Clean, c.amount);
        auto tree = parse_json_tree(w.text());
        ASSERT_TRUE(tree.ok()) << w.text();
        EXPECT_EQ(read_console(*tree).amount, c.reads_back) << w.text();
    }
}

} // namespace
} // namespace orvella::file
