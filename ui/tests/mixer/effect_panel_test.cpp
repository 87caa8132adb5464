// The effect browser's panel on real documents: a pick carried out on the
// frame after it was made (instruments at the head, replacement, drop
// places, chains, the drum trigger's first drum), the picker's subtitle,
// queued preset steps, and the mixer's dialogs driven from the panel.

#include "mixer/effect_panel.hpp"
#include "mixer/picked_effect.hpp"
#include "mixer/strip_inserts.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"
#include "support/painted_text.hpp"
#include "support/temp_folder.hpp"

#include "orvella/dsp/trigger_sounds.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/ui/state/chain_preset.hpp"

#include <orvella/editors/effect_frame/effect_header.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::testing::Harness;

// Lists the top level of the chain and does not go into branches: a chain whose "parallel" insert
// holds a "delay" in a branch gives "parallel" and no "delay".
std::vector<std::string> effects_of(const std::vector<Insert>& chain) {
    std::vector<std::string> out;
    for (const Insert& insert : chain)
        out.push_back(insert.effect);
    return out;
}

// Lead holds the drums instrument then an EQ; Keys an EQ and a filter; a
// VCA; one clip on Keys. The panel reads its chains from its own folder.
struct Panel : test::DrawnFrames {
    // Declaration order matters here: folder comes before favorites, which builds its path from
    // it, and rig comes before view, so the view's hold on the document is released while the rig
    // still exists.
    test::Rig rig;
    test::TempFolder folder{ "orvella-effect-panel-" };
    // The constructor fills these in while it builds the project. The project is then moved into
    // the document, so the tests find tracks, inserts and the clip again by these ids.
    std::uint64_t lead = 0, keys = 0, vca = 0, drums = 0, lead_eq = 0, keys_eq = 0, keys_filter = 0, clip = 0;
    FavoritesCell favorites{ folder.path / "favorites.json" };
    PaneState view = mixer_windows(nullptr);
    EffectPanelPlaces places{};

    Panel() : DrawnFrames({ 900, 700 }) {
        Project p = Project::create("Panel", 48000);
        lead = p.add_track("Lead");
        keys = p.add_track("Keys");
        vca = p.add_track("Group VCA");
        p.track_mut(vca)->kind = TrackKind::Vca;
        drums = *p.add_insert(ChainOwner::track(lead), "drums", {});
        lead_eq = *p.add_insert(ChainOwner::track(lead), "eq", {});
        keys_eq = *p.add_insert(ChainOwner::track(keys), "eq", {});
        keys_filter = *p.add_insert(ChainOwner::track(keys), "filter", {});
        Clip c;
        // The id comes from the project's own counter and advances it, so the counter does not
        // hand the clip's id out a second time.
        c.id = clip = p.next_id++;
        c.name = "Riff";
        c.length = 4800;
        p.track_mut(keys)->clips.push_back(c);
        DocumentEnv env = rig.env();
        env.make_engine = make_engine_link;
        view.document = std::make_shared<Document>(Document::create(std::move(p), std::nullopt, AppFolders{}, false, env));
        places.chains = folder.path / "chains";
        places.presets.presets = folder.path / "presets";
        places.presets.favorites = &favorites;
        // Both places and places.picker keep the address of this object's favorites, so a Panel
        // has to stay where it was constructed; a copy would point into the original.
        places.picker = PickerPlaces{ &favorites, places.presets.presets, std::nullopt, places.chains };
    }

    Document& doc() { return *view.document; }
    // Gives a reference to the document's chain, not a snapshot. A test that compares the chain
    // before and after a pick has to copy it first.
    const std::vector<Insert>& chain(ChainOwner owner) { return doc().project().inserts(owner); }
    // Runs from the oldest step to the newest, so back() is the label of the latest edit. The list
    // starts empty, because the fixture builds its project before the document exists.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const UndoStep& step : view.document->history.undo_stack)
            out.push_back(step.label);
        return out;
    }
    /** The picker hands back a pick and closes; the panel carries it out
        on its frame. */
    void pick(PickerTarget target, std::string key, std::string name) {
        // The borrow ends with this block, before frame() runs the panel, which has to reach the
        // same picker state to find the pick.
        if (auto state = view.effect_panel.picker->try_borrow()) {
            state->picked = PickedEffect{ target, std::move(key), std::move(name) };
            state->target.reset();
        }
        frame();
    }
    // Draws the panel alone for one frame. Tests also call it without a pick, for work the panel
    // does by itself: filling the picker, applying queued preset steps, and showing or dropping
    // dialogs.
    void frame() { DrawnFrames::draw([this](editors::Ui& ui) { effect_browser(view, ui, places); }); }
    // An editor counts as open when the view's selected inserts hold this owner and id together.
    bool editor_open(ChainOwner owner, std::uint64_t insert) const {
        return std::any_of(view.selected_inserts.begin(), view.selected_inserts.end(),
                           [&](const SelectedInsert& s) { return s.same_as({ owner, insert }); });
    }
};

