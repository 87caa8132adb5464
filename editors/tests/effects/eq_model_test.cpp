/*
 * Checks the EQ's model functions without painting: adding, removing and selecting bands, the band
 * colours, and the mapping between the canvas and frequency or level. Edits go to a fake
 * processor, whose log shows how they were grouped and whose values show what was stored. The axis
 * and handle tests work on plain rectangles and flat value lists, so they also fix the order in
 * which parameters are laid out.
 */
#include <orvella/dsp/eq_bands.hpp>
#include <orvella/editors/effects/editor_state.hpp>

#include <orvella/editors/effects/eq/eq_model.hpp>
#include "support/processor_fake.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace orvella::editors {
namespace {

using testing::ProcessorFake;
using testing::registry_access;

std::string id(std::size_t band, std::string_view field) { return dsp::eq_band_param_id(band, field); }

// Sets the used flags alone; the other parameters stay at the fake's starting values. Direct
// writes leave the call log empty, so what a test finds there comes from the function it called.
ProcessorFake eq_with_bands(std::initializer_list<std::size_t> bands) {
    ProcessorFake params = registry_access("eq");
    params.clamp_writes = true;
    for (const std::size_t b : bands) {
        params.values[id(b, "used")] = 1.0f;
    }
    return params;
}

std::vector<ProcessorFake::Call> calls_of(const ProcessorFake& params, std::string_view op) {
    std::vector<ProcessorFake::Call> out;
    std::copy_if(params.calls.begin(), params.calls.end(), std::back_inserter(out),
                 [&](const auto& c) { return c.op == op; });
    return out;
}

TEST(EqBandModel, DescriptorHoldsTheWholeScheme) {
    const ProcessorFake params = registry_access("eq");
    const auto& list = params.info().params;
    ASSERT_EQ(list.size(), dsp::k_eq_param_count);
    // Ten values per band come first, so band 15 ends at 10 × 15 + 9 = 159. A second block starts
    // at 162 with three per band and ends at 162 + 45 + 2 = 209. Code that indexes values by
    // number depends on this order.
    EXPECT_EQ(list[10 * 15 + 9].id, "b16_range");
    EXPECT_EQ(list[162 + 3 * 15 + 2].id, "b16_release");
    EXPECT_EQ(eq_param_values(params).size(), dsp::k_eq_param_count);
}

// With 0, 1 and 3 in use the gap at 2 is filled, not the place after the last band. The pairs are
// compared in order, bypass and dynamics among them, so a reused band starts active and static
// whatever it was before.
TEST(EqBandModel, AddingTakesTheFirstFreeBandInOneStepOfEightPairs) {
    ProcessorFake params = eq_with_bands({0, 1, 3});
    EqEditorState state;
    add_eq_band(params, state, 1000.0f, 3.0f);
    const auto steps = calls_of(params, "set_many");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].param, "Add EQ band");
    const ParamValues expected{{"b3_used", 1.0f}, {"b3_bypass", 0.0f}, {"b3_type", 0.0f}, {"b3_freq", 1000.0f},
                               {"b3_gain", 3.0f}, {"b3_q", 1.0f},      {"b3_slope", 1.0f}, {"b3_dyn", 0.0f}};
    EXPECT_EQ(steps[0].values, expected);
    EXPECT_EQ(state.selected, 2u);
    EXPECT_TRUE(calls_of(params, "notify").empty());
}

TEST(EqBandModel, TheFrequencyChoosesBellOrCut) {
    struct Case {
        float freq, gain;
        float type, gain_written, q;
    };
    // 25 Hz gives a cut of type 3 and 18000 Hz one of type 4; both drop the 5 dB asked for and
    // take Q 0.707. 30 and 16000 Hz themselves still give a bell, which keeps the gain.
    for (const Case& c : {Case{25.0f, 5.0f, 3.0f, 0.0f, 0.707f}, Case{18000.0f, 5.0f, 4.0f, 0.0f, 0.707f},
                          Case{1000.0f, 3.0f, 0.0f, 3.0f, 1.0f}, Case{30.0f, -2.0f, 0.0f, -2.0f, 1.0f},
                          Case{16000.0f, 1.0f, 0.0f, 1.0f, 1.0f}}) {
        ProcessorFake params = eq_with_bands({});
        EqEditorState state;
        state.selected = 9;
        add_eq_band(params, state, c.freq, c.gain);
        EXPECT_FLOAT_EQ(params.values["b1_type"], c.type) << c.freq;
        EXPECT_FLOAT_EQ(params.values["b1_gain"], c.gain_written) << c.freq;
        EXPECT_FLOAT_EQ(params.values["b1_q"], c.q) << c.freq;
        EXPECT_FLOAT_EQ(params.values["b1_slope"], 1.0f) << c.freq;
        EXPECT_EQ(state.selected, 0u);
    }
}

