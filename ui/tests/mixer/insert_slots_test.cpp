// The insert row, the add slot and the outline button: what they paint for
// each state and what they answer when pointed at.

#include "mixer/insert_slots.hpp"

#include "support/painted_text.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rgba;
using editors::Shape;
using editors::testing::Harness;
using test::painted_text;

// The palette is set both as the toolkit's theme and as the visuals of this harness's Ui, so that
// painted colours can be compared with those of dark_palette().
Harness dark_harness() {
    editors::set_theme(editors::dark_palette());
    Harness h;
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    return h;
}

// The strike-through; the power symbol's bar is upright.
bool horizontal_line(const Shape& s) {
    // The size is checked before the points are read. Comparing the heights exactly is enough for
    // a line meant to be level.
    return s.kind == Shape::Kind::Line && s.points.size() == 2 && s.points[0].y == s.points[1].y;
}

InsertRowState row_state(std::string name) {
    InsertRowState s;
    s.name = std::move(name);
    s.colour = Rgba::rgb(200, 120, 40);
    return s;
}

TEST(InsertSlotRow, TheNameSizeFollowsTheRowHeight) {
    Harness h = dark_harness();
    struct Case {
        float height;
        float size;
    };
    // The smaller type belongs to the 18 pixel row; at 20 the size is already 11.5, and at 24 it
    // grows no further.
    for (const Case c : { Case{ 18.0f, 10.5f }, Case{ 20.0f, 11.5f }, Case{ 24.0f, 11.5f } }) {
        const float height = c.height;
        const float size = c.size;
        SCOPED_TRACE(height);
        InsertRowResponses r;
        const PaintRecording rec =
            h.record([&](editors::Ui& ui) { r = insert_slot_row(ui, 7, row_state("Reverb"), 160, height); });
        const Shape* name = painted_text(rec, "Reverb");
        ASSERT_NE(name, nullptr);
        EXPECT_FLOAT_EQ(name->font.size, size);
        // The power area is a square as wide as the row is high, behind a margin of 4. At height
        // 20 it spans 4 to 24, the slot takes 24 to 160, and the name starts at 26.
        EXPECT_EQ(r.power.rect, (editors::Rect{ { 4, 0 }, { 4 + height, height } }));
        EXPECT_EQ(r.slot.rect, (editors::Rect{ { 4 + height, 0 }, { 160, height } }));
        EXPECT_FLOAT_EQ(name->rect.min.x, 4 + height + 2);
    }
}

TEST(InsertSlotRow, ALongNameStopsBeforeTheLatency) {
    Harness h = dark_harness();
    InsertRowState s = row_state("A very long effect name that cannot fit in the row at all");
    s.latency = "12 ms";
    const PaintRecording rec = h.record([&](editors::Ui& ui) { insert_slot_row(ui, 7, s, 150, 20); });
    const Shape* latency = painted_text(rec, "12 ms");
    const Shape* name = painted_text(rec, s.name);
    ASSERT_NE(latency, nullptr);
    ASSERT_NE(name, nullptr);
    // The latency is set against the right edge, 2 pixels in: 150 - 2 = 148.
    EXPECT_FLOAT_EQ(latency->rect.max.x, 148);
    EXPECT_FLOAT_EQ(latency->font.size, 8.5f);
    // The shape's rectangle is that of the whole text, which runs under the latency. What keeps
    // the two apart is the clip, ending 3 pixels before the latency starts.
    EXPECT_GT(name->rect.max.x, latency->rect.min.x) << "the name is longer than its room";
    EXPECT_FLOAT_EQ(name->clip.max.x, latency->rect.min.x - 3);

    // With no latency the name gets that room too, and its clip reaches the same 148.
    s.latency.reset();
    const PaintRecording plain = h.record([&](editors::Ui& ui) { insert_slot_row(ui, 7, s, 150, 20); });
    EXPECT_FLOAT_EQ(painted_text(plain, s.name)->clip.max.x, 148);
}

TEST(InsertSlotRow, ABypassedFailedInsertIsRedStruckThroughWithADimPowerSymbol) {
    Harness h = dark_harness();
    const editors::Palette pal = editors::dark_palette();
    const Rgba dim = editors::scale_opacity(pal.text_weak, 0.7f);
    InsertRowState s = row_state("Gone");
    s.active = false;
    s.failed = true;
    const PaintRecording rec = h.record([&](editors::Ui& ui) { insert_slot_row(ui, 7, s, 160, 20); });
    const Shape* name = painted_text(rec, "Gone");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->fill, Rgba::rgb(220, 70, 60));
    // Searched for by its direction, as the power symbol also paints a line.
    const auto strike = std::find_if(rec.begin(), rec.end(), horizontal_line);
    ASSERT_NE(strike, rec.end());
    EXPECT_EQ(strike->stroke.color, dim);
    EXPECT_FLOAT_EQ(strike->points[0].x, name->rect.min.x);
    EXPECT_FLOAT_EQ(strike->points[1].x, name->rect.max.x);
    // Half of the row's height of 20, with the ends at the edges of the name.
    EXPECT_FLOAT_EQ(strike->points[0].y, 10);
    // The category bar at 30 %, then the power symbol's strokes in the dim colour.
    EXPECT_EQ(rec[1].fill, editors::scale_opacity(s.colour, 0.3f));
    EXPECT_EQ(rec[1].corners, editors::Corners::left);
    // These checks go by paint order: shape 0 is the row's background, 1 the category bar and 2
    // the first stroke of the power symbol.
    EXPECT_EQ(rec[2].stroke.color, dim);

    s.active = true;
    s.failed = false;
    // The same row, now active and loaded: a green symbol, the normal text colour and no level
    // line at all.
    const PaintRecording on = h.record([&](editors::Ui& ui) { insert_slot_row(ui, 7, s, 160, 20); });
    EXPECT_EQ(on[2].stroke.color, Rgba::rgb(86, 196, 110));
    EXPECT_EQ(painted_text(on, "Gone")->fill, pal.text);
    EXPECT_EQ(std::count_if(on.begin(), on.end(), horizontal_line), 0);
}

