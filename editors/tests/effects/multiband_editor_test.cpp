// The multiband compressor's editor through the dispatcher, over the real
// "mb_comp" descriptor and a logging fake that keeps writes within range:
// the band graph's geometry and colours, its drags, the band tabs and the
// knob cards.
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/dynamics/multiband_editor.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::registry_access;
using testing::text_shape;
using testing::themed_harness;

// graph() finds the plot by this exact colour and expects one match per frame, so a second
// rectangle painted with this fill would break each test that asks for the graph.
constexpr Rgba graph_fill = Rgba::rgb(10, 12, 17);

// Matches come back in paint order and compare all four channels, so a fill that differs just in
// alpha does not match. The pointers reach into `rec`, so the recording has to outlive the result;
// a temporary may be counted in the same expression but not kept.
std::vector<const Shape*> rects_filled(const PaintRecording& rec, Rgba fill) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.fill == fill) {
            out.push_back(&s);
        }
    }
    return out;
}

// `k` is a factor, not a percentage: 0.35 leaves 35 % of the opacity.
Rgba at_percent(Rgba c, float k) { return scale_opacity(c, k); }

// Parameters, view state and meters live as long as the test, so a frame drawn after a change or a
// click sees what earlier frames left behind. gtest builds a new fixture for each test.
struct MultibandEditor : ::testing::Test {
    using FakeParamAccessCall = testing::FakeParamAccess::Call;
    ProcessorFake params = registry_access("mb_comp");
    Harness h = themed_harness(true, {1000, 900});
    EditorState state;
    std::vector<float> meters;

    MultibandEditor() {
        // With clamping on, the value a control hands over and the value stored can differ: a drag
        // may hand over -62 while `values` keeps -60. Tests read the first from the call log and
        // the second from `values`.
        params.clamp_writes = true;
        // At 48 kHz the crossover limit of 0.45 × rate is 21600 Hz, so crossovers of 150, 2500 and
        // 8000 Hz are shown as stored.
        params.rate = 48000;
    }
    void body(Ui& ui) { effect_editor(ui, params, meters, state); }
    // Records a single frame. It also logs that frame's parameter calls in `params`, so tests that
    // count calls clear the log first.
    PaintRecording draw() {
        return h.record([&](Ui& ui) { body(ui); });
    }
    // Lets input and whatever it sets off settle, so state and parameters can be read afterwards.
    // The number of frames is not fixed; tests that count reports per frame use draw() instead.
    void run() { h.frames_until_idle([&](Ui& ui) { body(ui); }); }
    // The graph's rectangle, from its background.
    Rect graph(const PaintRecording& rec) const {
        const auto found = rects_filled(rec, graph_fill);
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function. The
        // empty rectangle below then avoids indexing an empty list.
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? Rect{} : found[0]->rect;
    }
    // The band regions left to right (both alphas).
    std::vector<const Shape*> regions(const PaintRecording& rec, std::size_t bands) const {
        std::vector<const Shape*> out;
        for (std::size_t j = 0; j < bands; ++j) {
            // Alpha 30 marks the selected band and 14 the others. Trying both for each band keeps
            // the result in band order whichever is selected, so r[k] is band k as long as the
            // lower bands are painted. A band painted with both would show up twice.
            for (const std::uint8_t a : {std::uint8_t{30}, std::uint8_t{14}}) {
                for (const Shape* s : rects_filled(rec, band_region_fill(multiband_band_colors[j], a))) {
                    out.push_back(s);
                }
            }
        }
        return out;
    }
    // The compression or lift line of band `j` (0-based), by its colour
    // and its run across the band.
    const Shape* line_of(const PaintRecording& rec, Rgba color) const {
        for (const Shape& s : rec) {
            // The 30 px minimum run leaves out short strokes of the same colour. Stroke width is
            // not compared, so a line thickened by hovering is still found. When a band paints
            // both its lines in this colour, the first one painted is returned.
            if (s.kind == Shape::Kind::Line && s.stroke.color == color && s.points.size() == 2 &&
                s.points[0].y == s.points[1].y && s.points[1].x - s.points[0].x > 30.0f) {
                return &s;
            }
        }
        return nullptr;
    }
    // The last value a control handed over for `id`.
    float last_handed(std::string_view id) const {
        // NaN equals nothing, itself included, so an EXPECT_EQ on the result fails when no change
        // for `id` was logged.
        float value = std::numeric_limits<float>::quiet_NaN();
        for (const auto& c : params.changes()) {
            if (c.param == id) {
                // Later entries overwrite earlier ones, which leaves the end of a drag. This is
                // the value before clamping, unlike `params.values`.
                value = c.value;
            }
        }
        return value;
    }
    // A click where the pointer already rests, as a hand gives it.
    void click_at(Vec2 at) {
        h.move_to(at);
        // The frames between move and press let the control under the pointer see the hover before
        // the button goes down; the run after the click lets its effect reach the state.
        run();
        h.click(at);
        run();
    }
    std::vector<FakeParamAccessCall> set_lives() const {
        // Returns copies, so a result stays valid after `params.calls.clear()`.
        std::vector<FakeParamAccessCall> out;
        for (const auto& c : params.calls) {
            if (c.op == "set_live") {
                out.push_back(c);
            }
        }
        return out;
    }
};

