/*
 * Checks the compressor, gate, transient and de-esser editors by recording the shapes they paint
 * and searching that recording, with no real processor behind them. A ProcessorFake supplies
 * parameter values and logs writes, a Harness runs the frames, and a plain vector of floats gives
 * the meter readings. The editor fixtures own these together with an EditorState, whose history
 * gains one triple of gain, input and output per frame. The number of draws before a check
 * therefore matters, and lookups that use the palette need a draw first. Shapes are found by kind,
 * size, colour or text, so restyling a widget can break a lookup even when its behaviour is
 * unchanged.
 */
#include <orvella/dsp/deesser.hpp>
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/dynamics/dynamics_editors.hpp"
#include "effects/dynamics/dynamics_rows.hpp"
#include "effects/dynamics/envelope_band.hpp"
#include "effects/kit/section_kit.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <limits>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::themed_harness;

// Serves both as the expected height of a graph row and as the side of the compressor's square
// transfer graph.
constexpr float H = dynamics_row_height;

// Returns the first text shape that matches exactly, or null. The pointer goes into the recording,
// so the recording has to outlive it; a temporary recording will do only for a comparison within
// the same expression.
const Shape* text_shape(const PaintRecording& rec, std::string_view text) {
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text && s.text == text) {
            return &s;
        }
    }
    return nullptr;
}

// The transfer graph's curve: the only path of its stroke width.
const Shape* curve_path(const PaintRecording& rec) {
    for (const Shape& s : rec) {
        // The exact float comparison works only while the painting code uses this same width. Null
        // is a useful answer as well: the tests read it as the needle having replaced the curve.
        if (s.kind == Shape::Kind::Path && s.stroke.width == 2.2f) {
            return &s;
        }
    }
    return nullptr;
}

// A harness whose window leaves `available` for the rows.
Harness harness_with_room(float available) {
    // The probe measures how much width the window's own margins take. If 1200 leaves 1160, the
    // margins are 40, and asking for 700 makes a window of 740. This relies on the margins being
    // the same at both window widths.
    float have = 0.0f;
    {
        Harness probe = themed_harness(true, {1200, 700});
        probe.frame([&](Ui& ui) { have = ui.available_width(); });
    }
    return themed_harness(true, {1200 - have + available, 700});
}

TEST(CompressorRules, CharacterMakeupAndWhichKnobsApply) {
    // The arguments are threshold, ratio, manual make-up and the auto switch. Auto gives back half
    // of the reduction at 0 dB: 18 * (1 - 1/4) = 13.5, halved to 6.75.
    EXPECT_FLOAT_EQ(shown_makeup(-18, 4, 0, 1), 6.75f);
    // Manual make-up is added to the automatic part, 6.75 + 2, and a switch value of exactly 0.5
    // already counts as on.
    EXPECT_FLOAT_EQ(shown_makeup(-18, 4, 2, 0.5f), 8.75f);
    EXPECT_FLOAT_EQ(shown_makeup(0, 4, 0, 1), 0.0f);
    EXPECT_FLOAT_EQ(shown_makeup(-18, 1, 0, 1), 0.0f);
    // A ratio below 1 would turn the formula negative, 18 * (1 - 2) = -18, so the result has to
    // stop at zero.
    EXPECT_FLOAT_EQ(shown_makeup(-18, 0.5f, 0, 1), 0.0f);
    // At 0.49 the switch is off, which leaves just the manual 3 dB.
    EXPECT_FLOAT_EQ(shown_makeup(-18, 4, 3, 0.49f), 3.0f);

    struct Case {
        std::string_view id;
        std::array<bool, 4> applies;  // Clean, Bus, Opto, FET
    };
    // Knee belongs to Clean alone, while color is the reverse and belongs to the other three. Opto
    // loses attack and release, and threshold and auto_gain work under all four characters.
    for (const Case& c : {Case{"knee", {true, false, false, false}}, Case{"auto", {true, true, false, false}},
                          Case{"color", {false, true, true, true}}, Case{"attack", {true, true, false, true}},
                          Case{"release", {true, true, false, true}}, Case{"threshold", {true, true, true, true}},
                          Case{"auto_gain", {true, true, true, true}}}) {
        for (std::size_t t = 0; t < 4; ++t) {
            EXPECT_EQ(compressor_param_applies(t, c.id), c.applies[t]) << c.id << " " << t;
        }
    }
    EXPECT_EQ(compressor_vu_face(3), 0);
    EXPECT_EQ(compressor_vu_face(1), 3);
    EXPECT_EQ(compressor_vu_face(2), 3);
}

// GoogleTest builds a fresh fixture for each test, so the history starts empty and parameter edits
// do not leak between tests. The meters are in the order gain, input, output.
struct CompressorEditor : ::testing::Test {
    ProcessorFake params = testing::registry_access("compressor");
    Harness h = themed_harness(true, {1000, 800});
    EditorState state;
    std::vector<float> meters{-6.0f, -12.0f, -15.0f};

    // Runs a frame and keeps its shapes. Each call also pushes a triple into the history, so a
    // test that counts entries has to count its draws too.
    PaintRecording draw() {
        return h.record([&](Ui& ui) { compressor_editor(ui, params, meters, state.dynamics_history, state.vu_needle); });
    }
    // Keeps running frames until the interface settles, which lets a drag take effect. The history
    // grows here by however many frames that takes, so no test checks its size afterwards.
    void run() {
        h.frames_until_idle(
            [&](Ui& ui) { compressor_editor(ui, params, meters, state.dynamics_history, state.vu_needle); });
    }
};

TEST_F(CompressorEditor, TheTypeRoundsToACharacterThatPicksTheMiddleGraph) {
    struct Case {
        float type;
        bool needle;
    };
    // 3.6 rounds past the last character and -1 lies before the first, yet both must still pick a
    // graph. 0.4 rounds down to Clean and its curve, 1.5 rounds up to a needle character, and NaN
    // must land on the curve rather than on an invalid index.
    for (const Case& c : {Case{3.6f, true}, Case{-1.0f, false}, Case{0.4f, false}, Case{1.5f, true},
                          Case{std::numeric_limits<float>::quiet_NaN(), false}}) {
        SCOPED_TRACE(c.type);
        params.values["type"] = c.type;
        const PaintRecording rec = draw();
        EXPECT_EQ(text_shape(rec, "GAIN REDUCTION") != nullptr, c.needle);
        // Exactly one of the two middle graphs may appear: with a needle there is no curve, and
        // without one the curve must be there.
        EXPECT_EQ(curve_path(rec) == nullptr, c.needle);
    }
}

