// The modulator's editor through the dispatcher, against the registry's
// "modulator" descriptor and the logging fake: the mode tabs and what a
// click on them writes, each mode's groups of controls, the LFO preview
// with its second channel, Random shape and playhead, the Cutter's step
// pattern and its clicks, and the ring modulator's carrier.
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/modulation/modulator_display.hpp"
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

using testing::Harness;
using testing::ProcessorFake;
using testing::registry_access;
using testing::text_shape;
using testing::themed_harness;

// The helpers find shapes by comparing fills and strokes for exact equality, so a palette change
// in the editor has to be matched here.
constexpr Rgba accent = Rgba::rgb(178, 132, 240);
constexpr Rgba second_channel = Rgba::rgb(110, 200, 230);
// This fill is how display_rect finds the display: the first rectangle painted in it counts, so a
// shape painted earlier must not share the colour.
constexpr Rgba display_fill = Rgba::rgb(10, 12, 17);
constexpr const char* tab_labels[] = {"Tremolo", "Auto-pan", "Cutter", "Vibrato", "Ring mod"};

// Holds what the editor needs from one frame to the next, so a test can change parameters or
// meters between frames and the next frame reads the new values.
struct Modulator {
    Harness h = themed_harness(true, {1000, 700});
    EditorState state;
    ProcessorFake params = registry_access("modulator");
    std::vector<float> meters;

    // The mode is stored before the first frame, so that frame already shows the wanted tab; the
    // other parameters stay as registry_access gives them unless a test sets them.
    explicit Modulator(float mode = 0.0f) { params.values["mode"] = mode; }
    void draw(Ui& ui) { effect_editor(ui, params, meters, state); }
    PaintRecording record() {
        return h.record([&](Ui& ui) { draw(ui); });
    }
    void settle() {
        h.frames_until_idle([&](Ui& ui) { draw(ui); });
    }
    // Clicks at `at` and runs frames until one hands a value over; that
    // frame's painting.
    PaintRecording click_until_written(Vec2 at) {
        // Precondition: the log holds no change yet. With one left over the loop would not run at
        // all and the recording returned would be empty. After ten frames without a write the last
        // frame comes back, and expect_written then fails on the count.
        h.click(at);
        PaintRecording rec;
        for (int i = 0; i < 10 && params.changes().empty(); ++i) {
            rec = record();
        }
        return rec;
    }
    // The one value written since the log was cleared, then the step closed.
    void expect_written(std::string_view param, float value) const {
        // Two entries are expected, the value and then the edit_done that closes the step. The
        // ASSERT leaves just this helper, so the calling test runs on after a failure.
        const auto changes = params.changes();
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(changes[0].param, param);
        EXPECT_EQ(changes[0].value, value);
        EXPECT_EQ(changes[1].op, "edit_done");
    }
};

Rect display_rect(const PaintRecording& rec) {
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.fill == display_fill) {
            return s.rect;
        }
    }
    // The function returns a value, so a fatal ASSERT cannot be used here. The failure is noted
    // and an empty rectangle lets the test go on to its other checks.
    ADD_FAILURE() << "no display";
    return {};
}

// The plot inside the display: left, right, top, bottom.
struct Plot {
    float l, r, t, b;
    float w() const { return r - l; }
    float h() const { return b - t; }
    float mid() const { return (t + b) / 2.0f; }
};

Plot plot_of(const PaintRecording& rec) {
    const Rect d = display_rect(rec);
    // The margins are 14 at each side and 18 above and below: a display from x = 10 to x = 410
    // gives a plot from 24 to 396.
    return {d.min.x + 14.0f, d.max.x - 14.0f, d.min.y + 18.0f, d.max.y - 18.0f};
}

// Curves are told from other paths by their point count alone, and they come out in painting
// order, which the tests on the second channel rely on. The pointers lead into rec, so the
// recording must outlive the result.
std::vector<const Shape*> curves(const PaintRecording& rec) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Path && s.points.size() == modulator_curve_points) {
            out.push_back(&s);
        }
    }
    return out;
}

std::vector<const Shape*> tabs(const PaintRecording& rec) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        // Rounding and height together mark a tab, whatever its fill, so lit, hovered and plain
        // tabs are all found, in painting order.
        if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 34.0f) {
            out.push_back(&s);
        }
    }
    return out;
}

// The step cells, left to right.
std::vector<const Shape*> cells(const PaintRecording& rec) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        // A cell has one of two background fills. Testing the fill keeps other rectangles of the
        // same rounding, painted in other colours, out of the count.
        if (s.kind == Shape::Kind::Rect && s.rounding == 5.0f &&
            (s.fill == Rgba::rgb(30, 34, 44) || s.fill == Rgba::rgb(22, 26, 34))) {
            out.push_back(&s);
        }
    }
    return out;
}

std::vector<const Shape*> bars(const PaintRecording& rec) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        // The fill is left out of the test because the current step's bar and the dimmed ones
        // differ in it.
        if (s.kind == Shape::Kind::Rect && s.rounding == 4.0f) {
            out.push_back(&s);
        }
    }
    return out;
}

