// The records the project holds directly: master and headroom, groups,
// snapshots, markers, MIDI mappings, metronome, sources and the reference.
#include "project_file/read/record_readers.hpp"
#include "support/read_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::project_file {
namespace {

using testing::expect_refusals;
using testing::read_ok;

// Only the gain is required of the master; the other five fields fall back to defaults in both
// forms.
TEST(MasterReader, FormsDefaultsAndRefusals) {
    auto read = [](json& v) { return read_master(v); };
    // Compared with a default-constructed Master, so the defaults that the reader fills in must
    // stay the same as those of the type itself.
    Master zero;
    EXPECT_EQ(read_ok(R"({"gain_db": 0})", read), zero);
    Master minus3;
    minus3.gain_db = -3.0f;
    // An array may end after its required elements. The whole number -3 is accepted for a float
    // field, although the reverse, 2.0 for an integer field, is refused below.
    EXPECT_EQ(read_ok("[-3]", read), minus3);
    // 1e300 is far above the largest float, about 3.4e38. It turns into infinity and is not
    // refused, so code that uses a gain cannot count on it being finite.
    EXPECT_TRUE(std::isinf(read_ok(R"({"gain_db": 1e300})", read).gain_db));
    // Sets each of the six fields and adds an unknown "solo" key, whose nested contents are
    // skipped. The insert and the automation lane are in array form inside an object, so the two
    // forms may be mixed at each level.
    auto full = read_ok(
        R"({"gain_db": -4, "inserts": [[1, "limiter", false, {}]], "automation": [["Gain", []]],
        "headroom": [2, null, -1], "fx_off": true, "automation_mode": "Touch", "solo": {"whatever": [1]}})",
        read);
    EXPECT_EQ(full.gain_db, -4.0f);
    EXPECT_EQ(full.inserts.size(), 1u);
    EXPECT_EQ(full.automation.size(), 1u);
    // Inside the array, null keeps the place of the optional second value so that -1 lands in the
    // third.
    EXPECT_EQ(full.headroom, (Headroom{ 2, std::nullopt, -1.0f }));
    EXPECT_TRUE(full.fx_off);
    EXPECT_EQ(full.automation_mode, AutomationMode::Touch);
    // Null means "none" for the optional headroom only. The refusals below show that the gain, the
    // inserts and the automation mode do not accept it.
    EXPECT_EQ(read_ok(R"({"gain_db": 0, "headroom": null})", read).headroom, std::nullopt);
    // The number in a length message is the number of elements found: 0 for an empty array, 7 for
    // one element too many. A headroom that is present must be complete in itself: it needs
    // "trim", and an empty array is not the same as null.
    expect_refusals(
        {
            { "{}", "missing field `gain_db`" },
            { "[]", "invalid length 0, expected struct Master with 6 elements" },
            { "[0, [], [], null, false, \"Read\", 1]",
              "invalid length 7, expected fewer elements in array" },
            { R"({"gain_db": "0"})", "invalid type: string \"0\", expected f32" },
            { R"({"gain_db": null})", "invalid type: null, expected f32" },
            { R"({"gain_db": 0, "inserts": null})", "invalid type: null, expected a sequence" },
            { R"([0, {}])", "invalid type: map, expected a sequence" },
            { R"({"gain_db": 0, "fx_off": 0})", "invalid type: integer `0`, expected a boolean" },
            { R"({"gain_db": 0, "automation_mode": null})",
              "invalid type: null, expected string or map" },
            { R"({"gain_db": 0, "headroom": {"makeup": 1}})", "missing field `trim`" },
            { R"({"gain_db": 0, "headroom": {"trim": -1}})",
              "invalid value: integer `-1`, expected u64" },
            { R"({"gain_db": 0, "headroom": {"trim": 2.0}})",
              "invalid type: floating point `2.0`, expected u64" },
            { R"({"gain_db": 0, "headroom": []})",
              "invalid length 0, expected struct Headroom with 3 elements" },
            { R"({"gain_db": 0, "headroom": [1, 2, 3, 4]})",
              "invalid length 4, expected fewer elements in array" },
            { R"({"gain_db": 0, "headroom": "auto"})",
              "invalid type: string \"auto\", expected struct Headroom" },
            { "0", "invalid type: integer `0`, expected struct Master" },
        },
        read);
    // The same reader called directly, to show that only "trim" is required and that the two other
    // values are independent of each other.
    auto headroom = [](json& v) { return read_headroom(v); };
    EXPECT_EQ(read_ok(R"({"trim": 2})", headroom), (Headroom{ 2, std::nullopt, std::nullopt }));
    EXPECT_EQ(read_ok(R"({"trim": 2, "makeup": 3, "makeup_gain": 5})", headroom),
              (Headroom{ 2, 3u, 5.0f }));
}