TEST(MultibandNumbers, CrossoversAreHeldWhereTheProcessorSplits) {
    struct Case {
        std::array<float, 3> stored;
        std::uint32_t rate;
        std::array<float, 3> shown;
    };
    // Two rules shape the expected values. Each crossover sits at least 1.3 times above the one
    // below: 1000, 1100, 1200 become 1000, 1300, 1690. The rate caps them from above: at 44100 the
    // third stops at 0.45 × 44100 = 19845, the second at 19845 / 1.3 and the first at 0.225 ×
    // 44100 = 9922.5. A rate of 0 gives the limits of a rate of 1.
    for (const Case& c : {
             Case{{150, 2500, 8000}, 48000, {150, 2500, 8000}},
             Case{{16000, 16000, 16000}, 44100, {9922.5f, 15265.385f, 19845}},
             Case{{1000, 1100, 1200}, 48000, {1000, 1300, 1690}},
             Case{{5, 5, 5}, 48000, {20, 26, 33.8f}},
             // Under 89 Hz the rate's limit falls below 20 Hz and wins.
             Case{{150, 2500, 8000}, 0, {0.225f, 0.45f / 1.3f, 0.45f}},
             Case{{150, 2500, 8000}, 60, {13.5f, 27.0f / 1.3f, 27.0f}},
         }) {
        SCOPED_TRACE(c.rate);
        const auto shown = displayed_crossovers(c.stored[0], c.stored[1], c.stored[2], c.rate);
        for (std::size_t k = 0; k < 3; ++k) {
            // The tolerance is relative, since expected values run from 0.225 to 19845 and one
            // absolute bound would be too loose for the first or too tight for the last.
            EXPECT_NEAR(shown[k], c.shown[k], 1e-3f * c.shown[k]) << k;
        }
    }
}

