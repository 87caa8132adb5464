// The project file text: the exact layout of a new project, the omission
// rules, and that what is written reads back as the same project.
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_writer.hpp"
#include "support/project_file_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvella {
namespace {

// A refused save is recorded as a test failure but does not stop the test: the caller goes on with
// an empty string, in which no key is found.
std::string text_of(const Project& p) {
    auto text = project_to_json(p);
    EXPECT_TRUE(text.ok());
    return text.ok() ? *text : std::string();
}

// Searches the whole text, at any depth, for the quoted key with a colon right after it. It cannot
// tell which object a key belongs to, so a hit only says that the key is written somewhere.
bool has_key(const std::string& text, const std::string& key) {
    return text.find("\"" + key + "\":") != std::string::npos;
}

TEST(ProjectWriter, NewProjectTextMatchesTheFormatByteForByte) {
    // The raw string starts right after its bracket and ends without a line break, so a missing
    // space or an added final newline fails the comparison. Key order counts as well. loop_range
    // and punch_range appear as null, while reference, console and extensions, at their defaults,
    // do not appear.
    const char* expected = R"({
  "format": "orvella-project",
  "version": 4,
  "project": {
    "name": "Untitled",
    "sample_rate": 48000,
    "tempo": {
      "tempos": [
        {
          "beat": 0.0,
          "bpm": 120.0
        }
      ],
      "signatures": [
        {
          "bar": 0,
          "numerator": 4,
          "denominator": 4
        }
      ]
    },
    "sources": {},
    "tracks": [],
    "master": {
      "gain_db": 0.0,
      "inserts": [],
      "automation": [],
      "automation_mode": "Read"
    },
    "loop_range": null,
    "punch_range": null,
    "markers": [],
    "midi_map": [],
    "metronome": {
      "enabled": false,
      "gain_db": -6.0,
      "count_in": 0,
      "sound": "Beep",
      "subdivision": 1,
      "accent": true,
      "compound": true,
      "groups": "",
      "recording_only": false,
      "pre_roll": 0
    },
    "next_id": 1
  }
})";
    EXPECT_EQ(text_of(Project::create("Untitled", 48000)), expected);
}

TEST(ProjectWriter, NewTrackWritesOnlyItsAlwaysWrittenKeys) {
    Project p = Project::create("x", 48000);
    p.add_track("Drums");
    std::string text = text_of(p);
    for (const char* absent :
         { "takes", "show_takes", "monitor", "frozen", "midi_out", "fx_off", "console", "icon",
           "height", "record_source", "printed_from", "prepared" })
        EXPECT_FALSE(has_key(text, absent)) << absent;
    EXPECT_NE(text.find("\"playlist\": \"Main\""), std::string::npos);
    EXPECT_NE(text.find("\"parent\": null"), std::string::npos);
    EXPECT_NE(text.find("\"vca\": null"), std::string::npos);
    // Each colour number has its own line, indented by ten spaces: two for each of the root, the
    // project, the track list, the track and the colour array.
    EXPECT_NE(text.find("\"color\": [\n          86,\n          156,\n          214\n        ]"),
              std::string::npos);
}

