// The rhythm library: the table's rows and their parts, the notes and bar
// values a rhythm becomes, and a rhythm written over a pattern of a real
// document with its undo step.

#include "orvella/ui/effect_windows/drums/rhythm_library.hpp"

#include "effect_windows/drums/drum_test_notes.hpp"
#include "support/document_fixture.hpp"

#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace orvella::ui::drums {
namespace {

using namespace test;

// Bars of groove and variation of every row, in table order.
constexpr std::string_view k_listed_bars =
    "22 22 22 22 22 22 22 22 22 22 22 22 22 22 12 22 22 22 12 22 12 11 11 11 11 11 11 11 11 11 11 11 11 11 12 22 22 "
    "12 22 12 22 22 12 22 22 22 22 22 11 22 22 11 11 11 11 11 11 11 11 22 11 11 22 22 11 22 12 22 22 11 11 11 11 11 "
    "22 11 12 11 12 22 12 11 12 11 11 11 11 22 22 22 22 22 11 ";

// Walks the table once, checking each row against its genre's place, the swing range and the
// listed bar counts, then spot-checks rows by index. Adding, removing or moving a row means
// changing the 93, k_listed_bars and the indices below together.
TEST(RhythmLibrary, EveryRowKeepsItsGenreItsPlaceAndItsPartLengths) {
    ASSERT_EQ(RHYTHMS.size(), 93u);
    std::size_t genre = 0;
    for (std::size_t i = 0; i < RHYTHMS.size(); ++i) {
        const Rhythm& r = RHYTHMS[i];
        SCOPED_TRACE(r.name);
        // The cursor only moves forward. A row whose genre is unknown, or returns after another
        // genre has begun, runs it off the end and fails the assertion below.
        while (genre < RHYTHM_GENRES.size() && RHYTHM_GENRES[genre] != r.genre)
            ++genre;
        ASSERT_LT(genre, RHYTHM_GENRES.size()) << "grouped in the genres' order";
        EXPECT_GE(r.swing, 50.0f);
        EXPECT_LE(r.swing, 66.0f);
        // Each row takes three characters of k_listed_bars: groove digit, variation digit, space.
        // Deep house, row 22, reads characters 66 and 67, both '1'.
        EXPECT_EQ(part_bars(r.groove), static_cast<std::uint64_t>(k_listed_bars[3 * i] - '0'));
        EXPECT_EQ(part_bars(r.variation), static_cast<std::uint64_t>(k_listed_bars[3 * i + 1] - '0'));
        EXPECT_EQ(part_bars(r.fill), 1u);
        // The set starts empty for every part, so a voice may recur in another part of the same
        // rhythm but not twice within one.
        for (const RhythmPart* part : { &r.groove, &r.variation, &r.fill }) {
            const auto lines = part_lines(*part);
            EXPECT_GE(lines.size(), 2u);
            EXPECT_LE(lines.size(), 6u);
            std::set<std::string_view> voices;
            for (const RhythmLine& line : lines) {
                EXPECT_TRUE(drum_voice_by_id(line.voice)) << line.voice;
                EXPECT_TRUE(voices.insert(line.voice).second) << "once a part: " << line.voice;
                EXPECT_TRUE(line.steps.size() == 16 || line.steps.size() == 32) << line.steps;
                // Rows of the table may use these six characters only. The flam 'f', which
                // rhythm_notes also turns into notes, would fail here.
                EXPECT_EQ(line.steps.find_first_not_of(".xXort"), std::string_view::npos) << line.steps;
            }
        }
    }

    // Names come out in table order, so back() is the genre's last row. Hip-hop's eight rows are 0
    // to 7, which makes RHYTHMS[7] "Old school".
    const auto names_of = [](std::string_view genre) {
        std::vector<std::string_view> out;
        for (const Rhythm& r : RHYTHMS)
            if (r.genre == genre)
                out.push_back(r.name);
        return out;
    };
    EXPECT_EQ(RHYTHMS[0].name, "Boom bap");
    EXPECT_EQ(RHYTHMS[0].genre, "Hip-hop");
    EXPECT_EQ(RHYTHMS[0].bpm, 90u);
    EXPECT_EQ(RHYTHMS[0].swing, 58.0f);
    EXPECT_EQ(RHYTHMS[92].name, "Chillwave");
    EXPECT_EQ(names_of("Hip-hop").size(), 8u);
    EXPECT_EQ(names_of("Hip-hop").back(), "Old school");
    EXPECT_EQ(RHYTHMS[7].bpm, 98u);
    EXPECT_EQ(names_of("Synthwave and 80s").size(), 5u);
    EXPECT_EQ(find_rhythm("Deep house"), 22u);
    EXPECT_FALSE(find_rhythm("deep house")) << "exact, untranslated";
}

/** A rhythm of one-line parts, straight unless said. */
Rhythm one_line(std::string_view groove, float swing = 50.0f) {
    // Each part sounds a voice of its own: kick in the groove, snare in the variation, clap in the
    // fill. The key of a note therefore tells which part its bar was taken from.
    Rhythm r{ "Test", "Rock", {}, {}, {}, 120, swing };
    r.groove[0] = { "kick", groove };
    // A silent line writes no notes, so all the notes of a groove bar come from the steps the
    // caller passes.
    r.groove[1] = { "snare", "................" };
    r.variation[0] = { "snare", "x..............." };
    r.fill[0] = { "clap", "x..............." };
    return r;
}

TEST(RhythmLibrary, StepCharactersWriteTheirHitsHalfAStepLong) {
    struct Case {
        char c;
        std::vector<std::pair<std::uint64_t, std::uint8_t>> hits; // start, velocity
    };
    // A step is 6000 long, so the second hit of 'r' falls at half a step, 3000, and those of 't'
    // at thirds, 2000 and 4000. Each hit still lasts 3000. An unknown character counts as a rest.
    const Case cases[] = {
        { 'X', { { 0, 120 } } },
        { 'x', { { 0, 95 } } },
        { 'o', { { 0, 55 } } },
        { 'r', { { 0, 85 }, { 3000, 70 } } },
        { 't', { { 0, 85 }, { 2000, 65 }, { 4000, 75 } } },
        { '.', {} },
        { '?', {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        const std::string steps = std::string(1, c.c) + "...............";
        // One bar is asked for, and the first bar is the groove, so neither the variation's snare
        // nor the fill's clap can appear among the notes.
        const RhythmNotes made = rhythm_notes(one_line(steps), 1, k_step);
        std::vector<std::pair<std::uint64_t, std::uint8_t>> hits;
        for (const Note& n : made.notes) {
            EXPECT_EQ(n.key, k_kick);
            EXPECT_EQ(n.length, 3000u);
            EXPECT_EQ(n.channel, k_drum_channel);
            hits.emplace_back(n.start, n.velocity);
        }
        EXPECT_EQ(hits, c.hits);
    }
    // A flam's grace note before the pattern's start is left out; later ones lead by 0.15 step.
    const RhythmNotes flams = rhythm_notes(one_line("f.......f......."), 1, k_step);
    ASSERT_EQ(flams.notes.size(), 3u);
    EXPECT_EQ(flams.notes[1].start, 8 * 6000u - 900u);
    EXPECT_EQ(flams.notes[1].velocity, 55);
}

TEST(RhythmLibrary, BarsPlayGrooveGrooveVariationFillAndTheSwingMovesOddSteps) {
    const Rhythm& boom = RHYTHMS[*find_rhythm("Boom bap")];
    // A two-bar groove takes values 0 and 1 and its variation starts at 3, while the fill takes
    // the fourth bar. Deep house has a one-bar groove, so bar value 0 plays twice and its
    // variation is 1.
    EXPECT_EQ(rhythm_notes(boom, 4, k_step).variations, (std::vector<std::uint8_t>{ 0, 1, 3, VARIATION_FILL }));
    const Rhythm& deep = RHYTHMS[*find_rhythm("Deep house")];
    EXPECT_EQ(rhythm_notes(deep, 4, k_step).variations, (std::vector<std::uint8_t>{ 0, 0, 1, VARIATION_FILL }));
    EXPECT_EQ(rhythm_notes(deep, 5, k_step).variations, (std::vector<std::uint8_t>{ 0, 0, 1, VARIATION_FILL, 0 }));
    EXPECT_EQ(rhythm_notes(deep, 0, k_step).notes.size(), 0u);

    // Groove bar, groove bar, variation: kicks, kicks, then the snare.
    const RhythmNotes three = rhythm_notes(one_line("x..............."), 3, k_step);
    EXPECT_EQ(starts_of(three.notes, k_kick), (std::vector<std::uint64_t>{ 0, k_bar }));
    EXPECT_EQ(starts_of(three.notes, k_snare), (std::vector<std::uint64_t>{ 2 * k_bar }));
    // Bar 5 starts again with the groove.
    const RhythmNotes five = rhythm_notes(one_line("x..............."), 5, k_step);
    EXPECT_EQ(starts_of(five.notes, k_kick).back(), 4 * k_bar);
    EXPECT_EQ(starts_of(five.notes, 39).size(), 1u) << "one fill bar";

    // 58 % swing: odd steps 0.16 step late, even ones on time; notes sorted.
    const RhythmNotes swung = rhythm_notes(one_line("xx..............", 58.0f), 1, k_step);
    // The delay is (58 - 50) / 50 = 0.16 of a step, and 0.16 * 6000 = 960. At 50 it is zero, which
    // is why one_line is straight by default.
    EXPECT_EQ(starts_of(swung.notes, k_kick), (std::vector<std::uint64_t>{ 0, 6000 + 960 }));
    EXPECT_TRUE(std::is_sorted(swung.notes.begin(), swung.notes.end(),
                               [](const Note& a, const Note& b) { return a.start < b.start; }));
}

TEST(RhythmLibrary, WritingOverAPatternReplacesItsNotesAndValuesInOneStep) {
    ::orvella::ui::test::Rig rig;
    Project p = Project::create("Rhythm", 48000);
    Track track;
    track.id = 1;
    track.inserts.push_back(Insert{ .id = 10, .effect = "drums" });
    // Three and a half bars: the notes of the fourth bar's second half go.
    Clip clip{ .id = 20, .start = 0, .length = 56 * 6000 };
    clip.notes = Shared<NoteList>(groove_bar());
    clip.variations = { 0, 0, 0, 0 };
    track.clips.push_back(std::move(clip));
    p.tracks.emplace_back(std::move(track));
    p.next_id = 100;
    Document doc = Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    InsertParamHost host = *InsertParamHost::of(doc, ChainOwner::track(1), 10);
    SequencerState state;
    state.shown_variation = 3;
    const std::size_t boom = *find_rhythm("Boom bap");
    write_rhythm(host, *sequencer_pattern(doc.project(), 20, state.swing), state, boom);

    const Clip& written = *doc.project().clip(20);
    EXPECT_EQ(written.length, 56u * 6000u) << "the length stays";
    EXPECT_EQ(written.variations, (std::vector<std::uint8_t>{ 0, 1, 3, VARIATION_FILL }));
    // The expected notes are made for four whole bars and then cut to the clip, since rhythm_notes
    // knows only a number of bars.
    const NoteList expected = rhythm_notes(RHYTHMS[boom], 4, k_step).notes;
    NoteList kept;
    for (const Note& n : expected)
        if (n.start < 56 * 6000 - 960)
            kept.push_back(n);
    EXPECT_EQ(**written.notes, kept);
    EXPECT_EQ(state.swing, 58.0f);
    EXPECT_EQ(state.shown_variation, VARIATION_A);
    // Notes and bar values share a single undo step, so the one undo below has to bring both back.
    ASSERT_EQ(doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Rhythm Boom bap");

    ASSERT_TRUE(doc.history.undo());
    EXPECT_EQ(**doc.project().clip(20)->notes, groove_bar());
    EXPECT_EQ(doc.project().clip(20)->variations, (std::vector<std::uint8_t>{ 0, 0, 0, 0 }));

    // 93 is the table's size, the first index past its end. The undo above emptied the stack, so a
    // count of zero shows that no step was added.
    write_rhythm(host, *sequencer_pattern(doc.project(), 20, 50.0), state, 93);
    EXPECT_EQ(doc.history.undo_stack.size(), 0u) << "an index past the table writes nothing";
}

} // namespace
} // namespace orvella::ui::drums
