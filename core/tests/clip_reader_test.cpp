// Clips, notes and controller points.
#include "project_file/read/record_readers.hpp"
#include "support/read_test_support.hpp"

#include <gtest/gtest.h>

namespace orvella::project_file {
namespace {

using testing::expect_refusals;
using testing::read_ok;

// The reader handed to read_ok and failure_of. It reads a whole list, so every text in these tests
// is an array of clips.
auto read_clips = [](json& v) { return read_clip_list(v); };

// A clip object with its seven required keys and `extra` members.
std::string clip(const std::string& extra = "") {
    std::string text =
        R"([{"id": 1, "source": 2, "name": "Take", "start": 3, "offset": 4, "length": 5, "gain_db": -1)";
    // Extra members come after the required ones, without a leading comma. One that repeats a
    // required key, such as "start": 1.0, counts in place of the earlier value; some refusal rows
    // rely on this.
    if (!extra.empty())
        text += ", " + extra;
    return text + "}]";
}

TEST(ClipReader, RequiredKeysAloneGiveTheDefaults) {
    Clip expected;
    expected.id = 1;
    expected.source = 2;
    expected.name = "Take";
    expected.start = 3;
    expected.offset = 4;
    expected.length = 5;
    expected.gain_db = -1.0f;
    // A clip may be an object or an array of its values in field order. A short array is accepted
    // once the required seven are there, and the rest take their defaults, so both texts must give
    // the same clip.
    for (const std::string& text : { clip(), std::string(R"([[1, 2, "Take", 3, 4, 5, -1]])") }) {
        SCOPED_TRACE(text);
        auto clips = read_ok(text, read_clips);
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_EQ(clips[0], expected);
        EXPECT_FALSE(clips[0].notes.has_value());
        EXPECT_FALSE(clips[0].controls.has_value());
        EXPECT_EQ(clips[0].stretch, 1.0);
        EXPECT_EQ(clips[0].fade_shape, FadeShape::EqualPower);
    }
}

TEST(ClipReader, EveryKeyReadsItsForm) {
    // The controls and the notes each mix the object form and the array form within one list, and
    // members left out take their defaults. Controller 300 fits since controllers are 16 bits
    // wide; key and velocity 255 pass because the reader checks only the width of the type.
    auto clips = read_ok(
        clip(R"("fade_in": 10, "fade_out": 20, "fade_shape": "SCurve", "fade_out_shape": "Fast",
        "muted": true, "stretch": 2, "pitch": -12, "controls": [{"time": 0, "controller": 300, "value": 0.5}, [9, 74, 1, 2]],
        "notes": [{"start": 0, "length": 480, "key": 60, "velocity": 100}, [10, 20, 255, 255, 15, 0, true]],
        "variations": [3, 1, 3], "variation_names": {"2": "Chorus", "10": "Bridge"}, "take": {"number": 4},
        "inserts": [[5, "eq", false, {}]], "automation": [["Pan", []]],
        "edits": {"entries": [{"kind": "clicks", "regions": []}]})"),
        read_clips);
    ASSERT_EQ(clips.size(), 1u);
    const Clip& c = clips[0];
    EXPECT_EQ(c.fade_in, 10u);
    EXPECT_EQ(c.fade_out, 20u);
    EXPECT_EQ(c.fade_shape, FadeShape::SCurve);
    EXPECT_EQ(c.fade_out_shape, FadeShape::Fast);
    EXPECT_TRUE(c.muted);
    EXPECT_EQ(c.stretch, 2.0);
    EXPECT_EQ(c.pitch, -12.0f);
    ASSERT_TRUE(c.controls.has_value());
    EXPECT_EQ(**c.controls, (ControlList{ { 0, 300, 0.5f, 0 }, { 9, 74, 1.0f, 2 } }));
    ASSERT_TRUE(c.notes.has_value());
    EXPECT_EQ(**c.notes,
              (NoteList{ { 0, 480, 60, 100, 0, 100, false }, { 10, 20, 255, 255, 15, 0, true } }));
    // Order and duplicates are kept as written.
    EXPECT_EQ(c.variations, (std::vector<std::uint8_t>{ 3, 1, 3 }));
    // The keys are numbers in quotes and sort as numbers, so 2 comes before 10; as text it would
    // be the other way round.
    EXPECT_EQ(c.variation_names,
              (std::map<std::uint8_t, std::string>{ { 2, "Chorus" }, { 10, "Bridge" } }));
    EXPECT_EQ(c.take->number, 4u);
    ASSERT_EQ(c.inserts.size(), 1u);
    EXPECT_EQ(c.automation.at(0).target, AutomationTarget::pan());
    ASSERT_TRUE(c.edits.has_value());
    EXPECT_EQ((*c.edits)->entries.size(), 1u);
}

TEST(ClipReader, AbsentIsNotEmpty) {
    struct Case {
        const char* extra;
        bool notes;
        bool controls;
    };
    // Null counts as absent, while [] gives a list that is present but empty. The difference
    // matters because the presence of notes, not their number, makes a clip a MIDI clip.
    const Case cases[] = {
        { R"("notes": null, "controls": null)", false, false },
        { R"("notes": [], "controls": [])", true, true },
        { R"("notes": [])", true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        auto clips = read_ok(clip(c.extra), read_clips);
        EXPECT_EQ(clips[0].notes.has_value(), c.notes);
        EXPECT_EQ(clips[0].controls.has_value(), c.controls);
        EXPECT_EQ(clips[0].is_midi(), c.notes);
    }
    auto clips = read_ok(
        clip(R"("stretch": -1, "fade_out_shape": null, "take": null, "edits": null)"), read_clips);
    // The reader passes a negative stretch on unchanged; it checks the type, not the range.
    EXPECT_EQ(clips[0].stretch, -1.0);
    EXPECT_FALSE(clips[0].fade_out_shape || clips[0].take || clips[0].edits);
}

TEST(ClipReader, Refusals) {
    struct Row {
        std::string json;
        const char* failure;
    };
    // A value of the wrong kind is an "invalid type", which includes 1.0 or 127.0 where an integer
    // is wanted; an integer that does not fit is an "invalid value". Null is refused for fields
    // that have a default but are not optional, such as stretch and inserts. A short array is
    // reported with the struct's name and full element count, a long one only as having too many
    // elements.
    const Row rows[] = {
        { R"([{"id": 1, "source": 2, "name": "x", "start": 3, "offset": 4, "length": 5}])",
          "missing field `gain_db`" },
        { R"([{"id": 1, "source": 2, "start": 3, "offset": 4, "length": 5}])",
          "missing field `name`" },
        { R"([[1, 2, "x", 3, 4, 5]])", "invalid length 6, expected struct Clip with 22 elements" },
        { R"([[1, 2, "x", 3, 4, 5, 0, 0, 0, "Linear", null, false, 1, 0, null, null, [], {}, null, [], [], null, 1]])",
          "invalid length 23, expected fewer elements in array" },
        { clip(R"("stretch": null)"), "invalid type: null, expected f64" },
        { clip(R"("start": 1.0)"), "invalid type: floating point `1.0`, expected u64" },
        { clip(R"("fade_in": -5)"), "invalid value: integer `-5`, expected u64" },
        { clip(R"("fade_shape": null)"), "invalid type: null, expected string or map" },
        { clip(R"("fade_shape": "Square")"), "unknown variant `Square`, expected one of "
                                             "`EqualPower`, `Linear`, `Fast`, `Slow`, `SCurve`" },
        { clip(R"("muted": 0)"), "invalid type: integer `0`, expected a boolean" },
        { clip(R"("pitch": "up")"), "invalid type: string \"up\", expected f32" },
        { clip(R"("notes": {})"), "invalid type: map, expected a sequence" },
        { clip(R"("notes": [{"start": 0, "length": 480, "key": 300, "velocity": 100}])"),
          "invalid value: integer `300`, expected u8" },
        { clip(R"("notes": [{"start": 0, "length": 480, "key": 60, "velocity": 127.0}])"),
          "invalid type: floating point `127.0`, expected u8" },
        { clip(R"("notes": [{"start": 0, "length": 480, "velocity": 1}])"), "missing field `key`" },
        { clip(R"("notes": [[0, 480, 60]])"),
          "invalid length 3, expected struct Note with 7 elements" },
        { clip(R"("notes": [[0, 480, 60, 1, 0, 100, false, 1]])"),
          "invalid length 8, expected fewer elements in array" },
        { clip(R"("notes": ["C4"])"), "invalid type: string \"C4\", expected struct Note" },
        { clip(R"("controls": [{"time": 0, "controller": 70000, "value": 0}])"),
          "invalid value: integer `70000`, expected u16" },
        { clip(R"("controls": [[0, 74]])"),
          "invalid length 2, expected struct ControlPoint with 4 elements" },
        { clip(R"("controls": [[0, 74, "x"]])"), "invalid type: string \"x\", expected f32" },
        { clip(R"("controls": [[0, 74, 1, 0, 0]])"),
          "invalid length 5, expected fewer elements in array" },
        { clip(R"("controls": [{"time": 0, "value": 1}])"), "missing field `controller`" },
        { clip(R"("controls": [true])"),
          "invalid type: boolean `true`, expected struct ControlPoint" },
        { clip(R"("variations": [256])"), "invalid value: integer `256`, expected u8" },
        { clip(R"("variations": {})"), "invalid type: map, expected a sequence" },
        { clip(R"("variation_names": {"a": "x"})"),
          "invalid value: expected key to be a number in quotes" },
        { clip(R"("variation_names": {"300": "x"})"),
          "invalid value: integer `300`, expected u8 at line 1 column 3" },
        { clip(R"("variation_names": {"1.5": "x"})"),
          "invalid type: floating point `1.5`, expected u8 at line 1 column 3" },
        { clip(R"("variation_names": {"2": 5})"), "invalid type: integer `5`, expected a string" },
        { clip(R"("variation_names": [])"), "invalid type: sequence, expected a map" },
        { clip(R"("inserts": null)"), "invalid type: null, expected a sequence" },
        { clip(R"("automation": null)"), "invalid type: null, expected a sequence" },
        { clip(R"("take": 1)"), "invalid type: integer `1`, expected struct TakeInfo" },
        { R"(["clip"])", "invalid type: string \"clip\", expected struct Clip" },
        { R"({})", "invalid type: map, expected a sequence" },
        { clip(R"("Start": 9)").replace(clip().find("\"start\": 3, "), 12, ""),
          "missing field `start`" },
    };
    // The position in the variation_names failures counts within the key's own text, so "300" and
    // "1.5" both end at column 3. In the last row the 12 characters of the start member are cut
    // out, leaving only "Start": keys match by exact case, so the field counts as missing.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        // The whole message is compared, so a change of wording in the readers shows up here.
        EXPECT_EQ(testing::failure_of(row.json, read_clips), row.failure);
    }
}

} // namespace
} // namespace orvella::project_file
