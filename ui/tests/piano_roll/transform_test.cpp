// The ten note transformations as plain computations: the clip-by-clip
// frame with its placements and selection, each transformation's edge cases,
// the seeded draws, the chord grouping and the velocity shapes, and the
// names and help texts.
#include "orvella/ui/piano_roll/transform.hpp"

#include "orvella/editors/text/translation.hpp"
#include "piano_roll/clip_by_clip.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace orvella::ui {
namespace {

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_beat = 24000; // 120 bpm at 48000 Hz

const TempoContext k_tempo{ TempoMap::constant(4, 4, 120.0), 0, k_rate };
const ScaleSetting k_no_scale{};
const ScaleSetting k_c_major{ .active = true, .scale = 0, .root = 0 };

Note note(std::uint64_t start, std::uint8_t key, std::uint64_t length = 1000, std::uint8_t velocity = 100) {
    return Note{ .start = start, .length = length, .key = key, .velocity = velocity };
}

std::uint64_t beats(double b) { return static_cast<std::uint64_t>(std::llround(b * k_beat)); }

std::vector<std::size_t> all_of(std::size_t n) {
    std::vector<std::size_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = i;
    return v;
}

// One clip's notes through a transformation, every note targeted unless
// targets are given.
TransformResult one_clip(std::vector<Note> notes, TransformParams params, std::optional<std::vector<std::size_t>> targets = {},
                         const ScaleSetting& scale = k_no_scale, const TempoContext& tempo = k_tempo) {
    TransformPreview p;
    p.clip_indexes.assign(notes.size(), 0);
    p.targets = targets ? *targets : all_of(notes.size());
    p.notes = std::move(notes);
    p.params = std::move(params);
    return apply_note_transform(p, tempo, scale);
}

std::vector<int> keys_of(const std::vector<Note>& notes) {
    std::vector<int> keys;
    for (const Note& n : notes)
        keys.push_back(n.key);
    return keys;
}

std::vector<std::uint64_t> starts_of(const std::vector<Note>& notes) {
    std::vector<std::uint64_t> starts;
    for (const Note& n : notes)
        starts.push_back(n.start);
    return starts;
}

TEST(NoteTransformFrame, WorksClipByClipAndPlacesEveryNote) {
    // Clip 2's notes come first in the list and clip 1 holds none: the
    // result still goes clip 0 then clip 2, and Harmonize's new voices
    // follow their own clip's notes.
    TransformPreview p;
    p.notes = { note(500, 70), note(0, 60), note(100, 62), note(600, 72) };
    p.clip_indexes = { 2, 0, 0, 2 };
    p.targets = { 3, 99, 1 }; // a stale index is passed over
    p.params = HarmonizeFields{ .interval = 12 };
    const TransformResult r = apply_note_transform(p, k_tempo, k_no_scale);

    EXPECT_EQ(keys_of(r.notes), (std::vector<int>{ 60, 62, 72, 70, 72, 84 }));
    EXPECT_EQ(r.clip_indexes, (std::vector<std::size_t>{ 0, 0, 0, 2, 2, 2 }));
    const std::vector<NotePlacement> placed{ { true, 3 }, { true, 0 }, { true, 1 }, { true, 4 } };
    EXPECT_EQ(r.placements, placed);
    ASSERT_TRUE(r.selection);
    EXPECT_EQ(*r.selection, (std::vector<std::size_t>{ 0, 2, 4, 5 }));

    // The same clips with their notes together, as the note editor holds
    // them, and the targets out of order.
    p.notes = { note(0, 60), note(100, 62), note(500, 70), note(600, 72) };
    p.clip_indexes = { 0, 0, 2, 2 };
    p.targets = { 3, 99, 0 };
    const TransformResult together = apply_note_transform(p, k_tempo, k_no_scale);
    EXPECT_EQ(keys_of(together.notes), (std::vector<int>{ 60, 62, 72, 70, 72, 84 }));
    EXPECT_EQ(together.placements, (std::vector<NotePlacement>{ { true, 0 }, { true, 1 }, { true, 3 }, { true, 4 } }));
    EXPECT_EQ(*together.selection, (std::vector<std::size_t>{ 0, 2, 4, 5 }));
}

TEST(NoteTransformFrame, FindsEveryClipsStretchAndWholeRunsOfTargets) {
    // The list is read many indexes at a time: a clip that ends, or a run
    // of targets that breaks, at any place in such a group is still seen.
    constexpr std::size_t n = 50;
    const std::vector<Note> notes(n, note(0, 60));
    struct Seen {
        std::size_t read;
        bool all_targeted;
    };
    const auto clips_seen = [&](const std::vector<std::size_t>& clip_indexes, const std::vector<std::size_t>& targets) {
        std::vector<Seen> seen;
        transform_each_clip(notes, clip_indexes, targets,
                            [&](ClipWork& w) { seen.push_back({ w.read, w.all_targeted }); });
        return seen;
    };
    for (const std::size_t at : { 1, 7, 8, 9, 15, 16, 17, 18, 24, 31, 32, 33, 40, 47, 48, 49 }) {
        SCOPED_TRACE(at);
        std::vector<std::size_t> clip_indexes(n, 3);
        std::fill(clip_indexes.begin() + static_cast<std::ptrdiff_t>(at), clip_indexes.end(), 5);
        const std::vector<Seen> split = clips_seen(clip_indexes, all_of(n));
        ASSERT_EQ(split.size(), 2u);
        EXPECT_EQ(split[0].read, at);
        EXPECT_EQ(split[1].read, n - at);
        EXPECT_TRUE(split[0].all_targeted && split[1].all_targeted);

        // One clip, its targets every note but with one named twice: no
        // longer a run of each note once.
        std::vector<std::size_t> twice = all_of(n);
        twice[at] = twice[at - 1];
        const std::vector<Seen> one = clips_seen(std::vector<std::size_t>(n, 3), twice);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_FALSE(one[0].all_targeted);
    }
}

TEST(NoteTransformFrame, ClipsAfterOneThatGrewFindTheirTargetsMoved) {
    // Harmonize gives clip 0 a voice a note, so clip 1's notes land later
    // in the result than in the list, and each of its targets is moved by
    // as much; every voice copies the note it was asked for.
    for (const std::size_t first_clip : { 1, 20, 33 }) {
        SCOPED_TRACE(first_clip);
        constexpr std::size_t second_clip = 37;
        TransformPreview p;
        for (std::size_t i = 0; i < first_clip + second_clip; ++i) {
            p.notes.push_back(note(i * 100, static_cast<std::uint8_t>(30 + i)));
            p.clip_indexes.push_back(i < first_clip ? 0 : 1);
        }
        p.targets = all_of(p.notes.size());
        p.params = HarmonizeFields{ .interval = 12 };
        const TransformResult r = apply_note_transform(p, k_tempo, k_no_scale);

        std::vector<int> expected;
        for (const std::size_t from : { std::size_t{ 0 }, first_clip }) {
            const std::size_t to = from == 0 ? first_clip : first_clip + second_clip;
            for (std::size_t i = from; i < to; ++i)
                expected.push_back(static_cast<int>(30 + i));
            for (std::size_t i = from; i < to; ++i)
                expected.push_back(static_cast<int>(42 + i));
        }
        EXPECT_EQ(keys_of(r.notes), expected);
        EXPECT_EQ(*r.selection, all_of(2 * (first_clip + second_clip)));
    }
}

TEST(NoteTransformFrame, NoNotesNoSelectionAndNoTargetsNoChange) {
    EXPECT_FALSE(one_clip({}, HumanizeFields{}).selection);

    const std::vector<Note> notes{ note(0, 60), note(k_beat, 64) };
    const TransformResult r = one_clip(notes, StretchFields{ .factor = 3.0 }, std::vector<std::size_t>{ 7 });
    EXPECT_EQ(r.notes, notes);
    ASSERT_TRUE(r.selection);
    EXPECT_TRUE(r.selection->empty());
}

TEST(NoteTransforms, QuantizeStrengthSwingAndEnds) {
    // 120 bpm until beat 1, then 60: a beat past it is twice as long.
    const TempoContext slower{ TempoMap({ { 0.0, 120.0 }, { 1.0, 60.0 } }, {}), 0, k_rate };
    const TempoContext shifted{ TempoMap::constant(4, 4, 120.0), beats(1.0), k_rate };
    struct Case {
        const char* name;
        const TempoContext* tempo;
        QuantizeFields fields;
        Note before;
        std::uint64_t start;
        std::uint64_t length;
    };
    const Case cases[] = {
        { "an odd grid point is delayed by the swing", &k_tempo, { 0.5, 1.0, 1.0, false },
          note(beats(0.6), 60, 1000), beats(0.5 + 0.5 / 3), 1000 },
        { "an even one is not", &k_tempo, { 0.5, 1.0, 1.0, false }, note(beats(0.9), 60, 1000), beats(1.0), 1000 },
        { "half strength goes halfway", &k_tempo, { 0.5, 0.5, 1.0, false },
          note(beats(0.6), 60, 1000), (beats(0.6) + beats(0.5 + 0.5 / 3)) / 2, 1000 },
        { "a strength past 1 counts as 1", &k_tempo, { 1.0, 7.0, 0.0, false }, note(beats(0.7), 60, 1000), beats(1.0), 1000 },
        { "ends at least half a grid after the start target", &k_tempo, { 1.0, 1.0, 0.0, true },
          note(beats(0.1), 60, beats(0.1)), 0, beats(0.5) },
        { "ends on the grid", &k_tempo, { 1.0, 1.0, 0.0, true }, note(beats(0.2), 60, beats(1.6)), 0, beats(2.0) },
        { "ends off keep the length in beats across a tempo change", &slower, { 1.0, 1.0, 0.0, false },
          note(beats(0.6), 60, beats(0.4) + 2 * beats(0.2)), beats(1.0), 2 * beats(0.6) },
        { "the offset counts for the grid", &shifted, { 1.0, 1.0, 0.0, false },
          note(beats(0.6), 60, 1000), beats(1.0), 1000 },
        { "never shorter than 16 samples", &k_tempo, { 1.0, 1.0, 0.0, false }, note(beats(0.4), 60, 3), 0, 16 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Note> notes{ c.before };
        quantize_note_list(notes, std::vector<std::size_t>{ 0, 4 }, *c.tempo, c.fields);
        EXPECT_EQ(notes[0].start, c.start);
        EXPECT_EQ(notes[0].length, c.length);
        EXPECT_EQ(notes[0].key, c.before.key);
    }
}

TEST(NoteTransforms, HumanizeDrawsFromItsSeedAgainForEveryClip) {
    const std::vector<Note> notes{ note(10000, 60, 1000, 100), note(30000, 64, 1000, 100), note(50000, 67, 20, 100) };
    const auto humanized = [&](std::uint32_t seed, double length = 0.1) {
        return one_clip(notes, HumanizeFields{ .seed = seed, .timing_ms = 10, .velocity = 10, .length = length }).notes;
    };
    // Seed 1's first three draws: 270369, then two more of the xorshift.
    const std::vector<Note> first = humanized(1);
    EXPECT_EQ(first[0].start, 10000u - 479u);
    EXPECT_EQ(first[0].velocity, 90);
    EXPECT_EQ(first[0].length, 1023u);

    EXPECT_EQ(humanized(0), first) << "seed 0 stands for 1";
    EXPECT_EQ(humanized(1), first);
    EXPECT_NE(humanized(2), first);
    for (const Note& n : humanized(3, 1.0))
        EXPECT_GE(n.length, 16u);

    TransformPreview twice;
    twice.notes = { notes[0], notes[1], notes[0], notes[1] };
    twice.clip_indexes = { 0, 0, 1, 1 };
    twice.targets = all_of(4);
    twice.params = HumanizeFields{ .seed = 9 };
    const TransformResult r = apply_note_transform(twice, k_tempo, k_no_scale);
    EXPECT_EQ(r.notes[0], r.notes[2]);
    EXPECT_EQ(r.notes[1], r.notes[3]);
    EXPECT_NE(r.notes[0], notes[0]);
}

// Long runs of notes are changed several at a time where the processor
// allows, while a run holding a start from 2^62 on goes note by note: the
// same notes must come out either way. Two clips get the same nudges at the
// same places, the second with the first note of every eight made far out.
TEST(NoteTransforms, HumanizeChangesNotesInRunsAsItDoesOneByOne) {
    std::vector<Note> notes;
    for (std::uint64_t k = 0; k < 64; ++k) {
        // Starts near 0 that a shift takes below it, lengths at the floor and
        // long ones, velocities at both ends.
        const std::uint64_t start = k % 3 == 0 ? k * 7 : k * k_beat;
        const std::uint64_t length = k % 4 == 0 ? 16 + k : 1000 + 97 * k;
        const auto velocity = static_cast<std::uint8_t>(k % 5 == 0 ? 1 : k % 5 == 1 ? 127 : 40 + k);
        notes.push_back(note(start, static_cast<std::uint8_t>(40 + k), length, velocity));
    }
    TransformPreview p;
    p.notes = notes;
    p.clip_indexes.assign(notes.size(), 0);
    for (std::size_t k = 0; k < notes.size(); ++k) {
        Note far = notes[k];
        if (k % 8 == 0)
            far.start = (std::uint64_t{ 1 } << 62) + k;
        p.notes.push_back(far);
        p.clip_indexes.push_back(1);
    }
    p.targets = all_of(p.notes.size());
    for (const HumanizeFields& fields : { HumanizeFields{ .seed = 5, .timing_ms = 20, .velocity = 40, .length = 0.9 },
                                          HumanizeFields{ .seed = 11 } }) {
        p.params = fields;
        const TransformResult r = apply_note_transform(p, k_tempo, k_no_scale);
        ASSERT_EQ(r.notes.size(), 2 * notes.size());
        std::size_t changed = 0;
        for (std::size_t k = 0; k < notes.size(); ++k) {
            changed += r.notes[k] != notes[k];
            if (k % 8 != 0) {
                EXPECT_EQ(r.notes[k], r.notes[notes.size() + k]) << "note " << k << ", seed " << fields.seed;
            }
        }
        EXPECT_GT(changed, notes.size() / 2);
    }
}

// Each target's nudge is worked out once for all clips, as far as the
// longest clip reaches, several at a time where the processor allows. A
// clip must change as it does alone when it comes after a shorter clip,
// which made the first nudges, and when its notes lie among another clip's,
// which the common case's shortcuts never see: in the common case and out
// of it (changes past whole velocity steps, length factors past 2, shifts
// past 2^62, a setting that is not a number), on lengths and starts just
// under 2^62 that the shortcuts would take wrong out of it.
TEST(NoteTransforms, HumanizeNudgesAClipAsItDoesAlone) {
    constexpr std::uint64_t wide = std::uint64_t{ 1 } << 62;
    std::vector<Note> notes;
    // Four runs of eight: alone, every nudge is made several at a time.
    for (std::uint64_t k = 0; k < 32; ++k) {
        const auto velocity = static_cast<std::uint8_t>(k % 3 == 0 ? 1 : k % 3 == 1 ? 127 : 30 + k);
        const std::uint64_t start = k % 2 == 0 ? wide - 1 - k : k % 3 == 0 ? 5 * k : k * k_beat;
        const std::uint64_t length = k % 5 == 3 ? wide - 1000 * k : 16 + 500 * k;
        notes.push_back(note(start, static_cast<std::uint8_t>(40 + k), length, velocity));
    }
    const std::vector<Note> shorter{ note(0, 60), note(100, 62), note(200, 64) };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const HumanizeFields& fields : {
             HumanizeFields{ .seed = 3 },
             HumanizeFields{ .seed = 4, .timing_ms = 30, .velocity = 1100, .length = 0.5 },
             HumanizeFields{ .seed = 5, .velocity = 2000, .length = 1.5 },
             HumanizeFields{ .seed = 6, .timing_ms = 1e18 },
             HumanizeFields{ .seed = 7, .velocity = nan },
         }) {
        const std::vector<Note> alone = one_clip(notes, fields).notes;
        EXPECT_NE(alone, notes) << "seed " << fields.seed;
        for (const bool among : { false, true }) {
            // The shorter clip first, or its notes after the first three.
            TransformPreview p;
            p.notes = notes;
            p.clip_indexes.assign(notes.size(), 1);
            const auto at = among ? 3 : 0;
            p.notes.insert(p.notes.begin() + at, shorter.begin(), shorter.end());
            p.clip_indexes.insert(p.clip_indexes.begin() + at, shorter.size(), 0);
            p.targets = all_of(p.notes.size());
            p.params = fields;
            const TransformResult r = apply_note_transform(p, k_tempo, k_no_scale);
            ASSERT_EQ(r.notes.size(), shorter.size() + notes.size());
            EXPECT_EQ(std::vector<Note>(r.notes.begin() + 3, r.notes.end()), alone)
                << "seed " << fields.seed << (among ? ", among the other clip's notes" : "");
        }
    }
}

TEST(NoteTransforms, StrumAlternatesChordByChord) {
    // 25 ms at 48000 Hz: 1200 samples between two notes of a chord; notes
    // within 30 ms of a chord's first note belong to it.
    std::vector<Note> notes;
    for (std::uint64_t chord = 0; chord < 3; ++chord)
        for (std::uint8_t key : { 64, 60, 67 })
            notes.push_back(note(chord * k_beat + (key == 67 ? 1000 : 0), key, 10000));
    const TransformResult r = one_clip(notes, StrumFields{ .direction = StrumDirection::Alternate, .spread_ms = 25 });
    const auto at = [&](std::uint64_t chord, int key) {
        for (const Note& n : r.notes)
            if (n.key == key && n.start / k_beat == chord)
                return n;
        ADD_FAILURE() << "no key " << key << " in chord " << chord;
        return Note{};
    };
    for (std::uint64_t chord = 0; chord < 3; ++chord) {
        SCOPED_TRACE(chord);
        const std::uint64_t base = chord * k_beat;
        const bool down = chord == 1;
        EXPECT_EQ(at(chord, 60).start, base + (down ? 2400 : 0));
        EXPECT_EQ(at(chord, 64).start, base + 1200);
        EXPECT_EQ(at(chord, 67).start, base + (down ? 0 : 2400));
        EXPECT_EQ(at(chord, 67).start + at(chord, 67).length, base + 11000) << "each note keeps its end";
    }

    const TransformResult single = one_clip({ note(5000, 60, 4) }, StrumFields{ .direction = StrumDirection::Down });
    EXPECT_EQ(single.notes[0].start, 5000u);
    EXPECT_EQ(single.notes[0].length, 16u);
}

TEST(NoteTransforms, ArpeggiatePatternsOctavesAndSelection) {
    const std::uint64_t step = beats(0.25);
    const std::uint64_t gate = beats(0.25 * 0.8);
    struct Case {
        const char* name;
        ArpeggiateFields fields;
        std::uint64_t chord_length;
        std::vector<int> keys;
    };
    const Case cases[] = {
        { "up and down does not repeat the top and the bottom",
          { .step = 0.25, .pattern = ArpeggioPattern::UpAndDown }, k_beat, { 60, 64, 67, 64 } },
        { "up wraps round", { .step = 0.25 }, k_beat, { 60, 64, 67, 60 } },
        { "down", { .step = 0.25, .pattern = ArpeggioPattern::Down }, k_beat, { 67, 64, 60, 67 } },
        { "as played keeps the targets' order", { .step = 0.25, .pattern = ArpeggioPattern::AsPlayed }, k_beat,
          { 67, 60, 64, 67 } },
        { "two octaves", { .step = 0.25, .octaves = 2 }, beats(1.5), { 60, 64, 67, 72, 76, 79 } },
        { "past four octaves acts as four", { .step = 0.25, .octaves = 9 }, beats(3.0),
          { 60, 64, 67, 72, 76, 79, 84, 88, 91, 96, 100, 103 } },
        { "a chord shorter than half a step gives one note", { .step = 0.25 }, beats(0.1), { 60 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The untouched note first, then the chord as the targets name it.
        const std::vector<Note> notes{ note(0, 67, c.chord_length), note(0, 60, c.chord_length),
                                       note(0, 64, c.chord_length), note(5 * k_beat, 40) };
        const TransformResult r = one_clip(notes, c.fields, std::vector<std::size_t>{ 0, 1, 2 });
        ASSERT_EQ(r.notes.size(), c.keys.size() + 1);
        EXPECT_EQ(r.notes[0], notes[3]);
        std::vector<int> keys;
        for (std::size_t i = 1; i < r.notes.size(); ++i) {
            keys.push_back(r.notes[i].key);
            EXPECT_EQ(r.notes[i].start, (i - 1) * step);
            EXPECT_EQ(r.notes[i].length, gate);
        }
        EXPECT_EQ(keys, c.keys);
        ASSERT_TRUE(r.selection);
        std::vector<std::size_t> arpeggio;
        for (std::size_t i = 1; i < r.notes.size(); ++i)
            arpeggio.push_back(i);
        EXPECT_EQ(*r.selection, arpeggio) << "only the arpeggio is selected";
    }
}

TEST(NoteTransforms, ArpeggiateRandomIsRepeatableAndStaysInTheChord) {
    const std::vector<Note> chord{ note(0, 60, 4 * k_beat), note(0, 64, 4 * k_beat), note(0, 67, 4 * k_beat) };
    const ArpeggiateFields fields{ .step = 0.25, .seed = 5, .pattern = ArpeggioPattern::Random };
    const TransformResult a = one_clip(chord, fields);
    EXPECT_EQ(a.notes, one_clip(chord, fields).notes);
    ASSERT_EQ(a.notes.size(), 16u);
    std::set<int> keys;
    for (const Note& n : a.notes)
        keys.insert(n.key);
    EXPECT_TRUE(std::includes(std::set<int>{ 60, 64, 67 }.begin(), std::set<int>{ 60, 64, 67 }.end(), keys.begin(),
                              keys.end()));
    EXPECT_GT(keys.size(), 1u);
}

// Arpeggiate writes more notes than it reads and makes room for them ahead:
// the room is foreseen from the notes each clip read, so a result holds
// about what it keeps, not dozens of times more, whether the clips' notes
// are all arpeggiated or some stay as they are.
TEST(NoteTransforms, ArpeggiateMakesRoomForAboutWhatItWrites) {
    struct Case {
        const char* name;
        bool skip_first_of_each_clip;
    };
    const Case cases[] = { { "every note a target", false }, { "the first note of each clip left out", true } };
    constexpr std::size_t clips = 8;
    constexpr std::size_t chords = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransformPreview p;
        for (std::size_t clip = 0; clip < clips; ++clip)
            for (std::size_t i = 0; i < 3 * chords; ++i) {
                if (!c.skip_first_of_each_clip || i != 0)
                    p.targets.push_back(p.notes.size());
                p.notes.push_back(note((clip * chords + i / 3) * k_beat, static_cast<std::uint8_t>(60 + 4 * (i % 3)), k_beat));
                p.clip_indexes.push_back(clip);
            }
        p.params = ArpeggiateFields{ .step = 0.25, .pattern = ArpeggioPattern::UpAndDown };
        const TransformResult r = apply_note_transform(p, k_tempo, k_no_scale);
        ASSERT_TRUE(r.selection.has_value());
        ASSERT_GE(r.notes.size(), clips * chords * 4 - clips);
        EXPECT_LE(r.notes.capacity(), r.notes.size() + r.notes.size() / 8);
        EXPECT_LE(r.clip_indexes.capacity(), r.notes.size() + r.notes.size() / 8);
        EXPECT_LE(r.selection->capacity(), r.selection->size() + r.selection->size() / 8);
    }
}

// A clip whose every note is arpeggiated is written many notes at a time,
// across its chords; one with a note left out goes chord by chord. Both
// must write the same arpeggio: hundreds of notes (so more than one block,
// the last ending inside a group), varied keys, lengths, channels, chances
// and mutes; a last chord past 2^51 samples, which leaves the block
// holding it to be written note by note; steps of 2^-10 beats from whole
// seconds, whose every eighth start lies half way between two samples;
// hundreds of chords of a few steps each, one of them across two blocks;
// chords held until the next begins, a few of them (at every place in a
// group of eight) ending early. Chords whose notes start together with
// their keys rising are found eight notes at a time: those too, in every
// pattern that takes them, a clip of a whole number of eights among them,
// under an offset and another tempo, chords of up to twelve keys, a last
// chord past 2^51 samples, runs of chords alike (as many keys and steps)
// of 1, 2, 4 and 8 steps, broken by a chord of another length or size at
// every place in a group of eight, and beside them chords whose notes start
// apart, which are found note by note.
TEST(NoteTransforms, ArpeggiateWritesAWholeClipAsItDoesChordByChord) {
    const TempoContext later{ TempoMap::constant(4, 4, 97.3), 1234567, 44100 };
    struct Case {
        const char* name;
        ArpeggiateFields fields;
        std::uint64_t spacing;
        std::uint64_t length;
        bool far_chord;
        std::size_t chords = 45;
        bool held = false;
        bool rising = false;
        std::uint64_t spread = 0; ///< samples between a chord's notes' starts
        const TempoContext* tempo = &k_tempo;
        std::size_t most_keys = 4; ///< chord c holds 1 + c % most_keys notes
        std::size_t run = 0;       ///< else 1 + (c / run) % most_keys, every 37th chord twice as long
    };
    const Case cases[] = {
        { "every chord within 2^51 samples",
          { .step = 0.125, .gate = 0.7, .octaves = 2, .pattern = ArpeggioPattern::UpAndDown }, 2 * k_beat, k_beat,
          false },
        { "a last chord past 2^51 samples",
          { .step = 0.125, .gate = 0.7, .octaves = 2, .pattern = ArpeggioPattern::UpAndDown }, 2 * k_beat, k_beat,
          true },
        { "starts half way between samples", { .step = 0x1p-10, .gate = 0.5, .pattern = ArpeggioPattern::Up },
          k_rate, 480, false },
        { "short chords", { .step = 0.25, .pattern = ArpeggioPattern::UpAndDown }, 2 * k_beat, 5 * k_beat / 8, false,
          300 },
        { "held chords", { .step = 0.25, .pattern = ArpeggioPattern::Up }, 2 * k_beat, 2 * k_beat, false, 90, true },
        { "rising keys, up and down", { .step = 0.25, .pattern = ArpeggioPattern::UpAndDown }, 2 * k_beat,
          5 * k_beat / 8, false, 300, false, true },
        { "rising keys, down, 760 notes", { .step = 0.25, .pattern = ArpeggioPattern::Down }, 2 * k_beat,
          5 * k_beat / 8, false, 304, false, true },
        { "rising keys, up, offset and another tempo", { .step = 0.2, .gate = 0.6, .pattern = ArpeggioPattern::Up },
          2 * k_beat, 5 * k_beat / 8, false, 300, false, true, 0, &later },
        { "rising keys, held chords", { .step = 0.25, .pattern = ArpeggioPattern::Up }, 2 * k_beat, 2 * k_beat, false,
          90, true, true },
        { "keys in any order, as played", { .step = 0.25, .pattern = ArpeggioPattern::AsPlayed }, 2 * k_beat,
          5 * k_beat / 8, false, 300 },
        { "rising keys starting apart", { .step = 0.25, .pattern = ArpeggioPattern::UpAndDown }, 2 * k_beat,
          5 * k_beat / 8, false, 300, false, true, 7 },
        { "rising keys, chords of up to twelve", { .step = 0.25, .pattern = ArpeggioPattern::UpAndDown }, 2 * k_beat,
          5 * k_beat / 8, false, 200, false, true, 0, &k_tempo, 12 },
        { "rising keys, a last chord past 2^51 samples",
          { .step = 0.125, .gate = 0.7, .pattern = ArpeggioPattern::Down }, 2 * k_beat, k_beat, true, 150, false,
          true },
        { "runs of chords alike, four steps, up and down", { .step = 0.25, .pattern = ArpeggioPattern::UpAndDown },
          2 * k_beat, k_beat, false, 300, false, true, 0, &k_tempo, 4, 13 },
        { "runs of chords alike, one step, up", { .step = 1.0, .pattern = ArpeggioPattern::Up }, 2 * k_beat, k_beat,
          false, 700, false, true, 0, &k_tempo, 3, 21 },
        { "runs of chords alike, two steps, down", { .step = 0.5, .gate = 0.6, .pattern = ArpeggioPattern::Down },
          2 * k_beat, k_beat, false, 400, false, true, 0, &k_tempo, 5, 9 },
        { "runs of chords alike, eight steps, up and down",
          { .step = 0.125, .pattern = ArpeggioPattern::UpAndDown }, 2 * k_beat, k_beat, false, 200, false, true, 0,
          &k_tempo, 6, 11 },
        { "runs of chords alike, held, as played", { .step = 0.25, .pattern = ArpeggioPattern::AsPlayed }, k_beat,
          k_beat, false, 300, true, false, 0, &k_tempo, 5, 17 },
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        const ArpeggiateFields& fields = t.fields;
        const bool far_chord = t.far_chord;
        std::vector<Note> notes;
        for (std::size_t c = 0; c < t.chords; ++c)
            for (std::size_t i = 0; i < 1 + (t.run == 0 ? c : c / t.run) % t.most_keys; ++i)
                notes.push_back(Note{ .start = c * t.spacing + i * t.spread,
                                      .length = t.run != 0  ? (c % 37 == 36 ? 2 * t.length : t.length)
                                                : !t.held     ? t.length + (c * 977 + i * 131) % t.length
                                                : c % 11 == 7 ? t.length / 2
                                                              : t.length,
                                      .key = static_cast<std::uint8_t>(t.rising ? 40 + (c * 7) % 50 + i * 3
                                                                                : 40 + (c * 7 + i * 5) % 50),
                                      .velocity = static_cast<std::uint8_t>(1 + (c * 13 + i) % 127),
                                      .channel = static_cast<std::uint8_t>(c % 16),
                                      .probability = static_cast<std::uint8_t>(c % 101),
                                      .muted = c % 3 == 0 });
        if (far_chord)
            notes.push_back(note((std::uint64_t{ 1 } << 51) + 5, 61, 3 * k_beat));
        const TransformResult whole = one_clip(notes, fields, {}, k_no_scale, *t.tempo);
        // The same with one more note among them, not a target.
        std::vector<Note> with_kept = notes;
        with_kept.insert(with_kept.begin(), note(3, 30));
        std::vector<std::size_t> targets = all_of(with_kept.size());
        targets.erase(targets.begin());
        const TransformResult by_chord = one_clip(with_kept, fields, targets, k_no_scale, *t.tempo);
        ASSERT_GT(whole.notes.size(), 512u);
        ASSERT_EQ(by_chord.notes.size(), whole.notes.size() + 1);
        for (std::size_t k = 0; k < whole.notes.size(); ++k) {
            const Note& written = by_chord.notes[k + 1];
            ASSERT_EQ(written, whole.notes[k]) << "note " << k;
        }
    }
}

// A whole clip's chords that come with their keys in order, in one octave,
// skip the sort; any other goes through it. Either way a chord plays in the
// order of its keys, velocity breaking ties, and the chord after it is
// played as its own: a chord with descending or equal keys, one already in
// order, octaves 0 and 2, then an ordered two-key chord.
TEST(NoteTransforms, ArpeggiateOrdersAWholeClipsChordsByKeyThenVelocity) {
    using KeyAndVelocity = std::pair<int, int>;
    struct Case {
        const char* name;
        ArpeggioPattern pattern;
        std::uint8_t octaves;
        std::vector<KeyAndVelocity> chord;
        std::vector<KeyAndVelocity> played; ///< the chord's four steps, then the next chord's
    };
    const std::vector<KeyAndVelocity> descending{ { 67, 100 }, { 64, 100 }, { 60, 100 } };
    const std::vector<KeyAndVelocity> tied{ { 60, 90 }, { 60, 80 }, { 64, 100 } };
    const std::vector<KeyAndVelocity> ordered{ { 60, 80 }, { 60, 90 }, { 64, 100 } };
    const std::vector<KeyAndVelocity> ascending{ { 60, 100 }, { 64, 100 }, { 67, 100 } };
    const KeyAndVelocity low{ 60, 100 };
    const KeyAndVelocity high{ 64, 100 };
    const Case cases[] = {
        { "descending keys, up", ArpeggioPattern::Up, 1, descending,
          { { 60, 100 }, { 64, 100 }, { 67, 100 }, { 60, 100 }, low, high, low, high } },
        { "descending keys, up and down", ArpeggioPattern::UpAndDown, 1, descending,
          { { 60, 100 }, { 64, 100 }, { 67, 100 }, { 64, 100 }, low, high, low, high } },
        { "descending keys, down", ArpeggioPattern::Down, 1, descending,
          { { 67, 100 }, { 64, 100 }, { 60, 100 }, { 67, 100 }, high, low, high, low } },
        { "descending keys, as played", ArpeggioPattern::AsPlayed, 1, descending,
          { { 67, 100 }, { 64, 100 }, { 60, 100 }, { 67, 100 }, low, high, low, high } },
        { "equal keys, up", ArpeggioPattern::Up, 1, tied,
          { { 60, 80 }, { 60, 90 }, { 64, 100 }, { 60, 80 }, low, high, low, high } },
        { "equal keys, down", ArpeggioPattern::Down, 1, tied,
          { { 64, 100 }, { 60, 90 }, { 60, 80 }, { 64, 100 }, high, low, high, low } },
        { "equal keys in order, up and down", ArpeggioPattern::UpAndDown, 1, ordered,
          { { 60, 80 }, { 60, 90 }, { 64, 100 }, { 60, 90 }, low, high, low, high } },
        { "equal keys and velocities, up and down", ArpeggioPattern::UpAndDown, 1,
          { { 62, 70 }, { 62, 70 }, { 65, 70 } }, { { 62, 70 }, { 62, 70 }, { 65, 70 }, { 62, 70 }, low, high, low, high } },
        { "octaves 0 act as 1, down", ArpeggioPattern::Down, 0, ascending,
          { { 67, 100 }, { 64, 100 }, { 60, 100 }, { 67, 100 }, high, low, high, low } },
        { "two octaves, descending keys, up", ArpeggioPattern::Up, 2, descending,
          { { 60, 100 }, { 64, 100 }, { 67, 100 }, { 72, 100 }, low, high, { 72, 100 }, { 76, 100 } } },
    };
    const std::uint64_t step = beats(0.25);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Note> notes;
        for (const auto& [key, velocity] : c.chord)
            notes.push_back(note(0, static_cast<std::uint8_t>(key), k_beat, static_cast<std::uint8_t>(velocity)));
        notes.push_back(note(2 * k_beat, 60, k_beat));
        notes.push_back(note(2 * k_beat, 64, k_beat));
        const TransformResult r =
            one_clip(notes, ArpeggiateFields{ .step = 0.25, .octaves = c.octaves, .pattern = c.pattern });
        ASSERT_EQ(r.notes.size(), c.played.size());
        std::vector<KeyAndVelocity> played;
        for (std::size_t i = 0; i < r.notes.size(); ++i) {
            played.emplace_back(r.notes[i].key, r.notes[i].velocity);
            EXPECT_EQ(r.notes[i].start, (i < 4 ? 0 : 2 * k_beat) + (i % 4) * step) << "note " << i;
            EXPECT_EQ(r.notes[i].length, beats(0.25 * 0.8)) << "note " << i;
        }
        EXPECT_EQ(played, c.played);
    }
}

// Exact outputs of a small real case, so that a faster frame or a faster
// transformation is proven to give the same notes: a tempo change inside
// the chords, an offset, 44100 Hz, two clips, targets that skip notes and
// run out of order.
struct PinCase {
    const char* name;
    TransformParams params;
    std::vector<std::size_t> targets;
    std::vector<Note> notes;
    std::vector<std::size_t> clips;
    std::vector<std::size_t> selection;
    std::vector<NotePlacement> placements;
};

TransformResult pinned_run(const PinCase& c) {
    TransformPreview p;
    // 120 bpm, 90 from beat 2, 150 from beat 5; 22050 samples a beat at first.
    p.notes = {
        Note{ 100, 20, 60, 126, 0, 100, false },  Note{ 33075, 11025, 64, 2, 0, 100, false },
        Note{ 33075, 30000, 67, 90, 3, 60, true }, Note{ 33000, 44100, 60, 80, 1, 70, false },
        Note{ 90000, 5000, 72, 100, 0, 100, false }, Note{ 120000, 400, 48, 64, 0, 100, false },
        Note{ 0, 22050, 62, 100, 0, 100, false },  Note{ 200, 22050, 69, 50, 0, 100, false },
        Note{ 50000, 70000, 55, 40, 2, 90, false }, Note{ 50100, 3000, 59, 110, 0, 100, false },
    };
    p.clip_indexes = { 0, 0, 0, 0, 0, 0, 1, 1, 1, 1 };
    p.targets = c.targets;
    p.params = c.params;
    const TempoContext tempo{ TempoMap({ { 0.0, 120.0 }, { 2.0, 90.0 }, { 5.0, 150.0 } }, {}), 3000, 44100 };
    return apply_note_transform(p, tempo, k_no_scale);
}

TEST(NoteTransforms, HumanizeAndArpeggiateGiveTheseExactNotes) {
    const PinCase cases[] = {
        { "humanize", HumanizeFields{ .seed = 7, .timing_ms = 15, .velocity = 30, .length = 0.5 },
          { 0, 1, 2, 3, 5, 6, 8, 9 },
          {
              Note{ 0, 28, 60, 103, 0, 100, false }, Note{ 33358, 10898, 64, 12, 0, 100, false },
              Note{ 32494, 26030, 67, 71, 3, 60, true }, Note{ 32446, 28491, 60, 104, 1, 70, false },
              Note{ 90000, 5000, 72, 100, 0, 100, false }, Note{ 119905, 351, 48, 66, 0, 100, false },
              Note{ 0, 30955, 62, 77, 0, 100, false }, Note{ 200, 22050, 69, 50, 0, 100, false },
              Note{ 50283, 69196, 55, 50, 2, 90, false }, Note{ 49519, 2603, 59, 91, 0, 100, false },
          },
          { 0, 0, 0, 0, 0, 0, 1, 1, 1, 1 },
          { 0, 1, 2, 3, 5, 6, 8, 9 },
          { { true, 0 }, { true, 1 }, { true, 2 }, { true, 3 }, { true, 4 }, { true, 5 }, { true, 6 }, { true, 7 }, { true, 8 }, { true, 9 } } },
        { "arpeggiate up and down over two octaves", ArpeggiateFields{ .step = 1.0 / 3.0, .gate = 0.5, .octaves = 2,
                                                                       .pattern = ArpeggioPattern::UpAndDown },
          { 3, 1, 2, 0, 4, 9, 8, 7 },
          {
              Note{ 120000, 400, 48, 64, 0, 100, false }, Note{ 100, 3675, 60, 126, 0, 100, false },
              Note{ 33000, 3675, 60, 80, 1, 70, false }, Note{ 40350, 4650, 64, 2, 1, 70, false },
              Note{ 49900, 4900, 67, 90, 1, 70, false }, Note{ 59700, 4900, 72, 80, 1, 70, false },
              Note{ 69500, 4900, 76, 2, 1, 70, false }, Note{ 90000, 4900, 72, 100, 0, 100, false },
              Note{ 0, 22050, 62, 100, 0, 100, false }, Note{ 200, 3675, 69, 50, 0, 100, false },
              Note{ 7550, 3675, 81, 50, 0, 100, false }, Note{ 14900, 3675, 69, 50, 0, 100, false },
              Note{ 50000, 4900, 55, 40, 2, 90, false }, Note{ 59800, 4900, 59, 110, 2, 90, false },
              Note{ 69600, 4900, 67, 40, 2, 90, false }, Note{ 79400, 4900, 71, 110, 2, 90, false },
              Note{ 89200, 4900, 67, 40, 2, 90, false }, Note{ 99000, 4900, 59, 110, 2, 90, false },
              Note{ 108800, 4900, 55, 40, 2, 90, false },
          },
          { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 },
          { 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18 },
          { { true, 0 }, { true, 1 }, { true, 2 }, { true, 3 }, { true, 4 }, { true, 5 }, { true, 8 }, { true, 9 }, { true, 10 }, { true, 11 } } },
        { "arpeggiate at random", ArpeggiateFields{ .step = 0.25, .gate = 1.0, .seed = 11, .pattern = ArpeggioPattern::Random },
          { 1, 2, 3, 8, 9 },
          {
              Note{ 100, 20, 60, 126, 0, 100, false }, Note{ 90000, 5000, 72, 100, 0, 100, false },
              Note{ 120000, 400, 48, 64, 0, 100, false }, Note{ 33000, 5513, 60, 80, 1, 70, false },
              Note{ 38513, 6487, 60, 80, 1, 70, false }, Note{ 45000, 7350, 60, 80, 1, 70, false },
              Note{ 52350, 7350, 67, 90, 1, 70, false }, Note{ 59700, 7350, 64, 2, 1, 70, false },
              Note{ 67050, 7350, 60, 80, 1, 70, false }, Note{ 0, 22050, 62, 100, 0, 100, false },
              Note{ 200, 22050, 69, 50, 0, 100, false }, Note{ 50000, 7350, 55, 40, 2, 90, false },
              Note{ 57350, 7350, 55, 40, 2, 90, false }, Note{ 64700, 7350, 55, 40, 2, 90, false },
              Note{ 72050, 7350, 59, 110, 2, 90, false }, Note{ 79400, 7350, 55, 40, 2, 90, false },
              Note{ 86750, 7350, 55, 40, 2, 90, false }, Note{ 94100, 7350, 55, 40, 2, 90, false },
              Note{ 101450, 7350, 59, 110, 2, 90, false }, Note{ 108800, 7350, 59, 110, 2, 90, false },
              Note{ 116150, 7350, 59, 110, 2, 90, false },
          },
          { 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 },
          { 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 },
          { { true, 0 }, { true, 1 }, { true, 2 }, { true, 3 }, { true, 4 }, { true, 5 }, { true, 9 }, { true, 10 }, { true, 11 }, { true, 12 } } },
    };
    for (const PinCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TransformResult r = pinned_run(c);
        EXPECT_EQ(r.notes, c.notes);
        EXPECT_EQ(r.clip_indexes, c.clips);
        ASSERT_TRUE(r.selection);
        EXPECT_EQ(*r.selection, c.selection);
        EXPECT_EQ(r.placements, c.placements);
    }
}

TEST(NoteTransforms, TheirRoundingAndTempoWalkGiveTheLibrarysValues) {
    // Bit for bit, sign of zero included, where a hand-made rounding goes
    // wrong, and on a sweep of quarters and large values.
    std::vector<double> values{ 0.0,
                                0.5,
                                0.49999999999999994,
                                1.5,
                                2.5,
                                0.3,
                                4503599627370495.5,
                                4503599627370496.0,
                                9007199254740993.0,
                                1e300,
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::quiet_NaN() };
    for (int k = -2000; k <= 2000; ++k)
        values.push_back(k / 4.0 + (k % 3) * 1e-9);
    for (int e = 0; e < 64; ++e)
        values.push_back(std::ldexp(1.0, e) + 0.5);
    const std::size_t count = values.size();
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(-values[i]);
    for (double x : values) {
        const double ours = round_half_away_inline(x);
        const double theirs = std::round(x);
        ASSERT_TRUE(std::isnan(theirs) ? std::isnan(ours) : ours == theirs) << x;
        ASSERT_EQ(std::signbit(ours), std::signbit(theirs)) << x;
    }

    // The walk keeps its tempo from one beat to the next: forwards, back,
    // across several changes at once, onto a change's own beat.
    const TempoMap map({ { 0.0, 120.0 }, { 2.0, 90.0 }, { 5.0, 150.0 }, { 5.5, 61.0 } }, {});
    BeatToSample walk(map, 44100);
    const double beats_in_order[] = { 0.0, 0.3, 1.999, 2.0, 4.7, 5.25, 9.0, 5.5, 5.49, 2.0, 1.0, 7.0, 0.0, 1e9 };
    for (double b : beats_in_order)
        EXPECT_EQ(walk(b), map.beat_to_sample(44100, b)) << b;
    for (int i = 0; i < 400; ++i) {
        const double b = (i % 2 == 0 ? i : 400 - i) / 37.0;
        ASSERT_EQ(walk(b), map.beat_to_sample(44100, b)) << b;
    }
}

TEST(NoteTransforms, HarmonizeAndChordsFromNotesAddSelectedVoices) {
    struct Case {
        const char* name;
        TransformParams params;
        ScaleSetting scale;
        std::vector<int> keys;
        std::vector<std::size_t> selected;
    };
    const Case cases[] = {
        { "a third above, held at the top", HarmonizeFields{ 3 }, k_no_scale, { 60, 126, 127, 63, 127 }, { 0, 1, 2, 3, 4 } },
        { "two degrees in the scale", HarmonizeFields{ 2 }, k_c_major, { 60, 126, 127, 64, 127 }, { 0, 1, 2, 3, 4 } },
        { "without a scale a major triad on each note", ChordsFromNotesFields{}, k_no_scale,
          { 60, 126, 127, 64, 67 }, { 0, 1, 2, 3, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 127 has no voice above it; 126, out of C major, is snapped to 125
        // before it moves, so its voice is 127.
        const TransformResult r =
            one_clip({ note(0, 60), note(0, 126), note(0, 127) }, c.params, std::nullopt, c.scale);
        EXPECT_EQ(keys_of(r.notes), c.keys);
        EXPECT_EQ(*r.selection, c.selected);
    }

    const TransformResult in_scale =
        one_clip({ note(0, 62) }, ChordsFromNotesFields{ .size = 4 }, std::nullopt, k_c_major);
    EXPECT_EQ(keys_of(in_scale.notes), (std::vector<int>{ 62, 65, 69, 72 })) << "D minor seventh in C major";
}

TEST(NoteTransforms, VariationMovesByOneGridStepOrTwoOrFourSemitones) {
    const std::vector<Note> notes{ note(4 * k_beat, 60), note(8 * k_beat, 64), note(12 * k_beat, 67) };
    const VariationFields rhythm{ .rhythm = 1.0, .melody = 0.0, .grid = 0.5, .seed = 3 };
    const TransformResult moved = one_clip(notes, rhythm);
    EXPECT_EQ(moved.notes, one_clip(notes, rhythm).notes);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(moved.notes[i].key, notes[i].key);
        const std::uint64_t distance = moved.notes[i].start > notes[i].start ? moved.notes[i].start - notes[i].start
                                                                              : notes[i].start - moved.notes[i].start;
        EXPECT_EQ(distance, beats(0.5));
    }

    const TransformResult sung = one_clip(notes, VariationFields{ .rhythm = 0.0, .melody = 1.0, .seed = 3 });
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(sung.notes[i].start, notes[i].start);
        const int step = std::abs(sung.notes[i].key - notes[i].key);
        EXPECT_TRUE(step == 2 || step == 4) << step;
    }
    const TransformResult early = one_clip({ note(0, 60) }, VariationFields{ .rhythm = 1.0, .melody = 0.0, .seed = 1 });
    EXPECT_EQ(early.notes[0].start, 0u) << "never before the start";
}

TEST(NoteTransforms, RandomizeVelocitiesAndChances) {
    std::vector<Note> notes;
    for (std::uint64_t i = 0; i < 40; ++i)
        notes.push_back(note(i * 1000, 60, 500, 64));
    const TransformResult only_velocity = one_clip(notes, RandomizeFields{ .lowest_chance = 100, .seed = 4 });
    bool changed = false;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        Note n = only_velocity.notes[i];
        changed = changed || n.velocity != 64;
        EXPECT_GE(n.velocity, 64 - 20);
        EXPECT_LE(n.velocity, 64 + 20);
        n.velocity = 64;
        EXPECT_EQ(n, notes[i]);
    }
    EXPECT_TRUE(changed);