TEST(MultibandNumbers, FillsNamesScalesAndThePowerArc) {
    // The fills are premultiplied: no channel exceeds the alpha, and 28 of 30 and 13 of 14 are the
    // same red share after rounding.
    EXPECT_EQ(band_region_fill(multiband_band_colors[0], 30), (Rgba{28, 13, 11, 30}));
    EXPECT_EQ(band_region_fill(multiband_band_colors[0], 14), (Rgba{13, 6, 5, 14}));
    // The first argument is the number of bands and the second a 0-based index, so the same index
    // is named differently by count: index 1 is "High" of two but "Mids" of three.
    EXPECT_EQ(multiband_band_name(2, 1), "High");
    EXPECT_EQ(multiband_band_name(3, 1), "Mids");
    EXPECT_EQ(multiband_band_name(4, 2), "High mid");

    // The level scale is inset by 14 px at both ends of this 300 px high rectangle, so 0 dB lies
    // at y 64 and -72 dB at 336, leaving 272 px for 72 dB. Levels beyond the scale are held at its
    // ends.
    const Rect g{{100, 50}, {1100, 350}};
    EXPECT_FLOAT_EQ(multiband_level_y(g, 0.0f), 64.0f);
    EXPECT_FLOAT_EQ(multiband_level_y(g, -72.0f), 336.0f);
    EXPECT_FLOAT_EQ(multiband_level_y(g, 12.0f), 64.0f);
    EXPECT_FLOAT_EQ(multiband_level_y(g, -100.0f), 336.0f);
    EXPECT_FLOAT_EQ(multiband_freq_x(g, 20.0f), 100.0f);
    EXPECT_FLOAT_EQ(multiband_freq_x(g, 5.0f), 100.0f);
    EXPECT_NEAR(multiband_freq_x(g, 20000.0f), 1100.0f, 1e-3f);
    // 36 above the bottom of a 272 high scale: round(36 / 272 × 72 − 72).
    EXPECT_EQ(multiband_level_at(g, 336.0f - 36.0f), -62.0f);
    // The way back from y to dB is not held at 0: y 52 is 12 px above the scale's top, and 12 /
    // 272 × 72 = 3.2 rounds to 3. Keeping a drag in range is thus left to the parameter access.
    EXPECT_EQ(multiband_level_at(g, 52.0f), 3.0f);
    // The frequency axis is logarithmic over three decades, so the middle of the width is 20 ×
    // √1000, about 632 Hz. Positions outside the rectangle are held at 20 and 20000 Hz.
    EXPECT_EQ(multiband_freq_at(g, 600.0f), std::round(20.0f * std::pow(1000.0f, 0.5f)));
    EXPECT_EQ(multiband_freq_at(g, 0.0f), 20.0f);
    EXPECT_EQ(multiband_freq_at(g, 2000.0f), 20000.0f);

    const Vec2 c{50, 50};
    const auto arc = power_arc(c);
    // The arc's centre is 1 px below `c`, hence 51. With y pointing down, positive angles lie
    // below the centre.
    const auto angle_of = [&](Vec2 p) {
        return std::atan2(p.y - 51.0, p.x - 50.0) * 180.0 / std::numbers::pi;
    };
    // The arc runs from -50° through 90° at the bottom to 230°, which atan2 reports as -130°. That
    // is 280° of sweep, with the 80° gap centred at the top, where the symbol's stroke goes.
    EXPECT_NEAR(angle_of(arc.front()), -50.0, 1e-3);
    EXPECT_NEAR(angle_of(arc.back()), -130.0, 1e-3);  // 230°
    EXPECT_NEAR(angle_of(arc[10]), 90.0, 1e-3);  // the bottom, y down
    for (const Vec2 p : arc) {
        EXPECT_NEAR(std::hypot(p.x - 50.0f, p.y - 51.0f), 5.5f, 1e-4f);
    }
}

TEST_F(MultibandEditor, TwoBandsHaveOneHandleTwoRegionsAndTheirNames) {
    // `count` holds the index of a choice, not the number of bands: 0 is two bands, 1 three and 2
    // four.
    params.values["count"] = 0;
    params.values["x1"] = 1000;
    const PaintRecording rec = draw();
    const Rect g = graph(rec);
    // Asking for all four colours is what makes the size check prove that bands 3 and 4 paint no
    // region.
    const auto r = regions(rec, 4);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]->rect.min.x, g.min.x);
    EXPECT_NEAR(r[0]->rect.max.x, multiband_freq_x(g, 1000.0f), 1e-3f);
    // Exact equality: neighbouring regions share the edge, with neither gap nor overlap.
    EXPECT_EQ(r[1]->rect.min.x, r[0]->rect.max.x);
    EXPECT_EQ(r[1]->rect.max.x, g.max.x);
    EXPECT_EQ(r[0]->rect.min.y, g.min.y);
    EXPECT_EQ(r[0]->rect.max.y, g.max.y);
    EXPECT_NE(text_shape(rec, "1.0 kHz"), nullptr);
    EXPECT_EQ(rects_filled(rec, Rgba::rgb(40, 46, 58)).size(), 1u) << "one crossover label";
    std::size_t lows = 0;
    std::size_t highs = 0;
    for (const Shape& s : rec) {
        lows += s.text == "Low" ? 1 : 0;
        highs += s.text == "High" ? 1 : 0;
        EXPECT_NE(s.text, "Mids");
    }
    EXPECT_EQ(lows, 2u) << "in the graph and on the tab";
    EXPECT_EQ(highs, 2u);
}

