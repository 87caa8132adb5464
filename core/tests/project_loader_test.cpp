// Loading a project file: the envelope checks and their exact messages, and
// the clamping of values that are legal JSON but out of range.
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/pattern_clip.hpp"
#include "orvella/core/project_file/project_writer.hpp"
#include "support/project_file_fixture.hpp"
#include "support/project_json.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvella {
namespace {

using nlohmann::json;
using testing::clip_json;
using testing::file_text;
using testing::minimal_project_json;
using testing::track_json;

// Version 4 is the newest the loader reads. The tests also rely on this text being a single line
// that ends in the project file's closing brace.
std::string valid_file() {
    return file_text(4, minimal_project_json());
}

// Takes a plain function pointer, so only lambdas without captures fit; each call changes a fresh
// minimal project.
std::string with_project(void (*change)(json&)) {
    json p = minimal_project_json();
    change(p);
    return file_text(4, p);
}

TEST(ProjectLoader, BadFilesGiveTheirExactMessages) {
    struct Case {
        std::string text;
        const char* shown;
    };
    const Case cases[] = {
        { "[]", "not an Orvella project: missing format marker" },
        { R"({"format":"orvella-project ","version":4})",
          "not an Orvella project: missing format marker" },
        { R"({"format":7,"version":4})", "not an Orvella project: missing format marker" },
        { R"({"version":4,"project":{}})", "not an Orvella project: missing format marker" },
        { R"({"format":"orvella-project"})", "not an Orvella project: missing version" },
        { R"({"format":"orvella-project","version":4.0})",
          "not an Orvella project: missing version" },
        { R"({"format":"orvella-project","version":-1})",
          "not an Orvella project: missing version" },
        { R"({"format":"orvella-project","version":"4"})",
          "not an Orvella project: missing version" },
        { R"({"format":"orvella-project","version":5})",
          "project saved by a newer Orvella (format 5, this version reads up to 4)" },
        { R"({"format":"orvella-project","version":0})",
          "not an Orvella project: invalid version 0" },
        { R"({"format":"orvella-project","version":4})",
          "not an Orvella project: missing field `project`" },
        { valid_file() + "\n {}",
          "not an Orvella project: trailing characters at line 2 column 2" },
        { with_project([](json& p) { p["sample_rate"] = 7999; }),
          "not an Orvella project: invalid sample rate 7999" },
        { with_project([](json& p) { p["sample_rate"] = 768001; }),
          "not an Orvella project: invalid sample rate 768001" },
        { with_project([](json& p) { p["next_id"] = (std::uint64_t{ 1 } << 48) + 1; }),
          "not an Orvella project: invalid object ids" },
        { with_project([](json& p) {
              // An object's own id is held to the same limit of 2^48 as next_id, even when next_id
              // itself is in range.
              p["tracks"].push_back(track_json((std::uint64_t{ 1 } << 48) + 1, "t"));
          }),
          "not an Orvella project: invalid object ids" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto loaded = project_from_json(c.text);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().display(), c.shown);
    }
    auto too_new = project_from_json(R"({"format":"orvella-project","version":5})");
    // The debug form names the error kind and carries the found version as a field, unlike the
    // sentence meant for display.
    EXPECT_EQ(too_new.error().debug(), "TooNew { found: 5 }");
}

TEST(ProjectLoader, ParseErrorsCarryLineAndColumn) {
    // The stray word stands on the fourth line. Only the line is pinned down, since the exact
    // column depends on where the parser gives up.
    auto loaded =
        project_from_json("{\n  \"format\": \"orvella-project\",\n  \"version\": 4,\n  oops\n}");
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().kind, ProjectFileError::Kind::Format);
    EXPECT_NE(loaded.error().message.find(" at line 4 column "), std::string::npos)
        << loaded.error().message;

    // A file cut short is an unexpected end, never text after the project.
    std::string whole = valid_file();
    // The cuts are a missing last brace, a stop just before the project key, an empty text and one
    // of whitespace only. If the key were not found, the whole text would be taken, it would load,
    // and the assertion below would fail.
    for (const std::string& cut : { whole.substr(0, whole.size() - 1), whole.substr(0, whole.find("\"project\"")),
                                    std::string(), std::string("  \n") }) {
        SCOPED_TRACE(cut);
        auto truncated = project_from_json(cut);
        ASSERT_FALSE(truncated.ok());
        EXPECT_NE(truncated.error().message.find("end of input"), std::string::npos)
            << truncated.error().message;
        EXPECT_EQ(truncated.error().message.find("trailing"), std::string::npos)
            << truncated.error().message;
    }
}