TEST(EqBandModel, SixteenBandsAreTheMost) {
    ProcessorFake params = eq_with_bands({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    EqEditorState state;
    // A selection other than the default, to show that the refused add leaves it alone.
    state.selected = 4;
    add_eq_band(params, state, 1000.0f, 0.0f);
    EXPECT_TRUE(calls_of(params, "set_many").empty());
    const auto notices = calls_of(params, "notify");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].param, "The EQ has 16 bands at most");
    EXPECT_EQ(state.selected, 4u);
}

TEST(EqBandModel, ARemovedBandKeepsItsValuesForTheNextAdd) {
    ProcessorFake params = eq_with_bands({0, 1, 2});
    // Values the add does not write. They have to survive both the removal and the next add, which
    // takes band 2 again because it is the first free one.
    params.values["b3_thresh"] = -40.0f;
    params.values["b3_range"] = 4.0f;
    params.values["b3_place"] = 2.0f;
    params.values["b3_attack"] = 20.0f;
    params.values["b3_release"] = 300.0f;
    EqEditorState state;
    remove_eq_band(params, state, 2);
    const auto steps = calls_of(params, "set_many");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].param, "Remove EQ band");
    EXPECT_EQ(steps[0].values, (ParamValues{{"b3_used", 0.0f}}));
    EXPECT_TRUE(calls_of(params, "set_live").empty());

    add_eq_band(params, state, 500.0f, 0.0f);
    EXPECT_FLOAT_EQ(params.values["b3_used"], 1.0f);
    EXPECT_FLOAT_EQ(params.values["b3_thresh"], -40.0f);
    EXPECT_FLOAT_EQ(params.values["b3_range"], 4.0f);
    EXPECT_FLOAT_EQ(params.values["b3_place"], 2.0f);
    EXPECT_FLOAT_EQ(params.values["b3_attack"], 20.0f);
    EXPECT_FLOAT_EQ(params.values["b3_release"], 300.0f);
}

TEST(EqBandModel, RemovingTheSoloedBandReleasesTheSolo) {
    ProcessorFake params = eq_with_bands({0, 2});
    EqEditorState state;
    state.solo = 2;
    // Removing another band must leave the solo where it is and send nothing live. When the soloed
    // band itself goes, the solo is released in the state and at the processor, or the EQ would go
    // on playing a band that is gone.
    remove_eq_band(params, state, 0);
    EXPECT_EQ(state.solo, 2u);
    EXPECT_TRUE(calls_of(params, "set_live").empty());
    remove_eq_band(params, state, 2);
    EXPECT_FALSE(state.solo.has_value());
    const auto live = calls_of(params, "set_live");
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].param, "solo");
    EXPECT_FALSE(live[0].changed);
}

TEST(EqBandModel, SelectionMovesToTheFirstBandInUse) {
    struct Case {
        std::vector<std::size_t> used;
        std::size_t selected, expected;
    };
    // A selection in use is kept (5), one that is not falls to the first in use (3 to 1, 0 to 4),
    // and without bands it becomes 0.
    for (const Case& c : {Case{{1, 5}, 5, 5}, Case{{1, 5}, 3, 1}, Case{{}, 7, 0}, Case{{4}, 0, 4}}) {
        std::vector<float> values(dsp::k_eq_param_count, 0.0f);
        for (const std::size_t b : c.used) {
            // The used flag is the first of a band's ten values.
            values[10 * b] = 1.0f;
        }
        const EqUsedBands used = eq_used_bands(values);
        ASSERT_EQ(used.size(), c.used.size());
        EqEditorState state;
        state.selected = c.selected;
        fix_eq_selection(state, used);
        EXPECT_EQ(state.selected, c.expected) << c.selected;
    }
}

// Hue as a fraction of a full turn, from 0 up to but not including 1. The colour may not be a
// grey: with equal channels d is zero and the divisions have no meaning.
double hue_of(Rgba c) {
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    double h = mx == r ? std::fmod((g - b) / d, 6.0) : mx == g ? (b - r) / d + 2.0 : (r - g) / d + 4.0;
    h /= 6.0;
    // fmod keeps the sign of its first operand, so reds leaning to blue come out negative and are
    // moved up by one turn.
    return h < 0 ? h + 1.0 : h;
}

TEST(EqBandModel, BandColoursStepTheHueByTheGoldenRatio) {
    EXPECT_NEAR(hue_of(eq_band_colour(0)), 0.58, 0.004);
    // One golden-ratio step on from 0.58: 0.58 + 0.618034 = 1.198034, which wraps to 0.198034. The
    // tolerance makes up for the rounding of the channels to 8 bits.
    EXPECT_NEAR(hue_of(eq_band_colour(1)), 0.198034, 0.004);
    const Rgba c = eq_band_colour(0);
    EXPECT_EQ(std::max({c.r, c.g, c.b}), 242);  // value 0.95
    EXPECT_EQ(std::min({c.r, c.g, c.b}), 109);  // saturation 0.55
    EXPECT_EQ(c.a, 255);
}