TEST(EffectPanel, AnInstrumentGoesAfterTheHeadOrTakesTheFirstPlaceWhenChanged) {
    Panel t;
    const ChainOwner lead = ChainOwner::track(t.lead);
    // Stands for an open drums editor. Without it, the later check that the replaced instrument's
    // editor has closed would hold trivially.
    t.view.selected_inserts.push_back({ lead, t.drums });
    t.pick({ lead, false }, "synth", "Synth");
    // The chain was drums, eq. The new instrument goes between them: after the instrument already
    // at the head, but before the first effect.
    EXPECT_EQ(effects_of(t.chain(lead)), (std::vector<std::string>{ "drums", "synth", "eq" }));
    EXPECT_EQ(t.labels().back(), "Insert Synth");
    // Both instruments will be called "synth" after the next pick, so the id is what tells the
    // earlier one from the new one.
    const std::uint64_t first_synth = t.chain(lead)[1].id;
    EXPECT_TRUE(t.editor_open(lead, first_synth)) << "a built-in opens its editor";

    // Switches the next pick from adding to changing. The new synth takes the place of drums at
    // index 0, and the synth added before stays at index 1 with its id.
    choose_instrument(t.view, t.lead, true, {});
    t.pick({ lead, false }, "synth", "Synth");
    EXPECT_EQ(effects_of(t.chain(lead)), (std::vector<std::string>{ "synth", "synth", "eq" }));
    EXPECT_EQ(t.chain(lead)[1].id, first_synth);
    EXPECT_FALSE(t.editor_open(lead, t.drums)) << "the replaced instrument's editor closes";
    EXPECT_FALSE(t.view.effect_panel.change_instrument);
    // Two picks, two steps: putting the new instrument in and taking the old one out count as one
    // edit.
    EXPECT_EQ(t.doc().history.undo_stack.size(), 2u);
}

TEST(EffectPanel, ADropPlaceOfTheSameChainMovesTheNewInsertInASecondStep) {
    Panel t;
    const ChainOwner keys = ChainOwner::track(t.keys);
    // Index 1 of eq, filter is the gap between them, so the compressor ends up there. The history
    // shows how: an insert step, then a move step.
    t.view.effect_panel.drop_place = InsertPlace{ .owner = keys, .index = 1 };
    t.pick({ keys, false }, "compressor", "Compressor");
    EXPECT_EQ(effects_of(t.chain(keys)), (std::vector<std::string>{ "eq", "compressor", "filter" }));
    EXPECT_EQ(t.labels(), (std::vector<std::string>{ "Insert Compressor", "Move insert" }));
    EXPECT_FALSE(t.view.effect_panel.drop_place);

    // The place belongs to Lead while the pick is for Keys. Had index 0 been applied to Keys, the
    // gate would stand first; instead it is last and no "Move insert" step follows.
    t.view.effect_panel.drop_place = InsertPlace{ .owner = ChainOwner::track(t.lead), .index = 0 };
    t.pick({ keys, false }, "gate", "Gate");
    EXPECT_EQ(effects_of(t.chain(keys)).back(), "gate") << "another track's place is ignored";
    EXPECT_FALSE(t.view.effect_panel.drop_place) << "and cleared";
    EXPECT_EQ(t.labels().back(), "Insert Gate");
}

