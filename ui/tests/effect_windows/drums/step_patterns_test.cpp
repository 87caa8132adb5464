// Reading and writing a MIDI clip as steps: where a note falls under swing
// and tolerance, how cells read and are written back, the swing found in the
// notes, the bar values, and the variation names, letters and colours.

#include "orvella/ui/effect_windows/drums/step_patterns.hpp"

#include "effect_windows/drums/drum_test_notes.hpp"

#include "orvella/editors/text/translation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace orvella::ui::drums {
namespace {

using namespace test;

// The cases pin the early edge of a step between 0.15 and 0.2 of a step: 2.85 still belongs to
// step 3, while 2.8 falls back to step 2. A late note stays on its step until the early edge of
// the next one.
TEST(StepPatterns, PositionsFallOnSwungStepsWithinTheTolerance) {
    struct Case {
        const char* what;
        double at; // in steps
        double swing;
        // Empty when no step owns the position, which happens at both ends. 15.9 lies 0.1 before
        // step 16, which a grid of 16 lacks, and it is not handed back to step 15.
        std::optional<std::uint64_t> step;
    };
    // Swing moves odd steps by (swing - 50) / 50 of a step. Swing 66 puts step 3 at 3.32, so a
    // note at 3.0 is 0.32 early and reads on step 2. Swing 90 is held at 75, an offset of 0.5;
    // without that limit step 1 would sit at 1.8 and the note at 1.5 would read on step 0.
    const Case cases[] = {
        { "0.1 late on an odd step", 3.1, 50, 3 },
        { "0.2 early reads on the step before", 2.8, 50, 2 },
        { "0.15 early still reads on its step", 2.85, 50, 3 },
        { "a straight odd note under swing 66 reads on the even step before", 3.0, 66, 2 },
        { "the swung place of an odd step under swing 66", 3.32, 66, 3 },
        { "swing past 75 moves odd steps half a step", 1.5, 90, 1 },
        { "even steps never move", 4.0, 75, 4 },
        { "more than the tolerance before step 0", -0.2, 50, std::nullopt },
        { "0.1 before the clip's end belongs to a step past the last", 15.9, 50, std::nullopt },
        { "late on the last step", 15.1, 50, 15 },
    };
    const StepGrid grid = grid_of(16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(step_at(grid, c.at * k_step, c.swing), c.step);
    }
    // The grid starts at the clip's offset.
    EXPECT_EQ(step_at(grid_of(16, 500.0), 500.0 + 2 * k_step, 50), 2u);
    // Position 0 lies 500 before the grid's start. With a step of 6000 that is about 0.08 step, so
    // the early tolerance still gives it to step 0.
    EXPECT_EQ(step_at(grid_of(16, 500.0), 0.0, 50), 0u);
}

TEST(StepPatterns, CellsReadHitsRollsAndFlams) {
    const StepGrid grid = grid_of(16);
    // The lookup returns an optional that is dereferenced at once, so both keys must belong to a
    // voice. Key 58, used in a case below, has none.
    const std::size_t snare = *drum_pad_for_key(k_snare);
    const std::size_t closed = *drum_pad_for_key(k_closed);
    struct Case {
        const char* what;
        NoteList notes;
        std::size_t pad;
        std::uint64_t step;
        std::optional<StepCell> cell;
    };
    // StepCell holds hits, key, velocity, chance and flam, in that order. In the flam case the
    // velocity is the hit's 120, not the grace note's 60. Without a hit, the notes at 3.94 and
    // 3.85 count as two hits, and the velocity is 50, that of the earliest note although it stands
    // second in the list.
    const Case cases[] = {
        { "one hit", { hit(k_snare, 4, 90) }, snare, 4, StepCell{ 1, k_snare, 90, 100, false } },
        { "a roll of four",
          { hit(k_snare, 4), hit(k_snare, 4.25), hit(k_snare, 4.5), hit(k_snare, 4.75) },
          snare, 4, StepCell{ 4, k_snare, 100, 100, false } },
        { "a grace note 0.15 step early and a hit is a flam",
          { hit(k_snare, 4, 120), hit(k_snare, 3.85, 60) }, snare, 4, StepCell{ 1, k_snare, 120, 100, true } },
        { "two early notes without a hit are the hits",
          { hit(k_snare, 3.94, 70), hit(k_snare, 3.85, 50) }, snare, 4, StepCell{ 2, k_snare, 50, 100, false } },
        { "a pedal hat reads as the closed hat with its own key", { hit(44, 2) }, closed, 2,
          StepCell{ 1, 44, 100, 100, false } },
        { "another voice on the step", { hit(k_kick, 4) }, snare, 4, std::nullopt },
        { "a key of no voice is never a step", { hit(58, 0) }, snare, 0, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_step(c.notes, grid, c.pad, c.step, 50), c.cell);
    }
    // The expected cells of the table all have chance 100, so a note with probability 40 shows
    // that the chance is taken from the note.
    NoteList chance{ hit(k_snare, 6) };
    chance[0].probability = 40;
    EXPECT_EQ(read_step(chance, grid, snare, 6, 50)->chance, 40);
}

TEST(StepPatterns, WrittenCellsPlaceTheirHitsBetweenTheSteps) {
    const StepGrid grid = grid_of(16);
    const std::size_t snare = *drum_pad_for_key(k_snare);
    struct Case {
        const char* what;
        std::uint64_t step;
        double swing;
        StepCell cell;
        std::vector<std::uint64_t> starts;
        // Expected length of every written note; when empty, the length is not checked.
        std::optional<std::uint64_t> length;
    };
    // In these cases the hits are spread evenly and last half their spacing: two hits lie 3000
    // apart and last 1500, four lie 1500 apart and last 750. Step 15 under swing 75 starts at
    // 93000 and the next step at 96000. A spacing of 750 would put the last hit at 95250, only
    // 0.125 step before the next step, where it would read as that step's. So the roll ends at
    // 94980, with 660 between hits.
    const Case cases[] = {
        { "two hits share the step", 0, 50, { 2, k_snare, 100, 100, false }, { 0, 3000 }, 1500 },
        { "a flam on step 0 at offset 0 has no grace note", 0, 50, { 1, k_snare, 100, 100, true }, { 0 }, 3000 },
        { "a flam puts its grace note 0.15 step early", 2, 50, { 1, k_snare, 100, 100, true }, { 11100, 12000 },
          3000 },
        { "a roll on a swung odd step ends 0.17 step before the next", 15, 75, { 4, k_snare, 118, 100, false },
          { 93000, 93660, 94320, 94980 }, std::nullopt },
        { "a roll of four on a straight step", 14, 50, { 4, k_snare, 100, 100, false },
          { 84000, 85500, 87000, 88500 }, 750 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NoteList out = set_step({}, grid, snare, c.step, c.swing, c.cell);
        EXPECT_EQ(starts_of(out, k_snare), c.starts);
        for (const Note& n : out) {
            if (c.length) {
                EXPECT_EQ(n.length, *c.length);
            }
            // Channel 9, counted from zero, is the percussion channel of General MIDI.
            EXPECT_EQ(n.channel, 9);
            EXPECT_FALSE(n.muted);
        }
        // Read back, a flam is a flam only when its grace note was written.
        StepCell reads = c.cell;
        // On step 0 the grace note would start at -900, so there is one start for one hit and the
        // flam is expected to be lost. On step 2 there are two starts for one hit, so it is kept.
        reads.flam = c.starts.size() > c.cell.hits;
        EXPECT_EQ(read_step(out, grid, snare, c.step, c.swing), reads);
    }
    const NoteList flam = set_step({}, grid, snare, 2, 50, StepCell{ 1, k_snare, 100, 30, true });
    // The grace note comes first in the list. It gets velocity 60 against the hit's 100 and the
    // same chance as the hit.
    EXPECT_EQ(flam[0].velocity, 60);
    EXPECT_EQ(flam[0].probability, 30);

    // Writing replaces the voice's notes on the step only, keeping the order of the rest.
    const NoteList before{ hit(58, 4), hit(k_snare, 4), hit(k_kick, 4), hit(k_snare, 5), hit(k_snare, 3.9) };
    const NoteList cleared = set_step(before, grid, snare, 4, 50, std::nullopt);
    EXPECT_EQ(cleared, (NoteList{ before[0], before[2], before[3] }));
    const NoteList written = set_step(before, grid, snare, 4, 50, StepCell{ 1, k_snare, 64, 100, false });
    // The three kept notes come first and the new one is appended, so back() is the written hit.
    // The size is asserted because back() on an empty list is undefined.
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written.back().start, 24000u);
    EXPECT_EQ(written.back().velocity, 64);

    // One edit reaches the same step of every listed bar the pattern has.
    const NoteList bars = set_step_in_bars({}, 40, { 0, 2, 3 }, 4, grid_of(64), snare, 50,
                                           StepCell{ 1, k_snare, 90, 100, false });
    // Step 4 of bars 0, 2 and 3 is position 4, 36 and 52. The pattern has 40 steps, so 52 is
    // dropped although the grid of 64 has room for it.
    EXPECT_EQ(starts_of(bars, k_snare), (std::vector<std::uint64_t>{ 4 * 6000, 36 * 6000 }));
    // An empty cell clears the step in each listed bar, and the bars need not be in ascending
    // order.
    EXPECT_TRUE(set_step_in_bars(bars, 40, { 2, 0 }, 4, grid_of(64), snare, 50, std::nullopt).empty());
}

TEST(StepPatterns, AStepEditIsFoldedIntoEveryListedBarInsideTheClip) {
    const std::size_t snare = *drum_pad_for_key(k_snare);
    const StepCell cell{ 1, k_snare, 90, 100, false };
    // The grid is wider than the patterns below, so it is the step count passed with each call
    // that sets the limit.
    const StepGrid grid = grid_of(64);
    const auto step_starts = [](std::vector<std::uint64_t> steps) {
        for (std::uint64_t& s : steps)
            s *= 6000;
        return steps;
    };
    struct Case {
        const char* what;
        std::uint64_t steps;
        std::vector<std::uint64_t> bars;
        std::uint64_t step;
        std::vector<std::uint64_t> written; // in steps
    };
    // The sum is 2 to the power 60, and 16 times that is exactly 2 to the power 64, which is 0 in
    // 64 bits. Adding step 9 gives 9, so a check made only after the multiplication would accept
    // the bar and write into bar 0.
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max() / 16 + 1; // wraps to step 9
    // Step 9 of bars 0, 1 and 2 is 9, 25 and 41, and 41 is past 40 steps. Step 7 gives 7, 23 and
    // 39: the last is kept with 40 steps and dropped with 39, so a position must be strictly below
    // the count.
    const Case cases[] = {
        { "two and a half bars: the third bar's step 9 lies past the end", 40, { 0, 1, 2 }, 9, { 9, 25 } },
        { "step 7 reaches the last bar", 40, { 0, 1, 2 }, 7, { 7, 23, 39 } },
        { "a position equal to the step count is outside", 39, { 0, 1, 2 }, 7, { 7, 23 } },
        { "a bar whose position wraps is outside, not back at the start", 40, { huge, 1 }, 9, { 25 } },
    };
    // The kick belongs to another voice, so it shows that applying the edit bar after bar neither
    // drops nor doubles the other notes.
    const NoteList before{ hit(k_kick, 2) };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NoteList out = set_step_in_bars(before, c.steps, c.bars, c.step, grid, snare, 50, cell);
        EXPECT_EQ(starts_of(out, k_snare), step_starts(c.written));
        EXPECT_EQ(starts_of(out, k_kick), starts_of(before, k_kick));
    }
    EXPECT_EQ(set_step_in_bars(before, 40, {}, 9, grid, snare, 50, cell), before);
    EXPECT_EQ(before, (NoteList{ hit(k_kick, 2) })); // the caller's list is left alone
}

