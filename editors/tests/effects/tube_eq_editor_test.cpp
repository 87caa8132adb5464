// The tube equaliser's editor against the registry's descriptor: the
// response curve point by point, the faceplate's columns, captions,
// switch labels and lamp; and its plate knob and rotary switch driven by
// scripted pointer input over small descriptors.
#include <orvella/dsp/vintage_eq.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/tube_eq/plate_controls.hpp"
#include "effects/tube_eq/tube_eq_editor.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::FakeParamAccess;
using testing::Harness;
using testing::ProcessorFake;
using testing::choice_spec;
using testing::continuous_spec;
using testing::registry_access;
using testing::text_shape;
using testing::themed_harness;

// Angles on the plate are in radians, clockwise from 12 o'clock; face_angle swaps the usual atan2
// arguments and negates y to get there.
constexpr float pi = std::numbers::pi_v<float>;
// Knob faces and rotary switches share this fill. Only the radius, 21 against 16 px, tells them
// apart in a recording.
constexpr Rgba knob_body = Rgba::rgb(16, 16, 18);
constexpr Rgba indicator = Rgba::rgb(240, 234, 220);
constexpr Rgba lamp_red = Rgba::rgb(255, 64, 52);

// The clockwise angle from 12 o'clock of the direction from a to b.
float face_angle(Vec2 a, Vec2 b) { return std::atan2(b.x - a.x, -(b.y - a.y)); }

// The radius may differ slightly but the fill must match exactly. Results keep drawing order,
// which the tests rely on when they compare by index or take front() as the first control. The
// pointers lead into rec.
std::vector<const Shape*> circles(const PaintRecording& rec, float radius, Rgba fill) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Circle && std::fabs(s.rounding - radius) < 1e-4f && s.fill == fill) {
            out.push_back(&s);
        }
    }
    return out;
}

// Width and colour must both match, which separates a knob's 1.2 px ticks from its 2 px pointer
// line.
std::vector<const Shape*> lines(const PaintRecording& rec, Stroke stroke) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Line && s.stroke == stroke) {
            out.push_back(&s);
        }
    }
    return out;
}

// The response curve is the path with 241 points; null means it was not drawn.
const Shape* curve_of(const PaintRecording& rec) {
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Path && s.points.size() == 241) {
            return &s;
        }
    }
    return nullptr;
}

// The whole editor over the registry's descriptor, drawn as the dispatcher
// draws it.
struct TubeEq {
    Harness h = themed_harness(true, {900, 640});
    EditorState state;
    ProcessorFake params = registry_access("vintage_eq");

    void draw(Ui& ui) { effect_editor(ui, params, {}, state); }
    PaintRecording record() {
        return h.record([&](Ui& ui) { draw(ui); });
    }
    void settle() {
        h.frames_until_idle([&](Ui& ui) { draw(ui); });
    }
    // Lists the values in the descriptor's own order, the order in which response_db receives
    // them. The at() call throws if a parameter has no value, so a gap cannot shift the later ones
    // unnoticed.
    std::vector<float> values() const {
        std::vector<float> out;
        for (const dsp::ParamSpec& p : params.info().params) {
            out.push_back(params.values.at(p.id));
        }
        return out;
    }
};

// The card's plot area as the recording shows it: inside the first
// rounded well.
struct Plot {
    float left, right, top, bottom;
    // The height of the 0 dB line, as the plot reaches equally far up and down.
    float mid() const { return (top + bottom) / 2.0f; }
    // 20 Hz to 20 kHz spans three decades, so the base-10 logarithm divided by 3 gives the share
    // of the width: 200 Hz lies one third across.
    float x_of(float hz) const { return left + std::log10(hz / 20.0f) / 3.0f * (right - left); }
};

// The plot is the well drawn back by 10 px at the sides and 12 px at top and bottom. If no well is
// found the test is marked as failed but goes on with a plot of zeros, so further failures after
// "no graph card" are only its consequences.
Plot plot_of(const PaintRecording& rec) {
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f) {
            return {s.rect.min.x + 10.0f, s.rect.max.x - 10.0f, s.rect.min.y + 12.0f, s.rect.max.y - 12.0f};
        }
    }
    ADD_FAILURE() << "no graph card";
    return {};
}