TEST(EffectPanel, ReplacementRefusalsAndPluginsKeepTheChainAndWindowsRight) {
    Panel t;
    const ChainOwner keys = ChainOwner::track(t.keys);
    t.view.selected_inserts.push_back({ keys, t.keys_eq });
    // Names the insert that gives way. The compressor takes its position at index 0, ahead of the
    // filter, under a single "Replace with" label.
    t.view.effect_panel.replace_target = InsertRef{ keys, t.keys_eq };
    t.pick({ keys, false }, "compressor", "Compressor");
    EXPECT_EQ(effects_of(t.chain(keys)), (std::vector<std::string>{ "compressor", "filter" }));
    EXPECT_EQ(t.labels().back(), "Replace with Compressor");
    EXPECT_FALSE(t.editor_open(keys, t.keys_eq));
    EXPECT_FALSE(t.view.effect_panel.replace_target);

    // A copy on purpose: chain() returns a reference, and comparing the chain with itself after
    // the pick would prove nothing.
    const std::vector<Insert> before = t.chain(keys);
    const std::size_t steps = t.doc().history.undo_stack.size();
    // No insert of this chain has the id 9999, so there is nothing to replace. The pick must leave
    // neither the gate nor an undo step behind.
    t.view.effect_panel.replace_target = InsertRef{ keys, 9999 };
    t.pick({ keys, false }, "gate", "Gate");
    EXPECT_EQ(t.chain(keys), before) << "a failed replacement takes the new insert out again";
    EXPECT_EQ(t.doc().history.undo_stack.size(), steps);

    t.pick({ ChainOwner::track(t.vca), false }, "eq", "EQ");
    EXPECT_TRUE(t.chain(ChainOwner::track(t.vca)).empty());
    EXPECT_EQ(t.doc().history.undo_stack.size(), steps) << "a VCA refuses quietly";

    t.pick({ keys, false }, "clap:orvella.test.gain", "Gain");
    const std::uint64_t plugin = t.chain(keys).back().id;
    // The whole list is compared, so this also shows that the built-in effects picked earlier in
    // the test queued no plug-in window.
    EXPECT_EQ(t.view.effect_panel.pending_plugin_windows, (std::vector<InsertRef>{ { keys, plugin } }));
    EXPECT_FALSE(t.editor_open(keys, plugin)) << "a plug-in opens its own window, not an editor";

    // The second field of the target asks for the monitoring part of the chain, and the new insert
    // carries that as its monitor flag.
    t.pick({ ChainOwner::master(), true }, "limiter", "Limiter");
    ASSERT_FALSE(t.chain(ChainOwner::master()).empty());
    EXPECT_TRUE(t.chain(ChainOwner::master()).back().monitor);
}

TEST(EffectPanel, ADrumTriggerStartsOnTheDrumItsTrackNamesOrSounds) {
    // Kind 0 is a kick, 1 a snare, and none means the name does not decide. Case is ignored. "BD
    // 2" matches but "Bdx" does not, so those letters must stand as a word. "Caisse" turns up in
    // both kinds, so the word beside it settles it. A name with both drums, such as "Kick snare
    // bus", gives none.
    const std::pair<const char*, std::optional<std::size_t>> names[] = {
        { "Kick In", 0 },         { "Caisse claire", 1 }, { "BD 2", 0 },     { "kicks", 0 },
        { "Snare-top", 1 },       { "sn", 1 },            { "snr bottom", 1 }, { "Kick snare bus", std::nullopt },
        { "Bdx", std::nullopt },  { "Vocals", std::nullopt }, { "GROSSE caisse", 0 }, { "", std::nullopt },
    };
    for (const auto& [name, kind] : names)
        EXPECT_EQ(drum_kind_of_name(name), kind) << name;

    Panel t;
    // Each call adds one more trigger to the track and reads the newest, so asking twice about a
    // track leaves two triggers there. None means that the insert was given no "kind" parameter at
    // all, which differs from a kind of 0.
    const auto trigger_kind = [&](std::uint64_t track) -> std::optional<float> {
        t.pick({ ChainOwner::track(track), false }, "trigger", "Trigger");
        const Insert& added = t.chain(ChainOwner::track(track)).back();
        EXPECT_EQ(added.effect, "trigger");
        const auto kind = added.params.find("kind");
        return kind == added.params.end() ? std::nullopt : std::optional<float>(kind->second);
    };
    std::uint64_t kick = 0, snare = 0, both = 0, recorded = 0;
    // The document owns the project by now, so the tracks are added through an edit, which passes
    // their ids out by reference.
    t.doc().history.edit("Tracks", std::nullopt, [&](Project& p) {
        kick = p.add_track("Kick In");
        snare = p.add_track("Caisse claire");
        both = p.add_track("Kick snare bus");
        recorded = p.add_track("Overheads");
    });
    EXPECT_EQ(trigger_kind(kick), 0.0f);
    EXPECT_EQ(trigger_kind(snare), 1.0f);
    EXPECT_EQ(trigger_kind(both), std::nullopt) << "an empty track has no sound to ask";

    const std::filesystem::path wav = t.folder.path / "kick.wav";
    // The same samples serve as left and right channel. The Source entry below repeats what is
    // written here: two channels, 48000 Hz and close.size() frames.
    std::vector<float> close = dsp::kick_sounds()[0].close;
    ASSERT_TRUE(media::write_wav_f32(wav, media::AudioData::create({ close, close }, 48000)));
    t.doc().history.edit("Clip", std::nullopt, [&](Project& p) {
        // The source and the clip each take an id from the project's counter, and c.source ties
        // the clip to the source by that id.
        const std::uint64_t source = p.next_id++;
        p.sources.emplace(source, Source{ wav, 2, 48000, close.size() });
        Clip c;
        c.id = p.next_id++;
        c.source = source;
        c.length = close.size();
        p.track_mut(recorded)->clips.push_back(c);
    });
    // "Overheads" names no drum, so a kind can come only from the sound of the clip. This first
    // trigger gets none; the one picked after the load below gets 0.
    EXPECT_EQ(trigger_kind(recorded), std::nullopt) << "the pool has not loaded the kick yet";
    t.doc().poll();
    t.rig.load_all();
    t.doc().poll();
    EXPECT_EQ(trigger_kind(recorded), 0.0f) << "a recorded kick, as the media pool plays it";
}

