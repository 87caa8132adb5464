// The assistant's clip tools, called through the dispatcher: the clip list
// and offset readers, the checks that run before any change, and one undo
// step per call that changes the project.
#include "support/document_fixture.hpp"

#include "control/clip_tools.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"

#include <set>

namespace orvella::ui {
namespace {

using test::Rig;

// One second in samples at the 48000 rate the test document is created with.
constexpr std::uint64_t k_second = 48000;

// The document takes its environment from `rig`, so `rig` must be declared first.
struct ClipToolsFixture : ::testing::Test {
    Rig rig;
    Document document = Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, rig.env());
    std::vector<std::uint64_t> tracks;

    // All four tracks come from one edit, and their ids are kept in track order. That edit and
    // each clip made later are undo steps too, so the tests compare step counts with an earlier
    // one and not with zero.
    void SetUp() override {
        document.history.edit("Tracks", std::nullopt, [&](Project& p) {
            for (const char* name : { "T1", "T2", "T3", "T4" })
                tracks.push_back(p.add_track(name));
        });
    }

    /** An audio clip whose source is exactly `length` samples long. */
    std::uint64_t audio(std::size_t track, std::uint64_t start, std::uint64_t length) {
        // The edit hands back what its function returns, here the new clip's id. The source is as
        // long as the clip, so there is no hidden material past either edge.
        return *document.history.edit("Clip", std::nullopt, [&](Project& p) {
            const auto source = p.alloc_id();
            p.sources[source] = Source{ FilePath("/material.wav"), 1, 48000, length };
            return p.add_audio_clip(tracks[track], source, start);
        });
    }

    std::uint64_t midi(std::size_t track, std::uint64_t start, std::uint64_t length) {
        return *document.history.edit("Clip", std::nullopt,
                                      [&](Project& p) { return p.add_midi_clip(tracks[track], start, length, {}); });
    }

    // The id must belong to a clip that exists, as the pointer is followed unchecked; tests of
    // removed clips ask the project itself. The clip is looked up anew after each change instead
    // of keeping the reference.
    const Clip& clip(std::uint64_t id) { return *document.project().clip(id); }

    // Each call gets a context of its own, so nothing carries over but the document. The poll
    // function does nothing.
    ToolResult<json> call(std::string_view name, const json& args) {
        ToolContext context{ document, false, {} };
        context.wait.poll = [](Document&) {};
        return dispatch_tool(context, name, args);
    }

