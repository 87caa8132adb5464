// The note transform of the song tools through the dispatcher: quantize on
// the song's grid, swing counted from the clip's start, transpose, velocity,
// a repeatable humanize, lengths in beats across tempo changes, and the
// checks that come before any change.
#include "support/document_fixture.hpp"

#include "orvella/ui/control/song_tools.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"

namespace orvella::ui {
namespace {

using test::Rig;

struct Spot {
    std::uint64_t start;
    std::uint64_t length;
    std::uint8_t key;
    std::uint8_t velocity;
    friend bool operator==(const Spot&, const Spot&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Spot& s) {
        return out << "{" << s.start << ", " << s.length << ", " << int(s.key) << ", "
                   << int(s.velocity) << "}";
    }
};

struct TransformFixture : ::testing::Test {
    Rig rig;
    Document document = Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{},
                                         false, rig.env());
    std::uint64_t track = 0;

    void SetUp() override {
        document.history.edit("Track", std::nullopt,
                              [&](Project& p) { track = p.add_track("Keys"); });
    }

    /** A MIDI clip at `start` (offset `offset`) holding the notes. */
    std::uint64_t add_clip(std::uint64_t start, const std::vector<Spot>& spots,
                           std::uint64_t offset = 0) {
        std::uint64_t id = 0;
        document.history.edit("Clip", std::nullopt, [&](Project& p) {
            Clip clip;
            clip.id = id = p.alloc_id();
            clip.start = start;
            clip.offset = offset;
            clip.length = 20 * 24000;
            NoteList notes;
            for (const Spot& s : spots)
                notes.push_back(Note{ s.start, s.length, s.key, s.velocity });
            clip.notes = Shared<NoteList>(std::move(notes));
            p.track_mut(track)->clips.push_back(clip);
        });
        return id;
    }
    std::vector<Spot> spots(std::uint64_t clip) const {
        std::vector<Spot> out;
        for (const Note& n : document.project().clip(clip)->notes->get())
            out.push_back({ n.start, n.length, n.key, n.velocity });
        return out;
    }
    ToolResult<json> call(const json& args) {
        ToolContext context{ document, false, {} };
        context.wait.poll = [](Document&) {};
        return dispatch_tool(context, "transform_midi", args);
    }
    /** The call on `clip` with the options given as JSON text. */
    ToolResult<json> transform(std::uint64_t clip, const char* options) {
        json args = json::parse(options);
        args["clips"] = json::array({ clip });
        return call(args);
    }
    std::size_t steps() const { return document.history.undo_stack.size(); }
};

TEST(NoteRandom, FirstDrawsFromTheSeed) {
    // The first draw by hand: x = 0x2545F491; x ^= x << 13 (0xBE922000)
    // gives 0x9BD7D491; x ^= x >> 17 (0x4DEB) gives 0x9BD7997A; x ^= x << 5
    // (0x7AF32F40) gives 0xE124B63A = 3777279546, over 4294967295.
    NoteRandom random;
    EXPECT_EQ(random.state(), 0x2545F491u);
    const std::uint32_t states[] = { 0xE124B63Au, 0x8B9A74ABu, 0x64E1B3ACu, 0x00174626u };
    for (const std::uint32_t state : states) {
        SCOPED_TRACE(state);
        const double u = random.next();
        EXPECT_EQ(random.state(), state);
        EXPECT_EQ(u, static_cast<double>(state) / 4294967295.0);
    }
}

TEST_F(TransformFixture, QuantizeMovesByTheStrengthOnTheSongGrid) {
    // 120 bpm: a sixteenth is 6000 samples, 30 ms is 1440.
    struct Case {
        const char* options;
        std::uint64_t start;
    };
    const Case cases[] = {
        { R"({"quantize": 0.25, "strength": 0.5})", 18720 },
        { R"({"quantize": 0.25})", 18000 },
        { R"({"quantize": 0.25, "strength": 7})", 18000 },
        { R"({"quantize": 0.25, "strength": -1})", 19440 },
        // An option of the wrong type counts as absent: strength 1, no quantize.
        { R"({"quantize": 0.25, "strength": "half"})", 18000 },
        { R"({"quantize": 1})", 24000 },
        { R"({"quantize": 0})", 19440 },
        { R"({"quantize": -0.25})", 19440 },
        { R"({"quantize": "0.25"})", 19440 },
    };
    const auto clip = add_clip(0, { { 19440, 3000, 60, 100 } });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const auto answer = transform(clip, c.options);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(answer->dump(), R"({"notes_changed":1})");
        EXPECT_EQ(spots(clip), (std::vector<Spot>{ { c.start, 3000, 60, 100 } }));
        if (c.start != 19440) {
            EXPECT_EQ(document.history.undo_stack.back().label, "Transform notes");
            document.history.undo();
        }
        EXPECT_EQ(steps(), 2u);
    }
}