TEST(ProjectLoader, LimitsThemselvesLoad) {
    // The unary plus turns each lambda into a function pointer; without it the three would have
    // different types and the list could not be deduced. The values are the last accepted ones,
    // next to the refused 7999, 768001 and 2^48 + 1.
    for (auto change :
         { +[](json& p) { p["sample_rate"] = 8000; }, +[](json& p) { p["sample_rate"] = 768000; },
           +[](json& p) { p["next_id"] = std::uint64_t{ 1 } << 48; } }) {
        auto loaded = project_from_json(with_project(change));
        EXPECT_TRUE(loaded.ok()) << loaded.error().display();
    }
    // A line of 0 means the position is unknown and the message stays bare.
    EXPECT_EQ(json_error_text("missing field `x`", 0, 0), "missing field `x`");
    EXPECT_EQ(json_error_text("EOF while parsing", 3, 9), "EOF while parsing at line 3 column 9");
}

TEST(ProjectLoader, OutOfRangeValuesAreClampedNotRefused) {
    // One project gathers many bad values, and the load must succeed with each of them repaired.
    // The expected results further down follow the order in which the values are put in here.
    json p = minimal_project_json();
    json t = track_json(3, "t");
    t["gain_db"] = 30.0;
    t["pan"] = -4.0;
    t["trim_db"] = 1e39; // beyond f32: infinite once read
    // The fades may not overlap: in a clip of 1000 samples the fade-in keeps its 500, and the
    // fade-out of 800 gets only the remaining 1000 - 500 = 500.
    json fades = clip_json(4, 0, 1000);
    fades["fade_in"] = 500;
    fades["fade_out"] = 800;
    fades["gain_db"] = 30.0;
    // The length has to be raised from 0 to 1 before the fades are fitted. The fade-in of 100 then
    // becomes 1, and the fade-out is left with 1 - 1 = 0.
    json empty = clip_json(5, 2000, 0);
    empty["fade_in"] = 100;
    empty["fade_out"] = 100;
    // Key 200 drops to 127, the highest MIDI key. Velocity 0 rises to 1, since in MIDI a note-on
    // with velocity 0 means note-off, and the empty note gets a length of 1.
    json midi = clip_json(6, 3000, 10);
    midi["notes"] =
        json::array({ { { "start", 0 }, { "length", 0 }, { "key", 200 }, { "velocity", 0 } } });
    // The times 9 and 1 are out of order on purpose: the loader sorts by time, so the second entry
    // comes out first, with its channel 20 lowered to 15.
    midi["controls"] = json::array(
        { { { "time", 9 }, { "controller", 2 }, { "value", 0.5 } },
          { { "time", 1 }, { "controller", 7 }, { "value", 0.25 }, { "channel", 20 } } });
    t["clips"] = json::array({ fades, empty, midi });
    // Sorting gives the times 5, 10, 10, and the duplicate is then dropped. The point with value
    // 1.0 survives because it came first in the file, which requires that equal times keep their
    // order. Tension 3.0 is clamped to 1.0.
    t["automation"] = json::array(
        { { { "target", "Gain" },
            { "points", json::array({ { { "time", 10 }, { "value", 1.0 } },
                                      { { "time", 5 }, { "value", 2.0 }, { "tension", 3.0 } },
                                      { { "time", 10 }, { "value", 3.0 } } }) } } });
    p["tracks"] = json::array({ t, track_json(8, "u") });
    // No track has id 99, so that member is dropped, as is the second 8. The rest keeps the file's
    // order, giving 8, 3 and not 3, 8.
    p["groups"] = json::array({ { { "name", "g" },
                                  { "color", { 0, 0, 0 } },
                                  { "tracks", { 99, 8, 3, 8 } },
                                  { "active", true },
                                  { "gain", false },
                                  { "mute", false },
                                  { "solo", false },
                                  { "arm", false } } });
    // A range that ends where it starts is empty and is removed altogether, not widened.
    p["loop_range"] = { 100, 100 };
    // This range is five samples long and so not empty, but it lies too far out and is removed as
    // well.
    p["punch_range"] = { std::uint64_t{ 1 } << 41, (std::uint64_t{ 1 } << 41) + 5 };
    // Markers are sorted by position. The two at 50 come out with id 11 ahead of 12, although 12
    // is first in the file.
    p["markers"] = json::array({ { { "id", 12 }, { "position", 50 }, { "name", "b" } },
                                 { { "id", 11 }, { "position", 50 }, { "name", "a" } },
                                 { { "id", 10 }, { "position", 1 }, { "name", "c" } } });
    // The metronome has narrower limits than the master: -100 dB stops at -60 here, while the
    // master's -200 dB stops at -144. A count-in of 20 becomes 8.
    p["metronome"] = { { "gain_db", -100.0 }, { "count_in", 20 } };
    p["master"]["gain_db"] = -200.0;
    // Lower than ids already in use. The largest is marker 12, so the loader must raise this to
    // 13, or a new object could receive an id that is taken.
    p["next_id"] = 2;

    auto loaded = project_from_json(file_text(4, p));
    ASSERT_TRUE(loaded.ok()) << loaded.error().display();
    // This and the track below refer into the loaded result, which has to outlive them.
    const Project& project = *loaded;
    const Track& track = *project.track(3);
    EXPECT_EQ(track.gain_db, 12.0f);
    EXPECT_EQ(track.pan, -1.0f);
    // A trim that became infinite falls back to 0, whereas the finite but excessive gain of 30
    // stops at its limit of 12.
    EXPECT_EQ(track.trim_db, 0.0f);
    EXPECT_EQ(track.clips[0].fade_in, 500u);
    EXPECT_EQ(track.clips[0].fade_out, 500u);
    EXPECT_EQ(track.clips[0].gain_db, 24.0f); // clips reach further up than tracks
    EXPECT_EQ(track.clips[1].length, 1u);
    EXPECT_EQ(track.clips[1].fade_in, 1u);
    EXPECT_EQ(track.clips[1].fade_out, 0u);
    const Note& note = (*track.clips[2].notes)->front();
    EXPECT_EQ(note.key, 127);
    EXPECT_EQ(note.velocity, 1);
    EXPECT_EQ(note.length, 1u);
    const ControlList& controls = **track.clips[2].controls;
    EXPECT_EQ(controls[0].time, 1u);
    EXPECT_EQ(controls[0].channel, 15);
    const auto& points = track.automation[0].points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].time, 5u);
    EXPECT_EQ(points[0].value, 2.0f);
    EXPECT_EQ(points[0].tension, 1.0f);
    EXPECT_EQ(points[1].value, 1.0f); // the first of equal times stays
    EXPECT_EQ(project.groups[0].tracks, (std::vector<std::uint64_t>{ 8, 3 }));
    EXPECT_FALSE(project.loop_range);
    EXPECT_FALSE(project.punch_range);
    ASSERT_EQ(project.markers.size(), 3u);
    EXPECT_EQ(project.markers[0].id, 10u);
    EXPECT_EQ(project.markers[1].id, 11u);
    EXPECT_EQ(project.metronome.gain_db, -60.0f);
    EXPECT_EQ(project.metronome.count_in, 8u);
    EXPECT_EQ(project.master.gain_db, -144.0f);
    EXPECT_EQ(project.next_id, 13u); // above the largest id in use
}

