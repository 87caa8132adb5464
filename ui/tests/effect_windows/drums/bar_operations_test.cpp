// Bar operations on a pattern: copies that keep to the grid, variations
// that take their bars' notes, lengths that repeat or cut, the snare fill
// and the three section shapes.

#include "orvella/ui/effect_windows/drums/bar_operations.hpp"

#include "effect_windows/drums/drum_test_notes.hpp"

#include <gtest/gtest.h>

namespace orvella::ui::drums {
namespace {

using namespace test;

TEST(PatternBars, CopiesReplaceTheTargetBarAndStayOnTheGrid) {
    NoteList notes = groove_bar();
    notes.push_back(hit(58, 3));         // a key of no voice is copied too
    notes.push_back(hit(k_ride, 16 + 2)); // bar 1 had a ride of its own
    notes.push_back(hit(58, 16 + 5));
    const NoteList copied = copy_bar(notes, grid_of(32), 0, 1, 50);
    // bar_notes counts starts from the bar's own beginning, so two bars can be compared directly.
    // Equality also shows that the ride and the key 58 that bar 1 had of its own are gone.
    EXPECT_EQ(bar_notes(copied, 1), bar_notes(copied, 0));
    EXPECT_EQ(bar_notes(copied, 0), bar_notes(notes, 0));

    // A bar only partly inside the clip keeps the copies that land on a step.
    const NoteList partial = copy_bar(groove_bar(), grid_of(20), 0, 1, 50);
    // With 20 steps, bar 1 has just its steps 0 to 3. The kick on 0 and the closed hats on 0 and 2
    // fit, and the rest of the groove falls past the end.
    EXPECT_EQ(bar_notes(partial, 1), (NoteList{ hit(k_kick, 0), hit(k_closed, 0, 80), hit(k_closed, 2, 80) }));
    // Source and target are the same bar here. Clearing the target before reading the source would
    // lose its notes, so nothing may change.
    EXPECT_EQ(copy_bar(notes, grid_of(32), 1, 1, 50), notes);
}

TEST(PatternBars, ABarTakesTheNotesOfTheFirstBarPlayingItsVariation) {
    NoteList notes = groove_bar();
    // This ride is all that bar 3 holds, so it is easy to see whether the bar kept its notes or
    // took others.
    notes.push_back(hit(k_ride, 48 + 3));
    std::vector<std::uint8_t> bars{ 0, 1, 0, 1 };
    // The call changes bars in place and returns the notes, so the second call below starts from {
    // 0, 1, 0, 7 }.
    NoteList out = set_bar_variation(notes, grid_of(64), bars, 3, 7, 50);
    EXPECT_EQ(bars, (std::vector<std::uint8_t>{ 0, 1, 0, 7 }));
    EXPECT_EQ(out, notes); // nothing plays 7 yet: the bar keeps its notes
    out = set_bar_variation(notes, grid_of(64), bars, 3, 0, 50);
    EXPECT_EQ(bars, (std::vector<std::uint8_t>{ 0, 1, 0, 0 }));
    // Bars 0 and 2 both play value 0, but bar 2 is empty. Taking the notes from bar 2 would leave
    // bar 3 silent, so this pins the first bar as the source.
    EXPECT_EQ(bar_notes(out, 3), bar_notes(notes, 0));
}

TEST(PatternBars, LengthRepeatsBarsInOrderAndCutsBack) {
    NoteList notes = groove_bar(0);
    notes.push_back(hit(k_ride, 16 + 1));
    NoteList third = groove_bar(2);
    notes.insert(notes.end(), third.begin(), third.end());
    // Three bars grow to five by starting over from the first: bar 3 repeats bar 0 and bar 4
    // repeats bar 1, in values and in notes.
    const auto [longer, values] = set_pattern_length(notes, grid_of(48), { 0, 1, 0 }, 50, 5);
    EXPECT_EQ(values, (std::vector<std::uint8_t>{ 0, 1, 0, 0, 1 }));
    EXPECT_EQ(bar_notes(longer, 3), bar_notes(notes, 0));
    EXPECT_EQ(bar_notes(longer, 4), bar_notes(notes, 1));

    const auto [shorter, cut] = set_pattern_length(longer, grid_of(80), values, 50, 2);
    EXPECT_EQ(cut, (std::vector<std::uint8_t>{ 0, 1 }));
    // Bar 0's groove and the single ride of bar 1 remain.
    EXPECT_EQ(shorter.size(), bar_notes(notes, 0).size() + 1);
    for (const Note& n : shorter)
        EXPECT_LT(n.start, 2 * k_bar - 960);

    // A pattern without values grows as A.
    const auto [grown, from_none] = set_pattern_length(groove_bar(), grid_of(16), {}, 50, 2);
    EXPECT_EQ(from_none, (std::vector<std::uint8_t>{ 0, 0 }));
    EXPECT_EQ(bar_notes(grown, 1), bar_notes(groove_bar(), 0));
}

TEST(PatternBars, TheFillBuildsUpOnTheLastFourStepsWithoutHats) {
    NoteList notes = groove_bar();
    // Gives the open hat something to lose on step 14, so that the check for both hat pads below
    // is not met by an empty pad.
    notes.push_back(hit(k_open, 14));
    const StepGrid grid = grid_of(16);
    const NoteList fill = add_fill(notes, grid, 0, 50);
    const std::size_t snare = *drum_pad_for_key(k_snare);
    // The hits go 1, 1, 2, 4 over steps 12 to 15 while the third value climbs from 70 to 118.
    const std::pair<std::uint64_t, StepCell> expected[] = {
        { 12, { 1, k_snare, 70, 100, false } },
        { 13, { 1, k_snare, 85, 100, false } },
        { 14, { 2, k_snare, 100, 100, false } },
        { 15, { 4, k_snare, 118, 100, false } },
    };
    for (const auto& [step, cell] : expected) {
        SCOPED_TRACE(step);
        EXPECT_EQ(read_step(fill, grid, snare, step, 50), cell);
        EXPECT_EQ(read_step(fill, grid, *drum_pad_for_key(k_closed), step, 50), std::nullopt);
        EXPECT_EQ(read_step(fill, grid, *drum_pad_for_key(k_open), step, 50), std::nullopt);
    }
    // The snare on step 4 lies before the fill and has to come through unchanged.
    EXPECT_EQ(read_step(fill, grid, snare, 4, 50), read_step(notes, grid, snare, 4, 50));

    // A clip that ends at step 14 of its last bar gets steps 12 and 13 only.
    const NoteList short_fill = add_fill({}, grid_of(30), 1, 50);
    // Bar 1 starts at step 16, so its steps 12 and 13 are steps 28 and 29 of the clip. At 6000 a
    // step they start at 168000 and 174000, and steps 30 and 31 would lie past the end.
    EXPECT_EQ(starts_of(short_fill, k_snare), (std::vector<std::uint64_t>{ 28 * 6000, 29 * 6000 }));
}

TEST(PatternBars, SectionsKeepWhatTheirKindKeeps) {
    NoteList full = groove_bar(1);
    // These keys sound on all 16 steps of bar 1, so what is left after a section is made shows
    // exactly which steps it keeps.
    for (const std::uint8_t key : { std::uint8_t{ 37 }, std::uint8_t{ 45 }, k_crash, k_ride, std::uint8_t{ 58 } })
        for (int s = 0; s < 16; ++s)
            full.push_back(hit(key, 16 + s));
    full.push_back(hit(k_ride, 3)); // bar 0 is left alone
    const StepGrid grid = grid_of(32);

    const NoteList outro = make_section(full, grid, 1, SectionKind::Outro, 50);
    // Out of the whole bar the outro leaves two notes, a kick and a crash together on the first
    // step.
    ASSERT_EQ(bar_notes(outro, 1).size(), 2u);
    for (const Note& n : bar_notes(outro, 1)) {
        EXPECT_EQ(n.start, 0u);
        EXPECT_EQ(n.velocity, 120);
        EXPECT_TRUE(n.key == k_kick || n.key == k_crash);
    }
    EXPECT_EQ(bar_notes(outro, 0), (NoteList{ hit(k_ride, 3) }));

    const NoteList bridge = section_filter(full, grid, 1, SectionKind::Bridge, 50);
    // bar_notes moves bar 1 to the start, so its steps are read on a grid of one bar and not on
    // the clip's grid of two.
    const StepGrid bar = grid_of(16);
    const auto in_bridge = [&](std::uint8_t key, std::uint64_t step) {
        return read_step(bar_notes(bridge, 1), bar, *drum_pad_for_key(key), step, 50).has_value();
    };
    EXPECT_TRUE(in_bridge(k_ride, 3));
    EXPECT_FALSE(in_bridge(k_closed, 0));
    EXPECT_FALSE(in_bridge(k_snare, 4));
    EXPECT_TRUE(in_bridge(k_snare, 12) == false && in_bridge(k_kick, 8) && in_bridge(k_kick, 0));
    EXPECT_TRUE(in_bridge(37, 8) && !in_bridge(37, 9));
    EXPECT_TRUE(in_bridge(45, 5) && in_bridge(k_crash, 7));
    // Key 58 belongs to no drum pad, so in_bridge cannot look it up and its starts are read
    // directly.
    EXPECT_EQ(starts_of(bar_notes(bridge, 1), 58), std::vector<std::uint64_t>{});

    const NoteList intro = make_section(full, grid, 1, SectionKind::Intro, 50);
    const auto in_intro = [&](std::uint8_t key, std::uint64_t step) {
        return read_step(bar_notes(intro, 1), bar, *drum_pad_for_key(key), step, 50).has_value();
    };
    // The intro keeps the kick on step 0 but not on 8, where the bridge keeps both.
    EXPECT_TRUE(in_intro(k_kick, 0) && !in_intro(k_kick, 8));
    EXPECT_TRUE(in_intro(k_closed, 2) && !in_intro(k_closed, 12));
    EXPECT_TRUE(in_intro(37, 5) && in_intro(k_ride, 9));
    EXPECT_FALSE(in_intro(45, 5) || in_intro(k_crash, 0) || in_intro(k_snare, 4));
    // The groove's snare on step 4 is gone, yet step 15 holds four snare hits, the same count that
    // add_fill puts on a bar's last step.
    EXPECT_EQ(read_step(bar_notes(intro, 1), bar, *drum_pad_for_key(k_snare), 15, 50)->hits, 4u);
}

TEST(PatternBars, DraggedOutPatternsRepeatTheirBars) {
    Project project = Project::create("Drums", 48000);
    const std::uint64_t track = project.add_track("Drums");
    NoteList notes = groove_bar();
    // The clip ends 2000 short of three bars, and the last bar still counts as one, so the single
    // value set below has to grow to three.
    const std::uint64_t id = *project.add_midi_clip(track, 0, 3 * k_bar - 2000, notes);
    const std::uint64_t plain = *project.add_midi_clip(track, 4 * k_bar, 3 * k_bar, notes);
    project.clip_mut(id)->variations = { 0 };
    extend_drum_patterns(project);
    const Clip& clip = *project.clip(id);
    EXPECT_EQ(clip.variations, (std::vector<std::uint8_t>{ 0, 0, 0 }));
    EXPECT_EQ(bar_notes(**clip.notes, 2), bar_notes(notes, 0));
    EXPECT_EQ((**project.clip(plain)->notes).size(), notes.size()); // no pattern: left alone
}

} // namespace
} // namespace orvella::ui::drums