TEST(ProjectWriter, OmissionFollowsTheValueWritten) {
    struct Case {
        const char* name;
        void (*change)(Project&);
        const char* key;
        bool written;
    };
    // Each row says whether the key must show up after the edit. Stretch is compared with 1 under
    // a tolerance: 5e-13 away is left out, 2e-12 away is written. A pitch of -0.0f equals 0 and is
    // left out, while a NaN height is not equal to 1, so its key is written.
    const Case cases[] = {
        { "console Clean 50", [](Project&) {}, "console", false },
        { "console Iron 50", [](Project& p) { p.console.model = ConsoleModel::Iron; }, "console",
          true },
        { "console Clean 50.5", [](Project& p) { p.console.amount = 50.5f; }, "console", true },
        { "height 1", [](Project&) {}, "height", false },
        { "height 0.999", [](Project& p) { track_make_mut(p.tracks[0]).height = 0.999f; }, "height",
          true },
        { "height NaN", [](Project& p) { track_make_mut(p.tracks[0]).height = NAN; }, "height",
          true },
        { "monitor Input",
          [](Project& p) { track_make_mut(p.tracks[0]).monitor = MonitorMode::Input; }, "monitor",
          true },
        { "stretch 1+5e-13",
          [](Project& p) { track_make_mut(p.tracks[0]).clips[0].stretch = 1.0 + 5e-13; }, "stretch",
          false },
        { "stretch 1+2e-12",
          [](Project& p) { track_make_mut(p.tracks[0]).clips[0].stretch = 1.0 + 2e-12; }, "stretch",
          true },
        { "pitch -0", [](Project& p) { track_make_mut(p.tracks[0]).clips[0].pitch = -0.0f; },
          "pitch", false },
        { "snapshots empty", [](Project&) {}, "snapshots", false },
        { "extensions empty", [](Project&) {}, "extensions", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Project p = Project::create("x", 48000);
        std::uint64_t t = p.add_track("t");
        // The rows index tracks[0] and clips[0], so the clip has to be there before the edit runs.
        p.track_mut(t)->clips.push_back(Clip{ .id = p.alloc_id(), .name = "c", .length = 100 });
        c.change(p);
        EXPECT_EQ(has_key(text_of(p), c.key), c.written);
    }
}

TEST(ProjectWriter, ClipLevelFormsMatchTheFormat) {
    Project p = Project::create("x", 48000);
    std::uint64_t t = p.add_track("t");
    Clip c{ .id = 7, .name = "tab\there \"q\" \x01 \u00e9", .length = 100, .gain_db = 0.1f };
    c.notes = Shared<NoteList>(
        NoteList{ { .start = 0, .length = 1, .key = 60, .velocity = 90, .probability = 100 } });
    // Given in the order 10, 9 and expected by number. Ordering the keys as text would put 10
    // before 9.
    c.variation_names = { { 10, "ten" }, { 9, "nine" } };
    c.take = TakeInfo{ .number = 2 };
    p.track_mut(t)->clips.push_back(c);
    std::string text = text_of(p);
    EXPECT_NE(text.find(R"("name": "tab\there \"q\" \u0001 )"
                        "\u00e9\""),
              std::string::npos);
    // The float is written in its short form, not as the 0.10000000149 it becomes when widened to
    // a double.
    EXPECT_NE(text.find("\"gain_db\": 0.1,"), std::string::npos);
    EXPECT_FALSE(has_key(text, "probability"));
    EXPECT_NE(text.find("\"section\": null"), std::string::npos);
    EXPECT_NE(text.find("\"dropouts\": []"), std::string::npos);
    EXPECT_LT(text.find("\"9\": \"nine\""), text.find("\"10\": \"ten\""));
}

TEST(ProjectWriter, CompactAudioEditsHaveNoWhiteSpace) {
    AudioEdits edits;
    edits.entries.push_back({ .repair = AudioEdits::Clicks{ .regions = { { 10, 20 } } } });
    EXPECT_EQ(audio_edits_to_compact_json(edits),
              R"({"entries":[{"kind":"clicks","regions":[{"start":10,"end":20}]}]})");
    // The on key is written here because it is false; the entries around it stay enabled and leave
    // it out. The level is an object keyed by its kind, and a moves entry without hits keeps its
    // empty array.
    edits.entries.push_back(
        { .on = false,
          .repair = AudioEdits::Normalize{ .span = { 0, 9 },
                                           .level = { AudioEdits::Level::Kind::Peak, -1.0f } } });
    edits.entries.push_back({ .repair = AudioEdits::Moves{} });
    EXPECT_EQ(audio_edits_to_compact_json(edits),
              R"({"entries":[{"kind":"clicks","regions":[{"start":10,"end":20}]},)"
              R"({"on":false,"kind":"normalize","span":{"start":0,"end":9},"level":{"Peak":-1.0}},)"
              R"({"kind":"moves","hits":[]}]})");
}

// One bad path in the sources, the reference or an insert's files is enough to refuse the save.
// The byte is not replaced, as it is in a clip's name, since the changed path would name a
// different file.
TEST(ProjectWriter, PathThatIsNotUtf8RefusesTheWholeText) {
    for (int where = 0; where < 3; ++where) {
        SCOPED_TRACE(where);
        Project p = Project::create("x", 48000);
        FilePath bad(std::string("bad\xff.wav"));
        if (where == 0)
            p.sources[p.alloc_id()] = Source{ .path = bad, .channels = 1, .sample_rate = 48000 };
        else if (where == 1)
            p.reference = ReferenceTrack{ .path = bad };
        else
            p.master.inserts.push_back(
                Insert{ .id = p.alloc_id(), .effect = "conv", .files = { { "ir", bad } } });
        auto text = project_to_json(p);
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error().message, "path contains invalid UTF-8 characters");
    }
}

// A chain whose plain insert sits `depth` parallel containers down, each
// insert with a parameter so that its params object is written too.
std::vector<Insert> nested_chain(Project& p, std::size_t depth) {
    // Starts from the innermost insert and works outwards: each pass wraps the chain so far in the
    // one branch of a new container. A depth of 2 gives a container in a container around the
    // utility insert, and 0 gives the insert alone.
    std::vector<Insert> chain{ Insert{ .id = p.alloc_id(), .effect = "utility",
                                       .params = { { "gain", 1.0f } } } };
    for (std::size_t i = 0; i < depth; ++i) {
        Insert container{ .id = p.alloc_id(), .effect = "parallel",
                          .params = { { "mix", 1.0f } } };
        container.branches.push_back(Branch{ .name = "b", .inserts = std::move(chain) });
        chain = { std::move(container) };
    }
    return chain;
}