TEST_F(CompressorEditor, TheCurveCarriesTheAutoGainMakeup) {
    params.values["type"] = 0;
    struct Case {
        float threshold;
        float ratio;
        float auto_gain;
        float makeup;
    };
    // The second and third cases have auto gain on but nothing to make up for, as a threshold of 0
    // or a ratio of 1 gives no reduction at full level. The last has real reduction with auto gain
    // off, so the curve stays unlifted.
    for (const Case& c : {Case{-18, 4, 1, 6.75f}, Case{0, 4, 1, 0}, Case{-18, 1, 1, 0}, Case{-18, 4, 0, 0}}) {
        SCOPED_TRACE(c.threshold);
        params.values["threshold"] = c.threshold;
        params.values["ratio"] = c.ratio;
        params.values["auto_gain"] = c.auto_gain;
        // Manual make-up is held at zero so that any lift of the curve comes from the automatic
        // part.
        params.values["makeup"] = 0;
        const PaintRecording rec = draw();
        const Shape* path = curve_path(rec);
        ASSERT_NE(path, nullptr);
        // The graph's square: its background, H on each side.
        const Shape* square = nullptr;
        // Both sides must equal H, which tells the graph apart from the other boxes in the row.
        // The first match is taken because the background is painted before what lies on it.
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Rect && s.rect.width() == H && s.rect.height() == H) {
                square = &s;
                break;
            }
        }
        ASSERT_NE(square, nullptr);
        // At -60 dB in, below every threshold here, only the make-up lifts it.
        const float out = (square->rect.max.y - path->points[0].y) / H * 60.0f - 60.0f;
        // The square spans 60 dB, with -60 at its bottom edge. A make-up of 6.75 puts the first
        // point 6.75/60 of H above that edge, which reads back as -53.25 dB.
        EXPECT_NEAR(out, -60.0f + c.makeup, 1e-3f);
    }
}

TEST_F(CompressorEditor, PushesOneTriplePerFrameWithDefaultsForMissingReadings) {
    meters = {-4.0f, -10.0f};
    draw();
    ASSERT_EQ(state.dynamics_history.size(), 1u);
    // The missing third reading becomes -120, a silent level. A missing gain becomes 0 instead,
    // meaning no reduction, as the empty meters below show.
    EXPECT_EQ(state.dynamics_history.back(), (std::array<float, 3>{-4.0f, -10.0f, -120.0f}));
    meters = {};
    draw();
    ASSERT_EQ(state.dynamics_history.size(), 2u);
    EXPECT_EQ(state.dynamics_history.back(), (std::array<float, 3>{0.0f, -120.0f, -120.0f}));

    // Cleared so that the entries counted below come from the loop alone.
    state.dynamics_history.clear();
    for (int i = 0; i < 300; ++i) {
        // The frame number is stored as the gain, so each history entry tells which frame it came
        // from.
        meters = {static_cast<float>(-i), -1.0f, -2.0f};
        h.frame([&](Ui& ui) { compressor_editor(ui, params, meters, state.dynamics_history, state.vu_needle); });
    }
    ASSERT_EQ(state.dynamics_history.size(), 240u);
    // 300 pushes into a history capped at 240 drop the oldest 60, so the front is frame 60 and the
    // back is frame 299. Entries leave from the front and keep their order.
    EXPECT_EQ(state.dynamics_history.front()[0], -60.0f);
    EXPECT_EQ(state.dynamics_history.back()[0], -299.0f);
}

TEST_F(CompressorEditor, AKnobThatDoesNotApplyIgnoresADrag) {
    params.values["type"] = 2;  // Opto: no attack
    const PaintRecording rec = draw();
    const Shape* caption = text_shape(rec, "Attack");
    ASSERT_NE(caption, nullptr);
    // A knob that does not apply is still drawn, but with a translucent caption.
    EXPECT_LT(caption->fill.a, 255);
    // The knob sits right under its caption.
    const Vec2 knob{caption->rect.center().x, caption->rect.max.y + 24.0f};
    // Earlier calls are dropped so that the loop below sees just what the drag causes.
    params.calls.clear();
    h.drag(knob, {knob.x, knob.y - 60}, 4);
    run();
    // The change log is checked as well as the stored value, because a write of the same value
    // would leave the stored one looking untouched.
    for (const auto& c : params.changes()) {
        EXPECT_NE(c.param, "attack");
    }
    // 10 is the attack's starting value in the fake. The FET half of the test needs it unchanged
    // here, since it detects a write by the value moving away from 10.
    EXPECT_EQ(params.values["attack"], 10.0f);

    // Under FET the same drag writes the attack.
    params.values["type"] = 3;
    // Lays the knob out again as active before the pointer arrives. The old position is reused, so
    // the attack knob must sit in the same place under both characters.
    draw();
    h.drag(knob, {knob.x, knob.y - 60}, 4);
    run();
    EXPECT_NE(params.values["attack"], 10.0f);
}

TEST(CompressorRow, TheHistoryTakesWhatTheOtherWidgetsLeave) {
    struct Case {
        float available;
        std::size_t character;
        float history;
    };
    // The needle takes more room than the curve: 700 - 418 = 282 against 700 - 314.5 = 385.5. With
    // 500 available just 114.5 would be left, so the history stops at its least width of 260 and
    // the row overflows.
    for (const Case& c : {Case{700, 0, 418}, Case{700, 1, 314.5f}, Case{500, 1, 260}}) {
        SCOPED_TRACE(c.available);
        Harness h = harness_with_room(c.available);
        ProcessorFake params = testing::registry_access("compressor");
        DynamicsHistory history;
        float needle = -20.0f;
        CompressorRow row;
        row.character = c.character;
        const PaintRecording rec =
            h.record([&](Ui& ui) { compressor_graph_row(ui, params, history, needle, row); });
        ASSERT_FALSE(rec.empty());
        // The history's background is the first shape the row paints, so index 0 gives its size.
        EXPECT_FLOAT_EQ(rec[0].rect.width(), c.history);
        EXPECT_FLOAT_EQ(rec[0].rect.height(), H);
    }
}