// Each tab logs one such call a frame, in tab order, so the position in this list tells which tab
// a call came from. The pointers lead into the log and have to be fetched again once it is cleared
// or grows.
std::vector<const testing::FakeParamAccess::Call*> mode_calls(const ProcessorFake& params) {
    std::vector<const testing::FakeParamAccess::Call*> out;
    for (const auto& c : params.calls) {
        if (c.op == "edit_widget" && c.param == "mode") {
            out.push_back(&c);
        }
    }
    return out;
}

TEST(ModulatorTabs, FiveTabsWithGapsTheLitOneAndTheirHoverTexts) {
    Modulator e(3.0f);
    e.record();
    // The temporary recording lives to the end of this statement, long enough for the centre to be
    // copied out.
    const Vec2 cutter = tabs(e.record())[2]->rect.center();
    e.h.move_to(cutter);
    // The frames run on until idle so that the hovered tab has its final fill. The log is cleared
    // after that, which leaves exactly one frame's calls to count.
    e.settle();
    e.params.calls.clear();
    const PaintRecording rec = e.record();
    const std::vector<const Shape*> t = tabs(rec);
    ASSERT_EQ(t.size(), 5u);
    const Rect strip = display_rect(rec);  // as wide as the display under it
    // Five tabs share the width left by four gaps of 6. A strip 624 wide gives tabs of 120, and
    // the third one starts at 2 * 126 = 252.
    const float w = (strip.width() - 24.0f) / 5.0f;
    const char* hovers[] = {"The level rises and falls", "The sound travels from side to side",
                            "A pattern of steps opens and closes the sound: the trance gate", "The pitch wavers",
                            "Multiplied by a tone: metallic, robotic"};
    const std::vector<const testing::FakeParamAccess::Call*> calls = mode_calls(e.params);
    ASSERT_EQ(calls.size(), 5u) << "every tab, every frame";
    for (std::size_t j = 0; j < 5; ++j) {
        SCOPED_TRACE(tab_labels[j]);
        EXPECT_NEAR(t[j]->rect.min.x, strip.min.x + static_cast<float>(j) * (w + 6.0f), 1e-3f);
        EXPECT_NEAR(t[j]->rect.width(), w, 1e-3f);
        const bool lit = j == 3;
        // The lit fill is the accent with all four channels scaled by 0.3: 178, 132, 240 and 255
        // become 53, 40, 72 and 77. Tab 2 is under the pointer and has the hover fill.
        const Rgba fill = lit ? Rgba{53, 40, 72, 77} : (j == 2 ? Rgba::rgb(34, 39, 50) : Rgba::rgb(25, 29, 38));
        EXPECT_EQ(t[j]->fill, fill);
        EXPECT_EQ(t[j]->stroke, lit ? (Stroke{1.5f, accent}) : (Stroke{1.0f, Rgba::white_alpha(18)}));
        const Shape* label = text_shape(rec, tab_labels[j]);
        ASSERT_NE(label, nullptr);
        EXPECT_NEAR(label->rect.center().x, t[j]->rect.center().x, 0.5f);
        EXPECT_EQ(label->font, (FontId{semibold_family, 13.0f}));
        EXPECT_EQ(label->fill, lit ? white : Rgba::rgb(180, 180, 180));
        EXPECT_FALSE(calls[j]->changed);
        // The response's rectangle must be the painted one, so the area that takes clicks and
        // shows the hover text matches what the user sees.
        EXPECT_EQ(calls[j]->response.rect, t[j]->rect);
        EXPECT_EQ(calls[j]->response.tooltip, hovers[j]);
    }
}

TEST(ModulatorTabs, AClickOnAnotherTabWritesItsIndexAndTheEditorFollowsNextFrame) {
    Modulator e(0.0f);
    const PaintRecording first = e.record();
    const std::vector<const Shape*> t = tabs(first);
    ASSERT_EQ(t.size(), 5u);

    // The selected tab: nothing written.
    e.h.click(t[0]->rect.center());
    e.settle();
    e.settle();
    EXPECT_TRUE(e.params.changes().empty());

    // The Cutter tab: its index, then the step closed.
    const PaintRecording at_click = e.click_until_written(t[2]->rect.center());
    e.expect_written("mode", 2.0f);
    // The frame that writes the mode goes on with the mode it started from, so Tremolo's controls
    // are still there and no cells are. The next frame reads 2 and shows the Cutter.
    EXPECT_NE(text_shape(at_click, "Stereo phase"), nullptr) << "the click's own frame still shows Tremolo";
    EXPECT_TRUE(cells(at_click).empty());
    const PaintRecording next = e.record();
    EXPECT_NE(text_shape(next, "Gate length"), nullptr);
    EXPECT_EQ(cells(next).size(), 16u);
}

TEST(ModulatorTabs, ARightClickOnAnyTabGivesItsResponseToModeAndWritesNothing) {
    // The first and the last tab stand for the row; each gets an editor of its own so that no
    // click carries over.
    for (std::size_t j : {0u, 4u}) {
        SCOPED_TRACE(j);
        Modulator e(0.0f);
        const Vec2 at = tabs(e.record())[j]->rect.center();
        e.params.calls.clear();
        e.h.click(at, PointerButton::Secondary);
        bool offered = false;
        for (int i = 0; i < 6; ++i) {
            e.record();
            const auto calls = mode_calls(e.params);
            // The log is not cleared between these frames, so it grows by five calls each time. As
            // long as the total is a multiple of five, k % 5 gives the tab: call 14 belongs to tab
            // 4 of the third frame.
            ASSERT_EQ(calls.size() % 5, 0u);
            for (std::size_t k = 0; k < calls.size(); ++k) {
                // The flag is kept once set, since the right click may be reported in just one of
                // the six frames.
                offered = offered || (calls[k]->response.secondary_clicked && k % 5 == j);
            }
        }
        EXPECT_TRUE(offered) << "the context menu of mode on that tab";
        EXPECT_TRUE(e.params.changes().empty());
    }
}

