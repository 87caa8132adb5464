/*
 * Checks the knob from its bare control up to the parameter knob built on it. The lower tests
 * drive knob_core with input queued on a Harness, or paint into a recording and compare angles and
 * point counts. The middle ones test the mapping between parameter values and knob travel, and the
 * text a value is shown as. The last ones put param_knob on a FakeParamAccess, whose call log
 * shows what the knob reported in each frame. The interface language outlives a test, so the one
 * that changes it sets it back.
 */
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "support/fake_param_access.hpp"
#include "theme/theme_slot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::FakeParamAccess;
using testing::Harness;
using testing::choice_spec;
using testing::continuous_spec;

constexpr float pi = std::numbers::pi_v<float>;

Harness dark_harness() {
    // An earlier test may have left a theme in the slot; it is cleared so that the dark palette
    // applies.
    clear_theme();
    Harness h;
    h.ui().set_visuals(apply_visuals(dark_palette()));
    return h;
}

// A knob of diameter 40 at the window's corner, carrying its value from
// frame to frame as a caller does.
struct KnobRun {
    float value;
    float min, max, def;
    bool any_changed = false;
    // Input must be queued on the harness before this call. The extra frame after idle picks up an
    // edit that arrives only once the last input has been played.
    float run(Harness& h) {
        h.frames_until_idle([&](Ui& ui) { step(ui); });
        h.frame([&](Ui& ui) { step(ui); });
        return value;
    }
    void step(Ui& ui) {
        const KnobResponse k = knob_core(ui, false, white, value, min, max, def, 40);
        any_changed = any_changed || k.changed;
        value = k.value;
    }
};

