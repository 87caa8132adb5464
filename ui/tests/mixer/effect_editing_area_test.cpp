// The effect editing area over a real document: which track an opened
// editor selects, which windows come to the front with their track, what
// happens to plug-in window requests (scripted plug-ins in a real engine),
// the editor windows drawn in the headless harness, what a closing window
// ends, and the picture automation.

#include "mixer/effect_editing_area.hpp"

#include "effect_windows/effect_names.hpp"
#include "effect_windows/effect_shot.hpp"
#include "mixer/effect_pictures.hpp"
#include "mixer/insert_window_state.hpp"
#include "mixer/plugin_params.hpp"
#include "mixer/strip_helpers.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/effect_window_host.hpp"
#include "support/address_sanitizer.hpp"
#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors/effects/synth/synth_presets.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/engine_testing/lv2_database.hpp>
#include <orvella/engine_testing/scripted_plugin.hpp>
#include <orvella/engine/host_loader.hpp>
#include <orvella/plugins/plugin_settings.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>


#include <cstring>
#include <map>

namespace orvella::ui {
namespace {

// Kick (1) and Bass (2) feed the bus Drums (3); Keys (4) sends to FX (5).
struct AreaRig {
    // Members are built in declaration order, and doc is made from rig, so rig has to stay above
    // it. Destruction runs the other way, and the document goes before the rig it was built on.
    test::Rig rig;
    Document doc;
    PaneState view{};

    AreaRig() : doc(make(rig)) { doc.poll(); }

