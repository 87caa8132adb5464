// The effect window host over the inserts of a real document with its
// engine: gains and settings as undo steps, presets in a configuration
// folder or without one, the preset favourites, level readings and the
// preset step buttons' MIDI learn.

#include "orvella/ui/effect_windows/effect_window_host.hpp"

#include "support/document_fixture.hpp"
#include "support/test_clap.hpp"

#include "orvella/core/base64.hpp"
#include "orvella/editors/effect_frame/effect_header.hpp"
#include "orvella/editors/presets/preset_store.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/host_loader.hpp"
#include "orvella/plugins/plugin_instance.hpp"
#include "orvella/plugins/plugin_settings.hpp"
#include "orvella/plugins/scan_database.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/document/live_control.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// Names the track by the id that `WindowRig` gives its single track.
const ChainOwner k_track = ChainOwner::track(1);
constexpr std::uint64_t k_eq = 10;
constexpr std::uint64_t k_comp = 20;
// This insert sits in a branch of the parallel insert 11, not directly in the track's chain, so
// tests using it also cover the nested lookup.
constexpr std::uint64_t k_branch_eq = 12;

// A file that cannot be opened reads as an empty string, not as an error.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// One track holds an eq, a compressor and a parallel insert with another eq in its branch. Hosts
// are built anew for nearly every call, as a window would do each frame, so whatever must last
// between calls has to live in the document or the favourites cell. Members are destroyed in
// reverse order: the document goes before the rig that supplied its environment, and the folder
// goes last.
struct WindowRig {
    testing::TempDir dir;
    test::Rig rig;
    std::optional<Document> doc;
    // The path is built from `dir`, which therefore has to be declared earlier.
    FavoritesCell favourites{ dir / "config" / "orvella" / "favorites.json" };

    WindowRig() {
        Project p = Project::create("Window", 48000);
        Track track;
        track.id = 1;
        Insert parallel{ .id = 11, .effect = "parallel" };
        parallel.branches.push_back(Branch{ .name = "A", .inserts = { Insert{ .id = k_branch_eq, .effect = "eq" } } });
        track.inserts.push_back(Insert{ .id = k_eq, .effect = "eq", .params = { { "gain", 1.0f } }, .state = "AQI=" });
        track.inserts.push_back(Insert{ .id = k_comp, .effect = "compressor" });
        track.inserts.push_back(std::move(parallel));
        p.tracks.emplace_back(std::move(track));
        // Lies above every id set by hand here, so an id given out later cannot collide with one
        // of them.
        p.next_id = 100;
        DocumentEnv env = rig.env();
        // Has to be set before `Document::create` receives the environment; the level test reads
        // the engine through the document.
        env.make_engine = make_engine_link;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, env));
    }
    // Without a folder `presets` stays unset, while the favourites are still given. The result
    // points into this rig, so the rig must outlive any host made from it.
    EffectHostPlaces places(bool with_folder = true) {
        EffectHostPlaces out;
        if (with_folder)
            out.presets = editors::presets_dir(dir / "config");
        out.favorites = &favourites;
        return out;
    }
    // The insert is looked up by id and dereferenced, so it has to exist in the project. The test
    // of an unknown insert builds its host directly for that reason.
    InsertWindowHost host(std::uint64_t insert = k_eq, bool with_folder = true) {
        return InsertWindowHost(*doc, k_track, *doc->project().insert(k_track, insert), places(with_folder));
    }
    const Insert& stored(std::uint64_t insert = k_eq) const { return *doc->project().insert(k_track, insert); }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
    // Needs at least one step on the stack.
    const UndoStep& top() const { return doc->history.undo_stack.back(); }
};