// A drum pattern's views build something for every bar: a 2^40-sample
// pattern at 1000 bpm held 95 million bars, gigabytes in the window each
// frame. A pattern read from a file keeps at most k_max_pattern_bars bars;
// other clips keep their length.
TEST(ProjectLoader, APatternClipIsCutToTheMostBarsAPatternKeeps) {
    constexpr std::uint64_t bar = 11520; // 16 steps of 720 samples: 1000 bpm at 48 kHz
    // The clip starts at 0 under a single tempo, so the limit in samples is simply the number of
    // bars times the length of one bar.
    constexpr std::uint64_t most = k_max_pattern_bars * bar;
    constexpr std::uint64_t huge = std::uint64_t{ 1 } << 40;
    struct Case {
        const char* name;
        bool notes;
        bool variations;
        std::uint64_t length;
        std::uint64_t kept;
    };
    // Only a clip with both notes and variations is treated as a pattern, so the last two cases
    // keep all 2^40 samples. The limit itself passes unchanged, and 5760 samples beyond it, half a
    // bar, are cut off.
    const Case cases[] = {
        { "a 2^40-sample pattern", true, true, huge, most },
        { "a pattern of the most bars", true, true, most, most },
        { "half a bar more", true, true, most + bar / 2, most },
        { "a MIDI clip that is no pattern", true, false, huge, huge },
        { "an audio clip", false, false, huge, huge },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json p = minimal_project_json();
        // At 1000 bpm a beat is 60 / 1000 of a second, 2880 samples at 48 kHz, and a quarter of
        // that is the 720-sample step. Another tempo here would make the bar constant above wrong.
        p["tempo"]["tempos"] = json::array({ { { "beat", 0.0 }, { "bpm", 1000.0 } } });
        json clip = clip_json(4, 0, c.length);
        // Nearly as long as the uncut clip, so in the 2^40 case it is far longer than what is
        // kept. The fades must therefore be fitted after the cut, or their sum would exceed the
        // length.
        clip["fade_out"] = c.length - 100;
        if (c.notes)
            clip["notes"] = json::array({ { { "start", 0 }, { "length", 10 }, { "key", 36 }, { "velocity", 100 } } });
        if (c.variations)
            clip["variations"] = json::array({ 0, 1, 0, 2 });
        json t = track_json(3, "Drums");
        t["clips"] = json::array({ clip });
        p["tracks"] = json::array({ t });
        auto loaded = project_from_json(file_text(4, p));
        ASSERT_TRUE(loaded.ok()) << loaded.error().display();
        const Clip& read = loaded->track(3)->clips.at(0);
        EXPECT_EQ(read.length, c.kept);
        EXPECT_LE(read.fade_in + read.fade_out, read.length);
        // Cutting the length leaves the list of variations alone, so all four entries remain.
        EXPECT_EQ(read.variations.size(), c.variations ? 4u : 0u);
    }
}