TEST_F(MultibandEditor, DisplayedCrossoversPlaceTheBoundariesAndLabels) {
    struct Case {
        std::uint32_t rate;
        std::array<float, 3> stored;
        std::array<float, 3> at;
        std::array<const char*, 3> labels;
    };
    // In the first case 1100 is raised to 1.3 × 1000 = 1300, while 8000 is already far enough up
    // to stay. The labels change form at 1000 Hz: whole Hz below it, kHz with one decimal from
    // there on, so 15265 reads "15.3 kHz".
    for (const Case& c : {
             Case{48000, {1000, 1100, 8000}, {1000, 1300, 8000}, {"1.0 kHz", "1.3 kHz", "8.0 kHz"}},
             Case{44100, {16000, 16000, 16000}, {9922.5f, 15265.385f, 19845}, {"9.9 kHz", "15.3 kHz", "19.8 kHz"}},
             Case{48000, {150, 400, 900}, {150, 400, 900}, {"150 Hz", "400 Hz", "900 Hz"}},
         }) {
        SCOPED_TRACE(c.rate);
        params.rate = c.rate;
        params.values["count"] = 2;
        params.values["x1"] = c.stored[0];
        params.values["x2"] = c.stored[1];
        params.values["x3"] = c.stored[2];
        const PaintRecording rec = draw();
        const Rect g = graph(rec);
        const auto r = regions(rec, 4);
        ASSERT_EQ(r.size(), 4u);
        for (std::size_t k = 0; k < 3; ++k) {
            // The boundary follows the displayed crossover, not the stored one, so a parameter out
            // of order cannot make regions cross.
            EXPECT_NEAR(r[k]->rect.max.x, multiband_freq_x(g, c.at[k]), 1e-3f) << k;
            const Shape* label = text_shape(rec, c.labels[k]);
            ASSERT_NE(label, nullptr) << c.labels[k];
            EXPECT_NEAR(label->rect.center().x, r[k]->rect.max.x, 0.6f);
        }
    }
}

TEST_F(MultibandEditor, RegionsFillByTheSelectionAndALiftLineNeedsARatioAbove101) {
    params.values["count"] = 1;
    // The view's band index counts from 0 while parameter names count from 1, so 1 here selects
    // the band of the `b2_` parameters.
    state.multiband_view.selected_band = 1;
    // A ratio of exactly 1.01 is still no lift; 1.02 on the next band is enough for a line and its
    // label.
    params.values["b1_up"] = 1.01f;
    params.values["b2_up"] = 1.02f;
    params.values["b2_below"] = -40.0f;
    const PaintRecording rec = draw();
    EXPECT_EQ(rects_filled(rec, {13, 6, 5, 14}).size(), 1u);
    EXPECT_TRUE(rects_filled(rec, {28, 13, 11, 30}).empty());
    EXPECT_EQ(rects_filled(rec, band_region_fill(multiband_band_colors[1], 30)).size(), 1u);
    std::size_t lifts = 0;
    for (const Shape& s : rec) {
        // The " dB" ending tells the graph's label from the card title "Lift below", which starts
        // the same way.
        lifts += s.text.rfind("Lift ", 0) == 0 && s.text.ends_with(" dB") ? 1 : 0;
    }
    EXPECT_EQ(lifts, 1u);
    const Shape* lift = text_shape(rec, "Lift -40 dB");
    ASSERT_NE(lift, nullptr);
    EXPECT_EQ(lift->fill, multiband_band_colors[1]);
    EXPECT_NE(text_shape(rec, "Comp -18 dB"), nullptr);
}

