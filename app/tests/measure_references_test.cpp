/*
 * Feeds TOML texts to parse_references, and files to load_references, and compares the entries or
 * the errors that come back. Successful loads are compared with Reference values built by hand, so
 * untouched fields check the defaults too. Failures carry a general message with the detail in one
 * cause, except that for a file the message is its path.
 */
#include "measure/measure.hpp"

#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;

// Unknown keys beside the reference list are ignored, while an unknown key inside an entry is an
// error, as the problem cases below show.
TEST(MeasureReferences, EntriesKeepFileOrderAndTakeDefaults) {
    const auto loaded = parse_references(R"(
title = "ignored, whatever it is"
other = [1, 2]

[[reference]]
name = "a"
console = "Nashville"
amount = 70
bus = true

[[reference]]
name = "b"
effect = "comp"
input_db = -20
params = { threshold = -30, Ratio = 4.5, "12" = 1 }

[[reference]]
name = "c"
console = "Clean"
effect = "eq"
)");
    ASSERT_TRUE(loaded.ok()) << loaded.error().full_text();
    const auto& refs = *loaded;
    ASSERT_EQ(refs.size(), 3u);
    // Only the fields given in the text are set, so the comparison of whole values also proves the
    // defaults of the others.
    Reference a;
    a.name = "a";
    a.console = "Nashville";
    a.amount = 70.0f;
    a.bus = true;
    EXPECT_EQ(refs[0], a);
    Reference b;
    b.name = "b";
    b.effect = "comp";
    b.input_db = -20.0f;
    // The integers 1 and -30 in the text load as floating-point values.
    b.params = { { "12", 1.0 }, { "Ratio", 4.5 }, { "threshold", -30.0 } };
    EXPECT_EQ(refs[1], b);
    // Byte order: digits, then capitals, then lower case, whatever the file's order.
    std::vector<std::string> keys;
    for (const auto& [key, value] : refs[1].params)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{ "12", "Ratio", "threshold" }));
    // Two kinds load; the measurement refuses the entry later.
    EXPECT_TRUE(refs[2].console && refs[2].effect);
    // Entry c gives no amount, so this is the default.
    EXPECT_FLOAT_EQ(refs[2].amount, 50.0f);
}

TEST(MeasureReferences, IntegerAndFloatAmountsLoadEqual) {
    // An inline array of tables is accepted as well as the [[reference]] form used above.
    const auto whole = parse_references("reference = [{ name = \"x\", amount = 70 }]");
    const auto floating = parse_references("reference = [{ name = \"x\", amount = 70.0 }]");
    ASSERT_TRUE(whole.ok() && floating.ok());
    EXPECT_EQ(*whole, *floating);
}

// An empty list is valid, unlike a text with no reference key, which is refused as a missing
// field.
TEST(MeasureReferences, EmptyListLoadsEmpty) {
    const auto loaded = parse_references("reference = []\n");
    ASSERT_TRUE(loaded.ok());
    EXPECT_TRUE(loaded->empty());
}

TEST(MeasureReferences, ProblemsNameTheFieldAndThePosition) {
    // Both unknown-field cases share this list, so a new field of an entry has to be added here in
    // its place.
    const std::string fields =
        "one of `name`, `console`, `effect`, `plugin`, `amount`, `bus`, `noise`, `input_db`, `params`";
    struct Case {
        std::string_view text;
        std::string cause;
    };
    // Lines and columns count from 1. An unknown field is placed at its key: two spaces before
    // efect give column 3. A wrong type is placed at the value: in the amount case the string
    // starts at column 10. A duplicate also points at the second value, not at its key.
    const Case cases[] = {
        { "title = 1\n", "TOML parse error at line 1, column 1: missing field `reference`" },
        { "[[reference]]\nname = \"a\"\nEffect = \"comp\"\n",
          "TOML parse error at line 3, column 1: unknown field `Effect`, expected " + fields },
        { "[[reference]]\nname = \"a\"\n  efect = \"comp\"\n",
          "TOML parse error at line 3, column 3: unknown field `efect`, expected " + fields },
        { "[[reference]]\nname = \"a\"\nname = \"b\"\n",
          "TOML parse error at line 3, column 8: duplicate field `name`" },
        { "[[reference]]\nname = \"a\"\namount = \"loud\"\n",
          "TOML parse error at line 3, column 10: invalid type: string \"loud\", expected f32" },
        { "[[reference]]\nname = \"a\"\nbus = 1\n",
          "TOML parse error at line 3, column 7: invalid type: integer `1`, expected a boolean" },
        { "[[reference]]\nname = \"a\"\nparams = { gain = true }\n",
          "TOML parse error at line 3, column 19: invalid type: boolean `true`, expected f64" },
        { "[[reference]]\nconsole = \"Clean\"\n", "TOML parse error at line 1, column 1: missing field `name`" },
        { "reference = \"x\"\n", "TOML parse error at line 1, column 13: invalid type: string \"x\", expected a sequence" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto loaded = parse_references(c.text);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().message, "invalid references file");
        ASSERT_EQ(loaded.error().causes.size(), 1u);
        EXPECT_EQ(loaded.error().causes[0], c.cause);
    }
}

TEST(MeasureReferences, UnreadableFilesNameThePath) {
    orvella::testing::TempDir dir;
    const fs::path bad = dir / "bad.toml";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the load. The byte 0xFF cannot occur in UTF-8, and it sits in a TOML comment, so the grammar
    // gives no other reason to refuse the file.
    std::ofstream(bad, std::ios::binary) << "reference = []\n# \xFF\n";
    const auto not_utf8 = load_references(bad);
    ASSERT_FALSE(not_utf8.ok());
    EXPECT_EQ(not_utf8.error().full_text(), bad.string() + ": stream did not contain valid UTF-8");

    const auto missing = load_references(dir / "none.toml");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, (dir / "none.toml").string());
    ASSERT_EQ(missing.error().causes.size(), 1u);
    // Searching backwards from position 0 tests for a prefix, so text after the system's reason is
    // allowed.
    EXPECT_EQ(missing.error().causes[0].rfind("No such file or directory", 0), 0u) << missing.error().causes[0];
}

} // namespace
} // namespace orvella::app
