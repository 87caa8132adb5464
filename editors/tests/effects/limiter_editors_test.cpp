/*
 * Tests the limiter and maximizer views by drawing them into a harness over a fake processor, then
 * reading the recorded shapes, the parameter values and the log of edits. Gestures are queued on
 * the harness and take effect in the frames run afterwards, so a test first draws to find its
 * target, then queues the click or drag, runs frames and checks. The learning state and peak
 * history live in a LoudnessLearning object that the caller keeps from frame to frame. Time moves
 * by the harness's step per frame, which is how the tests reach pauses, three-second steps and
 * time limits without waiting.
 */
#include <orvella/editors/effects/dynamics/limiter_editors.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/kit/section_kit.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::registry_access;
using testing::themed_harness;

// Matches the whole text, so "Learn" does not find "Learning". The result points into the
// recording, which must outlive it and must not be reassigned while the pointer is in use.
const Shape* text_shape(const PaintRecording& rec, std::string_view text) {
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text && s.text == text) {
            return &s;
        }
    }
    return nullptr;
}

std::size_t count_fill(const PaintRecording& rec, Shape::Kind kind, Rgba fill) {
    std::size_t n = 0;
    for (const Shape& s : rec) {
        // The two comparisons bind tighter than the conditional, so a shape adds 1 when both kind
        // and fill match.
        n += s.kind == kind && s.fill == fill ? 1 : 0;
    }
    return n;
}

std::size_t meshes_of(const PaintRecording& rec, Rgba color) {
    std::size_t n = 0;
    for (const Shape& s : rec) {
        // The emptiness check has to come before vertices[0]. The first vertex stands for the
        // whole mesh, which suits bands of a single colour.
        n += s.kind == Shape::Kind::Mesh && !s.mesh.vertices.empty() && s.mesh.vertices[0].color == color ? 1 : 0;
    }
    return n;
}

// The undo log's edits that hand over a value, and the step ends.
std::vector<std::pair<std::string, float>> edits(const ProcessorFake& params) {
    std::vector<std::pair<std::string, float>> out;
    for (const auto& c : params.changes()) {
        // An edit_done entry gets the name "done" in place of a parameter id, so a finished step
        // can be compared as a plain list of pairs.
        out.emplace_back(c.op == "edit_done" ? "done" : c.param, c.value);
    }
    return out;
}

using Edits = std::vector<std::pair<std::string, float>>;

TEST(PeakHistory, IsSampledByTheClockAndCapped) {
    LoudnessLearning l;
    l.last_sample = 10.0;
    // A long gap is not filled up: 2 s at 30 entries a second would be 60 entries, but a single
    // one is added.
    sample_peak_history(l, 12.0, -3.0f, -4.0f);  // a pause of 2 s
    ASSERT_EQ(l.peak_history.size(), 1u);
    // 0.55 s at 30 entries a second is 16.5, so 16 whole entries join the first one, all with the
    // current levels.
    sample_peak_history(l, 12.55, -5.0f, -6.0f);
    ASSERT_EQ(l.peak_history.size(), 17u);
    for (std::size_t i = 1; i < 17; ++i) {
        EXPECT_EQ(l.peak_history[i], (std::pair{-5.0f, -6.0f}));
    }
    sample_peak_history(l, 12.56, -5.0f, -6.0f);
    EXPECT_EQ(l.peak_history.size(), 17u);  // less than 1/30 s later
    // At 30 entries a second a step of 0.9 s is worth 27 entries, so the cap has to hold within
    // one call as well as over the run.
    for (int i = 0; i < 40; ++i) {
        sample_peak_history(l, 13.0 + i * 0.9, 0.0f, 0.0f);
        EXPECT_LE(l.peak_history.size(), peak_history_length);
    }
    EXPECT_EQ(l.peak_history.size(), peak_history_length);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both argument orders are checked because std::max would return NaN for the first of them: a
    // comparison with NaN is false, and it then keeps its first argument.
    EXPECT_EQ(level_max(nan, -3.0f), -3.0f);
    EXPECT_EQ(level_max(-3.0f, nan), -3.0f);
}