TEST(CompressorRow, SwitchingToANeedleStartsItFromItsStoredPlace) {
    Harness h = themed_harness(true, {1000, 400});
    ProcessorFake params = testing::registry_access("compressor");
    DynamicsHistory history;
    // The caller owns the needle position and the row changes it by reference, which is how it
    // survives from frame to frame and across a change of character.
    float needle = 0.0f;
    CompressorRow row;
    row.gain_reduction = -10.0f;
    PaintRecording rec = h.record([&](Ui& ui) { compressor_graph_row(ui, params, history, needle, row); });
    EXPECT_NE(curve_path(rec), nullptr);
    EXPECT_EQ(needle, 0.0f);  // the curve leaves the needle alone
    row.character = 3;
    rec = h.record([&](Ui& ui) { compressor_graph_row(ui, params, history, needle, row); });
    EXPECT_EQ(curve_path(rec), nullptr);
    EXPECT_NE(text_shape(rec, "GAIN REDUCTION"), nullptr);
    // One ballistic step from 0 toward -10, not from the rest at -20.
    EXPECT_LT(needle, 0.0f);
    // The needle must not jump to its target of -10. A start from -20 would also give a negative
    // value, and this bound is what rules that out.
    EXPECT_GT(needle, -5.0f);
}

TEST(GainReductionBar, FillsDownwardAndKeepsItsLabelsInside) {
    Harness h = themed_harness(true, {400, 400});
    struct Case {
        float gain;
        float depth;
    };
    // The bar covers 24 dB: -12 fills half, and -30 is held at full height. A positive gain of 1
    // fills nothing rather than growing upward.
    for (const Case& c : {Case{-30, H}, Case{-12, H / 2}, Case{1, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.gain);
        const PaintRecording rec = h.record([&](Ui& ui) { gain_reduction_bar(ui, c.gain, H); });
        ASSERT_FALSE(rec.empty());
        const Rect track = rec[0].rect;
        EXPECT_FLOAT_EQ(track.width(), 10.0f);
        EXPECT_FLOAT_EQ(track.height(), H);
        // Stays 0 if no red rectangle is painted, so a gain of 0 passes whether the fill is left
        // out or has no height.
        float red = 0.0f;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Rect && s.fill == Rgba::rgb(232, 72, 72)) {
                // The fill hangs from the top edge of the track and grows downward.
                EXPECT_EQ(s.rect.min.y, track.min.y);
                red = s.rect.height();
            }
        }
        EXPECT_FLOAT_EQ(red, c.depth);
        const Shape* top = text_shape(rec, "0");
        const Shape* bottom = text_shape(rec, "24");
        ASSERT_NE(top, nullptr);
        ASSERT_NE(bottom, nullptr);
        // The labels are centred 5 units inside the track's ends, not on them, so their text does
        // not stick out above or below the bar.
        EXPECT_NEAR(top->rect.center().y, track.min.y + 5.0f, 0.01f);
        EXPECT_NEAR(bottom->rect.center().y, track.max.y - 5.0f, 0.01f);
        // The widget's left edge lies 4 units before the track, and the label has to end within
        // gain_bar_width of that edge.
        EXPECT_NEAR(bottom->rect.max.x, track.min.x - 4.0f + gain_bar_width, 0.01f);
        EXPECT_EQ(bottom->font.size, 8.5f);
    }
}

TEST(GateRules, ClosedAmountLightAndReading) {
    struct Case {
        float gain;
        float range;
        float k;
        std::array<bool, 3> lit;  // Gate, Expander, Ducker
    };
    // The closed amount is gain over range, held to 0..1: -40 / -80 = 0.5 and -60 / -80 = 0.75. A
    // range of 0 cannot be a divisor, so it acts as 1 dB and -0.4 gives 0.4. Gate and Expander
    // light up when mostly open, the Ducker when mostly closed, and at exactly 0.5 none is lit.
    for (const Case& c : {Case{-40, -80, 0.5f, {false, false, false}}, Case{-0.4f, 0, 0.4f, {true, true, false}},
                          Case{-60, -80, 0.75f, {false, false, true}}, Case{3, -80, 0, {true, true, false}},
                          Case{-90, -80, 1, {false, false, true}}}) {
        SCOPED_TRACE(c.gain);
        EXPECT_FLOAT_EQ(gate_closed_amount(c.gain, c.range), c.k);
        for (std::size_t m = 0; m < 3; ++m) {
            EXPECT_EQ(gate_light_lit(m, c.k), c.lit[m]) << m;
        }
    }
    // A small negative value rounds to zero and must not show as "-0".
    EXPECT_EQ(whole_db_text(-0.4f), "0");
    EXPECT_EQ(whole_db_text(-12.6f), "-13");
    // Halves round away from zero, so -12.5 gives -13 and not -12.
    EXPECT_EQ(whole_db_text(-12.5f), "-13");
    EXPECT_EQ(whole_db_text(0.0f), "0");
    EXPECT_EQ(whole_db_text(-0.0f), "0");

    EXPECT_TRUE(gate_param_applies(1, "ratio"));
    EXPECT_FALSE(gate_param_applies(0, "ratio"));
    EXPECT_FALSE(gate_param_applies(2, "ratio"));
    EXPECT_TRUE(gate_param_applies(2, "range"));
}

// What can be read back from the painted gate indicator. The defaults describe one with nothing
// drawn, so a missing shape shows up as a failed comparison in the test.
struct GateIndicator {
    std::size_t discs = 0;  // at the light
    bool lit = false;
    float open = 0.0f;  // fill height over bar height
    std::string reading;
};