TEST_F(MultibandEditor, TheSpectrumNeedsAllItsValuesAndTheGainBarMoreThanATwentiethOfADb) {
    params.values["count"] = 2;
    const auto spectrum_paths = [](const PaintRecording& rec) {
        std::size_t n = 0;
        for (const Shape& s : rec) {
            n += s.kind == Shape::Kind::Path && s.stroke.color == Rgba::rgb(190, 205, 235) && s.points.size() == 128;
        }
        return n;
    };
    // The meter list holds 128 spectrum values, then four gain changes from index 128 and four
    // levels from 132, 136 in all. One value short of 128 and no spectrum curve is drawn.
    meters.assign(127, -30.0f);
    EXPECT_EQ(spectrum_paths(draw()), 0u);

    meters.assign(136, -30.0f);
    meters[128] = -6.0f;   // band 1 cuts 6 dB
    meters[129] = 0.05f;   // no bar
    meters[130] = -0.05f;  // no bar
    meters[131] = 2.0f;    // band 4 lifts
    const PaintRecording rec = draw();
    EXPECT_EQ(spectrum_paths(rec), 1u);
    std::size_t spectrum_meshes = 0;
    for (const Shape& s : rec) {
        // The fill under the curve has two vertices per spectrum value, a stronger and a fainter
        // one, so 128 values give 256 vertices and the 127 gaps between them take two triangles,
        // or six indices, each.
        if (s.kind == Shape::Kind::Mesh && s.mesh.vertices.size() == 256) {
            ++spectrum_meshes;
            EXPECT_EQ(s.mesh.vertices[0].color, (Rgba{40, 45, 54, 60}));
            EXPECT_EQ(s.mesh.vertices[1].color, (Rgba{5, 6, 7, 8}));
            EXPECT_EQ(s.mesh.indices.size(), 127u * 6u);
        }
    }
    EXPECT_EQ(spectrum_meshes, 1u);

    const auto cuts = rects_filled(rec, {180, 90, 60, 191});
    ASSERT_EQ(cuts.size(), 1u);
    // The bar grows 5 px per dB: 6 dB of cut make 30 px here and 2 dB of lift make 10 px below.
    EXPECT_FLOAT_EQ(cuts[0]->rect.height(), 30.0f);
    const Shape* cut_text = text_shape(rec, "-6.0");
    ASSERT_NE(cut_text, nullptr);
    EXPECT_EQ(cut_text->fill, Rgba::rgb(240, 120, 80));
    EXPECT_NEAR(cut_text->rect.center().y, cuts[0]->rect.max.y + 8.0f, 0.6f);
    const auto lifts = rects_filled(rec, scale_opacity(Rgba::rgb(110, 220, 130), 0.75f));
    ASSERT_EQ(lifts.size(), 1u);
    EXPECT_FLOAT_EQ(lifts[0]->rect.height(), 10.0f);
    EXPECT_NE(text_shape(rec, "+2.0"), nullptr);
    // With one decimal, 0.05 would read as 0.1, so these are the texts that would appear if the
    // threshold let the two small values through.
    EXPECT_EQ(text_shape(rec, "+0.1"), nullptr);
    EXPECT_EQ(text_shape(rec, "-0.1"), nullptr);
    // The tabs show every band's reading.
    EXPECT_NE(text_shape(rec, "-6.0 dB"), nullptr);
    EXPECT_NE(text_shape(rec, "+2.0 dB"), nullptr);
}

TEST_F(MultibandEditor, ABypassedBandKeepsItsRegionButFadesAndShowsNoGainChange) {
    params.values["count"] = 1;
    params.values["b1_bypass"] = 1.0f;
    meters.assign(136, -30.0f);
    meters[128] = -6.0f;
    // The gain and level slots stay at four each even with three bands, so band 1's level is still
    // at index 132.
    meters[129] = 0.0f;
    meters[130] = 0.0f;
    meters[131] = 0.0f;
    meters[132] = -20.0f;  // band 1's level
    meters[133] = -20.0f;
    const PaintRecording rec = draw();
    const Rgba band = multiband_band_colors[0];
    const Rgba faded = at_percent(band, 0.35f);
    EXPECT_EQ(rects_filled(rec, {28, 13, 11, 30}).size(), 1u);
    const Shape* name = nullptr;
    for (const Shape& s : rec) {
        // "Low" is painted on the tab as well; the font size picks out the name in the graph.
        if (s.text == "Low" && s.font.size == 11.0f) {
            name = &s;
        }
    }
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->fill, faded);
    EXPECT_EQ(text_shape(rec, "Comp -18 dB")->fill, faded);
    EXPECT_NE(line_of(rec, faded), nullptr);
    // Fading replaces the full-strength line rather than adding a second one over it.
    EXPECT_EQ(line_of(rec, band), nullptr);
    // The opacities multiply: the bypassed band's bar ends at 0.35 × 0.7 of the colour, while band
    // 2's on the next line keeps the plain 0.7.
    EXPECT_EQ(rects_filled(rec, at_percent(faded, 0.7f)).size(), 1u) << "the level bar";
    EXPECT_EQ(rects_filled(rec, at_percent(multiband_band_colors[1], 0.7f)).size(), 1u);
    EXPECT_TRUE(rects_filled(rec, {180, 90, 60, 191}).empty());
    EXPECT_EQ(text_shape(rec, "-6.0"), nullptr);
    // Its on button is off, the others on.
    const Rgba on = at_percent(Rgba::rgb(110, 210, 130), 0.85f);
    EXPECT_EQ(rects_filled(rec, on).size(), 2u);
}