TEST(LimiterView, WithoutMetersPushesSilenceAndDrawsEmptyBars) {
    Harness h = themed_harness(true, {400, 600});
    ProcessorFake params = registry_access("limiter");
    params.values["input"] = 6.0f;
    LoudnessLearning l;
    const auto body = [&](Ui& ui) { limiter_view(ui, params, {}, l, "input"); };
    // The step is long enough to count as a pause, so the first frame adds one pair instead of 45.
    h.time_step(1.5f);
    PaintRecording rec = h.record(body);
    EXPECT_TRUE(h.ui().repaint_wanted());
    ASSERT_FALSE(rec.empty());
    // The first recorded shape is the graph's own area. It keeps its minimum width although the
    // surface is just 400 px wide.
    EXPECT_FLOAT_EQ(rec[0].rect.width(), limiter_graph_min_width);  // a 400 px surface
    EXPECT_FLOAT_EQ(rec[0].rect.height(), limiter_graph_height);
    ASSERT_EQ(l.peak_history.size(), 1u);
    // Missing meters count as -120 dB. The input side has the 6 dB of input gain added, hence
    // -114, while the output stays at -120.
    EXPECT_EQ(l.peak_history[0], (std::pair{-114.0f, -120.0f}));
    // One pair: no band; and no bar holds any colour.
    EXPECT_EQ(meshes_of(rec, Rgba{174, 54, 54, 191}), 0u);
    EXPECT_EQ(count_fill(rec, Shape::Kind::Rect, signal_green), 0u);
    EXPECT_EQ(count_fill(rec, Shape::Kind::Rect, signal_red), 0u);
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.fill == signal_amber) {
            EXPECT_NEAR(s.rect.height(), 1.2f, 1e-4f);  // only the dashes of the ceiling marks
        }
    }
    // 0.1 s at 30 entries a second adds three pairs to the one before, and with more than one pair
    // the band can be drawn.
    h.time_step(0.1f);
    rec = h.record(body);
    EXPECT_EQ(l.peak_history.size(), 4u);
    EXPECT_EQ(meshes_of(rec, Rgba{174, 54, 54, 191}), 1u);
}

TEST(LimiterView, OutputBandTakesTheMeanOfAccentAndWell) {
    // The expected colours are written out for both themes, so the mixing is checked apart from
    // the drawing.
    EXPECT_EQ(output_band_color(dark_palette()), Rgba::rgb(51, 91, 141));
    EXPECT_EQ(output_band_color(light_palette()), Rgba::rgb(80, 132, 197));
    Harness h = themed_harness(false, {800, 600});
    ProcessorFake params = registry_access("limiter");
    LoudnessLearning l;
    // Ten equal pairs give the band a width; a single pair would draw none.
    l.peak_history.assign(10, {-6.0f, -8.0f});
    const std::vector<float> meters{0, 0, -6, -6, -8, -8};
    const PaintRecording rec = h.record([&](Ui& ui) { limiter_view(ui, params, meters, l, "input"); });
    EXPECT_EQ(meshes_of(rec, Rgba::rgb(80, 132, 197)), 1u);
}

// A limiter graph at the top left: its left gutter spans x 0..78.
struct GutterRig {
    Harness h = themed_harness(true, {900, 600});
    ProcessorFake params = registry_access("maximizer");
    LoudnessLearning l;
    std::string gain_id;
    // Both ids are refreshed in body() and can be compared once a frame has run.
    ImGuiID active = 0;
    ImGuiID expected = 0;

    // The params member's initialiser is not used, as this constructor sets up the fake for the
    // given processor. A gain of 6 under a ceiling of -1 puts the threshold handle at -1 - 6 = -7
    // dB.
    explicit GutterRig(std::string_view id, std::string_view processor) : params(registry_access(processor)), gain_id(id) {
        params.clamp_writes = true;
        params.values[gain_id] = 6.0f;
        params.values["ceiling"] = -1.0f;
    }
    void body(Ui& ui) {
        limiter_view(ui, params, {}, l, gain_id);
        // ActiveId has to be read inside the frame and after the view, when the gutter has handled
        // the pointer. The expected id is then built under the same "limiter" scope, and PushID
        // needs its PopID before the frame ends.
        active = ImGui::GetCurrentContext()->ActiveId;
        ImGui::PushID("limiter");
        expected = ui.make_id("THRESHOLD");
        ImGui::PopID();
    }
    PaintRecording run() {
        const auto b = [this](Ui& ui) { body(ui); };
        h.frames_until_idle(b);
        // A pause, so the next gesture's press is no double click.
        h.time_step(1.0f);
        // One frame takes the long step, and the normal step is back before the recorded frame, so
        // later drags run at 60 frames a second.
        h.frame(b);
        h.time_step(1.0f / 60.0f);
        return h.record(b);
    }
};

