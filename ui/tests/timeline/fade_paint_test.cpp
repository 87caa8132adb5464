// The fade curve, the clip handles and the notes of a MIDI clip, as painted
// into a recording.

#include <orvella/editors_testing/harness.hpp>

#include "timeline/draw/colors.hpp"
#include "timeline/draw/fade.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvella::ui::timeline {
namespace {

using editors::PaintRecording;
using editors::Painter;
using editors::Rect;
using editors::Shape;

PaintRecording painted_with(const std::function<void(Painter&)>& paint) {
    PaintRecording recording;
    // The recording is declared before the painter that is given its address, so it is there for
    // the whole of the painting and is what the caller gets back. The bounds reach a million units
    // to every side, far past the coordinates the tests use.
    Painter painter(nullptr, nullptr, {{-1e6f, -1e6f}, {1e6f, 1e6f}}, &recording);
    paint(painter);
    return recording;
}

// The pointers refer into the recording passed in, so the caller has to keep that recording in a
// named variable for as long as it looks at the shapes.
std::vector<const Shape*> of_kind(const PaintRecording& rec, Shape::Kind kind) {
    return editors::testing::shapes_of_kind(rec, kind);
}

// The order matters: the table of halfway gains in the first test is matched to these entries by
// index, so a shape added here needs its gain at the same place there.
constexpr FadeShape k_shapes[] = {FadeShape::EqualPower, FadeShape::Linear, FadeShape::Fast, FadeShape::Slow,
                                  FadeShape::SCurve};

TEST(FadeCurve, HalfwayGainsAndClampedEnds) {
    // Equal power gives the square root of one half, fast is 1 - 0.125 and slow is 0.125, so the
    // two mirror each other. Linear and the S-curve both pass through 0.5 and are not told apart
    // at this point.
    const float halfway[] = {0.70710677f, 0.5f, 0.875f, 0.125f, 0.5f};
    for (std::size_t i = 0; i < std::size(k_shapes); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fade_curve(k_shapes[i], 0.5f), halfway[i]);
        EXPECT_EQ(fade_curve(k_shapes[i], -3.0f), 0.0f);
        EXPECT_EQ(fade_curve(k_shapes[i], 7.0f), 1.0f);
        // Not-a-number compares false with everything, so a plain clamp would let it through and
        // it would end up in vertex positions. The curve has to turn it into silence.
        EXPECT_EQ(fade_curve(k_shapes[i], std::nanf("")), 0.0f);
    }
}

TEST(PaintFade, CurveEndsTopForAFadeInAndBottomForAFadeOutWithTheAreaUnderItTinted) {
    const Rect rect{{10.0f, 20.0f}, {110.0f, 70.0f}};
    const Rgba color{200, 100, 50, 255};
    for (const FadeShape shape : k_shapes) {
        for (const bool fade_in : {true, false}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(shape) << (fade_in ? " in" : " out"));
            const PaintRecording rec = painted_with([&](Painter& p) { paint_fade(p, rect, shape, fade_in, color); });
            // The tint comes first and the line second, so the line lies on top of it. The count
            // is asserted because the next lines index both shapes.
            ASSERT_EQ(rec.size(), 2u);
            ASSERT_EQ(rec[0].kind, Shape::Kind::Mesh);
            ASSERT_EQ(rec[1].kind, Shape::Kind::Path);
            const Shape& line = rec[1];
            EXPECT_FALSE(line.closed);
            EXPECT_EQ(line.stroke.width, 1.6f);
            EXPECT_EQ(line.stroke.color, color);
            // 25 points make 24 segments, each 100 / 24 px wide here. Point 12 is therefore the
            // middle of the rectangle and point 6 its first quarter.
            ASSERT_EQ(line.points.size(), 25u);
            // y grows downwards: gain 0 lies on the bottom edge at 70 and gain 1 on the top edge
            // at 20.
            EXPECT_EQ(line.points.front(), (editors::Vec2{10.0f, fade_in ? 70.0f : 20.0f}));
            EXPECT_EQ(line.points.back(), (editors::Vec2{110.0f, fade_in ? 20.0f : 70.0f}));
            EXPECT_FLOAT_EQ(line.points[12].x, 60.0f);
            // For the linear shape this is 70 - 0.5 * 50 = 45. At the quarter point below, its
            // fade-in has 57.5 and its fade-out 32.5.
            EXPECT_FLOAT_EQ(line.points[12].y, 70.0f - fade_curve(shape, 0.5f) * 50.0f);
            // A quarter of the way along: a fade-out mirrors the fade-in.
            EXPECT_FLOAT_EQ(line.points[6].y, 70.0f - fade_curve(shape, fade_in ? 0.25f : 0.75f) * 50.0f);

            const editors::Mesh& fill = rec[0].mesh;
            // Each of the 24 segments has four vertices of its own and six indices for two
            // triangles: 24 * 4 = 96 and 24 * 6 = 144. Neighbouring segments share no vertices.
            ASSERT_EQ(fill.vertices.size(), 96u);
            ASSERT_EQ(fill.indices.size(), 144u);
            for (const auto& v : fill.vertices) {
                // Alpha is scaled along with the colours: 255 * 0.18 = 45.9 becomes 46, where
                // cutting off the fraction would give 45.
                EXPECT_EQ(v.color, (Rgba{36, 18, 9, 46}));  // × 0.18, each byte rounded
                EXPECT_LE(v.pos.y, 70.0f);
            }
            // Segment 3: its two curve points, then straight down to the bottom.
            EXPECT_EQ(fill.vertices[12].pos, line.points[3]);
            EXPECT_EQ(fill.vertices[13].pos, line.points[4]);
            EXPECT_EQ(fill.vertices[14].pos, (editors::Vec2{line.points[4].x, 70.0f}));
            EXPECT_EQ(fill.vertices[15].pos, (editors::Vec2{line.points[3].x, 70.0f}));
            // Segment 3 starts at vertex 3 * 4 = 12 and at index 3 * 6 = 18. Its two triangles
            // share the diagonal from vertex 12 to vertex 14.
            const std::vector<std::uint32_t> quad(fill.indices.begin() + 18, fill.indices.begin() + 24);
            EXPECT_EQ(quad, (std::vector<std::uint32_t>{12, 13, 14, 12, 14, 15}));
        }
    }
}

