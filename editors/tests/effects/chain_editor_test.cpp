/*
 * Checks how a stage's parameters are reached through the chain that holds it, how the order strip
 * answers the mouse, and the arithmetic behind the meters. The parameter tests write to a fake
 * that logs its calls, then compare the log with values worked out by the dsp functions. The
 * editor tests paint a frame, find the chips by their painted text, click or drag there, and let
 * frames run until idle before looking at the log or the state. Painting reads parameters too, so
 * the tests filter the log by operation and clear it shortly before the action they measure.
 */
#include "effects/chain/chain_meters.hpp"
#include <orvella/dsp/chain_params.hpp>
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/chain/chain_editor.hpp>
#include <orvella/editors/effects/chain/stage_params.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::themed_harness;

// An unknown id is recorded as a failure without ending the test, and the first parameter is
// returned so that the reference still refers to something. The descriptor must therefore have at
// least one parameter.
const dsp::ParamSpec& spec_of(const dsp::ProcessorDescriptor& d, std::string_view id) {
    for (const dsp::ParamSpec& p : d.params) {
        if (p.id == id) {
            return p;
        }
    }
    ADD_FAILURE() << "no parameter " << id;
    return d.params.front();
}

// Collects the values of the chain's own controls, which the link functions take as input. It
// stops at the first dotted id, so it relies on the descriptor listing the undotted ids first, and
// the result keeps that order. An id without a stored value makes at() throw.
std::vector<float> own_values(const ProcessorFake& params) {
    std::vector<float> own;
    for (const dsp::ParamSpec& p : params.info().params) {
        if (p.id.find('.') != std::string::npos) {
            break;
        }
        own.push_back(params.values.at(p.id));
    }
    return own;
}

// The pointers lead into params.calls itself. They hold only until that log is cleared or grows,
// so read them before painting another frame or making another call.
std::vector<const testing::FakeParamAccess::Call*> calls_of(const ProcessorFake& params, std::string_view op) {
    std::vector<const testing::FakeParamAccess::Call*> out;
    for (const auto& c : params.calls) {
        if (c.op == op) {
            out.push_back(&c);
        }
    }
    return out;
}

TEST(StageParams, ReadsEffectiveValuesWithinTheStageRangeAndStoresWhatGivesThem) {
    ProcessorFake chain = testing::registry_access("vocals");
    const dsp::ProcessorDescriptor& eq = *dsp::find_descriptor("eq");
    chain.values["tone"] = 80.0f;
    chain.values["eq.b14_gain"] = 3.0f;
    StageParams stage(chain, eq);
    ASSERT_EQ(stage.own_values().size(), 12u);
    EXPECT_EQ(&stage.info(), &eq);

    const dsp::ParamSpec& gain = spec_of(eq, "b14_gain");
    // The expected value comes from the dsp link function fed with the same own values, so the
    // test holds no copy of the formula. The check against 3.0 proves that the link acts here;
    // with an idle link, a stage that returned the stored value would pass as well.
    const float effective = dsp::chain_param_effective("vocals", "eq.b14_gain", own_values(chain), 3.0f);
    EXPECT_NE(effective, 3.0f) << "the tone control moves this band";
    EXPECT_FLOAT_EQ(stage.get("b14_gain"), std::clamp(effective, gain.min, gain.max));

    // A stored value the link pushes past the range reads as the limit.
    chain.values["eq.b14_gain"] = gain.max;
    EXPECT_FLOAT_EQ(stage.get("b14_gain"),
                    std::clamp(dsp::chain_param_effective("vocals", "eq.b14_gain", own_values(chain), gain.max),
                               gain.min, gain.max));

    // A written value is turned back into its stored form, which is kept
    // within the range.
    chain.calls.clear();
    stage.set("b14_gain", gain.max, Response{});
    // An absent value is logged as a call of its own with changed false, so there are two sets to
    // look at: one with a number and one without.
    stage.set("b14_gain", std::nullopt, Response{});
    const auto sets = calls_of(chain, "set");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0]->param, "eq.b14_gain");
    // The base is what would have to be stored for the stage to read gain.max. It has to lie above
    // the range, because otherwise the clamp would change nothing and the test could not tell a
    // clamped write from an unclamped one.
    const float base = dsp::chain_param_base("vocals", "eq.b14_gain", own_values(chain), gain.max);
    EXPECT_FLOAT_EQ(sets[0]->value, std::clamp(base, gain.min, gain.max));
    EXPECT_GT(base, gain.max) << "the case needs a stored form past the range";
    EXPECT_FLOAT_EQ(sets[0]->value, gain.max);
    EXPECT_FALSE(sets[1]->changed);

    // A name the stage lacks goes through whole and unclamped.
    chain.calls.clear();
    stage.set("nonsense", 1e30f, Response{});
    stage.set_live("nonsense", std::nullopt);
    // A touch carries no value, so only the prefix matters: b3_freq must reach the chain as
    // eq.b3_freq.
    stage.touch("b3_freq");
    ASSERT_EQ(calls_of(chain, "set").size(), 1u);
    EXPECT_EQ(calls_of(chain, "set")[0]->param, "eq.nonsense");
    EXPECT_FLOAT_EQ(calls_of(chain, "set")[0]->value, 1e30f);
    EXPECT_EQ(calls_of(chain, "set_live")[0]->param, "eq.nonsense");
    EXPECT_FALSE(calls_of(chain, "set_live")[0]->changed);
    EXPECT_EQ(calls_of(chain, "touch")[0]->param, "eq.b3_freq");
}