// The plate is a mesh of four corners recognised by the first one's colour. Vertices 0 and 2 are
// opposite corners, enough to rebuild the rectangle.
Rect plate_of(const PaintRecording& rec) {
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Mesh && s.mesh.vertices.size() == 4 &&
            s.mesh.vertices[0].color == Rgba::rgb(36, 112, 130)) {
            return {s.mesh.vertices[0].pos, s.mesh.vertices[2].pos};
        }
    }
    ADD_FAILURE() << "no faceplate";
    return {};
}

// Recomputes every point with the same response function the sound uses and compares it with the
// painted path. With a stream rate of 0 the editor has to calculate with a rate of 1, which the
// third case covers.
TEST(TubeEqGraph, CurveIsTheResponseOfTheTenValuesAtEachFrequency) {
    struct Case {
        const char* name;
        std::uint32_t rate;
        float low_boost, high_boost, high_cut;
        float rate_used;
    };
    const Case cases[] = {
        {"defaults at 48 kHz", 48000, 3.0f, 2.0f, 0.0f, 48000.0f},
        {"boosts and cut at 44.1 kHz", 44100, 9.0f, 7.0f, 6.0f, 44100.0f},
        {"no stream: rate 1", 0, 5.0f, 5.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TubeEq e;
        e.params.rate = c.rate;
        e.params.values["low_boost"] = c.low_boost;
        e.params.values["high_boost"] = c.high_boost;
        e.params.values["high_cut"] = c.high_cut;
        const PaintRecording rec = e.record();
        const Shape* curve = curve_of(rec);
        ASSERT_NE(curve, nullptr);
        EXPECT_FALSE(curve->closed);
        EXPECT_EQ(curve->stroke, (Stroke{2.4f, Rgba::rgb(230, 170, 90)}));
        const Plot plot = plot_of(rec);
        const float half = (plot.bottom - plot.top) / 2.0f;
        const std::vector<float> values = e.values();
        ASSERT_EQ(values.size(), 10u);
        for (std::size_t i = 0; i < 241; ++i) {
            // The points are spaced evenly in pitch: point 80 is 20 × 1000^(1/3) = 200 Hz. The
            // last one is set to 20000 Hz outright, so the rounding of pow cannot move the curve's
            // end off the right edge.
            const float f = i < 240 ? 20.0f * std::pow(1000.0f, static_cast<float>(i) / 240.0f) : 20000.0f;
            const float g = dsp::VintageEq::response_db(values, 10, c.rate_used, f);
            const Vec2 p = curve->points[i];
            EXPECT_NEAR(p.x, i < 240 ? plot.x_of(f) : plot.right, 1e-3f) << i;
            // 0.01 dB of the ±18 dB half height.
            EXPECT_NEAR(p.y, plot.mid() - std::clamp(g / 18.0f, -1.0f, 1.0f) * half, 0.01f / 18.0f * half) << i;
        }
        EXPECT_EQ(curve->points.back().x, plot.right);

        // The area between the curve and the 0 dB line, in one colour.
        const auto fill = std::find_if(rec.begin(), rec.end(), [](const Shape& s) {
            return s.kind == Shape::Kind::Mesh && !s.mesh.vertices.empty() &&
                   s.mesh.vertices[0].color == Rgba{41, 31, 16, 46};
        });
        // The colour is the curve's own 230, 170, 90 at 18 % opacity with the opacity multiplied
        // in: 41, 31, 16 and alpha 46. Every vertex is checked, so a gradient would fail.
        ASSERT_NE(fill, rec.end());
        for (const Mesh::Vertex& v : fill->mesh.vertices) {
            EXPECT_EQ(v.color, (Rgba{41, 31, 16, 46}));
        }
    }
}

TEST(TubeEqGraph, GainsBeyondEighteenDecibelsStopAtTheEdges) {
    // Values beyond the knobs' range drive the curve past ±18 dB.
    struct Case {
        const char* name;
        float low_boost, low_cut;
        bool top;
    };
    const Case cases[] = {{"boost", 60.0f, 0.0f, true}, {"cut", 0.0f, 60.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TubeEq e;
        e.params.rate = 48000;
        e.params.values["low_boost"] = c.low_boost;
        e.params.values["low_cut"] = c.low_cut;
        // Position 3 is the highest of the low-frequency switch's four.
        e.params.values["low_freq"] = 3.0f;
        const std::vector<float> values = e.values();
        const float g = dsp::VintageEq::response_db(values, 10, 48000.0f, 20.0f);
        // Makes sure the values really push the response out of range at 20 Hz, the curve's first
        // point. Otherwise the edge check below would prove nothing about clamping.
        ASSERT_GT(std::fabs(g), 18.0f) << g;
        const PaintRecording rec = e.record();
        const Shape* curve = curve_of(rec);
        ASSERT_NE(curve, nullptr);
        const Plot plot = plot_of(rec);
        EXPECT_NEAR(curve->points[0].y, c.top ? plot.top : plot.bottom, 1e-3f);
    }
}

TEST(TubeEqFaceplate, SixColumnsCarryTheControlsAndTheCaptions) {
    // The plate keeps a 30 px margin on either side and divides the rest by six: (360 − 60) / 6 =
    // 50.
    EXPECT_FLOAT_EQ(faceplate_column_width(360.0f), 50.0f);

    TubeEq e;
    const PaintRecording rec = e.record();
    const Rect plate = plate_of(rec);
    EXPECT_FLOAT_EQ(plate.height(), 268.0f);
    const float xa = plate.min.x + 30.0f;
    const float c = faceplate_column_width(plate.width());
    // Turns a column position into x. Whole numbers are column borders and halves are middles, so
    // at(0.5) is the middle of the first column.
    const auto at = [&](float k) { return xa + k * c; };

    // Knob faces in the columns' middles, rotary switches across their span.
    std::vector<Vec2> knobs;
    for (const Shape* s : circles(rec, 21.0f, knob_body)) {
        knobs.push_back(s->rect.center());
    }
    // Six knobs stand in the upper row; the seventh sits below in the last column. They are
    // compared by index, so the drawing order has to be left to right and then down.
    const std::vector<Vec2> want_knobs{{at(0.5f), plate.min.y + 88.0f}, {at(1.5f), plate.min.y + 88.0f},
                                       {at(2.5f), plate.min.y + 88.0f}, {at(3.5f), plate.min.y + 88.0f},
                                       {at(4.5f), plate.min.y + 88.0f}, {at(5.5f), plate.min.y + 88.0f},
                                       {at(5.5f), plate.min.y + 204.0f}};
    ASSERT_EQ(knobs.size(), want_knobs.size());
    for (std::size_t i = 0; i < knobs.size(); ++i) {
        EXPECT_NEAR(knobs[i].x, want_knobs[i].x, 1e-3f) << i;
        EXPECT_NEAR(knobs[i].y, want_knobs[i].y, 1e-3f) << i;
    }
    std::vector<float> switches;
    for (const Shape* s : circles(rec, 16.0f, knob_body)) {
        switches.push_back(s->rect.center().x);
        EXPECT_NEAR(s->rect.center().y, plate.min.y + 208.0f, 1e-3f);
    }
    // Two switches span two columns each, which puts their centres on the borders 1 and 3. The
    // third has a single column and sits in its middle, 4.5.
    ASSERT_EQ(switches.size(), 3u);
    EXPECT_NEAR(switches[0], at(1.0f), 1e-3f);
    EXPECT_NEAR(switches[1], at(3.0f), 1e-3f);
    EXPECT_NEAR(switches[2], at(4.5f), 1e-3f);

    // Short position labels, the reached one brighter.
    for (const char* label : {"30", "100", "3", "4", "5", "8", "12", "16", "10"}) {
        EXPECT_NE(text_shape(rec, label), nullptr) << label;
    }
    // The reached position is the only text set in semibold at 11 px. The list therefore holds one
    // label per switch, in drawing order, for the descriptor's default choices.
    std::vector<std::string> selected;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text && s.font.family == semibold_family && s.font.size == 11.0f) {
            selected.push_back(s.text);
            EXPECT_EQ(s.fill, plate_selected_color);
        }
    }
    EXPECT_EQ(selected, (std::vector<std::string>{"60", "10", "20"}));
}