TEST(StepPatterns, SwingIsFoundOnlyWhenItFitsBetterThanTheOneInUse) {
    const StepGrid grid = grid_of(16);
    const std::size_t closed = *drum_pad_for_key(k_closed);
    // Writing through set_step puts the hats exactly where the swing places them, and only the
    // eight on odd steps carry information. At swing 58 they sit 0.16 step, or 960, after the
    // straight place, so swing 50 matches none of them.
    const auto hats_at = [&](double swing) {
        NoteList notes;
        for (std::uint64_t s = 0; s < 16; ++s)
            notes = set_step(notes, grid, closed, s, swing, StepCell{ 1, k_closed, 90, 100, false });
        return notes;
    };
    EXPECT_EQ(detect_swing(hats_at(50), grid, 50), std::nullopt);
    EXPECT_EQ(detect_swing(hats_at(58), grid, 50), 58.0);
    EXPECT_EQ(detect_swing(hats_at(58), grid, 58), std::nullopt);
    // Hats written at swing 80 are placed at the limit of 75, so 75 is the value that can be
    // found.
    EXPECT_EQ(detect_swing(hats_at(80), grid, 50), 75.0);
    EXPECT_EQ(detect_swing({}, grid, 50), std::nullopt);
    // Only even steps: nothing tells the swing.
    EXPECT_EQ(detect_swing({ hit(k_kick, 0), hit(k_kick, 8) }, grid, 62), std::nullopt);
}