// Collects the shapes centred on the indicator's middle line. `right` is the right edge of the
// whole row, and the indicator is the last widget in it. The expectations inside count as failures
// of the calling test.
GateIndicator indicator_of(const PaintRecording& rec, float right) {
    GateIndicator g;
    const float c = right - gate_indicator_width / 2.0f;
    const Rect* bar = nullptr;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Circle && std::abs(s.rect.center().x - c) < 0.01f) {
            // An unlit light is one disc and a lit one has a second, so the count shows the state
            // separately from the colour.
            ++g.discs;
            g.lit = g.lit || s.fill == Rgba::rgb(86, 196, 110);
        }
        if (s.kind == Shape::Kind::Rect && std::abs(s.rect.center().x - c) < 0.01f && s.rect.width() == 12.0f) {
            // The bar and its fill have the same width and centre, so paint order separates them:
            // the first is the background, the next the fill.
            if (bar == nullptr) {
                bar = &s.rect;
            } else {
                // This is the light's green at 80% opacity with the colour premultiplied: 86, 196
                // and 110 times 0.8 give 69, 157 and 88, and the alpha is 204.
                EXPECT_EQ(s.fill, (Rgba{69, 157, 88, 204}));
                // The fill stands on the bottom of the bar, so an opening gate makes it rise.
                EXPECT_EQ(s.rect.max.y, bar->max.y);
                g.open = s.rect.height() / bar->height();
            }
        }
        if (s.kind == Shape::Kind::Text && std::abs(s.rect.center().x - c) < 0.01f) {
            g.reading = s.text;
        }
    }
    return g;
}

TEST(GateRow, IndicatorAndLayout) {
    Harness h = harness_with_room(700);
    ProcessorFake params = testing::registry_access("gate");
    DynamicsHistory history;
    struct Case {
        std::size_t mode;
        float gain;
        float range;
        bool lit;
        float open;
        const char* reading;
    };
    // The open share is one minus the closed amount: -12.6 / -20 = 0.63 leaves 0.37, which lights
    // the Ducker. With a range of 0 the gain of -0.4 leaves 0.6.
    for (const Case& c : {Case{0, -40, -80, false, 0.5f, "-40"}, Case{1, -40, -80, false, 0.5f, "-40"},
                          Case{2, -40, -80, false, 0.5f, "-40"}, Case{0, -0.4f, 0, true, 0.6f, "0"},
                          Case{2, -12.6f, -20, true, 0.37f, "-13"}}) {
        SCOPED_TRACE(c.gain);
        GateRow row;
        row.mode = c.mode;
        row.gain = c.gain;
        row.range = c.range;
        const PaintRecording rec = h.record([&](Ui& ui) { gate_graph_row(ui, params, history, row); });
        ASSERT_FALSE(rec.empty());
        // The square graph takes H and the remaining 60 go to the indicator and the gaps, so the
        // history gets the rest.
        EXPECT_FLOAT_EQ(rec[0].rect.width(), 700 - H - 60);  // the history
        const GateIndicator g = indicator_of(rec, rec[0].rect.min.x + 700);
        EXPECT_EQ(g.lit, c.lit);
        EXPECT_EQ(g.discs, c.lit ? 2u : 1u);
        EXPECT_NEAR(g.open, c.open, 1e-4f);
        EXPECT_EQ(g.reading, c.reading);
    }
}

// The gate reports just gain and input. Its editor works out the output itself, unlike the
// compressor's, which reads it as a third value.
struct GateEditor : ::testing::Test {
    ProcessorFake params = testing::registry_access("gate");
    Harness h = themed_harness(true, {1000, 800});
    EditorState state;
    std::vector<float> meters{-12.0f, -20.0f};

    PaintRecording draw() {
        return h.record([&](Ui& ui) { gate_editor(ui, params, meters, state.dynamics_history); });
    }
};

// The dashed lines of the history: its thin bars in the threshold amber.
std::vector<float> dash_rows(const PaintRecording& rec, Rect history) {
    std::vector<float> rows;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.rect.min.x >= history.min.x && s.rect.max.x <= history.max.x &&
            s.rect.height() < 3.0f && s.fill.r > s.fill.b + 40 && s.fill.g > s.fill.b + 40) {
            const float y = s.rect.center().y;
            // A line consists of many dashes at the same height, so rows closer than half a unit
            // count as one.
            if (std::find_if(rows.begin(), rows.end(), [&](float r) { return std::abs(r - y) < 0.5f; }) ==
                rows.end()) {
                rows.push_back(y);
            }
        }
    }
    return rows;
}

TEST_F(GateEditor, PushesTheImpliedOutputAndDrawsTheCloseThresholdBelow) {
    params.values["threshold"] = -40;
    params.values["hysteresis"] = 4;
    const PaintRecording rec = draw();
    ASSERT_EQ(state.dynamics_history.size(), 1u);
    // The output is input plus gain: -20 + -12 = -32. With no readings the same sum gives -120 + 0
    // = -120.
    EXPECT_EQ(state.dynamics_history.back(), (std::array<float, 3>{-12.0f, -20.0f, -32.0f}));
    meters = {};
    draw();
    EXPECT_EQ(state.dynamics_history.back(), (std::array<float, 3>{0.0f, -120.0f, -120.0f}));

    Rect history;
    // The history is painted first, so the first rectangle of row height is its background.
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.rect.height() == H) {
            history = s.rect;
            break;
        }
    }
    // The history spans -60 dB at the bottom to 0 at the top, so -40 lies a third of the way up
    // and -44 slightly below it.
    const auto y_of = [&](float db) { return history.max.y - (db + 60.0f) / 60.0f * H; };
    const std::vector<float> two = dash_rows(rec, history);
    // The gate opens at the threshold and closes at the threshold minus the hysteresis, hence -40
    // and -44. With no hysteresis the two coincide and a single row is left.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[0], y_of(-40), 1.0f);
    EXPECT_NEAR(two[1], y_of(-44), 1.0f);
    params.values["hysteresis"] = 0;
    EXPECT_EQ(dash_rows(draw(), history).size(), 1u);
}

TEST_F(GateEditor, TheRatioKnobWorksForTheExpanderOnly) {
    // The mode is rounded to the nearest: 1.4 is the Expander, while 1.5 already becomes 2, the
    // Ducker, whose ratio is faded.
    for (const auto& [mode, active] : {std::pair{1.4f, true}, std::pair{1.5f, false}}) {
        SCOPED_TRACE(mode);
        params.values["mode"] = mode;
        const PaintRecording rec = draw();
        const Shape* ratio = text_shape(rec, "Ratio");
        ASSERT_NE(ratio, nullptr);
        EXPECT_EQ(ratio->fill.a == 255, active);
    }
}