TEST(LevelGutter, DragsAndResetsTheGainThroughTheThreshold) {
    for (const auto& [processor, gain_id, gain_default, ceiling_default] :
         {std::tuple{"limiter", "input", 0.0f, -0.3f}, std::tuple{"maximizer", "gain", 4.0f, -1.0f}}) {
        SCOPED_TRACE(processor);
        GutterRig rig(gain_id, processor);
        PaintRecording rec = rig.run();
        const Shape* handle = text_shape(rec, "-7.0 dB");
        ASSERT_NE(handle, nullptr);
        EXPECT_LT(handle->rect.max.x, 78.0f);  // the left gutter's readout

        rig.params.calls.clear();
        // 10 px down lowers the threshold by 2 dB, from -7 to -9, and with the ceiling fixed the
        // gain rises from 6 to 8: 0.2 dB per px.
        rig.h.drag({40, 100}, {40, 110}, 2);
        bool held = false;
        rig.h.frames_until_idle([&](Ui& ui) {
            rig.body(ui);
            if (rig.active != 0) {
                held = true;
                EXPECT_EQ(rig.active, rig.expected);  // salted with "limiter" in both editors
            }
        });
        // Without this check the id comparison above could pass by never running, if no frame saw
        // the handle held.
        EXPECT_TRUE(held);
        rig.run();
        EXPECT_NEAR(rig.params.values[gain_id], 8.0f, 1e-4f);

        rig.params.values[gain_id] = 6.0f;
        // Shift makes the drag five times finer: the same 10 px now give 0.4 dB, so 6 becomes 6.4.
        rig.h.shift(true);
        rig.h.drag({40, 100}, {40, 110}, 2);
        rig.run();
        rig.h.shift(false);
        EXPECT_NEAR(rig.params.values[gain_id], 6.4f, 1e-4f);

        rig.params.calls.clear();
        rig.h.double_click({40, 150});
        rig.run();
        // A reset is one value and one step end, so a single undo takes it back.
        EXPECT_EQ(edits(rig.params), (Edits{{gain_id, gain_default}, {"done", 0.0f}}));
        rig.params.calls.clear();
        // x = 860 is in the right gutter of the 900 px surface. For the maximizer the ceiling
        // already stands at its default of -1, and the reset is still written and closed.
        rig.h.double_click({860, 150});
        rig.run();
        EXPECT_EQ(edits(rig.params), (Edits{{"ceiling", ceiling_default}, {"done", 0.0f}}));
    }
}

TEST(LevelGutter, AHandleOutsideTheScaleSitsAtTheBarEndWithItsTrueValue) {
    Harness h = themed_harness(true, {400, 400});
    struct Case {
        float handle;
        bool at_top;
        const char* text;
    };
    for (const Case& c : {Case{5.0f, true, "5.0 dB"}, Case{-40.0f, false, "-40.0 dB"}}) {
        const PaintRecording rec = h.record([&](Ui& ui) {
            Painter p = ui.painter();
            // Both meter levels are -120, so the bar is empty and the handle is what the test
            // sees.
            level_gutter(ui, p, {{0, 0}, {78, 230}}, "CEILING", "Tip", -120, -120, c.handle, signal_amber, false);
        });
        const Shape* line = nullptr;
        for (const Shape& s : rec) {
            // The handle is recognised by its stroke width of 2. Its line is held at y = 24 or
            // 204, the ends of the bar, while the text keeps the real value.
            if (s.kind == Shape::Kind::Line && s.stroke.width == 2.0f) {
                line = &s;
            }
        }
        ASSERT_NE(line, nullptr);
        EXPECT_FLOAT_EQ(line->points[0].y, c.at_top ? 24.0f : 204.0f);
        EXPECT_NE(text_shape(rec, c.text), nullptr);
    }
}