TEST(InsertSlotRow, HoveringEitherPartLightsTheRowAndClicksGoToThePartUnderThePointer) {
    Harness h = dark_harness();
    const editors::Palette pal = editors::dark_palette();
    InsertRowResponses r;
    // The responses are overwritten by each frame, so r tells of the last one drawn.
    const auto body = [&](editors::Ui& ui) { r = insert_slot_row(ui, 7, row_state("EQ"), 160, 20); };
    EXPECT_EQ(h.record(body)[0].fill, pal.widget_fill);
    // Inside the power square, which spans 4 to 24 here. The background of the whole row must
    // light up all the same.
    h.move_to({ 10, 10 });
    h.frames_until_idle(body);
    EXPECT_EQ(h.record(body)[0].fill, pal.widget_hover_fill);
    EXPECT_TRUE(r.power.hovered);
    // Inside the slot, which begins at 24, so the power part must not answer.
    h.click({ 100, 10 });
    bool slot_clicked = false;
    bool power_clicked = false;
    // A click is reported in the one frame that sees it. Gathering it with |= over the frames
    // keeps it, where a look at r afterwards could come too late.
    h.frames_until_idle([&](editors::Ui& ui) {
        body(ui);
        slot_clicked |= r.slot.clicked;
        power_clicked |= r.power.clicked;
    });
    EXPECT_TRUE(slot_clicked);
    EXPECT_FALSE(power_clicked);
}

TEST(AddSlotButton, WithoutPlusItIsInvisibleUntilHoveredAndStillAnswers) {
    Harness h = dark_harness();
    const editors::Palette pal = editors::dark_palette();
    for (const bool plus : { false, true }) {
        SCOPED_TRACE(plus);
        // A new harness for each pass, so the pointer left over the button by the first does not
        // make the second start hovered.
        Harness fresh = dark_harness();
        editors::Response r;
        const auto body = [&](editors::Ui& ui) { r = add_slot_button(ui, "Add an effect", plus); };
        const PaintRecording idle = fresh.record(body);
        // The size is the same with and without the plus, so an invisible button keeps its place
        // in the layout.
        EXPECT_EQ(r.rect.size(), editors::Vec2(92, 18));
        if (plus) {
            ASSERT_EQ(idle.size(), 1u);
            EXPECT_EQ(idle[0].fill, editors::scale_opacity(pal.text_weak, 0.6f));
            EXPECT_FLOAT_EQ(idle[0].font.size, 13.0f);
        } else {
            // Nothing is painted, yet the button still has its rectangle, and the hover and click
            // below must reach it.
            EXPECT_TRUE(idle.empty());
        }
        fresh.move_to({ 40, 9 });
        fresh.frames_until_idle(body);
        const PaintRecording lit = fresh.record(body);
        // Hovered, both variants look alike: a lit background and over it a plus at full strength.
        ASSERT_EQ(lit.size(), 2u);
        EXPECT_EQ(lit[0].fill, pal.widget_hover_fill);
        EXPECT_EQ(lit[1].text, "+");
        EXPECT_EQ(lit[1].fill, pal.text_weak);
        EXPECT_EQ(r.tooltip, "Add an effect");
        fresh.click({ 40, 9 });
        bool clicked = false;
        fresh.frames_until_idle([&](editors::Ui& ui) {
            body(ui);
            clicked |= r.clicked;
        });
        EXPECT_TRUE(clicked);
    }
}

TEST(OutlineButton, OutlineAndLabelStrengthenWhenHovered) {
    Harness h = dark_harness();
    const editors::Palette pal = editors::dark_palette();
    editors::Response r;
    const auto body = [&](editors::Ui& ui) { r = outline_button(ui, "+", "Add a send", 60); };
    // Shape 0 is the box with its outline, shape 1 the label.
    const PaintRecording idle = h.record(body);
    EXPECT_EQ(r.rect.size(), editors::Vec2(60, 26));
    EXPECT_EQ(idle[0].fill, pal.surface);
    EXPECT_EQ(idle[0].stroke, (editors::Stroke{ 1.0f, editors::scale_opacity(pal.text_weak, 0.35f) }));
    EXPECT_FLOAT_EQ(idle[1].font.size, 13.0f);
    EXPECT_EQ(idle[1].fill, editors::scale_opacity(pal.text_weak, 0.5f));
    // The middle of the 60 by 26 button.
    h.move_to({ 30, 13 });
    h.frames_until_idle(body);
    const PaintRecording lit = h.record(body);
    EXPECT_EQ(lit[0].fill, pal.widget_hover_fill);
    // The outline goes from 35 % to 80 % of the weak text colour, and the label from 50 % to all
    // of it.
    EXPECT_EQ(lit[0].stroke.color, editors::scale_opacity(pal.text_weak, 0.8f));
    EXPECT_EQ(lit[1].fill, pal.text_weak);
    // A word is set at 11, smaller than the 13 used for the plus sign.
    const PaintRecording word = h.record([&](editors::Ui& ui) { outline_button(ui, "Sends", "", 60); });
    EXPECT_FLOAT_EQ(word[1].font.size, 11.0f);
}

} // namespace
} // namespace orvella::ui