TEST(TubeEqFaceplate, GroupCaptionsAreTranslatedAndTheSwitchCaptionsAreNot) {
    // The language is shared by the whole test program. It is switched back right after the
    // recording, before the first caption is checked, so later tests find English again; the
    // recording keeps the French texts.
    ASSERT_TRUE(set_language(InterfaceLanguage::French));
    TubeEq e;
    const PaintRecording rec = e.record();
    set_language(InterfaceLanguage::English);
    for (const char* caption : {"Basses fréquences", "Hautes fréquences", "Atténuation des aigus", "Lampe",
                                "Accentuation", "Largeur de bande", "Chaleur"}) {
        const Shape* s = text_shape(rec, caption);
        EXPECT_NE(s, nullptr) << caption;
    }
    EXPECT_NE(text_shape(rec, "CPS"), nullptr);
    // Three switches carry a unit caption: the low one CPS, the two high ones KCS.
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(),
                            [](const Shape& s) { return s.kind == Shape::Kind::Text && s.text == "KCS"; }),
              2);
    // The English caption must be gone, not merely joined by the French one.
    EXPECT_EQ(text_shape(rec, "Low frequency"), nullptr);
}

TEST(TubeEqFaceplate, TheLampGlowsWithTheWarmth) {
    // The lamp never goes dark: without warmth its glow is still 0.45, and at full warmth it
    // reaches 1.
    EXPECT_FLOAT_EQ(tube_lamp_glow(0.0f), 0.45f);
    EXPECT_FLOAT_EQ(tube_lamp_glow(100.0f), 1.0f);
    struct Case {
        float warmth;
        float g;
    };
    for (const Case c : {Case{0.0f, 0.45f}, Case{100.0f, 1.0f}}) {
        SCOPED_TRACE(c.warmth);
        TubeEq e;
        e.params.values["warmth"] = c.warmth;
        const PaintRecording rec = e.record();
        const Rect plate = plate_of(rec);
        // Six columns from the left margin is the right inner edge of the plate; the lamp sits 24
        // px to the left of it and 20 px below the top.
        const Vec2 lamp{plate.min.x + 30.0f + 6.0f * faceplate_column_width(plate.width()) - 24.0f,
                        plate.min.y + 20.0f};
        // The assertion in here leaves only this lambda when it fails. It protects found[0] from
        // an empty list, while the remaining circles are still checked.
        const auto one_at_lamp = [&](float radius, Rgba fill) {
            const std::vector<const Shape*> found = circles(rec, radius, fill);
            ASSERT_EQ(found.size(), 1u) << radius;
            EXPECT_NEAR(found[0]->rect.center().x, lamp.x, 1e-3f);
            EXPECT_NEAR(found[0]->rect.center().y, lamp.y, 1e-3f);
        };
        // Three halos, smaller and stronger towards the middle, fade with the glow: without warmth
        // the widest has an opacity of 0.07 × 0.45 ≈ 3 %. The core does not fade but shifts from
        // dark red to lamp red.
        one_at_lamp(18.0f, scale_opacity(lamp_red, 0.07f * c.g));
        one_at_lamp(13.0f, scale_opacity(lamp_red, 0.14f * c.g));
        one_at_lamp(9.5f, scale_opacity(lamp_red, 0.22f * c.g));
        one_at_lamp(6.0f, mix(Rgba::rgb(80, 8, 8), lamp_red, c.g));
    }
    // At full warmth the filament is the glow's own red.
    EXPECT_EQ(mix(Rgba::rgb(80, 8, 8), lamp_red, 1.0f), lamp_red);
}