TEST(TrackGroupReader, FormsDefaultsAndRefusals) {
    auto read = [](json& v) { return read_track_group_list(v); };
    // The first eight values are required by the reader. The last six are the defaults of optional
    // switches: five are false, and the final one, edit, is true.
    TrackGroup expected{ "Drums", { 255, 128, 0 }, { 3, 5 }, true,  true,  false, true,
                         false,   false,           false,    false, false, false, true };
    // The six optional switches are left out here, and "Name" is skipped as an unknown key, so it
    // does not overwrite "Drums".
    EXPECT_EQ(
        read_ok(
            R"([{"name": "Drums", "color": [255, 128, 0], "tracks": [3, 5], "active": true, "gain": true,
                           "mute": false, "solo": true, "arm": false, "Name": "x"}])",
            read),
        std::vector{ expected });
    // Eight elements are the shortest array accepted; it must give the same group as the object
    // form.
    EXPECT_EQ(
        read_ok(R"([["Drums", [255, 128, 0], [3, 5], true, true, false, true, false]])", read),
        std::vector{ expected });
    // Each of the six optional switches is given the opposite of its default, so a switch that was
    // left at its default instead of being read would show.
    auto all = read_ok(
        R"([["G", [0, 0, 0], [], false, false, false, false, false, true, true, true, true, true, false]])",
        read);
    EXPECT_TRUE(all[0].pan && all[0].sends && all[0].fx && all[0].automation && all[0].polarity &&
                !all[0].edit);
    EXPECT_TRUE(read_ok("[]", read).empty());
    // A colour needs exactly three parts, each at most 255, so 256 is refused and not wrapped to
    // 0. Too few parts and too many give different messages. Seven elements of a group fail
    // because "arm", the eighth, has no default.
    expect_refusals(
        {
            { R"([{"name": "G", "color": [0, 0, 0], "tracks": [], "active": true, "gain": true, "mute": true, "solo": true}])",
              "missing field `arm`" },
            { R"([{"tracks": [], "active": true}])", "missing field `name`" },
            { R"([["G", [0, 0, 0], [], true, true, true, true]])",
              "invalid length 7, expected struct TrackGroup with 14 elements" },
            { R"([["G", [0, 0, 0], [], true, true, true, true, true, false, false, false, false, false, true, 1]])",
              "invalid length 15, expected fewer elements in array" },
            { R"([["G", [256, 0, 0], [], true, true, true, true, true]])",
              "invalid value: integer `256`, expected u8" },
            { R"([["G", [0, 0], [], true, true, true, true, true]])",
              "invalid length 2, expected an array of length 3" },
            { R"([["G", [0, 0, 0, 0], [], true, true, true, true, true]])",
              "invalid length 4, expected fewer elements in array" },
            { R"([["G", "red", [], true, true, true, true, true]])",
              "invalid type: string \"red\", expected an array of length 3" },
            { R"([["G", [0, 0, 0], [-1], true, true, true, true, true]])",
              "invalid value: integer `-1`, expected u64" },
            { R"([["G", [0, 0, 0], [1.5], true, true, true, true, true]])",
              "invalid type: floating point `1.5`, expected u64" },
            { R"([["G", [0, 0, 0], {}, true, true, true, true, true]])",
              "invalid type: map, expected a sequence" },
            { R"([["G", [0, 0, 0], [], 1, true, true, true, true]])",
              "invalid type: integer `1`, expected a boolean" },
            { R"([3])", "invalid type: integer `3`, expected struct TrackGroup" },
            { R"({})", "invalid type: map, expected a sequence" },
        },
        read);
}

