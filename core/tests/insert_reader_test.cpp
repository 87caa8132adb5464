// Insert chains, parallel branches and parameter maps.
#include "project_file/read/record_readers.hpp"
#include "support/read_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::project_file {
namespace {

using testing::expect_refusals;
using testing::read_ok;

auto read_chain = [](json& v) { return read_inserts_value(v); };

TEST(InsertReader, MissingKeysTakeTheirDefaultsInBothForms) {
    Insert expected;
    expected.id = 3;
    expected.effect = "eq";
    for (const char* text : { R"([{"id": 3, "effect": "eq", "bypass": false, "params": {}}])",
                              R"([[3, "eq", false, {}]])" }) {
        SCOPED_TRACE(text);
        auto chain = read_ok(text, read_chain);
        ASSERT_EQ(chain.size(), 1u);
        EXPECT_EQ(chain[0], expected);
        EXPECT_FALSE(chain[0].state && chain[0].sidechain);
    }
}

TEST(InsertReader, EveryKeyReadsItsForm) {
    auto chain =
        read_ok(R"([{"id": 7, "effect": "comp", "bypass": true, "params": {"mix": 0.5, "gain": 2},
        "state": "AAEC", "files": {"ir": "/ir/hall.wav"}, "sidechain": 4, "monitor": true, "gain_db": -3,
        "branches": [{"name": "A", "inserts": [[8, "eq", false, {"q": 1e39}]], "gain_db": 1.5, "mute": true, "solo": true}],
        "macros": ["drive", "tone"], "future": {"anything": [null]}}])",
                read_chain);
    ASSERT_EQ(chain.size(), 1u);
    const Insert& i = chain[0];
    EXPECT_EQ(i.params, (std::map<std::string, float>{ { "gain", 2.0f }, { "mix", 0.5f } }));
    EXPECT_EQ(i.state, "AAEC");
    EXPECT_EQ(i.files.at("ir").str(), "/ir/hall.wav");
    EXPECT_EQ(i.sidechain, 4u);
    EXPECT_TRUE(i.monitor);
    EXPECT_EQ(i.gain_db, -3.0f);
    EXPECT_EQ(i.macros, (std::vector<std::string>{ "drive", "tone" }));
    ASSERT_EQ(i.branches.size(), 1u);
    const Branch& b = i.branches[0];
    EXPECT_EQ(b.name, "A");
    EXPECT_EQ(b.gain_db, 1.5f);
    EXPECT_TRUE(b.mute && b.solo);
    ASSERT_EQ(b.inserts.size(), 1u);
    EXPECT_EQ(b.inserts[0].id, 8u);
    EXPECT_TRUE(std::isinf(b.inserts[0].params.at("q")));
}