    const TransformResult chances = one_clip(notes, RandomizeFields{ .lowest_chance = 50, .seed = 4 });
    std::set<int> drawn;
    for (const Note& n : chances.notes) {
        EXPECT_GE(n.probability, 50);
        EXPECT_LE(n.probability, 100);
        drawn.insert(n.probability);
    }
    EXPECT_GT(drawn.size(), 5u);
}

TEST(NoteTransforms, VelocityShapesAndStretch) {
    const TransformResult together = one_clip({ note(0, 60, 100, 10), note(0, 64, 100, 90) },
                                              VelocityShapeFields{ .from = 70, .to = 120, .curve = 2, .contrast = 1.5 });
    EXPECT_EQ(together.notes[0].velocity, 70);
    EXPECT_EQ(together.notes[1].velocity, 70);

    const TransformResult ramp = one_clip({ note(0, 60), note(k_beat, 60), note(2 * k_beat, 60) },
                                          VelocityShapeFields{ .from = 50, .to = 120, .curve = 1, .contrast = 1 });
    EXPECT_EQ(ramp.notes[1].velocity, 85);
    EXPECT_EQ(ramp.notes[2].velocity, 120);

    std::vector<Note> shaped{ note(0, 60, 100, 40), note(10, 60, 100, 80), note(20, 60, 100, 127) };
    shape_velocities(shaped, std::vector<std::size_t>{ 0, 1, 9 }, { VelocityShapeMode::Contrast, 0, 0, 3.0 });
    EXPECT_EQ(shaped[0].velocity, 1) << "held at 1";
    EXPECT_EQ(shaped[1].velocity, 120);
    EXPECT_EQ(shaped[2].velocity, 127) << "not a target";
    shape_velocities(shaped, std::vector<std::size_t>{ 1, 2 }, { VelocityShapeMode::Set, 33, 0, 1.0 });
    EXPECT_EQ(shaped[1].velocity, 33);
    EXPECT_EQ(shaped[2].velocity, 33);

    const TransformResult stretched =
        one_clip({ note(1000, 60, 100), note(3000, 60, 20), note(7000, 60, 20) }, StretchFields{ .factor = 0.5 },
                 std::vector<std::size_t>{ 0, 1 });
    EXPECT_EQ(starts_of(stretched.notes), (std::vector<std::uint64_t>{ 1000, 2000, 7000 }));
    EXPECT_EQ(stretched.notes[0].length, 50u);
    EXPECT_EQ(stretched.notes[1].length, 16u);
}

