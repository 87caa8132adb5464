// The assistant's MIDI clip tools through the dispatcher, and the notes
// argument they share: beats in and out through the tempo map, replace and
// add, new clips a number of bars long, and the drum map.
#include "support/document_fixture.hpp"

#include "control/midi_tools.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"

namespace orvella::ui {
namespace {

using test::Rig;

// Sends JSON text through midi_notes_arg and compares either the first note read or the exact
// error. The fields of NoteInput are, in order, beat, length, key, velocity, probability and
// channel. Left out, they default to length 0.25, velocity 100, probability 100 and no channel,
// while beat and key have no default and refuse the list.
TEST(NotesArgument, ReadsObjectsAndRows) {
    struct Case {
        const char* notes;
        std::optional<NoteInput> first;
        // An empty text means the call must succeed. With `first` empty as well, the expected
        // result is an empty list, which is how the `[]` case tells an empty list from a missing
        // one.
        const char* error;
    };
    const NoteInput c4{ 1.0, 0.5, 60, 90, 100, std::nullopt };
    // Out-of-range values other than beat and key are pulled into range: length 0 or -2 becomes
    // 1/64, velocity 0 becomes 1 and 200 becomes 127, channel 20 becomes 15. Fractions of key and
    // velocity are cut, so 60.9 gives 60. Key -0.5 is still refused, so its range is checked
    // before the cut. `[[]]` lacks both beat and key and reports the beat, which shows the order
    // of the checks.
    const Case cases[] = {
        { R"([[1, 0.5, 60, 90]])", c4, "" },
        { R"([{"beat": 1, "length": 0.5, "key": 60, "velocity": 90}])", c4, "" },
        { R"([{"beat": 0, "key": 36}])", NoteInput{ 0.0, 0.25, 36, 100, 100, std::nullopt }, "" },
        { R"([[1, 0.5, 60]])", NoteInput{ 1.0, 0.5, 60, 100, 100, std::nullopt }, "" },
        { R"([[0, 1, 60, 100, {"probability": 50}]])", NoteInput{ 0.0, 1.0, 60, 100, 100, std::nullopt }, "" },
        { R"([{"beat": 0, "key": 60.9, "length": 0, "velocity": 0}])", NoteInput{ 0.0, 1.0 / 64, 60, 1, 100, {} }, "" },
        { R"([{"beat": 0, "key": 1, "length": -2, "velocity": 64.7, "probability": 0}])",
          NoteInput{ 0.0, 1.0 / 64, 1, 64, 1, {} }, "" },
        { R"([{"beat": 0, "key": 1, "velocity": 200, "probability": 150, "channel": 20}])",
          NoteInput{ 0.0, 0.25, 1, 127, 100, 15 }, "" },
        { R"([{"beat": 0, "key": 1, "probability": 50.5, "channel": "1"}])", NoteInput{ 0.0, 0.25, 1, 100, 100, {} },
          "" },
        { R"([[1, 0.5]])", std::nullopt, "each note needs a `key` from 0 to 127" },
        { R"([{"beat": 0, "key": 128}])", std::nullopt, "each note needs a `key` from 0 to 127" },
        { R"([{"beat": 0, "key": -0.5}])", std::nullopt, "each note needs a `key` from 0 to 127" },
        { R"([[]])", std::nullopt, "each note needs a `beat` of 0 or more" },
        { R"([{"key": 60}])", std::nullopt, "each note needs a `beat` of 0 or more" },
        { R"([{"beat": -1, "key": 60}])", std::nullopt, "each note needs a `beat` of 0 or more" },
        { R"([[0, 1, 60], 7])", std::nullopt, "each note needs a `beat` of 0 or more" },
        { R"({"beat": 0, "key": 60})", std::nullopt, "`notes` is needed: [{beat, length, key, velocity}]" },
        { R"([])", std::nullopt, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes);
        const json value = json::parse(c.notes);
        const auto notes = midi_notes_arg(&value);
        // An error case ends here, because the value of a failed result must not be read below.
        if (*c.error != '\0') {
            ASSERT_FALSE(notes);
            EXPECT_EQ(notes.error(), c.error);
            continue;
        }
        ASSERT_TRUE(notes) << notes.error();
        if (c.first) {
            ASSERT_FALSE(notes->empty());
            EXPECT_EQ(notes->front(), *c.first);
        } else {
            EXPECT_TRUE(notes->empty());
        }
    }
    // A null pointer stands for an argument that was left out, and gets the same words as a value
    // that is not an array.
    EXPECT_EQ(midi_notes_arg(nullptr).error(), "`notes` is needed: [{beat, length, key, velocity}]");
}

// At the new project's tempo a beat is 24000 samples. With the anchor at 96000, beat 1 falls on
// sample 120000 of the song; counted from material 96000 the note starts at 24000, and from
// material 48000 at 72000.
TEST(NotesArgument, PlacesBeatsThroughTheTempoMap) {
    const Project project = Project::create("Song", 48000);
    struct Case {
        NoteInput input;
        std::uint64_t anchor;
        // The song position that a note's stored start is counted from. In the third case it is
        // 200000, past the note at 96000, and the start stops at 0 instead of wrapping below zero
        // while the length stays a full beat.
        std::uint64_t material;
        std::uint64_t start;
        // At least one sample: 1e-9 beats would round to nothing, and the last case expects 1.
        std::uint64_t length;
        std::uint8_t channel;
    };
    const Case cases[] = {
        { NoteInput{ 1.0, 0.5, 60, 90, 100, {} }, 96000, 96000, 24000, 12000, 3 },
        { NoteInput{ 1.0, 0.5, 60, 90, 100, 7 }, 96000, 48000, 72000, 12000, 7 },
        { NoteInput{ 0.0, 1.0, 60, 90, 100, {} }, 96000, 200000, 0, 24000, 3 },
        { NoteInput{ 0.0, 1e-9, 60, 90, 100, {} }, 0, 0, 0, 1, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        // The last argument is the channel for notes that name none. The second case names channel
        // 7 and keeps it; the others take 3.
        const auto notes = place_notes(project, c.anchor, c.material, { c.input }, 3);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].start, c.start);
        EXPECT_EQ(notes[0].length, c.length);
        EXPECT_EQ(notes[0].channel, c.channel);
        EXPECT_EQ(notes[0].key, 60);
        EXPECT_FALSE(notes[0].muted);
    }
}

struct MidiToolsFixture : ::testing::Test {
    Rig rig;
    // Built from `rig`, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    Document document = Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, rig.env());
    std::uint64_t keys = 0;
    std::uint64_t drums = 0;

