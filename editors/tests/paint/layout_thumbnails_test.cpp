/*
 * Checks the small pictures of the window layouts in two ways. Most tests record the painter's
 * shapes and compare rectangles, fills and strokes with numbers worked out from the picture's
 * size, while the last one renders a card to pixels to confirm that such a picture reaches the
 * screen. The layout tests find wells, strips and outlines in a recording by palette fill or by
 * stroke width, so another shape with the same fill or a stroke of its own would be counted with
 * them.
 */
#include <orvella/editors/paint/layout_thumbnails.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

namespace orvella::editors {
namespace {

PaintRecording painted(const std::function<void(Painter&)>& paint) {
    PaintRecording recording;
    Painter painter(nullptr, nullptr, {{-1e6f, -1e6f}, {1e6f, 1e6f}}, &recording);
    paint(painter);
    return recording;
}

// Edges such as 0.24 × 172 are not exact in float, so each one may be off by 0.01 of a point.
void expect_rect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.min.x, want.min.x, 0.01f);
    EXPECT_NEAR(got.min.y, want.min.y, 0.01f);
    EXPECT_NEAR(got.max.x, want.max.x, 0.01f);
    EXPECT_NEAR(got.max.y, want.max.y, 0.01f);
}

TEST(LayoutThumbnail, FourStaggeredBarsAtTheAccentsOpacityOnTheWell) {
    struct Case {
        const char* name;
        const Palette& palette;
        Rgba bar;
    };
    // Alpha 140 is 55 % of 255, and the colour channels are the accent already multiplied by it.
    const Case cases[] = {
        {"dark", dark_palette(), Rgba{45, 88, 140, 140}},
        {"light", light_palette(), Rgba{0, 54, 121, 140}},
    };
    const Rect area{{10, 20}, {182, 96}}; // 172 × 76, as the Uncluttered card paints it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PaintRecording rec = painted([&](Painter& p) { draw_layout_thumbnail(p, c.palette, area); });
        ASSERT_EQ(rec.size(), 5u);
        EXPECT_EQ(rec[0].rect, area);
        EXPECT_EQ(rec[0].fill, c.palette.well);
        EXPECT_FLOAT_EQ(rec[0].rounding, 3);
        const float insets[] = {6, 15, 24, 9};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const Shape& bar = rec[static_cast<std::size_t>(k) + 1];
            EXPECT_EQ(bar.fill, c.bar);
            EXPECT_FLOAT_EQ(bar.rounding, 2);
            // The 76 points of height leave 5 above and below and 4 between the bars: (76 - 10 -
            // 12) / 4 = 13.5 for a bar, and 13.5 + 4 = 17.5 from one top to the next. A bar is
            // 0.45 × 172 = 77.4 wide.
            const float top = 20 + 5 + 17.5f * static_cast<float>(k);
            expect_rect(bar.rect, {{10 + insets[k], top}, {10 + insets[k] + 77.4f, top + 13.5f}});
            EXPECT_EQ(bar.clip, area) << "the bars are clipped to the picture, not shortened";
        }
    }
    EXPECT_EQ(light_palette().well, Rgba::rgb(160, 165, 173));
}