TEST(StripUnitSuffix, DropsHertzThenKilohertz) {
    // The space belongs to the suffix, so a bare "Hz" is kept and "3 kHz" does not match the first
    // pass. The order shows in "5 kHz Hz": the first pass leaves "5 kHz", the second "5". In the
    // opposite order the result would be "5 kHz".
    EXPECT_EQ(strip_unit_suffix({"20 Hz", "100 Hz", "3 kHz", "16 kHz", "Hz", "5 kHz Hz", "x"}),
              (std::vector<std::string>{"20", "100", "3", "16", "Hz", "5", "x"}));
    EXPECT_TRUE(strip_unit_suffix({}).empty());
}

// One plate control alone, in a 120 × 140 cell low in a tall window, so
// that long drags up stay inside it.
struct Plate {
    Harness h = themed_harness(true, {400, 1400});
    FakeParamAccess params;
    Rect cell{{20, 1100}, {140, 1240}};

    // The start value is put straight into the fake's map, so it is not recorded as a write. Later
    // writes are clamped to the parameter's range, which the drags that overshoot depend on.
    explicit Plate(dsp::ParamSpec spec, float value) : params({spec}) {
        params.values[spec.id] = value;
        params.clamp_writes = true;
    }
    void knob(Ui& ui) { plate_knob(ui, params, params.info().params[0].id, "Label", cell); }
    void selector(Ui& ui, std::vector<std::string> labels) {
        plate_selector(ui, params, params.info().params[0].id, "CPS", labels, cell);
    }
    // The middle of the 120 px wide cell, 58 px below its top; a switch sits 4 px lower. Scripted
    // clicks and drags aim here, so these numbers must follow the controls' layout. From y = 1158
    // a drag of 1000 px up still ends inside the window, at 158.
    Vec2 knob_centre() const { return {80, cell.min.y + 58}; }
    Vec2 selector_centre() const { return {80, cell.min.y + 62}; }
    float value() const { return params.values.at(params.info().params[0].id); }
};