TEST(InsertReader, Refusals) {
    expect_refusals(
        {
            { R"([{"id": 3, "effect": "eq", "params": {}}])", "missing field `bypass`" },
            { R"([{"bypass": false, "params": {}}])", "missing field `id`" },
            { R"([[3, "eq", false]])",
              "invalid length 3, expected struct Insert with 11 elements" },
            { R"([[3, "eq", false, {}, null, {}, null, false, 0, [], [], 1]])",
              "invalid length 12, expected fewer elements in array" },
            { R"([{"id": 3.0, "effect": "eq", "bypass": false, "params": {}}])",
              "invalid type: floating point `3.0`, expected u64" },
            { R"([{"id": -1, "effect": "eq", "bypass": false, "params": {}}])",
              "invalid value: integer `-1`, expected u64" },
            { R"([{"id": 3, "effect": 1, "bypass": false, "params": {}}])",
              "invalid type: integer `1`, expected a string" },
            { R"([{"id": 3, "effect": "eq", "bypass": 0, "params": {}}])",
              "invalid type: integer `0`, expected a boolean" },
            { R"([{"id": 3, "effect": "eq", "bypass": false, "params": {"gain": null}}])",
              "invalid type: null, expected f32" },
            { R"([{"id": 3, "effect": "eq", "bypass": false, "params": {"gain": "2"}}])",
              "invalid type: string \"2\", expected f32" },
            { R"([{"id": 3, "effect": "eq", "bypass": false, "params": []}])",
              "invalid type: sequence, expected a map" },
            { R"([{"id": 3, "effect": "eq", "bypass": false, "params": {}, "state": {}}])",
              "invalid type: map, expected a string" },
            { R"([{"id": 3, "effect": "eq", "bypass": false, "params": {}, "files": {"ir": 5}}])",
              "invalid type: integer `5`, expected path string" },
            { R"([{"id": 3, "effect": "eq", "bypass": false, "params": {}, "files": null}])",
              "invalid type: null, expected a map" },
            { R"([{"id": 3, "effect": "eq", "bypass": false, "params": {}, "sidechain": -1}])",
              "invalid value: integer `-1`, expected u64" },
            { R"([{"id": 3, "effect": "eq", "bypass": false, "params": {}, "monitor": null}])",
              "invalid type: null, expected a boolean" },
            { R"([{"id": 3, "effect": "eq", "bypass": false, "params": {}, "gain_db": true}])",
              "invalid type: boolean `true`, expected f32" },
            { R"([{"id": 3, "effect": "eq", "bypass": false, "params": {}, "branches": null}])",
              "invalid type: null, expected a sequence" },
            { R"([{"id": 3, "effect": "eq", "bypass": false, "params": {}, "branches": ["A"]}])",
              "invalid type: string \"A\", expected struct Branch" },
            { R"([{"id": 3, "effect": "eq", "bypass": false, "params": {}, "macros": null}])",
              "invalid type: null, expected a sequence" },
            { R"([{"id": 3, "effect": "eq", "bypass": false, "params": {}, "macros": ["a", 1]}])",
              "invalid type: integer `1`, expected a string" },
            // Keys are visited in byte order; missing keys are settled afterwards.
            { R"([{"params": [], "id": 3, "effect": "eq", "bypass": 1}])",
              "invalid type: integer `1`, expected a boolean" },
            { R"([{"params": [], "effect": "eq", "bypass": false}])",
              "invalid type: sequence, expected a map" },
            { R"([null])", "invalid type: null, expected struct Insert" },
            { R"([[1, "eq", false, {}], [2, "eq", false, {"x": null}]])",
              "invalid type: null, expected f32" },
            { R"(null)", "invalid type: null, expected a sequence" },
            { R"({})", "invalid type: map, expected a sequence" },
        },
        read_chain);
}

TEST(InsertReader, Branches) {
    auto read = [](json& v) { return read_branch_list(expect_array(v)); };
    auto branches = read_ok(R"([{"name": "A"}, ["B"]])", read);
    ASSERT_EQ(branches.size(), 2u);
    EXPECT_EQ(branches[0], (Branch{ "A", {}, 0.0f, false, false }));
    EXPECT_EQ(branches[1].name, "B");
    expect_refusals(
        {
            { R"([{}])", "missing field `name`" },
            { R"([[]])", "invalid length 0, expected struct Branch with 5 elements" },
            { R"([["A", [], 0, false, false, 1]])",
              "invalid length 6, expected fewer elements in array" },
            { R"([{"name": "A", "inserts": null}])", "invalid type: null, expected a sequence" },
            { R"([{"name": "A", "mute": "no"}])",
              "invalid type: string \"no\", expected a boolean" },
            { R"([{"name": 1}])", "invalid type: integer `1`, expected a string" },
            { R"([{"name": "A", "inserts": [{"id": 1, "effect": "x", "bypass": false}]}])",
              "missing field `params`" },
        },
        read);
}

TEST(InsertReader, ParameterMapFailureLeavesTheCallersValue) {
    json params = testing::tree(R"({"a": 1, "b": "x"})");
    json copy = params;
    auto result = de_params_map(copy);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "invalid type: string \"x\", expected f32");
    EXPECT_EQ(copy, params);
    auto good = de_params_map(testing::tree(R"({"b": 2, "a": 0.5})"));
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, (std::map<std::string, float>{ { "a", 0.5f }, { "b", 2.0f } }));
}

// A chain of parallel inserts nested `levels` deep; each level takes four
// JSON levels: chain, insert, branches, branch.
std::string nested_chain(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text +=
            R"([{"id": 1, "effect": "parallel", "bypass": false, "params": {}, "branches": [{"name": "b", "inserts": )";
    text += "[]";
    for (int i = 0; i < levels; ++i)
        text += "}]}]";
    return text;
}

TEST(InsertReader, NestedBranchesToTheParserLimit) {
    const int levels = 31;
    auto chain = read_ok(nested_chain(levels), read_chain);
    int depth = 0;
    for (const std::vector<Insert>* c = &chain; !c->empty(); c = &(*c)[0].branches[0].inserts)
        ++depth;
    EXPECT_EQ(depth, levels);

    // A crafted file nesting far deeper is refused by the parser before any
    // reader recurses into it.
    auto deep = parse_json_tree(nested_chain(100000));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error().message.rfind("recursion limit exceeded at line 1 column ", 0), 0u);
}

} // namespace
} // namespace orvella::project_file
