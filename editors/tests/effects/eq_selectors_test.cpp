/*
 * Checks the EQ editor's segmented buttons, its range selector and its type picker by drawing them
 * in a themed harness and inspecting the recorded shapes. The pattern is to record a frame, find
 * the outlined rectangles by their rounding (6 for buttons, 4 for tiles), click the centre of a
 * recorded shape and run the same body until idle. The result then shows up in what the body
 * collected or stored.
 */
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/eq/eq_selectors.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::text_shape;
using testing::themed_harness;

// The segmented buttons and the tiles: the rounded rectangles with an outline.
std::vector<const Shape*> framed(const PaintRecording& rec, float rounding) {
    // The pointers refer into the recording, so it must outlive the returned list; callers keep it
    // in a named variable.
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.rounding == rounding && s.stroke.width == 1.0f) {
            out.push_back(&s);
        }
    }
    return out;
}

// Two labels short enough for the 30 px minimum width and one that needs more.
constexpr std::array<std::string_view, 3> labels{"6", "12", "48 dB"};

TEST(EqSegmentedSelector, WidthsHighlightAndClicks) {
    Harness h = themed_harness(true);
    const Rgba accent = dark_palette().accent;
    for (const bool highlight : {false, true}) {
        const PaintRecording rec =
            h.record([&](Ui& ui) { (void)segmented_selector(ui, labels, {}, highlight, 1); });
        const auto buttons = framed(rec, 6.0f);
        ASSERT_EQ(buttons.size(), 3u);
        EXPECT_FLOAT_EQ(buttons[0]->rect.width(), 30.0f);
        EXPECT_FLOAT_EQ(buttons[0]->rect.height(), 22.0f);
        EXPECT_FLOAT_EQ(buttons[1]->rect.min.x - buttons[0]->rect.max.x, 3.0f);
        EXPECT_GT(buttons[2]->rect.width(), 30.0f);
        for (std::size_t i = 0; i < 3; ++i) {
            // One comparison covers both passes: without highlight no button may carry the accent,
            // with it only the selected index 1.
            EXPECT_EQ(buttons[i]->stroke.color == accent, highlight && i == 1) << highlight << i;
        }
    }
    std::vector<std::size_t> clicked;
    const auto body = [&](Ui& ui) {
        if (const auto i = segmented_selector(ui, labels, {}, true, 0)) {
            clicked.push_back(*i);
        }
    };
    const PaintRecording rec = h.record(body);
    h.click(framed(rec, 6.0f)[2]->rect.center());
    h.frames_until_idle(body);
    // A single entry also shows that one click is reported once, not again on the frames that
    // follow.
    EXPECT_EQ(clicked, std::vector<std::size_t>{2});
}

TEST(EqRangeSelector, OutOfRangeShowsThirtyAndClicksStoreTheIndex) {
    Harness h = themed_harness(true);
    const Rgba accent = dark_palette().accent;
    // Past the last of the four buttons, so the selector has to fall back to the first one for its
    // highlight.
    std::size_t db_range = 5;
    const auto body = [&](Ui& ui) { eq_range_selector(ui, db_range, dark_palette().text_weak); };
    const PaintRecording rec = h.record(body);
    const auto buttons = framed(rec, 6.0f);
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_EQ(buttons[0]->stroke.color, accent);
    EXPECT_NE(buttons[2]->stroke.color, accent);
    const Shape* caption = text_shape(rec, "Range");
    ASSERT_NE(caption, nullptr);
    EXPECT_LT(caption->rect.max.x, buttons[0]->rect.min.x);
    const Shape* six = text_shape(rec, "±6");
    ASSERT_NE(six, nullptr);
    h.click(six->rect.center());
    h.frames_until_idle(body);
    EXPECT_EQ(db_range, 1u);
}

TEST(EqTypePicker, TileWidthsAndSketches) {
    // The numbers fit four tiles with three gaps of 3, held between 30 and 48: (169 - 9) / 4 = 40,
    // while 100 gives 22.75 and is raised to 30, and 400 gives 97.75 and is cut to 48.
    EXPECT_FLOAT_EQ(eq_type_tile_width(100.0f), 30.0f);
    EXPECT_FLOAT_EQ(eq_type_tile_width(400.0f), 48.0f);
    EXPECT_FLOAT_EQ(eq_type_tile_width(169.0f), 40.0f);
    // The expected height of a type's sketch at u, which runs from 0 at the left to 1 at the
    // right.
    struct Case {
        std::uint8_t type;
        float u, value;
    };
    for (const Case& c : {Case{0, 0.5f, 1.0f}, Case{1, 0.0f, 1.0f}, Case{1, 0.8f, 0.0f}, Case{2, 0.2f, 0.0f},
                          Case{2, 0.75f, 1.0f}, Case{3, 0.0f, -1.2f}, Case{3, 0.43f, 0.0f}, Case{4, 0.5f, 0.0f},
                          Case{4, 1.0f, -1.2f}, Case{5, 0.5f, -1.2f}, Case{6, 0.5f, 0.0f}, Case{7, 0.0f, -0.9f},
                          Case{7, 1.0f, 0.9f}}) {
        EXPECT_NEAR(eq_type_sketch(c.type, c.u), c.value, 1e-5) << int(c.type) << " " << c.u;
    }
}

TEST(EqTypePicker, TwoRowsOfFourAndOnlyAnotherTypeIsChosen) {
    Harness h = themed_harness(true);
    const Rgba band = Rgba::rgb(109, 184, 242);
    std::vector<std::uint8_t> chosen;
    const auto body = [&](Ui& ui) {
        if (const auto t = eq_type_picker(ui, 3, band)) {
            chosen.push_back(*t);
        }
    };
    const PaintRecording rec = h.record(body);
    const auto tiles = framed(rec, 4.0f);
    ASSERT_EQ(tiles.size(), 8u);
    EXPECT_FLOAT_EQ(tiles[0]->rect.width(), 48.0f);
    EXPECT_FLOAT_EQ(tiles[0]->rect.height(), 24.0f);
    EXPECT_FLOAT_EQ(tiles[4]->rect.min.x, tiles[0]->rect.min.x);
    EXPECT_FLOAT_EQ(tiles[4]->rect.min.y - tiles[0]->rect.max.y, 3.0f);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(tiles[i]->stroke.color == band, i == 3) << i;
    }
    // Tile 3 is the current type, so clicking it must report nothing.
    h.click(tiles[3]->rect.center());
    h.frames_until_idle(body);
    EXPECT_TRUE(chosen.empty());
    // The first recording still gives the right place, since neither click changes the layout.
    h.click(tiles[5]->rect.center());
    h.frames_until_idle(body);
    EXPECT_EQ(chosen, std::vector<std::uint8_t>{5});
}

} // namespace
} // namespace orvella::editors