// A stretch within 1e-12 of 1 is left out of the file, so it read back as
// exactly 1: a project read, saved and read again came back different.
TEST(ProjectLoader, AStretchTooNearOneToBeWrittenReadsAsOne) {
    struct Case {
        double stored;
        double read;
    };
    // The first two lie within the 1e-12 margin, one on each side of 1, and must be read as
    // exactly 1. The third is just outside and must come back unrounded; doubles near 1 are about
    // 2e-16 apart, so an exact comparison is fair.
    const Case cases[] = {
        { 1.0 + 5e-13, 1.0 },
        { 1.0 - 5e-13, 1.0 },
        { 1.0 + 2e-12, 1.0 + 2e-12 },
        { 1.25, 1.25 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        json p = minimal_project_json();
        json clip = clip_json(4, 0, 1000);
        clip["stretch"] = c.stored;
        json t = track_json(3, "t");
        t["clips"] = json::array({ clip });
        p["tracks"] = json::array({ t });
        auto loaded = project_from_json(file_text(4, p));
        ASSERT_TRUE(loaded.ok()) << loaded.error().display();
        EXPECT_EQ(loaded->track(3)->clips.at(0).stretch, c.read);
        auto saved = project_to_json(*loaded);
        ASSERT_TRUE(saved.ok());
        auto again = project_from_json(*saved);
        ASSERT_TRUE(again.ok()) << again.error().display();
        // Compares the first load with the reload, not with the stored number: rounding has to
        // happen on reading, so that saving changes nothing more.
        EXPECT_TRUE(*again == *loaded);
    }
}

/** The JSON pointer of every fractional number in the tree. */
void collect_floats(const json& v, const std::string& at, std::vector<std::string>& out) {
    // Walks depth first and extends the path at each level, so a track's gain ends up as
    // /project/tracks/2/gain_db. Starting from an empty string matches JSON pointer syntax, where
    // that is the root. Keys are appended as they are and so must not contain a slash or tilde.
    if (v.is_object()) {
        for (const auto& [key, item] : v.items())
            collect_floats(item, at + "/" + key, out);
    } else if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i)
            collect_floats(v[i], at + "/" + std::to_string(i), out);
    } else if (v.is_number_float()) {
        // Integers are passed over, so a field is tried only if the writer stored it as a
        // fractional number.
        out.push_back(at);
    }
}

