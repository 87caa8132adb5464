// The drum trigger's host over scripted meters in the headless harness:
// the drum its `kind` gives, the histories it keeps for the hit display
// (hits only when the count moves, 4.2 seconds kept) and the frames it asks
// for; and the eight factory presets as every preset list reads them.

#include "effect_windows/trigger/trigger_host.hpp"

#include "support/document_fixture.hpp"

#include "orvella/editors/presets/preset_lookups.hpp"
#include "orvella/editors/text/interface_language.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/effect_windows/trigger_presets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace orvella::ui::trigger {
namespace {

// One trigger on track 1, drawn through the harness without a window. A test sets `meters` and
// calls frame(); the state carries the histories from one frame to the next.
struct HostRig {
    test::Rig rig;
    std::optional<Document> doc;
    editors::testing::Harness harness{ { 1000, 900 } };
    TriggerEditorState state;
    std::vector<float> meters;

    explicit HostRig(std::map<std::string, float> params = {}) {
        Project p = Project::create("Trigger", 48000);
        Track t;
        t.id = 1;
        t.inserts.push_back(Insert{ .id = 10, .effect = "trigger", .params = std::move(params) });
        p.tracks.emplace_back(std::move(t));
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        // A slot without a list file, so the sounds that the machine's user has saved cannot
        // change a result.
        state.own_sounds = TriggerSoundsSlot(std::nullopt);
    }
    InsertParamHost host() { return *InsertParamHost::of(*doc, ChainOwner::track(1), 10); }
    void frame() {
        harness.frame([&](editors::Ui& ui) {
            InsertParamHost h = host();
            trigger_editor_host(ui, h, meters, state, nullptr);
        });
    }
};

TEST(TriggerHost, TheKindRoundsHalvesUpToTheSnare) {
    struct Case {
        float kind;
        std::size_t drum;
    };
    // 0.5 is the case that tells halves up from halves to even, which would give the kick. Values
    // outside the two drums are held at the nearest one: -3 is the kick and 7 the snare.
    for (const Case c : { Case{ 0.4f, 0 }, Case{ 0.5f, 1 }, Case{ 0.6f, 1 }, Case{ -3.0f, 0 }, Case{ 7.0f, 1 } }) {
        SCOPED_TRACE(c.kind);
        HostRig r({ { "kind", c.kind } });
        EXPECT_EQ(trigger_host_kind(r.host()), c.drum);
    }
}

TEST(TriggerHost, HitsAreRecordedWhenTheCountMovesAndAgeOut) {
    TriggerEditorState s;
    // The four meters are, in order, input level, detection level, hit count and velocity; the
    // last argument is the time in seconds.
    record_trigger_meters(s, std::vector<float>{ 0.5f, 0.25f, 3.0f, 0.8f }, 10.0);
    EXPECT_TRUE(s.hit_history.empty()) << "the first frame has no count to compare";
    ASSERT_EQ(s.level_history.size(), 1u);
    EXPECT_EQ(s.level_history[0].detection, 0.25f);
    EXPECT_EQ(s.level_history[0].input, 0.5f);
    record_trigger_meters(s, std::vector<float>{ 0.5f, 0.25f, 3.0f, 0.8f }, 10.02);
    EXPECT_TRUE(s.hit_history.empty()) << "the same count is no hit";
    // The count going from 3 to 4 is what makes a hit, and its velocity comes from the fourth
    // meter of the same call.
    record_trigger_meters(s, std::vector<float>{ 0.5f, 0.25f, 4.0f, 0.7f }, 10.04);
    ASSERT_EQ(s.hit_history.size(), 1u);
    EXPECT_EQ(s.hit_history[0].velocity, 0.7f);

    // Without the velocity a count cannot become a hit, so the 9 is ignored, yet the two levels
    // are still stored. That is the fourth level entry, after 10.0, 10.02 and 10.04.
    record_trigger_meters(s, std::vector<float>{ 0.1f, 0.1f, 9.0f }, 10.06);
    EXPECT_EQ(s.last_hit_count, 4.0f) << "three meters leave the count alone";
    record_trigger_meters(s, std::vector<float>{ 0.1f }, 10.08);
    EXPECT_EQ(s.level_history.size(), 4u) << "one meter adds nothing";

    // A minute of frames at 60 per second, far beyond the 4.2 seconds kept. The count stays at 4,
    // so no hit is added while the old one ages out.
    double t = 10.1;
    for (int i = 0; i < 60 * 60; ++i, t += 1.0 / 60.0)
        record_trigger_meters(s, std::vector<float>{ 0.1f, 0.1f, 4.0f, 0.0f }, t);
    EXPECT_TRUE(s.hit_history.empty());
    ASSERT_FALSE(s.level_history.empty());
    // The loop has already moved t one frame past the last record, hence the subtraction. The
    // lower bound allows three frames of slack, 0.05 seconds, and shows that entries are not
    // dropped too early.
    EXPECT_LE(t - 1.0 / 60.0 - s.level_history.front().time, 4.2);
    EXPECT_GT(t - 1.0 / 60.0 - s.level_history.front().time, 4.15);
}

TEST(TriggerHost, EveryFrameAsksForTheNext) {
    HostRig r;
    // The same meters in each frame: the repaint is asked for without a new hit or a changed
    // level.
    r.meters = { 0.5f, 0.5f, 1.0f, 1.0f };
    for (int i = 0; i < 3; ++i) {
        r.frame();
        EXPECT_TRUE(r.harness.ui().repaint_wanted());
    }
    EXPECT_EQ(r.state.level_history.size(), 3u);
}

TEST(TriggerPresets, EightFactoryPresetsKicksFirst) {
    // The registration is shared by the whole process, so the end of the test takes it back by
    // registering null.
    ASSERT_TRUE(editors::register_instrument_presets("trigger", drum_trigger_presets));
    const auto table = editors::factory_preset_table("trigger");
    ASSERT_EQ(table.size(), 8u);
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].first.rfind(i < 4 ? "Kick: " : "Snare: ", 0), 0u) << table[i].first;
    const auto replace = std::find_if(table.begin(), table.end(), [](const auto& e) { return e.first == "Kick: Replace"; });
    ASSERT_NE(replace, table.end());

    // The trigger starts as a snare with values the preset does not name, so the preset has to
    // switch the drum and leave "snare" and "decay" alone.
    HostRig r({ { "kind", 1.0f }, { "snare", 4.0f }, { "decay", 70.0f } });
    // A copy of the whole map, taken before the preset is applied.
    const auto before = r.doc->project().insert(ChainOwner::track(1), 10)->params;
    editors::ParamValues values(replace->second.begin(), replace->second.end());
    r.host().set_many("Kick: Replace", values);
    auto expected = before;
    // The preset's values are laid over the old ones and the maps compared whole, so a parameter
    // that is lost or added shows as well as a wrong one.
    for (const auto& [id, value] : std::map<std::string, float>{ { "kind", 0 }, { "kick", 2 }, { "amount", 100 }, { "room", 25 } })
        expected[id] = value;
    EXPECT_EQ(r.doc->project().insert(ChainOwner::track(1), 10)->params, expected) << "nothing else changes";

    // The language is global too. It goes back to English before the checks, so that a failing
    // ASSERT cannot leave French behind for other tests.
    editors::set_language(editors::InterfaceLanguage::French);
    const auto french = drum_trigger_presets();
    editors::set_language(editors::InterfaceLanguage::English);
    ASSERT_EQ(french.size(), 8u);
    EXPECT_EQ(french[1].name, "Grosse caisse : remplacer");
    // The language changes the names; the values stay the same.
    EXPECT_EQ(french[1].params, replace->second);
    editors::register_instrument_presets("trigger", nullptr);
}

} // namespace
} // namespace orvella::ui::trigger