    // Static because it runs while doc is still being built. Each track gets one compressor whose
    // id is ten times the track's, so Kick (1) holds insert 10 and FX (5) holds 50. The tests
    // below rely on that rule when they name inserts by number.
    static Document make(test::Rig& rig) {
        Project p = Project::create("Area", 48000);
        auto add = [&](std::uint64_t id, std::string name, std::optional<std::uint64_t> parent) {
            Track track;
            track.id = id;
            track.name = std::move(name);
            track.parent = parent;
            track.inserts.push_back(Insert{ .id = id * 10, .effect = "compressor" });
            return track;
        };
        // Kick and Bass name track 3 as their parent before Drums is in the list. That works
        // because parent is an id, not a position.
        p.tracks.emplace_back(add(1, "Kick", 3));
        p.tracks.emplace_back(add(2, "Bass", 3));
        p.tracks.emplace_back(add(3, "Drums", std::nullopt));
        Track keys = add(4, "Keys", std::nullopt);
        // This send is the one thing that tells FX from an ordinary track: no track has it as a
        // parent.
        keys.sends.push_back(TrackSend{ .target = 5 });
        p.tracks.emplace_back(std::move(keys));
        p.tracks.emplace_back(add(5, "FX", std::nullopt));
        p.master.inserts.push_back(Insert{ .id = 90, .effect = "limiter" });
        // Above the ids set by hand here, the highest being 90, so that inserts a test adds later
        // do not collide with them.
        p.next_id = 100;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    // Returned by value, so a test may alter its snapshot without changing the document. A
    // snapshot shows the project at the time of the call and has to be taken again after an edit.
    Project snapshot() const { return doc.project(); }
};

// Each case starts from the same selection, tracks 2 and 4 plus the master, and opens one editor.
// The selection is either replaced by the editor's track, with the master deselected, or left
// entirely as it was.
TEST(EffectEditingArea, OpeningAnEditorSelectsItsTrackButNotABusThatIsFedOrSentTo) {
    struct Case {
        std::uint64_t track;
        std::vector<std::uint64_t> selected;
    };
    const Case cases[] = {
        { 1, { 1 } },    // an ordinary track becomes the only selected one
        { 3, { 2, 4 } }, // Drums is fed by Kick and Bass
        { 5, { 2, 4 } }, // FX is reached by a send of Keys
        { 4, { 2, 4 } }, // already selected: the selection is left alone
    };
    for (const Case& c : cases) {
        AreaRig r;
        r.doc.selected_tracks = { 2, 4 };
        r.doc.master_selected = true;
        // Besides choosing the insert, this leaves the track in focus_track, the request that
        // apply_focus_track reads and clears.
        select_item(r.view, ChainOwner::track(c.track), c.track * 10);
        const bool changed = apply_focus_track(r.view, r.doc, r.snapshot());
        EXPECT_EQ(r.doc.selected_tracks, c.selected) << "track " << c.track;
        // The expected return value follows from the table. For track 1 the selection ends as { 1
        // }, so a change is reported; for track 4 it stays { 2, 4 }, which is not { 4 }, so none
        // is, although track 4 is selected.
        EXPECT_EQ(changed, c.selected == std::vector<std::uint64_t>{ c.track }) << "track " << c.track;
        EXPECT_EQ(r.doc.master_selected, !changed) << "track " << c.track;
        EXPECT_FALSE(r.view.focus_track) << "the request is used once";
    }
}

TEST(EffectEditingArea, ANewlySelectedTrackBringsItsOpenEditorsToTheFrontUnlessTheAreaSelectedIt) {
    AreaRig r;
    select_item(r.view, ChainOwner::track(1), 10);
    select_item(r.view, ChainOwner::track(2), 20);
    select_item(r.view, ChainOwner::master(), 90);
    // Start from an empty order, so that what stands in it afterwards was put there by
    // follow_track_selection and not by the three calls above.
    r.view.insert_order.clear();

    r.doc.selected_tracks = { 1 };
    // The last argument says whether the area itself selected the track in this frame. The result
    // tells whether a plug-in's own window was raised; Kick has just a built-in compressor, whose
    // window is brought forward through insert_order instead.
    EXPECT_FALSE(follow_track_selection(r.view, r.doc, r.snapshot(), false)) << "no plug-in window to raise";
    EXPECT_EQ(r.view.insert_order, std::vector<std::uint64_t>{ 10 });
    EXPECT_EQ(r.view.last_selected_tracks, std::vector<std::uint64_t>{ 1 });

    r.view.insert_order.clear();
    follow_track_selection(r.view, r.doc, r.snapshot(), false);
    EXPECT_TRUE(r.view.insert_order.empty()) << "an unchanged selection raises nothing";

    // The new selection is compared with last_selected_tracks: { 1, 2 } against { 1 } leaves track
    // 2, hence insert 20 alone. Track 1's editor is not raised a second time.
    r.doc.selected_tracks = { 1, 2 };
    follow_track_selection(r.view, r.doc, r.snapshot(), false);
    EXPECT_EQ(r.view.insert_order, std::vector<std::uint64_t>{ 20 }) << "only the track added";

    r.view.insert_order.clear();
    r.doc.selected_tracks = { 2 };
    follow_track_selection(r.view, r.doc, r.snapshot(), true);
    EXPECT_TRUE(r.view.insert_order.empty()) << "opening an editor selected the track: nothing more to raise";
    EXPECT_EQ(r.view.last_selected_tracks, std::vector<std::uint64_t>{ 2 }) << "but the selection is seen";
}

TEST(EffectEditingArea, PluginWindowRequestsForGoneInsertsAreDroppedAndOthersWaitForTheEngine) {
    AreaRig r;
    // Insert 20 is Bass's compressor, while 77 is nowhere in the project. Both requests name the
    // same existing track, so the insert alone decides which one is kept.
    r.view.effect_panel.pending_plugin_windows = { { ChainOwner::track(2), 20 }, { ChainOwner::track(2), 77 } };
    take_plugin_window_requests(r.view, r.doc, r.snapshot());
    EXPECT_EQ(r.view.focus_track, std::optional<std::uint64_t>{ 2 }) << "a track owner becomes selected";
    EXPECT_EQ(r.view.effect_panel.pending_plugin_windows, (std::vector<InsertRef>{ { ChainOwner::track(2), 20 } }))
            << "the insert that exists waits, the one that does not is dropped";
    EXPECT_TRUE(r.view.selected_inserts.empty()) << "nothing opens before the plug-in is loaded";
}

TEST(EffectEditingArea, DeletingATrackClosesItsInsertsWindowsOnTheNextFrame) {
    AreaRig r;
    select_item(r.view, ChainOwner::track(1), 10);
    select_item(r.view, ChainOwner::track(2), 20);
    select_item(r.view, ChainOwner::master(), 90);
    // With the project unchanged the three windows survive the end of the frame, and just the
    // raise order is emptied. This is the baseline for the deletion below.
    end_editing_frame(r.view, r.doc, r.snapshot());
    EXPECT_EQ(r.view.selected_inserts.size(), 3u);
    EXPECT_TRUE(r.view.insert_order.empty()) << "emptied after every frame";

    r.doc.history.edit("Delete track", std::nullopt, [](Project& p) {
        std::erase_if(p.tracks, [](const auto& track) { return track->id == 1; });
    });
    // The snapshot is taken anew after the edit; that is how the end of the frame learns that
    // insert 10 has gone. The remaining entries keep their order, so 20 still comes before 90.
    end_editing_frame(r.view, r.doc, r.snapshot());
    ASSERT_EQ(r.view.selected_inserts.size(), 2u);
    EXPECT_EQ(r.view.selected_inserts[0].insert, 20u);
    EXPECT_EQ(r.view.selected_inserts[1].insert, 90u);
}

TEST(EffectEditingArea, OwnerNamesComeFromTheSnapshot) {
    AreaRig r;
    Project p = r.snapshot();
    Clip clip;
    clip.id = 55;
    clip.name = "Loop";
    // Changes the local copy p only. The clip is never in the document, so finding its name shows
    // that owner_name searches the project it is given.
    track_make_mut(p.tracks[0]).clips.push_back(clip);
    EXPECT_EQ(owner_name(p, ChainOwner::track(2)), "Bass");
    EXPECT_EQ(owner_name(p, ChainOwner::master()), "Master");
    EXPECT_EQ(owner_name(p, ChainOwner::clip(55)), "Loop");
    // An owner that is not in the project gives a placeholder and not a failure, since a title may
    // be asked for a track that has just been deleted.
    EXPECT_EQ(owner_name(p, ChainOwner::track(42)), "?");
}

TEST(EffectEditingArea, EachChosenInsertGetsOneWindowTitledByOwnerAndEffect) {
    AreaRig r;
    editors::testing::Harness harness{ { 1000, 800 } };
    select_item(r.view, ChainOwner::track(1), 10);
    select_item(r.view, ChainOwner::master(), 90);
    std::vector<std::string> titles;
    const auto frame = [&](editors::Ui& ui) {
        effect_editing_area(r.view, ui, r.doc);
        // The lambda runs once for each drawn frame, so the titles of the frame before have to go
        // first or they would be listed twice.
        titles.clear();
        // ImGui identifies a window by the part of its name from ### on, so it can be found here
        // without knowing its title. The name it stores is the full one, and the characters in
        // front of ### are the title the user sees.
        for (const std::uint64_t insert : { 10u, 90u })
            if (const ImGuiWindow* w = ImGui::FindWindowByName(("###secondary-" + insert_window_name(insert)).c_str()))
                titles.emplace_back(w->Name, std::strstr(w->Name, "###") - w->Name);
    };
    harness.frame(frame);
    const editors::PaintRecording rec = harness.record(frame);
    EXPECT_EQ(titles, (std::vector<std::string>{ "Kick: Kesto-Comp \xE2\x80\x94 Orvella",
                                                 "Master: Kesto-Limit \xE2\x80\x94 Orvella" }));
    EXPECT_NE(test::painted_text(rec, "Bypass"), nullptr) << "the window body ran";
    EXPECT_TRUE(r.view.insert_order.empty());
    // The two windows need different ids, and even insert 0 must get an id other than zero.
    EXPECT_NE(insert_window_id(10), insert_window_id(90));
    EXPECT_NE(insert_window_id(0), 0u);

    // The body reported a close (as a native window's would after the frame):
    // the entry goes and the compare value is let go.
    insert_window_state(r.view, 10).outcome = InsertWindowOutcome{ .keep_open = false };
    // The outcome put into the window's state is acted on by the next run of the area, which
    // closes insert 10 and leaves the master's window open.
    harness.frame(frame);
    ASSERT_EQ(r.view.selected_inserts.size(), 1u);
    EXPECT_EQ(r.view.selected_inserts[0].insert, 90u);
    // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
    // sent.
    ASSERT_FALSE(r.rig.engine->live.empty());
    EXPECT_EQ(r.rig.engine->live.back(),
              (test::FakeEngineState::LiveValue{ ChainOwner::track(1), AutomationTarget::param_of(10, "compare"), false, 0.0f }));
}

TEST(EffectEditingArea, ClosingAWindowEndsItsNotesItsPresetTrialAndItsLiveValues) {
    AreaRig r;
    select_item(r.view, ChainOwner::track(4), 40);
    // The references taken from this state are read again after the close, so close_insert_editor
    // has to reset the entry in place and not destroy it.
    InsertWindowState& state = insert_window_state(r.view, 40);
    editors::SynthEditorState& synth = state.editor.effects.synth;
    synth.keyboard_track = 4;
    // Each pair is a computer key and the note it started: A holds note 60 and S holds 62, both on
    // keyboard_track 4. The mouse's note and the drum pad are kept apart from these and need their
    // own Note Off.
    synth.held_keys = { { static_cast<std::uint8_t>(editors::Key::A), 60 }, { static_cast<std::uint8_t>(editors::Key::S), 62 } };
    synth.mouse_note_on = true;
    synth.mouse_note = 64;
    state.editor.held_note = HeldNote{ 4, 36 };
    state.holds_solo = true;
    editors::EffectFrameState& frame = effect_frame_states(r.doc).of(40);
    frame.browser = editors::PresetBrowserState{};
    frame.browser->applied = "Punchy";
    // The settings from before the trial. Insert 40 was created without parameters, so a threshold
    // of -12 found after the close can only have come from here.
    frame.browser->before.params = { { "threshold", -12.0f } };
    // Taken before the close, because putting the old settings back must not add anything the user
    // could undo.
    const std::size_t steps = r.doc.history.undo_stack.size();

    close_insert_editor(r.view, r.doc, r.snapshot(), { ChainOwner::track(4), 40 });
    EXPECT_TRUE(r.view.selected_inserts.empty());
    // A message is packed with the status in the lowest byte and the note in the next: 0x80 | 60
    // << 8 is 0x3C80, since the shift binds before the or. The velocity would be in the third
    // byte, which stays 0. The pad's status is 0x89, a Note Off on MIDI channel 10. The order is
    // compared too: keys, mouse, pad.
    EXPECT_EQ(r.rig.engine->midi, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{
                                          { 4, 0x80 | 60 << 8 }, { 4, 0x80 | 62 << 8 }, { 4, 0x80 | 64 << 8 },
                                          { 4, 0x89 | 36 << 8 } }))
            << "a Note Off for every key, the mouse's note and the drum pad, velocity 0";
    EXPECT_TRUE(synth.held_keys.empty());
    EXPECT_FALSE(synth.mouse_note_on);
    EXPECT_FALSE(state.editor.held_note);
    const Insert* insert = r.doc.project().insert(ChainOwner::track(4), 40);
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->params, (std::map<std::string, float>{ { "threshold", -12.0f } })) << "the settings from before";
    EXPECT_EQ(r.doc.history.undo_stack.size(), steps) << "without an undo step";
    EXPECT_FALSE(effect_frame_states(r.doc).of(40).browser);
    // Two values are let go because holds_solo was set: compare goes with every close in this
    // test, solo only when the window held it. Both are sent with held false, which ends the
    // override.
    ASSERT_EQ(r.rig.engine->live.size(), 2u);
    EXPECT_EQ(r.rig.engine->live[0].target, AutomationTarget::param_of(40, "compare"));
    EXPECT_EQ(r.rig.engine->live[1].target, AutomationTarget::param_of(40, "solo"));
    EXPECT_FALSE(r.rig.engine->live[0].held || r.rig.engine->live[1].held);
    // Drops the insert's frame state, so the second round starts without anything left from the
    // preset trial.
    effect_frame_states(r.doc).drop(40);