TEST(ModulatorGroups, EachModeItsGroupsInTheAccentWithKnobsOf46) {
    struct Case {
        float mode;
        std::vector<std::string> titles;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
        std::size_t knobs;
    };
    // The knob counts follow from the labels. Tremolo has Depth, Smooth and Stereo phase plus
    // Output's two, making 5; Auto-pan drops Stereo phase for 4; the Cutter has Gate length in its
    // place; the ring modulator has Frequency and Depth plus two. They hold while sync is on,
    // because a Rate knob would add one.
    const std::vector<Case> cases = {
        {0, {"Rhythm", "Movement", "Output"}, {"Sync", "Note", "Shape", "Depth", "Smooth", "Stereo phase", "Mix"},
         {"Rate", "Steps", "Gate length", "Carrier", "Frequency"}, 5},
        {1, {"Rhythm", "Movement", "Output"}, {"Sync", "Note", "Shape", "Depth", "Smooth", "Mix"},
         {"Stereo phase", "Steps", "Gate length", "Carrier"}, 4},
        {2, {"Rhythm", "Gate", "Output"}, {"Sync", "Note", "Steps", "Gate length", "Depth", "Smooth", "Mix"},
         {"Stereo phase", "Shape", "Movement", "Carrier"}, 5},
        {3, {"Rhythm", "Movement", "Output"}, {"Stereo phase", "Shape"}, {"Steps", "Carrier"}, 5},
        {4, {"Carrier", "Output"}, {"Frequency", "Depth", "Mix"},
         {"Rhythm", "Sync", "Note", "Rate", "Shape", "Movement", "Stereo phase"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Modulator e(c.mode);
        e.record();
        const PaintRecording rec = e.record();
        for (const std::string& title : c.titles) {
            bool found = false;
            for (const Shape& s : rec) {
                // Colour and size are compared as well as the text, so the same word used as a
                // plain label does not pass for a group title.
                found = found || (s.kind == Shape::Kind::Text && s.text == title && s.fill == accent &&
                                  s.font.size == 12.0f);
            }
            EXPECT_TRUE(found) << title;
        }
        for (const std::string& t : c.shown) {
            EXPECT_NE(text_shape(rec, t), nullptr) << t;
        }
        for (const std::string& t : c.absent) {
            EXPECT_EQ(text_shape(rec, t), nullptr) << t;
        }
        // Knob bodies of a 46 px knob, the Output group's two among them.
        const auto knobs = std::count_if(rec.begin(), rec.end(), [](const Shape& s) {
            // For a circle, rounding holds the radius. The alpha test leaves out circles that are
            // drawn as an outline without a fill.
            return s.kind == Shape::Kind::Circle && std::abs(s.rounding - 17.0f) < 1e-3f && s.fill.a > 0;
        });
        EXPECT_EQ(static_cast<std::size_t>(knobs), c.knobs);
    }
}

TEST(ModulatorGroups, SyncOffBringsTheRateKnobBackOnTheNextFrame) {
    Modulator e(0.0f);
    // Sync is switched on explicitly, so the click must turn it off whatever the registry's
    // default is.
    e.params.values["sync"] = 1.0f;
    e.record();
    PaintRecording rec = e.record();
    const Shape* sync = text_shape(rec, "Sync");
    ASSERT_NE(sync, nullptr);
    EXPECT_NE(text_shape(rec, "Note"), nullptr);
    EXPECT_EQ(text_shape(rec, "Rate"), nullptr);

    e.params.calls.clear();
    e.click_until_written(sync->rect.center());
    e.expect_written("sync", 0.0f);
    // Assigning to rec replaces the shapes that sync points to, so that pointer must not be used
    // from here on.
    rec = e.record();
    EXPECT_NE(text_shape(rec, "Rate"), nullptr);
    EXPECT_EQ(text_shape(rec, "Note"), nullptr);
}

TEST(ModulatorDisplay, TheSecondChannelOnlyFromAStereoPhaseOfAtLeast036DegreesAndNeverInAutoPan) {
    struct Case {
        float mode;
        float phase;
        std::size_t curves;
    };
    // The limit of 0.36 degrees is a thousandth of a cycle, so 0.35 and 0.37 lie on either side of
    // it. Auto-pan at 180 degrees still has one curve: there the phase is ignored.
    const Case cases[] = {{0, 0.35f, 1}, {0, 0.37f, 2}, {3, 90, 2}, {3, 0, 1}, {1, 180, 1}, {1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.phase));
        Modulator e(c.mode);
        e.params.values["phase"] = c.phase;
        const PaintRecording rec = e.record();
        const std::vector<const Shape*> k = curves(rec);
        // The fatal check comes first because front() and back() on an empty list would be
        // undefined.
        ASSERT_EQ(k.size(), c.curves);
        // The second channel goes first, under the main curve.
        EXPECT_EQ(k.back()->stroke, (Stroke{2.0f, accent}));
        if (c.curves == 2) {
            EXPECT_EQ(k.front()->stroke, (Stroke{2.0f, second_channel}));
        }
        const Plot p = plot_of(rec);
        for (const Shape* curve : k) {
            EXPECT_FLOAT_EQ(curve->points.front().x, p.l);
            // The curve has 401 points in 400 equal steps, so point 200 is the exact middle, where
            // the first of the two cycles ends.
            EXPECT_FLOAT_EQ(curve->points[200].x, (p.l + p.r) / 2.0f);
            EXPECT_FLOAT_EQ(curve->points.back().x, p.r);
        }
    }
}

TEST(ModulatorDisplay, DepthZeroIsFlatAtTheTopForTremoloAndAtMidForAutoPanAndVibrato) {
    for (const float mode : {0.0f, 1.0f, 3.0f}) {
        SCOPED_TRACE(mode);
        Modulator e(mode);
        e.params.values["depth"] = 0.0f;
        // The phase brings in the second channel for Tremolo and Vibrato, so both curves are
        // checked for flatness; the triangle would show up at once if depth were not applied.
        e.params.values["phase"] = 90.0f;
        e.params.values["shape"] = 1.0f;
        const PaintRecording rec = e.record();
        const Plot p = plot_of(rec);
        // With no depth Tremolo keeps the full level, which is the plot's top. Auto-pan and
        // Vibrato swing about a centre, so they rest at mid height.
        const float flat = mode == 0.0f ? p.t : p.mid();
        for (const Shape* curve : curves(rec)) {
            for (const Vec2& q : curve->points) {
                EXPECT_FLOAT_EQ(q.y, flat);
            }
        }
    }
}

TEST(ModulatorDisplay, FullDepthSpansThePlotAndTremoloAloneIsFilledDownToTheBottom) {
    for (const float mode : {0.0f, 1.0f, 3.0f}) {
        SCOPED_TRACE(mode);
        Modulator e(mode);
        e.params.values["depth"] = 100.0f;
        e.params.values["shape"] = 2.0f;  // saw up: −1 at the start
        const PaintRecording rec = e.record();
        const Plot p = plot_of(rec);
        const std::vector<const Shape*> k = curves(rec);
        ASSERT_EQ(k.size(), 1u);
        EXPECT_FLOAT_EQ(k[0]->points.front().y, p.b);  // gain 0, or the far low side
        // Point 100 is halfway through the first cycle, where the rising saw passes 0. For Tremolo
        // that is a gain of one half, for the others the centre, and both lie at the same height.
        EXPECT_NEAR(k[0]->points[100].y, mode == 0.0f ? p.t + p.h() / 2.0f : p.mid(), 1e-3f);
        std::vector<const Shape*> meshes;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Mesh) {
                meshes.push_back(&s);
            }
        }
        if (mode != 0.0f) {
            EXPECT_TRUE(meshes.empty());
            continue;
        }
        ASSERT_EQ(meshes.size(), 1u);
        const Mesh& fill = meshes[0]->mesh;
        // Each curve point has two vertices, the even one on the curve and the odd one straight
        // below it on the plot's bottom. Each gap between points takes two triangles: 401 points
        // give 802 vertices and 2400 indices.
        ASSERT_EQ(fill.vertices.size(), 2 * modulator_curve_points);
        EXPECT_EQ(fill.indices.size(), 6 * (modulator_curve_points - 1));
        for (std::size_t i = 0; i < modulator_curve_points; ++i) {
            EXPECT_EQ(fill.vertices[2 * i].pos, k[0]->points[i]);
            // The accent with all four channels scaled by 0.35, fading to 0.04 at the bottom: 178
            // becomes 62 above and 7 below.
            EXPECT_EQ(fill.vertices[2 * i].color, (Rgba{62, 46, 84, 89}));
            EXPECT_EQ(fill.vertices[2 * i + 1].pos, (Vec2{k[0]->points[i].x, p.b}));
            EXPECT_EQ(fill.vertices[2 * i + 1].color, (Rgba{7, 5, 10, 10}));
        }
    }
}

