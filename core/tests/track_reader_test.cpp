// Tracks with their playlists, sends, frozen audio and preparation records.
#include "project_file/read/record_readers.hpp"
#include "support/read_test_support.hpp"

#include <gtest/gtest.h>

namespace orvella::project_file {
namespace {

using testing::expect_refusals;
using testing::read_ok;

// Drives the record readers with JSON text and checks both the records they build and the exact
// wording of what they refuse. Each test wraps a reader in a lambda over a mutable `json&` and
// passes it to `read_ok` for text that must be accepted, or to `failure_of` or `expect_refusals`
// for tables of text and failure. The track tests grow one minimal object through `track`, so a
// row shows just the member it is about. A record may come as an object keyed by name or as an
// array in field order, and the tests cover both.
auto read_tracks = [](json& v) { return read_track_list(v); };

// Eight members are enough for a track. `track` cuts off the last character, so the text must end
// in its closing brace with nothing after it, not even a space.
const char* k_minimal =
    R"({"id": 1, "name": "Vox", "color": [255, 128, 0], "gain_db": 3, "pan": -0.5,
    "mute": false, "solo": true, "clips": []})";

// A track list of one track: the minimal object with `extra` members.
std::string track(const std::string& extra) {
    std::string text = k_minimal;
    // Without its brace the object stays open for `extra`: `"vca": 1.5` gives `[{"id": 1, ...,
    // "clips": [], "vca": 1.5}]`. An empty `extra` would leave a trailing comma, which is not
    // JSON. A key the minimal object already has, such as `color`, then stands in the text twice,
    // and the refusal rows for it expect the later value to be the one judged.
    text.pop_back();
    return "[" + text + ", " + extra + "}]";
}

// The array form stops after its eighth element, just as the object leaves out its later keys, and
// both must give the same track.
TEST(TrackReader, RequiredKeysAloneGiveTheDefaults) {
    for (const std::string& text :
         { "[" + std::string(k_minimal) + "]",
           std::string(R"([[1, "Vox", [255, 128, 0], 3, -0.5, false, true, []]])") }) {
        SCOPED_TRACE(text);
        auto tracks = read_ok(text, read_tracks);
        ASSERT_EQ(tracks.size(), 1u);
        // The returned list must be the track's one holder, so the reader keeps no share of it.
        EXPECT_EQ(tracks[0].holders(), 1);
        const Track& t = *tracks[0];
        EXPECT_EQ(t.color, (Color{ 255, 128, 0 }));
        EXPECT_EQ(t.gain_db, 3.0f);
        EXPECT_EQ(t.input, 0u);
        EXPECT_EQ(t.playlist, "Main");
        EXPECT_TRUE(t.alternates.empty() && t.takes.empty() && t.sends.empty() &&
                    t.inserts.empty() && t.automation.empty());
        EXPECT_EQ(t.kind, TrackKind::Audio);
        EXPECT_TRUE(t.master_send);
        EXPECT_EQ(t.trim_db, 0.0f);
        EXPECT_EQ(t.automation_mode, AutomationMode::Read);
        EXPECT_EQ(t.monitor, MonitorMode::Auto);
        EXPECT_EQ(t.height, 1.0f);
        EXPECT_EQ(t.record_source, RecordSource::Raw);
        // Tests presence, not content: a `midi_out` holding an empty string would fail here as
        // well.
        EXPECT_FALSE(t.parent || t.vca || t.frozen || t.midi_out || t.console || t.icon ||
                     t.printed_from || t.prepared);
    }
    EXPECT_TRUE(read_ok("[]", read_tracks).empty());
}