TEST(InsertWindowHost, OutputGainIsClampedAndADragIsOneStepApartFromKeepingTheMatch) {
    WindowRig r;
    // The gain is held within -24 to 24 dB: 30 is stored as 24, and -40 below as -24.
    r.host().set_output_gain(30.0f);
    EXPECT_FLOAT_EQ(r.stored().gain_db, 24.0f);
    r.host().set_output_gain(-40.0f);
    EXPECT_FLOAT_EQ(r.stored().gain_db, -24.0f);
    // Ends the edit begun by the two calls above. They share the merge id of the drag that
    // follows, so without this the drag could join their step instead of adding its own.
    r.host().edit_done();
    const std::size_t before = r.steps();

    // Twenty calls raise the gain from 0.5 to 10 dB, each through a new host. That they still form
    // one step shows that merging depends on the document's history and not on the host object.
    for (int frame = 1; frame <= 20; ++frame)
        r.host().set_output_gain(0.5f * static_cast<float>(frame));
    r.host().edit_done();
    EXPECT_EQ(r.steps(), before + 1);
    EXPECT_EQ(r.top().label, "Insert gain");
    EXPECT_EQ(r.top().merge_id, "insert-gain:10");
    EXPECT_FLOAT_EQ(r.host().output_gain(), 10.0f);

    r.host().keep_matched_gain(3.0f);
    EXPECT_EQ(r.steps(), before + 2);
    EXPECT_EQ(r.top().label, "Keep matched gain");
    // Without a merge id the step cannot join the drag before it, which is why the undo below
    // returns to 10 dB and not to the gain before the drag.
    EXPECT_EQ(r.top().merge_id, std::nullopt);
    r.doc->history.undo();
    EXPECT_FLOAT_EQ(r.stored().gain_db, 10.0f) << "keeping undoes on its own";

    // Two inserts in a row: two merge ids, two steps, also inside a branch.
    r.host(k_comp).set_output_gain(2.0f);
    r.host(k_branch_eq).set_output_gain(4.0f);
    // The undo left `before + 1` steps, and the two inserts add one each.
    EXPECT_EQ(r.steps(), before + 3);
    EXPECT_FLOAT_EQ(r.stored(k_branch_eq).gain_db, 4.0f);
}

TEST(InsertWindowHost, SettingsWithALabelAreAStepWithoutOneOnlyAChange) {
    WindowRig r;
    InsertWindowHost host = r.host();
    const editors::EffectSettings same = host.current_settings();
    EXPECT_EQ(same.params, (std::map<std::string, float>{ { "gain", 1.0f } }));
    // The insert does have a stored state string, but the settings carry a state only when a
    // plug-in is there to supply it.
    EXPECT_EQ(same.state, std::nullopt) << "a built-in processor has no plug-in state";

    // The undo stack alone could not tell a skipped call from an unlabelled change, since neither
    // adds a step; the change count can.
    const std::uint64_t count = r.doc->history.change_count;
    host.apply_settings(same, "Preset Same");
    EXPECT_EQ(r.steps(), 0u);
    EXPECT_EQ(r.doc->history.change_count, count) << "equal settings record nothing";

    // No label: the parameter changes and the document counts as unsaved, but there is nothing to
    // undo. An absent state means "leave it", not "clear it".
    host.apply_settings({ std::nullopt, { { "gain", 2.0f } } }, std::nullopt);
    EXPECT_EQ(r.steps(), 0u);
    EXPECT_TRUE(r.doc->history.unsaved());
    EXPECT_FLOAT_EQ(r.stored().params.at("gain"), 2.0f);
    EXPECT_EQ(r.stored().state, "AQI=") << "settings without a state leave the stored one";

    host.apply_settings({ std::vector<std::uint8_t>{ 9, 8, 7 }, { { "gain", 3.0f } } }, "Preset Loud");
    ASSERT_EQ(r.steps(), 1u);
    EXPECT_EQ(r.top().label, "Preset Loud");
    // The project keeps the state as base64 text, here of the bytes 9, 8, 7.
    EXPECT_EQ(r.stored().state, "CQgH");

    // An insert inside a parallel branch takes its settings too.
    r.host(k_branch_eq).apply_settings({ std::nullopt, { { "gain", 5.0f } } }, "Compare B");
    EXPECT_FLOAT_EQ(r.stored(k_branch_eq).params.at("gain"), 5.0f);
    EXPECT_EQ(r.steps(), 2u);
}

