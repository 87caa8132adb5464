/*
 * Drives the chain's home panels the way a user would, by clicking on painted words, and checks
 * which parameter writes follow. PanelRig paints a frame, looks up the text, clicks its centre and
 * runs frames until the editor is idle. The tests then read the logged set_many calls, each of
 * which stands for one step with a label, along with the editor's state. Values put straight into
 * the fake before a frame serve as the starting point.
 */
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/chain/chain_editor.hpp>
#include <orvella/editors/effects/chain/chain_panels.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/presets/chain_presets.hpp>
#include <orvella/editors/presets/factory_presets.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;

// The chain editor in a window of its own, over a logging access holding
// the chain's defaults.
struct PanelRig {
    explicit PanelRig(std::string_view id)
        : h(testing::themed_harness(true, {1300, 900})), params(testing::registry_access(id)) {}
    Harness h;
    ProcessorFake params;
    EditorState state;
    Harness::Body body() {
        return [this](Ui& ui) { effect_editor(ui, params, {}, state); };
    }
    // The centre of the first text painted exactly as `text`.
    std::optional<Vec2> find(std::string_view text) {
        // Every search paints a new frame, so it sees values changed since the last one. That
        // frame's own parameter calls land in the log too, which is why the tests count only the
        // operations they care about.
        const PaintRecording rec = h.record(body());
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Text && s.text == text) {
                return s.rect.center();
            }
        }
        return std::nullopt;
    }
    bool shows(std::string_view text) { return find(text).has_value(); }
    void click(std::string_view text) {
        const std::optional<Vec2> at = find(text);
        // A failed ASSERT leaves only this function, not the test that called it. The test goes on
        // and its later checks fail as well, so the first message is the one to read.
        ASSERT_TRUE(at) << "no " << text;
        h.click(*at);
        h.frames_until_idle(body());
    }
    // Returns copies, so a result stays usable after the log has been cleared or has grown.
    std::vector<testing::FakeParamAccess::Call> steps() const {
        std::vector<testing::FakeParamAccess::Call> out;
        for (const auto& c : params.calls) {
            if (c.op == "set_many") {
                out.push_back(c);
            }
        }
        return out;
    }
};

TEST(ChainPanels, PickingClubMovesTheLoudnessByTheTargetsAndStartsThePass) {
    PanelRig rig("mastering");
    rig.params.values["loudness"] = 4.0f;
    // The name of the current target is also what opens the list, so this click only makes the
    // other names visible. The log is cleared afterwards so that only the pick itself is counted.
    rig.click("Streaming \xC2\xB7 -14 LUFS");
    rig.params.calls.clear();
    rig.click("Club \xC2\xB7 -7 LUFS");
    const auto steps = rig.steps();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].param, "Target");
    ParamValues expected = mastering_target_settings(3);
    // The target rises from -14 to -7, which is 7 dB, so the loudness goes from 4 to 11. It must
    // come after the target's own settings, since the lists are compared in order.
    expected.emplace_back("loudness", 11.0f);
    EXPECT_EQ(steps[0].values, expected);
    EXPECT_EQ(rig.state.chain_view.assistant.state, AssistantState::loudness_pass);
    EXPECT_TRUE(rig.shows("Bringing the loudness to the target\xE2\x80\xA6"));
}