    std::size_t steps() const { return document.history.undo_stack.size(); }
};

// Only whole, non-negative numbers count as ids; "6", 7.0, -1 and null are dropped without an
// error. A `clips` array is used even when it is empty, and `clip` is read only when `clips` is no
// array. Repeated ids are kept.
TEST(ClipListReader, ReadsIdsOrOneClip) {
    struct Case {
        const char* args;
        std::vector<std::uint64_t> ids;
        const char* error;
    };
    const Case cases[] = {
        { R"({"clips": [5, "6", 7.0, 8]})", { 5, 8 }, "" },
        { R"({"clips": [], "clip": 5})", {}, "no clip given" },
        { R"({"clips": [-1, null]})", {}, "no clip given" },
        { R"({"clips": 5, "clip": 6})", { 6 }, "" },
        { R"({"clips": [3, 3]})", { 3, 3 }, "" },
        { R"({"clip": 6.0})", {}, "`clips` (ids, from inspect_project with detail \"full\") is needed" },
        { R"({})", {}, "`clips` (ids, from inspect_project with detail \"full\") is needed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto ids = clips_arg(json::parse(c.args));
        // An empty error text in a row means that a list is expected.
        if (*c.error != '\0') {
            ASSERT_FALSE(ids);
            EXPECT_EQ(ids.error(), c.error);
        } else {
            ASSERT_TRUE(ids) << ids.error();
            EXPECT_EQ(*ids, c.ids);
        }
    }
}

// A plain number is in seconds, so -1.5 gives -1.5 * 48000 = -72000. The "samples" form takes
// whole numbers only: one past INT64_MAX is refused, while seconds too large to hold stop at the
// ends of the range.
TEST(OffsetReader, SignedSecondsOrSamples) {
    struct Case {
        const char* value;
        std::optional<std::int64_t> samples;
    };
    const Case cases[] = {
        { "-1.5", -72000 },
        { "2", 96000 },
        { R"({"samples": -480})", -480 },
        { R"({"samples": 0})", 0 },
        { R"({"samples": 1.5})", std::nullopt },
        { R"({"samples": 9223372036854775807})", INT64_MAX },
        { R"({"samples": 9223372036854775808})", std::nullopt },
        { "1e300", INT64_MAX },
        { "-1e300", INT64_MIN },
        { R"("1")", std::nullopt },
        { "null", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const json value = json::parse(c.value);
        EXPECT_EQ(offset_arg(&value, 48000), c.samples);
    }
    // A null pointer stands for a key that was not given.
    EXPECT_EQ(offset_arg(nullptr, 48000), std::nullopt);
}

// A move across tracks keeps the distance between the clips: "T2" shifts the first by one track,
// so the second goes from T3 to T4. With "T4" the shift is three, and the second stops at the last
// track.
TEST_F(ClipToolsFixture, MoveClipsInTimeAndAcrossTracks) {
    struct Case {
        const char* args;
        std::uint64_t first_start;
        std::size_t first_track;
        std::size_t second_track;
    };
    // First clip at 1.0 s on T1, second at 3.0 s on T3.
    const Case cases[] = {
        { R"({"by": -1.5})", 0, 0, 2 },
        { R"({"by": 2, "to": 10})", 3 * k_second, 0, 2 },
        { R"({"to": 2})", 2 * k_second, 0, 2 },
        { R"({"by": {"samples": -480}})", k_second - 480, 0, 2 },
        { R"({"by": {"samples": 1.5}, "to": 0})", 0, 0, 2 },
        { R"({"track": "T2"})", k_second, 1, 3 },
        { R"({"track": "T4"})", k_second, 3, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto a = audio(0, k_second, k_second / 2);
        const auto b = audio(2, 3 * k_second, k_second / 2);
        json args = json::parse(c.args);
        args["clips"] = { a, b };
        const auto before = steps();
        const auto answer = call("move_clips", args);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(document.history.undo_stack.back().label, "Move clips");
        EXPECT_EQ(clip(a).start, c.first_start);
        EXPECT_EQ(document.project().track_of_clip(a), tracks[c.first_track]);
        EXPECT_EQ(document.project().track_of_clip(b), tracks[c.second_track]);
        EXPECT_EQ((*answer)["clips"].size(), 2u);
        EXPECT_EQ((*answer)["clips"][0]["start"].dump(), json(seconds_of(c.first_start, 48000)).dump());
        // Takes back the move alone; the round's two clips stay, and the next round works with
        // clips of its own.
        document.history.undo();
    }
}

// A request that would leave the clips where they are gets the same answer as one without a
// target: the clip already starts at 1 s and is already on T1. One unknown id refuses the whole
// call, even beside a valid one.
TEST_F(ClipToolsFixture, MoveClipsRefusesWhatMovesNothing) {
    const auto a = audio(0, k_second, k_second);
    struct Case {
        json args;
        const char* error;
    };
    const Case cases[] = {
        { json{ { "clips", { a } }, { "by", { { "samples", 0 } } } }, "give `by`, `to` or `track`" },
        { json{ { "clips", { a } }, { "to", 1 } }, "give `by`, `to` or `track`" },
        { json{ { "clips", { a } }, { "track", "T1" } }, "give `by`, `to` or `track`" },
        { json{ { "clips", { a } } }, "give `by`, `to` or `track`" },
        { json{ { "clips", { a, 999u } }, { "by", 1 } }, "no clip 999" },
        { json{ { "clips", { a } }, { "track", "master" } }, "clips go on tracks, not the master" },
    };
    const auto before = steps();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        const auto answer = call("move_clips", c.args);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.error);
    }
    // A refused call must not leave an empty undo step behind.
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(clip(a).start, k_second);
}

// The moved clip lands exactly on the other and removes it. Both changes share one step, so a
// single undo brings the covered clip back.
TEST_F(ClipToolsFixture, MovedClipsCutWhatTheyCoverInTheSameStep) {
    const auto moved = audio(0, 0, k_second);
    const auto covered = audio(1, 0, k_second);
    const auto before = steps();
    ASSERT_TRUE(call("move_clips", json{ { "clips", { moved } }, { "track", "T2" } }));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(document.project().clip(covered), nullptr);
    document.history.undo();
    EXPECT_NE(document.project().clip(covered), nullptr);
}

// 24 samples are 0.0005 s, shown as 0.001, and 59259 samples are 1.2345625 s, shown as 1.235. The
// zero offset alone would be refused; the track change makes the call valid.
TEST_F(ClipToolsFixture, SummariesRoundToTheMillisecond) {
    const auto a = audio(0, 24, k_second);
    const auto b = audio(1, 59259, 2 * k_second);
    const auto answer = call("move_clips", json{ { "clips", { a, b } }, { "by", { { "samples", 0 } } }, { "track", "T3" } });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["clips"].dump(),
              R"([{"gain_db":0.0,"id":)" + std::to_string(a) +
                  R"(,"length":1.0,"muted":false,"start":0.001,"track":"T3"},{"gain_db":0.0,"id":)" +
                  std::to_string(b) + R"(,"length":2.0,"muted":false,"start":1.235,"track":"T4"}])");
}

TEST_F(ClipToolsFixture, TrimDuplicateDeleteAndCrossfade) {
    const auto a = audio(0, 0, 4 * k_second);
    const auto b = audio(0, 4 * k_second, 4 * k_second);
    const auto c = audio(1, 0, k_second);

    // An end at 2 s cuts the first clip from 4 s to 2 s. The second starts at 4 s, after that end,
    // so it stays whole and is left out of the answer.
    auto trimmed = call("trim_clip", json{ { "clips", { a, b } }, { "end", 2 } });
    ASSERT_TRUE(trimmed) << trimmed.error();
    EXPECT_EQ(clip(a).length, 2 * k_second);
    EXPECT_EQ(clip(b).length, 4 * k_second);
    EXPECT_EQ((*trimmed)["clips"].size(), 1u);
    EXPECT_EQ((*trimmed)["note"], "trimmed within the material the clip has");
    EXPECT_EQ(call("trim_clip", json{ { "clip", a } }).error(), "give `start` (new start, end kept) or `end` (new end)");

    auto copies = call("duplicate_clips", json{ { "clips", { c } }, { "at", 10 } });
    ASSERT_TRUE(copies) << copies.error();
    ASSERT_EQ((*copies)["clips"].size(), 1u);
    const auto copy = (*copies)["clips"][0]["id"].get<std::uint64_t>();
    EXPECT_NE(copy, c);
    EXPECT_EQ(clip(copy).start, 10 * k_second);
    EXPECT_EQ(document.history.undo_stack.back().label, "Duplicate clips");

    // The refusals show the order of the checks: with two unknown ids the left one is named. The
    // clips here are on T1 and T2, so they cannot be faded into each other.
    EXPECT_EQ(call("set_crossfade", json{ { "left", a }, { "right", c }, { "length", 0.1 } }).error(),
              "the two clips must be on the same track, `left` before `right`");
    EXPECT_EQ(call("set_crossfade", json{ { "left", a }, { "right", 77u }, { "length", 0.1 } }).error(), "no clip 77");
    EXPECT_EQ(call("set_crossfade", json{ { "left", 76u }, { "right", 77u }, { "length", 0.1 } }).error(), "no clip 76");
    EXPECT_EQ(call("set_crossfade", json{ { "left", a }, { "right", b } }).error(), "`length` is needed");
    EXPECT_EQ(call("set_crossfade", json{ { "left", a }, { "length", 1 } }).error(), "`right` is needed");

    // The count is of the ids listed, not of distinct clips, so the same copy given twice reads as
    // 2.
    auto deleted = call("delete_clips", json{ { "clips", { copy, copy } } });
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ(deleted->dump(), R"({"deleted":2})");
    EXPECT_EQ(document.project().clip(copy), nullptr);
    EXPECT_EQ(document.history.undo_stack.back().label, "Delete clips");
}

// One clip listed again and again makes as many copies as it is listed,
// up to the bound of one call; a longer list is refused before any work,
// naming the bound, and leaves the project as it was.
TEST_F(ClipToolsFixture, DuplicatingOneClipListedOverAndOverKeepsEachRepeatUpToTheBound) {
    const auto original = audio(0, 0, k_second);
    const auto other = audio(1, 0, k_second);
    const Project before = document.project();
    const auto steps_before = steps();

    // One more than the bound, which gives the 10001 in the message.
    const std::vector<std::uint64_t> too_many(k_max_duplicates_per_call + 1, original);
    EXPECT_EQ(call("duplicate_clips", json{ { "clips", too_many } }).error(),
              "at most 10000 clips can be duplicated in one call; 10001 are listed");
    EXPECT_EQ(document.project(), before);
    EXPECT_EQ(steps(), steps_before);

    std::vector<std::uint64_t> ids(k_max_duplicates_per_call, original);
    // One different clip near the front shows that the answer keeps the order of the list: index 1
    // must be the copy on T2.
    ids[1] = other;
    auto answer = call("duplicate_clips", json{ { "clips", ids } });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(steps(), steps_before + 1);
    const json& clips = (*answer)["clips"];
    ASSERT_EQ(clips.size(), ids.size());
    std::set<std::uint64_t> copies;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        copies.insert(clips[i]["id"].get<std::uint64_t>());
        EXPECT_EQ(clips[i]["track"], i == 1 ? "T2" : "T1");
        // Without `at` a copy starts where its original ends, here at 0 + 1 s, and the repeats all
        // share that start.
        EXPECT_EQ(clips[i]["start"], 1.0);
    }
    EXPECT_EQ(copies.size(), ids.size()) << "every copy has an id of its own";
    // One of the listed ids belongs to T2, so T1 holds 9999 copies and the original, 10000 in all.
    // Copies of one call do not cut each other away.
    EXPECT_EQ(document.project().track(tracks[0])->clips.size(), ids.size());
    EXPECT_EQ(clip(original).start, 0u);
}