TEST(EffectPanel, ASavedChainIsPastedInOrderWithFreshIds) {
    Panel t;
    // The saved inserts carry ids of their own, 5 to 7, which could equal ids already used in a
    // project. Pasting therefore has to number them afresh, including the delay inside the branch.
    Insert eq{ .id = 5, .effect = "eq" };
    Insert parallel{ .id = 6, .effect = "parallel" };
    parallel.branches.push_back(Branch{ .name = "A", .inserts = { Insert{ .id = 7, .effect = "delay" } } });
    ASSERT_TRUE(store_chain_preset(*t.places.chains, "Vox Lead", { eq, parallel }));

    const ChainOwner keys = ChainOwner::track(t.keys);
    // A drop place does not position a chain. With index 0 set, the pasted eq and parallel still
    // come after the track's own eq and filter, and the place is merely cleared.
    t.view.effect_panel.drop_place = InsertPlace{ .owner = keys, .index = 0 };
    t.pick({ keys, false }, "chain:Vox Lead", "Vox Lead");
    const std::vector<Insert>& chain = t.chain(keys);
    EXPECT_EQ(effects_of(chain), (std::vector<std::string>{ "eq", "filter", "eq", "parallel" }));
    EXPECT_EQ(t.labels().back(), "Add chain Vox Lead");
    EXPECT_FALSE(t.view.effect_panel.drop_place);
    ASSERT_EQ(chain.back().branches.size(), 1u);
    std::vector<std::uint64_t> ids;
    // flatten_inserts also reaches the inserts inside branches, so the delay's id is checked along
    // with the top level.
    for (const Insert* insert : flatten_inserts(chain))
        ids.push_back(insert->id);
    // adjacent_find sees only neighbours that are equal, so the ids must be sorted for it to find
    // every duplicate.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "fresh ids, branches included";

    const std::size_t steps = t.doc().history.undo_stack.size();
    // A refused chain adds no step but posts a notice with the reason.
    t.pick({ ChainOwner::track(t.vca), false }, "chain:Vox Lead", "Vox Lead");
    EXPECT_EQ(t.doc().history.undo_stack.size(), steps);
    ASSERT_FALSE(t.doc().notices.empty());
    EXPECT_EQ(t.doc().notices.back().text, "This track cannot hold effects");

    t.pick({ ChainOwner::master(), true }, "chain:Vox Lead", "Vox Lead");
    const std::vector<Insert>& master = t.chain(ChainOwner::master());
    // The size is asserted first because all_of is true for an empty chain. The two inserts are
    // the preset's top level, eq and parallel.
    ASSERT_EQ(master.size(), 2u);
    EXPECT_TRUE(std::all_of(master.begin(), master.end(), [](const Insert& i) { return i.monitor; }));

    t.pick({ keys, false }, "chain:Nothing", "Nothing");
    // The one step since the count was taken is the paste into the master; the VCA's refusal and
    // the unknown name added none.
    EXPECT_EQ(t.doc().history.undo_stack.size(), steps + 1) << "an unknown chain does nothing";
}