TEST(EqCanvasAxes, FrequencyAndLevelAxes) {
    // 300 px for the three decades from 20 Hz to 20 kHz make 100 px each, so 2000 Hz is at 200.
    // Half the height less a 14 px margin gives the scale, 170 - 14 = 156 px for the range.
    const EqAxes axes{{{0, 0}, {300, 340}}, eq_display_range(2).range_db};
    EXPECT_FLOAT_EQ(axes.scale(), 156.0f);
    EXPECT_FLOAT_EQ(axes.x_of(20.0f), 0.0f);
    EXPECT_NEAR(axes.x_of(2000.0f), 200.0f, 1e-3);
    // Positions outside the canvas are held to the ends of the frequency axis, so a drag past the
    // edge cannot leave 20 Hz to 20 kHz.
    EXPECT_FLOAT_EQ(axes.freq_at(-50.0f), 20.0f);
    EXPECT_NEAR(axes.freq_at(400.0f), 20000.0f, 0.01f);
    EXPECT_FLOAT_EQ(axes.y_of(12.0f), 170.0f - 156.0f);
    EXPECT_FLOAT_EQ(axes.db_at(170.0f), 0.0f);
    // The edges reach past ±12 but the level is held to ±30, not ±12.
    EXPECT_NEAR(axes.db_at(0.0f), 12.0f * 170.0f / 156.0f, 1e-4);
    // An index past the last range falls back to ±30 dB. At y = -100 the plain formula would give
    // 30 × 270 / 156, about 52 dB, which is cut to 30.
    const EqAxes wide{axes.rect, eq_display_range(7).range_db};
    EXPECT_FLOAT_EQ(wide.range_db, 30.0f);
    EXPECT_FLOAT_EQ(wide.db_at(-100.0f), 30.0f);
    EXPECT_FLOAT_EQ(wide.db_at(1000.0f), -30.0f);
    EXPECT_FLOAT_EQ(eq_display_range(0).step_db, 1.0f);
    EXPECT_FLOAT_EQ(eq_display_range(1).range_db, 6.0f);
}

TEST(EqCanvasAxes, HandlesSitOnGainOrOnTheBandsOwnResponse) {
    std::vector<float> values(dsp::k_eq_param_count, 0.0f);
    // Writes by position: ten values per band, with the type in field 2 and the gain in field 4.
    // Fields left at zero make a bell without gain.
    const auto set = [&](std::size_t band, std::size_t field, float v) { values[10 * band + field] = v; };
    for (std::size_t b = 0; b < 4; ++b) {
        set(b, 0, 1.0f);           // used
        set(b, 3, 1000.0f);        // freq
        set(b, 5, 1.0f);           // q
        set(b, 6, 1.0f);           // slope
        values[162 + 3 * b + 1] = 5.0f;
        values[162 + 3 * b + 2] = 120.0f;
    }
    set(0, 4, 6.0f);  // a bell at +6
    set(1, 2, 5.0f);  // a notch
    set(2, 2, 6.0f);  // a band pass
    set(3, 4, 40.0f);  // a bell beyond the range
    const EqAxes axes{{{10, 20}, {310, 360}}, 12.0f};
    const auto used = eq_used_bands(values);
    const auto handles = eq_handle_positions(axes, used, values, 48000.0);
    ASSERT_EQ(handles.size(), 4u);
    // 1000 Hz is log10(1000 / 20) = 1.699 decades from the left, about 170 px, plus the 10 px at
    // which the canvas starts.
    EXPECT_NEAR(handles[0].x, 10.0f + 100.0f * std::log10(50.0f), 1e-3);
    EXPECT_FLOAT_EQ(handles[0].y, axes.y_of(6.0f));
    // A notch and a band pass have no gain to sit on, so their handle goes to the band's own
    // response at its frequency. A notch is very deep there, hence the clamp to the range before
    // it is turned into a position.
    const auto notch = dsp::eq_band_response(values, 1, 0.0f, 1000.0, 48000.0);
    ASSERT_TRUE(notch.present);
    EXPECT_FLOAT_EQ(handles[1].y, axes.y_of(std::clamp(static_cast<float>(notch.db), -12.0f, 12.0f)));
    const auto pass = dsp::eq_band_response(values, 2, 0.0f, 1000.0, 48000.0);
    EXPECT_FLOAT_EQ(handles[2].y, axes.y_of(static_cast<float>(pass.db)));
    // A bell of 40 dB is placed at the range's limit of 12, so its handle can still be reached.
    EXPECT_FLOAT_EQ(handles[3].y, axes.y_of(12.0f));
    // A canvas too short for its range keeps the handle 9 px inside.
    const EqAxes short_axes{{{0, 0}, {300, 20}}, 12.0f};
    for (const Vec2 h : eq_handle_positions(short_axes, used, values, 48000.0)) {
        // In a height of 20 px, 9 px of room at both edges leave 9 to 11 for the handle's centre,
        // whatever the gain.
        EXPECT_GE(h.y, 9.0f);
        EXPECT_LE(h.y, 11.0f);
    }
}

} // namespace
} // namespace orvella::editors
