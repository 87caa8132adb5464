// The step grid's arithmetic: which cell or name a point lies on, and which
// bars and steps a variation shows.

#include "orvella/ui/effect_windows/drums/pattern_tab.hpp"

#include <gtest/gtest.h>

namespace orvella::ui::drums {
namespace {

// Checks two lookups against tables of worked cases: grid_hit turns a point into a row and an
// optional step, and shown_bars turns the stored variation values into the bars to edit, the first
// step to draw and the number of steps that follow. The hit cases share one geometry, because
// their expected edges come from its pitch. No window or document is involved.
TEST(StepGridHit, PointsFindTheirRowAndStepWithColumnsReachingIntoTheGaps) {
    // 1000 wide at (10, 20): pitch (1000 − 146) / 16 = 53.375.
    const GridGeometry g = grid_geometry({ 10, 20 }, 1000);
    ASSERT_FLOAT_EQ(g.pitch, 53.375f);
    // Column 3 ends at 134 + 213.5 = 347.5 and column 4 starts at 353.5, so the two gap cases, at
    // 350.4 and 350.6, pin the change-over to the middle of the gap.
    const float step3_end = 10 + 124 + 4 * 53.375f; // step 4 starts 6 later
    struct Case {
        const char* what;
        editors::Vec2 at;
        std::optional<GridHit> hit;
    };
    const Case cases[] = {
        { "on the beat numbers", { 200, 30 }, std::nullopt },
        { "first row, first step", { 134.5f, 36.1f }, GridHit{ 0, 0 } },
        { "the name column", { 133.9f, 60 }, GridHit{ 1, std::nullopt } },
        { "the last row", { 300, 20 + 16 + 15 * 21 + 20.5f }, GridHit{ 15, 3 } },
        { "below the grid", { 300, 20 + 353 }, std::nullopt },
        { "2.9 into the gap after step 3", { step3_end + 2.9f, 40 }, GridHit{ 0, 3 } },
        { "3.1 into the gap belongs to step 4", { step3_end + 3.1f, 40 }, GridHit{ 0, 4 } },
        { "past the last column", { 10 + 124 + 16 * 53.375f + 18 + 3.5f, 40 }, std::nullopt },
        { "left of the grid", { 9, 40 }, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid_hit(c.at, g), c.hit) << c.what;
}

TEST(StepGridShownBars, TheFirstBarOfTheVariationGivesTheOffsetAndTheStepsLeft) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> values;
        std::uint8_t shown;
        std::uint64_t steps;
        std::vector<std::uint64_t> bars;
        std::uint64_t offset;
        std::uint64_t shown_steps;
    };
    const Case cases[] = {
        { "A on bars 0, 1 and 3", { 0, 0, 1, 0 }, 0, 64, { 0, 1, 3 }, 0, 16 },
        { "B first on bar 2", { 0, 0, 1, 0 }, 1, 64, { 2 }, 32, 16 },
        { "a short last bar", { 0, 1 }, 1, 20, { 1 }, 16, 4 },
        { "no bar plays it", { 1 }, 0, 16, {}, 0, 16 },
        { "a value past the grid's steps", { 0, 1 }, 1, 16, { 1 }, 16, 0 },
    };
    for (const Case& c : cases) {
        // The steps left are the grid's steps less the offset, at most 16: 20 − 16 = 4 for the
        // short bar, and 16 − 16 = 0 past the end, where the bar is still listed.
        const ShownBars s = shown_bars(c.values, c.shown, c.steps);
        EXPECT_EQ(s.bars, c.bars) << c.what;
        EXPECT_EQ(s.offset, c.offset) << c.what;
        EXPECT_EQ(s.steps, c.shown_steps) << c.what;
    }
}

} // namespace
} // namespace orvella::ui::drums