    // Nothing held: only the compare value is let go, no notes.
    r.rig.engine->midi.clear();
    r.rig.engine->live.clear();
    select_item(r.view, ChainOwner::track(4), 40);
    close_insert_editor(r.view, r.doc, r.snapshot(), { ChainOwner::track(4), 40 });
    EXPECT_TRUE(r.rig.engine->midi.empty());
    // One value and not two: after the first close holds_solo must no longer be set, or the solo
    // would be let go again.
    EXPECT_EQ(r.rig.engine->live.size(), 1u);
}

// Bass (1) holds a plug-in with its own window (20), one without (21), one
// whose window refuses to open (22) and one its loader cannot load (23).
struct PluginArea {
    // The initialisers below run in this order and depend on it: the scripts are added to the
    // loader, the document is made from the rig, and the processor is built from the document.
    // Moving one above what it uses would read a member not yet built.
    test::Rig rig;
    std::shared_ptr<engine::testing::ScriptedLoader> loader = std::make_shared<engine::testing::ScriptedLoader>();
    std::shared_ptr<engine::testing::PluginScript> own = loader->add("clap:org.example.own", "Own");
    std::shared_ptr<engine::testing::PluginScript> bare = loader->add("clap:org.example.bare", "Bare");
    std::shared_ptr<engine::testing::PluginScript> refusing = loader->add("clap:org.example.refusing", "Refusing");
    Document doc = make(rig);
    std::unique_ptr<engine::EngineProcessor> processor = doc.build_processor(48000, 256);
    PaneState view = mixer_windows(nullptr);