TEST(LoudnessReadouts, TextsAndWarningColours) {
    // Two made-up colours that the palettes are unlikely to hold, so a match shows that the
    // caller's colour was passed through.
    const Rgba text = Rgba::rgb(1, 2, 3);
    const Rgba accent = Rgba::rgb(4, 5, 6);
    struct Case {
        std::vector<float> meters;
        float ceiling;
        std::size_t cell;
        std::string shown;
        Rgba color;
    };
    // Cell 0 is the reduction, cell 1 the louder of meters 4 and 5, cell 2 comes from meter 7,
    // cell 4 from meter 9 and cell 5 is meter 7 minus meter 6: -9 - (-14) = +5.0. Meters that are
    // absent or near silence show "-". Small excesses keep the plain colour: a reduction of 0.08
    // dB, or a peak of -0.96 over a ceiling of -1, is not red, while 0.2 dB and -0.9 are.
    const std::vector<Case> cases{
        {{-0.04f}, -1, 0, "0.0 dB", text},
        {{-0.08f}, -1, 0, "-0.1 dB", text},
        {{-0.2f}, -1, 0, "-0.2 dB", signal_red},
        {{0, 0, 0, 0, -3, -2, -14, -9}, -1, 3, "-", text},
        {{0, 0, 0, 0, -3, -2, -14, -9}, -1, 4, "-", text},
        {{0, 0, 0, 0, -3, -2, -14, -9, -12, -0.9f}, -1, 4, "-0.9 dBTP", signal_red},
        {{0, 0, 0, 0, -3, -2, -14, -9, -12, -0.96f}, -1, 4, "-1.0 dBTP", text},
        {{0, 0, 0, 0, -3, -2, -14, -9}, -1, 5, "+5.0 dB", accent},
        {{0, 0, 0, 0, -3, -2, -80, -9}, -1, 5, "-", accent},
        {{0, 0, 0, 0, -3, -2, -14, -120}, -1, 2, "-", text},
        {{0, 0, 0, 0, std::numeric_limits<float>::quiet_NaN(), -2.5f}, -1, 1, "-2.5 dB", text},
        {{0, 0, 0, 0, -120, -120}, -1, 1, "-", text},
        {{0, 0, 0, 0, -3, -2, -14.02f, -14}, -1, 5, "+0.0 dB", accent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const auto cells = readout_texts(c.meters, c.ceiling, text, accent);
        EXPECT_EQ(cells[c.cell].text, c.shown);
        EXPECT_EQ(cells[c.cell].color, c.color);
    }
}

// The target group alone, clicked by its texts.
struct LearnRig {
    Harness h = themed_harness(true, {800, 400});
    ProcessorFake params = registry_access("limiter");
    LoudnessLearning l;
    // Stands in for the measured loudness; the tests change it between frames to play the effect
    // of a gain step.
    float short_term = -20.0f;

    LearnRig() { params.clamp_writes = true; }
    PaintRecording frame() {
        return h.record([&](Ui& ui) { target_group(ui, params, l, short_term, "input"); });
    }
    // Draws once to find the text, queues the click at its centre and runs frames until it has
    // been handled. A missing text ends this helper, not the calling test.
    void click(std::string_view text) {
        const PaintRecording rec = frame();
        const Shape* s = text_shape(rec, text);
        ASSERT_NE(s, nullptr) << text;
        h.click(s->rect.center());
        h.frames_until_idle([&](Ui& ui) { target_group(ui, params, l, short_term, "input"); });
    }
    bool learning() const { return std::holds_alternative<LoudnessLearning::Learning>(l.learning); }
};

// Counts all circles, which works because the target group draws none of them when it is not
// learning.
std::size_t spinner_dots(const PaintRecording& rec) {
    std::size_t n = 0;
    for (const Shape& s : rec) {
        n += s.kind == Shape::Kind::Circle ? 1 : 0;
    }
    return n;
}

TEST(TargetLearning, StepsTheGainEveryThreeSecondsUntilTheTarget) {
    LearnRig rig;
    rig.h.time_step(0.01f);
    rig.click("Learn");
    EXPECT_TRUE(rig.learning());
    // The first step comes with the click and covers the whole gap: -14 - (-20) = 6 dB on top of a
    // gain of 0.
    EXPECT_EQ(edits(rig.params), (Edits{{"input", 6.0f}, {"done", 0.0f}}));
    EXPECT_EQ(spinner_dots(rig.frame()), 8u);
    rig.params.calls.clear();
    // -14.2 is close enough to the target to finish, but the loudness is not judged again until 3
    // s after the last step.
    rig.short_term = -14.2f;
    rig.frame();
    EXPECT_TRUE(edits(rig.params).empty());  // not yet 3 s
    rig.h.time_step(3.0f);
    rig.frame();
    EXPECT_FALSE(rig.learning());
    EXPECT_TRUE(edits(rig.params).empty());
    rig.h.time_step(0.01f);
    EXPECT_EQ(spinner_dots(rig.frame()), 0u);

    // Too loud: the gain comes down to its least.
    rig.params.values["input"] = 3.0f;
    rig.short_term = -8.0f;
    rig.click("Learn");
    // The log was cleared before and has stayed empty since, so these are the second run's edits.
    // -8 is 6 dB too loud, and 3 - 6 is held at 0.
    EXPECT_EQ(edits(rig.params), (Edits{{"input", 0.0f}, {"done", 0.0f}}));
}

TEST(TargetLearning, SilenceWaitsUntilItGivesUpAndTheEndOfTheRangeStops) {
    LearnRig rig;
    rig.h.time_step(0.01f);
    rig.short_term = -75.0f;
    rig.click("Learn");
    EXPECT_TRUE(rig.learning());
    // Three frames of 10 s add 30 s of silence and learning still waits; the 0.5 s after them
    // passes the limit. No gain is written in all that time.
    rig.h.time_step(10.0f);
    for (int i = 0; i < 3; ++i) {
        rig.frame();
    }
    EXPECT_TRUE(rig.learning());
    rig.h.time_step(0.5f);
    rig.frame();
    EXPECT_FALSE(rig.learning());
    EXPECT_TRUE(edits(rig.params).empty());

    // The loudness asks for 16 dB more, but the input gain is already at its upper end, so
    // learning stops in the same click without an edit.
    rig.params.values["input"] = 24.0f;
    rig.short_term = -30.0f;
    rig.h.time_step(0.01f);
    rig.click("Learn");
    EXPECT_FALSE(rig.learning());
    EXPECT_TRUE(edits(rig.params).empty());

    // A second click stops learning at once.
    rig.params.values["input"] = 0.0f;
    // Silence keeps the learning going, so the second click is what ends it. By then the button's
    // text has changed to "Learning".
    rig.short_term = -75.0f;
    rig.click("Learn");
    ASSERT_TRUE(rig.learning());
    rig.click("Learning");
    EXPECT_FALSE(rig.learning());
    EXPECT_EQ(spinner_dots(rig.frame()), 0u);
}

TEST(TargetLearning, TheListShowsTheEffectiveTarget) {
    LearnRig rig;
    // A new learning state gives -14 here. The closed control shows the short text and the list
    // rows add the use in brackets, so the exact match tells them apart.
    EXPECT_EQ(effective_target(rig.l), -14.0f);
    EXPECT_EQ(target_text(-14.0f), "-14 LUFS");
    rig.click("-14 LUFS");  // opens the list
    PaintRecording rec = rig.frame();
    const Shape* row = text_shape(rec, "-14 LUFS (streaming)");
    ASSERT_NE(row, nullptr);
    const Rgba selected = rig.h.ui().style().visuals.selection_fill;
    std::size_t selected_rows = 0;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.fill == selected) {
            ++selected_rows;
            EXPECT_TRUE(s.rect.contains(row->rect.center()));
        }
    }
    // Counting as well as locating the fill shows that one row is marked and that it is the
    // effective target.
    EXPECT_EQ(selected_rows, 1u);
    rig.h.click(text_shape(rec, "-23 LUFS (broadcast)")->rect.center());
    rig.h.frames_until_idle([&](Ui& ui) { target_group(ui, rig.params, rig.l, rig.short_term, "input"); });
    EXPECT_EQ(rig.l.target, -23.0f);
    EXPECT_NE(text_shape(rig.frame(), "-23 LUFS"), nullptr);
}