TEST(DynamicsEditors, TheDispatcherReachesThemWithTheStateParts) {
    Harness h = themed_harness(true, {1000, 800});
    EditorState state;
    // Starts at the top of the scale, so that any step toward the -10 reading shows as a negative
    // position.
    state.vu_needle = 0.0f;
    ProcessorFake comp = testing::registry_access("compressor");
    comp.values["type"] = 3;
    const std::vector<float> meters{-10.0f, -12.0f, -14.0f};
    PaintRecording rec = h.record([&](Ui& ui) { effect_editor(ui, comp, meters, state); });
    EXPECT_NE(text_shape(rec, "Clean"), nullptr);
    // The entry proves that the dispatcher hands the editor the history in this very state and not
    // a copy.
    EXPECT_EQ(state.dynamics_history.size(), 1u);
    EXPECT_LT(state.vu_needle, 0.0f);

    ProcessorFake gate = testing::registry_access("gate");
    rec = h.record([&](Ui& ui) { effect_editor(ui, gate, meters, state); });
    EXPECT_NE(text_shape(rec, "Expander"), nullptr);
    // Both editors push into the same history, so the compressor's entry is still there when the
    // gate adds its own.
    EXPECT_EQ(state.dynamics_history.size(), 2u);
    // The gate computes -12 + -10 = -22 and pays no attention to the third reading, -14.
    EXPECT_EQ(state.dynamics_history.back()[2], -22.0f);
}

TEST(EnvelopeBand, MirrorsThePointsAboutTheCentreLine) {
    // A band needs two points to have a segment. Fewer must give an empty mesh, not a failure.
    EXPECT_TRUE(paint_envelope_band({}, white, 50.0f).vertices.empty());
    const std::vector<Vec2> one{{1.0f, 4.0f}};
    const Mesh single = paint_envelope_band(one, white, 50.0f);
    EXPECT_TRUE(single.vertices.empty());
    EXPECT_TRUE(single.indices.empty());

    // Here y is a half thickness, not a position. Each point is drawn that far above and below the
    // centre line at 50, so 8 gives 42 and 58.
    const std::vector<Vec2> points{{10.0f, 0.0f}, {20.0f, 8.0f}, {30.0f, 3.0f}};
    const Mesh mesh = paint_envelope_band(points, signal_amber, 50.0f);
    // Three points make two segments, and each has four vertices and six indices of its own. The
    // vertices at x = 20 are repeated, not shared.
    ASSERT_EQ(mesh.vertices.size(), 8u);
    ASSERT_EQ(mesh.indices.size(), 12u);
    // Each quad runs top left, top right, bottom right, bottom left. The first has no thickness at
    // its left end, so two of its corners meet at (10, 50).
    const std::vector<Vec2> expected{{10, 50}, {20, 42}, {20, 58}, {10, 50}, {20, 42}, {30, 47}, {30, 53}, {20, 58}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(mesh.vertices[i].pos.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(mesh.vertices[i].pos.y, expected[i].y) << i;
        EXPECT_EQ(mesh.vertices[i].color, signal_amber);
    }
    const std::vector<std::uint32_t> indices{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(mesh.indices, indices);
}

TEST(EnvelopeBand, PointsFollowTheChosenLevelBetweenMinus48And0Db) {
    // The half height is 50 and covers 48 dB: -24 gives 50 * 24 / 48 = 25. Levels under -48 give 0
    // and levels above 0 dB are held at 50.
    const DynamicsHistory ring{{0, -60, -24}, {0, -48, 0}, {0, 0, 6}};
    const std::vector<Vec2> input = envelope_points(ring, 100.0f, 2.0f, 50.0f, EnvelopeLevel::input);
    const std::vector<Vec2> output = envelope_points(ring, 100.0f, 2.0f, 50.0f, EnvelopeLevel::output);
    ASSERT_EQ(input.size(), 3u);
    ASSERT_EQ(output.size(), 3u);
    const std::array<float, 3> in_a{0, 0, 50};
    const std::array<float, 3> out_a{25, 50, 50};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(input[i].x, 100.0f + 2.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(input[i].y, in_a[i]);
        EXPECT_FLOAT_EQ(output[i].y, out_a[i]);
    }
}

struct TransientEditor : ::testing::Test {
    ProcessorFake params = testing::registry_access("transient");
    Harness h = themed_harness(true, {1000, 800});
    EditorState state;
    // The first two readings drive the attack and sustain bars and the third is the overall gain.
    // Input and output may follow as a fourth and fifth.
    std::vector<float> meters{15.0f, -3.0f, 2.0f};
    Palette pal{};

    PaintRecording draw(Harness& harness) {
        return harness.record([&](Ui& ui) {
            // The palette exists only during a frame, so it is copied out here. The lookups below
            // compare against this copy and find nothing useful before the first draw.
            pal = ui_palette(ui);
            show_transient_editor(ui, params, meters, state.dynamics_history);
        });
    }
    // Uses the fixture's own window. The other overload lets a test pass a narrower one while
    // keeping the same state and meters.
    PaintRecording draw() { return draw(h); }

    // The well-coloured rounded backgrounds: the envelope graph, then the gain panel.
    std::vector<Rect> wells(const PaintRecording& rec) const {
        std::vector<Rect> out;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.fill == graph_well(pal) &&
                s.rect.height() == 220.0f) {
                out.push_back(s.rect);
            }
        }
        return out;
    }
    const Shape* rect_of(const PaintRecording& rec, Rgba colour, float rounding) const {
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Rect && s.fill == colour && s.rounding == rounding) {
                return &s;
            }
        }
        return nullptr;
    }
    const Shape* mesh_of(const PaintRecording& rec, Rgba colour) const {
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Mesh && !s.mesh.vertices.empty() && s.mesh.vertices[0].color == colour) {
                return &s;
            }
        }
        return nullptr;
    }
};