TEST(ClipHandles, GainBarAndFadeDotsAppearOnlyWhereThereIsRoom) {
    struct Case {
        const char* what;
        float width, height;
        bool midi;
        std::uint64_t fade_in, fade_out;  // samples, at 10 samples per pixel
        bool gain_bar;
        std::size_t dots;
    };
    // The cases sit on both sides of each limit: the gain bar needs 48 px of width, the dots need
    // 30 px of height, and each dot needs a fade of at least 16 px. At 10 samples per pixel, 159
    // samples are 15.9 px and miss the limit, while 160 just reach it.
    const Case cases[] = {
        {"wide audio clip", 200.0f, 60.0f, false, 400, 300, true, 2},
        {"47 px wide", 47.0f, 60.0f, false, 0, 0, false, 0},
        {"48 px wide", 48.0f, 60.0f, false, 0, 0, true, 0},
        {"MIDI clip", 200.0f, 60.0f, true, 400, 0, false, 1},
        {"29 px high", 200.0f, 29.0f, false, 400, 300, true, 0},
        {"30 px high", 200.0f, 30.0f, false, 400, 300, true, 2},
        {"fades of 15.9 and 16 px", 200.0f, 60.0f, false, 159, 160, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clip clip;
        clip.fade_in = c.fade_in;
        clip.fade_out = c.fade_out;
        if (c.midi) {
            // The list is empty on purpose: having a note list at all is what takes the gain bar
            // away, not the notes in it.
            clip.notes = Shared<NoteList>(NoteList{});
        }
        const Rect rect{{100.0f, 10.0f}, {100.0f + c.width, 10.0f + c.height}};
        const PaintRecording rec =
            painted_with([&](Painter& p) { paint_clip_handles(p, rect, clip, false, 10.0); });
        const auto bars = of_kind(rec, Shape::Kind::Rect);
        ASSERT_EQ(bars.size(), c.gain_bar ? 1u : 0u);
        if (c.gain_bar) {
            const float mid = 100.0f + c.width / 2.0f;
            // The bar is 16 px wide and 5 px high, centred, 1.5 px below the clip's top edge at
            // 10. In the 200 px clip it runs from 192 to 208.
            EXPECT_EQ(bars[0]->rect, (Rect{{mid - 8.0f, 11.5f}, {mid + 8.0f, 16.5f}}));
            EXPECT_EQ(bars[0]->rounding, 3.0f);
            EXPECT_EQ(bars[0]->fill, Rgba::white_alpha(170));
            EXPECT_EQ(bars[0]->stroke, (editors::Stroke{1.0f, Rgba::black_alpha(140)}));
        }
        // Each dot is a fill and a 1 px outline.
        EXPECT_EQ(of_kind(rec, Shape::Kind::Circle).size(), 2 * c.dots);
    }
}

TEST(ClipHandles, FadeDotsSitHalfwayOnTheirCurvesAndTheFadeOutFallsBackToTheFadeInShape) {
    Clip clip;
    clip.fade_in = 400;  // 40 px
    clip.fade_out = 200; // 20 px
    clip.fade_shape = FadeShape::Slow;
    const Rect rect{{100.0f, 10.0f}, {300.0f, 90.0f}};
    for (const bool highlighted : {false, true}) {
        for (const std::optional<FadeShape> out_shape : {std::optional<FadeShape>{}, std::optional(FadeShape::Fast)}) {
            clip.fade_out_shape = out_shape;
            const PaintRecording rec =
                painted_with([&](Painter& p) { paint_clip_handles(p, rect, clip, highlighted, 10.0); });
            const auto circles = of_kind(rec, Shape::Kind::Circle);
            ASSERT_EQ(circles.size(), 4u);
            // The clip's own shape is slow, with 0.125 halfway. Only the case with an explicit
            // fast fade-out expects 0.875, so a fade-out that ignored its own shape would fail
            // here.
            const float out_g = out_shape ? 0.875f : 0.125f;
            // Half of the 40 px fade-in is 20 px from the left edge, and a gain of 0.125 is 10 px
            // above the bottom, which gives (120, 80). Circles 0 and 1 are this dot's fill and
            // outline, 2 and 3 those of the fade-out.
            EXPECT_EQ(circles[0]->rect.center(), (editors::Vec2{120.0f, 90.0f - 0.125f * 80.0f}));
            // Half of the 20 px fade-out is 10 px in from the right edge at 300. The y is 20 for
            // the fast shape and 80 when it falls back to the slow one.
            EXPECT_EQ(circles[2]->rect.center(), (editors::Vec2{290.0f, 90.0f - out_g * 80.0f}));
            EXPECT_EQ(circles[0]->rounding, 3.5f);
            EXPECT_EQ(circles[0]->fill, highlighted ? editors::white : Rgba::white_alpha(170));
            EXPECT_EQ(circles[1]->stroke, (editors::Stroke{1.0f, Rgba::black_alpha(140)}));
        }
    }
}

TEST(ClipNotes, RowsSpanTheShownKeysWithAtLeastTwelveAndTheLowestAtTheBottom) {
    const Rect rect{{0.0f, 0.0f}, {400.0f, 120.0f}};
    const Rgba color{10, 200, 90, 255};
    // Notes are given as start, length and key. A note's x is its start minus the content's start,
    // divided by 10, so a note at 900 in content from 1000 begins at -10. The row height is 120 px
    // divided by the number of keys spanned, counted as at least twelve.
    const auto rects = [&](const NoteList& notes, std::uint64_t start, std::uint64_t length) {
        const PaintRecording rec = painted_with(
            [&](Painter& p) { paint_clip_notes(p, rect, notes, start, length, 10.0, color); });
        std::vector<Rect> out;
        for (const Shape* s : of_kind(rec, Shape::Kind::Rect)) {
            EXPECT_EQ(s->fill, color);
            EXPECT_EQ(s->rounding, 1.0f);
            // Notes are not trimmed at the edges: their rectangles may reach outside, and this
            // clip area keeps the overhang from showing.
            EXPECT_EQ(s->clip, rect);
            out.push_back(s->rect);
        }
        return out;
    };
    // One key only: the bottom row of twelve, 10 px high.
    EXPECT_EQ(rects({{100, 200, 60}, {500, 100, 60}}, 0, 4000),
              (std::vector<Rect>{{{10.0f, 110.0f}, {30.0f, 120.0f}}, {{50.0f, 110.0f}, {60.0f, 120.0f}}}));
    // 40 to 69: thirty rows of 4 px; the zero-length note keeps 1.5 px.
    EXPECT_EQ(rects({{200, 0, 69}, {1000, 50, 40}}, 0, 4000),
              (std::vector<Rect>{{{20.0f, 0.0f}, {21.5f, 4.0f}}, {{100.0f, 116.0f}, {105.0f, 120.0f}}}));
    // Content from 1000: a note ending there and one starting at its end are
    // not shown and do not widen the key range; one reaching in is.
    EXPECT_EQ(rects({{0, 1000, 100}, {3000, 10, 0}, {900, 200, 50}}, 1000, 2000),
              (std::vector<Rect>{{{-10.0f, 110.0f}, {10.0f, 120.0f}}}));
    // Without notes there is no lowest or highest key to lay rows out from, and nothing is
    // painted.
    EXPECT_TRUE(rects({}, 0, 4000).empty());
}

} // namespace
} // namespace orvella::ui::timeline