TEST(InsertWindowHost, PresetsNeedAConfigurationFolder) {
    WindowRig r;
    const editors::Preset bright{ "Bright", { { "gain", 6.0f } }, std::nullopt, editors::PresetSource::User };
    // `false` leaves the presets folder unset. Storing then has to return an error that can be
    // shown, not fall back to some other place.
    const Status<> refused = r.host(k_eq, false).store_preset(bright);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "No configuration folder for presets");
    EXPECT_FALSE(r.host(k_eq, false).remove_preset("Bright"));
    // The favourites path also lies under this folder, so its absence shows that neither presets
    // nor favourites were written.
    EXPECT_FALSE(fs::exists(r.dir / "config")) << "nothing is written";

    ASSERT_TRUE(r.host().store_preset(bright));
    const std::vector<editors::Preset> listed = r.host().preset_list();
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front().name, "Default") << "factory presets first";
    EXPECT_EQ(listed.back().name, "Bright");
    ASSERT_TRUE(r.host().remove_preset("Bright"));
    // Taking the last entry is valid because the factory presets remain after the user's one is
    // removed.
    EXPECT_NE(r.host().preset_list().back().name, "Bright");
}

TEST(InsertWindowHost, TogglingAFavouriteTwiceRestoresTheFileAndDropsTheEmptyKey) {
    WindowRig r;
    const fs::path file = r.dir / "config" / "orvella" / "favorites.json";
    // Another effect's favourite is stored first, so the comparison at the end also shows that
    // toggling leaves other effects' entries as they were. Writing it with `save_favorites` gives
    // `before` the same formatting as later saves.
    save_favorites(file, Favorites{ .presets = { { "compressor", { "Glue" } } } });
    const std::string before = read_text(file);
    r.host().toggle_favorite_preset("Air");
    EXPECT_EQ(r.host().favorite_presets(), std::set<std::string>{ "Air" });
    EXPECT_EQ(parse_favorites(read_text(file)).presets.count("eq"), 1u);
    r.host().toggle_favorite_preset("Air");
    EXPECT_TRUE(r.host().favorite_presets().empty());
    // An empty set left under "eq" would make the file's text differ from `before`.
    EXPECT_EQ(r.favourites.load().presets.count("eq"), 0u);
    EXPECT_EQ(read_text(file), before);
    EXPECT_EQ(r.host(k_comp).favorite_presets(), std::set<std::string>{ "Glue" });
}

TEST(InsertWindowHost, LevelsOfAnUnknownInsertAreTheDefaultsAndAKnownOneIsSwitchedOn) {
    WindowRig r;
    // Kept in a variable so that the processor lives until the test ends.
    const auto processor = r.doc->build_processor(48000, 256);
    r.doc->poll();
    // This insert is never added to the project, like one deleted while its window is still open.
    const Insert ghost{ .id = 999, .effect = "eq" };
    InsertWindowHost missing(*r.doc, k_track, ghost, r.places());
    EXPECT_EQ(missing.meter_levels(true), editors::InsertLevels{});
    EXPECT_FLOAT_EQ(missing.meter_levels(true).input_peak_left, -120.0f);
    EXPECT_FLOAT_EQ(missing.meter_levels(true).match_db, 0.0f);
    missing.set_output_gain(3.0f);
    EXPECT_EQ(r.steps(), 0u) << "an insert no longer in the project records nothing";

    engine::Engine* engine = r.doc->engine->handle();
    ASSERT_NE(engine, nullptr);
    std::vector<engine::EngineInsert>* chain = engine->chain(k_track, k_eq);
    ASSERT_NE(chain, nullptr);
    // The chain found through one insert also holds its neighbours, so the entry is picked by its
    // own id.
    const auto entry = std::find_if(chain->begin(), chain->end(), [](const auto& e) { return e.insert_id == k_eq; });
    ASSERT_NE(entry, chain->end());
    // Asking for levels is what turns metering on in the engine. The argument drives the match
    // flag separately: true sets it to 1, and false sets it back to 0.
    r.host().meter_levels(true);
    EXPECT_FLOAT_EQ(engine::load(entry->handle.metering), 1.0f);
    EXPECT_FLOAT_EQ(engine::load(entry->handle.match), 1.0f);
    r.host().meter_levels(false);
    EXPECT_FLOAT_EQ(engine::load(entry->handle.match), 0.0f);
}