// The swing search as its rule reads: every candidate counted over every note.
std::optional<double> swing_by_rule(const NoteList& notes, const StepGrid& grid, double in_use) {
    // For a step of 6000 the tolerance is 24. Candidates 0.5 apart lie 0.01 step, or 60, from each
    // other, so a note fits at most one of them. For a step of 40 they lie 0.4 apart and the floor
    // of 2 applies, so one note fits several and the handling of ties matters.
    const double tolerance = std::max(0.004 * grid.step, 2.0);
    const auto count = [&](double swing) {
        std::size_t n = 0;
        for (const Note& note : notes) {
            const double p = static_cast<double>(note.start);
            // The step is looked up again for each candidate, because the same note can read on an
            // odd step under one swing and on the even step before it under a larger one.
            const auto j = step_at(grid, p, swing);
            // Even steps stand at the same place under every swing, so counting them would favour
            // no candidate.
            n += j && *j % 2 == 1 &&
                         std::abs(p - (grid.start + static_cast<double>(*j) * grid.step + swing_offset(grid, swing))) <=
                             tolerance
                     ? 1
                     : 0;
        }
        return n;
    };
    double best = in_use;
    std::size_t best_count = 0;
    // Multiples of 0.5 are exact in floating point, so the loop does reach 75.0. The strict
    // comparison keeps the lowest of several candidates with equal counts.
    for (double c = 50.0; c <= 75.0; c += 0.5)
        if (count(c) > best_count) {
            best = c;
            best_count = count(c);
        }
    // A candidate that only equals the count of the swing in use gives no result, so notes that
    // fit both leave the setting alone.
    if (best_count == 0 || best_count <= count(in_use))
        return std::nullopt;
    return best;
}

