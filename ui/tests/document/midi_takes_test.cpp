// MIDI takes: pairing captured messages into notes and controller points,
// reading the capture queue, and the takes a recording makes of them, once
// or pass by pass of the loop, on a stand-in engine and on a real one.

#include "support/document_fixture.hpp"
#include "support/notice_texts.hpp"

#include "orvella/engine/audio_buffers.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/midi/midi_queue.hpp"
#include "orvella/ui/document/midi_takes.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using test::Rig;

// ---- pairing ------------------------------------------------------------------

TEST(RecordedMidiNotes, PairsNotesKeepsPointsAndHonoursTheTolerance) {
    // Events carry positions on the timeline, while the notes and points made from them count from
    // `s`.
    constexpr std::uint64_t s = 48000; // the take runs from 1 s to 2 s
    constexpr std::uint64_t e = 96000;
    // 100 ms at 48 kHz. A strike at `s - 2400` is moved to 0; one at `s - 7200` is too early and
    // is lost.
    constexpr std::uint64_t tolerance = 4800;
    auto note = [](std::uint64_t start, std::uint64_t length, std::uint8_t key, std::uint8_t velocity,
                   std::uint8_t channel = 0) {
        return Note{ .start = start, .length = length, .key = key, .velocity = velocity, .channel = channel };
    };
    auto point = [](std::uint64_t time, std::uint16_t controller, float value, std::uint8_t channel = 0) {
        return ControlPoint{ .time = time, .controller = controller, .value = value, .channel = channel };
    };
    struct Case {
        const char* name;
        std::vector<CapturedMidiEvent> events;
        NoteList notes;
        ControlList controls;
    };
    // The low four bits of the status are the channel, so 0x91 is a note-on for channel 1. In the
    // velocity 0 case the release at 300 ends the strike at 0; the one at 200 is held to the stop
    // and lasts 48000 - 200 = 47800. Notes come out by start, not by arrival. Pitch bend becomes
    // controller 128 with its two data bytes joined as 64 * 128 + 0 = 8192 of 16383, and channel
    // pressure becomes 129. Early controllers follow the same tolerance as notes.
    const Case cases[] = {
        { "a note-on 50 ms early counts from the start",
          { { 0x90, 60, 100, s - 2400 }, { 0x80, 60, 0, s + 1000 } },
          { note(0, 1000, 60, 100) },
          {} },
        { "a note-on 150 ms early is dropped, its note-off finds nothing",
          { { 0x90, 60, 100, s - 7200 }, { 0x80, 60, 0, s + 1000 } },
          {},
          {} },
        { "velocity 0 ends the oldest open note of its key and channel",
          { { 0x91, 60, 90, s }, { 0x90, 60, 80, s + 100 }, { 0x91, 60, 70, s + 200 }, { 0x91, 60, 0, s + 300 } },
          { note(0, 300, 60, 90, 1), note(100, 47900, 60, 80), note(200, 47800, 60, 70, 1) },
          {} },
        { "two strikes of a key, then two releases: oldest first",
          { { 0x90, 64, 10, s }, { 0x90, 64, 20, s + 10 }, { 0x80, 64, 0, s + 50 }, { 0x80, 64, 0, s + 70 } },
          { note(0, 50, 64, 10), note(10, 60, 64, 20) },
          {} },
        { "a release on the strike's own sample lasts one sample",
          { { 0x90, 62, 100, s + 500 }, { 0x80, 62, 0, s + 500 } },
          { note(500, 1, 62, 100) },
          {} },
        { "held notes end at the stop; one struck at the stop lasts one sample",
          { { 0x90, 66, 1, e }, { 0x90, 65, 100, s + 1000 } },
          { note(1000, 47000, 65, 100), note(48000, 1, 66, 1) },
          {} },
        { "pitch bend, pressure and controllers stay in arrival order",
          { { 0xB0, 1, 127, s + 300 }, { 0xE2, 0, 64, s + 5 }, { 0xD0, 64, 0, s + 100 }, { 0xB0, 7, 10, s - 7200 },
            { 0xB3, 7, 0, s - 100 } },
          {},
          { point(300, 1, 1.0f), point(5, 128, 8192.0f / 16383.0f, 2), point(100, 129, 64.0f / 127.0f),
            point(0, 7, 0.0f, 3) } },
        { "other messages are ignored",
          { { 0xC0, 5, 0, s + 10 }, { 0xF8, 0, 0, s + 20 }, { 0xA0, 60, 10, s + 30 } },
          {},
          {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordedMidi got = recorded_midi_notes(c.events, s, e, tolerance);
        EXPECT_EQ(got.notes, c.notes);
        EXPECT_EQ(got.controls, c.controls);
    }
}

TEST(CaptureRing, ReadsConvertStreamFramesAndKeepOnlyTheNewest1024) {
    // The queue keeps its newest 1024 messages and each reader holds its own count of how many it
    // has passed.
    const auto ring = midi::MidiQueue::create();
    ring->push(midi::pack_midi_word(0x90, 60, 100, 44100));
    std::uint64_t read = 0;
    // An entry from before the read, to show that reading appends and leaves existing positions
    // unconverted.
    std::vector<CapturedMidiEvent> out{ { 0xB0, 1, 2, 7 } };
    // Frame 44100 of a 44.1 kHz stream is one second, which is 48000 at the project's rate.
    read_capture_ring(*ring, read, 44100, 48000, out);
    EXPECT_EQ(out, (std::vector<CapturedMidiEvent>{ { 0xB0, 1, 2, 7 }, { 0x90, 60, 100, 48000 } }))
        << "appended, at the project's rate";
    EXPECT_EQ(read, 1u);

    for (std::uint64_t i = 0; i < 1100; ++i)
        ring->push(midi::pack_midi_word(0x90, 60, 1, i));
    out.clear();
    read_capture_ring(*ring, read, 0, 48000, out);
    ASSERT_EQ(out.size(), 1024u);
    // 1101 messages were pushed in all, so the oldest one kept is number 77 counting from 0. The
    // first push came before this loop, which makes its position 76.
    EXPECT_EQ(out.front().position, 1100u - 1024u) << "a reader too far behind loses the oldest";
    EXPECT_EQ(out.back().position, 1099u) << "no stream rate: no conversion";
    // The count moves past the lost messages too; otherwise the next read would fall behind again.
    EXPECT_EQ(read, 1101u);
}

TEST(LoopPassSize, EndsAtTheFirstMessageAfterTheWrap) {
    // From 4500 to 1200 is 3300 back, more than half of the 4000 loop, so the pass ends after two
    // messages.
    const std::vector<CapturedMidiEvent> wrapped{
        { 0x90, 1, 1, 3000 }, { 0x90, 2, 1, 4500 }, { 0x90, 3, 1, 1200 }, { 0x90, 4, 1, 1300 } };
    // From 3000 to 1000 is exactly 2000 back, the limit that does not yet count as a wrap.
    const std::vector<CapturedMidiEvent> back_half{ { 0x90, 1, 1, 3000 }, { 0x90, 2, 1, 1000 } };
    EXPECT_EQ(loop_pass_size(wrapped, 4000, false), 2u);
    EXPECT_EQ(loop_pass_size(wrapped, 4000, true), 4u) << "the last pass takes everything";
    EXPECT_EQ(loop_pass_size(back_half, 4000, false), 2u) << "half a loop back is no wrap";
    // A single message has no later one to compare with and belongs to the pass.
    EXPECT_EQ(loop_pass_size(std::span(wrapped).first(1), 4000, false), 1u);
}

// ---- takes on a stand-in engine ---------------------------------------------------

struct Instruments {
    // Two armed tracks with an instrument and one plain track, so a test can see both where a take
    // goes and where it must not.
    Project project = Project::create("Song", 48000);
    std::uint64_t keys = 0;
    std::uint64_t pad = 0;
    std::uint64_t voice = 0;

    Instruments() {
        keys = add_instrument("Keys");
        pad = add_instrument("Pad");
        voice = project.add_track("Voice");
    }
    // Sets the range and switches the loop on; the two are separate fields.
    void loop(std::uint64_t start, std::uint64_t end) {
        project.loop_range = SampleRange{ start, end };
        project.loop_off = false;
    }
    std::uint64_t add_instrument(std::string name) {
        const std::uint64_t id = project.add_track(std::move(name));
        (void)project.add_insert(ChainOwner::track(id), "synth", {});
        project.track_mut(id)->armed = true;
        return id;
    }
};

struct MidiTakeRig {
    explicit MidiTakeRig(Project project) : doc(Document::create(std::move(project), std::nullopt, AppFolders{},
                                                                  false, rig.env())) {}
    void push(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint64_t at) {
        rig.engine->capture->push(midi::pack_midi_word(status, data1, data2, at));
    }
    /** Key `key` struck at `on` and released at `off`. */
    void note(std::uint8_t key, std::uint64_t on, std::uint64_t off) {
        push(0x90, key, 100, on);
        push(0x80, key, 0, off);
    }
    // The transport is set before the poll because the poll acts on what it finds there: a
    // playhead that went back is a wrap, and `playing` false after rolling ends the take.
    void frame(bool playing, std::uint64_t at) {
        rig.engine->transport = { playing, at, 0 };
        doc.poll();
    }
    // Arms the recording with the transport still stopped; the test then rolls it with
    // `frame(true, ...)`. A failed assertion leaves just this helper, not the test that called it.
    void start_at(std::uint64_t at) {
        rig.engine->transport = { false, at, 0 };
        ASSERT_EQ(doc.start_recording(0, 0), std::nullopt);
        ASSERT_TRUE(doc.recording && doc.recording->midi);
    }
    // Null for a missing track as well as for one with no clip or several. The pointer leads into
    // the current project, so it is fetched again after an edit or a pass.
    const Clip* only_clip(std::uint64_t track) const {
        const Track* t = doc.project().track(track);
        return t != nullptr && t->clips.size() == 1 ? &t->clips[0] : nullptr;
    }
    // Declared before `doc`, whose construction uses `rig.env()`; members are built in this order
    // and destroyed in reverse.
    Rig rig;
    Document doc;
};

// A clip without notes reads as an empty list, so a take of controllers alone can be compared in
// the same way.
NoteList notes_of(const Clip& clip) { return clip.notes ? clip.notes->get() : NoteList{}; }

TEST(MidiTake, OneTakeOnEveryArmedInstrumentTrackOrANoticeOfNothing) {
    struct Case {
        const char* name;
        bool notes;
        bool controls;
        bool delete_pad;
        const char* notice;
    };
    const Case cases[] = {
        { "notes and a controller", true, true, false, "Recorded 2 MIDI note(s)" },
        { "only controller moves", false, true, false, "Recorded 0 MIDI note(s)" },
        { "nothing received", false, false, false, "No MIDI was received while recording" },
        { "a track deleted while recording", true, false, true, "Recorded 2 MIDI note(s)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instruments f;
        MidiTakeRig r(f.project);
        // Already in the queue when the recording starts, so the take has to begin reading after
        // it. Key 50 in a result would mean it did not.
        r.push(0x90, 50, 100, 1000); // before the recording: not its own
        r.start_at(48000);
        r.frame(true, 48000);
        if (c.notes) {
            // 2000 samples before the start, within the tolerance: the note counts from 0 and its
            // release at 70000 gives a length of 22000.
            r.push(0x90, 60, 100, 46000);
            // Never released, so it runs from 12000 to the stop at 48000 within the clip.
            r.push(0x90, 64, 90, 60000);
            r.push(0x80, 60, 0, 70000);
        }
        if (c.controls)
            r.push(0xB0, 64, 127, 50000);
        if (c.delete_pad)
            r.doc.history.edit("Delete track", std::nullopt, [&](Project& p) { p.remove_track(f.pad); });
        // Counted after the deletion, which is an undo step of its own.
        const std::size_t steps = r.doc.history.undo_stack.size();
        r.frame(true, 90000);
        r.frame(false, 96000); // the transport stopped: the take is made

        ASSERT_FALSE(r.doc.notices.empty());
        EXPECT_EQ(r.doc.notices.back().text, c.notice);
        EXPECT_FALSE(r.doc.recording && r.doc.recording->midi);
        EXPECT_TRUE(r.doc.project().track(f.voice)->clips.empty()) << "an audio track records no MIDI";
        // With nothing received there must be no empty clip and no undo step, just the notice.
        if (!c.notes && !c.controls) {
            EXPECT_EQ(r.doc.history.undo_stack.size(), steps);
            EXPECT_TRUE(r.doc.project().track(f.keys)->clips.empty());
            continue;
        }
        ASSERT_EQ(r.doc.history.undo_stack.size(), steps + 1);
        EXPECT_EQ(r.doc.history.undo_stack.back().label, "Record MIDI");
        // A take made in one go carries no merge id, so later steps cannot be folded into it.
        EXPECT_FALSE(r.doc.history.undo_stack.back().merge_id);
        EXPECT_EQ(r.doc.project().track(f.pad) != nullptr, !c.delete_pad);
        for (const std::uint64_t track : { f.keys, f.pad }) {
            if (r.doc.project().track(track) == nullptr)
                continue;
            const Clip* clip = r.only_clip(track);
            ASSERT_NE(clip, nullptr);
            EXPECT_EQ(clip->name, r.doc.project().track(track)->name);
            EXPECT_EQ(clip->start, 48000u);
            EXPECT_EQ(clip->length, 48000u);
            EXPECT_EQ(clip->offset, 0u);
            const NoteList want = c.notes ? NoteList{ { .start = 0, .length = 22000, .key = 60, .velocity = 100 },
                                                      { .start = 12000, .length = 48000 - 12000, .key = 64,
                                                        .velocity = 90 } }
                                          : NoteList{};
            EXPECT_EQ(notes_of(*clip), want);
            // Without controllers the field stays unset and does not hold an empty list.
            EXPECT_EQ(clip->controls.has_value(), c.controls);
            if (c.controls) {
                EXPECT_EQ(clip->controls->get(), (ControlList{ { .time = 2000, .controller = 64, .value = 1.0f } }));
            }
        }
    }
}

TEST(MidiTake, ALongTakeKeepsEveryNoteAlthoughTheQueueHoldsOnly1024) {
    // Two minutes at 48 kHz, 4,000 notes of 15 ms every 30 ms: 8,000
    // messages, read a frame at a time as they arrive.
    Instruments f;
    MidiTakeRig r(f.project);
    r.start_at(0);
    // 1440 samples are 30 ms, and the 720 used below are 15 ms.
    constexpr std::uint64_t every = 1440;
    for (std::uint64_t n = 0; n < 4000; ++n) {
        // Keys run from 36 to 83 and start over, so a key returns long after its last release.
        r.note(static_cast<std::uint8_t>(36 + n % 48), n * every, n * every + 720);
        // A hundred notes are 200 messages, well under the 1024 the queue holds, so nothing is
        // lost between two reads.
        if (n % 100 == 99)
            r.frame(true, (n + 1) * every);
    }
    // 4000 * 1440 is exactly 120 * 48000, so the take stops where the next note would have begun.
    r.frame(false, 120 * 48000);
    ASSERT_FALSE(r.doc.notices.empty());
    EXPECT_EQ(r.doc.notices.back().text, "Recorded 4000 MIDI note(s)");
    const Clip* clip = r.only_clip(f.keys);
    ASSERT_NE(clip, nullptr);
    const NoteList notes = notes_of(*clip);
    ASSERT_EQ(notes.size(), 4000u);
    EXPECT_EQ(notes.front().start, 0u) << "the take's beginning is kept";
    EXPECT_EQ(notes.back().start, 3999 * every);
    EXPECT_EQ(notes.back().length, 720u);
}

TEST(MidiTake, LoopPassesMergeIntoOneClipAndOneStep) {
    // 4 bars of 4/4 at 120 bpm: 96000 samples a bar, the loop 0 to 384000;
    // the recording starts in bar 2.
    Instruments f;
    // The loop is on before the document is made; that is what makes the recording work pass by
    // pass.
    f.loop(0, 384000);
    MidiTakeRig r(f.project);
    r.start_at(96000);
    r.frame(true, 96000);
    // Pass 0: from bar 2 on.
    r.note(60, 100000, 110000);
    r.frame(true, 200000);
    r.note(62, 300000, 310000);
    r.frame(true, 380000);
    // Pass 1: the whole loop; its first note arrives before the wrap is seen.
    r.note(64, 10000, 20000);
    // The playhead fell from 380000 to 30000, so pass 0 is finished here. Key 64 was read in the
    // same poll, but its position lies 300000 behind the last message, more than half the loop,
    // and so it is kept for pass 1.
    r.frame(true, 30000);
    const Clip* clip = r.only_clip(f.keys);
    ASSERT_NE(clip, nullptr) << "the first pass made the take";
    // The clip covers the whole loop although recording began at 96000, which gives later passes
    // room for notes before that point.
    EXPECT_EQ(clip->start, 0u);
    EXPECT_EQ(clip->length, 384000u);
    EXPECT_EQ(notes_of(*clip).size(), 2u);
    r.note(65, 200000, 210000);
    r.frame(true, 383000);
    r.frame(true, 5000);
    // Pass 2, stopped half way: a note ended, one still held.
    r.note(67, 100000, 120000);
    // Held at the stop, so it ends at 150000 with a length of 10000.
    r.push(0x90, 69, 100, 140000);
    r.frame(false, 150000);

    ASSERT_FALSE(r.doc.notices.empty());
    EXPECT_EQ(r.doc.notices.back().text, "Recorded 6 MIDI note(s) in loop");
    // Three passes edited the project, and their shared merge id folds them into one step.
    ASSERT_EQ(r.doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(r.doc.history.undo_stack.back().label, "Record MIDI");
    EXPECT_EQ(r.doc.history.undo_stack.back().merge_id, std::optional<std::string>("midi-loop-record"));
    auto n = [](std::uint64_t start, std::uint64_t length, std::uint8_t key) {
        return Note{ .start = start, .length = length, .key = key, .velocity = 100 };
    };
    // Notes of all passes are ordered by start and, where two start at 100000, by key.
    const NoteList want{ n(10000, 10000, 64), n(100000, 10000, 60), n(100000, 20000, 67),
                         n(140000, 10000, 69), n(200000, 10000, 65), n(300000, 10000, 62) };
    for (const std::uint64_t track : { f.keys, f.pad }) {
        clip = r.only_clip(track);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->start, 0u);
        EXPECT_EQ(clip->length, 384000u);
        EXPECT_EQ(notes_of(*clip), want);
    }

    // A second loop recording straight after is a step of its own.
    r.frame(false, 150000);
    // The finished recording must be gone before another can start.
    ASSERT_FALSE(r.doc.recording);
    r.start_at(96000);
    r.frame(true, 96000);
    r.note(71, 100000, 110000);
    r.frame(true, 380000);
    r.frame(true, 1000);
    // The new recording uses the same kind of merging, yet it must not fold into the step of the
    // one before.
    EXPECT_EQ(r.doc.history.undo_stack.size(), 2u);
    r.doc.history.undo();
    // The first undo removes the second recording, this one all three passes of the first.
    r.doc.history.undo();
    EXPECT_TRUE(r.doc.project().track(f.keys)->clips.empty()) << "one undo takes back every pass";
}

TEST(MidiTake, AnEditBetweenPassesStartsANewStepAndAMissingTakeClipIsMadeAgain) {
    Instruments f;
    // A short loop of 4000 samples, so a fall from 3500 to 100 counts as a wrap.
    f.loop(0, 4000);
    MidiTakeRig r(f.project);
    r.start_at(0);
    r.frame(true, 0);
    r.push(0x90, 60, 100, 1000);
    r.frame(true, 3500);
    r.frame(true, 100); // wrap: pass 0 holds the open note until the loop end
    const Clip* clip = r.only_clip(f.keys);
    ASSERT_NE(clip, nullptr);
    // The id is copied out because the edit below removes the clip that `clip` points to.
    const std::uint64_t first = clip->id;
    EXPECT_EQ(notes_of(*clip), (NoteList{ { .start = 1000, .length = 3000, .key = 60, .velocity = 100 } }));
    // Does two things at once: it removes the take's clip on one track, and it puts another step
    // on top of the undo stack.
    r.doc.history.edit("Delete clip", std::nullopt, [&](Project& p) { p.track_mut(f.keys)->clips.clear(); });

    r.push(0x90, 62, 100, 2000);
    r.frame(true, 3600);
    r.frame(true, 50);
    clip = r.only_clip(f.keys);
    ASSERT_NE(clip, nullptr) << "a new take clip";
    EXPECT_NE(clip->id, first);
    // Key 62 is held to the loop end, 4000 - 2000. Key 60 is absent: it ended with its own pass
    // and went with the deleted clip.
    EXPECT_EQ(notes_of(*clip), (NoteList{ { .start = 2000, .length = 2000, .key = 62, .velocity = 100 } }));
    // First pass, deletion, second pass: with the deletion on top the second pass has no step to
    // merge into.
    ASSERT_EQ(r.doc.history.undo_stack.size(), 3u);
    EXPECT_EQ(r.doc.history.undo_stack.back().label, "Record MIDI");
    EXPECT_EQ(r.only_clip(f.pad)->notes->get().size(), 2u) << "the other track's clip took both passes";
}

// ---- a real engine ---------------------------------------------------------------

struct PlayedTake {
    std::vector<std::string> notices;
    std::vector<std::string> labels;
    NoteList keys;
    NoteList pad;
    // Compares notices, labels and both note lists, so two runs are equal just when the whole
    // outcome is.
    friend bool operator==(const PlayedTake&, const PlayedTake&) = default;
};

// Records live MIDI sent through the engine while its processor plays
// offline, block by block; the expected notes follow the playhead stamped.
PlayedTake record_on_a_real_engine(std::size_t workers) {
    // Plays and polls on this thread alone, so the playhead moves by whole blocks and a run can be
    // repeated exactly. The checks inside use `EXPECT`, because `ASSERT` cannot return from a
    // function that gives back a value.
    Instruments f;
    Document doc = Document::create(f.project, std::nullopt, AppFolders{}, false);
    engine::Engine* engine = doc.engine->handle();
    EXPECT_NE(engine, nullptr);
    if (engine == nullptr)
        return {};
    // Set before the processor is built and the first block is played.
    engine->workers = workers;
    auto processor = doc.build_processor(48000, 256);
    EXPECT_NE(processor, nullptr);
    if (processor == nullptr)
        return {};
    engine::AudioBuffers buffers(2, 2, 256);
    // One poll follows each block of 256 frames, standing in for the window's frames between audio
    // callbacks.
    const auto block = [&](int count) {
        for (int i = 0; i < count; ++i) {
            processor->process(buffers.block(256));
            doc.poll();
        }
    };
    block(2);
    EXPECT_EQ(doc.start_recording(0, 0), std::nullopt);
    // The position the take counts from. It is read now, since the recording is gone once it has
    // been finished.
    const std::uint64_t start = doc.recording ? doc.recording->start : 0;
    block(10);
    const auto send = [&](std::uint32_t message) {
        // Nothing moves the playhead between blocks, so this is the position the message is
        // stamped with.
        const std::uint64_t at = engine->transport->position.load();
        EXPECT_TRUE(doc.engine->send_midi(f.keys, message));
        return at - start;
    };
    // The status is the lowest byte: 0x90, then key 0x3C, then velocity 0x64.
    const std::uint64_t on = send(0x643C90); // key 60, velocity 100
    block(20);
    // The matching note-off. Its length is taken from the playhead and not from the number of
    // blocks played.
    const std::uint64_t off = send(0x003C80);
    block(5);
    // Ends the take while the engine is still playing, without waiting for a stopped transport.
    doc.finish_midi_recording();
    block(1);

    PlayedTake out{ notice_texts(doc.notices), {}, {}, {} };
    for (const auto& step : doc.history.undo_stack)
        out.labels.push_back(step.label);
    // A track without exactly one clip of notes leaves its list empty, which the comparison below
    // then reports.
    for (auto [track, notes] : { std::pair{ f.keys, &out.keys }, std::pair{ f.pad, &out.pad } })
        if (const Track* t = doc.project().track(track); t != nullptr && t->clips.size() == 1 && t->clips[0].notes)
            *notes = t->clips[0].notes->get();
    EXPECT_EQ(out.keys, (NoteList{ { .start = on, .length = off - on, .key = 60, .velocity = 100 } }));
    // If the playhead stood still, `on` and the note's start would both be 0 and the comparison
    // above would prove little.
    EXPECT_GT(on, 0u) << "the playhead moved";
    return out;
}

TEST(MidiTake, LiveMidiThroughARealEngineIsTheSameTakeForAnyWorkerCount) {
    // The run without workers is checked in detail and then serves as the measure for the run with
    // three.
    const PlayedTake alone = record_on_a_real_engine(0);
    EXPECT_EQ(alone.notices, std::vector<std::string>{ "Recorded 1 MIDI note(s)" });
    EXPECT_EQ(alone.labels, std::vector<std::string>{ "Record MIDI" });
    EXPECT_EQ(alone.pad, alone.keys) << "every armed instrument track gets the take";
    EXPECT_EQ(record_on_a_real_engine(3), alone);
}

} // namespace
} // namespace orvella::ui
