/*
 * Checks the colours, shapes and click handling of segmented controls, mostly by examining what a
 * recorded frame painted. A harness gets a palette through themed, record runs the control once
 * the visuals are set, and faces and texts pick out the shapes, whose index then matches the
 * option's. The click test uses the recorded faces a second time, as places to click. The colour
 * table calls segment_colors directly, without a harness, and the last test maps row indexes to
 * track ids with no drawing at all.
 */
#include "dialogs/segmented_control.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;

editors::testing::Harness themed(const editors::Palette& palette) {
    editors::testing::Harness h;
    h.ui().set_visuals(editors::apply_visuals(palette));
    return h;
}

Rect bounds(const std::vector<Vec2>& points) {
    // The box starts inside out, so the first point sets both corners: (3, 5) and (10, 2) give a
    // minimum of (3, 2) and a maximum of (10, 5). With no points it stays inside out, which is why
    // callers check the number of faces first or use faces that have points.
    Rect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (const Vec2& p : points) {
        r.min = {std::min(r.min.x, p.x), std::min(r.min.y, p.y)};
        r.max = {std::max(r.max.x, p.x), std::max(r.max.y, p.y)};
    }
    return r;
}

// Tells a sharp corner from a round one: a sharp corner is itself a point of the outline, while an
// arc starts and ends beside the corner of the bounds and leaves that corner out.
bool has_point(const std::vector<Vec2>& points, Vec2 p) {
    return std::find(points.begin(), points.end(), p) != points.end();
}

// The filled paths (segment faces) of a recording, in painting order.
std::vector<const Shape*> faces(const PaintRecording& rec) {
    // The pointers lead into the recording, so it must outlive the result. Paths with a fully
    // transparent fill are left out, which keeps strokes from being counted as segments.
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Path && s.fill.a != 0)
            out.push_back(&s);
    return out;
}

std::vector<const Shape*> texts(const PaintRecording& rec) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text)
            out.push_back(&s);
    return out;
}

