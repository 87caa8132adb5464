// Readers of the small records: console, tempo map, take records and
// automation targets.
#include "project_file/read/enum_readers.hpp"
#include "project_file/read/record_readers.hpp"
#include "support/read_test_support.hpp"

#include <gtest/gtest.h>

namespace orvella::project_file {
namespace {

using testing::expect_refusals;
using testing::read_ok;

// Feeds small JSON texts to the record readers and compares either the record built or the exact
// refusal message. Each test wraps its reader in a lambda and hands it to read_ok for accepted
// input and to expect_refusals for a table of bad input. Together the tables fix which JSON forms
// a record may take, which gaps are filled with defaults, and which fault is reported.
TEST(ConsoleReader, ObjectAndArrayForms) {
    auto read = [](json& v) { return read_console(v); };
    EXPECT_EQ(read_ok(R"({"amount": 30, "model": "Velvet"})", read),
              (Console{ ConsoleModel::Velvet, 30.0f }));
    EXPECT_EQ(read_ok(R"({"model": "Iron", "amount": 65.5, "extra": [1]})", read),
              (Console{ ConsoleModel::Iron, 65.5f }));
    // The array form goes by position, model first and then amount, whereas the object form takes
    // its keys in any order and passes over unknown ones such as "extra".
    EXPECT_EQ(read_ok(R"(["Discrete", -12.5])", read), (Console{ ConsoleModel::Discrete, -12.5f }));
    // An empty object is told of `model`, the first field, though both are missing. Too few array
    // elements and too many give different messages, and variant names are case-sensitive.
    expect_refusals(
        {
            { R"({"model": "Clean"})", "missing field `amount`" },
            { R"({})", "missing field `model`" },
            { R"([])", "invalid length 0, expected struct Console with 2 elements" },
            { R"(["Clean"])", "invalid length 1, expected struct Console with 2 elements" },
            { R"(["Clean", 1, 2])", "invalid length 3, expected fewer elements in array" },
            { R"({"model": "Clean", "amount": "50"})",
              "invalid type: string \"50\", expected f32" },
            { R"({"model": "clean", "amount": 1})",
              "unknown variant `clean`, expected one of `Clean`, `Iron`, `Imperial`, `Discrete`, "
              "`Velvet`" },
            { "null", "invalid type: null, expected struct Console" },
        },
        read);
    // The same null that read_console refuses means "no console" to the optional reader.
    EXPECT_EQ(read_ok("null", [](json& v) { return read_optional_console(v); }), std::nullopt);
}

TEST(TempoReader, BuildsTheCleanedMap) {
    auto read = [](json& v) { return read_tempo_map(v); };
    struct Case {
        const char* json;
        std::vector<TempoPoint> tempos;
        std::vector<TimeSignature> signatures;
    };
    // With no entries the map falls back to 120 bpm and 4/4 at position 0. If the first entry
    // comes later, its value is also placed at 0: 90 bpm at beat 8 gives points at 0 and 8. In the
    // third case 1 and 1000 bpm stay while 0.5, 0 and 1001 vanish, as do a negative beat, a
    // numerator of 0 or 65 and a denominator of 7. The last case sorts by beat and, of two points
    // at beat 4, keeps the first, 100.
    const Case cases[] = {
        { R"({"tempos": [], "signatures": []})", { { 0, 120 } }, { { 0, 4, 4 } } },
        { R"({"tempos": [{"beat": 8, "bpm": 90}], "signatures": [[4, 3, 4]]})",
          { { 0, 90 }, { 8, 90 } },
          { { 0, 3, 4 }, { 4, 3, 4 } } },
        { R"([[[0, 1.0], [2, 1000], [3, 0.5], [4, 0], [5, 1001], [-1, 120]], [[0, 64, 64], [1, 0, 4], [2, 7, 0], [3, 65, 8]]])",
          { { 0, 1 }, { 2, 1000 } },
          { { 0, 64, 64 } } },
        { R"({"tempos": [[4, 100], [4, 140], [8, 90], [0, 120]], "signatures": []})",
          { { 0, 120 }, { 4, 100 }, { 8, 90 } },
          { { 0, 4, 4 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        TempoMap map = read_ok(c.json, read);
        EXPECT_EQ(map.tempos(), c.tempos);
        EXPECT_EQ(map.signatures(), c.signatures);
    }
    // Out-of-range tempos are dropped quietly, but a wrong type or a missing field refuses the
    // whole map. An integer will do for a bpm, yet `1.0` will not do for a bar, whole number or
    // not.
    expect_refusals(
        {
            { R"({"tempos": [{"beat": 0, "bpm": "120"}], "signatures": []})",
              "invalid type: string \"120\", expected f64" },
            { R"({"tempos": [], "signatures": [{"bar": 1.0, "numerator": 4, "denominator": 4}]})",
              "invalid type: floating point `1.0`, expected u32" },
            { R"({"tempos": [], "signatures": [{"bar": 0, "numerator": -3, "denominator": 4}]})",
              "invalid value: integer `-3`, expected u32" },
            { R"({"tempos": []})", "missing field `signatures`" },
            { R"([[]])", "invalid length 1, expected struct TempoMapData with 2 elements" },
            { R"({"tempos": [[0, 1, 2]], "signatures": []})",
              "invalid length 3, expected fewer elements in array" },
            { R"({"tempos": [[0]], "signatures": []})",
              "invalid length 1, expected struct TempoPoint with 2 elements" },
            { R"({"tempos": [{"bpm": 120}], "signatures": []})", "missing field `beat`" },
            { R"({"tempos": [], "signatures": [[0, 4]]})",
              "invalid length 2, expected struct TimeSignature with 3 elements" },
            { R"({"tempos": [5], "signatures": []})",
              "invalid type: integer `5`, expected struct TempoPoint" },
            { R"({"tempos": {}, "signatures": []})", "invalid type: map, expected a sequence" },
            { R"("120")", "invalid type: string \"120\", expected struct TempoMapData" },
        },
        read);
}

TEST(TakeInfoReader, EveryKeyHasADefault) {
    auto read = [](json& v) { return read_take_info(v); };
    // Null gives no take info at all, which differs from the empty object and array below: those
    // give a TakeInfo with its default values.
    EXPECT_EQ(read_ok("null", read), std::nullopt);
    EXPECT_EQ(read_ok("{}", read), TakeInfo{});
    EXPECT_EQ(read_ok("[]", read), TakeInfo{});
    EXPECT_EQ(
        read_ok(
            R"({"number": 3, "section": "Verse", "rating": 5, "clipped": 12, "dropouts": [1, 2]})",
            read),
        (TakeInfo{ 3, "Verse", 5, 12, { 1, 2 } }));
    // Unlike a console, a take may be a short array: the elements left off the end, here clipped
    // and dropouts, get their defaults. A null section means none.
    EXPECT_EQ(read_ok(R"([3, null, 5])", read), (TakeInfo{ 3, std::nullopt, 5, 0, {} }));
    // A number of the right kind but outside its range is an "invalid value", such as 300 for a u8
    // that ends at 255; another kind of JSON value is an "invalid type".
    expect_refusals(
        {
            { R"({"rating": 300})", "invalid value: integer `300`, expected u8" },
            { R"({"number": -1})", "invalid value: integer `-1`, expected u32" },
            { R"({"section": 1})", "invalid type: integer `1`, expected a string" },
            { R"({"dropouts": {}})", "invalid type: map, expected a sequence" },
            { R"([0, null, 0, 0, [], 1])", "invalid length 6, expected fewer elements in array" },
            { R"(true)", "invalid type: boolean `true`, expected struct TakeInfo" },
        },
        read);
}

TEST(AutomationTargetReader, UnitNewtypeAndStructVariants) {
    auto read = [](json& v) { return read_automation_target(v); };
    struct Case {
        const char* json;
        AutomationTarget target;
    };
    // A variant without data may be a bare string or a single-key map holding null. `Send` carries
    // a plain number, and `Param` an object whose keys come in any order with unknown ones
    // ignored.
    const Case cases[] = {
        { R"("Gain")", AutomationTarget::gain() },
        { R"({"Mute": null})", AutomationTarget::mute() },
        { R"({"Send": 12})", AutomationTarget::send(12) },
        { R"({"Param": {"param": "gain", "insert": 3, "x": 1}})",
          AutomationTarget::param_of(3, "gain") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        AutomationTarget t = read_ok(c.json, read);
        EXPECT_EQ(t, c.target);
    }
    // Null stands only for "no data", so `Mute` takes it and `Send` does not. `Param` must be an
    // object: the array form that the record readers accept is refused here.
    expect_refusals(
        {
            { R"({"Gain": 0})", "invalid type: integer `0`, expected unit" },
            { R"("Send")", "invalid type: unit variant, expected newtype variant" },
            { R"({"Send": -1})", "invalid value: integer `-1`, expected u64" },
            { R"({"Send": null})", "invalid type: null, expected u64" },
            { R"("Param")", "invalid type: unit variant, expected struct variant" },
            { R"({"Param": [3, "gain"]})", "invalid type: sequence, expected struct variant" },
            { R"({"Param": {"param": "gain"}})", "missing field `insert`" },
            { R"({"Param": {"insert": 3}})", "missing field `param`" },
            { R"({"Param": {"insert": 3, "param": 4}})",
              "invalid type: integer `4`, expected a string" },
            { R"("Volume")",
              "unknown variant `Volume`, expected one of `Gain`, `Pan`, `Mute`, `Send`, `Param`" },
            { R"({})", "invalid value: map, expected map with a single key" },
            { "1", "invalid type: integer `1`, expected string or map" },
        },
        read);
}

// The template argument chooses the set of names to match against, since the JSON text alone does
// not say which enumeration is meant.
TEST(EnumerationReader, ValueNamesOfEachEnumeration) {
    EXPECT_EQ(read_ok(R"("SCurve")", [](json& v) { return read_enum<FadeShape>(v); }),
              FadeShape::SCurve);
    EXPECT_EQ(read_ok(R"({"Trim": null})", [](json& v) { return read_enum<AutomationMode>(v); }),
              AutomationMode::Trim);
    // "Linear" names a fade shape and a curve shape; the key decides which.
    EXPECT_EQ(read_ok(R"("Linear")", [](json& v) { return read_enum<CurveShape>(v); }),
              CurveShape::Linear);
    // Names match by exact case: "step" is refused although `Step` is in the list.
    expect_refusals(
        { { R"("step")", "unknown variant `step`, expected one of `Linear`, `Step`, `Smooth`" } },
        [](json& v) { return read_enum<CurveShape>(v); });
}

} // namespace
} // namespace orvella::project_file