    static Document make(test::Rig& rig) {
        DocumentEnv env = rig.env();
        // Replaces the rig's fake engine with a real engine link. Without it doc.engine would have
        // no real plug-ins to load, and the scripted ones would never be asked for a window.
        env.make_engine = make_engine_link;
        Project p = Project::create("Plug-ins", 48000);
        Track track;
        track.id = 1;
        track.name = "Bass";
        // The first three keys match the scripts added to the loader above. The last one was never
        // added, so loading insert 23 fails.
        for (const auto& [id, key] : std::vector<std::pair<std::uint64_t, std::string>>{
                 { 20, "clap:org.example.own" },
                 { 21, "clap:org.example.bare" },
                 { 22, "clap:org.example.refusing" },
                 { 23, "clap:org.example.gone" } })
            track.inserts.push_back(Insert{ .id = id, .effect = key });
        p.tracks.emplace_back(std::move(track));
        p.next_id = 100;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    }
    // The scripts are shared with the loader, so changing them here is enough. The loader goes
    // into the engine before a test first polls the document, which is when the plug-ins are
    // loaded.
    PluginArea() {
        bare->has_window = false;
        refusing->window_error = "no display";
        if (engine::Engine* engine = doc.engine->handle())
            engine->plugins.loader = loader;
    }
    // Queues a request and handles it at once, as one frame would. If the plug-in is not loaded
    // yet the request stays queued, and the test has to poll and call take_plugin_window_requests
    // again.
    void request(std::uint64_t insert) {
        view.effect_panel.pending_plugin_windows.push_back({ ChainOwner::track(1), insert });
        take_plugin_window_requests(view, doc, doc.project());
    }
    // True when the insert has a parameter window. A plug-in's own window is not listed in
    // selected_inserts; the scripts count those.
    bool selected(std::uint64_t insert) const {
        return std::any_of(view.selected_inserts.begin(), view.selected_inserts.end(),
                           [&](const SelectedInsert& s) { return s.insert == insert; });
    }
};

TEST(EffectEditingArea, APluginsOwnWindowOpensOnceLoadedAndIsRaisedRatherThanOpenedTwice) {
    PluginArea a;
    ASSERT_NE(a.doc.engine->handle(), nullptr);
    a.request(20);
    EXPECT_TRUE(a.own->opened_windows.empty()) << "not loaded yet: nothing opens";
    EXPECT_EQ(a.view.effect_panel.pending_plugin_windows.size(), 1u);

    // Polling loads the plug-in; the request left over from above is then served without being
    // made again.
    a.doc.poll();
    take_plugin_window_requests(a.view, a.doc, a.doc.project());
    ASSERT_EQ(a.own->opened_windows.size(), 1u) << "the first frame after the load";
    EXPECT_EQ(a.own->opened_windows[0], "Bass: " + effect_display_name(a.doc, "clap:org.example.own"));
    EXPECT_TRUE(a.view.effect_panel.pending_plugin_windows.empty());
    EXPECT_FALSE(a.selected(20)) << "its own window, no parameter window";

    a.request(20);
    EXPECT_EQ(a.own->opened_windows.size(), 1u);
    EXPECT_EQ(a.own->raised_windows, 1);

    // Selecting the track again raises it too, and 0.15 s later the focus
    // goes back to the main window, which had it.
    editors::testing::Harness harness{ { 600, 400 } };
    // At 0.05 s a frame, 0.15 s is three frames. One frame after the raise the focus is still due
    // to go back; the three in the loop bring the time to 0.20 s, past the limit.
    harness.time_step(0.05f);
    const auto frame = [&](editors::Ui& ui) { effect_editing_area(a.view, ui, a.doc); };
    // The requests above left track 1 in focus_track. If it stayed, the area would select the
    // track itself, and a selection made by the area raises nothing.
    a.view.focus_track.reset();
    a.doc.selected_tracks = {};
    // This frame records an empty selection, so that track 1 counts as newly selected in the next
    // one.
    harness.frame(frame);
    a.doc.selected_tracks = { 1 };
    harness.frame(frame);
    EXPECT_EQ(a.own->raised_windows, 2);
    EXPECT_EQ(a.view.refocus_viewport, std::optional<std::string>("")) << "the main window";
    harness.frame(frame);
    EXPECT_TRUE(a.view.refocus_viewport) << "not yet";
    for (int i = 0; i < 3; ++i)
        harness.frame(frame);
    EXPECT_FALSE(a.view.refocus_viewport) << "given back";
    EXPECT_EQ(a.own->raised_windows, 2) << "an unchanged selection raises nothing";
}

TEST(EffectEditingArea, WithoutAWindowOrWhenItFailsThePluginGetsItsParameterWindow) {
    PluginArea a;
    // Loading comes first here, so each request below is settled within its own call and none is
    // left waiting.
    a.doc.poll();
    a.request(21);
    EXPECT_TRUE(a.selected(21)) << "no window of its own";
    EXPECT_TRUE(a.bare->opened_windows.empty());

    a.request(22);
    EXPECT_TRUE(a.selected(22));
    EXPECT_EQ(a.view.plugin_window_error, std::optional<std::string>("no display"));

    a.request(23);
    EXPECT_TRUE(a.selected(23)) << "a failed load shows its reason in the parameter window";
    EXPECT_TRUE(a.view.effect_panel.pending_plugin_windows.empty());

    // Closing a window switches off what only an open editor shows.
    engine::Engine& engine = *a.doc.engine->handle();
    // The engine's own list of the track's inserts, not the document's. The entry's handle carries
    // the switches that an open editor sets.
    std::vector<engine::EngineInsert>* chain = engine.chain(ChainOwner::track(1), 21);
    ASSERT_NE(chain, nullptr);
    const auto entry = std::find_if(chain->begin(), chain->end(), [](const auto& e) { return e.insert_id == 21; });
    ASSERT_NE(entry, chain->end());
    ASSERT_TRUE(entry->handle.match && entry->handle.metering);
    // Both are switched on by hand, so reading 0 after the close shows that the close wrote them.
    engine::store(entry->handle.match, 1.0f);
    engine::store(entry->handle.metering, 1.0f);
    close_insert_editor(a.view, a.doc, a.doc.project(), { ChainOwner::track(1), 21 });
    EXPECT_EQ(engine::load(entry->handle.match), 0.0f);
    EXPECT_EQ(engine::load(entry->handle.metering), 0.0f);
    EXPECT_FALSE(a.selected(21));
}

TEST(EffectEditingArea, TheInterfaceToggleOfAParameterWindowOpensAndClosesThePluginsWindow) {
    PluginArea a;
    a.doc.poll();
    editors::testing::Harness harness{ { 900, 700 } };
    const auto frame = [&](editors::Ui& ui) { effect_editing_area(a.view, ui, a.doc); };
    select_item(a.view, ChainOwner::track(1), 20);
    harness.frame(frame);
    EXPECT_EQ(a.view.selected_inserts.size(), 1u);

    // Stands in for a click in the window's body; the next frame acts on it. The first toggle
    // finds no plug-in window and opens one, the second finds it open and closes it.
    insert_window_state(a.view, 20).outcome = InsertWindowOutcome{ .toggle_plugin_window = true };
    harness.frame(frame);
    EXPECT_EQ(a.own->opened_windows.size(), 1u);
    insert_window_state(a.view, 20).outcome = InsertWindowOutcome{ .toggle_plugin_window = true };
    harness.frame(frame);
    EXPECT_EQ(a.own->closed_windows, 1);
    EXPECT_EQ(a.view.selected_inserts.size(), 1u) << "the parameter window stays";

    select_item(a.view, ChainOwner::track(1), 22);
    // Opening by the toggle fails in the same way as opening by a request, and reports the same
    // reason.
    insert_window_state(a.view, 22).outcome = InsertWindowOutcome{ .toggle_plugin_window = true };
    harness.frame(frame);
    EXPECT_EQ(a.view.plugin_window_error, std::optional<std::string>("no display"));
}

TEST(EffectEditingArea, AParameterWindowShowsTheAutomatedValueAndReadsTheListOnce) {
    PluginArea a;
    for (std::uint32_t id : { 1u, 2u }) {
        plugins::ParamDesc d;
        d.id = id;
        d.name = id == 1 ? "Cutoff" : "Mix";
        // Both parameters have the same default, so the value 0.25 below can only come from the
        // lane.
        d.default_value = 0.9;
        a.own->params.push_back(d);
    }
    a.doc.history.edit("Lane", std::nullopt, [](Project& p) {
        AutomationLane lane;
        lane.target = AutomationTarget::param_of(20, "1");
        // The target names the parameter by its id as text, so "1" is Cutoff. The lane is flat
        // from sample 0 to 480000, ten seconds at 48000, so the value does not depend on where in
        // that span it is read. 0.25 is exact in binary and survives the float unchanged.
        lane.points = { { 0, 0.25f }, { 480000, 0.25f } };
        track_make_mut(p.tracks[0]).automation.push_back(lane);
    });
    a.doc.poll();
    const PluginParamList list = plugin_param_list(a.view, a.doc, ChainOwner::track(1), 20, "");
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0].value, 0.25) << "the lane's value, not the plug-in's";
    // This holds only if the value stays a double all the way: 0.9 stored as a float is no longer
    // equal to 0.9.
    EXPECT_EQ(list.rows[1].value, 0.9) << "the default where nothing else gives one";
    EXPECT_EQ(list.rows[1].text, "0.90");

    // Added after the first read. A second read of the plug-in would give three entries; the cache
    // still holds two.
    a.own->params.push_back(plugins::ParamDesc{});
    plugin_param_list(a.view, a.doc, ChainOwner::track(1), 20, "");
    EXPECT_EQ(a.view.plugin_param_cache[20].size(), 2u) << "read once for the open window";
}

