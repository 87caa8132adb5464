/*
 * Draws the generic fallback editor and its meter row against a fake parameter access and checks
 * both sides: the shapes painted and the calls the fake received. Painted output proves labels,
 * switch fills and meter bars, while the logged edit_widget calls carry the id, frame and value of
 * a control. The helpers at the top turn recordings and call logs into counts. Clicks take effect
 * only on the frames run after them, so the log is cleared first and read once the harness is
 * idle.
 */
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/fallback_rows.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::continuous_spec;
using testing::descriptor_of;
using testing::Harness;
using testing::themed_harness;
using testing::ProcessorFake;
using testing::switch_spec;

// Meter fills are recognised by their colour alone. A reading that fills nothing paints no such
// rectangle, so the count equals the visible meters only when their readings lie above -24 dB.
std::vector<const Shape*> red_fills(const PaintRecording& rec) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.fill == fallback_meter_red) {
            out.push_back(&s);
        }
    }
    return out;
}

bool has_text(const PaintRecording& rec, std::string_view text) {
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text && s.text == text) {
            return true;
        }
    }
    return false;
}

// The knob rows: how many knobs report their frame at each height.
std::vector<std::size_t> knob_rows(const ProcessorFake& params, float diameter) {
    // Keyed by the top edge, so the rows come out from top to bottom. Knobs share a row only if
    // their tops are exactly equal.
    std::map<float, std::size_t> rows;
    for (const auto& c : params.calls) {
        // Only square frames of the knob's diameter count, which leaves the switches out. The log
        // must hold a single frame, or the knobs would be counted once per frame.
        if (c.op == "edit_widget" && c.response.rect.width() == diameter && c.response.rect.height() == diameter) {
            ++rows[c.response.rect.min.y];
        }
    }
    std::vector<std::size_t> out;
    for (const auto& [y, n] : rows) {
        out.push_back(n);
    }
    return out;
}

TEST(FallbackEditor, RealDescriptorsShowTheirSwitchesMetersAndKnobs) {
    for (const char* id : {"channel", "trigger"}) {
        SCOPED_TRACE(id);
        const dsp::ProcessorDescriptor* d = dsp::find_descriptor(id);
        ASSERT_NE(d, nullptr);
        Harness h = themed_harness(true, {1400, 2000});
        ProcessorFake params(*d);
        // One reading per meter, named or not, and high enough to leave a visible fill: -12 dB is
        // half of the 24 dB span, 110 of 220 px.
        const std::vector<float> meters(d->meters.size(), -12.0f);
        const PaintRecording rec = h.record([&](Ui& ui) { fallback_editor(ui, params, meters); });
        // Whatever is not a switch counts as a knob here, choices included. The two sums only
        // serve to show that the descriptor has parameters at all.
        std::size_t switches = 0;
        std::size_t knobs = 0;
        for (const auto& s : d->params) {
            (s.is_switch() ? switches : knobs) += 1;
            if (s.is_switch()) {
                EXPECT_TRUE(has_text(rec, s.name)) << s.name;
            }
        }
        // A meter with an empty name keeps its slot in the readings but gets no row, so it is left
        // out of the expected count.
        std::size_t named = 0;
        for (const auto& m : d->meters) {
            named += m.empty() ? 0 : 1;
        }
        EXPECT_EQ(red_fills(rec).size(), named);
        // Every switch and every knob reports its frame to the access under
        // its own id (the choices among the knobs show as choice controls).
        std::set<std::string> reported;
        for (const auto& c : params.calls) {
            if (c.op == "edit_widget") {
                reported.insert(c.param);
            }
        }
        for (const auto& spec : d->params) {
            if (!spec.is_choice()) {
                EXPECT_TRUE(reported.count(spec.id)) << spec.id;
            }
        }
        EXPECT_GT(switches + knobs, 0u);
    }
}