TEST_F(MultibandEditor, DraggingALineWritesTheWholeDbUnderThePointerAndSelectsItsBand) {
    params.values["count"] = 1;
    const PaintRecording rec = draw();
    const Rect g = graph(rec);
    const Shape* line = line_of(rec, multiband_band_colors[1]);
    ASSERT_NE(line, nullptr);
    // The middle of the line's run keeps the press away from the crossover handles at the band's
    // edges.
    const Vec2 from{(line->points[0].x + line->points[1].x) / 2.0f, line->points[0].y};
    const float bottom = g.max.y - 14.0f;
    h.drag(from, {from.x, bottom - 36.0f}, 4);
    run();
    EXPECT_EQ(state.multiband_view.selected_band, 1u);
    // round(36 / 272 × 72 − 72) handed over; the access keeps -60..0.
    EXPECT_EQ(last_handed("b2_thresh"), -62.0f);
    EXPECT_EQ(params.values["b2_thresh"], -60.0f);
    std::size_t starts = 0;
    std::size_t stops = 0;
    for (const auto& c : params.writes()) {
        // The threshold knob in the card reports the same parameter, so the 10 px height of the
        // line's grab area is needed to count just the graph's drag.
        if (c.param == "b2_thresh" && c.response.rect.height() == 10.0f) {
            starts += c.response.drag_started ? 1 : 0;
            stops += c.response.drag_stopped ? 1 : 0;
        }
    }
    EXPECT_EQ(starts, 1u);
    EXPECT_EQ(stops, 1u);
    for (const auto& c : params.changes()) {
        EXPECT_NE(c.op, "edit_done") << "a drag ends its own step";
    }

    // Above the scale's top: values above 0 are handed over, the access
    // keeps them in range, and the label shows what it kept.
    params.calls.clear();
    const PaintRecording moved = draw();
    // The line has to be found again because it now sits at the clamped -60 dB, not at the -62 dB
    // under the pointer where the drag ended.
    const Shape* at = line_of(moved, multiband_band_colors[1]);
    ASSERT_NE(at, nullptr);
    const Vec2 again{(at->points[0].x + at->points[1].x) / 2.0f, at->points[0].y};
    // 2 px below the graph's top edge is 12 px above the 0 dB line, which gives the same +3 dB as
    // the level_at check on the 300 px rectangle.
    h.drag(again, {again.x, g.min.y + 2.0f}, 4);
    run();
    EXPECT_EQ(last_handed("b2_thresh"), 3.0f);
    EXPECT_EQ(params.values["b2_thresh"], 0.0f);
    EXPECT_NE(text_shape(draw(), "Comp 0 dB"), nullptr);
}

TEST_F(MultibandEditor, CrossoverDragsWriteWholeHzAndClicksInARegionSelectIt) {
    params.values["count"] = 2;
    const PaintRecording rec = draw();
    const Rect g = graph(rec);
    const float x = multiband_freq_x(g, 2500.0f);
    // 0.61 of the width is about 20 × 1000^0.61, or 1352 Hz. That is well clear of the crossovers
    // beside it, so the 1.3 spacing does not alter where the handle ends up.
    const float to = g.min.x + g.width() * 0.61f;
    h.drag({x, g.min.y + 150.0f}, {to, g.min.y + 150.0f}, 5);
    run();
    EXPECT_EQ(params.values["x2"], multiband_freq_at(g, to));
    EXPECT_EQ(params.values["x2"], std::round(params.values["x2"]));
    for (const auto& c : params.changes()) {
        if (c.param == "x2") {
            EXPECT_EQ(c.value, std::round(c.value));
        }
    }

    // A click away from the lines and handles, in band 4's region.
    click_at({g.max.x - 20.0f, g.min.y + 40.0f});
    EXPECT_EQ(state.multiband_view.selected_band, 3u);
    click_at({g.min.x + 20.0f, g.min.y + 40.0f});
    EXPECT_EQ(state.multiband_view.selected_band, 0u);
}