TEST_F(TransformFixture, SwingDelaysTheOddStepsCountedFromTheClipStart) {
    const std::vector<Spot> eighths = { { 0, 100, 60, 100 },
                                        { 12000, 100, 60, 100 },
                                        { 24000, 100, 60, 100 },
                                        { 36000, 100, 60, 100 },
                                        { 48000, 100, 60, 100 } };
    struct Case {
        std::uint64_t clip_start;
        const char* options;
        std::vector<std::uint64_t> starts;
    };
    const Case cases[] = {
        { 0, R"({"quantize": 0.5, "swing": 1.0})", { 0, 18000, 24000, 42000, 48000 } },
        { 0, R"({"quantize": 0.5, "swing": 0.5})", { 0, 15000, 24000, 39000, 48000 } },
        { 0, R"({"quantize": 0.5, "swing": 3})", { 0, 18000, 24000, 42000, 48000 } },
        { 0, R"({"swing": 1.0})", { 0, 12000, 24000, 36000, 48000 } },
        { 0, R"({"quantize": 0.5, "swing": -1})", { 0, 12000, 24000, 36000, 48000 } },
        // Half a beat off the grid: the clip's own second eighth swings.
        { 12000, R"({"quantize": 0.5, "swing": 1.0})", { 0, 18000, 24000, 42000, 48000 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        SCOPED_TRACE(c.clip_start);
        const auto clip = add_clip(c.clip_start, eighths);
        const auto answer = transform(clip, c.options);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(answer->dump(), R"({"notes_changed":5})");
        std::vector<std::uint64_t> starts;
        for (const Spot& s : spots(clip))
            starts.push_back(s.start);
        EXPECT_EQ(starts, c.starts);
    }
}

TEST_F(TransformFixture, SwingLeavesNotesBeforeTheClipStart) {
    // An offset clip: its content origin lies a beat before its start, so a
    // note at content time 0.5 beats plays before the clip begins.
    const auto clip = add_clip(48000, { { 12000, 100, 60, 100 }, { 36000, 100, 60, 100 } }, 24000);
    ASSERT_TRUE(transform(clip, R"({"quantize": 0.5, "swing": 1.0})"));
    EXPECT_EQ(spots(clip), (std::vector<Spot>{ { 12000, 100, 60, 100 }, { 42000, 100, 60, 100 } }));
}

TEST_F(TransformFixture, TransposeAndVelocityClampToTheMidiRange) {
    struct Case {
        const char* options;
        std::uint8_t high_key;
        std::uint8_t low_key;
        std::uint8_t velocity;
    };
    const Case cases[] = {
        { R"({"transpose": 12})", 127, 22, 100 },
        { R"({"transpose": -200})", 0, 0, 100 },
        { R"({"transpose": 12.0})", 120, 10, 100 },
        // Of the wrong type, each option counts as absent.
        { R"({"transpose": "12"})", 120, 10, 100 },
        { R"({"transpose": 1e1})", 120, 10, 100 },
        { R"({"transpose": 9223372036854775808})", 120, 10, 100 },
        { R"({"transpose": 9223372036854775807})", 127, 127, 100 },
        { R"({"transpose": -9223372036854775808})", 0, 0, 100 },
        { R"({"velocity": {"scale": 0.5, "add": 10}})", 120, 10, 60 },
        { R"({"velocity": {"set": 0}})", 120, 10, 1 },
        { R"({"velocity": {"add": 200}})", 120, 10, 127 },
        { R"({"velocity": {"scale": 0.505}})", 120, 10, 51 },
        { R"({"velocity": {"scale": 0.5, "set": 64.5, "add": 1000}})", 120, 10, 65 },
        { R"({"velocity": {"scale": "2"}})", 120, 10, 100 },
        { R"({"velocity": 2})", 120, 10, 100 },
    };
    const auto clip = add_clip(0, { { 0, 100, 10, 100 }, { 0, 100, 120, 100 } });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const auto answer = transform(clip, c.options);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(answer->dump(), R"({"notes_changed":2})");
        // Sorted by start, then key.
        const auto after = spots(clip);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0], (Spot{ 0, 100, std::min(c.low_key, c.high_key), c.velocity }));
        EXPECT_EQ(after[1], (Spot{ 0, 100, std::max(c.low_key, c.high_key), c.velocity }));
        if (steps() > 2)
            document.history.undo();
    }
}