// JSON object keys are strings, so the track, insert and send numbers have to be parsed out of key
// text. Most rows here are about how strict that parsing is.
TEST(SnapshotReader, NumberKeyedMapsAndRefusals) {
    auto read = [](json& v) { return read_mix_snapshot_list(v); };
    // "10" is written before "9", and it also sorts before "9" as text. The check on the first
    // entry below therefore passes only if the keys are ordered as numbers.
    auto snapshots =
        read_ok(R"([{"name": "A", "master_gain_db": -3, "tracks": {"10": [1, 0, false, false, {}],
        "9": {"gain_db": -2, "pan": 0.5, "mute": true, "solo": false, "sends": {"12": [-6, false]}}},
        "inserts": {"0": [true, {}], "4": {"bypass": false, "params": {"gain": 2}}}}])",
                read);
    // Ends the test on an empty list, since the next line takes a reference to the first element.
    ASSERT_EQ(snapshots.size(), 1u);
    const MixSnapshot& s = snapshots[0];
    EXPECT_EQ(s.master_gain_db, -3.0f);
    ASSERT_EQ(s.tracks.size(), 2u);
    EXPECT_EQ(s.tracks.begin()->first, 9u);
    // A send is a pair of gain and flag, keyed by the number in its key text: "12": [-6, false]
    // becomes 12 with -6.0 and false.
    EXPECT_EQ(s.tracks.at(9).sends,
              (std::map<std::uint64_t, std::pair<float, bool>>{ { 12, { -6.0f, false } } }));
    // Zero is a valid insert number, and an empty parameter map is accepted although the "params"
    // member itself is required.
    EXPECT_EQ(s.inserts.at(0), (InsertState{ true, {} }));
    EXPECT_EQ(s.inserts.at(4).params.at("gain"), 2.0f);
    EXPECT_TRUE(read_ok("[]", read).empty());

    // Shared by the rows whose key does not start out as a number or has a space around it. Unlike
    // the other key messages, this one carries no line and column.
    const char* number_key = "invalid value: expected key to be a number in quotes";
    // Builds a snapshot in which everything but the key is valid, so the key alone decides the
    // result. It is pasted in unescaped and must not contain quotes or backslashes.
    auto with_track_key = [](const char* key) {
        return std::string(R"([{"name": "A", "master_gain_db": 0, "inserts": {}, "tracks": {")") +
               key + R"(": [0, 0, false, false, {}]}}])";
    };
    // Holds std::string and not const char*, because with_track_key() returns temporaries and the
    // table outlives the statement that builds it.
    struct Row {
        std::string json;
        std::string failure;
    };
    // Line and column count within the key text alone, not within the document: "-3" gives column
    // 2 and "2.5" column 3, however far into the JSON the key stands. A leading zero is refused,
    // and "1e3" is refused as the float 1000.0 even though its value is whole.
    const Row rows[] = {
        { with_track_key("07"), "invalid number at line 1 column 2" },
        { with_track_key("-3"), "invalid value: integer `-3`, expected u64 at line 1 column 2" },
        { with_track_key("2.5"),
          "invalid type: floating point `2.5`, expected u64 at line 1 column 3" },
        { with_track_key("x1"), number_key },
        { with_track_key("1e3"),
          "invalid type: floating point `1000.0`, expected u64 at line 1 column 3" },
        { with_track_key(" 1"), number_key },
        { with_track_key("1 "), number_key },
        { with_track_key(""), number_key },
        { R"([{"name": "A", "master_gain_db": 0, "tracks": {}}])", "missing field `inserts`" },
        { R"([{"master_gain_db": 0, "inserts": {}}])", "missing field `name`" },
        { R"([["A", 0, {}]])", "invalid length 3, expected struct MixSnapshot with 4 elements" },
        { R"([["A", 0, {}, {}, 1]])", "invalid length 5, expected fewer elements in array" },
        { R"([["A", "-3", {}, {}]])", "invalid type: string \"-3\", expected f32" },
        { R"([["A", 0, [], {}]])", "invalid type: sequence, expected a map" },
        { R"([["A", 0, {"1": {"gain_db": 0, "pan": 0, "mute": false, "solo": false}}, {}]])",
          "missing field `sends`" },
        { R"([["A", 0, {"1": [0, 0, false, false]}, {}]])",
          "invalid length 4, expected struct StripState with 5 elements" },
        { R"([["A", 0, {"1": 5}, {}]])", "invalid type: integer `5`, expected struct StripState" },
        { R"([["A", 0, {"1": [0, 0, false, false, {"12": [-6, false, 1]}]}, {}]])",
          "invalid length 3, expected fewer elements in array" },
        { R"([["A", 0, {"1": [0, 0, false, false, {"12": {"gain": -6}}]}, {}]])",
          "invalid type: map, expected a tuple of size 2" },
        { R"([["A", 0, {"1": [0, 0, false, false, {"12": [-6]}]}, {}]])",
          "invalid length 1, expected a tuple of size 2" },
        { R"([["A", 0, {"1": [0, 0, false, false, {"12": [-6, 0]}]}, {}]])",
          "invalid type: integer `0`, expected a boolean" },
        { R"([["A", 0, {}, {"1": {"bypass": true}}]])", "missing field `params`" },
        { R"([["A", 0, {}, {"1": [true]}]])",
          "invalid length 1, expected struct InsertState with 2 elements" },
        { R"([["A", 0, {}, {"1": "x"}]])",
          "invalid type: string \"x\", expected struct InsertState" },
        { R"([["A", 0, {}, {"1": [true, {"g": null}]}]])", "invalid type: null, expected f32" },
        { R"([7])", "invalid type: integer `7`, expected struct MixSnapshot" },
        { R"({})", "invalid type: map, expected a sequence" },
    };
    for (const auto& row : rows) {
        // Adds the row's JSON to a failure message; without it, the many rows that share a message
        // could not be told apart.
        SCOPED_TRACE(row.json);
        EXPECT_EQ(testing::failure_of(row.json, read), row.failure);
    }
}