TEST(ThumbnailColumns, StripsKeepTheirMarginsAndCarryAFaderMark) {
    struct Case {
        const char* name;
        Rect rect;
        std::uint32_t count;
        std::vector<std::pair<float, float>> strips; ///< left and right edges
    };
    // A strip's width is what the 3-point margins and 2-point gaps leave: (100 - 6 - 2) / 2 = 46,
    // so two strips cover 3 to 49 and 51 to 97. With a count of 0 the well is still painted.
    const Case cases[] = {
        {"one strip spans the picture", {{10, 0}, {60, 40}}, 1, {{13, 57}}},
        {"two strips on 100 points", {{0, 0}, {100, 40}}, 2, {{3, 49}, {51, 97}}},
        {"no strips: the well only", {{0, 0}, {100, 40}}, 0, {}},
    };
    const Palette& pal = dark_palette();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PaintRecording rec = painted([&](Painter& p) { draw_thumbnail_columns(p, pal, c.rect, c.count); });
        ASSERT_EQ(rec.size(), 1 + 2 * c.strips.size());
        EXPECT_EQ(rec[0].rect, c.rect);
        EXPECT_EQ(rec[0].fill, pal.well);
        const float h = c.rect.height() - 6;
        // The mark's centre lies 35 % up the strip. For a height of 40, h is 34 and the centre 40
        // - 3 - 11.9 = 25.1, so the mark runs from 18.3 to 31.9.
        const float centre = c.rect.max.y - 3 - 0.35f * h;
        for (std::size_t i = 0; i < c.strips.size(); ++i) {
            const Shape& strip = rec[1 + 2 * i];
            const Shape& mark = rec[2 + 2 * i];
            expect_rect(strip.rect, {{c.strips[i].first, c.rect.min.y + 3}, {c.strips[i].second, c.rect.max.y - 3}});
            EXPECT_EQ(strip.fill, pal.widget_fill);
            const float middle = (c.strips[i].first + c.strips[i].second) / 2;
            expect_rect(mark.rect, {{middle - 1.5f, centre - 0.2f * h}, {middle + 1.5f, centre + 0.2f * h}});
            EXPECT_EQ(mark.fill, pal.text_weak);
            EXPECT_FLOAT_EQ(mark.rounding, 1);
        }
    }
}

TEST(LayoutPictures, EachLayoutSplitsTheCardsPictureArea) {
    const Rect card{{100, 200}, {296, 358}}; // 196 × 158
    const Palette& pal = dark_palette();
    const Rect area = layout_picture_area(card);
    // The picture keeps 12 points from the card's left, top and right edges, giving 172 × 76; the
    // rest of the card below stays free.
    expect_rect(area, {{112, 212}, {284, 288}});
    const auto outlines = [](const PaintRecording& rec) {
        std::vector<Rect> found;
        for (const Shape& s : rec)
            if (s.stroke.width > 0)
                found.push_back(s.rect);
        return found;
    };
    const auto wells = [&](const PaintRecording& rec) {
        std::vector<Rect> found;
        for (const Shape& s : rec)
            if (s.fill == pal.well)
                found.push_back(s.rect);
        return found;
    };
    // The outline's rectangle lies one point outside the picture, so it surrounds the wells
    // instead of covering their edges.
    const auto outside = [](Rect r) { return Rect{{r.min.x - 1, r.min.y - 1}, {r.max.x + 1, r.max.y + 1}}; };

    {
        SCOPED_TRACE("Classic");
        const PaintRecording rec = painted([&](Painter& p) { draw_layout_picture(p, pal, card, LayoutPicture::Classic); });
        const auto w = wells(rec);
        ASSERT_EQ(w.size(), 2u);
        // The lower well takes 0.45 × 76 = 34.2 and a gap of 2 separates the two, which leaves
        // 39.8 for the upper one.
        EXPECT_NEAR(w[0].height(), 39.8f, 0.01f);
        EXPECT_NEAR(w[1].min.y - area.min.y, 41.8f, 0.01f);
        EXPECT_NEAR(w[1].height(), 34.2f, 0.01f);
        std::vector<Rect> strips;
        for (const Shape& s : rec)
            if (s.fill == pal.widget_fill)
                strips.push_back(s.rect);
        ASSERT_EQ(strips.size(), 9u);
        // (172 - 6 - 8 × 2) / 9 = 16.67, and the 2-point gap makes the step 18.67.
        EXPECT_NEAR(strips[0].width(), 16.67f, 0.01f);
        EXPECT_NEAR(strips[1].min.x - strips[0].min.x, 18.67f, 0.01f);
        ASSERT_EQ(outlines(rec).size(), 1u);
        EXPECT_EQ(outlines(rec)[0], outside(area));
        EXPECT_EQ(rec.back().stroke, (Stroke{1, pal.line})) << "the outline is painted last";
    }
    {
        SCOPED_TRACE("Strip at the left");
        const PaintRecording rec =
            painted([&](Painter& p) { draw_layout_picture(p, pal, card, LayoutPicture::StripLeft); });
        const auto w = wells(rec);
        ASSERT_EQ(w.size(), 2u);
        // The split is at 112 + 41.28 = 153.28, and the left well ends 2 points before it.
        const float split = area.min.x + 0.24f * 172;
        expect_rect(w[0], {area.min, {split - 2, area.max.y}});
        expect_rect(w[1], {{split, area.min.y}, area.max});
        EXPECT_EQ(outlines(rec).size(), 1u);
    }
    {
        SCOPED_TRACE("Uncluttered");
        const PaintRecording rec =
            painted([&](Painter& p) { draw_layout_picture(p, pal, card, LayoutPicture::Uncluttered); });
        EXPECT_EQ(wells(rec), std::vector<Rect>{area});
        EXPECT_EQ(outlines(rec).size(), 1u);
    }
    {
        SCOPED_TRACE("Mixer on the second screen");
        const PaintRecording rec =
            painted([&](Painter& p) { draw_layout_picture(p, pal, card, LayoutPicture::TwoScreens); });
        // Two screens of 82 points with 8 between them, each with its own outline.
        const float s = (172 - 8) / 2.0f;
        const Rect left{area.min, {area.min.x + s, area.max.y}};
        const Rect right{{area.min.x + s + 8, area.min.y}, {area.min.x + 2 * s + 8, area.max.y}};
        EXPECT_EQ(wells(rec), (std::vector<Rect>{left, right}));
        EXPECT_EQ(outlines(rec), (std::vector<Rect>{outside(left), outside(right)}));
        std::size_t strips = 0;
        for (const Shape& s2 : rec)
            strips += s2.fill == pal.widget_fill;
        EXPECT_EQ(strips, 6u);
    }
}