TEST(EffectPanel, TheSubtitleNamesTheTargetAndTheOpenPickerIsFilled) {
    Panel t;
    const Project& p = t.doc().project();
    // The two escapes are the UTF-8 bytes of a middle dot. A hex escape runs on over any hex
    // digits after it, and the space ends it here.
    EXPECT_EQ(picker_subtitle(p, { ChainOwner::master(), true }), "Master \xC2\xB7 Monitoring");
    EXPECT_EQ(picker_subtitle(p, { ChainOwner::master(), false }), "Master");
    EXPECT_EQ(picker_subtitle(p, { ChainOwner::clip(t.clip), false }), "Riff");
    // An owner that is not in the project gives a question mark instead of a failure.
    EXPECT_EQ(picker_subtitle(p, { ChainOwner::clip(999), false }), "?");
    EXPECT_EQ(picker_subtitle(p, { ChainOwner::track(t.keys), true }), "Keys \xC2\xB7 Monitoring");

    open_effect_browser(t.view, { ChainOwner::track(t.keys), false }, {});
    // Puts a hide request in the way of the freshly opened picker; the next frame has to clear it
    // because the picker has a target.
    if (auto state = t.view.effect_panel.picker->try_borrow())
        state->hide_requested = true;
    t.frame();
    {
    // The braces end this borrow before the panel is drawn again for the recording below.
    auto state = t.view.effect_panel.picker->try_borrow();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->subtitle, "Keys");
    EXPECT_FALSE(state->items.empty());
    EXPECT_FALSE(state->hide_requested) << "shown again";
    EXPECT_FALSE(state->focus_requested) << "the inline window takes the focus as it is drawn";
    EXPECT_EQ(state->scan.kind, ScanStatus::Kind::None);
    }
    const std::vector<std::string> painted =
        test::painted_texts(t.h.record([&](editors::Ui& ui) { effect_browser(t.view, ui, t.places); }));
    EXPECT_NE(std::find(painted.begin(), painted.end(), "Add an effect"), painted.end())
        << "the picker is drawn inside the window";
}

TEST(EffectPanel, QueuedPresetStepsApplyOneAfterTheOther) {
    Panel t;
    const ChainOwner keys = ChainOwner::track(t.keys);
    // The host serves here to list the presets that this insert offers; the steps themselves go
    // through the document's queue.
    InsertWindowHost host(t.doc(), keys, *t.doc().project().insert(keys, t.keys_eq), t.places.presets);
    const std::vector<editors::Preset> presets = host.preset_list();
    ASSERT_GE(presets.size(), 3u);
    // Works out the expected stops: one step forward from no preset, then one step forward from
    // the preset that the first step reached.
    const auto first = editors::preset_step_target(presets, std::nullopt, true);
    const auto second = editors::preset_step_target(presets, presets[*first].name, true);

    // Both requests wait in the queue for the same frame. The second must start from the preset
    // the first has loaded; if both started from none, the name would be that of presets[*first].
    t.doc().preset_requests.push_back({ keys, t.keys_eq, PresetRequest::Kind::Next, 0 });
    t.doc().preset_requests.push_back({ keys, t.keys_eq, PresetRequest::Kind::Next, 0 });
    // No insert has this id. The request must be dropped without holding up the queue, which is
    // empty after the frame.
    t.doc().preset_requests.push_back({ keys, 12345, PresetRequest::Kind::Next, 0 });
    t.frame();
    EXPECT_TRUE(t.doc().preset_requests.empty());
    EXPECT_EQ(effect_frame_states(t.doc()).of(t.keys_eq).loaded_name, presets[*second].name);
    const Insert& eq = *t.doc().project().insert(keys, t.keys_eq);
    // Checks the project's values as well as the remembered name: a step has to write the preset's
    // parameters into the insert.
    for (const auto& [name, value] : presets[*second].params)
        EXPECT_EQ(eq.params.at(name), value) << name;
}