TEST(StepPatterns, TheSwingSearchAgreesWithItsRuleOnMixedTimings) {
    // Notes at many swings, some just inside or outside the tolerance, on
    // grids of ordinary and of very short steps, read from several swings in use.
    for (const double step : { 6000.0, 5512.5, 40.0, 3.0 }) {
        const StepGrid grid{ 250.0, step, 64 };
        NoteList notes;
        // The fixed seed gives the same notes on every run, so a failure can be repeated. Unsigned
        // overflow wraps, which the generator relies on.
        std::uint32_t seed = 7;
        for (std::uint64_t j = 0; j < 64; ++j) {
            seed = seed * 1664525u + 1013904223u;
            // The top five bits give 0 to 31, so the swings run from 50 to 81 and some lie past
            // the limit of 75.
            const double swing = 50.0 + static_cast<double>(seed >> 27);
            // The jitter takes nine values from -0.006 to 0.006 of a step. Up to 0.003 is inside
            // the tolerance of 0.004, while 0.0045 and 0.006 are outside. At a step of 6000 that
            // is 18 and 27 around a limit of 24.
            const double jitter = (static_cast<double>((seed >> 8) % 9) - 4.0) * 0.0015 * step;
            const double at = grid.start + static_cast<double>(j) * step + (j % 2 == 1 ? swing_offset(grid, swing) : 0.0);
            notes.push_back(Note{ .start = static_cast<std::uint64_t>(std::max(at + jitter, 0.0)), .key = k_closed });
        }
        // 80 lies past the last candidate, so the count for the swing in use must also work for a
        // value the search does not try itself.
        for (const double in_use : { 50.0, 57.5, 61.0, 75.0, 80.0 }) {
            SCOPED_TRACE(testing::Message() << step << " " << in_use);
            EXPECT_EQ(detect_swing(notes, grid, in_use), swing_by_rule(notes, grid, in_use));
        }
    }
}