// Calls pick_target directly, without a window, to cover the cases where the loudness is left
// alone or limited.
TEST(ChainPanels, TheTargetRuleKeepsFollowPreMasterAndItsLimits) {
    struct Case {
        float follow;
        float loudness;
        int from;
        int to;
        std::optional<float> written;  // the loudness the rule adds
    };
    // In order: with follow on, the loudness is not written; 15 plus the 7 dB between the targets
    // would be 22 and is held at 18; the pre-master target adds no loudness; and picking the
    // current target writes nothing at all.
    for (const Case c : {Case{1, 4, 0, 3, std::nullopt}, Case{0, 15, 0, 3, 18.0f}, Case{0, 4, 0, 6, std::nullopt},
                         Case{0, 4, 3, 3, std::nullopt}}) {
        SCOPED_TRACE(c.to);
        ProcessorFake params = testing::registry_access("mastering");
        params.values["follow"] = c.follow;
        params.values["loudness"] = c.loudness;
        params.values["target"] = static_cast<float>(c.from);
        AssistantState assistant;
        pick_target(params, assistant, c.to, 1.0);
        std::vector<ParamValues> steps;
        for (const auto& call : params.calls) {
            if (call.op == "set_many") {
                steps.push_back(call.values);
            }
        }
        // This row has no step to look at, so the loop moves on before steps[0] is read.
        if (c.from == c.to) {
            EXPECT_TRUE(steps.empty());
            continue;
        }
        ASSERT_EQ(steps.size(), 1u);
        const ParamValues settings = mastering_target_settings(static_cast<unsigned>(c.to));
        // The loudness pass starts just when a loudness was written. Otherwise the step holds the
        // target's settings alone and the assistant stays idle.
        if (c.written) {
            ASSERT_EQ(steps[0].size(), settings.size() + 1);
            EXPECT_EQ(steps[0].back(), (std::pair<std::string, float>{"loudness", *c.written}));
            EXPECT_EQ(assistant.state, AssistantState::loudness_pass);
        } else {
            EXPECT_EQ(steps[0], settings);
            EXPECT_EQ(assistant.state, AssistantState::idle);
        }
    }
    EXPECT_EQ(target_label(5), "TV, radio \xC2\xB7 -23 LUFS");
    EXPECT_EQ(target_label(6), "Pre-master");
    EXPECT_EQ(target_label(0), "Streaming \xC2\xB7 -14 LUFS");
}

TEST(ChainPanels, AChoiceWritesItsSettingsUnderItsNameOnlyWhenItChanges) {
    PanelRig vocals("vocals");
    vocals.h.frame(vocals.body());
    vocals.params.calls.clear();
    // Singing and Plate are already chosen in the chain's defaults, so clicking them must not
    // leave a step that changes nothing.
    vocals.click("Singing");
    vocals.click("Plate");  // the default space type
    EXPECT_TRUE(vocals.steps().empty());
    vocals.click("Spoken");
    ASSERT_EQ(vocals.steps().size(), 1u);
    // The step carries the words of the clicked choice as its label. Spoken is voice number 2, as
    // Punchy below is style number 3.
    EXPECT_EQ(vocals.steps()[0].param, "Spoken");
    EXPECT_EQ(vocals.steps()[0].values, vocal_voice_settings(2));

    PanelRig master("mastering");
    master.h.frame(master.body());
    master.params.calls.clear();
    master.click("Clean");
    EXPECT_TRUE(master.steps().empty());
    master.click("Punchy");
    ASSERT_EQ(master.steps().size(), 1u);
    EXPECT_EQ(master.steps()[0].param, "Punchy");
    EXPECT_EQ(master.steps()[0].values, mastering_style_settings(3));
}

// Comparing is a passing state, so it must go through set_live and leave no step behind.
TEST(ChainPanels, CompareIsOnlyALiveValueAndTheWindowsEndReleasesIt) {
    PanelRig rig("mastering");
    rig.click("\xE2\x87\x84 Before, same loudness");
    ASSERT_TRUE(rig.state.chain_view.compare_on);
    std::vector<testing::FakeParamAccess::Call> live;
    for (const auto& c : rig.params.calls) {
        if (c.op == "set_live") {
            live.push_back(c);
        }
    }
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].param, "compare");
    EXPECT_TRUE(live[0].changed);
    EXPECT_EQ(live[0].value, 1.0f);
    EXPECT_TRUE(rig.steps().empty());
    rig.params.calls.clear();
    // No frame is painted between clearing the log and this call, so the one entry has to be the
    // release: a set_live value is let go by a call with changed false.
    rig.state.end_live_values(rig.params);
    ASSERT_EQ(rig.params.calls.size(), 1u);
    EXPECT_EQ(rig.params.calls[0].param, "compare");
    EXPECT_FALSE(rig.params.calls[0].changed);
    EXPECT_FALSE(rig.state.chain_view.compare_on);
}