TEST(PlateKnob, TicksAndPointerFollowEachLaw) {
    struct Case {
        const char* name;
        dsp::ParamSpec spec;
        float value;
        float travel;  // where the pointer stands
        std::vector<float> ticks;
        std::vector<std::string> numbers;
    };
    // The logarithmic cases have the unit "Hz" or "ms" and a minimum above 0; a minimum of 0 or
    // the spelling "hz" gives the linear law. Half the travel from 20 to 20000 is then √(20 ×
    // 20000) ≈ 632.46, and 10 ms in 1 to 1000 is one decade of three, 1/3. Linear, a quarter of
    // the travel is 20 + 19980 / 4 = 5015.
    const std::vector<float> eleven{0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1};
    const std::vector<Case> cases = {
        {"output", continuous_spec("output", "dB", -12, 12, 0), 6.0f, 0.75f, {0, 0.25f, 0.5f, 0.75f, 1},
         {"-12", "-6", "0", "+6", "+12"}},
        {"low boost", continuous_spec("low_boost", "", 0, 10, 3), 3.0f, 0.3f, eleven,
         {"0", "2", "4", "6", "8", "10"}},
        {"percent", continuous_spec("warmth", "%", 0, 100, 25), 25.0f, 0.25f, eleven,
         {"0", "20", "40", "60", "80", "100"}},
        {"hertz above 0: logarithmic", continuous_spec("f", "Hz", 20, 20000, 1000), 632.455532f, 0.5f, eleven,
         {"0", "4000", "8000", "12000", "16000", "20000"}},
        {"milliseconds above 0: logarithmic", continuous_spec("t", "ms", 1, 1000, 10), 10.0f, 1.0f / 3.0f,
         eleven, {"0", "200", "400", "600", "800", "1000"}},
        {"hertz from 0: linear", continuous_spec("f", "Hz", 0, 100, 10), 25.0f, 0.25f, eleven,
         {"0", "20", "40", "60", "80", "100"}},
        {"another spelling: linear", continuous_spec("f", "hz", 20, 20000, 1000), 5015.0f, 0.25f, eleven,
         {"0", "4000", "8000", "12000", "16000", "20000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plate plate(c.spec, c.value);
        const PaintRecording rec = plate.h.record([&](Ui& ui) { plate.knob(ui); });
        const Vec2 centre = plate.knob_centre();
        const std::vector<const Shape*> ticks = lines(rec, {1.2f, plate_tick_color});
        ASSERT_EQ(ticks.size(), c.ticks.size());
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            // The dial sweeps 270°: travel 0 points to −135°, 0.5 to 12 o'clock and 1 to +135°.
            EXPECT_NEAR(face_angle(centre, ticks[i]->points[1]), c.ticks[i] * 1.5f * pi - 0.75f * pi, 1e-4f) << i;
            // Ticks begin 25 px from the centre, 4 px outside the knob's face.
            EXPECT_NEAR(std::hypot(ticks[i]->points[0].x - centre.x, ticks[i]->points[0].y - centre.y), 25.0f,
                        1e-3f);
        }
        std::vector<std::string> numbers;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Text && s.fill == plate_number_color) {
                numbers.push_back(s.text);
            }
        }
        EXPECT_EQ(numbers, c.numbers);
        const std::vector<const Shape*> pointer = lines(rec, {2.0f, indicator});
        ASSERT_EQ(pointer.size(), 1u);
        // The pointer is measured along its own line instead of from the knob's centre, so its
        // starting point does not matter here.
        EXPECT_NEAR(face_angle(pointer[0]->points[0], pointer[0]->points[1]), c.travel * 1.5f * pi - 0.75f * pi,
                    1e-3f);
    }
}