// A packaged LV2 plug-in with an editor of its own (the LSP equalizer) in a
// real engine, its editor opened on an X server of the test's own.
TEST(EffectEditingArea, APackagedPluginsEditorOpensOnTheFirstFrameAfterItsLoadAndIsRaisedAfterwards) {
    const std::string key = "lv2:http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo";
    const std::optional<plugins::Database> database = engine::testing::lv2_database({ "lsp-plugins.lv2" });
    if (!database || plugins::find_plugin(*database, key) == nullptr)
        GTEST_SKIP() << "packaged LV2 bundle missing (lsp-plugins-lv2)";
    editors::testing::XServer server;
    ASSERT_TRUE(server.running()) << server.error();
    // The packaged bundle keeps memory of its own past its unloading, where
    // the leak checker can no longer tell it from ours: not checked here.
    // Our own window code is checked by the tests with scripted plug-ins.
    const test::LeaksUnchecked unchecked;
    const char* before = std::getenv("DISPLAY");
    // The text is copied because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::optional<std::string> kept = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    setenv("DISPLAY", server.display().c_str(), 1);
    {
        // Everything that uses the display lives in this inner scope, so the document and its
        // plug-in are gone before DISPLAY is restored and the X server ends.
        test::Rig rig;
        DocumentEnv env = rig.env();
        env.make_engine = make_engine_link;
        Project p = Project::create("Hosted", 48000);
        Track track;
        track.id = 1;
        track.name = "Vocal";
        track.inserts.push_back(Insert{ .id = 50, .effect = key });
        p.tracks.emplace_back(std::move(track));
        p.next_id = 100;
        Document doc = Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
        engine::Engine* engine = doc.engine->handle();
        ASSERT_NE(engine, nullptr);
        plugins::set_plugin_hosting_enabled(true);
        plugins::set_sandbox_host(std::nullopt);
        // The loader and the database have to be in place before doc.poll() below, which loads the
        // plug-in through them.
        engine->plugins.loader = std::make_shared<engine::HostLoader>();
        engine->set_plugin_database(*database);
        const std::unique_ptr<engine::EngineProcessor> processor = doc.build_processor(48000, 256);
        PaneState view = mixer_windows(nullptr);

        view.effect_panel.pending_plugin_windows.push_back({ ChainOwner::track(1), 50 });
        take_plugin_window_requests(view, doc, doc.project());
        EXPECT_EQ(view.effect_panel.pending_plugin_windows.size(), 1u) << "not loaded: nothing opens this frame";

        doc.poll();
        take_plugin_window_requests(view, doc, doc.project());
        plugins::PluginInstance* plugin = engine->plugin_instance(ChainOwner::track(1), 50);
        ASSERT_NE(plugin, nullptr) << (engine->plugins.failed.contains(50) ? engine->plugins.failed.at(50) : "");
        // GoogleTest evaluates the message only when the check fails, that is when an error is
        // present, so the empty optional is never dereferenced.
        EXPECT_FALSE(view.plugin_window_error) << *view.plugin_window_error;
        EXPECT_TRUE(plugin->is_gui_open()) << "its own window, on the first frame after the load";
        EXPECT_TRUE(view.selected_inserts.empty());

        view.effect_panel.pending_plugin_windows.push_back({ ChainOwner::track(1), 50 });
        take_plugin_window_requests(view, doc, doc.project());
        EXPECT_TRUE(plugin->is_gui_open()) << "raised, not a second window";
        EXPECT_TRUE(view.selected_inserts.empty());
        // Closes the editor while its X server is still running.
        plugin->close_gui();
    }
    // A DISPLAY that was not set before is removed again, not left behind as an empty variable.
    if (kept)
        setenv("DISPLAY", kept->c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// The environment of one picture run.
struct PictureRun {
    std::map<std::string, std::string> vars;
    EnvironmentLookup env() const {
        // The lookup refers to this object and does not copy vars, so it must not outlive the run.
        // A name missing from vars gives nullopt, and the real environment is never consulted.
        return [this](const char* name) -> std::optional<std::string> {
            const auto found = vars.find(name);
            return found != vars.end() ? std::optional<std::string>(found->second) : std::nullopt;
        };
    }
};

struct PictureRig {
    AreaRig area;
    editors::testing::Harness harness{ { 800, 600 } };
    PictureAutomationState state{};
    PictureRun run{};

    // The picture target is shared by the whole process. It is cleared both before and after, so
    // no test sees the window chosen by another.
    PictureRig() { record_effect_picture_target({}); }
    ~PictureRig() { record_effect_picture_target({}); }
    // The state is kept between calls, so the frames add up: frames(1), frames(4) and frames(1)
    // again reach the sixth. The project is fetched anew for each frame, which is how an edit made
    // between two calls is noticed.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            harness.frame([&](editors::Ui& ui) {
                picture_automation(area.view, ui, area.doc, area.doc.project(), state, run.env());
            });
    }
    // The undo steps serve as a log of what the automation did to the document, in order.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const UndoStep& step : area.doc.history.undo_stack)
            out.push_back(step.label);
        return out;
    }
    const Track* track_named(const std::string& name) const {
        for (const auto& track : area.doc.project().tracks)
            if (track->name == name)
                return &*track;
        return nullptr;
    }
};

