// The chain editor's stage adapter over the parameter host of a real vocal
// chain insert: the values a stage's editor sees, what its writes store in
// the project and which undo steps they make.

#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "support/document_fixture.hpp"

#include "orvella/dsp/chain_params.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/effects/chain/chain_assistant.hpp"
#include "orvella/editors/effects/chain/chain_editor.hpp"
#include "orvella/editors/effects/chain/chain_panels.hpp"
#include "orvella/editors/effects/chain/stage_params.hpp"
#include "orvella/editors/effects/editor_state.hpp"
#include "orvella/editors/effects/effect_editor.hpp"
#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace orvella::ui {
namespace {

const ChainOwner k_track = ChainOwner::track(1);
constexpr std::uint64_t k_chain = 10;

struct VocalChainRig {
    test::Rig rig;
    std::optional<Document> doc;

    VocalChainRig() {
        Project p = Project::create("Vocals", 48000);
        Track track;
        track.id = 1;
        track.inserts.push_back(Insert{ .id = k_chain, .effect = "vocals", .params = { { "tone", 80.0f }, { "eq.b14_gain", 3.0f } } });
        p.tracks.emplace_back(std::move(track));
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
    }
    InsertParamHost host() { return *InsertParamHost::of(*doc, k_track, k_chain); }
    float stored(const std::string& name) const { return doc->project().insert(k_track, k_chain)->params.at(name); }
};

TEST(ChainInsertEditor, AStageSeesEffectiveValuesAndStoresWithinItsRange) {
    VocalChainRig c;
    const dsp::ProcessorDescriptor& eq = *dsp::find_descriptor("eq");
    const dsp::ParamSpec* gain = nullptr;
    for (const dsp::ParamSpec& p : eq.params)
        if (p.id == "b14_gain")
            gain = &p;
    ASSERT_NE(gain, nullptr);
    InsertParamHost host = c.host();
    editors::StageParams stage(host, eq);
    const float effective = dsp::chain_param_effective("vocals", "eq.b14_gain", stage.own_values(), 3.0f);
    EXPECT_NE(effective, 3.0f);
    EXPECT_FLOAT_EQ(stage.get("b14_gain"), std::clamp(effective, gain->min, gain->max));
    EXPECT_EQ(stage.get("nonsense"), 0.0f);  // the host answers 0 for a name it lacks

    // A value at the top of the range needs a stored form past it: the limit is stored.
    editors::Response done;
    done.changed = true;
    const std::size_t before = c.doc->history.undo_stack.size();
    stage.set("b14_gain", gain->max, done);
    EXPECT_FLOAT_EQ(c.stored("eq.b14_gain"), gain->max);
    ASSERT_EQ(c.doc->history.undo_stack.size(), before + 1);
    c.doc->history.undo();
    EXPECT_FLOAT_EQ(c.stored("eq.b14_gain"), 3.0f);

    // An empty list is no step at all.
    InsertParamHost again = c.host();
    editors::StageParams stage2(again, eq);
    stage2.set_many("Nothing", {});
    EXPECT_EQ(c.doc->history.undo_stack.size(), before);
}

TEST(ChainInsertEditor, TheOpenStageViewDrawsTheStagesEditorOverTheChain) {
    VocalChainRig c;
    const dsp::ProcessorDescriptor& chain = *dsp::find_descriptor("vocals");
    std::size_t stage_meters = 0;
    for (const std::string_view s : editors::chain_stages("vocals"))
        stage_meters += dsp::find_descriptor(s)->meters.size();
    EXPECT_EQ(chain.meters.size(), 263u + stage_meters);
    const std::vector<float> meters(chain.meters.size(), -30.0f);
    EXPECT_EQ(editors::stage_meters(chain, "eq", meters).size(), dsp::find_descriptor("eq")->meters.size());
    EXPECT_TRUE(editors::stage_meters(chain, "eq", std::vector<float>(10, 0.0f)).empty());

    editors::testing::Harness harness({ 1100, 820 });
    editors::EditorState state;
    const auto body = [&](editors::Ui& ui) {
        InsertParamHost host = c.host();
        editors::effect_editor(ui, host, meters, state);
    };
    // The process's first chain editor settles the screenshot stage (none here).
    harness.frame(body);
    state.chain_view.open_stage = "eq";
    const editors::PaintRecording rec = harness.record(body);
    bool back_arrow = false;
    for (const editors::Shape& s : rec)
        back_arrow = back_arrow || s.text.rfind("\xE2\x86\x90", 0) == 0;
    EXPECT_TRUE(back_arrow);
    ASSERT_EQ(state.chain_view.stage_states.size(), 1u);
    EXPECT_EQ(state.chain_view.stage_states[0].first, "eq");
}

// The mastering chain's target pick and the assistant over a real insert:
// each makes one undo step with its label, and undo takes all of it back.
TEST(ChainInsertEditor, ATargetPickAndTheAssistantAreOneUndoStepEach) {
    test::Rig rig;
    Project p = Project::create("Master", 48000);
    Track track;
    track.id = 1;
    track.inserts.push_back(Insert{ .id = k_chain, .effect = "mastering", .params = { { "loudness", 4.0f } } });
    p.tracks.emplace_back(std::move(track));
    p.next_id = 100;
    Document doc = Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    const auto stored = [&](const std::string& name) { return doc.project().insert(k_track, k_chain)->params.at(name); };

    editors::AssistantState assistant;
    {
        InsertParamHost host = *InsertParamHost::of(doc, k_track, k_chain);
        editors::pick_target(host, assistant, 3, 0.0);
    }
    ASSERT_EQ(doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Target");
    EXPECT_EQ(stored("target"), 3.0f);
    EXPECT_EQ(stored("loudness"), 11.0f);
    EXPECT_EQ(stored("maximizer.ceiling"), -0.3f);
    EXPECT_EQ(assistant.state, editors::AssistantState::loudness_pass);

    // A listening with Follow on: one step "Assistant" with its proposals.
    doc.history.undo();
    EXPECT_EQ(stored("loudness"), 4.0f);
    std::vector<float> meters(dsp::find_descriptor("mastering")->meters.size(), -20.0f);
    editors::assistant_start(assistant, 0.0);
    {
        InsertParamHost host = *InsertParamHost::of(doc, k_track, k_chain);
        host.set_many("Follow", { { "follow", 1.0f } });
    }
    const std::size_t before = doc.history.undo_stack.size();
    for (int k = 1; k <= 128; ++k) {
        InsertParamHost host = *InsertParamHost::of(doc, k_track, k_chain);
        editors::assistant_step(host, meters, assistant, false, k * 0.0625);
    }
    EXPECT_EQ(assistant.state, editors::AssistantState::result);
    ASSERT_EQ(doc.history.undo_stack.size(), before + 1);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Assistant");
    EXPECT_EQ(stored("width"), assistant.assistant_values[2].second);
}

} // namespace
} // namespace orvella::ui