// The whole editor through the dispatcher over a stand-in for the audio: the
// output's short-term loudness follows the input gain, so learning settles
// on the target in steps 3 s apart, each a finished undo step of its own;
// the true peak over the ceiling shows red.
TEST(LimiterEditor, LearnsTheTargetThroughTheDispatcherStepByStep) {
    Harness h = themed_harness(true, {1000, 900});
    ProcessorFake params = registry_access("limiter");
    params.clamp_writes = true;
    params.values["ceiling"] = -1.0f;
    EditorState state;
    state.loudness_learning.target = -14.0f;
    // Ten meters reach up to index 9, the true peak. Those not set in the body stay silent.
    std::vector<float> meters(10, -120.0f);
    const auto body = [&](Ui& ui) {
        // A loop whose loudness grows by 0.8 dB per dB of gain (the limiter
        // takes a share off), from -26 LUFS at no gain.
        meters[7] = -26.0f + 0.8f * params.values["input"];
        meters[6] = -26.0f;
        meters[9] = -0.4f;
        effect_editor(ui, params, meters, state);
    };
    h.time_step(0.05f);
    h.frames_until_idle(body);
    PaintRecording rec = h.record(body);
    const Shape* true_peak = text_shape(rec, "-0.4 dBTP");
    ASSERT_NE(true_peak, nullptr);
    EXPECT_EQ(true_peak->fill, signal_red);
    const Shape* learn = text_shape(rec, "Learn");
    ASSERT_NE(learn, nullptr);
    params.calls.clear();
    h.click(learn->rect.center());
    h.frames_until_idle(body);
    // At 0.05 s a frame this allows 40 s of learning, so a loop that never settles fails the test
    // instead of hanging it.
    for (int i = 0; i < 40 * 20 && std::holds_alternative<LoudnessLearning::Learning>(state.loudness_learning.learning);
         ++i) {
        h.frame(body);
    }
    EXPECT_FALSE(std::holds_alternative<LoudnessLearning::Learning>(state.loudness_learning.learning));
    // The loudness must end within 0.3 dB of -14, which means a gain between about 14.6 and 15.4
    // dB.
    EXPECT_LT(std::fabs(-26.0f + 0.8f * params.values["input"] + 14.0f), 0.3f);
    const Edits steps = edits(params);
    // Four entries are two finished steps. One step cannot be enough: adding the first gap of 12
    // dB raises the loudness by 9.6 dB, to -16.4.
    ASSERT_GE(steps.size(), 4u);
    for (std::size_t i = 0; i < steps.size(); i += 2) {
        EXPECT_EQ(steps[i].first, "input");
        EXPECT_EQ(steps[i + 1].first, "done");
    }
}