TEST(FallbackEditor, ThirteenKnobsMakeRowsOfSixSixAndOneAndNoSwitchRowWithoutSwitches) {
    std::vector<dsp::ParamSpec> specs;
    // Thirteen is two full rows of six and a rest of one.
    for (int i = 0; i < 13; ++i) {
        specs.push_back(continuous_spec("p" + std::to_string(i), "dB", -12, 12, 0, "Knob " + std::to_string(i)));
    }
    float first_knob[2] = {0, 0};  // top of the first knob without and with a switch row
    for (const bool with_switch : {false, true}) {
        SCOPED_TRACE(with_switch);
        auto params_of = specs;
        if (with_switch) {
            // Placed between the third and fourth knob on purpose: the knob rows must stay 6, 6
            // and 1, so a switch takes no place among the knobs wherever it stands in the
            // descriptor.
            params_of.insert(params_of.begin() + 3, switch_spec("on", "Power"));
        }
        Harness h = themed_harness(true, {1400, 800});
        ProcessorFake params(descriptor_of("x", params_of));
        const PaintRecording rec = h.record([&](Ui& ui) { fallback_editor(ui, params, {}); });
        EXPECT_EQ(knob_rows(params, 50.0f), (std::vector<std::size_t>{6, 6, 1}));
        EXPECT_EQ(has_text(rec, "Power"), with_switch);
        for (const auto& c : params.calls) {
            if (c.op == "edit_widget" && c.param == "p0") {
                first_knob[with_switch ? 1 : 0] = c.response.rect.min.y;
                // The first report of p0 is enough, as it is the knob that starts the top row.
                break;
            }
        }
    }
    // The switch row and its space of 6 push the knobs down.
    EXPECT_GE(first_knob[1] - first_knob[0], 24.0f);
}

TEST(FallbackEditor, ASwitchBelowHalfShowsOffAndAClickWritesOneThenEndsTheStep) {
    Harness h = themed_harness(true);
    const Rgba selection = h.ui().style().visuals.selection_fill;
    ProcessorFake params(descriptor_of("x", {switch_spec("on", "Power"), switch_spec("hq", "Quality")}));
    // The two values straddle the threshold: 0.49 is still off and 0.5 is already on.
    params.values["on"] = 0.49f;
    params.values["hq"] = 0.5f;
    const auto body = [&](Ui& ui) { fallback_editor(ui, params, {}); };
    const PaintRecording rec = h.record(body);
    // Maps a label to the fill of the last rectangle painted before it, which relies on a button's
    // background being painted ahead of its text.
    std::map<std::string, Rgba> fill_under;
    Rgba last = transparent;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect) {
            last = s.fill;
        } else if (s.kind == Shape::Kind::Text) {
            fill_under[s.text] = last;
            // Forgotten after each text, so a label without a background of its own does not
            // inherit the one before it.
            last = transparent;
        }
    }
    EXPECT_NE(fill_under["Power"], selection);
    EXPECT_EQ(fill_under["Quality"], selection);
    Rect power;
    for (const auto& c : params.calls) {
        if (c.op == "edit_widget" && c.param == "on") {
            power = c.response.rect;
            EXPECT_FALSE(c.changed);  // a frame without a click writes nothing
        }
    }
    // Drops the calls of the first frame, so that what is read below comes from the click alone.
    params.calls.clear();
    h.click(power.center());
    h.frames_until_idle(body);
    const auto changes = params.changes();
    // One write and one end of the edit, in that order, so the click forms a complete undo step of
    // its own.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].op, "edit_widget");
    EXPECT_EQ(changes[0].param, "on");
    EXPECT_EQ(changes[0].value, 1.0f);
    EXPECT_EQ(changes[1].op, "edit_done");
}