// The Random shape's values as single precision gives them, worked out
// apart from the editor; double precision would land elsewhere.
TEST(ModulatorDisplay, RandomHoldsOneValueACycleAndTheSecondChannelOthersChangingAtTheSameX) {
    Modulator e(3.0f);
    e.params.values["shape"] = 5.0f;
    e.params.values["depth"] = 100.0f;
    e.params.values["phase"] = 90.0f;
    const PaintRecording rec = e.record();
    const Plot p = plot_of(rec);
    const std::vector<const Shape*> k = curves(rec);
    ASSERT_EQ(k.size(), 2u);
    // The rows follow painting order, the second channel first, and the columns are successive
    // cycles.
    const float expected[2][3] = {{-0.5859375f, 0.890625f, 0.9921875f},  // seed 13, drawn first
                                  {0.1796875f, 0.53125f, 0.640625f}};    // seed 0
    for (std::size_t c = 0; c < 2; ++c) {
        const std::vector<Vec2>& q = k[c]->points;
        for (std::size_t i = 0; i < modulator_curve_points; ++i) {
            // Points 0 to 199 are the first cycle and 200 to 399 the second. Point 400 sits on the
            // right edge and already opens a third cycle, hence three expected values for two
            // visible cycles.
            const std::size_t cycle = i / 200;
            // Turns the height back into the shape's value: the plot's top gives 1, the middle 0
            // and the bottom -1. Full depth makes this possible without any further scaling.
            const float v = (p.mid() - q[i].y) / (p.h() / 2.0f);
            EXPECT_NEAR(v, expected[c][cycle], 0.01f) << "curve " << c << " point " << i;
        }
    }
}