TEST(StepPatterns, BarsTakeStoredValuesThenRepeatEarlierBars) {
    const StepGrid five = grid_of(80);
    // Each bar gets one hit on its first step, so the key alone decides whether two bars are
    // alike.
    const auto bars_of = [](std::initializer_list<std::uint8_t> keys) {
        NoteList notes;
        std::uint64_t bar = 0;
        for (const std::uint8_t key : keys)
            notes.push_back(hit(key, static_cast<double>(16 * bar++)));
        return notes;
    };
    const NoteList xxyzx = bars_of({ k_kick, k_kick, k_snare, k_closed, k_kick });
    // With nothing stored, the first shape takes 0 and the next new one takes 1. The closed hat
    // finds both taken and gets 255, while the last kick bar repeats bar 0.
    EXPECT_EQ(bar_variations({}, xxyzx, five, 50), (std::vector<std::uint8_t>{ 0, 0, 1, 255, 0 }));
    // A single stored value stops new shapes from being given 0 or 1. Bars 1 and 4 copy the 3 of
    // bar 0, and the other two get 255.
    EXPECT_EQ(bar_variations({ 3 }, xxyzx, five, 50), (std::vector<std::uint8_t>{ 3, 3, 255, 255, 3 }));
    // Stored values win even where the notes are alike, and the sixth is cut because the grid has
    // five bars.
    EXPECT_EQ(bar_variations({ 1, 2, 0, 4, 5, 6 }, xxyzx, five, 50), (std::vector<std::uint8_t>{ 1, 2, 0, 4, 5 }));
    // A bar that differs in velocity only is another bar; one of no value is never repeated.
    NoteList softer = bars_of({ k_kick, k_kick, k_kick });
    softer[1].velocity = 90;
    EXPECT_EQ(bar_variations({}, softer, grid_of(48), 50), (std::vector<std::uint8_t>{ 0, 1, 0 }));
    // Bar 2 has the same notes as bar 0, but bar 0 holds 255, which is not passed on.
    EXPECT_EQ(bar_variations({ 255 }, softer, grid_of(48), 50), (std::vector<std::uint8_t>{ 255, 255, 255 }));
    // Seven steps still make one bar, and a bar without notes takes 0 like any first shape.
    EXPECT_EQ(bar_variations({}, {}, grid_of(7), 50), (std::vector<std::uint8_t>{ 0 }));
}

// The bar values as their rule reads: each bar's notes gathered by
// bar_note_indices, each later bar compared with every earlier one.
std::vector<std::uint8_t> bar_values_by_rule(const std::vector<std::uint8_t>& stored, const NoteList& notes,
                                             const StepGrid& grid, double swing) {
    using Tuple = std::tuple<std::uint8_t, std::int64_t, std::uint8_t, std::uint8_t>;
    const std::uint64_t bars = bar_count(grid);
    std::vector<std::vector<Tuple>> signatures(bars);
    for (std::uint64_t j = 0; j < bars; ++j) {
        const double bar_start = grid.start + static_cast<double>(16 * j) * grid.step;
        for (const std::size_t i : bar_note_indices(notes, grid, j, swing)) {
            // Times are compared in ticks of 1/96 step from the bar's start, 62.5 at a step of
            // 6000, so a note 30 late rounds to 0 and equals one exactly on the step. A note
            // played just before its bar gives a negative number, hence the signed type.
            const double ticks = std::round((static_cast<double>(notes[i].start) - bar_start) / (grid.step / 96.0));
            signatures[j].emplace_back(notes[i].key, static_cast<std::int64_t>(ticks), notes[i].velocity,
                                       notes[i].probability);
        }
        // Sorting makes the comparison independent of the order in which the notes stand in the
        // list.
        std::sort(signatures[j].begin(), signatures[j].end());
    }
    std::vector<std::uint8_t> values;
    for (std::uint64_t j = 0; j < bars; ++j) {
        if (j < stored.size()) {
            values.push_back(stored[j]);
            continue;
        }
        // The earliest matching bar decides. A matching bar without a value is passed over and the
        // search goes on to the next one.
        std::optional<std::uint8_t> repeat;
        for (std::uint64_t i = 0; i < j && !repeat; ++i)
            if (values[i] != VARIATION_NONE && signatures[i] == signatures[j])
                repeat = values[i];
        const auto has = [&](std::uint8_t v) { return std::find(values.begin(), values.end(), v) != values.end(); };
        if (repeat)
            values.push_back(*repeat);
        else if (stored.empty())
            values.push_back(!has(VARIATION_A) ? VARIATION_A : has(VARIATION_B) ? VARIATION_NONE : VARIATION_B);
        else
            values.push_back(VARIATION_NONE);
    }
    return values;
}

