// The file's top level and the project record, and whole project files.
#include "orvella/core/project_file/read/json_tree.hpp"
#include "orvella/core/project_file/read/record_readers.hpp"

#include "project_file/read/record_readers.hpp"
#include "support/read_test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orvella::project_file {
namespace {

using testing::expect_refusals;
using testing::read_ok;

// Binary mode hands the bytes over unchanged. A file that cannot be opened gives an empty string
// and no failure here, so it is up to load() to check what the text parses to.
std::string file_text(const std::string& name) {
    std::ifstream in(std::string(ORVELLA_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes the same two steps for each fixture: text to JSON tree, then tree to envelope, whose
// project is returned. The checks are EXPECT because the ASSERT macros return without a value and
// compile only in functions returning void.
Project load(const std::string& name) {
    auto tree = parse_json_tree(file_text(name));
    EXPECT_TRUE(tree.ok()) << name;
    // The tree is given away here, so nothing after this line may look at it.
    auto envelope = de_project_file(std::move(tree).value());
    EXPECT_TRUE(envelope.ok()) << name << ": " << (envelope.ok() ? "" : envelope.error().message);
    EXPECT_EQ(envelope->format, "orvella-project");
    EXPECT_EQ(envelope->version, 4u);
    return std::move(envelope).value().project;
}

// The two fixtures hold one project, written once with named members and once as positional
// arrays. Change one and the other must follow, or the comparison fails.
TEST(ProjectReader, ObjectAndArrayFormsOfACompleteProjectAgree) {
    Project object_form = load("full_project.kesto");
    Project array_form = load("full_project_arrays.kesto");
    EXPECT_TRUE(object_form == array_form);

    // With the two forms equal, the checks on this one hold for the array form as well, so they
    // are written once.
    const Project& p = object_form;
    EXPECT_EQ(p.name, "Full Song");
    EXPECT_EQ(p.tempo.tempos().size(), 2u);
    // The first entry of the table is the one with the lowest source number, here 2.
    EXPECT_EQ(p.sources.begin()->first, 2u);
    // ASSERT and not EXPECT: tracks 0, 1 and 3 are indexed below without a bounds check, so a
    // shorter list must end the test here.
    ASSERT_EQ(p.tracks.size(), 4u);
    const Track& vox = *p.tracks[0];
    EXPECT_EQ(vox.playlist, "Take 2");
    EXPECT_FALSE(vox.master_send);
    ASSERT_EQ(vox.clips.size(), 1u);
    const Clip& take = vox.clips[0];
    ASSERT_TRUE(take.edits.has_value());
    // Two steps are undone here: the optional, checked on the line before, and the handle inside
    // it that leads to the edit list.
    const auto& entries = (*take.edits)->entries;
    ASSERT_EQ(entries.size(), 10u);
    // The fixture lists its ten repairs in the order of the variant's alternatives, so entry 0
    // must hold alternative 0 and entry 9 alternative 9. Reordering either side breaks this loop.
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].repair.index(), i);
    // One entry is switched off in the fixture, which shows that the flag is read for the entry
    // itself and not filled in.
    EXPECT_FALSE(entries[1].on);
    EXPECT_EQ(take.inserts.at(0).effect, "deesser");
    // Three levels of parallel branches.
    const Insert& deep =
        vox.inserts.at(1).branches.at(1).inserts.at(0).branches.at(0).inserts.at(0);
    EXPECT_EQ(deep.id, 33u);
    EXPECT_EQ(deep.files.at("ir").str(), "IR/plate.wav");
    std::vector<AutomationTarget::Kind> kinds;
    for (const auto& lane : vox.automation)
        kinds.push_back(lane.target.kind);
    using K = AutomationTarget::Kind;
    // Comparing the whole list at once fixes the number of lanes, their kinds and their order.
    EXPECT_EQ(kinds, (std::vector<K>{ K::Gain, K::Pan, K::Mute, K::Send, K::Param }));
    EXPECT_EQ(vox.prepared->bypassed->gain, 1.5f);
    const Clip& pad = p.tracks[1]->clips.at(0);
    // The two notes have different probabilities, so a reader that gave both the same value would
    // fail one of these two checks.
    EXPECT_EQ((*pad.notes)->at(1).probability, 50u);
    EXPECT_EQ((*pad.notes)->at(0).probability, 100u);
    EXPECT_EQ(p.tracks[3]->kind, TrackKind::Vca);
    EXPECT_EQ(p.master.headroom, (Headroom{ 50, 51u, 2.5f }));
    EXPECT_EQ(p.snapshots.at(0).inserts.size(), 2u);
    EXPECT_FALSE(p.groups.at(0).edit);
    EXPECT_EQ(p.midi_map.at(1).target, AutomationTarget::param_of(32, "ratio"));
    EXPECT_EQ(p.console, (Console{ ConsoleModel::Imperial, 70.0f }));
    EXPECT_EQ(p.next_id, 70u);
}

// Extension values are kept as raw JSON, so what matters is the kind of each number as well as its
// value.
TEST(ProjectReader, ExtensionsKeepTheirValuesWhole) {
    Project p = load("full_project.kesto");
    ASSERT_EQ(p.extensions.size(), 3u);
    EXPECT_EQ(p.extensions.begin()->first, "a");
    const json& a = p.extensions.at("a").value;
    EXPECT_TRUE(a[0].is_boolean() && a[1].is_null());
    // is_number_integer() is also true for unsigned numbers, so the second half is needed to show
    // that the value is held as a signed one.
    EXPECT_TRUE(a[2].is_number_integer() && !a[2].is_number_unsigned());
    EXPECT_TRUE(a[3].is_number_float());
    EXPECT_TRUE(p.extensions.at("b").value.is_number_unsigned());
    // UINT64_MAX fits neither a signed 64-bit integer nor, exactly, a double. Getting it back
    // unchanged shows that it passed through neither.
    EXPECT_EQ(p.extensions.at("c").value["z"].get<std::uint64_t>(), UINT64_MAX);
}

// Must stay an object whose last character is the closing brace, because project() cuts off
// exactly one character to add members.
const char* k_smallest =
    R"({"name": "S", "sample_rate": 44100, "tempo": {"tempos": [], "signatures": []},
    "sources": {}, "tracks": [], "master": {"gain_db": 0}, "next_id": 0})";