TEST(ModulatorDisplay, PlayheadAtThePhaseMeterInBothCyclesOnTheMainCurve) {
    struct Case {
        std::vector<float> meters;
        float at;  // the playhead's place in the first cycle
    };
    // The phase is the third meter. A shorter list counts as 0, the 3 in second place must have no
    // effect, and values outside 0 to 1 are limited: 1.7 becomes 1 and -0.2 becomes 0.
    const Case cases[] = {{{}, 0.0f}, {{0.0f, 0.0f}, 0.0f}, {{0.0f, 3.0f, 0.25f}, 0.25f}, {{0.0f, 0.0f, 1.7f}, 1.0f},
                          {{0.0f, 0.0f, -0.2f}, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        Modulator e(3.0f);
        e.meters = c.meters;
        e.params.values["shape"] = 0.0f;
        e.params.values["depth"] = 100.0f;
        const PaintRecording rec = e.record();
        const Plot p = plot_of(rec);
        std::vector<const Shape*> heads;
        std::vector<const Shape*> dots;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Line && s.stroke == Stroke{1.5f, Rgba::white_alpha(150)}) {
                heads.push_back(&s);
            }
            if (s.kind == Shape::Kind::Circle && s.rounding == 4.5f && s.fill == white) {
                dots.push_back(&s);
            }
        }
        ASSERT_EQ(heads.size(), 2u);
        ASSERT_EQ(dots.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            // Each cycle takes half the plot, so a phase of 0.25 puts the playheads at one eighth
            // and five eighths of the width.
            const float x = p.l + (c.at + static_cast<float>(i)) * p.w() / 2.0f;
            EXPECT_NEAR(heads[i]->points[0].x, x, 1e-3f);
            EXPECT_FLOAT_EQ(heads[i]->points[0].y, p.t);
            EXPECT_FLOAT_EQ(heads[i]->points[1].y, p.b);
            EXPECT_NEAR(dots[i]->rect.center().x, x, 1e-3f);
            // Both dots share one height because the sine repeats each cycle. At a phase of 0.25
            // the sine is 1 and the dots sit at the plot's top.
            const float y = p.mid() - p.h() / 2.0f * std::sin(2.0f * std::numbers::pi_v<float> * c.at);
            EXPECT_NEAR(dots[i]->rect.center().y, y, 1e-2f);
        }
    }
}

TEST(ModulatorDisplay, AutoPanAndVibratoLabelTheirExtremes) {
    struct Case {
        float mode;
        const char* high;
        const char* low;
    };
    for (const Case& c : {Case{1, "L", "R"}, Case{3, "+", "-"}}) {
        SCOPED_TRACE(c.high);
        Modulator e(c.mode);
        const PaintRecording rec = e.record();
        const Rect d = display_rect(rec);
        const Plot p = plot_of(rec);
        // The high label is centred on the plot's top edge and the low one on its bottom edge,
        // both starting in the margin to the left of the curves.
        for (const auto& [text, y] : {std::pair{c.high, p.t}, std::pair{c.low, p.b}}) {
            const Shape* s = text_shape(rec, text);
            ASSERT_NE(s, nullptr) << text;
            EXPECT_FLOAT_EQ(s->rect.min.x, d.min.x + 6.0f);
            EXPECT_NEAR(s->rect.center().y, y, 0.5f);
            EXPECT_EQ(s->font, (FontId{semibold_family, 11.0f}));
            EXPECT_EQ(s->fill, Rgba::rgb(140, 140, 140));
        }
    }
    Modulator tremolo(0.0f);
    const PaintRecording rec = tremolo.record();
    EXPECT_EQ(text_shape(rec, "L"), nullptr);
    EXPECT_EQ(text_shape(rec, "+"), nullptr);

    // The channels' letters are words of the interface.
    ASSERT_TRUE(set_language(InterfaceLanguage::French));
    Modulator pan(1.0f);
    const PaintRecording french = pan.record();
    // The language is shared by the whole process, so it goes back to English before the checks.
    // The recording already holds its French texts and is not affected.
    set_language(InterfaceLanguage::English);
    EXPECT_NE(text_shape(french, "G"), nullptr);
    EXPECT_NE(text_shape(french, "D"), nullptr);
}

