// The console record as the project writer writes it: its exact text inside
// a project, and that whatever it writes reads back.
#include "orvella/core/json/json_writer.hpp"
#include "orvella/core/project_file/project_writer.hpp"

#include "orvella/core/project_file/read/json_tree.hpp"
#include "project_file/read/read_rules.hpp"
#include "project_file/read/record_readers.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvella::project_file {
namespace {

std::string console_text(ConsoleModel model, float amount) {
    JsonWriter w;
    ser_console(w, model, amount);
    return w.take();
}

TEST(ConsoleWriter, WritesTheMemberInsideAProject) {
    JsonWriter w;
    w.begin_object();
    w.key("project");
    w.begin_object(); // the project object's members stand at depth 2
    w.key("console");
    ser_console(w, ConsoleModel::Iron, 65.0f);
    EXPECT_EQ(w.text(),
              std::string("{\n  \"project\": {") +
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
        std::string text = console_text(c.model, c.amount);
        auto tree = parse_json_tree(text);
        ASSERT_TRUE(tree.ok()) << text;
        EXPECT_EQ(read_console(*tree), c);
    }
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
        std::string text = console_text(ConsoleModel::Clean, c.amount);
        auto tree = parse_json_tree(text);
        ASSERT_TRUE(tree.ok()) << text;
        EXPECT_EQ(read_console(*tree).amount, c.reads_back) << text;
    }
}

} // namespace
} // namespace orvella::project_file