TEST(TrackReader, EveryKeyReadsItsForm) {
    // The input 65535 is the largest u16. The two sends come one as an object and one as an array,
    // so the forms may be mixed within one list, and array records such as `frozen` may sit inside
    // an object track.
    auto tracks = read_ok(track(R"("input": 65535, "stereo": true, "armed": true, "playlist": "B",
        "alternates": [{"name": "A", "clips": []}], "takes": [["T1", []]], "kind": "Bus", "parent": 9,
        "collapsed": true, "master_send": false, "sends": [{"target": 7, "gain_db": -6, "pre_fader": false, "mute": false},
        [8, -1.5, true, true]], "inserts": [[1, "eq", false, {}]], "vca": 3, "trim_db": 1, "invert": true,
        "automation": [["Mute", []]], "automation_mode": "Latch", "show_automation": true, "show_takes": true,
        "monitor": "Off", "frozen": [12, 0], "midi_out": "Synth", "fx_off": true, "console": ["Iron", 65],
        "icon": "mic", "height": 2.5, "record_source": "Both", "printed_from": 4, "prepared": ["vocal"])"),
                          read_tracks);
    const Track& t = *tracks.at(0);
    EXPECT_EQ(t.input, 65535u);
    EXPECT_TRUE(t.stereo && t.armed && t.collapsed && t.invert && t.show_automation &&
                t.show_takes && t.fx_off);
    EXPECT_EQ(t.playlist, "B");
    EXPECT_EQ(t.alternates.at(0).name, "A");
    EXPECT_EQ(t.takes.at(0).name, "T1");
    EXPECT_EQ(t.kind, TrackKind::Bus);
    EXPECT_EQ(t.parent, 9u);
    EXPECT_FALSE(t.master_send);
    // The order of the list is kept, and the integer -6 arrives as the float -6.0.
    EXPECT_EQ(t.sends,
              (std::vector<TrackSend>{ { 7, -6.0f, false, false }, { 8, -1.5f, true, true } }));
    EXPECT_EQ(t.vca, 3u);
    EXPECT_EQ(t.automation_mode, AutomationMode::Latch);
    EXPECT_EQ(t.monitor, MonitorMode::Off);
    EXPECT_EQ(t.frozen, (Frozen{ 12, 0 }));
    EXPECT_EQ(t.midi_out, "Synth");
    EXPECT_EQ(t.console, (Console{ ConsoleModel::Iron, 65.0f }));
    EXPECT_EQ(t.icon, "mic");
    // The fractions in these tests, such as 2.5 and -1.5, are sums of powers of two, which a float
    // holds exactly, so plain equality is enough.
    EXPECT_EQ(t.height, 2.5f);
    EXPECT_EQ(t.record_source, RecordSource::Both);
    EXPECT_EQ(t.printed_from, 4u);
    // Has to be an ASSERT: the next line dereferences the optional, which must not happen when it
    // is empty.
    ASSERT_TRUE(t.prepared.has_value());
    EXPECT_EQ(t.prepared->instrument, "vocal");

    // A null for one of these members counts as the member being absent. Keys are case-sensitive,
    // so `Name` is unknown and passed over without its integer value being held against it.
    auto nulls = read_ok(
        track(R"("parent": null, "vca": null, "frozen": null, "midi_out": null, "console": null,
        "icon": null, "printed_from": null, "prepared": null, "Name": 5)"),
        read_tracks);
    // Compares the tracks themselves, not the handles to them. The temporary list on the right
    // lives until the comparison is done.
    EXPECT_EQ(*nulls.at(0), *read_ok("[" + std::string(k_minimal) + "]", read_tracks).at(0));
}