TEST_F(TransformFixture, HumanizeRepeatsExactlyAndStaysInTheClip) {
    const auto clip =
        add_clip(0, { { 100, 500, 60, 100 }, { 24000, 500, 62, 90 }, { 48000, 500, 64, 80 } });
    // Per note the velocity draw, then the timing draw: the six draws of
    // the seed give spreads 0.759, 0.091, -0.212, -0.999, 0.896, 0.991.
    const std::vector<Spot> expected = { { 143, 500, 60, 115 },
                                         { 23521, 500, 62, 86 },
                                         { 48475, 500, 64, 98 } };
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const auto answer = transform(clip, R"({"humanize": {"timing_ms": 10, "velocity": 20}})");
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(spots(clip), expected);
        document.history.undo();
    }

    // Timing alone: the first draw (0.759) goes to the first note's timing.
    // A note 100 samples into its clip moved earlier by more than that
    // stops at the clip's origin.
    const auto early = add_clip(96000, { { 100, 500, 60, 100 }, { 400, 500, 61, 100 } }, 0);
    ASSERT_TRUE(transform(early, R"({"humanize": {"timing_ms": 10}})"));
    // Spreads 0.759 and 0.091: +364 and +43 samples.
    EXPECT_EQ(spots(early), (std::vector<Spot>{ { 443, 500, 61, 100 }, { 464, 500, 60, 100 } }));
    document.history.undo();
    ASSERT_TRUE(transform(early, R"({"humanize": {"timing_ms": -10}})"));
    EXPECT_EQ(spots(early), (std::vector<Spot>{ { 0, 500, 60, 100 }, { 357, 500, 61, 100 } }));
    document.history.undo();
    // A velocity option that is not a number draws nothing: the timing
    // gets the first draw as before.
    ASSERT_TRUE(transform(early, R"({"humanize": {"timing_ms": 10, "velocity": "some"}})"));
    EXPECT_EQ(spots(early), (std::vector<Spot>{ { 443, 500, 61, 100 }, { 464, 500, 60, 100 } }));
}

TEST_F(TransformFixture, LengthsCountInBeatsAcrossTempoChanges) {
    document.history.edit("Tempo", std::nullopt, [](Project& p) {
        p.tempo = TempoMap({ { 0.0, 120.0 }, { 4.0, 60.0 } }, {});
    });
    // Beat 3 at 72000; beat 4 at 96000, then 48000 a beat.
    struct Case {
        const char* options;
        std::uint64_t length;
    };
    const Case cases[] = {
        { R"({"length": {"scale": 2}})", 168000 },
        { R"({"length": {"scale": 0.5}})", 24000 },
        { R"({"length": {"set": 1.5}})", 48000 },
        { R"({"length": {"set": 0}})", 375 },
        { R"({"length": {"scale": -1}})", 375 },
        { R"({"length": {"set": 2, "scale": 8}})", 72000 },
        { R"({"length": {"scale": "2"}})", 72000 },
    };
    const auto clip = add_clip(0, { { 72000, 72000, 60, 100 } });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_TRUE(transform(clip, c.options));
        EXPECT_EQ(spots(clip), (std::vector<Spot>{ { 72000, c.length, 60, 100 } }));
        if (c.length != 72000)
            document.history.undo();
    }
    // At the map's very end a length still ends after its note.
    const auto late = add_clip(0, { { std::uint64_t{ 1 } << 62, 10, 60, 100 } });
    ASSERT_TRUE(transform(late, R"({"length": {"set": 0}})"));
    EXPECT_GE(spots(late)[0].length, 1u);
}

TEST_F(TransformFixture, ChecksComeFirstAndNoChangeLeavesNoStep) {
    const auto midi =
        add_clip(0, { { 0, 100, 60, 100 }, { 0, 100, 64, 1 }, { 6000, 100, 62, 127 } });
    std::uint64_t audio = 0;
    document.history.edit("Audio", std::nullopt, [&](Project& p) {
        Clip clip;
        clip.id = audio = p.alloc_id();
        clip.source = 77;
        clip.length = 1000;
        p.track_mut(track)->clips.push_back(clip);
    });
    const auto before = steps();
    const Project project = document.project();
    const std::string m = std::to_string(midi);
    const std::string a = std::to_string(audio);
    struct Case {
        std::string args;
        std::string outcome;
    };
    const Case cases[] = {
        { R"({"transpose": 1})",
          "error: `clips` (ids, from inspect_project with detail \"full\") is needed" },
        // A clip list's members that are no ids are skipped.
        { R"({"clips": ["a"], "transpose": 1})", "error: no clip given" },
        { R"({"clips": [)" + m + ", 999], \"transpose\": 1}", "error: no clip 999" },
        { R"({"clips": [)" + m + ", " + a + "], \"transpose\": 1}",
          "error: clip " + a + " is audio, not MIDI" },
        { R"({"clips": [)" + m + "]}", R"({"notes_changed":3})" },
        { R"({"clip": )" + m + R"(, "velocity": {}, "humanize": [], "length": {}, "transpose": 0})",
          R"({"notes_changed":3})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto answer = call(json::parse(c.args));
        EXPECT_EQ(answer ? answer->dump() : "error: " + answer.error(), c.outcome);
        EXPECT_EQ(steps(), before);
        EXPECT_TRUE(document.project() == project);
    }

    // A clip listed twice is transformed twice and counted twice.
    const auto answer =
        call(json::parse(R"({"clips": [)" + m + ", " + m + R"(], "transpose": 1})"));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->dump(), R"({"notes_changed":6})");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(spots(midi), (std::vector<Spot>{
                               { 0, 100, 62, 100 }, { 0, 100, 66, 1 }, { 6000, 100, 64, 127 } }));
}

} // namespace
} // namespace orvella::ui
