// MIDI clip content: note and controller lists, fitting a clip to its notes,
// MPE channels, quantizing and beat groupings.
#include "orvella/core/midi_edits.hpp"
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

namespace orvella {
namespace {

// Exercises the editing of MIDI clips: storing notes and controller points, fitting a clip's
// length, spreading notes over MPE channels, quantizing and reading beat groupings. Clip edits go
// through a Project and are read back from it, while the channel and quantize functions work in
// place on plain note vectors. Times are in samples at 48000 Hz and 120 bpm, so a beat is 24000.
Note note(std::uint64_t start, std::uint64_t length, std::uint8_t key = 60) {
    return Note{ .start = start, .length = length, .key = key };
}

struct MidiClip {
    Project p = Project::create("m", 48000); // 4/4 at 120 bpm: a bar is 96000
    // Must stay below the project, because members are initialized in order and this one calls
    // into it.
    std::uint64_t track = p.add_track("t");
    std::uint64_t id = 0;
    MidiClip(std::uint64_t start = 0, std::uint64_t length = 96000, NoteList notes = {}) {
        id = *p.add_midi_clip(track, start, length, std::move(notes));
    }
    const Clip& get() const { return *p.clip(id); }
};

TEST(MidiEdits, NotesAndControlsAreStoredInOrder) {
    MidiClip m;
    // A copy from before the edit; it must still show an empty note list afterwards.
    const Project snapshot = m.p;
    Note first_equal = note(480, 10, 62), second_equal = note(480, 20, 62);
    // Notes are ordered by start and then by key, so the two with key 62 move ahead of key 64 and
    // keep their own order.
    m.p.set_clip_notes(m.id, { note(480, 1, 64), note(0, 1, 60), first_equal, second_equal });
    const NoteList& stored = **m.get().notes;
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(std::tuple(stored[0].start, stored[0].key), std::tuple(0u, 60));
    EXPECT_EQ(stored[1], first_equal);
    EXPECT_EQ(stored[2], second_equal);
    EXPECT_EQ(std::tuple(stored[3].start, stored[3].key), std::tuple(480u, 64));
    EXPECT_TRUE((**snapshot.clip(m.id)->notes).empty());

    m.p.set_clip_notes(m.id, {});
    EXPECT_TRUE(m.get().is_midi());
    EXPECT_TRUE((**m.get().notes).empty());

    m.p.set_clip_controls(m.id, { { 10, 7, 0.5f, 1 }, { 10, 7, 0.2f, 0 }, { 5, 64, 1.0f, 0 } });
    const ControlList& points = **m.get().controls;
    EXPECT_EQ(points, (ControlList{ { 5, 64, 1.0f, 0 }, { 10, 7, 0.2f, 0 }, { 10, 7, 0.5f, 1 } }));
    // An empty controller list is removed altogether, while an empty note list stays, as it marks
    // the clip as MIDI.
    m.p.set_clip_controls(m.id, {});
    EXPECT_FALSE(m.get().controls);

    // An audio clip takes neither.
    m.p.sources[5] = Source{ .path = "a.wav", .channels = 1, .sample_rate = 48000, .frames = 100 };
    auto audio = *m.p.add_audio_clip(m.track, 5, 0);
    const Project before = m.p;
    m.p.set_clip_notes(audio, { note(0, 1) });
    m.p.set_clip_controls(audio, { { 0, 1, 0.0f, 0 } });
    m.p.set_clip_notes(999, { note(0, 1) });
    EXPECT_EQ(m.p, before);
}

TEST(MidiEdits, FitToNotesEndsOnABarLine) {
    struct Case {
        std::uint64_t start, length, note_end, expect;
    };
    // A note ending at 100000 passes the bar line at 96000, so the clip grows to 192000. One
    // ending exactly at 192000 does not gain another bar.
    const Case cases[] = {
        { 0, 96000, 100000, 192000 },
        { 0, 96000, 192000, 192000 },
        { 0, 96000, 90000, 96000 },    // never shorter
        { 48000, 48000, 96000, 144000 }, // absolute end 144000, bar line 192000
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note_end);
        MidiClip m(c.start, c.length, { note(0, c.note_end) });
        m.p.fit_midi_clip_to_notes(m.id);
        EXPECT_EQ(m.get().length, c.expect);
    }
    MidiClip empty;
    const Project before = empty.p;
    empty.p.fit_midi_clip_to_notes(empty.id);
    EXPECT_EQ(empty.p, before);
}

TEST(MidiEdits, MpeChannels) {
    std::vector<Note> overlapping;
    // All 16 notes overlap, one more than the 15 channels. Note 4 ends at 104, note 9 at 109 and
    // the rest at 1000 or later.
    for (std::uint64_t i = 0; i < 16; ++i)
        overlapping.push_back(note(i, i == 4 || i == 9 ? 100 : 1000 + i));
    spread_notes_over_mpe_channels(overlapping);
    for (std::uint8_t i = 0; i < 15; ++i)
        EXPECT_EQ(overlapping[i].channel, i + 1);
    EXPECT_EQ(overlapping[15].channel, 5); // note 4 ends first, at 104

    std::vector<Note> tie{ note(0, 10), note(0, 10) };
    for (int i = 0; i < 14; ++i)
        tie.push_back(note(0, 50));
    spread_notes_over_mpe_channels(tie);
    EXPECT_EQ(tie[15].channel, 1); // equal earliest ends: the lowest

    // A note that ends where the next one starts has already freed its channel.
    std::vector<Note> back_to_back{ note(0, 100), note(100, 100), note(200, 100) };
    spread_notes_over_mpe_channels(back_to_back);
    for (const Note& n : back_to_back)
        EXPECT_EQ(n.channel, 1);
}

TEST(MidiEdits, Quantize) {
    struct Case {
        double strength;
        std::uint64_t start, origin, expect;
    };
    // The nearest beat to 23000 is 24000, so strength 0.5 moves the note half of the 1000 samples,
    // to 23500. Strength is held between 0 and 1: 2.0 lands on the grid without overshooting and
    // -1.0 moves nothing.
    const Case cases[] = {
        { 0.5, 100, 0, 50 },  { 2.0, 100, 0, 0 },       { 1.0, 100, 0, 0 },
        { 0.0, 100, 0, 100 }, { -1.0, 100, 0, 100 },    { 0.5, 23000, 0, 23500 },
        // The grid applies on the timeline: origin 1000 puts time 23000 at 24000.
        { 1.0, 23000, 1000, 23000 }, { 0.25, 1, 0, 1 }, // 0.75 rounds away from zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.strength << " " << c.start);
        std::vector<Note> notes{ note(c.start, 7) };
        quantize_positions(notes, c.origin, SnapGrid::every(1.0), TempoMap::constant(4, 4, 120.0),
                           48000, c.strength);
        EXPECT_EQ(notes[0].start, c.expect);
        EXPECT_EQ(notes[0].length, 7u);
    }
}

TEST(MidiEdits, BeatGroups) {
    struct Case {
        const char* text;
        std::uint32_t numerator, mask;
    };
    // Each group sets the bit of the beat it starts on: 3+2+2 starts on 0, 3 and 5, giving 1 + 8 +
    // 32 = 41. The first group sets bit 0, so a mask of 0 can only mean that the text was refused,
    // for instance because its sum is not the numerator. The overflow cases use numerator 0, which
    // a sum wrapped at 2^32 would wrongly match.
    const Case cases[] = {
        { "3+2+2", 7, 41 },
        { "3+2+2", 8, 0 },
        { "3++2", 5, 0 },
        { "3+0+4", 7, 0 },
        { "", 0, 0 },
        { " 3 + 4 ", 7, 0b1001 },
        { "\xC2\xA0" "2+2\xE3\x80\x80", 4, 0b101 }, // no-break and ideographic spaces
        { "2+x", 4, 0 },
        { "2+-2", 4, 0 },
        { "4294967296", 0, 0 },
        { "31+1", 32, 1 | (1u << 31) },
        { "32+1", 33, 0 }, // a group would start past bit 31
        { "1+4294967295", 0, 0 }, // the sum is 2^32, not 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_beat_groups(c.text, c.numerator), c.mask);
    }
}

} // namespace
} // namespace orvella