// Insert ids count within a project: another tab's insert, or the next
// project's, may carry the same id. The header's memory was the interface
// thread's, by id alone, so a document stepped on from the preset another
// had loaded at its id, and showed that one's name as its own.
TEST(EffectPanel, EachDocumentStepsFromItsOwnCurrentPreset) {
    Panel t;
    const ChainOwner keys = ChainOwner::track(t.keys);
    // A copy taken before any step, so the second document starts with the same insert ids but
    // without the preset changes.
    const Project fresh = t.doc().project();
    InsertWindowHost host(t.doc(), keys, *fresh.insert(keys, t.keys_eq), t.places.presets);
    const std::vector<editors::Preset> presets = host.preset_list();
    ASSERT_GE(presets.size(), 3u);
    const auto first = editors::preset_step_target(presets, std::nullopt, true);
    const auto second = editors::preset_step_target(presets, presets[*first].name, true);
    ASSERT_TRUE(first && second);
    for (int i = 0; i < 2; ++i)
        t.doc().preset_requests.push_back({ keys, t.keys_eq, PresetRequest::Kind::Next, 0 });
    t.frame();
    ASSERT_EQ(effect_frame_states(t.doc()).of(t.keys_eq).loaded_name, presets[*second].name);

    // The same project again in a document of its own, its EQ at the same id.
    const std::shared_ptr<Document> stepped = t.view.document;
    DocumentEnv env = t.rig.env();
    env.make_engine = make_engine_link;
    // Replaces the view's document. The first one lives on through stepped, which the last check
    // needs in order to read its state.
    t.view.document = std::make_shared<Document>(Document::create(fresh, std::nullopt, AppFolders{}, false, env));
    EXPECT_FALSE(effect_frame_states(t.doc()).find(t.keys_eq)) << "no preset is current in the new document";
    t.doc().preset_requests.push_back({ keys, t.keys_eq, PresetRequest::Kind::Next, 0 });
    t.frame();
    // One step from no preset lands on presets[*first]. Had the first document's memory counted
    // here, the step would have started from presets[*second].
    EXPECT_EQ(effect_frame_states(t.doc()).of(t.keys_eq).loaded_name, presets[*first].name);
    const Insert& eq = *t.doc().project().insert(keys, t.keys_eq);
    for (const auto& [name, value] : presets[*first].params)
        EXPECT_EQ(eq.params.at(name), value) << name;
    EXPECT_EQ(effect_frame_states(*stepped).of(t.keys_eq).loaded_name, presets[*second].name) << "the first keeps its own";
}

TEST(EffectPanel, TheMixerDialogsFollowTheirSendAndShowARoutingRefusal) {
    Panel t;
    t.doc().history.edit("Send", std::nullopt, [&](Project& p) {
        const std::uint64_t bus = p.add_track("Reverb");
        p.track_mut(bus)->kind = TrackKind::Bus;
        EXPECT_EQ(p.add_send(t.keys, bus), RoutingError::Ok);
        // The dialog is identified by the pair of sending track and bus; setting it is what makes
        // the panel show "Send of Keys" on its next frame.
        t.view.send_settings = { t.keys, bus };
    });
    t.frame();
    EXPECT_TRUE(t.shows("Send of Keys"));
    t.doc().history.edit("Remove", std::nullopt, [&](Project& p) { p.remove_track(t.keys); });
    // Removing the track does not close the dialog by itself in this test; the panel is given a
    // frame to look for the send and clear send_settings.
    t.frame();
    EXPECT_FALSE(t.view.send_settings) << "the send's track is gone";
    EXPECT_FALSE(t.shows("Send of Keys"));

    // The reason is stored in lower case and shown with a capital first letter, as the last check
    // expects.
    t.view.mixer_notice = "this routing would create a feedback loop";
    t.frame();
    EXPECT_TRUE(t.shows("Cannot do this"));
    EXPECT_TRUE(t.shows("The mixer was left as it was"));
    EXPECT_TRUE(t.shows("This routing would create a feedback loop"));
}

} // namespace
} // namespace orvella::ui