TEST(NoteTransforms, ChordsGroupByTheirFirstNoteInTargetOrder) {
    const std::vector<Note> notes{ note(100, 67), note(0, 60), note(100, 64), note(140, 72), note(300, 48) };
    EXPECT_EQ(group_into_chords(notes, std::vector<std::size_t>{ 0, 1, 2, 3, 4, 12 }, 100),
              (std::vector<std::vector<std::size_t>>{ { 1, 0, 2 }, { 3 }, { 4 } }));
    EXPECT_TRUE(group_into_chords(notes, std::vector<std::size_t>{ 9 }, 100).empty());
}

TEST(NoteTransforms, NamesHelpsAndDefaults) {
    std::set<std::string_view> names;
    std::set<std::string_view> helps;
    for (std::size_t k = 0; k < k_transform_kind_count; ++k) {
        const auto kind = static_cast<TransformKind>(k);
        names.insert(transform_name(kind));
        helps.insert(transform_help(kind));
        const TransformParams params = default_transform_params(kind, 0.5);
        EXPECT_EQ(transform_kind(params), kind);
    }
    EXPECT_EQ(names.size(), k_transform_kind_count);
    EXPECT_EQ(helps.size(), k_transform_kind_count);
    EXPECT_EQ(transform_name(static_cast<TransformKind>(10)), "Quantize");
    EXPECT_EQ(transform_help(static_cast<TransformKind>(200)), "To the grid, with a strength and a swing");
    EXPECT_EQ(std::get<ArpeggiateFields>(default_transform_params(TransformKind::Arpeggiate, 0.5)).step, 0.5);
    EXPECT_EQ(std::get<QuantizeFields>(default_transform_params(static_cast<TransformKind>(42), 0.25)).grid, 0.25);

    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    EXPECT_EQ(transform_name(TransformKind::Quantize), "Quantifier");
    EXPECT_EQ(transform_help(TransformKind::Stretch), "Plus long ou plus court, depuis la première note");
    EXPECT_EQ(transform_name(TransformKind::Variation), "Variation");
    editors::set_language(editors::InterfaceLanguage::English);

    EXPECT_EQ(transform_grid_step(0), 1.0);
    EXPECT_EQ(quantize_grid_beats(0), 4.0);
    EXPECT_EQ(transform_grid_step(7), 1.0 / 3.0);
    EXPECT_EQ(quantize_grid_beats(3), 0.5);
}

} // namespace
} // namespace orvella::ui