TEST(KnobCore, DragWheelAndDoubleClickMoveTheValue) {
    const Vec2 c{20, 20};
    struct Case {
        const char* name;
        float value, min, max, def;
        std::function<void(Harness&)> script;
        float expect;
    };
    // The whole range takes 150 points of drag, so 15 points move a range of 1 by 0.1, and with
    // Shift by 0.015. The wheel moves 2 % of the range, 0.96 of 48, and only its direction counts:
    // three pages down give the same step as one line. With Shift the step is a tenth, 0.096, even
    // for a scroll of 0.1 points. A reset returns the default as it is, so 2 stays 2 in a range of
    // 0 to 1.
    const Case cases[] = {
        {"15 up", 0.5f, 0, 1, 0, [&](Harness& h) { h.drag(c, {20, 5}, 3); }, 0.6f},
        {"15 up fine", 0.5f, 0, 1, 0, [&](Harness& h) { h.shift(true).drag(c, {20, 5}, 3); }, 0.515f},
        {"past the top", 0.9f, 0, 1, 0, [&](Harness& h) { h.drag(c, {20, -200}, 4); }, 1.0f},
        {"past the bottom", 0.1f, 0, 1, 0, [&](Harness& h) { h.drag(c, {20, 300}, 4); }, 0.0f},
        {"wheel up", 0, -24, 24, 0, [&](Harness& h) { h.move_to(c).next_frame().wheel({0, 1}, WheelUnit::Line); }, 0.96f},
        {"wheel up fine", 0, -24, 24, 0, [&](Harness& h) { h.move_to(c).shift(true).next_frame().wheel({0, 0.1f}, WheelUnit::Point); }, 0.096f},
        {"wheel down", 0, -24, 24, 0, [&](Harness& h) { h.move_to(c).next_frame().wheel({0, -3}, WheelUnit::Page); }, -0.96f},
        {"wheel stays in range", 23.5f, -24, 24, 0, [&](Harness& h) { h.move_to(c).next_frame().wheel({0, 1}, WheelUnit::Line); }, 24},
        {"wheel away from the knob", 0, -24, 24, 0, [&](Harness& h) { h.move_to({300, 300}).next_frame().wheel({0, 1}, WheelUnit::Line); }, 0},
        {"double click", 0.3f, 0, 1, 0.25f, [&](Harness& h) { h.double_click(c); }, 0.25f},
        {"double click and wheel in its frame", 0.3f, 0, 1, 0.25f,
         [&](Harness& h) {
             // The second press of the double click and the wheel share a frame. The reset must
             // win: a wheel step of 0.02 on top would show as 0.27.
             h.click(c).next_frame().move_to(c).press(c).wheel({0, 1}, WheelUnit::Line).release(c);
         },
         0.25f},
        {"default outside the range", 0.3f, 0, 1, 2, [&](Harness& h) { h.double_click(c); }, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Harness h = dark_harness();
        // One frame without the knob passes before any input is queued.
        h.frame({});
        k.script(h);
        KnobRun run{k.value, k.min, k.max, k.def};
        EXPECT_NEAR(run.run(h), k.expect, 1e-5);
    }
}

TEST(KnobCore, ChangedComparesWithTheValuePassedIn) {
    Harness h = dark_harness();
    bool changed = true;
    float seen = 0;
    h.frame([&](Ui& ui) {
        // NaN is unequal to everything, itself included, so comparing the result with the value
        // passed in reports a change whatever the knob returns.
        const KnobResponse k = knob_core(ui, false, white, std::numeric_limits<float>::quiet_NaN(), 0, 1, 0, 40);
        changed = k.changed;
    });
    EXPECT_TRUE(changed);
    // A drag that comes back to where it began.
    h.drag({20, 20}, {20, 5}, 1);
    // The first drag takes 0.5 to 0.6 and this one takes it back, so the final value alone cannot
    // show that anything moved.
    h.drag({20, 5}, {20, 20}, 1);
    KnobRun run{0.5f, 0, 1, 0};
    seen = run.run(h);
    EXPECT_FLOAT_EQ(seen, 0.5f);
    KnobRun still{0.5f, 0, 1, 0};
    // A press held for three steps without moving must not count as a change.
    h.drag({20, 20}, {20, 20}, 3);
    still.run(h);
    EXPECT_FALSE(still.any_changed);
}

TEST(KnobCore, LeavesTheWheelToTheScrollArea) {
    Harness h = dark_harness();
    h.move_to({20, 20}).next_frame().wheel({0, 1}, WheelUnit::Line);
    float left = 0;
    h.frames_until_idle([&](Ui& ui) {
        knob_core(ui, false, white, 0, 0, 1, 0, 40);
        // Summed over all frames, so the check holds whichever frame the wheel arrives in, and a
        // delta delivered twice would fail it. The knob reads the delta but leaves it in the
        // input, unlike wheel_steps, which takes it.
        left += ui.input().scroll_delta.y;
    });
    EXPECT_FLOAT_EQ(left, points_per_line);
}

TEST(PaintKnob, ValueArcRunsFromItsStartToThePointer) {
    struct Case {
        bool bipolar;
        float normalized;
        std::size_t value_points;  // 0: no value arc
        float from, to;
    };
    // The travel runs clockwise from 3 pi / 4 to 9 pi / 4, with y pointing down, and the full
    // sweep has 41 points. A bipolar arc starts at the top, 3 pi / 2, so each half has 21 points
    // and 0.5 leaves no arc at all. 1.7 is drawn as 1.
    const Case cases[] = {
        {false, 1, 41, 3 * pi / 4, 9 * pi / 4},
        {false, 0, 0, 0, 0},
        {true, 0.5f, 0, 0, 0},
        {true, 1, 21, 3 * pi / 2, 9 * pi / 4},
        {true, 0, 21, 3 * pi / 4, 3 * pi / 2},
        {false, 1.7f, 41, 3 * pi / 4, 9 * pi / 4},
    };
    const Vec2 c{50, 50};
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.bipolar << " " << k.normalized);
        PaintRecording rec;
        // The painter writes to the recording, so this test needs no harness and no frame.
        Painter p(nullptr, nullptr, {{0, 0}, {100, 100}}, &rec);
        paint_knob(p, {{30, 30}, {70, 70}}, k.bipolar, Rgba::rgb(1, 2, 3), dark_palette(), false, k.normalized);
        // Without a value arc there are still four shapes: the track, the body, its outline and
        // the pointer.
        ASSERT_GE(rec.size(), 4u);
        EXPECT_EQ(rec[0].points.size(), 41u);
        EXPECT_EQ(rec[0].stroke, (Stroke{3, dark_palette().well}));
        // The value arc comes right after the track when there is one; otherwise the body takes
        // this place and is not a path.
        const bool has_arc = rec[1].kind == Shape::Kind::Path;
        ASSERT_EQ(has_arc, k.value_points > 0);
        if (has_arc) {
            const auto& pts = rec[1].points;
            ASSERT_EQ(pts.size(), k.value_points);
            EXPECT_EQ(rec[1].stroke.color, Rgba::rgb(1, 2, 3));
            EXPECT_NEAR(pts.front().x, c.x + 18 * std::cos(k.from), 1e-3);
            EXPECT_NEAR(pts.front().y, c.y + 18 * std::sin(k.from), 1e-3);
            EXPECT_NEAR(pts.back().x, c.x + 18 * std::cos(k.to), 1e-3);
            EXPECT_NEAR(pts.back().y, c.y + 18 * std::sin(k.to), 1e-3);
        }
        // Body, its outline and the pointer towards the value.
        const Shape& pointer = rec.back();
        // The pointer is drawn even where the arc is missing. At 0.5 theta is 3 pi / 4 + 3 pi / 4
        // = 3 pi / 2, straight up, which puts the tip at (50, 37.4).
        const float theta = 3 * pi / 4 + std::clamp(k.normalized, 0.0f, 1.0f) * 3 * pi / 2;
        EXPECT_NEAR(pointer.points[1].x, c.x + 0.9f * 14 * std::cos(theta), 1e-3);
        EXPECT_NEAR(pointer.points[1].y, c.y + 0.9f * 14 * std::sin(theta), 1e-3);
    }
}