// A copy placed with `at` carves as a copy does: what it covers in part is
// trimmed back to its edge in the same step, whether `at` lies after the
// original or before it.
TEST_F(ClipToolsFixture, DuplicatesTrimWhatTheyCoverInPart) {
    struct Case {
        std::uint64_t original_start, at, other_start;
        std::uint64_t other_start_after, other_end_after, other_offset_after;
    };
    // In the first row the copy covers 2 to 3 s and the other clip lies at 2.5 to 3.5 s. What is
    // left runs from 3 to 3.5 s, with its offset moved on by the 0.5 s cut from its front. In the
    // last row the end is cut instead, so the offset stays 0.
    const Case cases[] = {
        { 0, 2 * k_second, 5 * k_second / 2, 3 * k_second, 7 * k_second / 2, k_second / 2 },
        { 6 * k_second, 2 * k_second, 5 * k_second / 2, 3 * k_second, 7 * k_second / 2, k_second / 2 },
        { 0, 2 * k_second, 3 * k_second / 2, 3 * k_second / 2, 2 * k_second, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.original_start + c.other_start);
        const auto original = audio(0, c.original_start, k_second);
        const auto other = audio(0, c.other_start, k_second);
        const auto before = steps();
        auto answer = call("duplicate_clips", json{ { "clips", { original } }, { "at", { { "samples", c.at } } } });
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(steps(), before + 1);
        const Clip* left = document.project().clip(other);
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->start, c.other_start_after);
        EXPECT_EQ(left->offset, c.other_offset_after);
        EXPECT_EQ(left->end(), c.other_end_after);
        const auto& lane = document.project().track(tracks[0])->clips;
        for (std::size_t i = 1; i < lane.size(); ++i)
            EXPECT_LE(lane[i - 1].end(), lane[i].start) << "clips overlap on one track";
        // Three steps were made in this round, the two clips and the duplicate. Undoing all of
        // them empties the track, so no clip of one row gets in the way of the next.
        document.history.undo();
        document.history.undo();
        document.history.undo();
    }
}