TEST(ModulatorDisplay, ShapeValuesRoundHalfAwayAndAnythingOutsideTheListIsSine) {
    // 4.5 rounds up to 5 and stays in the list, while 5.6 rounds to 6, falls outside it and
    // becomes 0. -0.4 rounds to zero; -3 and NaN also end as sine.
    const std::pair<float, std::size_t> cases[] = {{0.0f, 0}, {4.5f, 5}, {1.49f, 1}, {5.0f, 5}, {5.6f, 0},
                                                   {9.0f, 0}, {-0.4f, 0}, {-3.0f, 0}, {NAN, 0}};
    for (const auto& [shape, index] : cases) {
        EXPECT_EQ(modulator_shape_index(shape), index) << shape;
    }
    struct Value {
        std::size_t shape;
        float f;
        float v;
    };
    // At 0.75 the rising saw gives 2 * 0.75 - 1 = 0.5 and the falling one its negative. The square
    // has already switched to -1 at exactly 0.5. Index 7 is outside the list and gives the sine,
    // -1 at three quarters.
    const Value values[] = {{0, 0.25f, 1.0f}, {1, 0.0f, -1.0f}, {1, 0.5f, 1.0f}, {2, 0.75f, 0.5f},
                            {3, 0.75f, -0.5f}, {4, 0.49f, 1.0f}, {4, 0.5f, -1.0f}, {7, 0.75f, -1.0f}};
    for (const Value& v : values) {
        EXPECT_NEAR(modulator_shape_value(v.shape, v.f, 0.0f, 0.0f), v.v, 1e-6f) << v.shape << " at " << v.f;
    }
}

TEST(ModulatorCutter, AClickSwitchesTheStepOverAsAFinishedStepAndARightClickDoesNothing) {
    Modulator e(2.0f);
    // One step on and one off, so the two clicks further down cover both directions of the switch.
    e.params.values["s1"] = 1.0f;
    e.params.values["s2"] = 0.0f;
    const auto shown = e.record();
    const std::vector<const Shape*> c = cells(shown);
    ASSERT_EQ(c.size(), 16u);
    const Vec2 first = c[0]->rect.center();
    const Vec2 second = c[1]->rect.center();

    const auto step_writes = [&] {
        std::vector<testing::FakeParamAccess::Call> out;
        for (const auto& call : e.params.calls) {
            // The steps' ids are s1 to s16, so other Cutter parameters starting with the same
            // letter are taken out by name. Calls that changed nothing are kept, so an empty
            // result means that no step reached edit_widget at all.
            if ((call.op == "edit_widget" && call.param.starts_with("s") && call.param != "steps" &&
                 call.param != "sync" && call.param != "smooth") ||
                call.op == "edit_done") {
                out.push_back(call);
            }
        }
        return out;
    };
    e.params.calls.clear();
    e.h.click(second, PointerButton::Secondary);
    e.settle();
    e.settle();
    EXPECT_TRUE(step_writes().empty()) << "no menu and nothing written";

    struct Case {
        Vec2 at;
        const char* id;
        float written;
    };
    for (const Case& k : {Case{second, "s2", 1.0f}, Case{first, "s1", 0.0f}}) {
        SCOPED_TRACE(k.id);
        e.params.calls.clear();
        e.h.click(k.at);
        e.settle();
        const auto w = step_writes();
        // Several frames may run while settling, yet just one write and its close are logged: a
        // step hands its value over on the click, not every frame as the tabs do.
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[0].param, k.id);
        EXPECT_TRUE(w[0].changed);
        EXPECT_EQ(w[0].value, k.written);
        EXPECT_EQ(w[1].op, "edit_done");
    }
    // The fake stores what was written, so the second click did not undo the first.
    EXPECT_EQ(e.params.values["s1"], 0.0f);
    EXPECT_EQ(e.params.values["s2"], 1.0f);
}

TEST(ModulatorCutter, TheStepCountIsLimitedToFourEightOrSixteen) {
    // The parameter is an index into 4, 8 and 16. 7 is limited to the last entry and -1 to the
    // first, 0.5 rounds up to 1 and gives 8, and NaN falls back to 4.
    const std::pair<float, std::size_t> cases[] = {{0, 4}, {1, 8}, {2, 16}, {7, 16}, {-1, 4}, {0.5f, 8}, {NAN, 4}};
    for (const auto& [steps, n] : cases) {
        SCOPED_TRACE(steps);
        Modulator e(2.0f);
        e.params.values["steps"] = steps;
        const PaintRecording rec = e.record();
        const std::vector<const Shape*> c = cells(rec);
        ASSERT_EQ(c.size(), n);
        const Plot p = plot_of(rec);
        // There is one gap of 6 fewer than there are cells. A plot 418 wide with four cells leaves
        // 418 - 18 = 400, so each is 100 wide.
        const float cw = (p.w() - 6.0f * static_cast<float>(n - 1)) / static_cast<float>(n);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_NEAR(c[i]->rect.min.x, p.l + static_cast<float>(i) * (cw + 6.0f), 1e-3f);
            EXPECT_NEAR(c[i]->rect.width(), cw, 1e-3f);
            // The first cell of every group of four has the lighter background.
            EXPECT_EQ(c[i]->fill, i % 4 == 0 ? Rgba::rgb(30, 34, 44) : Rgba::rgb(22, 26, 34));
        }
        EXPECT_NE(text_shape(rec, std::to_string(n)), nullptr);
        EXPECT_EQ(text_shape(rec, std::to_string(n + 1)), nullptr);
    }
}