TEST(PlateKnob, DragWheelAndDoubleClickMoveTheValue) {
    struct Case {
        const char* name;
        dsp::ParamSpec spec;
        float start;
        std::function<void(Harness&, Vec2)> script;
        float expect;
        bool changed;
    };
    const auto drag_up = [](float px, bool fine) {
        // The distance and the Shift state are captured by value because the script runs long
        // after this helper has returned.
        return [px, fine](Harness& h, Vec2 c) { h.shift(fine).drag(c, {c.x, c.y - px}, 10); };
    };
    // A plain drag covers the range in 150 px, one with Shift in 1000. The drag moves the travel,
    // not the value: 75 px on the logarithmic knob is half the travel and ends at 632.46. One
    // wheel point is 2 % of the range, 0.02 × 24 dB = 0.48.
    const std::vector<Case> cases = {
        {"150 px sweep the range", continuous_spec("low_boost", "", 0, 10, 3), 0.0f, drag_up(150, false), 10.0f,
         true},
        {"1000 px with Shift", continuous_spec("low_boost", "", 0, 10, 3), 0.0f, drag_up(1000, true), 10.0f,
         true},
        {"500 px with Shift: half", continuous_spec("low_boost", "", 0, 10, 3), 0.0f, drag_up(500, true), 5.0f,
         true},
        {"logarithmic: 75 px halfway", continuous_spec("f", "Hz", 20, 20000, 1000), 20.0f, drag_up(75, false),
         632.455532f, true},
        {"at the top stays", continuous_spec("output", "dB", -12, 12, 0), 12.0f, drag_up(100, false), 12.0f,
         false},
        {"wheel: 2 %", continuous_spec("output", "dB", -12, 12, 0), 0.0f,
         [](Harness& h, Vec2 c) { h.move_to(c).wheel({0, 1}, WheelUnit::Point); }, 0.48f, true},
        {"double click: the default", continuous_spec("low_boost", "", 0, 10, 3), 7.0f,
         [](Harness& h, Vec2 c) { h.double_click(c); }, 3.0f, true},
        {"double click: the logarithmic default", continuous_spec("f", "Hz", 20, 20000, 1234), 40.0f,
         [](Harness& h, Vec2 c) { h.double_click(c); }, 1234.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plate plate(c.spec, c.start);
        plate.h.frame([&](Ui& ui) { plate.knob(ui); });
        plate.params.calls.clear();
        c.script(plate.h, plate.knob_centre());
        plate.h.frames_until_idle([&](Ui& ui) { plate.knob(ui); });
        // The tolerance grows with the value, about 0.06 at 632, but does not fall below 1e-4 for
        // expectations under 1.
        EXPECT_NEAR(plate.value(), c.expect, 1e-4f * std::max(1.0f, std::fabs(c.expect)));
        if (c.name == std::string_view("double click: the default") ||
            c.name == std::string_view("double click: the logarithmic default")) {
            // A reset has to write the default itself. Passing it through the logarithmic travel
            // and back could return a value slightly off 1234.
            EXPECT_EQ(plate.value(), c.expect);
        }
        // A drag at the upper end may still report writes, but none of them may count as a change.
        EXPECT_EQ(!plate.params.changes().empty(), c.changed);
        for (const FakeParamAccess::Call& call : plate.params.writes()) {
            // Unlike the switch, the knob leaves the end of the edit to the widget response and
            // sends no edit_done of its own.
            EXPECT_EQ(call.op, "edit_widget");
        }
    }
}

TEST(PlateKnob, HoverTextNamesTheParameterNotThePlateLabel) {
    TubeEq e;
    e.settle();
    const PaintRecording rec = e.record();
    // The first knob drawn is the low boost.
    const Shape* boost = circles(rec, 21.0f, knob_body).front();
    e.h.move_to(boost->rect.center());
    e.settle();
    // The knob reports its response in every frame, changed or not. Clearing here leaves only the
    // calls of the hovered frame for the search below.
    e.params.calls.clear();
    e.record();
    const auto call = std::find_if(e.params.calls.begin(), e.params.calls.end(),
                                   [](const auto& c) { return c.op == "edit_widget" && c.param == "low_boost"; });
    ASSERT_NE(call, e.params.calls.end());
    EXPECT_TRUE(call->response.hovered);
    EXPECT_EQ(call->response.tooltip, "Low boost: 3.00. Drag, Shift for fine, double-click to reset");
}

TEST(PlateSelector, PositionsSitSymmetricallyAboutTwelveOClock) {
    struct Case {
        std::size_t count;
        float step;
    };
    // Up to four positions stand 0.8 rad apart. Seven would overrun the dial at that step, so they
    // close up to π/4, which puts the outer ones at ±135° like the ends of a knob's travel.
    for (const Case c : {Case{4, 0.8f}, Case{7, pi / 4.0f}, Case{3, 0.8f}, Case{2, 0.8f}, Case{1, 0.8f}}) {
        SCOPED_TRACE(c.count);
        std::vector<std::string> choices(c.count, "x");
        std::vector<std::string> labels;
        for (std::size_t k = 0; k < c.count; ++k) {
            labels.push_back(std::to_string(k));
        }
        Plate plate(choice_spec("sel", choices), 0.0f);
        const PaintRecording rec = plate.h.record([&](Ui& ui) { plate.selector(ui, labels); });
        const Vec2 centre = plate.selector_centre();
        const std::vector<const Shape*> ticks = lines(rec, {1.2f, plate_tick_color});
        ASSERT_EQ(ticks.size(), c.count);
        for (std::size_t k = 0; k < c.count; ++k) {
            // Centres the row on 12 o'clock. Four positions fall at −1.2, −0.4, 0.4 and 1.2 rad; a
            // single one falls at 0.
            const float a = (static_cast<float>(k) - static_cast<float>(c.count - 1) / 2.0f) * c.step;
            EXPECT_NEAR(face_angle(centre, ticks[k]->points[1]), a, 1e-4f) << k;
            const Shape* label = text_shape(rec, labels[k]);
            ASSERT_NE(label, nullptr);
            // Labels are centred on a circle of 38 px; half a pixel is allowed for the text's
            // measured width.
            EXPECT_NEAR(label->rect.center().x, centre.x + 38.0f * std::sin(a), 0.5f);
        }
    }
}

TEST(PlateSelector, ClicksChooseALabelOrStepRound) {
    const std::vector<std::string> labels{"20", "30", "60", "100"};
    Plate plate(choice_spec("low_freq", {"20 Hz", "30 Hz", "60 Hz", "100 Hz"}), 0.0f);
    const auto frames = [&] { plate.h.frames_until_idle([&](Ui& ui) { plate.selector(ui, labels); }); };
    frames();
    const PaintRecording rec = plate.h.record([&](Ui& ui) { plate.selector(ui, labels); });
    const Shape* sixty = text_shape(rec, "60");
    ASSERT_NE(sixty, nullptr);
    const Vec2 c = plate.selector_centre();

    struct Step {
        Vec2 at;
        float expect;
    };
    const Vec2 near_sixty{sixty->rect.center().x + 8.0f, sixty->rect.center().y + 8.0f};  // 11.3 px off
    // The steps build on each other. The first click lands off the label's centre and still
    // selects 60, position 2. The clicks on the switch itself then move on by one and wrap from
    // the last position to the first: 3, 0, 1, 2.
    for (const Step s : {Step{near_sixty, 2}, Step{c, 3}, Step{c, 0}, Step{c, 1}, Step{c, 2}}) {
        plate.params.calls.clear();
        plate.h.click(s.at);
        frames();
        EXPECT_EQ(plate.value(), s.expect);
        const std::vector<FakeParamAccess::Call> changes = plate.params.changes();
        // Each choice is a finished edit of its own: the write, followed at once by edit_done.
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(changes[0].op, "edit_widget");
        EXPECT_EQ(changes[0].value, s.expect);
        EXPECT_EQ(changes[1].op, "edit_done");
    }

    // A click on the current position's label changes nothing.
    plate.params.calls.clear();
    const PaintRecording now = plate.h.record([&](Ui& ui) { plate.selector(ui, labels); });
    plate.h.click(text_shape(now, "60")->rect.center());
    frames();
    EXPECT_EQ(plate.value(), 2.0f);
    EXPECT_TRUE(plate.params.changes().empty());
}

TEST(PlateSelector, AClickWithoutAPointerPositionChangesNothing) {
    const std::vector<std::string> labels{"5", "10", "20"};
    Plate plate(choice_spec("cut_freq", {"5 kHz", "10 kHz", "20 kHz"}), 0.0f);
    const Vec2 c = plate.selector_centre();
    const auto frames = [&] { plate.h.frames_until_idle([&](Ui& ui) { plate.selector(ui, labels); }); };
    // The press lands on the switch, then the pointer leaves, and the release comes afterwards.
    // Without a pointer position the switch cannot tell a label from its face, so it must neither
    // choose nor step.
    plate.h.move_to(c).press(c);
    frames();
    InputEvent gone;
    gone.kind = InputEvent::Kind::PointerGone;
    plate.h.ui().push_event(gone);
    InputEvent release;
    release.kind = InputEvent::Kind::Button;
    release.pos = c;
    plate.h.ui().push_event(release);
    frames();
    EXPECT_EQ(plate.value(), 0.0f);
    EXPECT_TRUE(plate.params.changes().empty());
}

TEST(PlateSelector, DragsStepEveryTwentyFourPixelsAndStopAtTheEnds) {
    const std::vector<std::string> labels{"20", "30", "60", "100"};
    struct Case {
        const char* name;
        float start;
        float dy;
        std::vector<float> steps;  // the positions written, in order
    };
    // One step is due for every full 24 px: 60 px hold two, so 3 goes to 2 and 1. 200 px would
    // hold eight, but from position 2 only two steps are left. Upwards, 120 px would hold five and
    // position 3 is reached after one. 20 px stay below the first step.
    const Case cases[] = {
        {"60 px down: two toward the first", 3.0f, 60.0f, {2, 1}},
        {"far down: stops at the first", 2.0f, 200.0f, {1, 0}},
        {"up: toward the last, then stops", 2.0f, -120.0f, {3}},
        {"20 px: nothing", 2.0f, 20.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plate plate(choice_spec("low_freq", {"20 Hz", "30 Hz", "60 Hz", "100 Hz"}), c.start);
        plate.h.frame([&](Ui& ui) { plate.selector(ui, labels); });
        // Pressed low on the switch so that the release falls off it: a
        // release on it would be a click as well.
        const Vec2 from{plate.selector_centre().x, plate.selector_centre().y + 30.0f};
        // Moves the pointer 4 px per frame, well under one step, so every position is passed
        // singly and written in turn.
        const int frames = static_cast<int>(std::fabs(c.dy) / 4.0f);
        plate.h.drag(from, {from.x, from.y + c.dy}, frames);
        plate.h.frames_until_idle([&](Ui& ui) { plate.selector(ui, labels); });
        std::vector<float> written;
        const std::vector<FakeParamAccess::Call> changes = plate.params.changes();
        for (std::size_t i = 0; i < changes.size(); ++i) {
            if (changes[i].op == "edit_widget") {
                written.push_back(changes[i].value);
                // Keeps the look at the following call inside the list; every step has to be
                // closed by edit_done before the next one is written.
                ASSERT_LT(i + 1, changes.size());
                EXPECT_EQ(changes[i + 1].op, "edit_done");
            }
        }
        EXPECT_EQ(written, c.steps);
    }
}

TEST(PlateSelector, HoverTextNamesTheChoice) {
    TubeEq e;
    e.settle();
    const PaintRecording rec = e.record();
    // The first switch drawn is the one for the low frequency.
    const Shape* cps = circles(rec, 16.0f, knob_body).front();
    e.h.move_to(cps->rect.center());
    e.settle();
    e.params.calls.clear();
    e.record();
    const auto call = std::find_if(e.params.calls.begin(), e.params.calls.end(),
                                   [](const auto& c) { return c.op == "edit_widget" && c.param == "low_freq"; });
    ASSERT_NE(call, e.params.calls.end());
    // The hover text gives the choice in full, with its unit, although the plate shows only the
    // shortened "60".
    EXPECT_EQ(call->response.tooltip, "Low frequency: 60 Hz");
}

} // namespace
} // namespace orvella::editors