TEST(EffectPictures, TheSynthesizerIsAddedOnTheFirstFrameAndLoadedAndOpenedOnTheSixth) {
    const std::vector<editors::Preset> presets = editors::synth_presets();
    ASSERT_GT(presets.size(), 1u);
    struct Case {
        std::string sound;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        { presets[1].name, { "Synth", "Sound" } },
        { "No such sound", { "Synth" } },    // loads nothing, still opens
        { presets[0].name, { "Synth" } },    // "Init" sets nothing: no step
    };
    for (const Case& c : cases) {
        PictureRig r;
        r.run.vars = { { "ORVELLA_SCREENSHOT_SYNTH", "" }, { "ORVELLA_SCREENSHOT_SOUND", c.sound } };
        r.frames(1);
        const Track* synth = r.track_named("Synth");
        ASSERT_NE(synth, nullptr) << c.sound;
        ASSERT_EQ(synth->inserts.size(), 1u);
        EXPECT_EQ(synth->inserts[0].effect, "synth");
        // The id is copied now because later frames edit the document, after which the track
        // pointer may no longer be valid.
        const std::uint64_t insert = synth->inserts[0].id;
        r.frames(4);
        EXPECT_TRUE(r.area.view.selected_inserts.empty()) << "nothing opens before the sixth frame";
        r.frames(1);
        EXPECT_EQ(r.labels(), c.labels) << c.sound;
        ASSERT_EQ(r.area.view.selected_inserts.size(), 1u) << c.sound;
        EXPECT_EQ(r.area.view.selected_inserts[0].insert, insert);
        // Frames seven to nine must add neither a step nor a window.
        r.frames(3);
        EXPECT_EQ(r.labels(), c.labels) << "acts on the first and sixth frames only";
    }
}