TEST(ChainPanels, TheAssistantBoxOffersOnceThenListens) {
    PanelRig rig("vocals");
    EXPECT_TRUE(rig.shows("New here? Play the loudest passage and let the assistant set the knobs for this sound."));
    // Declining counts as an answer: it stores assisted as 1 in one labelled step, and from then
    // on the box shows its plain text without the Later button.
    rig.click("Later");
    ASSERT_EQ(rig.steps().size(), 1u);
    EXPECT_EQ(rig.steps()[0].param, "Assistant");
    EXPECT_EQ(rig.steps()[0].values, (ParamValues{{"assisted", 1.0f}}));
    EXPECT_TRUE(rig.shows("The assistant listens to the loudest passage and sets the knobs for it."));
    EXPECT_FALSE(rig.shows("Later"));
    rig.click("\xE2\x9C\xA6  Listen and set");
    EXPECT_EQ(rig.state.chain_view.assistant.state, AssistantState::listening);
    // The log is not cleared in this test, so the count still includes the step from Later. It
    // would be 2 if starting to listen stored the mark again.
    EXPECT_EQ(rig.steps().size(), 1u) << "already offered: no second mark";
    EXPECT_TRUE(rig.shows("Play the loudest passage of the song: the assistant listens to it"));
    // While the assistant listens, the button that started it reads Stop, and clicking it returns
    // the state to idle.
    rig.click("\xE2\x9C\xA6  Stop");
    EXPECT_EQ(rig.state.chain_view.assistant.state, AssistantState::idle);
}

TEST(ChainPanels, KnobCardsShowTheirValuesAndLinksOpenStages) {
    PanelRig rig("mastering");
    rig.params.values["tone"] = -20.0f;
    rig.params.values["sub"] = 25.0f;
    // The values are set before the first frame and appear as formatted text. A tone of -20
    // becomes "Warmer 20": the word carries the direction and the number loses its sign.
    for (const char* text : {"TONE", "GLUE", "LOUDNESS", "Warmer 20", "+2.5", "100 %", "+4.0 dB", "5.0"}) {
        EXPECT_TRUE(rig.shows(text)) << text;
    }
    rig.params.values["follow"] = 1.0f;
    EXPECT_TRUE(rig.shows("Following the target"));
    rig.click("Tape \xE2\x86\x97");
    EXPECT_EQ(rig.state.chain_view.open_stage, std::optional<std::string>("tape"));

    PanelRig vocals("vocals");
    EXPECT_TRUE(vocals.shows("Saturation 0.0"));
    vocals.click("Drive \xE2\x86\x97");
    EXPECT_EQ(vocals.state.chain_view.open_stage, std::optional<std::string>("drive"));
    EXPECT_TRUE(vocals.shows("The Saturation knob acts around these settings"));
}

TEST(ChainPanels, StagePresetsListDefaultFirstAndAPickIsOneStepNamedAfterIt) {
    PanelRig rig("vocals");
    rig.h.frame(rig.body());  // the process's first chain editor settles the screenshot stage
    // The stage is opened through the state and not by a click, which works because the editor
    // reads open_stage when it paints the next frame.
    rig.state.chain_view.open_stage = "drive";
    rig.click("Stage presets");
    const std::vector<Preset> presets = default_preset("drive");
    // The test uses presets[1] by index, so a stage with fewer than two presets has to stop it
    // here.
    ASSERT_GE(presets.size(), 2u);
    // Both searches run while the list is open, since painting a frame does not close it. The
    // smaller y is the higher entry, so Default has to come out above the second preset.
    const std::optional<Vec2> first = rig.find("Default");
    const std::optional<Vec2> second = rig.find(presets[1].name);
    ASSERT_TRUE(first && second);
    EXPECT_LT(first->y, second->y);
    rig.params.calls.clear();
    rig.click(presets[1].name);
    const auto steps = rig.steps();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].param, presets[1].name);
    // The preset's values are expected in the form that stage_params_from_preset gives them for
    // this stage, written in one step that bears the preset's name.
    EXPECT_EQ(steps[0].values, stage_params_from_preset("drive", presets[1]));

    // The hint depends on the stage: the equaliser of the mastering chain names the TONE knob,
    // where the drive of the vocal chain names Saturation.
    PanelRig eq("mastering");
    eq.h.frame(eq.body());
    eq.state.chain_view.open_stage = "eq";
    EXPECT_TRUE(eq.shows("The TONE knob acts around these settings"));
}

} // namespace
} // namespace orvella::editors