TEST(SegmentColors, FollowFillAndStatePressedBeatsHovered) {
    const editors::Palette dark = editors::dark_palette();
    const editors::Palette light = editors::light_palette();
    const Rgba lilac = Rgba::rgb(200, 180, 240);  // luminance above 150
    const Rgba navy = Rgba::rgb(20, 40, 120);
    // The expected colours stand in the order fill, outline, text. An absent one means that
    // nothing is painted there, as for a ghost segment at rest.
    struct Case {
        const char* name;
        const editors::Palette* palette;
        SegmentFill fill;
        bool hovered, pressed;
        SegmentColors expect;
    };
    // Worked numbers for navy (20, 40, 120): the outline is each channel × 0.75, giving (15, 30,
    // 90), and hovering moves the fill a tenth of the way to white, 20 + 235 × 0.1 = 43.5, rounded
    // to 44. The hovered navy keeps the outline of the unhovered one. Rows with both hovered and
    // pressed set expect the pressed shade.
    const Case cases[] = {
        {"plain", &dark, SegmentFill::plain(), false, false, {Rgba::rgb(43, 47, 54), Rgba::rgb(14, 15, 18), Rgba::rgb(222, 226, 233)}},
        {"plain hovered", &dark, SegmentFill::plain(), true, false, {Rgba::rgb(54, 59, 68), Rgba::rgb(14, 15, 18), Rgba::rgb(222, 226, 233)}},
        {"plain pressed and hovered", &dark, SegmentFill::plain(), true, true, {Rgba::rgb(64, 70, 81), Rgba::rgb(14, 15, 18), Rgba::rgb(222, 226, 233)}},
        // The light outline is the deepest shade lightened by 0.3: 110 + 145 × 0.3 = 153.5.
        {"plain light", &light, SegmentFill::plain(), false, false, {Rgba::rgb(250, 251, 252), Rgba::rgb(154, 158, 164), Rgba::rgb(8, 10, 14)}},
        {"ghost", &dark, SegmentFill::ghost(), false, false, {std::nullopt, std::nullopt, Rgba::rgb(222, 226, 233)}},
        {"ghost hovered", &dark, SegmentFill::ghost(), true, false, {Rgba::rgb(54, 59, 68), std::nullopt, Rgba::rgb(222, 226, 233)}},
        {"ghost pressed", &dark, SegmentFill::ghost(), true, true, {Rgba::rgb(64, 70, 81), std::nullopt, Rgba::rgb(222, 226, 233)}},
        {"dark colour, white text", &dark, SegmentFill::of_color(navy), false, false, {navy, Rgba::rgb(15, 30, 90), editors::white}},
        {"colour hovered lightens 0.1", &dark, SegmentFill::of_color(navy), true, false, {Rgba::rgb(44, 62, 134), Rgba::rgb(15, 30, 90), editors::white}},
        {"light colour, dark text", &dark, SegmentFill::of_color(lilac), false, false, {lilac, Rgba::rgb(150, 135, 180), Rgba::rgb(0x14, 0x14, 0x14)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(segment_colors(*c.palette, c.fill, c.hovered, c.pressed), c.expect);
    }
    // The drawing tests below look for this same mixed colour to tell which segment is selected.
    EXPECT_EQ(selected_segment_color(dark), Rgba::rgb(70, 126, 195));
    EXPECT_EQ(text_on(selected_segment_color(dark)), editors::white);
    // A light custom accent pushes the selected fill's luminance over 150.
    editors::Palette pale = dark;
    pale.accent = Rgba::rgb(250, 240, 160);
    EXPECT_EQ(text_on(selected_segment_color(pale)), Rgba::rgb(0x14, 0x14, 0x14));
}

TEST(SegmentedControl, TwoOptionsJoinAndRoundOnlyTheirOuterCorners) {
    auto h = themed(editors::dark_palette());
    bool value = true;
    const std::vector<SegmentOption<bool>> options{{"Mono", false}, {"Stereo", true}};
    const PaintRecording rec = h.record([&](editors::Ui& ui) { segmented_control_list(ui, value, options); });
    const auto f = faces(rec);
    const auto t = texts(rec);
    ASSERT_EQ(f.size(), 2u);
    ASSERT_EQ(t.size(), 2u);
    const Rect left = bounds(f[0]->points);
    const Rect right = bounds(f[1]->points);
    EXPECT_FLOAT_EQ(left.max.x, right.min.x);  // no gap
    EXPECT_FLOAT_EQ(left.height(), 26.0f);
    EXPECT_FLOAT_EQ(right.height(), 26.0f);
    const auto& fonts = h.ui().fonts();
    // The width comes from the measured text plus 24 points, so it has to be measured in the very
    // font the control draws with.
    EXPECT_FLOAT_EQ(left.width(), fonts.text_size("Mono", editors::semibold_font(12)).x + 24);
    EXPECT_FLOAT_EQ(right.width(), fonts.text_size("Stereo", editors::semibold_font(12)).x + 24);
    // Sharp inner corners, round outer ones.
    EXPECT_TRUE(has_point(f[0]->points, {left.max.x, left.min.y}));
    EXPECT_TRUE(has_point(f[0]->points, left.max));
    EXPECT_FALSE(has_point(f[0]->points, left.min));
    EXPECT_TRUE(has_point(f[1]->points, right.min));
    EXPECT_TRUE(has_point(f[1]->points, {right.min.x, right.max.y}));
    EXPECT_FALSE(has_point(f[1]->points, right.max));
    // The selected one on the mixed fill with white text, the other plain.
    EXPECT_EQ(f[0]->fill, Rgba::rgb(43, 47, 54));
    EXPECT_EQ(f[1]->fill, Rgba::rgb(70, 126, 195));
    EXPECT_EQ(t[1]->fill, editors::white);
    EXPECT_EQ(t[1]->font, editors::semibold_font(12));
    EXPECT_EQ(t[0]->text, "Mono");
}

TEST(SegmentedControl, ClicksChooseOnlyAnotherEnabledOption) {
    auto h = themed(editors::dark_palette());
    std::optional<std::size_t> value;  // absent: the settings are the user's own
    // The option values are optionals like the variable itself, so an absent value can be compared
    // with them and matches none. Speech is switched off by its third field.
    const std::vector<SegmentOption<std::optional<std::size_t>>> options{
        {"General", 0}, {"Vocals", 1}, {"Speech", 2, false}, {"Toms", 3}};
    int changes = 0;
    // The rectangles come from the frame before any click and serve all the steps, which holds as
    // long as choosing a segment does not move the others.
    std::vector<Rect> rects;
    const auto body = [&](editors::Ui& ui) {
        if (segmented_control_list(ui, value, options))
            ++changes;
    };
    const PaintRecording first = h.record(body);
    for (const Shape* s : faces(first))
        rects.push_back(bounds(s->points));
    ASSERT_EQ(rects.size(), 4u);
    // An absent value lights none.
    for (const Shape* s : faces(first))
        EXPECT_NE(s->fill, Rgba::rgb(70, 126, 195));
    // The disabled one is drawn at 40 %.
    EXPECT_EQ(faces(first)[2]->fill, editors::scale_opacity(Rgba::rgb(43, 47, 54), 0.4f));

    struct Step {
        const char* name;
        std::size_t segment;
        std::optional<std::size_t> value_after;
        int changes_after;
    };
    // The steps share value and changes, so their order matters: the count goes 1, 1, 1, 2, and
    // the disabled step expects the value that the first step left.
    const Step steps[] = {
        {"an unselected one is chosen", 1, 1, 1},
        {"the selected one changes nothing", 1, 1, 1},
        {"a disabled one ignores the click", 2, 1, 1},
        {"another one", 3, 3, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The click reaches the control only in the frames that follow. The extra frame after idle
        // would raise the count if a change were reported twice.
        h.click(rects[s.segment].center());
        h.frames_until_idle(body);
        h.frame(body);
        EXPECT_EQ(value, s.value_after);
        EXPECT_EQ(changes, s.changes_after);
    }
}

TEST(SegmentButton, AllCornersAtThePaletteRadiusPlusTwo) {
    for (const auto* palette : {&editors::dark_palette(), &editors::light_palette()}) {
        auto h = themed(*palette);
        const PaintRecording rec = h.record([&](editors::Ui& ui) { segment_button(ui, "go", "Apply", SegmentFill::plain()); });
        const auto f = faces(rec);
        ASSERT_EQ(f.size(), 1u);
        const Rect r = bounds(f[0]->points);
        EXPECT_FLOAT_EQ(r.height(), 28.0f);
        EXPECT_FLOAT_EQ(r.width(), h.ui().fonts().text_size("Apply", editors::semibold_font(12)).x + 26);
        // With a corner_radius of 6 the arc would end 8 points right of the left edge. The button
        // is also 2 points taller and wider than a list segment with the same text would be.
        const float radius = static_cast<float>(palette->corner_radius + 2);
        // The top edge starts where the north-west arc ends.
        EXPECT_TRUE(has_point(f[0]->points, {r.min.x + radius, r.min.y}));
        EXPECT_FALSE(has_point(f[0]->points, r.min));
    }
}

} // namespace
} // namespace orvella::ui

#include "panes/track_rows.hpp"

namespace orvella::ui {
namespace {

TEST(TrackIdsAt, FollowsTheRowsOrderAndSkipsMissingIndexes) {
    Project p = Project::create("Rows", 48000);
    const std::uint64_t a = p.add_track("A");
    const std::uint64_t b = p.add_track("B");
    const std::uint64_t c = p.add_track("C");
    // The first number of a pair picks the track: 2 gives c, 0 gives a, 7 has no track and is
    // skipped, and 1 gives b. The second number makes no difference here, and the result keeps the
    // order of the pairs.
    EXPECT_EQ(track_ids_at(p, {{2, 0}, {0, 1}, {7, 0}, {1, 0}}), (std::vector<std::uint64_t>{c, a, b}));
    EXPECT_TRUE(track_ids_at(p, {}).empty());
}

} // namespace
} // namespace orvella::ui