TEST_F(TransientEditor, ThreeReadingsFillThePanelAndPushDefaults) {
    bool repaint = false;
    const PaintRecording rec = h.record([&](Ui& ui) {
        pal = ui_palette(ui);
        show_transient_editor(ui, params, meters, state.dynamics_history);
        // Has to be asked inside the frame. The editor must want another repaint, otherwise its
        // history would stand still without input.
        repaint = ui.repaint_wanted();
    });
    EXPECT_TRUE(repaint);
    ASSERT_EQ(state.dynamics_history.size(), 1u);
    // The overall gain leads the triple, although it is the third reading, and the missing levels
    // become -120.
    EXPECT_EQ(state.dynamics_history.back(), (std::array<float, 3>{2.0f, -120.0f, -120.0f}));
    // The label stops at -99.0 even though the level behind it is -120.
    EXPECT_NE(text_shape(rec, "Out -99.0 dBFS"), nullptr);
    EXPECT_NE(text_shape(rec, "+15.0 dB"), nullptr);
    EXPECT_NE(text_shape(rec, "-3.0 dB"), nullptr);

    const std::vector<Rect> w = wells(rec);
    ASSERT_EQ(w.size(), 2u);
    // The panel is 182 wide, so 91 is its middle. Positive gains grow to the right from there and
    // negative ones to the left.
    const float xc = w[1].min.x + 91.0f;
    const Shape* attack = rect_of(rec, pal.accent, 4.0f);
    ASSERT_NE(attack, nullptr);
    EXPECT_FLOAT_EQ(attack->rect.min.x, xc);
    // Full scale is 12 dB and 79 units long. The reading of 15 is held to that length, while -3
    // takes a quarter of it.
    EXPECT_FLOAT_EQ(attack->rect.max.x, xc + 79.0f);
    const Shape* sustain = rect_of(rec, signal_amber, 4.0f);
    ASSERT_NE(sustain, nullptr);
    EXPECT_FLOAT_EQ(sustain->rect.max.x, xc);
    EXPECT_FLOAT_EQ(sustain->rect.min.x, xc - 79.0f / 4.0f);

    EXPECT_EQ(signed_db_text(-0.0f), "+0.0 dB");
    // A value that rounds to zero takes the plus sign, so the text does not flicker between "+0.0"
    // and "-0.0".
    EXPECT_EQ(signed_db_text(-0.04f), "+0.0 dB");
    EXPECT_EQ(signed_db_text(3.5f), "+3.5 dB");

    meters = {0.0f, 0.0f, 0.0f, -10.0f, -150.0f};
    EXPECT_NE(text_shape(draw(), "Out -99.0 dBFS"), nullptr);
    // The limit of -99 applies to the text only; the history keeps the real -150.
    EXPECT_EQ(state.dynamics_history.back(), (std::array<float, 3>{0.0f, -10.0f, -150.0f}));
    meters = {0.0f, 0.0f, 0.0f, -10.0f, -4.25f};
    // -4.25 is an exact tie in binary and goes to the even digit, giving -4.2. The whole-dB text
    // of the gate rounds its ties the other way.
    EXPECT_NE(text_shape(draw(), "Out -4.2 dBFS"), nullptr);
}

TEST_F(TransientEditor, TheGraphKeepsItsLeastWidthAndTheRowOverflows) {
    Harness narrow = harness_with_room(400.0f);
    const std::vector<Rect> w = wells(draw(narrow));
    ASSERT_EQ(w.size(), 2u);
    EXPECT_FLOAT_EQ(w[0].width(), 300.0f);
    EXPECT_FLOAT_EQ(w[1].width(), 182.0f);
    // The panel's 182 and a gap of 8 would leave the graph 210 of the 400. It keeps its least
    // width of 300 instead, so the row runs over by 90.
    EXPECT_FLOAT_EQ(w[1].max.x - w[0].min.x, 400.0f + 90.0f);
    EXPECT_FLOAT_EQ(transient_graph_width(1000.0f), 810.0f);
}

TEST_F(TransientEditor, EnvelopesAndGainLineSpanTheHalfHeight) {
    // Two entries are put in beforehand and the draw adds a third from the meters before painting,
    // so the graph shows three points.
    state.dynamics_history = {{20.0f, -48.0f, -60.0f}, {-20.0f, 0.0f, -24.0f}};
    meters = {0, 0, 0, -24.0f, 0.0f};
    const PaintRecording rec = draw();
    const Rect g = wells(rec).at(0);
    const float yc = (g.min.y + g.max.y) / 2.0f;
    // The graph is 220 high, so half is 110, and a margin of 10 remains above and below.
    const float hh = 100.0f;

    const Shape* input = mesh_of(rec, scale_opacity(pal.text_weak, 0.3f));
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->mesh.vertices.size(), 8u);
    EXPECT_FLOAT_EQ(input->mesh.vertices[0].pos.y, yc);  // -48 dB: no thickness
    EXPECT_FLOAT_EQ(input->mesh.vertices[3].pos.y, yc);
    EXPECT_FLOAT_EQ(input->mesh.vertices[1].pos.y, yc - hh);  // 0 dB: the whole half height
    EXPECT_FLOAT_EQ(input->mesh.vertices[2].pos.y, yc + hh);
    const float step = g.width() / 240.0f;
    // Vertex 5 is the newest point. The history has 240 slots filled from the right, so the newest
    // sits in slot 239, one step short of the right edge.
    EXPECT_FLOAT_EQ(input->mesh.vertices[5].pos.x, g.max.x - step);
    EXPECT_NE(mesh_of(rec, scale_opacity(pal.accent, 0.45f)), nullptr);

    const Shape* gain = nullptr;
    for (const Shape& s : rec) {
        // Keeps the last amber path in paint order rather than the first.
        gain = s.kind == Shape::Kind::Path && s.stroke.color == signal_amber ? &s : gain;
    }
    ASSERT_NE(gain, nullptr);
    ASSERT_EQ(gain->points.size(), 3u);
    // The gains of 20 and -20 go beyond the graph's scale and are held at its top and bottom
    // edges. The third, 0, lies on the centre line.
    EXPECT_FLOAT_EQ(gain->points[0].y, yc - hh);
    EXPECT_FLOAT_EQ(gain->points[1].y, yc + hh);
    EXPECT_FLOAT_EQ(gain->points[2].y, yc);
}

