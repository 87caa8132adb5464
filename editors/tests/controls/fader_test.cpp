/*
 * Checks the fader law, the wheel step count, the gain fader and the pan knob through tables of
 * cases. In the control tests input is queued on a Harness first, the frames that follow play it
 * to the control, and the value returned by one frame is passed into the next. Drawing tests send
 * no input and look through a PaintRecording for shapes by kind and stroke width. Each case that
 * needs a harness builds its own, so no pointer state carries over to the next.
 */
#include <orvella/editors/controls/fader.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "theme/theme_slot.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace orvella::editors {
namespace {

using testing::Harness;

Harness dark_harness() {
    // Done first, so the dark palette set below does not depend on a theme an earlier test left in
    // the slot.
    clear_theme();
    Harness h;
    h.ui().set_visuals(apply_visuals(dark_palette()));
    return h;
}

TEST(FaderLaw, MapsPositionsAndGainsBothWays) {
    struct Case {
        float position, db;
    };
    // Between its knots the law is a straight line: 0.73 lies 0.05 below the 0 dB position, and at
    // 42.857 dB per unit of travel that gives -2.142857. Positions outside 0 to 1 take the end
    // values, -60 and 12.
    const Case to_db[] = {{0, -60}, {0.45f, -16}, {0.78f, 0}, {1, 12}, {1.5f, 12}, {-0.2f, -60}, {0.16f, -40},
                          {0.9f, 6}, {0.73f, -2.142857f}};
    for (const auto& c : to_db) {
        SCOPED_TRACE(c.position);
        EXPECT_NEAR(fader_db(c.position), c.db, 1e-4);
    }
    // The inverse clamps as well: -100 dB lands on 0 and 20 dB on 1.
    const Case to_position[] = {{0.45f, -16}, {0, -100}, {1, 20}, {0.78f, 0}, {0.52f, -12}, {0.26f, -30}};
    for (const auto& c : to_position) {
        SCOPED_TRACE(c.db);
        EXPECT_NEAR(fader_position(c.db), c.position, 1e-6);
    }
    // Walks the travel in hundredths, so both directions must agree between the listed points too.
    // p is summed in floats, so rounding decides whether the loop still visits 1; the tables above
    // cover that end.
    for (float p = 0; p <= 1.0f; p += 0.01f) {
        EXPECT_NEAR(fader_position(fader_db(p)), p, 1e-5) << p;
    }
}

TEST(WheelSteps, CountsLinesAndStopsTheScrollArea) {
    struct Case {
        Vec2 delta;
        WheelUnit unit;
        float lines;
    };
    // 40 points make one line and a page counts as three; a purely sideways scroll counts as none.
    const Case cases[] = {
        {{0, 40}, WheelUnit::Point, 1}, {{0, -2}, WheelUnit::Line, -2}, {{0, 1}, WheelUnit::Page, 3},
        {{5, 0}, WheelUnit::Line, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Harness h = dark_harness();
        h.wheel(c.delta, c.unit);
        // No case expects this value, so a frame that never sets it fails the check.
        float lines = -99;
        Vec2 left;
        h.frame([&](Ui& ui) {
            lines = wheel_steps(ui);
            left = ui.input().scroll_delta;
        });
        EXPECT_FLOAT_EQ(lines, c.lines);
        // Counted lines are taken out of the frame's scroll delta. The sideways case counts none
        // and must leave its 5 in place, so there the expected side is false.
        EXPECT_EQ(left.y == 0.0f && left.x == 0.0f, c.lines != 0.0f || c.delta.x == 0.0f);
    }
}

// A fader of height 216 at the window's corner: L = 200, 0 dB at y 52.
struct FaderRun {
    float value;
    bool wheel = true;
    bool any_changed = false;
    // Plays the queued input until the harness is idle, then runs one more frame, so an edit that
    // lands after the last input still reaches value.
    float run(Harness& h) {
        h.frames_until_idle([&](Ui& ui) { step(ui); });
        h.frame([&](Ui& ui) { step(ui); });
        return value;
    }
    void step(Ui& ui) {
        const KnobResponse k = gain_fader(ui, true, wheel, value, 216);
        // changed speaks for a single frame, so it is gathered here; otherwise a later quiet frame
        // would hide an edit.
        any_changed = any_changed || k.changed;
        value = k.value;
    }
};

TEST(GainFader, DragWheelAndDoubleClick) {
    const Vec2 cap{11, 52};
    struct Case {
        const char* name;
        float value;
        bool wheel;
        std::function<void(Harness&)> script;
        float expect;
    };
    // Ten points are 10/200 = 0.05 of the travel, from 0.78 to 0.73, hence -2.142857 dB; Shift
    // cuts the move to 0.15 of that, hence -0.3214. Three pages are nine lines and add 4.5 dB at 0
    // dB, but from 11 dB they stop at 12. Without input, 20 and -90 must come back as passed, not
    // pulled into range.
    const Case cases[] = {
        {"10 down", 0, true, [&](Harness& h) { h.drag(cap, {11, 62}, 1); }, -2.142857f},
        {"10 down fine", 0, true, [&](Harness& h) { h.shift(true).drag(cap, {11, 62}, 1); }, -0.3214f},
        {"three pages selected", 0, true, [&](Harness& h) { h.move_to(cap).next_frame().wheel({0, 3}, WheelUnit::Page); }, 4.5f},
        {"three pages not selected", 0, false, [&](Harness& h) { h.move_to(cap).next_frame().wheel({0, 3}, WheelUnit::Page); }, 0},
        {"wheel stops at the top", 11, true, [&](Harness& h) { h.move_to(cap).next_frame().wheel({0, 3}, WheelUnit::Page); }, 12},
        {"double click", -7.3f, true, [&](Harness& h) { h.double_click({11, 100}); }, 0},
        {"out of range untouched", 20, true, [](Harness&) {}, 20},
        {"below range untouched", -90, true, [](Harness&) {}, -90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h = dark_harness();
        h.frame({});
        c.script(h);
        FaderRun run{c.value, c.wheel};
        EXPECT_NEAR(run.run(h), c.expect, 1e-3);
        EXPECT_EQ(run.any_changed, c.value != c.expect);
    }
}

TEST(GainFader, CapSitsAtTheClampedPositionAndTheScaleSkipsCrowdedMarks) {
    struct Case {
        float value;
        float cap_y;
    };
    // The cap's centre is at 8 + 200 * (1 - position): 0.78 gives 52, and the two values out of
    // range clamp to the ends, 8 and 208.
    for (const auto& c : {Case{20, 8}, Case{0, 52}, Case{-100, 208}}) {
        SCOPED_TRACE(c.value);
        Harness h = dark_harness();
        const PaintRecording rec = h.record([&](Ui& ui) { gain_fader(ui, false, true, c.value, 216); });
        // The index line runs across the cap at its centre.
        const auto index = std::find_if(rec.begin(), rec.end(), [](const Shape& s) { return s.stroke.width == 1.2f; });
        // The next line dereferences the iterator, so the test has to stop here if no such line
        // was drawn.
        ASSERT_NE(index, rec.end());
        EXPECT_FLOAT_EQ(index->points[0].y, c.cap_y);
    }
    struct ScaleCase {
        float height;
        std::vector<std::string> labels;
    };
    // The labels are compared in drawing order. The top mark lies 0.22 of the travel above 0 dB,
    // at most 13 points in a fader of height 60, so its 12 is dropped there; at 216 the gap is 44
    // points and it fits.
    const ScaleCase scales[] = {
        {60, {"0", "\xe2\x88\x9e", "20"}},
        {216, {"0", "\xe2\x88\x9e", "12", "20", "6", "6", "12", "40", "30"}},
    };
    for (const auto& c : scales) {
        SCOPED_TRACE(c.height);
        Harness h = dark_harness();
        const PaintRecording rec = h.record([&](Ui& ui) { gain_fader(ui, true, true, 0, c.height); });
        std::vector<std::string> labels;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Text) {
                labels.push_back(s.text);
                EXPECT_FLOAT_EQ(s.rect.max.x, 39);
            }
        }
        EXPECT_EQ(labels, c.labels);
    }
}

TEST(StripWheel, AFaderStopsTheScrollAreaAKnobDoesNot) {
    for (const bool fader : {true, false}) {
        SCOPED_TRACE(fader);
        Harness h = dark_harness();
        float scroll = -1;
        float value = 0;
        auto body = [&](Ui& ui) {
            ImGui::BeginChild("strips", {300, 150});
            if (fader) {
                value = gain_fader(ui, false, true, value, 120).value;
            } else {
                value = knob_core(ui, false, white, value, 0, 1, 0, 40).value;
            }
            // Makes the content taller than the child, so there is something to scroll.
            ImGui::Dummy({100, 1000});
            scroll = ImGui::GetScrollY();
            ImGui::EndChild();
        };
        h.move_to({11, 30});
        h.frame(body);
        h.frame(body);
        // Two frames have already drawn the control under the pointer when the wheel arrives. Two
        // more follow because body reads the offset before EndChild, and a scroll may show there
        // only a frame later.
        h.wheel({0, -1}, WheelUnit::Line);
        h.frame(body);
        h.frame(body);
        EXPECT_FLOAT_EQ(scroll, fader ? 0.0f : points_per_line);
    }
}

TEST(PanKnob, DragStopsAtTheCentreAndTheWheelMovesWholePercents) {
    const Vec2 c{20, 20};
    struct Case {
        const char* name;
        float value;
        std::function<void(Harness&)> script;
        float expect;
    };
    // A point of drag is worth 2/150, so 30 points move the pan by 0.4. A step that would cross
    // the centre stops on it: 0.2 - 0.4 gives 0, not -0.2. Split into two steps of 0.2, the first
    // lands on 0 and the second goes on to -0.2. One wheel line takes 0.234 to the whole percent
    // 0.24.
    const Case cases[] = {
        {"30 left across the centre", 0.2f, [&](Harness& h) { h.drag(c, {-10, 20}, 1); }, 0},
        {"30 left fine", 0.2f, [&](Harness& h) { h.shift(true).drag(c, {-10, 20}, 1); }, 0.14f},
        {"from the centre", 0, [&](Harness& h) { h.drag(c, {50, 20}, 1); }, 0.4f},
        {"up turns right", -0.1f, [&](Harness& h) { h.drag(c, {20, 5}, 1); }, 0.0f},
        {"held past the centre goes on", 0.2f, [&](Harness& h) { h.drag(c, {-10, 20}, 2); }, -0.2f},
        {"one line", 0.234f, [&](Harness& h) { h.move_to(c).next_frame().wheel({0, 1}, WheelUnit::Line); }, 0.24f},
        {"one line at the end", 1.0f, [&](Harness& h) { h.move_to(c).next_frame().wheel({0, 1}, WheelUnit::Line); }, 1.0f},
        {"double click", 0.7f, [&](Harness& h) { h.double_click(c); }, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Harness h = dark_harness();
        h.frame({});
        k.script(h);
        float value = k.value;
        auto body = [&](Ui& ui) { value = pan_knob(ui, true, value, 40).value; };
        h.frames_until_idle(body);
        h.frame(body);
        EXPECT_NEAR(value, k.expect, 1e-5);
    }
}

TEST(PanKnob, SmallValuesDrawNoValueArc) {
    struct Case {
        float value;
        bool arc;
    };
    for (const auto& c : {Case{0, false}, Case{0.001f, false}, Case{-0.5f, true}, Case{1, true}}) {
        SCOPED_TRACE(c.value);
        Harness h = dark_harness();
        const PaintRecording rec = h.record([&](Ui& ui) { pan_knob(ui, true, c.value, 40); });
        int wide = 0;
        for (const Shape& s : rec) {
            // The comparison adds 0 or 1, so this counts the paths with the value arc's stroke
            // width.
            wide += s.kind == Shape::Kind::Path && s.stroke.width == 6.0f;
        }
        EXPECT_EQ(wide, c.arc ? 1 : 0);
        // The first shape has the same 60 points with or without a value arc.
        EXPECT_EQ(rec[0].points.size(), 60u);
    }
}

} // namespace
} // namespace orvella::editors