TEST_F(MultibandEditor, LinesAndHandlesAskForResizeCursorsAndReportEveryFrame) {
    params.values["count"] = 2;
    // A ratio of 2 gives every band a lift line beside its compression line, which makes the eight
    // lines counted below.
    for (const char* up : {"b1_up", "b2_up", "b3_up", "b4_up"}) {
        params.values[up] = 2.0f;
    }
    const PaintRecording rec = draw();
    const Rect g = graph(rec);
    std::size_t lines = 0;
    std::size_t handles = 0;
    for (const auto& c : params.writes()) {
        // Grab areas are told apart by their fixed side: a line's is 10 px high, a handle's 10 px
        // wide. No input has been given, so the counts show that each one reports in a frame where
        // nothing changes.
        lines += c.op == "edit_widget" && c.response.rect.height() == 10.0f ? 1 : 0;
        handles += c.op == "edit_widget" && c.response.rect.width() == 10.0f ? 1 : 0;
    }
    EXPECT_EQ(lines, 8u);
    EXPECT_EQ(handles, 3u);

    const Shape* line = line_of(rec, multiband_band_colors[2]);
    ASSERT_NE(line, nullptr);
    // 2 px off the line still falls in its 10 px high grab area, which reaches 5 px to either
    // side.
    h.move_to({(line->points[0].x + line->points[1].x) / 2.0f, line->points[0].y + 2.0f});
    run();
    EXPECT_EQ(h.ui().cursor(), CursorIcon::ResizeVertical);
    const PaintRecording hovered = draw();
    EXPECT_NE(line_of(hovered, multiband_band_colors[2]), nullptr);
    bool wide = false;
    for (const Shape& s : hovered) {
        wide = wide || (s.kind == Shape::Kind::Line && s.stroke == Stroke{2.4f, multiband_band_colors[2]});
    }
    EXPECT_TRUE(wide);

    h.move_to({multiband_freq_x(g, 150.0f) + 3.0f, g.min.y + 200.0f});
    run();
    EXPECT_EQ(h.ui().cursor(), CursorIcon::ResizeHorizontal);
}

TEST_F(MultibandEditor, WidgetIdsDifferBetweenTwoOpenEditors) {
    params.values["count"] = 0;
    ProcessorFake other(params.info(), 8);
    // The same values give both editors the same bands and so the same widgets. They also share
    // one view state, which leaves the parameter access as what must set their ids apart.
    other.values = params.values;
    draw();
    h.record([&](Ui& ui) { effect_editor(ui, other, meters, state); });
    const auto line_ids = [](const ProcessorFake& access) {
        std::vector<ImGuiID> ids;
        for (const auto& c : access.writes()) {
            if (c.op == "edit_widget" && (c.response.rect.height() == 10.0f || c.response.rect.width() == 10.0f)) {
                ids.push_back(c.response.id);
            }
        }
        return ids;
    };
    // Both logs are emptied after a first frame of each editor, so the lists compared below hold
    // one frame's widgets apiece.
    other.calls.clear();
    params.calls.clear();
    draw();
    h.record([&](Ui& ui) { effect_editor(ui, other, meters, state); });
    const auto mine = line_ids(params);
    ASSERT_EQ(mine.size(), 3u);  // two compression lines and a handle
    const auto theirs = line_ids(other);
    ASSERT_EQ(theirs.size(), 3u);
    for (const ImGuiID id : mine) {
        EXPECT_EQ(std::count(theirs.begin(), theirs.end(), id), 0);
    }
}

// Adds finding the tabs' buttons by position, since they are pressed with the pointer like any
// other control.
struct MultibandTabs : MultibandEditor {
    // The centre of button `which` (0 solo, 1 on) of tab `i`, from the tab
    // bodies as painted.
    Vec2 button(std::size_t i, int which) {
        // Draws a fresh frame on each call, so the position is current; that frame also adds its
        // calls to the log.
        const PaintRecording rec = draw();
        std::vector<Rect> tabs;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 40.0f) {
                tabs.push_back(s.rect);
            }
        }
        EXPECT_GT(tabs.size(), i);
        // The expectation above does not stop the function; at() then throws on a missing tab
        // instead of reading past the end.
        const Rect t = tabs.at(i);
        return {t.max.x - (which == 0 ? 46.0f : 18.0f), t.min.y + 20.0f};
    }
    void click(Vec2 at) { click_at(at); }
};