TEST_F(TransientEditor, AnEmptyRingDrawsOnlyTheFrame) {
    // This very draw pushes one entry, so the graph has a single point. Neither a band nor a line
    // can be made from that, and just the frame and its labels remain.
    const PaintRecording rec = draw();
    const std::vector<Rect> w = wells(rec);
    ASSERT_EQ(w.size(), 2u);
    std::vector<std::string> texts;
    std::size_t lines = 0;
    // The graph's shapes: from its background up to the gain panel's.
    auto it = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) { return s.rect == w[0]; });
    ASSERT_NE(it, rec.end());
    for (; it != rec.end() && !(it->rect == w[1]); ++it) {
        const Shape& s = *it;
        EXPECT_NE(s.kind, Shape::Kind::Path);
        // A mesh without vertices is allowed, since the band painter returns one when it has too
        // few points.
        EXPECT_FALSE(s.kind == Shape::Kind::Mesh && !s.mesh.vertices.empty());
        lines += s.kind == Shape::Kind::Line ? 1 : 0;
        if (s.kind == Shape::Kind::Text) {
            texts.push_back(s.text);
        }
    }
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(texts, (std::vector<std::string>{"Input", "Output", "Gain", "+12", "-12"}));
}

TEST_F(TransientEditor, TheDispatcherReachesIt) {
    Harness harness = themed_harness(true, {1000, 800});
    const PaintRecording rec = harness.record([&](Ui& ui) { effect_editor(ui, params, meters, state); });
    EXPECT_NE(text_shape(rec, "+15.0 dB"), nullptr);
    EXPECT_EQ(state.dynamics_history.size(), 1u);
}

struct DeesserEditor : ::testing::Test {
    ProcessorFake params = testing::registry_access("deesser");
    Harness h = themed_harness(true, {1000, 800});
    EditorState state;
    std::vector<float> meters;
    Palette pal{};

    // The curve depends on the sample rate, so the fake is given a usual one; one test lowers it
    // on purpose.
    void SetUp() override { params.rate = 48000; }
    void body(Ui& ui) {
        pal = ui_palette(ui);
        show_deesser_editor(ui, params, meters, state.dynamics_history);
    }
    PaintRecording draw() {
        return h.record([&](Ui& ui) { body(ui); });
    }
    // The detector display's background and its plot.
    static Rect display(const PaintRecording& rec) {
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.width() == 300.0f &&
                s.rect.height() == 210.0f) {
                return s.rect;
            }
        }
        ADD_FAILURE() << "no detector display";
        return {};
    }
    // The plot is inset by 10 at the sides and 14 at the top and bottom, which makes it 280 by 182
    // inside the 300 by 210 background.
    static Rect plot(Rect d) { return {{d.min.x + 10, d.min.y + 14}, {d.max.x - 10, d.max.y - 14}}; }
    static const Shape* marker(const PaintRecording& rec) {
        for (const Shape& s : rec) {
            // Equal x at both ends picks a vertical line.
            if (s.kind == Shape::Kind::Line && s.stroke.color == signal_amber && s.points[0].x == s.points[1].x) {
                return &s;
            }
        }
        return nullptr;
    }
    static const Shape* band(const PaintRecording& rec) {
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Rect && s.fill == Rgba{19, 6, 6, 20}) {
                return &s;
            }
        }
        return nullptr;
    }
    const Shape* curve(const PaintRecording& rec) const {
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Path && s.stroke.width == 2.0f && s.stroke.color == pal.accent) {
                return &s;
            }
        }
        return nullptr;
    }
};

TEST_F(DeesserEditor, MarkerBandAndLabelFollowTheFrequencyAndMode) {
    params.values["frequency"] = 2000;
    PaintRecording rec = draw();
    Rect pl = plot(display(rec));
    ASSERT_NE(marker(rec), nullptr);
    // The axis is logarithmic from 1 to 20 kHz, so 2 kHz lies at ln 2 / ln 20 = 0.2314 of the
    // width.
    EXPECT_NEAR((marker(rec)->points[0].x - pl.min.x) / pl.width(), 0.2314f, 5e-4f);
    ASSERT_NE(band(rec), nullptr);
    // The band begins at 0.7 times the frequency: 1400 Hz lies at ln 1.4 / ln 20 = 0.1123. It runs
    // to the corner of the background, past the plot's own edge.
    EXPECT_NEAR((band(rec)->rect.min.x - pl.min.x) / pl.width(), 0.1123f, 5e-4f);
    EXPECT_EQ(band(rec)->rect.max, display(rec).max);
    EXPECT_NE(text_shape(rec, "2.00 kHz"), nullptr);
    // No readings: the defaults go to the history.
    ASSERT_EQ(state.dynamics_history.size(), 1u);
    EXPECT_EQ(state.dynamics_history.back(), (std::array<float, 3>{0.0f, -120.0f, -120.0f}));

    params.values["frequency"] = 12000;
    params.values["detector"] = 1;  // band-pass
    rec = draw();
    pl = plot(display(rec));
    ASSERT_NE(marker(rec), nullptr);
    const float xf = marker(rec)->points[0].x;
    EXPECT_NEAR((xf - pl.min.x) / pl.width(), 0.8295f, 5e-4f);
    EXPECT_NE(text_shape(rec, "12.00 kHz"), nullptr);
    const Shape* c = curve(rec);
    ASSERT_NE(c, nullptr);
    const auto peak = std::min_element(c->points.begin(), c->points.end(),
                                       [](Vec2 a, Vec2 b) { return a.y < b.y; });
    // The smallest y is the loudest point. The curve is sampled at 161 places, so its peak can
    // miss the marker by part of a step, and one step is allowed.
    EXPECT_NEAR(peak->x, xf, pl.width() / 160.0f);

    params.values["mode"] = 1;  // Wide
    rec = draw();
    // Wide mode paints no band, but the frequency still matters to the detector and its marker
    // stays.
    EXPECT_EQ(band(rec), nullptr);
    EXPECT_NE(marker(rec), nullptr);

    meters = {-6.0f, -20.0f};
    draw();
    // As with the gate, the output is worked out as input plus gain: -20 + -6 = -26.
    EXPECT_EQ(state.dynamics_history.back(), (std::array<float, 3>{-6.0f, -20.0f, -26.0f}));
}