TEST(ModulatorCutter, TheCurrentStepIsLitAndOutlinedTheOthersDimmed) {
    struct Case {
        std::vector<float> meters;
        std::size_t current;
    };
    // The current step is the second meter. 2.5 rounds to 3, and a negative value stops at 0. Past
    // the end it wraps round instead: 17.4 rounds to 17, which is step index 1 of 16.
    const Case cases[] = {{{}, 0}, {{0.0f, 5.0f}, 5}, {{0.0f, 2.5f}, 3}, {{0.0f, -3.0f}, 0}, {{0.0f, 17.4f}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        Modulator e(2.0f);
        e.meters = c.meters;
        for (std::size_t i = 1; i <= 16; ++i) {
            e.params.values["s" + std::to_string(i)] = i % 3 == 0 ? 0.0f : 1.0f;  // steps 3, 6, 9, ... off
        }
        // The current step is switched on so that it has a bar to light. This matters for index 5,
        // which is s6 and would be off by the pattern above.
        e.params.values["s" + std::to_string(c.current + 1)] = 1.0f;
        e.params.values["gate"] = 60.0f;
        const PaintRecording rec = e.record();
        const std::vector<const Shape*> cell = cells(rec);
        ASSERT_EQ(cell.size(), 16u);
        const float cw = cell[0]->rect.width();
        std::size_t lit = 0;
        for (const Shape* b : bars(rec)) {
            // A bar is matched to its cell by position, not by order, because steps that are off
            // have none. If no cell holds the bar's centre the index comes out as 16 and the next
            // check stops the test.
            const auto i = static_cast<std::size_t>(std::find_if(cell.begin(), cell.end(), [&](const Shape* s) {
                                                        return s->rect.contains(b->rect.center());
                                                    }) - cell.begin());
            ASSERT_LT(i, 16u);
            EXPECT_TRUE(e.params.values["s" + std::to_string(i + 1)] >= 0.5f) << "a bar only for a step that is on";
            const float x0 = cell[i]->rect.min.x;
            EXPECT_FLOAT_EQ(b->rect.min.x, x0 + 2.0f);
            // The gate gives the bar's share of the cell, and 2 is then taken off each side. A
            // cell 100 wide at 60 % has its bar from 2 to 58.
            EXPECT_NEAR(b->rect.max.x, x0 + cw * 0.6f - 2.0f, 1e-3f);
            EXPECT_FLOAT_EQ(b->rect.min.y, cell[i]->rect.min.y + 2.0f);
            EXPECT_FLOAT_EQ(b->rect.max.y, cell[i]->rect.max.y - 2.0f);
            // The dimmed colour is the accent with all four channels scaled by 0.7, so 178 becomes
            // 125 and 255 becomes 179.
            EXPECT_EQ(b->fill, i == c.current ? accent : (Rgba{125, 92, 168, 179})) << i;
            lit += i == c.current ? 1 : 0;
        }
        EXPECT_EQ(lit, 1u);
        // Steps 3, 6, 9, 12 and 15 are off, which leaves 11 bars. With index 5 as the current
        // step, s6 is back on and there are 12.
        EXPECT_EQ(bars(rec).size(), 16u - 5u + (c.current % 3 == 2 ? 1u : 0u));
        std::size_t outlines = 0;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Rect && s.stroke == Stroke{2.0f, white}) {
                EXPECT_EQ(s.rect, cell[c.current]->rect);
                ++outlines;
            }
        }
        EXPECT_EQ(outlines, 1u);
        for (std::size_t i = 0; i < 16; ++i) {
            const Shape* number = text_shape(rec, std::to_string(i + 1));
            ASSERT_NE(number, nullptr);
            EXPECT_NEAR(number->rect.center().x, cell[i]->rect.center().x, 0.5f);
            EXPECT_NEAR(number->rect.center().y, cell[i]->rect.max.y - 10.0f, 0.5f);
            EXPECT_EQ(number->font, (FontId{proportional_family, 9.5f}));
            const bool on = e.params.values["s" + std::to_string(i + 1)] >= 0.5f;
            EXPECT_EQ(number->fill, on ? Rgba::rgb(30, 30, 30) : Rgba::rgb(120, 120, 120));
        }
    }
}

TEST(ModulatorCutter, TheLevelLineFollowsTheDepthAndFullDepthDrawsNone) {
    struct Case {
        float depth;
        std::size_t lines;
        float from_top;  // the line's depth into the cells, in plot heights
    };
    // A depth of 25 puts the line a quarter of the way down, and 0 puts it at the top. 99.8 still
    // draws it, so the line is left out at full depth and not merely near it.
    for (const Case& c : {Case{100, 0, 0}, Case{99.8f, 4, 0.998f}, Case{0, 4, 0}, Case{25, 4, 0.25f}}) {
        SCOPED_TRACE(c.depth);
        Modulator e(2.0f);
        // Index 0 means four steps, hence four lines, one for each cell in the same order.
        e.params.values["steps"] = 0.0f;
        e.params.values["depth"] = c.depth;
        const PaintRecording rec = e.record();
        const Plot p = plot_of(rec);
        const std::vector<const Shape*> cell = cells(rec);
        std::vector<const Shape*> lines;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Line && s.stroke == Stroke{1.0f, Rgba::white_alpha(40)}) {
                lines.push_back(&s);
            }
        }
        ASSERT_EQ(lines.size(), c.lines);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NEAR(lines[i]->points[0].y, p.t + c.from_top * p.h(), 1e-2f);
            EXPECT_FLOAT_EQ(lines[i]->points[0].x, cell[i]->rect.min.x + 2.0f);
            EXPECT_FLOAT_EQ(lines[i]->points[1].x, cell[i]->rect.max.x - 2.0f);
        }
    }
}