TEST(MaximizerEditor, StyleCardsFromTheDescriptorAndTheGainUnderTheThreshold) {
    Harness h = themed_harness(true, {1000, 900});
    // A copy, so the replaced choices do not reach the registry's own descriptor.
    dsp::ProcessorDescriptor d = *dsp::find_descriptor("maximizer");
    for (dsp::ParamSpec& p : d.params) {
        if (p.id == "style") {
            p.choices = {"Clear", "Punchy", "Heavy"};
        }
    }
    ProcessorFake params(d);
    // The fake is built straight from the changed descriptor, and its values are filled with the
    // defaults here before style is set to index 1, "Punchy".
    for (const dsp::ParamSpec& p : d.params) {
        params.values[p.id] = p.default_value;
    }
    params.values["style"] = 1.0f;
    EditorState state;
    const auto body = [&](Ui& ui) { effect_editor(ui, params, {}, state); };
    h.frames_until_idle(body);
    PaintRecording rec = h.record(body);
    EXPECT_NE(text_shape(rec, "Clear"), nullptr);
    EXPECT_NE(text_shape(rec, "Heavy"), nullptr);
    const Shape* punchy = text_shape(rec, "Punchy");
    const Shape* description = text_shape(rec, "Shaves the tallest peaks first, faster release");
    ASSERT_NE(punchy, nullptr);
    ASSERT_NE(description, nullptr);
    const Rgba on = scale_opacity(ui_palette(h.ui()).accent, 0.22f);
    std::size_t cards = 0;
    for (const Shape& s : rec) {
        // The chosen card is recognised by the accent at 0.22 opacity and its height of 58 px;
        // both the name and the description have to lie inside it.
        if (s.kind == Shape::Kind::Rect && s.fill == on && s.rect.height() == 58.0f) {
            ++cards;
            EXPECT_TRUE(s.rect.contains(punchy->rect.center()));
            EXPECT_TRUE(s.rect.contains(description->rect.center()));
        }
    }
    EXPECT_EQ(cards, 1u);

    const Shape* caption = text_shape(rec, "THRESHOLD");
    ASSERT_NE(caption, nullptr);
    // 60 px below the caption is within the gutter's bar. The drag of 10 px down then adds 2 dB to
    // the default gain of 4.
    const Vec2 at{caption->rect.center().x, caption->rect.max.y + 60.0f};
    h.drag(at, {at.x, at.y + 10.0f}, 2);
    h.frames_until_idle(body);
    EXPECT_NEAR(params.values["gain"], 6.0f, 1e-4f);
}

} // namespace
} // namespace orvella::editors