// Fades are set before the stretch, whatever the order of the keys: in the last row a fade of 1 s
// is 48000 samples, and stretching 2 s to 4 s doubles it to 96000.
TEST_F(ClipToolsFixture, SetClipAppliesItsKeysInOrder) {
    struct Case {
        const char* args;
        float gain_db;
        std::uint64_t length;
        std::uint64_t offset;
        std::uint64_t fade_in;
        std::uint64_t fade_out;
        double stretch;
    };
    // A 2 s audio clip showing material from 0.5 s, fades 0.25 s and 0.5 s.
    const Case cases[] = {
        { R"({"gain_db": 40})", 24.0f, 2 * k_second, k_second / 2, 12000, 24000, 1.0 },
        { R"({"gain_db": -200})", -144.0f, 2 * k_second, k_second / 2, 12000, 24000, 1.0 },
        { R"({"fade_in": 3})", 0.0f, 2 * k_second, k_second / 2, 96000, 0, 1.0 },
        { R"({"fade_in": -1, "fade_out": 1})", 0.0f, 2 * k_second, k_second / 2, 12000, 48000, 1.0 },
        { R"({"stretch_to": 4})", 0.0f, 4 * k_second, k_second, 24000, 48000, 2.0 },
        { R"({"stretch_to": 40})", 0.0f, 20 * k_second, 5 * k_second, 120000, 240000, 10.0 },
        { R"({"stretch_to": 4, "fade_in": 1})", 0.0f, 4 * k_second, k_second, 96000, 48000, 2.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto id = audio(0, 0, 3 * k_second);
        // Shapes the clip in a step of its own, before the steps are counted. The offset of 0.5 s
        // and the 2 s shown fit within the 3 s of material.
        document.history.edit("Shape", std::nullopt, [&](Project& p) {
            Clip* clip = p.clip_mut(id);
            clip->offset = k_second / 2;
            clip->length = 2 * k_second;
            clip->fade_in = 12000;
            clip->fade_out = 24000;
        });
        json args = json::parse(c.args);
        args["clip"] = id;
        const auto before = steps();
        const auto answer = call("set_clip", args);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(document.history.undo_stack.back().label, "Change clips");
        const Clip& now = clip(id);
        EXPECT_EQ(now.gain_db, c.gain_db);
        EXPECT_EQ(now.length, c.length);
        EXPECT_EQ(now.offset, c.offset);
        EXPECT_EQ(now.fade_in, c.fade_in);
        EXPECT_EQ(now.fade_out, c.fade_out);
        EXPECT_EQ(now.stretch, c.stretch);
        document.history.undo();
    }
}

// Every argument and id is checked before the first change, so a bad fade shape or an unknown clip
// also holds back the gain given with it.
TEST_F(ClipToolsFixture, SetClipChecksBeforeChangingAndSkipsMidiPitch) {
    const auto sound = audio(0, 0, k_second);
    const auto notes = midi(1, 0, k_second);
    const auto before = steps();

    // Shape names are matched with their case, so "Linear" is unknown although "linear" is listed.
    const auto wrong = call("set_clip", json{ { "clips", { sound } }, { "gain_db", 3 }, { "fade_shape", "Linear" } });
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), "unknown fade shape Linear: equal_power, linear, fast, slow, s_curve");
    EXPECT_EQ(call("set_clip", json{ { "clips", { sound, 404u } }, { "gain_db", 3 } }).error(), "no clip 404");
    // An unknown key is no error, but as it changes nothing it makes no undo step either. The same
    // goes for a pitch given to a MIDI clip alone.
    ASSERT_TRUE(call("set_clip", json{ { "clips", { sound } }, { "colour", "red" } }));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(clip(sound).gain_db, 0.0f);

    ASSERT_TRUE(call("set_clip", json{ { "clips", { notes } }, { "pitch", 30 } }));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(clip(notes).pitch, 0.0f);

    // With both kinds in one call the MIDI clip skips only the pitch and still takes the mute,
    // while the audio clip's pitch of 30 stops at 24.
    const auto answer = call("set_clip", json{ { "clips", { notes, sound } },
                                               { "pitch", 30 },
                                               { "fade_shape", "s_curve" },
                                               { "muted", true },
                                               { "name", "" } });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(clip(sound).pitch, 24.0f);
    EXPECT_EQ(clip(notes).pitch, 0.0f);
    EXPECT_EQ(clip(sound).fade_shape, FadeShape::SCurve);
    // `fade_shape` sets the one shape and leaves the separate shape for the fade out unset.
    EXPECT_FALSE(clip(sound).fade_out_shape.has_value());
    EXPECT_TRUE(clip(notes).muted);
    EXPECT_EQ((*answer)["clips"][1]["muted"], true);
}

} // namespace
} // namespace orvella::ui