// Two kinds of number failure are kept apart: an integer outside the range is an invalid value
// (256 for u8, -1 for u64), while a number of the wrong form is an invalid type, even 2.0, which
// is whole. The other way round an integer is fine, as `gain_db` 3 shows. Being optional is not
// the same as taking null: `playlist` and `master_send` may be left out, yet null is refused for
// both.
TEST(TrackReader, Refusals) {
    struct Row {
        // Owns its text because many rows are built by `track`, which returns a temporary; the
        // failures are literals and can stay pointers.
        std::string json;
        const char* failure;
    };
    // The first rows are written out in full because they need a key left out or an exact element
    // count. Where `name` and `clips` are both missing, `name` is reported, the earlier in field
    // order. Seven elements are one short of the eight required, yet the message gives the full
    // 37; 38 elements are one too many.
    const Row rows[] = {
        { R"([{"id": 1, "color": [0, 0, 0], "gain_db": 0, "pan": 0, "mute": false, "solo": false}])",
          "missing field `name`" },
        { R"([{"id": 1, "Name": "x", "color": [0, 0, 0], "gain_db": 0, "pan": 0, "mute": false, "solo": false, "clips": []}])",
          "missing field `name`" },
        { R"([[1, "x", [0, 0, 0], 0, 0, false, false]])",
          "invalid length 7, expected struct Track with 37 elements" },
        { R"([[1, "x", [0, 0, 0], 0, 0, false, false, [], 0, false, false, "Main", [], [], "Audio", null, false, true,
             [], [], null, 0, false, [], "Read", false, false, "Auto", null, null, false, null, null, 1, "Raw", null, null, 0]])",
          "invalid length 38, expected fewer elements in array" },
        { track(R"("playlist": null)"), "invalid type: null, expected a string" },
        { track(R"("master_send": null)"), "invalid type: null, expected a boolean" },
        { track(R"("alternates": {})"), "invalid type: map, expected a sequence" },
        { track(R"("alternates": [{"name": "A"}])"), "missing field `clips`" },
        { track(R"("takes": [["A"]])"),
          "invalid length 1, expected struct Playlist with 2 elements" },
        { track(R"("takes": [5])"), "invalid type: integer `5`, expected struct Playlist" },
        { track(R"("gain_db": "3")"), "invalid type: string \"3\", expected f32" },
        { track(R"("input": 70000)"), "invalid value: integer `70000`, expected u16" },
        { track(R"("input": -1)"), "invalid value: integer `-1`, expected u16" },
        { track(R"("input": 2.0)"), "invalid type: floating point `2.0`, expected u16" },
        { track(R"("color": [255, 128])"), "invalid length 2, expected an array of length 3" },
        { track(R"("color": [256, 0, 0])"), "invalid value: integer `256`, expected u8" },
        { track(R"("mute": 0)"), "invalid type: integer `0`, expected a boolean" },
        { track(R"("kind": "audio")"),
          "unknown variant `audio`, expected one of `Audio`, `Vca`, `Bus`" },
        { track(R"("parent": -1)"), "invalid value: integer `-1`, expected u64" },
        { track(R"("vca": 1.5)"), "invalid type: floating point `1.5`, expected u64" },
        { track(R"("monitor": "On")"),
          "unknown variant `On`, expected one of `Auto`, `Input`, `Off`" },
        { track(R"("record_source": 0)"), "invalid type: integer `0`, expected string or map" },
        { track(R"("automation_mode": null)"), "invalid type: null, expected string or map" },
        { track(R"("console": "Iron")"), "invalid type: string \"Iron\", expected struct Console" },
        { track(R"("inserts": null)"), "invalid type: null, expected a sequence" },
        { track(R"("midi_out": 1)"), "invalid type: integer `1`, expected a string" },
        { R"({})", "invalid type: map, expected a sequence" },
        { R"(["track"])", "invalid type: string \"track\", expected struct Track" },
        { R"([5])", "invalid type: integer `5`, expected struct Track" },
    };
    for (const auto& row : rows) {
        // All rows fail at the same source line, so the trace is what tells which JSON text was at
        // fault.
        SCOPED_TRACE(row.json);
        EXPECT_EQ(testing::failure_of(row.json, read_tracks), row.failure);
    }
}

TEST(TrackReader, SendsAndFrozen) {
    auto sends = [](json& v) { return read_track_send_list(v); };
    // An empty failure marks a row that must be accepted. A send has no optional members, so its
    // array form takes exactly four elements: three and five are both refused. With `target` and
    // `mute` both missing, `target` is named.
    expect_refusals(
        {
            { R"([{"target": 7, "gain_db": -6, "pre_fader": false, "mute": false}])", "" },
            { R"([{"target": 7, "gain_db": -6, "pre_fader": false}])", "missing field `mute`" },
            { R"([{"gain_db": -6, "pre_fader": false}])", "missing field `target`" },
            { R"([[7, -6.0, false, false]])", "" },
            { R"([[7, -6.0, false]])",
              "invalid length 3, expected struct TrackSend with 4 elements" },
            { R"([[7, -6.0, false, false, 1]])",
              "invalid length 5, expected fewer elements in array" },
            { R"({})", "invalid type: map, expected a sequence" },
            { R"(["send"])", "invalid type: string \"send\", expected struct TrackSend" },
            { R"([null])", "invalid type: null, expected struct TrackSend" },
        },
        sends);
    auto frozen = [](json& v) { return read_frozen(v); };
    // Null stands for no frozen audio here, whereas a null inside the send list above is refused.
    EXPECT_EQ(read_ok("null", frozen), std::nullopt);
    EXPECT_EQ(read_ok("[12, 0]", frozen), (Frozen{ 12, 0 }));
    expect_refusals(
        {
            { R"({"source": 12})", "missing field `start`" },
            { R"([12])", "invalid length 1, expected struct Frozen with 2 elements" },
            { R"(true)", "invalid type: boolean `true`, expected struct Frozen" },
        },
        frozen);
}