TEST(ParamMapping, LogarithmicForFrequencyAndTimeAboveZero) {
    const dsp::ParamSpec freq = continuous_spec("f", "Hz", 20, 20000, 1000);
    // Halfway on a logarithmic scale is the geometric mean, sqrt(20 * 20000) = 632.4555.
    EXPECT_NEAR(param_to_normalized(freq, 632.4555f), 0.5f, 1e-5);
    EXPECT_NEAR(param_from_normalized(freq, 0.5f), 632.4555f, 1e-2);
    // The mapping does not clamp: 40000 goes to about 1.1 and comes back unchanged.
    EXPECT_NEAR(param_from_normalized(freq, param_to_normalized(freq, 40000)), 40000, 1);
    EXPECT_GT(param_to_normalized(freq, 40000), 1.0f);
    struct Case {
        const char* unit;
        float min, max, value, normalized;
    };
    // A range that starts at 0 has no logarithm there and stays linear, even in Hz or ms. Units
    // match by case, so "hz" is linear too and its middle is 10010. 36 dB gives (36 + 24) / 48 =
    // 1.25, again without a clamp.
    const Case linear[] = {
        {"Hz", 0, 100, 50, 0.5f},
        {"ms", 0, 10, 2.5f, 0.25f},
        {"hz", 20, 20000, 10010, 0.5f},
        {"dB", -24, 24, 36, 1.25f},
    };
    for (const auto& c : linear) {
        SCOPED_TRACE(c.unit);
        const dsp::ParamSpec s = continuous_spec("x", c.unit, c.min, c.max, 0);
        EXPECT_NEAR(param_to_normalized(s, c.value), c.normalized, 1e-6);
        EXPECT_NEAR(param_from_normalized(s, c.normalized), c.value, 1e-3);
    }
}