TEST_F(DeesserEditor, TheCurveIsTheDetectionFilterAt48kHz) {
    for (const float detector : {0.0f, 1.0f}) {
        SCOPED_TRACE(detector);
        params.values["detector"] = detector;
        const PaintRecording rec = draw();
        const Rect pl = plot(display(rec));
        const Shape* c = curve(rec);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->points.size(), 161u);
        std::vector<float> values;
        // The filter design takes its values by position, so they are gathered in the order of the
        // processor's parameter list.
        for (const dsp::ParamSpec& spec : params.info().params) {
            values.push_back(params.values[spec.id]);
        }
        const dsp::Biquad f = dsp::Deesser::detector_filter(values, 48000.0);
        for (std::size_t i = 0; i <= 160; ++i) {
            // The last frequency is written out so that rounding in the power cannot move it off
            // 20 kHz.
            const double hz = i == 160 ? 20000.0 : 1000.0 * std::pow(20.0, static_cast<double>(i) / 160.0);
            // One sample of delay at this frequency, the z^-1 of the biquad's transfer function.
            // Its denominator starts with 1 because the coefficients are already normalised.
            const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / 48000.0);
            const std::complex<double> hz_response =
                (f.b0 + f.b1 * z1 + f.b2 * z1 * z1) / (1.0 + f.a1 * z1 + f.a2 * z1 * z1);
            const double db = 20.0 * std::log10(std::abs(hz_response));
            // The plot runs from +6 dB at the top to -30 at the bottom, so 0 dB lies a sixth of
            // the way down. Values outside are held at the edges.
            const double y = pl.min.y + pl.height() * std::clamp((6.0 - db) / 36.0, 0.0, 1.0);
            // The tolerance is 0.01 dB converted to plot height.
            EXPECT_NEAR(c->points[i].y, y, pl.height() * 0.01 / 36.0) << i;
            EXPECT_NEAR(c->points[i].x, pl.min.x + pl.width() * static_cast<float>(i) / 160.0f, 1e-3f);
        }
        EXPECT_FLOAT_EQ(c->points.back().x, pl.max.x);
    }
    // The high-pass at 6500 Hz: from far below the plot at 1 kHz to about 0 dB above it.
    params.values["detector"] = 0;
    const PaintRecording rec = draw();
    const Rect pl = plot(display(rec));
    EXPECT_FLOAT_EQ(curve(rec)->points.front().y, pl.max.y);
    EXPECT_NEAR(curve(rec)->points.back().y, pl.min.y + pl.height() / 6.0f, 2.0f);
}

TEST_F(DeesserEditor, TooLowASampleRateDrawsAllButTheCurve) {
    // At these rates the filter has no usable frequency range, and 0 would also be a divisor. The
    // marker, band and label depend on the frequency parameter alone, so they must still appear.
    for (const std::uint32_t rate : {0u, 1u, 2u}) {
        SCOPED_TRACE(rate);
        params.rate = rate;
        const PaintRecording rec = draw();
        EXPECT_EQ(curve(rec), nullptr);
        EXPECT_NE(marker(rec), nullptr);
        EXPECT_NE(band(rec), nullptr);
        EXPECT_NE(text_shape(rec, "6.50 kHz"), nullptr);
        for (const Shape& s : rec) {
            for (const Vec2 v : s.points) {
                // Looks through every recorded point, because a NaN from a failed design could
                // turn up in any shape.
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
            }
            for (const Mesh::Vertex& v : s.mesh.vertices) {
                EXPECT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
            }
        }
    }
    // Taking 0.49 of the rate gives 1.47 here and 0.98 for a rate of 2, so the curve returns as
    // soon as at least 1 Hz is left.
    params.rate = 3;  // 1.47 Hz of room: the design is defined
    EXPECT_NE(curve(draw()), nullptr);
}

TEST_F(DeesserEditor, DraggingPastTheEdgesWritesTheAxisEndsAndTheAccessClamps) {
    // Makes the fake limit what it stores, while its call log keeps the value the widget asked
    // for. The test needs to see both.
    params.clamp_writes = true;
    const auto frame = [&](Ui& ui) { body(ui); };
    const Rect d = display(draw());
    const Vec2 centre = d.center();
    struct Case {
        float dx;
        float written;
        float stored;
    };
    // A drag of 2000 ends far outside the 300 wide display. The widget asks for the end of its
    // axis, 20000 or 1000, and the parameter's own range of 2000 to 12000 decides what is kept.
    for (const Case& c : {Case{2000.0f, 20000.0f, 12000.0f}, Case{-2000.0f, 1000.0f, 2000.0f}}) {
        SCOPED_TRACE(c.dx);
        // The first case leaves 12000 behind, so value and log are reset for the second.
        params.values["frequency"] = 6500;
        params.calls.clear();
        h.move_to(centre);
        h.frames_until_idle(frame);
        h.frame(frame);
        EXPECT_EQ(h.ui().cursor(), CursorIcon::ResizeHorizontal);
        h.drag(centre, {centre.x + c.dx, centre.y}, 4);
        h.frames_until_idle(frame);
        bool wrote = false;
        for (const auto& call : params.calls) {
            // Calls that changed nothing are skipped, as the widget may report itself on frames
            // without a new value.
            if (call.op == "edit_widget" && call.param == "frequency" && call.changed) {
                EXPECT_NEAR(call.value, c.written, 0.5f);
                wrote = true;
            }
        }
        // Without this the loop would also pass if the drag had written nothing at all.
        EXPECT_TRUE(wrote);
        EXPECT_EQ(params.values["frequency"], c.stored);
    }
}

TEST_F(DeesserEditor, TheDispatcherReachesIt) {
    // Runs with no meter readings, so the dispatcher has to pass an empty list through and the
    // editor falls back on its defaults.
    const PaintRecording rec = h.record([&](Ui& ui) { effect_editor(ui, params, meters, state); });
    EXPECT_NE(text_shape(rec, "Split"), nullptr);
    EXPECT_NE(text_shape(rec, "Detector"), nullptr);
    EXPECT_NE(text_shape(rec, "Listen"), nullptr);
    EXPECT_EQ(state.dynamics_history.size(), 1u);
}

} // namespace
} // namespace orvella::editors