TEST(PreparationReader, DefaultsAndNulls) {
    auto read = [](json& v) { return read_prepared(v); };
    EXPECT_EQ(read_ok("null", read), std::nullopt);
    // Everything but the instrument keeps its default, so one comparison with `only` covers the
    // defaults, whether members are left out or given as null.
    Prepared only;
    only.instrument = "guitar";
    EXPECT_EQ(read_ok(R"({"instrument": "guitar"})", read), only);
    EXPECT_EQ(read_ok(R"(["guitar"])", read), only);
    EXPECT_EQ(
        read_ok(
            R"({"instrument": "guitar", "pan": null, "trim": null, "gain": null, "console": null,
                          "bypassed": null})",
            read),
        only);

    // Gives all fifteen elements in field order, so a field moved in the reader would misread
    // those after it. The outer `console` is an array and the one inside the last element an
    // object.
    auto full = read_ok(
        R"(["bass", true, true, [1, 2], [3], -2, 0.25, true, ["Velvet", 10], true, 1, 2, ["a", "b"],
        [["eq.low", 3], ["eq.low", -1.5]], {"switches": [["gate", 1]], "inserts": [4], "ride": true, "send": true,
        "pan": 0.5, "console": {"model": "Clean", "amount": 0}, "trim": -1, "gain": 2}])",
        read);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->inserts, (std::vector<std::uint64_t>{ 1, 2 }));
    EXPECT_EQ(full->pan, 0.25f);
    EXPECT_EQ(full->console, (Console{ ConsoleModel::Velvet, 10.0f }));
    // A name may occur twice: both `eq.low` entries survive, in the order given, so the strip must
    // not be read into a map keyed by name.
    EXPECT_EQ(full->strip, (std::vector<NamedValue>{ { "eq.low", 3.0f }, { "eq.low", -1.5f } }));
    ASSERT_TRUE(full->bypassed.has_value());
    EXPECT_EQ(*full->bypassed, (Bypassed{ { { "gate", 1.0f } },
                                          { 4 },
                                          true,
                                          true,
                                          0.5f,
                                          Console{ ConsoleModel::Clean, 0.0f },
                                          -1.0f,
                                          2.0f }));

    auto bypassed = [](json& v) { return read_bypassed(v); };
    // No member of this record is required, so both empty forms are accepted, whereas
    // `read_prepared` refuses them for want of an instrument.
    EXPECT_EQ(read_ok("{}", bypassed), Bypassed{});
    EXPECT_EQ(read_ok("[]", bypassed), Bypassed{});
}

TEST(PreparationReader, Refusals) {
    // Null is judged per record: `pan` and `trim` may be null in the outer record but must be
    // numbers inside `bypassed`. Entries of `strip` are plain pairs without field names, so they
    // have no object form and need exactly two elements. The overlong arrays exceed their records
    // by one: 16 against 15 fields, and 9 against 8.
    expect_refusals(
        {
            { "{}", "missing field `instrument`" },
            { "[]", "invalid length 0, expected struct Prepared with 15 elements" },
            { R"(["x", false, false, [], [], 0, null, false, null, false, null, null, [], [], null, 1])",
              "invalid length 16, expected fewer elements in array" },
            { "5", "invalid type: integer `5`, expected struct Prepared" },
            { R"({"instrument": "x", "inserts": [3, -1]})",
              "invalid value: integer `-1`, expected u64" },
            { R"({"instrument": "x", "out_inserts": {}})",
              "invalid type: map, expected a sequence" },
            { R"({"instrument": "x", "strip": [["a", 1, 2]]})",
              "invalid length 3, expected fewer elements in array" },
            { R"({"instrument": "x", "strip": [{"a": 1}]})",
              "invalid type: map, expected a tuple of size 2" },
            { R"({"instrument": "x", "strip": [["a"]]})",
              "invalid length 1, expected a tuple of size 2" },
            { R"({"instrument": "x", "strip": [[1, 1]]})",
              "invalid type: integer `1`, expected a string" },
            { R"({"instrument": "x", "strip": [["a", "b"]]})",
              "invalid type: string \"b\", expected f32" },
            { R"({"instrument": "x", "hands": [1]})",
              "invalid type: integer `1`, expected a string" },
            { R"({"instrument": "x", "pan": "left"})",
              "invalid type: string \"left\", expected f32" },
            { R"({"instrument": "x", "space": null})", "invalid type: null, expected a boolean" },
            { R"({"instrument": 1})", "invalid type: integer `1`, expected a string" },
            { R"({"instrument": "x", "bypassed": {"pan": null}})",
              "invalid type: null, expected f32" },
            { R"({"instrument": "x", "bypassed": {"trim": null}})",
              "invalid type: null, expected f32" },
            { R"({"instrument": "x", "bypassed": [[], [], false, false, 0, null, 0, null, 1]})",
              "invalid length 9, expected fewer elements in array" },
            { R"({"instrument": "x", "bypassed": "off"})",
              "invalid type: string \"off\", expected struct Bypassed" },
            { R"({"instrument": "x", "console": ["Clean"]})",
              "invalid length 1, expected struct Console with 2 elements" },
        },
        [](json& v) { return read_prepared(v); });
}

} // namespace
} // namespace orvella::project_file
