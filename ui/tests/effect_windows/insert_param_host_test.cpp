// The parameter host of an "eq" insert on a track of a real document: what
// its writes leave in the project and the undo history, what it reads, what
// it hands the engine, and the knob's right-click menu in the headless
// harness.

#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "support/document_fixture.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/controls/knob.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/ui/document/live_control.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvella::ui {
namespace {

using editors::Response;

// These ids are the ones HostRig puts in its project, so a change here or there has to be made in
// both places.
const ChainOwner k_track = ChainOwner::track(1);
constexpr std::uint64_t k_eq = 10;
constexpr std::uint64_t k_branch_eq = 12;

// Dereferences the lookup without a check, so the registry has to know "eq" for any test here to
// run.
const dsp::ProcessorDescriptor& eq() { return *dsp::find_descriptor("eq"); }

// The first continuous parameter of the equalizer, which the tests turn.
const dsp::ParamSpec& knob_spec() {
    // The span must exceed 1 because the first test drags to min + 1 and expects that exact value
    // back; with a narrower range the host's clamp would alter it. Parameters with choices or a
    // flag are passed over.
    for (const dsp::ParamSpec& spec : eq().params)
        if (spec.choices.empty() && spec.flag == 0 && spec.max > spec.min + 1.0f)
            return spec;
    throw std::logic_error("no continuous parameter");
}

// One frame of a drag still in progress. A write made with it leaves the undo run open, so the
// next frame's write joins the same step.
Response dragging() {
    Response r;
    r.dragged = true;
    return r;
}
// The frame in which the button is let go. The tests pass it with no value, so it closes the run
// without writing.
Response drag_end() {
    Response r;
    r.drag_stopped = true;
    return r;
}
// A change with no drag flag set. The host takes it as a complete gesture and closes the run in
// the same call.
Response typed() {
    Response r;
    r.changed = true;
    return r;
}

// The rig is declared before the document because the document is built on the rig's environment;
// members are destroyed in reverse order, so the document goes first.
struct HostRig {
    test::Rig rig;
    std::optional<Document> doc;