// A number beyond the float range reads as an infinity, which the writer
// cannot write; whatever the loader makes of it must save and load back
// equal. Every float of a project that uses every record is tried, both ways.
TEST(ProjectLoader, NumbersBeyondTheFloatRangeLoadFiniteAndSaveEqual) {
    // Going through the writer gives the tree exactly the layout the loader expects, envelope
    // included, so the pointers begin with /project.
    const json rich = json::parse(*project_to_json(testing::rich_project()));
    std::vector<std::string> pointers;
    collect_floats(rich, "", pointers);
    // With no pointers the loop below would run zero times and the test would pass without
    // checking anything.
    ASSERT_FALSE(pointers.empty());
    for (const std::string& pointer : pointers) {
        // 1e39 is finite as a double and so survives dump() as a number; it overflows only when
        // narrowed to a float, whose largest value is about 3.4e38.
        for (double huge : { 1e39, -1e39 }) {
            SCOPED_TRACE(pointer + " = " + std::to_string(huge));
            // A fresh copy each time, so that only one field is out of range and a failure points
            // to it.
            json tree = rich;
            tree[json::json_pointer(pointer)] = huge;
            auto loaded = project_from_json(tree.dump());
            ASSERT_TRUE(loaded.ok()) << loaded.error().display();
            auto text = project_to_json(*loaded);
            ASSERT_TRUE(text.ok());
            auto again = project_from_json(*text);
            ASSERT_TRUE(again.ok()) << again.error().display();
            EXPECT_TRUE(*again == *loaded);
            // Comparing the texts is stricter than comparing the projects: 0.0 and -0.0 are equal
            // as floats but are written differently.
            EXPECT_EQ(*project_to_json(*again), *text);
        }
    }
}

// Which finite value each kind of field takes: gains, levels, bounds and
// parameters keep their direction at the largest float; pans and heights take
// the value the writer puts for them; faders keep their own clamp.
TEST(ProjectLoader, EachFieldTakesItsOwnFiniteValue) {
    constexpr float top = std::numeric_limits<float>::max();
    const json rich = json::parse(*project_to_json(testing::rich_project()));
    struct Case {
        const char* pointer;
        double written;
        float (*read)(const Project&);
        float expect;
    };
    // The same overflow ends differently by field. A send's gain stays at the top of the float
    // range, a snapshot's pan becomes 0 and heights become 1. The track's own gain becomes 0, not
    // the 12 that a finite 30 is clamped to. A snapshot's send is written as an array, so element
    // 0 in the pointer is the first of the pair that the lambda reads.
    const Case cases[] = {
        { "/project/tracks/2/sends/0/gain_db", 1e39,
          [](const Project& p) { return p.tracks[2]->sends[0].gain_db; }, top },
        { "/project/tracks/2/inserts/0/gain_db", -1e39,
          [](const Project& p) { return p.tracks[2]->inserts[0].gain_db; }, -top },
        { "/project/tracks/2/inserts/0/branches/0/gain_db", 1e39,
          [](const Project& p) { return p.tracks[2]->inserts[0].branches[0].gain_db; }, top },
        { "/project/tracks/2/inserts/0/params/mix", -1e39,
          [](const Project& p) { return p.tracks[2]->inserts[0].params.at("mix"); }, -top },
        { "/project/midi_map/0/min", -1e39, [](const Project& p) { return p.midi_map[0].min; },
          -top },
        { "/project/snapshots/0/tracks/5/sends/3/0", 1e39,
          [](const Project& p) { return p.snapshots[0].tracks.at(5).sends.at(3).first; }, top },
        { "/project/snapshots/0/tracks/5/pan", 1e39,
          [](const Project& p) { return p.snapshots[0].tracks.at(5).pan; }, 0.0f },
        { "/project/tracks/0/console/amount", 1e39,
          [](const Project& p) { return p.tracks[0]->console->amount; }, top },
        { "/project/tracks/2/height", 1e39, [](const Project& p) { return p.tracks[2]->height; },
          1.0f },
        { "/project/tracks/2/automation/0/height", -1e39,
          [](const Project& p) { return p.tracks[2]->automation[0].height; }, 1.0f },
        { "/project/tracks/2/gain_db", 1e39, [](const Project& p) { return p.tracks[2]->gain_db; },
          0.0f },
        { "/project/tracks/2/clips/0/edits/entries/4/level/Loudness", -1e39,
          [](const Project& p) {
              // The pointer and this lambda must name the same entry, and entry 4 of the rich
              // project has to be a Normalize; std::get throws for any other repair.
              const auto& entry = p.tracks[2]->clips[0].edits->get().entries[4];
              return std::get<AudioEdits::Normalize>(entry.repair).level.value;
          },
          -top },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        json tree = rich;
        // The pointer has to match an existing value. On a misspelt object key, operator[] would
        // add a new member and leave the intended field untouched.
        tree[json::json_pointer(c.pointer)] = c.written;
        auto loaded = project_from_json(tree.dump());
        ASSERT_TRUE(loaded.ok()) << loaded.error().display();
        EXPECT_EQ(c.read(*loaded), c.expect);
    }
}

} // namespace
} // namespace orvella