TEST_F(MultibandTabs, SoloIsALiveValueThatMovesAndEnds) {
    params.values["count"] = 1;
    click(button(1, 0));
    EXPECT_EQ(state.multiband_view.soloed_band, 1u);
    auto lives = set_lives();
    ASSERT_EQ(lives.size(), 1u);
    EXPECT_EQ(lives[0].param, "solo");
    EXPECT_TRUE(lives[0].changed);
    // The live value is the band's index plus one, while the state keeps the plain index: band 2
    // is 2.0 here and 1 in `soloed_band`.
    EXPECT_EQ(lives[0].value, 2.0f);
    EXPECT_TRUE(params.changes().empty()) << "heard only: nothing written, no step";

    params.calls.clear();
    click(button(2, 0));
    lives = set_lives();
    // Moving the solo takes one call with the new band, with no separate call that ends the old
    // one first.
    ASSERT_EQ(lives.size(), 1u);
    EXPECT_EQ(lives[0].value, 3.0f);
    EXPECT_EQ(state.multiband_view.soloed_band, 2u);

    // The solo button shows on for the soloed band only.
    const PaintRecording rec = draw();
    EXPECT_EQ(rects_filled(rec, at_percent(Rgba::rgb(240, 200, 70), 0.85f)).size(), 1u);
    EXPECT_EQ(text_shape(rec, "S")->fill, Rgba::rgb(240, 200, 70));

    params.calls.clear();
    click(button(2, 0));
    lives = set_lives();
    ASSERT_EQ(lives.size(), 1u);
    // A click on the band already soloed ends the solo. The end is logged as a set_live with
    // `changed` false, and no parameter write goes with it.
    EXPECT_FALSE(lives[0].changed);
    EXPECT_FALSE(state.multiband_view.soloed_band.has_value());
    EXPECT_TRUE(params.changes().empty());

    // A held solo ends when the window drops its state.
    click(button(0, 0));
    // Cleared after the click that starts the solo, so the one call counted next is the end sent
    // by end_live_values().
    params.calls.clear();
    state.end_live_values(params);
    lives = set_lives();
    ASSERT_EQ(lives.size(), 1u);
    EXPECT_FALSE(lives[0].changed);
    EXPECT_FALSE(state.multiband_view.soloed_band.has_value());
}

TEST_F(MultibandTabs, OnButtonWritesTheBypassAsAFinishedStepAndATabClickSelects) {
    params.values["count"] = 1;
    click(button(1, 1));
    auto changes = params.changes();
    // A click has no drag whose end would close the step, so the write is followed by an explicit
    // edit_done. The button shows "on", the reverse of the parameter: turning it off writes a
    // bypass of 1.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].param, "b2_bypass");
    EXPECT_EQ(changes[0].value, 1.0f);
    EXPECT_EQ(changes[1].op, "edit_done");
    EXPECT_EQ(state.multiband_view.selected_band, 0u) << "the buttons take the click from the tab";

    params.calls.clear();
    click(button(1, 1));
    changes = params.changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].value, 0.0f);

    const Vec2 solo = button(2, 0);
    // 120 px left of the solo button is the tab's own body, where a click selects the band instead
    // of pressing a button.
    click({solo.x - 120.0f, solo.y});
    EXPECT_EQ(state.multiband_view.selected_band, 2u);

    // The power symbol: the arc and the stroke in the glyph colour when on.
    const PaintRecording rec = draw();
    std::size_t arcs = 0;
    for (const Shape& s : rec) {
        // The power arc has 21 points. Band 2 was switched off and on again above, so all three
        // tabs show the dark glyph of the on state.
        arcs += s.kind == Shape::Kind::Path && s.points.size() == 21 && s.stroke == Stroke{1.6f, Rgba::rgb(20, 20, 20)};
    }
    EXPECT_EQ(arcs, 3u);
}

TEST_F(MultibandEditor, CardsOfTheSelectedBandAndOfTheWholeProcessor) {
    params.values["count"] = 2;
    state.multiband_view.selected_band = 2;
    const PaintRecording rec = draw();
    for (const char* title : {"Compress above", "Lift below", "Response", "Band"}) {
        const Shape* s = text_shape(rec, title);
        ASSERT_NE(s, nullptr) << title;
        EXPECT_EQ(s->fill, multiband_band_colors[2]) << title;
    }
    for (const char* title : {"Band split", "Whole"}) {
        const Shape* s = text_shape(rec, title);
        ASSERT_NE(s, nullptr) << title;
        EXPECT_EQ(s->fill, multiband_whole_color) << title;
    }
    for (const char* caption : {"Threshold", "Ratio", "Attack", "Release", "Gain", "Bands", "Time", "Mix", "Output"}) {
        EXPECT_NE(text_shape(rec, caption), nullptr) << caption;
    }
    // The band count as choice buttons, the knobs bound to band 3.
    EXPECT_NE(text_shape(rec, "3 bands"), nullptr);
    bool band_three = false;
    for (const auto& c : params.writes()) {
        // Nothing is touched in this test; it relies on the knobs reporting to the access on a
        // plain frame, which reveals the parameter each is bound to.
        band_three = band_three || c.param == "b3_attack";
    }
    EXPECT_TRUE(band_three);
}

} // namespace
} // namespace orvella::editors