// Any run of bars, read alone as the timeline reads the bars in view, gives
// the values the whole list gives them, and the whole list follows its rule.
TEST(StepPatterns, AnyRunOfBarsReadsAsTheSameBarsOfTheWholeList) {
    std::uint32_t seed = 7;
    // The result comes from the upper bits, since the low bits of this kind of generator repeat
    // after short periods.
    const auto next = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const std::vector<std::vector<std::uint8_t>> stored_lists = {
        {}, { 0 }, { 0, 255, 1 }, { 3, 3, 255, 4, 2, 0, 1, 0, 0, 1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17 },
    };
    for (int pattern = 0; pattern < 12; ++pattern) {
        // Bars drawn from a few shapes, so that many repeat, some differ by a
        // velocity, and some are empty.
        const StepGrid grid = grid_of(16 * (3 + next(24)) - next(16));
        NoteList notes;
        // Shape 0 is an empty bar, 1 is one kick, 2 is two kicks that may each be softened to 90,
        // and 3 is three snares. The last bar can be as short as one step, and then its hits on
        // steps 4 and 8 lie past the grid.
        for (std::uint64_t bar = 0; bar < bar_count(grid); ++bar) {
            const std::uint32_t shape = next(4);
            for (std::uint32_t k = 0; k < shape; ++k)
                notes.push_back(hit(shape == 3 ? k_snare : k_kick, static_cast<double>(16 * bar + 4 * k),
                                    static_cast<std::uint8_t>(shape == 2 && next(3) == 0 ? 90 : 100)));
        }
        for (const auto& stored : stored_lists) {
            SCOPED_TRACE(testing::Message() << "pattern " << pattern << ", " << stored.size() << " stored");
            const std::vector<std::uint8_t> whole = bar_variations(stored, notes, grid, 50);
            // The whole list is the reference for every run below, so it is asserted against the
            // rule first.
            ASSERT_EQ(whole, bar_values_by_rule(stored, notes, grid, 50));
            const std::uint64_t bars = whole.size();
            // The runs include one that passes the end, one that starts at the end and one longer
            // than what is left. A run depends on the bars before it: in a pattern of kick then
            // snare with nothing stored, bar 1 read alone must give 1, because bar 0 has taken 0.
            for (const auto& [first, count] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                     { 0, 1 }, { 1, 3 }, { bars / 2, 4 }, { bars - 1, 5 }, { bars, 2 }, { 2, bars } }) {
                SCOPED_TRACE(testing::Message() << "bars " << first << " + " << count);
                // Both ends are clamped to the bar count, so the run starting at the end expects
                // an empty list.
                const auto from = static_cast<std::ptrdiff_t>(std::min(first, bars));
                const auto to = static_cast<std::ptrdiff_t>(std::min(first + count, bars));
                EXPECT_EQ(bar_variations_in(stored, notes, grid, 50, first, count),
                          std::vector<std::uint8_t>(whole.begin() + from, whole.begin() + to));
            }
        }
    }
}