TEST(ProjectWriter, BranchesNestedDeeperThanAFileMayHoldAreNeverWritten) {
    enum class Where { Master, Track, Clip, Alternate, Take };
    struct Case {
        const char* name;
        Where where;
        std::size_t depth;
        bool saved;
    };
    // The rows sit directly on both sides of the limit, 29 saved and 30 refused, so a count that
    // is off by one fails in one direction or the other.
    const Case cases[] = {
        { "master at the limit", Where::Master, 29, true },
        { "track at the limit", Where::Track, 29, true },
        { "clip at the limit", Where::Clip, 29, true },
        { "alternate lane clip at the limit", Where::Alternate, 29, true },
        { "take clip at the limit", Where::Take, 29, true },
        { "master past the limit", Where::Master, 30, false },
        { "track past the limit", Where::Track, 30, false },
        { "clip past the limit", Where::Clip, 30, false },
        { "take clip past the limit", Where::Take, 30, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Project p = Project::create("x", 48000);
        const std::uint64_t t = p.add_track("t");
        Clip clip{ .id = p.alloc_id(), .name = "c", .length = 100 };
        std::vector<Insert> chain = nested_chain(p, c.depth);
        // branch_depth counts the containers above the plain insert, not the insert itself. The
        // check comes before the switch because the chain is moved away there.
        ASSERT_EQ(branch_depth(chain), c.depth);
        Track& track = *p.track_mut(t);
        switch (c.where) {
        case Where::Master: p.master.inserts = std::move(chain); break;
        case Where::Track: track.inserts = std::move(chain); break;
        case Where::Clip:
            // The clip is copied into the lane, so its chain has to be in place before the push.
            clip.inserts = std::move(chain);
            track.clips.push_back(clip);
            break;
        case Where::Alternate:
            clip.inserts = std::move(chain);
            track.alternates.push_back(Playlist{ .name = "alt", .clips = { clip } });
            break;
        case Where::Take:
            clip.inserts = std::move(chain);
            track.takes.push_back(Playlist{ .name = "Take 1", .clips = { clip } });
            break;
        }
        auto text = project_to_json(p);
        ASSERT_EQ(text.ok(), c.saved);
        if (!c.saved) {
            EXPECT_EQ(text.error().message, "parallel branches are nested more than 29 levels deep");
            continue;
        }
        // Reading back shows that the loader accepts the deepest nesting the writer lets through,
        // in each of the five places.
        auto loaded = project_from_json(*text);
        ASSERT_TRUE(loaded.ok()) << loaded.error().display();
        EXPECT_EQ(*loaded, p);
    }
}

TEST(ProjectRoundTrip, RichProjectLoadsBackEqual) {
    Project original = testing::rich_project();
    std::string text = text_of(original);
    auto loaded = project_from_json(text);
    ASSERT_TRUE(loaded.ok()) << loaded.error().display();
    EXPECT_TRUE(*loaded == original);
    // Comparing the texts as well catches what equality overlooks, such as a -0.0 read back as
    // 0.0.
    EXPECT_EQ(text_of(*loaded), text);
}

// JSON has no NaN or infinity, so each such value has to become a number. NaN goes to the field's
// own default: 0 for a track or clip gain, 1 for height and stretch, -6 for the metronome. An
// infinite pan becomes 0, while an infinite send gain becomes the largest float.
TEST(ProjectRoundTrip, NonFiniteValuesSaveAsReadableNumbers) {
    const float inf = std::numeric_limits<float>::infinity();
    Project p = Project::create("x", 48000);
    std::uint64_t t = p.add_track("t");
    {
        Track& track = *p.track_mut(t);
        track.gain_db = NAN;
        track.pan = -inf;
        track.height = NAN;
        track.sends.push_back({ .target = t, .gain_db = inf });
        Clip c{ .id = p.alloc_id(), .name = "c", .length = 100, .gain_db = NAN };
        c.stretch = std::numeric_limits<double>::quiet_NaN();
        track.clips.push_back(c);
        track.inserts.push_back(
            Insert{ .id = p.alloc_id(), .effect = "eq", .params = { { "g", NAN } } });
    }
    p.metronome.gain_db = NAN;
    p.console.amount = NAN;
    std::string text = text_of(p);
    // The only nulls left are the absent optionals written as null: both ranges, parent and vca.
    std::size_t nulls = 0;
    // Stepping on by one character after each hit counts every occurrence once. A NaN written as
    // null would push the count above four.
    for (auto at = text.find("null"); at != std::string::npos; at = text.find("null", at + 1))
        ++nulls;
    EXPECT_EQ(nulls, 4u);
    auto loaded = project_from_json(text);
    ASSERT_TRUE(loaded.ok()) << loaded.error().display();
    const Track& back = *loaded->track(t);
    EXPECT_EQ(back.gain_db, 0.0f);
    EXPECT_EQ(back.pan, 0.0f);
    EXPECT_EQ(back.height, 1.0f);
    // A gain keeps its direction: an infinite send stays as loud as a float allows.
    EXPECT_EQ(back.sends[0].gain_db, std::numeric_limits<float>::max());
    EXPECT_EQ(back.clips[0].gain_db, 0.0f);
    EXPECT_EQ(back.clips[0].stretch, 1.0);
    EXPECT_EQ(loaded->metronome.gain_db, -6.0f);
}

} // namespace
} // namespace orvella
