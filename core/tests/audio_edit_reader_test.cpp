// Audio edits: the flattened entries and the kinds' own records, read from
// values copied out of each entry.
#include "project_file/read/record_readers.hpp"
#include "support/read_test_support.hpp"

#include <gtest/gtest.h>

namespace orvella::project_file {
namespace {

using testing::expect_refusals;
using testing::read_ok;

// Wrapped in a lambda so that read_ok, expect_refusals and failure_of can all be handed the same
// callable.
auto read_edits = [](json& v) { return read_audio_edits(v); };

// An entry list holding one entry.
std::string one(const char* entry) {
    // The entry's text is spliced in unchanged, so it has to be one complete JSON value: `{"kind":
    // 3}` becomes `{"entries": [{"kind": 3}]}`.
    return std::string(R"({"entries": [)") + entry + "]}";
}

// Reads a list of one entry and returns that entry by value, so it stays usable after the local
// `edits` is gone. The two steps in `(*edits)->` are there because the reader's result is
// optional, and what it holds is itself reached through a pointer-like handle.
AudioEdits::Entry only_entry(const char* entry) {
    auto edits = read_ok(one(entry), read_edits);
    EXPECT_TRUE(edits.has_value());
    EXPECT_EQ((*edits)->entries.size(), 1u);
    return (*edits)->entries.at(0);
}

TEST(AudioEditReader, Records) {
    // A null means that there are no edits at all and reads as nullopt. An empty list is something
    // else: a record that exists and has no entries.
    EXPECT_EQ(read_ok("null", read_edits), std::nullopt);
    // The same empty record in its two forms. In `[[]]` the outer array is the record, with its
    // fields by position, and the inner one is its only field, `entries`.
    for (const char* empty : { R"({"entries": []})", "[[]]" }) {
        SCOPED_TRACE(empty);
        auto edits = read_ok(empty, read_edits);
        ASSERT_TRUE(edits.has_value());
        EXPECT_TRUE((*edits)->entries.empty());
    }
    // The positional form needs exactly one element, and too few and too many are worded
    // differently. An entry itself is read from a map only, so `["gain"]` is refused although the
    // record around it may be an array. `on` may be left out, but a null does not count as left
    // out.
    expect_refusals(
        {
            { "{}", "missing field `entries`" },
            { "[]", "invalid length 0, expected struct AudioEdits with 1 element" },
            { "[[], []]", "invalid length 2, expected fewer elements in array" },
            { "7", "invalid type: integer `7`, expected struct AudioEdits" },
            { R"({"entries": {}})", "invalid type: map, expected a sequence" },
            { R"({"entries": [["gain"]]})", "invalid type: sequence, expected struct Entry" },
            { R"({"entries": [{"on": null, "kind": "phrases", "regions": []}]})",
              "invalid type: null, expected a boolean" },
        },
        read_edits);
}

TEST(AudioEditReader, EveryKind) {
    using E = AudioEdits;
    // The smallest gain entry. `on` is missing and reads as true, the region has neither `db` nor
    // `keep` and gets nullopt for both, and the integer -6 is taken as the float -6.0.
    auto gain =
        only_entry(R"({"kind": "gain", "regions": [{"start": 0, "end": 48000}], "db": -6})");
    EXPECT_TRUE(gain.on);
    EXPECT_EQ(gain.repair,
              E::Repair(E::Gain{ { E::Region{ 0, 48000, std::nullopt, std::nullopt } }, -6.0f }));

    struct Case {
        const char* entry;
        E::Repair repair;
        bool on;
    };
    // A kind is given by name or by its index from 0 in the order background, phrases, breaths,
    // gain and so on, so 1 is phrases and 3 is gain. A field that the kind does not use is passed
    // over whatever its type, as with `"db": "x"` on phrases. In a region a null `db` or `keep`
    // equals a missing one, and the array form may stop after `start` and `end`. One list may mix
    // array and map forms, as the moves do, and a move may go backwards (300 to 250).
    const Case cases[] = {
        { R"({"kind": "background", "regions": [[0, 10, -3, 5]], "db": -20, "threshold_db": -50, "on": false})",
          E::Background{ { E::Region{ 0, 10, -3.0f, 5u } }, -20.0f, -50.0f }, false },
        { R"({"kind": 1, "regions": [], "db": "x"})", E::Phrases{}, true },
        { R"({"kind": "breaths", "regions": [{"start": 0, "end": 10, "db": null, "keep": null}], "db": -9})",
          E::Breaths{ { E::Region{ 0, 10, std::nullopt, std::nullopt } }, -9.0f }, true },
        { R"({"kind": 3, "regions": [], "db": 2})", E::Gain{ {}, 2.0f }, true },
        { R"({"kind": "normalize", "span": {"start": 0, "end": 480000}, "level": {"Loudness": -16}})",
          E::Normalize{ { 0, 480000 }, { E::Level::Kind::Loudness, -16.0f } }, true },
        { R"({"kind": "normalize", "span": [5, 6], "level": {"Peak": -1.0}})",
          E::Normalize{ { 5, 6 }, { E::Level::Kind::Peak, -1.0f } }, true },
        { R"({"kind": "clicks", "regions": [[1, 2]]})",
          E::Clicks{ { E::Region{ 1, 2, std::nullopt, std::nullopt } } }, true },
        { R"({"kind": "clipping", "regions": []})", E::Clipping{}, true },
        { R"({"kind": "sibilants", "regions": [], "db": -4})", E::Sibilants{ {}, -4.0f }, true },
        { R"({"kind": "shorten", "regions": [], "keep": 480})", E::Shorten{ {}, 480 }, true },
        { R"({"kind": "moves", "hits": [[100, 200], {"at": 300, "to": 250}]})",
          E::Moves{ { E::Moved{ 100, 200 }, E::Moved{ 300, 250 } } }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        auto entry = only_entry(c.entry);
        EXPECT_EQ(entry.repair, c.repair);
        // `on` belongs to the entry and not to the kind's record, so comparing the repairs does
        // not cover it.
        EXPECT_EQ(entry.on, c.on);
    }
}

// The list around each entry is valid, so the failure has to come from the entry. The texts are
// compared in full, which makes the wording part of what the reader must keep.
TEST(AudioEditReader, RefusalsOfTheEdit) {
    struct Row {
        const char* entry;
        // The whole expected message, not a part of it.
        const char* failure;
    };
    // Index 10 is one past the last kind and is refused as a value, while -1 and 1.0 are refused
    // as types. Names are matched by case, so `Gain` is unknown. With several fields missing the
    // first one is named: a bare gain lacks `regions` and `db`, and `regions` is reported. A null
    // here is called a "unit value", where a null `on` is called "null". Too short a region is
    // said to need 4 elements even though 2 are enough. A level has to be a map with exactly one
    // key, `Peak` or `Loudness`.
    const Row rows[] = {
        { R"({"regions": []})", "missing field `kind`" },
        { R"({"kind": 10, "regions": []})",
          "invalid value: integer `10`, expected variant index 0 <= i < 10" },
        { R"({"kind": "Gain"})",
          "unknown variant `Gain`, expected one of `background`, `phrases`, `breaths`, `gain`, "
          "`normalize`, `clicks`, `clipping`, `sibilants`, `shorten`, `moves`" },
        { R"({"kind": null})", "invalid type: unit value, expected variant identifier" },
        { R"({"kind": -1})", "invalid type: integer `-1`, expected variant identifier" },
        { R"({"kind": 1.0})", "invalid type: floating point `1.0`, expected variant identifier" },
        { R"({"kind": "gain", "regions": []})", "missing field `db`" },
        { R"({"kind": "gain"})", "missing field `regions`" },
        { R"({"kind": "background", "regions": [], "db": 1})", "missing field `threshold_db`" },
        { R"({"kind": "phrases", "regions": null})",
          "invalid type: unit value, expected a sequence" },
        { R"({"kind": "phrases", "regions": [0]})",
          "invalid type: integer `0`, expected struct Region" },
        { R"({"kind": "phrases", "regions": [[0]]})",
          "invalid length 1, expected struct Region with 4 elements" },
        { R"({"kind": "phrases", "regions": [[0, 100, -3, 5, 7]]})",
          "invalid length 5, expected 4 elements in sequence" },
        { R"({"kind": "phrases", "regions": [{"start": 1.5, "end": 2}]})",
          "invalid type: floating point `1.5`, expected u64" },
        { R"({"kind": "phrases", "regions": [{"start": 1, "end": -1}]})",
          "invalid value: integer `-1`, expected u64" },
        { R"({"kind": "phrases", "regions": [{"end": 2}]})", "missing field `start`" },
        { R"({"kind": "phrases", "regions": [{"start": 2}]})", "missing field `end`" },
        { R"({"kind": "gain", "regions": [], "db": null})",
          "invalid type: unit value, expected f32" },
        { R"({"kind": "shorten", "regions": [], "keep": 1.0})",
          "invalid type: floating point `1.0`, expected u64" },
        { R"({"kind": "normalize", "span": [0, 1], "level": "Peak"})",
          "invalid type: unit variant, expected newtype variant" },
        { R"({"kind": "normalize", "span": [0, 1], "level": {"Peak": -1, "Loudness": -16}})",
          "invalid value: map, expected map with a single key" },
        { R"({"kind": "normalize", "span": [0, 1], "level": {"Average": -3}})",
          "unknown variant `Average`, expected `Peak` or `Loudness`" },
        { R"({"kind": "normalize", "span": [0, 1], "level": {"Peak": "loud"}})",
          "invalid type: string \"loud\", expected f32" },
        { R"({"kind": "normalize", "span": [0, 1], "level": null})",
          "invalid type: unit value, expected string or map" },
        { R"({"kind": "normalize", "span": [0], "level": {"Peak": 0}})",
          "invalid length 1, expected struct Span with 2 elements" },
        { R"({"kind": "normalize", "span": [0, 1, 2], "level": {"Peak": 0}})",
          "invalid length 3, expected 2 elements in sequence" },
        { R"({"kind": "normalize", "span": 5, "level": {"Peak": 0}})",
          "invalid type: integer `5`, expected struct Span" },
        { R"({"kind": "normalize", "span": {"start": 0}, "level": {"Peak": 0}})",
          "missing field `end`" },
        { R"({"kind": "normalize", "level": {"Peak": 0}})", "missing field `span`" },
        { R"({"kind": "moves", "hits": {}})", "invalid type: map, expected a sequence" },
        { R"({"kind": "moves", "hits": [[1, 2, 3]]})",
          "invalid length 3, expected 2 elements in sequence" },
        { R"({"kind": "moves", "hits": [[1]]})",
          "invalid length 1, expected struct Moved with 2 elements" },
        { R"({"kind": "moves", "hits": [{"at": 1}]})", "missing field `to`" },
        { R"({"kind": "moves", "hits": ["x"]})",
          "invalid type: string \"x\", expected struct Moved" },
    };
    // The trace prints the entry's text, since many rows share a message such as a missing field
    // and could not be told apart by it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        EXPECT_EQ(testing::failure_of(one(row.entry), read_edits), row.failure);
    }
}

} // namespace
} // namespace orvella::project_file