    // Makes the tracks through the history, so a test starts with one undo step already there.
    // Tests therefore compare steps() before and after a call rather than against fixed numbers.
    void SetUp() override {
        document.history.edit("Tracks", std::nullopt, [&](Project& p) {
            keys = p.add_track("Keys");
            drums = p.add_track("Beat");
            // The drum machine sits bypassed inside a parallel branch.
            Insert split;
            split.id = p.alloc_id();
            split.effect = "split";
            Insert machine;
            machine.id = p.alloc_id();
            machine.effect = "drums";
            machine.bypass = true;
            // The read-back test expects channel 9 and a drum map from this track, so the search
            // for a drum machine has to go down into branches and count a bypassed one. The branch
            // is filled before the push below, which copies `split` into the track.
            split.branches.push_back(Branch{ "A", { machine } });
            p.track_mut(drums)->inserts.push_back(split);
        });
    }

    // Goes through dispatch_tool by name. The wait's poll callback is replaced with an empty one,
    // so no document polling happens through this context.
    ToolResult<json> call(std::string_view name, const json& args) {
        ToolContext context{ document, false, {} };
        context.wait.poll = [](Document&) {};
        return dispatch_tool(context, name, args);
    }

    // Dereferences the lookup without a check, so the id must belong to an existing clip. The
    // tests call it anew after an edit instead of holding the reference.
    const Clip& clip(std::uint64_t id) { return *document.project().clip(id); }
    std::size_t steps() const { return document.history.undo_stack.size(); }
};

TEST_F(MidiToolsFixture, AddedClipsAreBarsLongOnTracksThatTakeThem) {
    struct Case {
        json args;
        std::uint64_t length;
    };
    // A bar of four beats is 96000 samples. Without `bars` the clip gets four; 0 and -3 both end
    // at 24000, a quarter of a bar. In the last case the note runs for 8 beats, so the clip asked
    // to be one bar long grows to two.
    const Case cases[] = {
        { json{ { "at", 2 } }, 4 * 96000 },
        { json{ { "at", 2 }, { "bars", 1 } }, 96000 },
        { json{ { "at", 2 }, { "bars", 0 } }, 24000 },
        { json{ { "at", 2 }, { "bars", -3 } }, 24000 },
        { json{ { "at", 2 }, { "bars", 1 }, { "notes", json::parse("[[0, 8, 60]]") } }, 2 * 96000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        json args = c.args;
        args["track"] = keys;
        const auto answer = call("add_midi_clip", args);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(document.history.undo_stack.back().label, "Add MIDI clip");
        const auto id = (*answer)["clip"].get<std::uint64_t>();
        EXPECT_EQ(clip(id).start, 96000u);
        EXPECT_EQ(clip(id).length, c.length);
        // Takes the clip away again, so that the next case adds its own to an empty track.
        document.history.undo();
    }

    std::uint64_t bus = 0;
    document.history.edit("Bus", std::nullopt, [&](Project& p) {
        bus = p.add_track("Bus");
        p.track_mut(bus)->kind = TrackKind::Bus;
    });
    // Counted after the bus was made, so that the refusals below are measured alone: a refused
    // call must leave no undo step.
    const auto before = steps();
    EXPECT_EQ(call("add_midi_clip", json{ { "track", bus }, { "at", 0 } }).error(),
              "MIDI clips go on audio or instrument tracks");
    EXPECT_EQ(call("add_midi_clip", json{ { "track", "master" }, { "at", 0 } }).error(),
              "MIDI clips go on a track, not the master");
    EXPECT_EQ(call("add_midi_clip", json{ { "track", keys } }).error(), "`at` is needed");
    EXPECT_EQ(call("add_midi_clip", json{ { "track", keys }, { "at", 0 }, { "notes", json::parse("[[0]]") } }).error(),
              "each note needs a `key` from 0 to 127");
    EXPECT_EQ(steps(), before);
}

TEST_F(MidiToolsFixture, ReadsBackWhatWasWrittenWithTheDrumMap) {
    const auto made = call("add_midi_clip",
                           json{ { "track", drums },
                                 { "at", 2 },
                                 { "bars", 1 },
                                 { "notes", json::parse(R"([{"beat": 1, "length": 0.5, "key": 36, "probability": 50},
                                                             [0, 1, 38, 90]])") } });
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(made->dump(), R"({"clip":)" + (*made)["clip"].dump() + R"(,"notes_written":2})");
    const auto id = (*made)["clip"].get<std::uint64_t>();
    // The first dereference reaches the shared holder and the second its note list. Channels count
    // from 0, so 9 is the tenth MIDI channel, the usual one for drums; neither note asked for it.
    for (const auto& note : **clip(id).notes)
        EXPECT_EQ(note.channel, 9);

    const auto read = call("read_midi_clip", json{ { "clip", id } });
    ASSERT_TRUE(read) << read.error();
    // Compares the JSON text, which also pins that beats are written as floating-point numbers.
    // Bar 2 begins after four beats, hence 4.0.
    EXPECT_EQ((*read)["starts_at_beat"].dump(), "4.0");
    EXPECT_EQ((*read)["length_beats"].dump(), "4.0");
    EXPECT_EQ((*read)["channel"], 9);
    // The notes come back ordered by beat although the one at beat 1 was given first. Probability
    // is written only for the note that has 50; the other, at the default of 100, stays a plain
    // row of four.
    EXPECT_EQ((*read)["notes"].dump(), R"([[0.0,1.0,38,90],[1.0,0.5,36,100,{"probability":50}]])");
    ASSERT_EQ((*read)["drum_map"].size(), 16u);
    EXPECT_EQ((*read)["drum_map"][0].dump(), R"({"drum":"Kick","key":36})");
    EXPECT_EQ((*read)["drum_map"][15].dump(), R"({"drum":"Tambourine","key":54})");

    // The counterpart on a track without a drum machine: channel 0, and the drum map is left out
    // altogether rather than sent empty.
    const auto plain = call("add_midi_clip", json{ { "track", keys }, { "at", 0 } });
    const auto empty = call("read_midi_clip", json{ { "clip", (*plain)["clip"] } });
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ((*empty)["channel"], 0);
    EXPECT_EQ((*empty)["notes"].dump(), "[]");
    EXPECT_FALSE(empty->contains("drum_map"));
    EXPECT_EQ(call("read_midi_clip", json{ { "clip", 999u } }).error(),
              "no such clip (see inspect_project with detail full)");
}

TEST_F(MidiToolsFixture, WritingReplacesOrAddsAndKeepsBeatsAcrossTempoChanges) {
    // The clip of two bars starts at beat 4 and ends at beat 12, so the tempo change at beat 8
    // falls inside it. The note at clip beat 5 lies at song beat 9, beyond the change, and must
    // still read back as 5.0.
    document.history.edit("Tempo", std::nullopt, [](Project& p) {
        p.tempo = TempoMap({ TempoPoint{ 0.0, 90.0 }, TempoPoint{ 8.0, 140.0 } }, { TimeSignature{} });
    });
    const auto id = (*call("add_midi_clip", json{ { "track", keys }, { "at", 2 }, { "bars", 2 } }))["clip"].get<std::uint64_t>();
    const json written = json::parse(R"([[0, 1, 60, 100], [2.5, 1, 62, 80], [5, 0.5, 64, 70]])");
    const auto before = steps();
    ASSERT_TRUE(call("write_midi_clip", json{ { "clip", id }, { "notes", written } }));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(document.history.undo_stack.back().label, "Replace notes");
    const auto read = call("read_midi_clip", json{ { "clip", id } });
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ((*read)["notes"].dump(), R"([[0.0,1.0,60,100],[2.5,1.0,62,80],[5.0,0.5,64,70]])");

    ASSERT_TRUE(call("write_midi_clip", json{ { "clip", id }, { "notes", json::parse("[[1, 1, 40]]") }, { "mode", "add" } }));
    EXPECT_EQ(document.history.undo_stack.back().label, "Add notes");
    EXPECT_EQ(clip(id).notes->get().size(), 4u);
    // Only "add" adds: any other mode, "Add" included, replaces.
    ASSERT_TRUE(call("write_midi_clip", json{ { "clip", id }, { "notes", json::parse("[[1, 1, 41]]") }, { "mode", "Add" } }));
    EXPECT_EQ(clip(id).notes->get().size(), 1u);

    // Adding an empty list changes nothing and makes no step, yet the call succeeds. Replacing
    // with an empty list, just below, does clear the clip.
    const auto quiet = steps();
    ASSERT_TRUE(call("write_midi_clip", json{ { "clip", id }, { "notes", json::array() }, { "mode", "add" } }));
    EXPECT_EQ(steps(), quiet);
    const auto emptied = call("write_midi_clip", json{ { "clip", id }, { "notes", json::array() } });
    EXPECT_EQ(emptied->dump(), R"({"clip":)" + std::to_string(id) + R"(,"notes_written":0})");
    EXPECT_TRUE(clip(id).notes->get().empty());

    // Both arguments are wrong here, and the answer is about the notes: they are checked before
    // the clip is looked up.
    EXPECT_EQ(call("write_midi_clip", json{ { "clip", 999u }, { "notes", json::parse("[[-1]]") } }).error(),
              "each note needs a `beat` of 0 or more");
    EXPECT_EQ(call("write_midi_clip", json{ { "clip", id } }).error(), "`notes` is needed: [{beat, length, key, velocity}]");
}

TEST_F(MidiToolsFixture, ANotePastTheEndLengthensTheClipToTheNextBar) {
    const auto id = (*call("add_midi_clip", json{ { "track", keys }, { "at", 0 }, { "bars", 1 } }))["clip"].get<std::uint64_t>();
    // The note ends at beat 4.5, sample 108000, past the clip's 96000. The new length is rounded
    // up to a whole bar, 192000, and not cut at the note's end.
    ASSERT_TRUE(call("write_midi_clip", json{ { "clip", id }, { "notes", json::parse("[[3.5, 1, 60]]") } }));
    EXPECT_EQ(clip(id).length, 2u * 96000u);
}

TEST_F(MidiToolsFixture, BarsFollowTheSignatureInForce) {
    // Six eighths make three quarter-note beats, 72000 samples a bar, so two bars are 144000. Bars
    // counted as four beats would give 192000.
    document.history.edit("Metre", std::nullopt, [](Project& p) { p.tempo = TempoMap::constant(6, 8, 120.0); });
    const auto answer = call("add_midi_clip", json{ { "track", keys }, { "at", 0 }, { "bars", 2 } });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(clip((*answer)["clip"].get<std::uint64_t>()).length, 6u * 24000u);
}

} // namespace
} // namespace orvella::ui