// The smallest project with `extra` members.
std::string project(const std::string& extra) {
    std::string text = k_smallest;
    // Drops the closing brace so that the new members can follow. With "loop_range": null the text
    // ends in "next_id": 0, "loop_range": null}. A key that is already there then stands twice and
    // the later value is the one read; the refusals of "next_id" and "sample_rate" below rely on
    // that.
    text.pop_back();
    return text + ", " + extra + "}";
}

TEST(ProjectReader, TheSevenRequiredKeysAloneGiveTheDefaults) {
    auto read = [](json& v) { return read_project(v); };
    Project p = read_ok(k_smallest, read);
    EXPECT_EQ(p.sample_rate, 44100u);
    EXPECT_EQ(p.next_id, 0u);
    EXPECT_EQ(p.metronome.gain_db, -6.0f);
    EXPECT_EQ(p.metronome.subdivision, 1u);
    EXPECT_TRUE(p.metronome.accent && p.metronome.compound);
    EXPECT_EQ(p.console, (Console{ ConsoleModel::Clean, 50.0f }));
    EXPECT_FALSE(p.loop_range || p.punch_range || p.reference);
    EXPECT_TRUE(p.markers.empty() && p.midi_map.empty() && p.groups.empty() &&
                p.snapshots.empty() && p.extensions.empty());
    EXPECT_FALSE(p.groups_off || p.all_fx_off || p.all_fx_matched || p.loop_off || p.loop_fixed ||
                 p.console_noise || p.console_off);

    // A null range reads the same as one left out.
    EXPECT_EQ(read_ok(project(R"("loop_range": null)"), read), p);
    // A range whose start lies after its end is kept as written, 5 then 1, neither swapped nor
    // refused. The unknown key beside it is skipped with all it contains.
    EXPECT_EQ(read_ok(project(R"("punch_range": [5, 1], "newer_key": {"x": [null, "?"]})"), read)
                  .punch_range,
              (SampleRange{ 5, 1 }));
    // Keys match by exact case: "Name" is just another unknown key, so its number is not refused
    // as a name and "S" stays.
    EXPECT_EQ(read_ok(project(R"("reference": null, "Name": 1)"), read), p);
    // The array form must reach "loop_range"; everything after it may be left out
    // except "next_id", the last.
    Project from_array = read_ok(
        R"(["S", 44100, [[], []], {}, [], [0], null, null, [], [], {}, [], false, [], false, false,
        null, false, false, ["Clean", 50], false, false, {}, 0])",
        read);
    // The array spells out all 24 elements, so this also shows that the written values are the
    // same defaults that the seven-key object gets.
    EXPECT_EQ(from_array, p);
}