TEST(InsertWindowHost, TheNextStepButtonLearnsAsPresetNextOverZeroToOne) {
    WindowRig r;
    editors::testing::Harness harness({ 400, 300 });
    const editors::Rect button{ { 40, 40 }, { 70, 70 } };
    std::optional<editors::Vec2> popup;
    const auto body = [&](editors::Ui& ui) {
        InsertWindowHost host = r.host();
        const editors::Response response = ui.interact(button, ui.make_id("next"), editors::Sense::Click);
        host.preset_step_midi_learn(response, true);
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        // Cleared every frame, so after a run it tells whether a popup was open in the last frame.
        // An open popup may not have its window yet, hence the null check.
        popup.reset();
        if (!g.OpenPopupStack.empty() && g.OpenPopupStack.back().Window != nullptr)
            popup = editors::Vec2{ g.OpenPopupStack.back().Window->Pos.x, g.OpenPopupStack.back().Window->Pos.y };
    };
    // The extra frame after idling runs the body once more, so `popup` reflects the settled state.
    const auto run = [&] {
        harness.frames_until_idle(body);
        harness.frame(body);
    };
    run();
    harness.move_to(button.center()).click(button.center(), editors::PointerButton::Secondary);
    run();
    ASSERT_TRUE(popup) << "the right click opens the MIDI learn menu";
    // Aims inside the menu's first entry: 30 across from the popup's left edge, and 6 below the
    // style's top padding. Putting another entry first in the menu would make this click choose
    // that one.
    const editors::Vec2 entry{ popup->x + 30, popup->y + ImGui::GetStyle().WindowPadding.y + 6 };
    harness.move_to(entry).click(entry);
    run();
    ASSERT_TRUE(r.doc->learn_target);
    EXPECT_EQ(r.doc->learn_target->owner, k_track);
    // The learned target is an automation parameter of the insert itself, named by
    // `k_preset_next`, so a step button is addressed like any other parameter.
    EXPECT_EQ(r.doc->learn_target->target, AutomationTarget::param_of(k_eq, std::string(k_preset_next)));
    EXPECT_FLOAT_EQ(r.doc->learn_target->min, 0.0f);
    EXPECT_FLOAT_EQ(r.doc->learn_target->max, 1.0f);
}


// The preset browser over a real compressor insert: browsing is heard
// without undo steps, Escape puts the settings back, Enter keeps the heard
// preset as one step that one undo takes back.
TEST(InsertWindowHost, ThePresetBrowserHearsPresetsWithoutStepsAndKeepsOneAsOneStep) {
    WindowRig r;
    const std::vector<editors::Preset> presets = r.host(k_comp).preset_list();
    // Holds indices into `presets` in the browser's order. Entries 2 and 3 are neighbours there,
    // so one press of Down moves from `loaded` to `next`; the size check keeps index 3 in range.
    const std::vector<std::size_t> order = editors::group_presets(presets);
    ASSERT_GE(order.size(), 4u);
    const editors::Preset& loaded = presets[order[2]];
    const editors::Preset& next = presets[order[3]];
    editors::EffectFrameState frame;
    {
        InsertWindowHost host = r.host(k_comp);
        editors::apply_preset(host, frame, loaded);
        // Moves the threshold after loading the preset, so the settings at opening are not simply
        // those of the preset. Escape must bring back -31, which loading the preset again would
        // not do.
        host.apply_settings({ std::nullopt, { { "threshold", -31.0f } } }, "Threshold");
    }
    // Taken after both setup calls, so their steps are not counted as the browser's.
    const std::map<std::string, float> before = r.stored(k_comp).params;
    const std::size_t steps = r.steps();

    editors::testing::Harness harness({ 900, 600 });
    std::vector<editors::Key> keys;
    const auto body = [&](editors::Ui& ui) {
        InsertWindowHost host = r.host(k_comp);
        const editors::EffectHeaderInfo info{ "Compressor", "Track 1", editors::Rgba::rgb(82, 160, 255) };
        editors::effect_top_panel(ui, keys, host, frame, info);
        // A key is delivered for one frame only. Otherwise the idle frames in `press` would repeat
        // it and Down would move on by several presets.
        keys.clear();
    };
    const auto press = [&](editors::Key key) {
        keys = { key };
        harness.frame(body);
        harness.frames_until_idle(body);
    };
    // Sets the browser's state directly instead of clicking the header. `before` has to be
    // captured here, ahead of any browsing, because it is what Escape returns to.
    const auto open = [&] {
        InsertWindowHost host = r.host(k_comp);
        editors::PresetBrowserState browser;
        browser.highlighted = frame.loaded_name;
        browser.applied = frame.loaded_name;
        browser.before = host.current_settings();
        frame.browser = std::move(browser); // the filter shows all
        harness.frames_until_idle(body);
    };

    open();
    EXPECT_EQ(r.stored(k_comp).params, before) << "opening changes nothing";
    press(editors::Key::Down);
    ASSERT_TRUE(frame.browser);
    EXPECT_EQ(frame.browser->highlighted, next.name);
    // The heard preset is already written to the project's insert, though no step has been
    // recorded for it.
    EXPECT_EQ(r.stored(k_comp).params, editors::preset_settings(next).params);
    EXPECT_EQ(r.steps(), steps) << "heard without an undo step";
    press(editors::Key::Escape);
    EXPECT_FALSE(frame.browser);
    EXPECT_EQ(r.stored(k_comp).params, before);
    EXPECT_EQ(r.steps(), steps);

    // Escape put the settings back and left `loaded_name` alone, so the second round starts from
    // the same preset and reaches `next` again.
    open();
    press(editors::Key::Down);
    press(editors::Key::Enter);
    EXPECT_FALSE(frame.browser);
    // Down had already applied the preset, so at Enter the settings no longer change. The step
    // must still lead back to the settings from before browsing, which the undo below checks.
    ASSERT_EQ(r.steps(), steps + 1);
    EXPECT_EQ(r.top().label, "Preset " + next.name);
    EXPECT_EQ(frame.loaded_name, next.name);
    r.doc->history.undo();
    EXPECT_EQ(r.stored(k_comp).params, before) << "one undo returns to the settings before";
}