TEST(EffectPictures, OnlyAnEffectAddedAfterTheFirstLookIsChosenAndTheTrackNameNarrowsTheSearch) {
    {
        PictureRig r;
        r.run.vars = { { "ORVELLA_SCREENSHOT_EFFECT", "/tmp/shot.ppm" }, { "ORVELLA_SCREENSHOT_ID", "compressor" } };
        // The first frame notes the compressors already there, one on each track; the second shows
        // that they are still passed over.
        r.frames(2);
        EXPECT_TRUE(r.area.view.selected_inserts.empty()) << "the compressors present at the start are never chosen";
        std::uint64_t added = 0;
        r.area.doc.history.edit("Add", std::nullopt,
                                [&](Project& p) { added = *p.add_insert(ChainOwner::track(2), "compressor", {}); });
        r.frames(1);
        ASSERT_EQ(r.area.view.selected_inserts.size(), 1u);
        EXPECT_EQ(r.area.view.selected_inserts[0].insert, added);
        // The window to be pictured is named by the same id that insert_window_id gives, so the
        // picture is taken of the added insert's window.
        EXPECT_EQ(effect_picture_target().window, insert_window_id(added));
        r.area.doc.history.edit("Add", std::nullopt,
                                [&](Project& p) { p.add_insert(ChainOwner::track(3), "compressor", {}); });
        r.frames(1);
        EXPECT_EQ(r.area.view.selected_inserts.size(), 1u) << "chosen once";
    }
    for (const std::string track : { "Bass", "master" }) {
        PictureRig r;
        r.run.vars = { { "ORVELLA_SCREENSHOT_EFFECT", "/tmp/shot.ppm" },
                       { "ORVELLA_SCREENSHOT_ID", "limiter" },
                       { "ORVELLA_SCREENSHOT_TRACK", track } };
        // This first look has to come before the edit. Otherwise the new limiter would count as
        // present from the start, like the master's limiter 90, and would not be chosen.
        r.frames(1);
        r.area.doc.history.edit("Add", std::nullopt,
                                [&](Project& p) { p.add_insert(ChainOwner::master(), "limiter", {}); });
        r.frames(1);
        // The limiter was added to the master, so a search narrowed to Bass finds none, while one
        // narrowed to master finds exactly the new one.
        EXPECT_EQ(r.area.view.selected_inserts.size(), track == "master" ? 1u : 0u) << track;
    }
}

} // namespace
} // namespace orvella::ui