TEST(FormatParamValue, UnitsDecideTheNumberAndItsText) {
    struct Case {
        const char* unit;
        float value;
        const char* text;
    };
    // Whole numbers round halves away from zero: 2.5 semi becomes +3, where printf's usual
    // rounding to even would give +2. -0.4 oct shows as +0, never as -0. For voices NaN turns into
    // 0 and 1e12 stops at the largest 32-bit int. A unit without a rule of its own, such as "s" or
    // "Octaves", gets one decimal and its own name.
    const Case cases[] = {
        {"", 0.5f, "0.50"},
        {"%", 75, "75 %"},
        {"Hz", 632.4555f, "632 Hz"},
        {"Hz", 1000, "1.00 kHz"},
        {"Hz", 2500, "2.50 kHz"},
        {"Hz", 9.99f, "9.99 Hz"},
        {"Hz", 99.9f, "99.9 Hz"},
        {"Hz", 440, "440 Hz"},
        {"ms", 2.5f, "2.5 ms"},
        {"ms", 120, "120 ms"},
        {"dB", 0, "+0.0 dB"},
        {"dB", -12.5f, "-12.5 dB"},
        {":1", 4, "4.0:1"},
        {"oct", -0.4f, "+0 oct"},
        {"oct", 1, "+1 oct"},
        {"semi", 2.5f, "+3 st"},
        {"semi", -7, "-7 st"},
        {"cents", 12.4f, "12 cents"},
        {"cents", -12, "-12 cents"},
        {"voices", 3.5f, "4"},
        {"voices", std::numeric_limits<float>::quiet_NaN(), "0"},
        {"voices", 1e12f, "2147483647"},
        {"octaves", 2, "2 oct"},
        {"octaves", -1.5f, "-2 oct"},
        {"s", 1.5f, "1.5 s"},
        {"Octaves", 2, "2.0 Octaves"},
        {"st", 2, "2.0 st"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.unit << " " << c.value);
        EXPECT_EQ(format_param_value(continuous_spec("x", c.unit, -1e9f, 1e9f, 0), c.value), c.text);
    }
    const dsp::ParamSpec mode = [] {
        // The numbering starts at 3, so the value is not the index of the choice itself.
        dsp::ParamSpec s = choice_spec("m", {"Clean", "Warm", "Hot"}, 3.0f);
        s.unit = "dB";
        return s;
    }();
    // The offset from 3 is rounded to an index: 4.6 gives 1.6 and so 2, "Hot". 2.4 gives -1 and
    // 6.0 gives 3, both outside the three names, so these fall back to the number with its unit.
    EXPECT_EQ(format_param_value(mode, 4.6f), "Hot");
    EXPECT_EQ(format_param_value(mode, 4.4f), "Warm");
    EXPECT_EQ(format_param_value(mode, 2.4f), "+2.4 dB");
    EXPECT_EQ(format_param_value(mode, 6.0f), "+6.0 dB");
}

TEST(FormatParamValue, UnitsFollowTheInterfaceLanguage) {
    // The numbers take the French decimal comma; the unit words change as
    // the French catalog writes them, and a unit it does not know stays.
    struct Case {
        const char* unit;
        float value;
        const char* french;
    };
    const Case cases[] = {
        {"semi", 2.5f, "+3 dt"},   {"st", 2, "2,0 dt"},         {"oct", 1, "+1 oct"},
        {"octaves", 2, "2 oct"},   {"cents", -12, "-12 cents"}, {"voices", 3, "3"},
        {"dB", -3, "-3,0 dB"},     {"Octaves", 2, "2,0 Octaves"},
    };
    // Without the French catalog every comparison below would be pointless, so the test stops
    // here.
    ASSERT_TRUE(set_language(InterfaceLanguage::French));
    std::vector<std::string> shown;
    for (const auto& c : cases) {
        shown.push_back(format_param_value(continuous_spec("x", c.unit, -1e9f, 1e9f, 0), c.value));
    }
    // Set back before the comparisons, so that English is restored whatever they find; later tests
    // expect it.
    set_language(InterfaceLanguage::English);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i], cases[i].french) << cases[i].unit;
    }
}