#ifdef ORVELLA_TEST_CLAP_FULL
// The test CLAP's state is its gain as eight bytes of a double.
std::vector<std::uint8_t> gain_state(double gain) {
    // Copies the double's bytes in the machine's own order, so the result suits a plug-in running
    // on the same machine.
    std::vector<std::uint8_t> bytes(sizeof gain);
    std::memcpy(bytes.data(), &gain, sizeof gain);
    return bytes;
}

TEST(InsertWindowHost, APluginsStateComesFromTheLoadedPluginAndGoesBackToItAtOnce) {
    test::Rig rig;
    Document doc = test::test_clap_document(rig, 30);
    engine::Engine* engine = doc.engine->handle();
    ASSERT_NE(engine, nullptr);
    // The returned processor is held for the whole test, and the plug-in instance is looked up
    // only after this load.
    const auto processor = test::load_test_clap(doc, ORVELLA_TEST_CLAP_FULL);
    plugins::PluginInstance* plugin = engine->plugin_instance(k_track, 30);
    ASSERT_NE(plugin, nullptr) << "the test plug-in is loaded";

    // Neither a presets folder nor favourites are given; applying settings needs neither.
    InsertWindowHost host(doc, k_track, *doc.project().insert(k_track, 30), EffectHostPlaces{});
    const editors::EffectSettings now = host.current_settings();
    ASSERT_TRUE(now.state);
    EXPECT_EQ(now.state->size(), sizeof(double));

    const std::vector<std::uint8_t> half = gain_state(0.5);
    host.apply_settings({ half, {} }, "Preset Half");
    // Both copies must agree at once: the raw bytes in the running plug-in and their base64 text
    // in the project.
    EXPECT_EQ(plugin->save_state(), half);
    EXPECT_EQ(doc.project().insert(k_track, 30)->state, base64_encode(half));
    EXPECT_EQ(doc.history.undo_stack.size(), 1u);

    // The project already holds these bytes; the plug-in takes them again.
    ASSERT_TRUE(plugin->load_state(gain_state(1.5)));
    host.apply_settings({ half, {} }, "Preset Half");
    EXPECT_EQ(doc.history.undo_stack.size(), 1u) << "the project did not change";
    EXPECT_EQ(plugin->save_state(), half);
}
#endif

} // namespace
} // namespace orvella::ui