    // Builds track 1 with an equalizer that stores 1.5 for the knob's parameter, followed by a
    // parallel insert whose single branch holds a second equalizer with nothing stored.
    HostRig() {
        Project p = Project::create("Host", 48000);
        Track track;
        track.id = 1;
        Insert parallel{ .id = 11, .effect = "parallel" };
        parallel.branches.push_back(Branch{ .name = "A", .inserts = { Insert{ .id = k_branch_eq, .effect = "eq" } } });
        track.inserts.push_back(Insert{ .id = k_eq, .effect = "eq", .params = { { knob_spec().id, 1.5f } } });
        track.inserts.push_back(std::move(parallel));
        p.tracks.emplace_back(std::move(track));
        // The ids 1, 10, 11 and 12 were given by hand, so the counter starts well past them to
        // keep later ids from colliding.
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
    }
    // Makes a new host at each call, so tests that call it per frame show that an open run lives
    // in the document's history and not in the host. The insert must exist and have parameters,
    // since the result is dereferenced unchecked.
    InsertParamHost host(std::uint64_t insert = k_eq) { return *InsertParamHost::of(*doc, k_track, insert); }
    // Reads the project directly, past the host. A parameter that was never stored makes at()
    // throw instead of giving the default.
    float stored(const std::string& name, std::uint64_t insert = k_eq) const {
        return doc->project().insert(k_track, insert)->params.at(name);
    }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
};

TEST(InsertParamHost, ADragIsOneStepNamedAfterTheEffectAndParameterAndTheNextDragAnother) {
    HostRig r;
    const std::string& name = knob_spec().id;
    const float low = knob_spec().min;
    // The values climb from low + 0.05 to low + 20 × 0.05 = low + 1, each through its own host,
    // and still have to merge into one step.
    for (int frame = 1; frame <= 20; ++frame)
        r.host().set(name, low + 0.05f * static_cast<float>(frame), dragging());
    r.host().set(name, std::nullopt, drag_end());
    ASSERT_EQ(r.steps(), 1u);
    EXPECT_EQ(r.doc->history.undo_stack.back().label, "Kesto-EQ " + knob_spec().name);
    EXPECT_EQ(r.doc->history.undo_stack.back().merge_id, "insert:10");
    EXPECT_FLOAT_EQ(r.stored(name), low + 1.0f);
    EXPECT_FALSE(r.doc->history.merge_open) << "the release ends the run";

    r.host().set(name, low + 2.0f, dragging());
    r.host().set(name, std::nullopt, drag_end());
    EXPECT_EQ(r.steps(), 2u) << "a second drag is a second step";
    // The first undo goes from low + 2 back to low + 1, the second from low + 1 to the 1.5 that
    // HostRig stored.
    r.doc->history.undo();
    r.doc->history.undo();
    EXPECT_FLOAT_EQ(r.stored(name), 1.5f) << "undo goes back to before the first drag";
}

TEST(InsertParamHost, GesturesEndOnATypedValueOrADragsEndAndNotOnAKnobsOwnChange) {
    HostRig r;
    const std::string& name = knob_spec().id;
    // A knob's wheel step or double-click reset marks nothing on its
    // response: the run stays open and the next change joins it.
    r.host().edit_widget(name, knob_spec().min, Response{}, editors::no_extra_menu());
    // The value differs from the one before, so this is a real second write; the count stays at
    // one only because the run was left open.
    r.host().edit_widget(name, knob_spec().min + 1.0f, Response{}, editors::no_extra_menu());
    EXPECT_EQ(r.steps(), 1u);
    EXPECT_TRUE(r.doc->history.merge_open);
    // A typed value closes its step at once.
    r.host().set(name, knob_spec().min + 2.0f, typed());
    EXPECT_EQ(r.steps(), 1u) << "it joined the open run";
    EXPECT_FALSE(r.doc->history.merge_open);
    r.host().set(name, knob_spec().min + 3.0f, typed());
    EXPECT_EQ(r.steps(), 2u) << "and the next one is a step of its own";
    // A choice closes with edit_done whatever its response says.
    r.host().set(name, knob_spec().min, Response{});
    // Without this call the next write would join the run that the choice opened, as the two wheel
    // steps did above.
    r.host().edit_done();
    r.host().set(name, knob_spec().min + 1.0f, Response{});
    // Two steps came from the typed values, the third from the choice closed by edit_done, and the
    // fourth from the write after it, whose run is still open here.
    EXPECT_EQ(r.steps(), 4u);
    // A quiet frame whose drag ended writes nothing but closes the run.
    r.host().set(name, std::nullopt, drag_end());
    EXPECT_FALSE(r.doc->history.merge_open);
    EXPECT_EQ(r.steps(), 4u);
}

TEST(InsertParamHost, WritesAreClampedSetManyIsNotAndNothingChangedRecordsNothing) {
    HostRig r;
    const dsp::ParamSpec& spec = knob_spec();
    // One host is kept through the whole test, so get() after set() shows that the host's own
    // values follow its writes.
    InsertParamHost host = r.host();
    host.set(spec.id, spec.max + 100.0f, typed());
    EXPECT_FLOAT_EQ(r.stored(spec.id), spec.max);
    EXPECT_FLOAT_EQ(host.get(spec.id), spec.max) << "the host shows the write in the same frame";
    // Infinity can still be ordered against the range and ends at the minimum, whereas the NaN
    // further down has no place in it and is dropped.
    host.set(spec.id, -std::numeric_limits<float>::infinity(), typed());
    EXPECT_FLOAT_EQ(r.stored(spec.id), spec.min);
    // Taken after the two clamped writes, so that the NaN and the repeated minimum can both be
    // shown to add nothing.
    const std::size_t before = r.steps();
    host.set(spec.id, std::numeric_limits<float>::quiet_NaN(), typed());
    EXPECT_FLOAT_EQ(r.stored(spec.id), spec.min) << "a value that is not a number writes nothing";
    EXPECT_FLOAT_EQ(host.get(spec.id), spec.min);
    host.set(spec.id, spec.min, typed());
    EXPECT_EQ(r.steps(), before) << "the stored value again";

    // The list pairs a value above the range with a name the processor doesn't have. Both reach
    // the project as given, in one step that carries the caller's label and no merge id, so later
    // writes have nothing to join.
    host.set_many("Add EQ band", { { spec.id, spec.max + 100.0f }, { "not-a-parameter", 3.0f } });
    ASSERT_EQ(r.steps(), before + 1);
    EXPECT_EQ(r.doc->history.undo_stack.back().label, "Add EQ band");
    EXPECT_EQ(r.doc->history.undo_stack.back().merge_id, std::nullopt);
    EXPECT_FLOAT_EQ(r.stored(spec.id), spec.max + 100.0f) << "unclamped";
    EXPECT_FLOAT_EQ(host.get(spec.id), spec.max + 100.0f);
    EXPECT_FLOAT_EQ(r.stored("not-a-parameter"), 3.0f) << "stored, though the processor lacks it";
    EXPECT_FLOAT_EQ(host.get("not-a-parameter"), 0.0f) << "but not read back";
    host.set_many("Nothing", {});
    // The parameter already holds max + 100 from the list before, so this compares equal and
    // leaves the history alone.
    host.set_many("Same", { { spec.id, spec.max + 100.0f } });
    EXPECT_EQ(r.steps(), before + 1) << "an empty or unchanged list records nothing";
}

TEST(InsertParamHost, AnUnknownNameReadsZeroAndWritesNothing) {
    HostRig r;
    // The change count is checked beside the undo depth because the history can also be changed
    // without a step, which the depth alone would not show.
    const std::uint64_t changes = r.doc->history.change_count;
    InsertParamHost host = r.host();
    EXPECT_EQ(host.get("nonsense"), 0.0f);
    host.set("nonsense", 1.0f, typed());
    host.edit_widget("nonsense", 1.0f, typed(), editors::no_extra_menu());
    EXPECT_EQ(r.steps(), 0u);
    EXPECT_EQ(r.doc->history.change_count, changes);
    EXPECT_EQ(r.doc->project().insert(k_track, k_eq)->params.count("nonsense"), 0u);
}

TEST(InsertParamHost, ValuesComeFromAutomationElseTheProjectElseTheDefault) {
    HostRig r;
    const dsp::ParamSpec& spec = knob_spec();
    // HostRig stores only the knob's parameter, so the last one in the descriptor has to be a
    // different parameter for its default to be read.
    const dsp::ParamSpec& other = eq().params.back();
    {
        // This host is dropped before the project changes; the reads after the block each build a
        // new one.
        InsertParamHost host = r.host();
        EXPECT_FLOAT_EQ(host.get(spec.id), 1.5f);
        EXPECT_FLOAT_EQ(host.get(other.id), other.default_value);
        EXPECT_EQ(host.values().size(), eq().params.size());
    }
    // Held over a lane that plays in Read mode.
    r.doc->history.change_without_step([&](Project& p) {
        // The lane's value of 4 differs from the stored 1.5, so the next read tells which of the
        // two sources was used.
        Track* track = p.track_mut(1);
        track->automation_mode = AutomationMode::Read;
        track->automation.push_back({ .target = AutomationTarget::param_of(k_eq, spec.id), .points = { { 0, 4.0f } } });
    });
    EXPECT_FLOAT_EQ(r.host().get(spec.id), 4.0f) << "the lane's value at the playhead";
    // A write is the automation's then: no step, the engine holds it.
    r.host().set(spec.id, spec.min, dragging());
    // While the lane is playing, the write bypasses the project: the stored value stays 1.5 and
    // the minimum goes to the engine as a held live value.
    EXPECT_EQ(r.steps(), 0u);
    EXPECT_FLOAT_EQ(r.stored(spec.id), 1.5f);
    ASSERT_FALSE(r.rig.engine->live.empty());
    EXPECT_TRUE(r.rig.engine->live.back().held);
    // The held value now wins over the lane, which would give 4.
    EXPECT_FLOAT_EQ(r.host().get(spec.id), spec.min);
    r.host().set(spec.id, std::nullopt, drag_end());
    EXPECT_FALSE(r.rig.engine->live.back().held) << "the release lets go";
}

TEST(InsertParamHost, AnInsertInAParallelBranchIsWrittenAndAMissingOneRecordsNothing) {
    HostRig r;
    // The insert sits inside the parallel one's branch, yet it is found by id alone, and the merge
    // id is formed from that id, so drags on two equalizers cannot merge.
    r.host(k_branch_eq).set(knob_spec().id, knob_spec().min, typed());
    EXPECT_FLOAT_EQ(r.stored(knob_spec().id, k_branch_eq), knob_spec().min);
    EXPECT_EQ(r.doc->history.undo_stack.back().merge_id, "insert:12");

    EXPECT_FALSE(InsertParamHost::of(*r.doc, k_track, 999));
    EXPECT_FALSE(InsertParamHost::of(*r.doc, k_track, 11)) << "a parallel chain has no parameters";
    // The constructor, unlike of(), accepts an id that is not on the track. Such a host reads
    // defaults from the descriptor it was given, and its writes are dropped.
    InsertParamHost gone(*r.doc, k_track, 999, eq());
    EXPECT_FLOAT_EQ(gone.get(knob_spec().id), knob_spec().default_value);
    const std::size_t before = r.steps();
    gone.set(knob_spec().id, knob_spec().min, typed());
    EXPECT_EQ(r.steps(), before);
}

TEST(InsertParamHost, LiveValuesRateTempoAndNotices) {
    HostRig r;
    InsertParamHost host = r.host();
    host.set_live("compare", 1.0f);
    host.set_live("compare", std::nullopt);
    // The rig's engine keeps a list of the live values it receives, so the hold and the release
    // are two entries in call order and not one overwritten entry.
    ASSERT_EQ(r.rig.engine->live.size(), 2u);
    EXPECT_EQ(r.rig.engine->live[0].target, AutomationTarget::param_of(k_eq, "compare"));
    EXPECT_TRUE(r.rig.engine->live[0].held);
    EXPECT_FLOAT_EQ(r.rig.engine->live[0].value, 1.0f);
    EXPECT_FALSE(r.rig.engine->live[1].held) << "the absent value lets go";
    EXPECT_EQ(r.steps(), 0u) << "nothing recorded";

    EXPECT_EQ(host.sample_rate(), 0u) << "no stream";
    // The host was made before the rate was set, so the new answer shows that it is looked up at
    // each call and not copied on construction.
    r.rig.engine->stream_rate = 44100;
    EXPECT_EQ(host.sample_rate(), 44100u);

    r.doc->history.change_without_step([](Project& p) {
        p.tempo = TempoMap::from_data({ { { 0.0, 120.0 }, { 8.0, 90.0 } }, { {} } });
    });
    // The map has 120 at position 0 and 90 at position 8; the expected value is the one at the
    // start.
    EXPECT_DOUBLE_EQ(host.tempo(), 120.0);

    host.notify("The EQ has 16 bands at most");
    EXPECT_EQ(r.doc->notices.back().text, "The EQ has 16 bands at most");
    EXPECT_EQ(host.fine_settings_name("eq"), std::nullopt);
    EXPECT_EQ(host.id(), k_eq);
}

TEST(InsertParamHost, ALiveValueHoldsTheEnginesCellAndItsReleasePutsBackTheProjectsValue) {
    // A stored value inside the range: one outside it is applied clamped.
    const float stored = (knob_spec().min + knob_spec().max) / 2.0f;
    test::Rig rig;
    DocumentEnv env = rig.env();
    // Replaces the rig's recording engine with one that has a real handle, since the test reads
    // cells out of the engine itself.
    env.make_engine = make_engine_link;
    Project p = Project::create("Live", 48000);
    Track track;
    track.id = 1;
    track.inserts.push_back(Insert{ .id = k_eq, .effect = "eq", .params = { { knob_spec().id, stored } } });
    p.tracks.emplace_back(std::move(track));
    p.next_id = 100;
    Document doc = Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    // The processor has to be built and the document polled before the cell is looked up, because
    // the cell exists only once the insert is in the engine's graph. The variable keeps the
    // processor alive to the end of the test.
    const auto processor = doc.build_processor(48000, 256);
    doc.poll();
    engine::Engine* engine = doc.engine->handle();
    ASSERT_NE(engine, nullptr);
    const AutomationTarget target = AutomationTarget::param_of(k_eq, knob_spec().id);
    const auto cell = engine->target_cell(doc.project(), k_track, target);
    ASSERT_TRUE(cell) << "the insert is in the engine's graph";
    // Loads the cell afresh at each call, so the same lambda serves before and after the release.
    const auto value = [&] { return engine::load(cell->cell); };

    InsertParamHost host = *InsertParamHost::of(doc, k_track, k_eq);
    host.set_live(knob_spec().id, knob_spec().min);
    EXPECT_FLOAT_EQ(value(), knob_spec().min);
    EXPECT_TRUE(engine::load(engine->live_value_entry({ k_track, target }))) << "held against automation";
    host.set_live(knob_spec().id, std::nullopt);
    EXPECT_FLOAT_EQ(value(), stored) << "the project's value again";
    EXPECT_FALSE(engine::load(engine->live_value_entry({ k_track, target })));
    EXPECT_FLOAT_EQ(doc.project().insert(k_track, k_eq)->params.at(knob_spec().id), stored);
    EXPECT_TRUE(doc.history.undo_stack.empty());
}

// A knob of the first parameter reporting to the host, as the editors draw
// theirs, in a harness.
struct KnobRig {
    HostRig host;
    editors::testing::Harness harness{ { 600, 500 } };
    std::optional<editors::Vec2> popup{};
    const editors::Rect knob{ { 40, 40 }, { 80, 80 } };