TEST(MarkerAndMappingReader, FormsAndRefusals) {
    auto markers = [](json& v) { return read_marker_list(v); };
    // Object and array forms may stand side by side in one list. Two markers with the same id are
    // both kept, and an empty name and position 0 are accepted.
    EXPECT_EQ(
        read_ok(
            R"([{"id": 1, "position": 96000, "name": "Verse"}, [1, 96000, "Verse"], [2, 0, ""]])",
            markers),
        (std::vector<Marker>{ { 1, 96000, "Verse" }, { 1, 96000, "Verse" }, { 2, 0, "" } }));
    // All three fields of a marker are required in both forms. An empty string is a name, but null
    // is not.
    expect_refusals(
        {
            { R"([[1, 96000]])", "invalid length 2, expected struct Marker with 3 elements" },
            { R"([[1, 96000, "a", 4]])", "invalid length 4, expected fewer elements in array" },
            { R"([{"id": 1, "position": 1.5, "name": "a"}])",
              "invalid type: floating point `1.5`, expected u64" },
            { R"([{"id": 1, "position": -5, "name": "a"}])",
              "invalid value: integer `-5`, expected u64" },
            { R"([{"id": 1, "position": 0, "name": null}])",
              "invalid type: null, expected a string" },
            { R"([{"position": 0}])", "missing field `id`" },
            { R"([{"id": 1, "name": "a"}])", "missing field `position`" },
            { R"({})", "invalid type: map, expected a sequence" },
            { R"([1])", "invalid type: integer `1`, expected struct Marker" },
        },
        markers);

    auto mappings = [](json& v) { return read_midi_mapping_list(v); };
    // The expected value for a mapping without a track, used twice below for the two ways of
    // writing it.
    MidiMapping gain{ 0, 7, std::nullopt, AutomationTarget::gain(), 0.0f, 1.0f };
    // The object form can leave "track" out, but the array form has to write null in its place, or
    // the target would move into the track's position.
    EXPECT_EQ(read_ok(R"([{"channel": 0, "controller": 7, "target": "Gain", "min": 0, "max": 1},
                          [0, 7, null, "Gain", 0, 1]])",
                      mappings),
              (std::vector<MidiMapping>{ gain, gain }));
    // The members are matched by name, so "track" may come before the target. The whole numbers 20
    // and 20000 are read into the float range.
    auto param =
        read_ok(R"([{"channel": 1, "controller": 74, "track": 2, "target": {"Param": {"insert": 5,
                             "param": "cutoff"}}, "min": 20, "max": 20000}])",
                mappings);
    EXPECT_EQ(param[0],
              (MidiMapping{ 1, 74, 2u, AutomationTarget::param_of(5, "cutoff"), 20.0f, 20000.0f }));
    // In the first row the missing null puts "Gain" where the track belongs, so the message asks
    // for a u64 and says nothing about the length. The third element is read, and refused, before
    // the array turns out to be short. Channels are bounded by the u8 type: 256 and -1 are
    // refused, not wrapped.
    expect_refusals(
        {
            { R"([[0, 7, "Gain", 0, 1]])", "invalid type: string \"Gain\", expected u64" },
            { R"([[0, 7, null, "Gain", 0]])",
              "invalid length 5, expected struct MidiMapping with 6 elements" },
            { R"([[0, 7, null, "Gain", 0, 1, 2]])",
              "invalid length 7, expected fewer elements in array" },
            { R"([{"channel": 256, "controller": 7, "target": "Gain", "min": 0, "max": 1}])",
              "invalid value: integer `256`, expected u8" },
            { R"([{"channel": -1, "controller": 7, "target": "Gain", "min": 0, "max": 1}])",
              "invalid value: integer `-1`, expected u8" },
            { R"([{"channel": 0, "controller": 7.0, "target": "Gain", "min": 0, "max": 1}])",
              "invalid type: floating point `7.0`, expected u8" },
            { R"([{"channel": 0, "controller": 7, "target": "Gain", "max": 1}])",
              "missing field `min`" },
            { R"([{"controller": 7, "target": "Gain", "min": 0}])", "missing field `channel`" },
            { R"([{"channel": 0, "controller": 7, "min": 0, "max": 1}])",
              "missing field `target`" },
            { R"([{"channel": 0, "controller": 7, "track": -2, "target": "Gain", "min": 0, "max": 1}])",
              "invalid value: integer `-2`, expected u64" },
            { R"(null)", "invalid type: null, expected a sequence" },
            { R"(["cc"])", "invalid type: string \"cc\", expected struct MidiMapping" },
        },
        mappings);
}