// The array lengths show which elements have defaults. Six elements stop at the seventh,
// "loop_range", with length 6. Seven get past it, take defaults for the next sixteen and stop at
// the last, "next_id", with length 23. When several fields are missing from an object, the first
// in field order is named: "tracks" before "next_id".
TEST(ProjectReader, Refusals) {
    // The c_str() pointers point into temporary strings that live until the end of this whole
    // call. Moving the rows into a table declared beforehand would leave the pointers dangling.
    expect_refusals(
        {
            { R"({"name": "S", "sample_rate": 1, "tempo": [[], []], "sources": {}, "master": [0]})",
              "missing field `tracks`" },
            { R"({"sample_rate": 1})", "missing field `name`" },
            { project(R"("next_id": 1.0)").c_str(),
              "invalid type: floating point `1.0`, expected u64" },
            { project(R"("loop_range": {"start": 1})").c_str(),
              "invalid type: map, expected a tuple of size 2" },
            { project(R"("loop_range": [])").c_str(),
              "invalid length 0, expected a tuple of size 2" },
            { project(R"("loop_range": [1, 2, 3])").c_str(),
              "invalid length 3, expected fewer elements in array" },
            { project(R"("console": null)").c_str(),
              "invalid type: null, expected struct Console" },
            { project(R"("metronome": null)").c_str(),
              "invalid type: null, expected struct MetronomeSettings" },
            { project(R"("extensions": [])").c_str(), "invalid type: sequence, expected a map" },
            { project(R"("groups_off": "yes")").c_str(),
              "invalid type: string \"yes\", expected a boolean" },
            { project(R"("sample_rate": 4294967296)").c_str(),
              "invalid value: integer `4294967296`, expected u32" },
            { R"(["S", 1, [[], []], {}, [], [0]])",
              "invalid length 6, expected struct Project with 24 elements" },
            { R"(["S", 1, [[], []], {}, [], [0], null])",
              "invalid length 23, expected struct Project with 24 elements" },
            { R"(["S", 1, [[], []], {}, [], [0], null, null, [], [], {}, [], false, [], false, false, null, false, false,
             ["Clean", 50], false, false, {}, 0, 1])",
              "invalid length 25, expected fewer elements in array" },
            { R"("song")", "invalid type: string \"song\", expected struct Project" },
            // A nested reader's own message comes up unchanged.
            { project(R"("tracks": [{"id": 1}])").c_str(), "missing field `name`" },
            { R"({"name": "S", "sample_rate": 1, "tempo": [[], []], "sources": {"x": 1}, "tracks": [], "master": [0], "next_id": 1})",
              "invalid value: expected key to be a number in quotes" },
        },
        [](json& v) { return read_project(v); });
}

TEST(EnvelopeReader, Refusals) {
    // A std::string, so that the raw literals below can be joined to it with +.
    const std::string p = k_smallest;
    expect_refusals(
        {
            { (R"({"project": )" + p + "}").c_str(), "missing field `format`" },
            { (R"({"format": "orvella-project", "project": )" + p + "}").c_str(),
              "missing field `version`" },
            { R"({"format": "orvella-project", "version": 4})", "missing field `project`" },
            { R"(["orvella-project", 4])",
              "invalid length 2, expected struct Envelope with 3 elements" },
            { (R"(["orvella-project", 4, )" + p + ", 1]").c_str(),
              "invalid length 4, expected fewer elements in array" },
            { R"("orvella-project")",
              "invalid type: string \"orvella-project\", expected struct Envelope" },
            { (R"({"format": "x", "version": 4.0, "project": )" + p + "}").c_str(),
              "invalid type: floating point `4.0`, expected u32" },
            { (R"({"format": "x", "version": -1, "project": )" + p + "}").c_str(),
              "invalid value: integer `-1`, expected u32" },
            // "project" comes before "version" in key order.
            { R"({"format": "x", "version": -1, "project": null})",
              "invalid type: null, expected struct Project" },
            { R"({"format": 1, "version": 4, "project": null})",
              "invalid type: integer `1`, expected a string" },
        },
        [](json& v) { return read_envelope(v); });
    // The format text and the version are the loader's to check, not the reader's.
    auto other = de_project_file(
        testing::tree(R"({"Format": 1, "format": "other", "version": 99, "project": )" + p + "}"));
    // The capitalised "Format" holds a number and still causes no refusal, as only the exact name
    // "format" is read.
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(other->format, "other");
    EXPECT_EQ(other->version, 99u);
}

} // namespace
} // namespace orvella::project_file