TEST(ModulatorCutter, AGateTooShortForTheBarLeavesTheCellsNumbersAndClicks) {
    Modulator e(2.0f);
    e.params.values["steps"] = 2.0f;
    e.params.values["gate"] = 5.0f;
    for (std::size_t i = 1; i <= 16; ++i) {
        e.params.values["s" + std::to_string(i)] = 1.0f;
    }
    PaintRecording rec = e.record();
    std::vector<const Shape*> cell = cells(rec);
    ASSERT_EQ(cell.size(), 16u);
    // Confirms that the case is the intended one: 5 % of a cell is no more than the two insets of
    // 2 together, so no width is left for a bar.
    ASSERT_LE(cell[0]->rect.width() * 0.05f, 4.0f);
    EXPECT_TRUE(bars(rec).empty());
    for (std::size_t i = 1; i <= 16; ++i) {
        EXPECT_NE(text_shape(rec, std::to_string(i)), nullptr) << i;
    }
    e.params.calls.clear();
    // The last cell is clicked because the click has to work on a cell without a bar; s16 was on,
    // so 0 is written.
    e.h.click(cell[15]->rect.center());
    e.settle();
    e.expect_written("s16", 0.0f);

    // A longer gate brings the bars back, each wider than nothing.
    e.params.values["gate"] = 30.0f;
    // The old recording is replaced here, so the pointers in cell are no longer valid.
    rec = e.record();
    for (const Shape* b : bars(rec)) {
        EXPECT_GT(b->rect.width(), 0.0f);
    }
    // Fifteen and not sixteen, because the click above switched s16 off.
    EXPECT_EQ(bars(rec).size(), 15u);
}

TEST(ModulatorRingMod, TheCarrierShowsFreqOver40CyclesWithinTwoAndFortyAndItsFrequency) {
    struct Case {
        float freq;
        float cycles;
        const char* text;
    };
    // 220 / 40 gives 5.5 cycles. 60 / 40 = 1.5 is raised to 2, and 2000 / 40 = 50 is cut to 40.
    // 439.5 is rounded to 440 for the label alone: the curve keeps 10.9875 cycles, not 11.
    const Case cases[] = {{20, 2, "20 Hz"},      {60, 2, "60 Hz"},     {220, 5.5f, "220 Hz"},
                          {439.5f, 10.9875f, "440 Hz"}, {4000, 40, "4000 Hz"}, {2000, 40, "2000 Hz"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Modulator e(4.0f);
        e.params.values["freq"] = c.freq;
        e.params.values["depth"] = 80.0f;
        const PaintRecording rec = e.record();
        const Plot p = plot_of(rec);
        const Rect d = display_rect(rec);
        const std::vector<const Shape*> k = curves(rec);
        ASSERT_EQ(k.size(), 1u);
        EXPECT_EQ(k[0]->stroke, (Stroke{2.0f, accent}));
        for (std::size_t i = 0; i < modulator_curve_points; ++i) {
            const float t = static_cast<float>(i) / 400.0f;
            EXPECT_NEAR(k[0]->points[i].x, p.l + t * p.w(), 1e-3f);
            // Screen y grows downwards, so the minus sign makes the wave start upwards. The 0.8 is
            // the depth of 80. At 220 Hz the first peak comes at t = 1/22, a quarter cycle, 0.4
            // plot heights above the middle.
            const float y = p.mid() + std::sin(-2.0f * std::numbers::pi_v<float> * c.cycles * t) * 0.8f * p.h() / 2.0f;
            EXPECT_NEAR(k[0]->points[i].y, y, 0.05f) << i;
        }
        const Shape* label = text_shape(rec, c.text);
        ASSERT_NE(label, nullptr);
        // The label is held by its right edge, so it keeps its distance from the corner however
        // long the number is.
        EXPECT_FLOAT_EQ(label->rect.max.x, d.max.x - 12.0f);
        EXPECT_FLOAT_EQ(label->rect.min.y, d.min.y + 12.0f);
        EXPECT_EQ(label->font, (FontId{semibold_family, 14.0f}));
        EXPECT_EQ(label->fill, Rgba::rgb(220, 220, 220));
    }
}

TEST(ModulatorDisplay, TheDisplayAloneAsksForNoRepaint) {
    Harness h = themed_harness(true, {900, 400});
    ProcessorFake params = registry_access("modulator");
    for (std::size_t mode = 0; mode < 5; ++mode) {
        // Starts as true so that the test also fails if the frame's body is not run.
        bool repaint = true;
        h.frame([&](Ui& ui) {
            // The display is called directly, without tabs or knobs, so a repaint request could
            // come from nothing else drawn in this body. The empty meter list leaves it at its
            // resting position.
            modulator_display(ui, params, mode, {});
            repaint = ui.repaint_wanted();
        });
        EXPECT_FALSE(repaint) << mode;
    }
}

} // namespace
} // namespace orvella::editors