// The metronome has a default for each of its ten fields, while a source has none for its four.
TEST(MetronomeAndSourceReader, FormsAndRefusals) {
    auto metronome = [](json& v) { return read_metronome_settings(v); };
    // Must agree with the defaults in the reader. The project test checks some of the same values
    // for a project that leaves the metronome out.
    MetronomeSettings defaults{
        false, -6.0f, 0, MetronomeSound::Beep, 1, true, true, "", false, 0
    };
    // An empty object and an empty array are both complete settings, whereas null is refused
    // below.
    EXPECT_EQ(read_ok("{}", metronome), defaults);
    EXPECT_EQ(read_ok("[]", metronome), defaults);
    MetronomeSettings on = defaults;
    on.enabled = true;
    // The first array element is "enabled"; the nine after it keep their defaults.
    EXPECT_EQ(read_ok("[true]", metronome), on);
    MetronomeSettings clave = defaults;
    clave.sound = MetronomeSound::Clave;
    EXPECT_EQ(read_ok(R"({"sound": "Clave"})", metronome), clave);
    // Each of the ten values differs from its default, so one that was skipped or swapped with a
    // neighbour of another value would show. A gain of 40 and a subdivision of 0 pass: no range is
    // applied to them here.
    EXPECT_EQ(read_ok(R"([true, 40, 1000, "HiHat", 0, false, false, "3+2+2", true, 2])", metronome),
              (MetronomeSettings{ true, 40.0f, 1000, MetronomeSound::HiHat, 0, false, false,
                                  "3+2+2", true, 2 }));
    // Null does not stand for "use the default" here; a field has to be left out for that. An
    // unknown sound is refused with the full list of accepted names, so a new sound changes this
    // message too.
    expect_refusals(
        {
            { R"({"enabled": null})", "invalid type: null, expected a boolean" },
            { R"({"groups": null})", "invalid type: null, expected a string" },
            { R"({"groups": 7})", "invalid type: integer `7`, expected a string" },
            { R"({"count_in": 2.0})", "invalid type: floating point `2.0`, expected u32" },
            { R"({"sound": "Bell"})", "unknown variant `Bell`, expected one of `Beep`, "
                                      "`Woodblock`, `Clave`, `Cowbell`, `HiHat`" },
            { R"([false, 0, 0, "Beep", 1, true, true, "", false, 0, 1])",
              "invalid length 11, expected fewer elements in array" },
            { R"(null)", "invalid type: null, expected struct MetronomeSettings" },
        },
        metronome);

    auto sources = [](json& v) { return read_source_map(v); };
    EXPECT_TRUE(read_ok("{}", sources).empty());
    // The keys are again out of numeric order, with one source in each form. Zero channels, rate
    // and frames are accepted as they stand.
    auto table =
        read_ok(R"({"10": {"path": "b.wav", "channels": 2, "sample_rate": 48000, "frames": 10},
                             "9": ["a.wav", 0, 0, 0]})",
                sources);
    ASSERT_EQ(table.size(), 2u);
    // Source 9 comes first although "10" is written first and is smaller as text.
    EXPECT_EQ(table.begin()->first, 9u);
    EXPECT_EQ(table.at(10), (Source{ FilePath("b.wav"), 2, 48000, 10 }));
    // In the row with "07" the value 5 would be refused as well, but the key's message appears, so
    // a key is checked before its value. "+7" is not taken as a number at all, while "-1" is
    // parsed and then refused as out of range. Channels are a u16, at most 65535, which rules out
    // 70000.
    expect_refusals(
        {
            { "[]", "invalid type: sequence, expected a map" },
            { "null", "invalid type: null, expected a map" },
            { R"({"07": 5})", "invalid number at line 1 column 2" },
            { R"({"+7": ["a", 1, 1, 1]})", "invalid value: expected key to be a number in quotes" },
            { R"({"-1": ["a", 1, 1, 1]})",
              "invalid value: integer `-1`, expected u64 at line 1 column 2" },
            { R"({"1": {"path": "a", "channels": 70000, "sample_rate": 1, "frames": 1}})",
              "invalid value: integer `70000`, expected u16" },
            { R"({"1": {"path": "a", "channels": 1, "sample_rate": 8.0, "frames": 1}})",
              "invalid type: floating point `8.0`, expected u32" },
            { R"({"1": {"path": "a", "channels": 1, "sample_rate": 1}})",
              "missing field `frames`" },
            { R"({"1": {"path": 5, "channels": 1, "sample_rate": 1, "frames": 1}})",
              "invalid type: integer `5`, expected path string" },
            { R"({"1": ["a", 1, 1]})", "invalid length 3, expected struct Source with 4 elements" },
            { R"({"1": ["a", 1, 1, 1, 1]})", "invalid length 5, expected fewer elements in array" },
            { R"({"1": 5})", "invalid type: integer `5`, expected struct Source" },
        },
        sources);
}

// The reader returns an optional, so null is a valid answer here and means that there is no
// reference.
TEST(ReferenceReader, MatchedDefaultsToTrue) {
    auto read = [](json& v) { return read_reference_track(v); };
    EXPECT_EQ(read_ok("null", read), std::nullopt);
    // Leaving "matched" out gives true, not the false that a plain bool would start from; a file
    // has to write false to turn it off.
    EXPECT_EQ(read_ok(R"({"path": "ref.wav"})", read),
              (ReferenceTrack{ FilePath("ref.wav"), true }));
    EXPECT_EQ(read_ok(R"(["ref.wav", false])", read),
              (ReferenceTrack{ FilePath("ref.wav"), false }));
    // The path is required in both forms, and a bare string is not accepted as a short way to
    // write it.
    expect_refusals(
        {
            { R"({"matched": true})", "missing field `path`" },
            { R"([])", "invalid length 0, expected struct ReferenceTrack with 2 elements" },
            { R"(["a", true, 1])", "invalid length 3, expected fewer elements in array" },
            { R"("ref.wav")", "invalid type: string \"ref.wav\", expected struct ReferenceTrack" },
        },
        read);
}

} // namespace
} // namespace orvella::project_file