TEST(StageParams, SetManyKeepsOneStepAndTheLabel) {
    ProcessorFake chain = testing::registry_access("mastering");
    StageParams stage(chain, *dsp::find_descriptor("mb_comp"));
    stage.set_many("Empty", {});
    stage.set_many("Two", {{"b1_thresh", -20.0f}, {"nonsense", 5.0f}});
    const auto many = calls_of(chain, "set_many");
    ASSERT_EQ(many.size(), 2u);
    EXPECT_EQ(many[0]->param, "Empty");
    EXPECT_TRUE(many[0]->values.empty());
    EXPECT_EQ(many[1]->param, "Two");
    ASSERT_EQ(many[1]->values.size(), 2u);
    EXPECT_EQ(many[1]->values[0].first, "mb_comp.b1_thresh");
    EXPECT_EQ(many[1]->values[1], (std::pair<std::string, float>{"mb_comp.nonsense", 5.0f}));
}

// Two stages of one chain must differ in identity from each other and from the chain. The expected
// hash is worked out here by hand, so a change to the hashing in StageParams shows up as a
// failure.
TEST(StageParams, EachStageHasItsOwnIdentity) {
    ProcessorFake chain = testing::registry_access("vocals");
    StageParams eq(chain, *dsp::find_descriptor("eq"));
    StageParams drive(chain, *dsp::find_descriptor("drive"));
    // FNV-1a 64 of "eq" over the chain's identity mixed into the basis.
    std::uint64_t h = chain.id() ^ 0xcbf29ce484222325ull;
    for (const char c : std::string_view("eq")) {
        // FNV-1a mixes the byte in first and multiplies afterwards; the other order gives a
        // different hash. The product is meant to wrap at 64 bits, and the cast keeps a negative
        // char from spreading its sign over the upper bits.
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    EXPECT_EQ(eq.id(), h);
    EXPECT_NE(eq.id(), drive.id());
    EXPECT_NE(eq.id(), chain.id());
}

// The order strip's chips as drawn: the centre of each chip's label box.
struct Strip {
    // Both lists run in painting order, and entry i of each belongs to the same chip.
    std::vector<std::string> labels;
    std::vector<Vec2> centres;
};

// Finds the chips by comparing each painted text with the stage names, so the result follows the
// order on screen and not the order of `stages`. It takes as many matches as there are stages and
// ignores later ones, which means the strip has to be painted before any other text that reads
// like a stage name.
Strip strip_of(const PaintRecording& rec, std::span<const std::string_view> stages) {
    Strip s;
    for (const Shape& shape : rec) {
        if (shape.kind != Shape::Kind::Text) {
            continue;
        }
        for (const std::string_view stage : stages) {
            std::string label = dsp::find_descriptor(stage)->name;
            // A match at position 0 means the name begins with the prefix, and erase then drops
            // exactly its six characters. Names without it are compared as they are.
            if (label.rfind("Kesto-", 0) == 0) {
                label.erase(0, 6);
            }
            if (shape.text == label && s.labels.size() < stages.size()) {
                s.labels.push_back(label);
                s.centres.push_back(shape.rect.center());
            }
        }
    }
    return s;
}

// Ties a window, a fake access and the editor's state together for one chain. The function from
// body() captures this, so the rig must stay where it is and outlive every use of that function.
struct ChainRig {
    explicit ChainRig(std::string_view id) : h(themed_harness(true, {1200, 800})), params(testing::registry_access(id)) {}
    Harness h;
    ProcessorFake params;
    EditorState state;
    Harness::Body body() {
        return [this](Ui& ui) { effect_editor(ui, params, {}, state); };
    }
    Strip strip() { return strip_of(h.record(body()), chain_stages(params.info().id)); }
    // The strip is measured anew before each drag, so `from` counts the slots as they stand now,
    // after any earlier move. The frames afterwards let the editor handle the release before the
    // caller reads the log.
    void drag(std::size_t from, Vec2 to) {
        const Strip s = strip();
        h.drag(s.centres.at(from), to, 4);
        h.frames_until_idle(body());
    }
};

TEST(ChainEditor, DraggingAChipWritesTheNewOrderOnce) {
    ChainRig rig("mastering");
    const Strip before = rig.strip();
    ASSERT_EQ(before.labels, (std::vector<std::string>{"EQ", "MB-Comp", "Tape", "Wide", "Max", "Limit"}))
;
    rig.params.calls.clear();
    rig.drag(3, before.centres[0]);
    auto many = calls_of(rig.params, "set_many");
    ASSERT_EQ(many.size(), 1u);
    EXPECT_EQ(many[0]->param, "Order of the stages");
    // Entries are stage numbers in their new order: Wide (3) comes first, then EQ (0), MB-Comp
    // (1), Tape (2) and Max (4). The limiter, number 5, is left out because its place is fixed, so
    // five entries describe six chips.
    const std::array<std::size_t, 5> moved{3, 0, 1, 2, 4};
    EXPECT_EQ(many[0]->values, (ParamValues{{"order", dsp::stage_order_to_index(moved)}}));
    const Strip after = rig.strip();
    EXPECT_EQ(after.labels.front(), "Wide");
    EXPECT_EQ(after.labels.back(), "Limit");

    // The limiter does not move; a chip dropped on its own slot writes nothing.
    rig.params.calls.clear();
    rig.drag(5, after.centres[0]);
    // Four units to the right of its own centre still counts as the chip's own slot, so this is a
    // drag without a move.
    rig.drag(1, {after.centres[1].x + 4, after.centres[1].y});
    EXPECT_TRUE(calls_of(rig.params, "set_many").empty());
    EXPECT_EQ(rig.strip().labels, after.labels);
}

TEST(ChainEditor, AReleasePastTheRightEndMovesToTheLastMovablePlace) {
    // `last` is the highest slot a chip can move to. Mastering has six chips with the limiter
    // fixed in slot 5, which leaves 4.
    for (const auto& [id, last] : {std::pair<std::string_view, std::size_t>{"mastering", 4}, {"vocals", 7}}) {
        SCOPED_TRACE(id);
        ChainRig rig(id);
        const Strip before = rig.strip();
        rig.params.calls.clear();
        // The window is 1200 wide, so a release at x 1190 is near its right edge. It must land in
        // the last movable slot and neither be dropped nor displace the fixed chip.
        rig.drag(0, {1190, before.centres[0].y});
        const auto many = calls_of(rig.params, "set_many");
        ASSERT_EQ(many.size(), 1u);
        std::vector<std::size_t> moved;
        // Builds the expected order: the first chip goes behind all the other movable ones, and
        // those each step one place forward. For mastering this gives 1, 2, 3, 4, 0.
        for (std::size_t i = 1; i <= last; ++i) {
            moved.push_back(i);
        }
        moved.push_back(0);
        EXPECT_FLOAT_EQ(many[0]->values.at(0).second, dsp::stage_order_to_index(moved));
        EXPECT_EQ(rig.strip().labels.at(last), before.labels[0]);
    }
}

TEST(ChainEditor, AChipOpensItsStageWhoseEditorWritesTheChainsDottedNames) {
    ChainRig rig("vocals");
    const Strip s = rig.strip();
    rig.h.click(s.centres[1]);
    rig.h.frames_until_idle(rig.body());
    ASSERT_EQ(rig.state.chain_view.open_stage, std::optional<std::string>("eq"));
    rig.params.calls.clear();
    // One frame with the stage open is enough, since painting its controls reads their values. A
    // single read whose name begins with "eq." shows that the stage's editor goes through the
    // chain's access.
    rig.h.frame(rig.body());
    bool dotted = false;
    for (const auto& c : calls_of(rig.params, "get")) {
        dotted = dotted || c->param.rfind("eq.", 0) == 0;
    }
    EXPECT_TRUE(dotted);
    ASSERT_EQ(rig.state.chain_view.stage_states.size(), 1u);
    // The address is kept so that the end of the test can tell the same state object from a new
    // one with equal contents.
    EditorState* kept = rig.state.chain_view.stage_states[0].second.get();
    // Home through the title bar, then back: the stage keeps its state.
    const PaintRecording rec = rig.h.record(rig.body());
    // If no text matches, the point stays at the origin and the click misses the title. The stage
    // then stays open and the check on open_stage fails.
    Vec2 title{};
    for (const Shape& shape : rec) {
        if (shape.kind == Shape::Kind::Text && shape.text.find("Kesto-Vocals") != std::string::npos) {
            title = shape.rect.center();
        }
    }
    rig.h.click(title);
    rig.h.frames_until_idle(rig.body());
    EXPECT_FALSE(rig.state.chain_view.open_stage);
    // The centres measured at the start are used again, which works because going home puts the
    // strip back where it was.
    rig.h.click(s.centres[1]);
    rig.h.frames_until_idle(rig.body());
    EXPECT_EQ(rig.state.chain_view.stage_states.at(0).second.get(), kept);
}

// The time passed in decides when a sample is taken, not the number of calls. Six seconds give 6 *
// 15 = 90 entries at 60 and at 240 frames a second alike.
TEST(ChainEditor, HistoriesSampleFifteenTimesASecondWhateverTheFrameRate) {
    const dsp::ProcessorDescriptor& vocals = *dsp::find_descriptor("vocals");
    for (const int rate : {60, 240}) {
        SCOPED_TRACE(rate);
        ChainEditorState state;
        // The single reading of -10 must not turn up in either history: loudness stays at its
        // floor of -120 and pitch at 0.
        const std::vector<float> one{-10.0f};
        for (int k = 1; k <= 6 * rate; ++k) {
            sample_chain_histories(state, vocals, one, k / static_cast<double>(rate));
        }
        EXPECT_EQ(state.loudness_history.size(), 90u);
        EXPECT_EQ(state.loudness_history.back(), (std::pair<float, float>{-120.0f, -120.0f}));
        EXPECT_EQ(state.pitch_history.back(), 0.0f);
        // At 12 seconds the history holds 12 * 15 = 180 entries and is full. Two more seconds
        // would bring it to 210 if the oldest entries were not dropped.
        for (int k = 6 * rate + 1; k <= 14 * rate; ++k) {
            sample_chain_histories(state, vocals, one, k / static_cast<double>(rate));
            if (k == 12 * rate) {
                EXPECT_EQ(state.loudness_history.size(), 180u);
            }
        }
        EXPECT_EQ(state.loudness_history.size(), 180u);
        EXPECT_EQ(state.pitch_history.size(), 180u);
    }
    // The editor samples on the toolkit's clock.
    ChainRig rig("mastering");
    // A step of half a second is far longer than a fifteenth, yet each frame adds just one entry.
    // Four frames give 4 entries and not 30, so gaps are not filled in.
    rig.h.time_step(0.5f);
    for (int i = 0; i < 4; ++i) {
        rig.h.frame(rig.body());
    }
    EXPECT_EQ(rig.state.chain_view.loudness_history.size(), 4u);
    EXPECT_TRUE(rig.state.chain_view.pitch_history.empty());
}

// What the first chain editor drawn in a fresh process makes of the
// screenshot variable: 1 when it opened the de-esser, 2 when it kept home.
int first_editors_view(const char* first_chain) {
    setenv("ORVELLA_SCREENSHOT_DETAIL", "deesser", 1);
    ChainRig first(first_chain);
    first.h.frame(first.body());
    ChainRig vocals("vocals");
    vocals.h.frame(vocals.body());
    if (vocals.state.chain_view.open_stage && std::string_view(first_chain) != "vocals") {
        return 3;  // a later editor was affected
    }
    return first.state.chain_view.open_stage == std::optional<std::string>("deesser") ? 1
           : first.state.chain_view.open_stage                                       ? 4
                                                                                      : 2;
}

TEST(ChainEditorDeathTest, TheScreenshotVariableOpensAStageInTheFirstEditorOnly) {
    // The threadsafe style starts the test program afresh for each child. A plain fork would
    // inherit the memory of this process, where earlier tests have already drawn chain editors.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(first_editors_view("vocals")), ::testing::ExitedWithCode(1), "");
    // Mastering has no de-esser, so its editor stays home. It still uses up the variable: the
    // vocal editor drawn next must stay home too, or the code would be 3.
    EXPECT_EXIT(std::exit(first_editors_view("mastering")), ::testing::ExitedWithCode(2), "");
}

TEST(ChainMeters, SpectraSmoothHoldFallsAndTheTargetApproachesItsPlace) {
    ChainEditorState state;
    // Even without any readings the first call must create all 128 bands at the floor of -96, so
    // that later code can index them.
    smooth_chain_spectrum(state, {}, false, 0);
    ASSERT_EQ(state.spectrum.size(), 128u);
    for (const auto& e : state.spectrum) {
        EXPECT_EQ(e, (std::array<float, 3>{-96, -96, -96}));
    }
    state.target_offset = 0.0f;
    state.spectrum[10][2] = -50.0f;
    std::vector<float> silent(263, -96.0f);
    smooth_chain_spectrum(state, silent, false, 0);
    // Each call covers 8 % of the remaining way. From 0 toward -40 the first step gives -3.2 and
    // the second -3.2 - 36.8 * 0.08 = -6.144. The held peak falls by a fixed 0.25 a call instead,
    // from -50 to -50.25 and then -50.5.
    EXPECT_FLOAT_EQ(state.target_offset, -40.0f * 0.08f);
    EXPECT_FLOAT_EQ(state.spectrum[10][2], -50.25f);
    smooth_chain_spectrum(state, silent, false, 0);
    EXPECT_FLOAT_EQ(state.target_offset, -3.2f + (-40.0f + 3.2f) * 0.08f);
    EXPECT_FLOAT_EQ(state.spectrum[10][2], -50.5f);

    // A loud output draws the target toward its middle band's level.
    std::vector<float> loud(263, -20.0f);
    // The calls are repeated until the smoothing has settled. At 8 % a call, 200 calls leave less
    // than a millionth of the first distance, which is why the band can be compared with -20
    // itself.
    for (int i = 0; i < 200; ++i) {
        smooth_chain_spectrum(state, loud, true, 0);
    }
    EXPECT_FLOAT_EQ(state.spectrum[64][0], -20.0f);
    EXPECT_GT(state.target_offset, -25.0f);
}

TEST(ChainMeters, ReadoutsTargetsAndTheirColours) {
    // The nearest whole note is named and the rest is given in cents. 69.12 is A4 (69) plus 12
    // cents, while 60.6 rounds up to C#4 (61) and so reads 40 cents flat.
    EXPECT_EQ(pitch_reading(69.12f), (std::pair<std::string, std::string>{"A4", "+12 ct"}));
    EXPECT_EQ(pitch_reading(60.6f), (std::pair<std::string, std::string>{"C#4", "-40 ct"}));
    EXPECT_EQ(loudness_colour(-14.5f, -14.0f), Rgba::rgb(86, 196, 110));
    // The distance from the target picks the colour: 0.5 below is green, 1.5 below is yellow, and
    // 1.1 above is red.
    EXPECT_EQ(loudness_colour(-15.5f, -14.0f), Rgba::rgb(232, 200, 64));
    EXPECT_EQ(loudness_colour(-12.9f, -14.0f), Rgba::rgb(232, 72, 72));
    EXPECT_EQ(choice_index(-1.0f, 6), 0);
    // The value is rounded to the nearest choice and then kept between 0 and the second argument.
    // That argument is the last valid index and not the count, as 9.0 gives 6.
    EXPECT_EQ(choice_index(2.5f, 6), 3);
    EXPECT_EQ(choice_index(9.0f, 6), 6);
    EXPECT_FLOAT_EQ(loudness_target(3), -7.0f);
    EXPECT_FLOAT_EQ(target_tone_curve(false, 0, 2000.0f), -4.5f);
    EXPECT_FLOAT_EQ(target_tone_curve(false, 7, 2000.0f), -4.5f);
}

TEST(ChainMeters, AReductionBarFillsOnlyWithAReduction) {
    // The compression and de-essing bars of the vocal card read -120 dB from
    // a stage that measured nothing; they must not show a full bar for it.
    struct Case {
        float db, fill;
    };
    // The fill is the reduction divided by 12 dB and capped at 1, so -3 gives 0.25 and -40 gives
    // 1. From -100 down the value counts as no reading and the bar is empty, though -99 still
    // fills it. Positive values and NaN give an empty bar too.
    const Case cases[] = {{0.0f, 0.0f},     {0.5f, 0.0f},  {-3.0f, 0.25f},  {-12.0f, 1.0f},
                          {-40.0f, 1.0f},   {-99.0f, 1.0f}, {-100.0f, 0.0f}, {-120.0f, 0.0f},
                          {std::nanf(""), 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db);
        EXPECT_FLOAT_EQ(reduction_fill(c.db), c.fill);
    }
}

TEST(ChainMeters, TheClubTargetLineSitsTwentyNineThirtySixthsUp) {
    ChainRig rig("mastering");
    rig.params.values["target"] = 3.0f;
    const PaintRecording rec = rig.h.record(rig.body());
    // The dashes of the target line: white at 70 %, 1.2 wide.
    std::optional<float> y;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Line && s.stroke.color == Rgba::white_alpha(179) && s.stroke.width == 1.2f) {
            // The dashes of a level line share one height, so it does not matter that the last
            // match wins.
            y = s.points.at(0).y;
        }
    }
    ASSERT_TRUE(y);
    // The history graph: the card's lower third, from its split to 10 above its bottom.
    const Shape* label = nullptr;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text && s.text == "Loudness, last seconds") {
            label = &s;
        }
    }
    ASSERT_NE(label, nullptr);
    // The graph is found through its caption, whose box starts 4 below the graph's top. The
    // comparison with `top` further down is exact, so moving the caption inside the card means
    // changing this 4 as well.
    const float top = label->rect.min.y - 4;
    const std::string text = "Target -7 LUFS";
    bool captioned = false;
    for (const Shape& s : rec) {
        captioned = captioned || (s.kind == Shape::Kind::Text && s.text == text);
    }
    EXPECT_TRUE(captioned);
    EXPECT_GT(*y, top);
    int graphs = 0;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.rounding == 6.0f && s.rect.min.y == top) {
            ++graphs;
            // y grows downward, so the height above the bottom is max.y - y. The fraction fits a
            // scale from -36 at the bottom to 0 at the top: (-7 + 36) / 36 = 29/36.
            EXPECT_NEAR(s.rect.max.y - *y, s.rect.height() * 29.0f / 36.0f, 0.01f);
        }
    }
    // The check on the height sits inside the loop and would pass unnoticed if no rectangle
    // matched; the count makes sure it ran exactly once.
    EXPECT_EQ(graphs, 1);
}

} // namespace
} // namespace orvella::editors