// The bar follows its reading: empty for a silent input, growing to full
// at 0 dB over 24 dB, so -200 dB and -22 dB no longer look alike.
TEST(FallbackMeterRow, TheBarGrowsWithTheReadingOverTheTop24Db) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float reading;
        float fill;
        const char* text;
    };
    // The fill is (reading + 24) / 24 of 220 px, held between 0 and 220: -22 dB gives 2 / 24 * 220
    // = 18.33 and -6 dB gives 18 / 24 * 220 = 165. Readings that are not finite count as empty,
    // plus infinity included, and a null text means that their wording is not checked.
    const Case cases[] = {
        {-200.0f, 0.0f, "-200.0 dB"}, {-120.0f, 0.0f, "-120.0 dB"}, {-24.0f, 0.0f, "-24.0 dB"},
        {-22.0f, 18.333334f, "-22.0 dB"}, {-6.0f, 165.0f, "-6.0 dB"},  {0.0f, 220.0f, "0.0 dB"},
        {2.0f, 220.0f, "2.0 dB"},         {nan, 0.0f, nullptr},        {-inf, 0.0f, nullptr},
        {inf, 0.0f, nullptr},
    };
    for (const bool dark : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.reading) + (dark ? " dark" : " light"));
            EXPECT_FLOAT_EQ(fallback_meter_fill(c.reading), c.fill);
            Harness h = themed_harness(dark);
            const Palette pal = dark ? dark_palette() : light_palette();
            const PaintRecording rec = h.record([&](Ui& ui) { fallback_meter_row(ui, "Input", pal, c.reading); });
            const auto red = red_fills(rec);
            // An empty bar paints no red rectangle at all, not one of zero width.
            ASSERT_EQ(red.size(), c.fill > 0.0f ? 1u : 0u);
            const Shape* bar = nullptr;
            for (const Shape& s : rec) {
                if (s.kind == Shape::Kind::Rect && s.rect.width() == 220.0f) {
                    bar = &s;
                    // Stops at the first match because at 0 dB and above the red fill is 220 px
                    // wide too. The track is painted before it.
                    break;
                }
            }
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->rect.height(), 8.0f);
            EXPECT_EQ(bar->rounding, 3.0f);
            EXPECT_EQ(bar->fill, dark ? Rgba::rgb(20, 22, 26) : Rgba::rgb(238, 239, 240));
            if (!red.empty()) {
                EXPECT_FLOAT_EQ(red[0]->rect.width(), c.fill);
                // The fill starts in the track's top left corner and grows to the right.
                EXPECT_EQ(red[0]->rect.min, bar->rect.min);
            }
            EXPECT_TRUE(has_text(rec, "Input"));
            if (c.text != nullptr) {
                EXPECT_TRUE(has_text(rec, c.text));
            }
        }
    }
}

TEST(FallbackEditor, OnlyNamedMetersWithAReadingGetARow) {
    // The blank second name shows that readings are matched by position: with -6, -3 and -1 the
    // Output row takes the third reading, and the second is skipped together with its name.
    ProcessorFake params(descriptor_of("x", {}, {"Input", "", "Output", "Late"}));
    struct Case {
        std::vector<float> meters;
        std::vector<std::string> rows;
    };
    // Fewer readings than names drop the later rows, and a fifth reading with no name to go with
    // it is ignored.
    const Case cases[] = {
        {{}, {}},
        {{-6.0f}, {"Input"}},
        {{-6.0f, -3.0f, -1.0f}, {"Input", "Output"}},
        {{-6.0f, -3.0f, -1.0f, -2.0f, -9.0f}, {"Input", "Output", "Late"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meters.size());
        Harness h = themed_harness(true);
        const PaintRecording rec = h.record([&](Ui& ui) { fallback_editor(ui, params, c.meters); });
        // Red fills can stand for rows here because all the readings used lie above -24 dB.
        EXPECT_EQ(red_fills(rec).size(), c.rows.size());
        for (const char* name : {"Input", "Output", "Late"}) {
            EXPECT_EQ(has_text(rec, name), std::find(c.rows.begin(), c.rows.end(), name) != c.rows.end()) << name;
        }
    }
}

} // namespace
} // namespace orvella::editors