    void draw(editors::Ui& ui) {
        // The host is rebuilt for each frame, so a drag over many frames must be held together by
        // the document's history.
        InsertParamHost h = host.host();
        const dsp::ParamSpec& spec = knob_spec();
        ImGui::SetCursorScreenPos({ knob.min.x, knob.min.y });
        const editors::KnobResponse k = editors::knob_core(ui, false, editors::Rgba::rgb(82, 160, 255),
                                                           h.get(spec.id), spec.min, spec.max, spec.default_value,
                                                           knob.width());
        // Called in each frame, changed or not, because the frame that ends a drag may bring no
        // new value and still has to close the run.
        h.edit_widget(spec.id, editors::changed_value(k.changed, k.value), k.response, editors::no_extra_menu());
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        // Cleared before each look, so a closed menu leaves no old position behind. An entry on
        // ImGui's popup stack can have no window yet, hence the null check.
        popup.reset();
        if (!g.OpenPopupStack.empty() && g.OpenPopupStack.back().Window != nullptr)
            popup = editors::Vec2{ g.OpenPopupStack.back().Window->Pos.x, g.OpenPopupStack.back().Window->Pos.y };
    }
    void run() {
        const auto body = [&](editors::Ui& ui) { draw(ui); };
        harness.frames_until_idle(body);
        // One more frame after the harness is idle, so that the popup position describes the
        // settled screen.
        harness.frame(body);
    }
};

TEST(InsertParamHost, AKnobDragIsOneStepAndItsRightClickOffersMidiLearnOverTheRange) {
    KnobRig k;
    k.run();
    const editors::Vec2 centre = k.knob.center();
    // Twenty moves upward over 60 points; however many writes they cause, they must end as one
    // closed step.
    k.harness.drag(centre, { centre.x, centre.y - 60 }, 20);
    k.run();
    ASSERT_EQ(k.host.steps(), 1u);
    EXPECT_EQ(k.host.doc->history.undo_stack.back().label, "Kesto-EQ " + knob_spec().name);
    EXPECT_FALSE(k.host.doc->history.merge_open);

    k.harness.move_to(centre).click(centre, editors::PointerButton::Secondary);
    k.run();
    ASSERT_TRUE(k.popup) << "the right click opens the menu";
    // From the popup's corner, the window padding and 6 more points down land inside the first
    // entry, and 30 points across land on its text. A new entry placed above "MIDI learn" would
    // take this click.
    const editors::Vec2 entry{ k.popup->x + 30, k.popup->y + ImGui::GetStyle().WindowPadding.y + 6 };
    k.harness.move_to(entry).click(entry);
    k.run();
    EXPECT_FALSE(k.popup);
    ASSERT_TRUE(k.host.doc->learn_target) << "\"MIDI learn\" arms learning";
    EXPECT_EQ(k.host.doc->learn_target->owner, k_track);
    EXPECT_EQ(k.host.doc->learn_target->target, AutomationTarget::param_of(k_eq, knob_spec().id));
    EXPECT_FLOAT_EQ(k.host.doc->learn_target->min, knob_spec().min);
    EXPECT_FLOAT_EQ(k.host.doc->learn_target->max, knob_spec().max);
    EXPECT_EQ(k.host.steps(), 1u) << "the menu records nothing";
}

} // namespace
} // namespace orvella::ui