TEST(LayoutPictures, ACardsPictureReachesTheScreen) {
    testing::PixelRenderer renderer;
    ASSERT_TRUE(renderer.ready()) << renderer.error();
    testing::Harness h({196, 158});
    const Palette& pal = dark_palette();
    h.ui().set_visuals(apply_visuals(pal));
    renderer.render(h, [&](Ui& ui) {
        Painter p = ui.painter();
        draw_layout_picture(p, pal, {{0, 0}, {196, 158}}, LayoutPicture::Uncluttered);
    }, Rgba::rgb(255, 0, 255));
    // Inside the picture area, right of the first bar: the well.
    EXPECT_EQ(renderer.pixel(12 + 100, 12 + 10), pal.well);
    // In the middle of the first bar: the accent at 55 % over the well.
    const Rgba bar = renderer.pixel(12 + 30, 12 + 10);
    // The premultiplied bar plus what its alpha lets through of the well: 45 + 20 × 115 / 255 =
    // 54, where 115 = 255 - 140. The tolerance of 2 takes up the integer division and the
    // renderer's rounding.
    EXPECT_NEAR(bar.r, 45 + 20 * 115 / 255, 2);
    EXPECT_NEAR(bar.g, 88 + 22 * 115 / 255, 2);
    EXPECT_NEAR(bar.b, 140 + 26 * 115 / 255, 2);
    // The outline, one point outside the picture's top edge (its edges
    // smoothed into the card's surface), and nothing of it further out.
    const Rgba edge = renderer.pixel(12 + 86, 11);
    EXPECT_NEAR(edge.r, pal.line.r, 10);
    EXPECT_NEAR(edge.g, pal.line.g, 10);
    EXPECT_NEAR(edge.b, pal.line.b, 10);
    // Three points above the outline the card looks the same as near its top edge.
    EXPECT_EQ(renderer.pixel(12 + 86, 8), renderer.pixel(12 + 86, 2));
    // Below the picture area nothing of it is painted.
    EXPECT_EQ(renderer.pixel(98, 120), renderer.pixel(98, 150));
}

} // namespace
} // namespace orvella::editors