TEST(ParamKnob, ReportsEveryFrameWithItsTooltip) {
    Harness h = dark_harness();
    FakeParamAccess access({continuous_spec("gain", "dB", -24, 24, 0, "Output")});
    // The caption "OUT" differs from the parameter's name "Output" on purpose: the tooltip has to
    // use the name.
    const auto body = [&](Ui& ui) { param_knob(ui, access, "gain", "OUT", 40, white); };
    h.frame(body);
    h.frame(body);
    std::vector<FakeParamAccess::Call> reports;
    for (const auto& call : access.calls) {
        if (call.op == "edit_widget") {
            reports.push_back(call);
        }
        // edit_done belongs to the caller; the knob itself must not send it.
        EXPECT_NE(call.op, "edit_done");
    }
    // One report for each frame, even though nothing changed. The lines below read reports[1], so
    // the count has to hold first.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(reports[1].changed);
    EXPECT_EQ(reports[1].value, 0.0f);
    EXPECT_EQ(reports[1].response.tooltip, "Output: +0.0 dB. Drag, Shift for fine, double-click to reset");
    // Dragging the knob 15 points up moves a tenth of the travel.
    const Rect knob = reports[1].response.rect;
    EXPECT_FLOAT_EQ(knob.width(), 40);
    // Drops the reports of the quiet frames, so the changes below come from the drag alone.
    access.calls.clear();
    h.drag(knob.center(), {knob.center().x, knob.center().y - 15}, 1);
    h.frames_until_idle(body);
    const auto changes = access.changes();
    ASSERT_EQ(changes.size(), 1u);
    // 15 of 150 points is a tenth of the 48 dB range, hence 4.8. One drag step makes one change,
    // and its tooltip already shows the new value.
    EXPECT_NEAR(changes[0].value, 4.8f, 1e-4);
    EXPECT_EQ(changes[0].response.tooltip, "Output: +4.8 dB. Drag, Shift for fine, double-click to reset");
}

TEST(ParamKnob, ColumnIsAsWideAsItsWidestTextAndCentresTheKnob) {
    Harness h = dark_harness();
    FakeParamAccess access({continuous_spec("freq", "Hz", 20, 20000, 1000, "Frequency")});
    access.values["freq"] = 632.4555f;
    const FontTable& fonts = testing::interface_fonts()->table;
    // The column reserves room for the value text at the top of the range, "20.00 kHz", not for
    // the "632 Hz" it shows now, so its width does not jump while the knob turns. 58 is the least
    // width.
    const float widest = std::max({fonts.text_size("A RATHER LONG CAPTION", {proportional_family, 10.5f}).x + 6,
                                   fonts.text_size("20.00 kHz", {monospace_family, 11}).x + 6, 58.0f});
    Rect group;
    const PaintRecording rec = h.record([&](Ui& ui) {
        param_knob(ui, access, "freq", "A RATHER LONG CAPTION", 40, white);
        // Read right after the call, while the whole column is still ImGui's last item.
        group = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    });
    EXPECT_FLOAT_EQ(group.width(), widest);
    const Rect knob = access.calls.back().response.rect;
    // Half the width is the centre only because the column starts at the window's left edge, x 0.
    EXPECT_FLOAT_EQ(knob.center().x, widest / 2);
    ASSERT_EQ(rec.back().kind, Shape::Kind::Text);
    EXPECT_EQ(rec.back().text, "632 Hz");
    EXPECT_EQ(rec.back().font, (FontId{monospace_family, 11}));
    EXPECT_FLOAT_EQ(rec.back().rect.center().x, widest / 2);

    access.calls.clear();
    h.record([&](Ui& ui) {
        param_knob_compact(ui, access, "freq", "A RATHER LONG CAPTION", 40, white);
        group = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    });
    // The compact knob keeps the least width and does not grow with the same long caption.
    EXPECT_FLOAT_EQ(group.width(), 58);
}

TEST(ParamKnob, ChoiceParametersGetAChoiceControlAndUnknownOnesNothing) {
    Harness h = dark_harness();
    FakeParamAccess access({choice_spec("mode", {"Soft", "Hard"})});
    const PaintRecording rec = h.record([&](Ui& ui) { param_knob(ui, access, "mode", "MODE", 40, white); });
    std::vector<std::string> shown;
    for (const Shape& s : rec) {
        EXPECT_NE(s.kind, Shape::Kind::Path);  // no knob arcs
        if (s.kind == Shape::Kind::Text) {
            shown.push_back(s.text);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"MODE", "Soft", "Hard"}));

    access.calls.clear();
    // This access knows only "mode", so for "gain" the knob asks for the parameter's info, gets
    // none, and then neither draws nor reports an edit.
    EXPECT_TRUE(h.record([&](Ui& ui) { param_knob(ui, access, "gain", "GAIN", 40, white); }).empty());
    ASSERT_EQ(access.calls.size(), 1u);
    EXPECT_EQ(access.calls[0].op, "info");
}

} // namespace
} // namespace orvella::editors
