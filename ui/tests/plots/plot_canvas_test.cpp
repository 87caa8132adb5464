// The off-screen canvas of the pictures for assistants: rectangles snapped
// to whole pixels, polylines that skip unusable points, text measured and
// anchored in the program's own face, everything opaque and clipped.
#include "orvella/ui/plots/plot_canvas.hpp"

#include "orvella/editors/window/window_icon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace orvella::ui {
namespace {

using Rgb = std::array<int, 3>;
// Draws onto fresh canvases and judges the result by reading the pixels back. The helpers turn a
// canvas into a colour, a count of changed pixels or a range of inked columns, and all of these
// tell ink from background by comparing with this colour, so it has to equal the one a new canvas
// is filled with. A table of cases drives most of the checks, each with a drawing and the pixels,
// count or custom check expected of it. The later tests cover text widths and the round trip
// through PNG.
constexpr Rgb k_bg{ 20, 25, 32 };
constexpr Rgb k_red{ 255, 0, 0 };
constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();

// Leaves out the alpha byte, which all_opaque checks on its own.
Rgb rgb(const PlotCanvas& canvas, int x, int y) {
    const auto p = canvas.pixel(x, y);
    return { p[0], p[1], p[2] };
}

bool all_opaque(const PlotCanvas& canvas) {
    const auto& pixels = canvas.picture().pixels;
    // Pixels are four bytes each with alpha last, so the walk starts at index 3 and steps by 4.
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        if (pixels[i] != 255)
            return false;
    return true;
}

// A pixel counts as soon as one channel differs by one level, so a faintly covered edge pixel
// weighs as much as a full one. Ink in the background colour would go unseen.
std::size_t changed_pixels(const PlotCanvas& canvas) {
    std::size_t changed = 0;
    for (int y = 0; y < PlotCanvas::height; ++y)
        for (int x = 0; x < PlotCanvas::width; ++x)
            changed += rgb(canvas, x, y) != k_bg ? 1 : 0;
    return changed;
}

/** The first and last columns with ink in rows y0..y1, or (-1, -1). */
std::pair<int, int> ink_columns(const PlotCanvas& canvas, int y0, int y1) {
    // Columns are scanned from left to right: the first inked one sets `first` once, and each
    // later one overwrites `last`. One inked row is enough for a column, hence the break. Row y1
    // is included, and both rows must lie on the canvas.
    int first = -1, last = -1;
    for (int x = 0; x < PlotCanvas::width; ++x)
        for (int y = y0; y <= y1; ++y)
            if (rgb(canvas, x, y) != k_bg) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return { first, last };
}

TEST(PlotCanvas, DrawsWhatThePicturesRelyOn) {
    using Points = std::vector<std::pair<float, float>>;
    // The colour has to match exactly, so blended edge pixels are listed with their rounded
    // values.
    struct Probe {
        int x, y;
        Rgb expect;
    };
    // Probes look at single pixels, the count also catches stray ink anywhere else, and the check
    // handles what neither can express. The last two may be left empty.
    struct Case {
        const char* what;
        std::function<void(PlotCanvas&)> draw;
        std::vector<Probe> probes;
        std::optional<std::size_t> changed{}; ///< pixels that differ from the background
        std::function<void(const PlotCanvas&)> check{};
    };
    // Text ink sits inside the advance, short of it by the side bearings only.
    const auto anchored = [](float anchor) {
        return [anchor](const PlotCanvas& c) {
            const float width = c.text_width("Hz 10k", 20.0f);
            // Without a real width the bounds below would collapse to a few columns and say little
            // about the anchor.
            ASSERT_GT(width, 20.0f);
            // The anchor is the share of the width that lies left of x. With a width of 60, anchor
            // 0.5 gives 600 - 30 = 570 and anchor 1 gives 540.
            const float left = 600.0f - anchor * width;
            const auto [first, last] = ink_columns(c, 270, 310);
            // The ink may start up to two columns after the left edge and end up to three before
            // the right one. For a left edge of 570 and a width of 60, that is 570 to 572 and 627
            // to 630.
            EXPECT_GE(first, static_cast<int>(std::floor(left)));
            EXPECT_LE(first, static_cast<int>(std::floor(left)) + 2);
            EXPECT_LE(last, static_cast<int>(std::ceil(left + width)));
            EXPECT_GE(last, static_cast<int>(std::ceil(left + width)) - 3);
        };
    };
    // Halves round away from zero: 10.5 becomes 11, 2.5 becomes 3 and -10.5 becomes -11, while
    // 1199.5 becomes 1200, one past the last column. A width of 0.3 still fills a pixel, and 11.2
    // from column -11 must reach column 0, which is twelve columns. A huge finite width is cut at
    // the edge, so 1190 to 1199 makes ten pixels, whereas a NaN or infinite value drops the whole
    // rectangle.
    const Case cases[] = {
        { "width 0.3 fills one pixel",
          [](PlotCanvas& c) { c.fill_rect(0xFF0000, 10.0f, 20.0f, 0.3f, 5.0f); },
          { { 10, 20, k_red }, { 10, 24, k_red }, { 9, 20, k_bg }, { 11, 20, k_bg }, { 10, 25, k_bg } },
          5 },
        { "x 10.5 starts at 11",
          [](PlotCanvas& c) { c.fill_rect(0xFF0000, 10.5f, 5.0f, 3.0f, 1.0f); },
          { { 10, 5, k_bg }, { 11, 5, k_red }, { 13, 5, k_red }, { 14, 5, k_bg } },
          3 },
        { "y 2.5 starts at 3",
          [](PlotCanvas& c) { c.fill_rect(0xFF0000, 40.0f, 2.5f, 1.0f, 1.0f); },
          { { 40, 2, k_bg }, { 40, 3, k_red }, { 40, 4, k_bg } },
          1 },
        { "x -10.5 starts at -11 and is clipped",
          [](PlotCanvas& c) { c.fill_rect(0xFF0000, -10.5f, 5.0f, 11.2f, 1.0f); },
          { { 0, 5, k_red }, { 1, 5, k_bg } },
          1 },
        { "a rectangle past the right edge draws nothing",
          [](PlotCanvas& c) { c.fill_rect(0xFF0000, 1199.5f, 5.0f, 4.0f, 1.0f); },
          {},
          0 },
        { "a huge finite width reaches the edge",
          [](PlotCanvas& c) { c.fill_rect(0xFF0000, 1190.0f, 5.0f, 1e30f, 1.0f); },
          { { 1189, 5, k_bg }, { 1190, 5, k_red }, { 1199, 5, k_red } },
          10 },
        { "an infinite width draws nothing",
          [](PlotCanvas& c) { c.fill_rect(0xFF0000, 10.0f, 5.0f, k_inf, 1.0f); }, {}, 0 },
        { "a NaN height draws nothing",
          [](PlotCanvas& c) { c.fill_rect(0xFF0000, 10.0f, 5.0f, 3.0f, k_nan); }, {}, 0 },
        { "a NaN x draws nothing", [](PlotCanvas& c) { c.fill_rect(0xFF0000, k_nan, 5.0f, 3.0f, 3.0f); }, {}, 0 },
        { "a polyline of NaN points draws nothing",
          [](PlotCanvas& c) {
              // Each point has at least one NaN coordinate, so one bad coordinate is enough to
              // drop a point.
              const Points points{ { k_nan, 4.0f }, { 5.0f, k_nan }, { k_nan, k_nan } };
              c.draw_polyline(points, 0xFF0000);
          },
          {},
          0 },
        { "a single finite point draws nothing",
          [](PlotCanvas& c) {
              // Only the middle point survives, and one point makes no line. The points must
              // therefore be counted after the unusable ones are dropped.
              const Points points{ { k_nan, 4.0f }, { 50.0f, 50.0f }, { k_inf, 3.0f } };
              c.draw_polyline(points, 0xFF0000);
          },
          {},
          0 },
        { "a NaN in the middle is skipped and the line joins its neighbours",
          [](PlotCanvas& c) {
              // The joined line runs along y 100 and is two pixels thick, filling rows 99 and 100.
              // Pixel (200, 100) has its centre at (200.5, 100.5), 0.71 from the end, which gives
              // a coverage of 1.5 - 0.71 = 0.79. Red is then 20 + 235 * 0.79 = 206, and green and
              // blue keep 21 % of 25 and 32, which is 5 and 7.
              const Points points{ { 100.0f, 100.0f }, { k_nan, 5.0f }, { 200.0f, 100.0f } };
              c.draw_polyline(points, 0xFF0000);
          },
          { { 150, 99, k_red },
            { 150, 100, k_red },
            { 150, 98, k_bg },
            { 150, 101, k_bg },
            // the round end: a pixel centre 0.71 from the end point is 79 % covered
            { 200, 100, { 206, 5, 7 } },
            { 201, 99, k_bg } } },
        { "half covered pixels round halves away from zero",
          [](PlotCanvas& c) {
              // Centred on y 100.5, the line covers 99.5 to 101.5: all of row 100 and half of rows
              // 99 and 101. Half of the background's 20, 25 and 32 is 10, 12.5 and 16, and 12.5
              // has to become 13.
              const Points points{ { 300.0f, 100.5f }, { 400.0f, 100.5f } };
              c.draw_polyline(points, 0x000000);
          },
          { { 350, 99, { 10, 13, 16 } }, { 350, 100, { 0, 0, 0 } }, { 350, 101, { 10, 13, 16 } }, { 350, 98, k_bg } } },
        { "a polyline far outside the canvas draws nothing",
          [](PlotCanvas& c) {
              // These points are finite, so they are not skipped as unusable, yet -1e30 and -5e9
              // do not fit a 32-bit integer. The line has to be clipped before its coordinates are
              // turned into pixel positions.
              const Points points{ { -1e30f, -5e9f }, { -2e9f, -1e9f } };
              c.draw_polyline(points, 0xFF0000);
          },
          {},
          0 },
        { "text past the edges is cut",
          [](PlotCanvas& c) {
              // The first text runs off the right edge at the top, and the second starts left of
              // the canvas with its baseline at 650, below the last row 639, so only the tops of
              // its letters show. The other two must leave nothing.
              c.draw_text(0xFFFFFF, "WWWWWW", 1180.0f, 8.0f, 30.0f, 0.0f);
              c.draw_text(0xFFFFFF, "WWWWWW", -30.0f, 650.0f, 30.0f, 0.0f);
              c.draw_text(0xFFFFFF, "far", 1e9f, -1e9f, 30.0f, 0.0f);
              c.draw_text(0xFFFFFF, "nan", k_nan, 100.0f, 30.0f, 0.0f);
          },
          {},
          {},
          [](const PlotCanvas& c) {
              const auto [first, last] = ink_columns(c, 0, 9);
              EXPECT_GE(first, 1180);
              EXPECT_GE(last, 1190);
              // The band between the two visible texts stays empty. The text with the NaN x has
              // its baseline at 100, so any ink from it would show up here.
              EXPECT_EQ(ink_columns(c, 10, 629), std::make_pair(-1, -1));
              EXPECT_NE(ink_columns(c, 630, 639).first, -1);
          } },
        { "text anchored at 0 starts at x",
          [](PlotCanvas& c) { c.draw_text(0xFFFFFF, "Hz 10k", 600.0f, 300.0f, 20.0f, 0.0f); }, {}, {}, anchored(0.0f) },
        { "text anchored at 0.5 is centred on x",
          [](PlotCanvas& c) { c.draw_text(0xFFFFFF, "Hz 10k", 600.0f, 300.0f, 20.0f, 0.5f); }, {}, {}, anchored(0.5f) },
        { "text anchored at 1 ends at x",
          [](PlotCanvas& c) { c.draw_text(0xFFFFFF, "Hz 10k", 600.0f, 300.0f, 20.0f, 1.0f); }, {}, {}, anchored(1.0f) },
        { "a symmetric text centred on x leaves as much room on either side",
          [](PlotCanvas& c) { c.draw_text(0xFFFFFF, "HOH", 600.0f, 300.0f, 20.0f, 0.5f); },
          {},
          {},
          [](const PlotCanvas& c) {
              // Column `last` ends at last + 1, so that is where the room on the right is measured
              // from. Ink in columns 585 to 614 leaves 15 on both sides; one pixel of difference
              // is allowed for rounding.
              const auto [first, last] = ink_columns(c, 270, 310);
              EXPECT_LE(std::abs((600 - first) - (last + 1 - 600)), 1);
          } },
        { "a missing character draws the missing glyph, once per character",
          [](PlotCanvas& c) { c.draw_text(0xFFFFFF, "\xe4\xb8\xad\xe4\xb8\xad", 100.0f, 200.0f, 16.0f, 0.0f); },
          {},
          {},
          [](const PlotCanvas& c) {
              // The control text is two one-byte characters that the face lacks, while the case
              // draws two characters of three bytes each. Equal pictures mean one glyph per
              // character, not one per byte.
              PlotCanvas control;
              control.draw_text(0xFFFFFF, "\x01\x02", 100.0f, 200.0f, 16.0f, 0.0f);
              EXPECT_EQ(c.picture().pixels, control.picture().pixels);
              // Something is drawn, inside the two advances.
              const int box = static_cast<int>(std::ceil(c.text_width("\x01", 16.0f)));
              // Two blank pictures would be equal as well, so some ink is required.
              EXPECT_GT(changed_pixels(c), 10u);
              const auto [first, last] = ink_columns(c, 180, 205);
              EXPECT_GE(first, 100);
              EXPECT_LE(last, 100 + 2 * box);
              EXPECT_EQ(ink_columns(c, 0, 179), std::make_pair(-1, -1));
          } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new canvas, so no ink carries over and the counts start from zero.
        PlotCanvas canvas;
        c.draw(canvas);
        for (const auto& probe : c.probes) {
            SCOPED_TRACE(testing::Message() << probe.x << ", " << probe.y);
            EXPECT_EQ(rgb(canvas, probe.x, probe.y), probe.expect);
        }
        // Asks whether a count was given, not whether it is nonzero, so the cases that expect 0
        // changed pixels are checked too.
        if (c.changed) {
            EXPECT_EQ(changed_pixels(canvas), *c.changed);
        }
        if (c.check)
            c.check(canvas);
        // Runs after each case because blending partly covered pixels must not lower the alpha
        // either.
        EXPECT_TRUE(all_opaque(canvas));
    }
}

TEST(PlotCanvas, WidthScalesWithTheSizeAndAddsUpPerCharacter) {
    PlotCanvas canvas;
    EXPECT_EQ(canvas.text_width("", 15.0f), 0.0f);
    // The sum holds only if each character adds its own advance, with no kerning between the pair
    // and no rounding to whole pixels.
    EXPECT_FLOAT_EQ(canvas.text_width("ab", 15.0f), canvas.text_width("a", 15.0f) + canvas.text_width("b", 15.0f));
    EXPECT_FLOAT_EQ(canvas.text_width("mids", 26.0f), 2.0f * canvas.text_width("mids", 13.0f));
}

TEST(PlotCanvas, MissingCharactersMeasureAsTheMissingGlyph) {
    PlotCanvas canvas;
    // The width must be positive, or the comparisons below would also hold for characters that
    // measure nothing. The seven bytes of the next text make three characters: two of three bytes
    // each, and the stray byte on its own.
    const float box = canvas.text_width("\x01", 16.0f);
    ASSERT_GT(box, 0.0f);
    // Two characters outside the face, one private-use and one Chinese,
    // and a stray continuation byte.
    EXPECT_FLOAT_EQ(canvas.text_width("\xef\x80\x80\xe4\xb8\xad\x80", 16.0f), 3.0f * box);
    // A missing character adds its box without changing the width of the letter before it.
    EXPECT_FLOAT_EQ(canvas.text_width("a\xe4\xb8\xad", 16.0f), canvas.text_width("a", 16.0f) + box);
}

TEST(PlotCanvas, EncodesTheWholeCanvasAsPng) {
    PlotCanvas canvas;
    // Paints the very last pixel, so an encoder that lost the final row or column would fail the
    // comparison below.
    canvas.fill_rect(0x3987E5, 1199.0f, 639.0f, 1.0f, 1.0f);
    // Text adds many partly covered pixels, so the round trip also carries blended colours.
    canvas.draw_text(0xE9EDF2, "Spectrum", 78.0f, 40.0f, 22.0f, 0.0f);
    const auto png = canvas.encode_png();
    const auto decoded = editors::decode_png(png);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->width, 1200);
    EXPECT_EQ(decoded->height, 640);
    // PNG is lossless, so the bytes have to come back identical, alpha included.
    EXPECT_EQ(decoded->pixels, canvas.picture().pixels);
}

} // namespace
} // namespace orvella::ui