TEST(StepPatterns, DrumClipGridIsOnlyForPatternClips) {
    Project project = Project::create("Drums", 48000);
    Clip clip{ .id = 5, .start = 48000, .offset = 500, .length = 42000 };
    EXPECT_EQ(drum_clip_grid(project, clip), std::nullopt); // audio
    clip.notes = Shared<NoteList>(NoteList{ hit(k_kick, 0, 100, 500.0) });
    EXPECT_EQ(drum_clip_grid(project, clip), std::nullopt); // no values list

    clip.variations = { 1 };
    const auto grid = drum_clip_grid(project, clip);
    ASSERT_TRUE(grid);
    // The grid starts at the clip's offset of 500, not at its place on the timeline, and 42000 /
    // 6000 gives the 7 steps.
    EXPECT_EQ(grid->grid, (StepGrid{ 500.0, 6000.0, 7 }));
    EXPECT_EQ(grid->bars, (std::vector<std::uint8_t>{ 1 }));
    // A clip of no length still gets one step, so the grid is never empty here.
    clip.length = 0;
    EXPECT_EQ(drum_clip_grid(project, clip)->grid.steps, 1u);
}

TEST(StepPatterns, VariationsAreNamedLetteredAndColoured) {
    Clip clip;
    clip.variation_names = { { 0, "Verse" }, { 1, "Verse 2" }, { 4, "Chorus" } };
    // 0 holds "Verse" and 1 holds "Verse 2", so the first free number is 3.
    EXPECT_EQ(unique_variation_name(clip, "Verse", 3), "Verse 3");
    EXPECT_EQ(unique_variation_name(clip, "Verse", 0), "Verse"); // its own name is no clash
    EXPECT_EQ(unique_variation_name(clip, "Verse 2", 1), "Verse 2");
    EXPECT_EQ(unique_variation_name(clip, "Bridge", 3), "Bridge");

    EXPECT_EQ(variation_label({ { 1, "Verse" } }, 1), "Verse  (B)");
    EXPECT_EQ(variation_label({ { 1, "Verse" } }, 0), "A");
    EXPECT_EQ(used_variations({ 3, 0, 255, 3, 1, 0 }), (std::vector<std::uint8_t>{ 0, 1, 3 }));

    // Value 2 is the fill and takes no letter, so from 3 on the letters lag by one: 3 is C, the
    // third letter, and 26 is Z.
    const std::pair<std::uint8_t, const char*> letters[] = { { 0, "A" },  { 1, "B" },  { 2, "Fill" },
                                                             { 3, "C" },  { 26, "Z" }, { 255, "-" } };
    for (const auto& [value, letter] : letters)
        EXPECT_EQ(variation_letter(value), letter);
    editors::set_language(editors::InterfaceLanguage::French);
    EXPECT_EQ(variation_letter(2), std::string(editors::tr("Fill")));
    // Without this check a missing French text could pass, since both sides of the line above
    // would then be the English word.
    EXPECT_NE(variation_letter(2), "Fill");
    // The language outlives this test, so it is set back for those that follow. The checks above
    // are EXPECT and not ASSERT, so a failed one does not skip this line.
    editors::set_language(editors::InterfaceLanguage::English);

    // 9 has the colour of 3, so the colours after the fill come round again after six values.
    const std::pair<std::uint8_t, editors::Rgba> colours[] = {
        { 255, editors::Rgba::rgb(48, 54, 66) },  { 0, editors::Rgba::rgb(74, 128, 200) },
        { 1, editors::Rgba::rgb(150, 98, 196) },  { 2, editors::Rgba::rgb(214, 132, 52) },
        { 3, editors::Rgba::rgb(52, 158, 120) },  { 4, editors::Rgba::rgb(196, 86, 110) },
        { 8, editors::Rgba::rgb(160, 110, 80) },  { 9, editors::Rgba::rgb(52, 158, 120) },
    };
    for (const auto& [value, colour] : colours) {
        // The cast prints the value as a number; a std::uint8_t would be streamed as a character.
        SCOPED_TRACE(static_cast<int>(value));
        EXPECT_EQ(variation_colour(value), colour);
    }
}

} // namespace
} // namespace orvella::ui::drums
