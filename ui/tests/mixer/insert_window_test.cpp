// A built-in effect's insert window drawn in the headless harness over a
// real document: its header, its song strip, the close and a gone insert;
// a plug-in's window over scripted plug-ins in a real engine: its list,
// its sidechain choice and a failed load.

#include "mixer/insert_window.hpp"

#include "effect_windows/instrument_editor.hpp"
#include "support/app_rig.hpp"
#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/effect_windows/synth_editor.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/ui/control/project_inspection.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/editors/window/secondary_windows.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/engine_testing/scripted_plugin.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string_view>

namespace orvella::ui {
namespace {

// Draws whole insert windows headlessly over real documents and reads the painted text and the
// outcome they return. WindowRig holds a project with one eq insert and draws its built-in window;
// PluginWindows adds an engine whose loader is scripted, so that parameters, sidechain inputs and
// a failed load are set by the test. In both, a body builds a SecondaryFrame, hands it to the
// window function and stores the outcome for the checks. Edits go through the document's history,
// and the next draw shows their effect.
struct WindowRig {
    test::Rig rig;
    // `track` and `insert` are declared ahead of `doc` because make() writes the ids through
    // references while `doc` is initialised. Declared after it, their own initialisers would set
    // them back to 0.
    std::uint64_t track = 0;
    std::uint64_t insert = 0;
    Document doc = make(rig, track, insert);
    editors::testing::Harness harness{ { 900, 700 } };
    InsertEditorState editor{};
    InsertWindowOutcome out{};
    bool close = false;

    static Document make(test::Rig& rig, std::uint64_t& track, std::uint64_t& insert) {
        Project p = Project::create("Window", 48000);
        track = p.add_track("Bass");
        insert = *p.add_insert(ChainOwner::track(track), "eq", {});
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    editors::testing::Harness::Body body() {
        // The body captures the rig itself and reads `close` when it runs, so a test can change
        // the flag between frames, and the rig must outlive the body.
        return [this](editors::Ui& ui) {
            editors::SecondaryFrame frame(ui, { { 0, 0 }, { 900, 700 } }, true, close, std::nullopt);
            BuiltinInsertWindow w{ &doc, ChainOwner::track(track), insert, 1, &editor };
            out = builtin_insert_window(frame, w);
        };
    }
    ~WindowRig() {
        // Runs while the document and the editor state still exist, as members are destroyed after
        // this body. The host is tested first because a test may have removed the insert.
        if (auto host = InsertParamHost::of(doc, ChainOwner::track(track), insert))
            editor.effects.end_live_values(*host);
    }
};

TEST(BuiltinInsertWindow, DrawsHeaderEditorAndSongStripAndAnswersTheClose) {
    WindowRig r;
    // One frame runs before the recorded one, so the checks read a window that has already been
    // laid out once.
    r.harness.frame(r.body());
    const editors::PaintRecording rec = r.harness.record(r.body());
    EXPECT_NE(test::painted_text(rec, "Bypass"), nullptr) << "the header";
    EXPECT_NE(test::painted_text(rec, "0:00 / 0:00"), nullptr) << "the song strip's read-out";
    EXPECT_TRUE(r.out.keep_open);
    EXPECT_FALSE(r.out.position) << "an embedded window has no place of its own";

    r.close = true;
    r.harness.frame(r.body());
    EXPECT_FALSE(r.out.keep_open);
}

TEST(BuiltinInsertWindow, NoEditorThatLoadsItsOwnFilesGetsFileRows) {
    for (const char* effect : { "amp_rig", "synth", "drums", "trigger" }) {
        SCOPED_TRACE(effect);
        // These choices are shared between synthesizer windows and outlast each of them, so they
        // are reset before every effect.
        synth_shared_choices() = {};  // the synthesizer's Simple view
        test::Rig rig;
        Project p = Project::create("Files", 48000);
        const std::uint64_t track = p.add_track("Guitar");
        const std::uint64_t insert = *p.add_insert(ChainOwner::track(track), effect, {});
        Document doc = Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
        editors::testing::Harness harness{ { 900, 700 } };
        test::ScriptedDialogs dialogs;
        InsertEditorState editor;
        const auto body = [&](editors::Ui& ui) {
            editors::SecondaryFrame frame(ui, { { 0, 0 }, { 900, 700 } }, true, false, std::nullopt);
            BuiltinInsertWindow w{ &doc, ChainOwner::track(track), insert, 1, &editor };
            w.dialogs = &dialogs;
            builtin_insert_window(frame, w);
        };
        harness.frame(body);
        const editors::PaintRecording rec = harness.record(body);
        for (const char* slot : { "Cabinet IR", "Wavetable 1", "Kick sample" })
            EXPECT_EQ(test::painted_text(rec, slot), nullptr) << slot;
        // The drum machine's pad tab has the selected pad's own "Load…".
        const auto loads = std::count_if(rec.begin(), rec.end(), [](const editors::Shape& s) {
            return s.kind == editors::Shape::Kind::Text && s.text == "Load…";
        });
        // The string_view makes this a comparison of characters; comparing the two pointers would
        // not tell reliably whether the names match.
        EXPECT_EQ(loads, std::string_view(effect) == "drums" ? 1 : 0);
        // No WindowRig is used here, so the live values are ended by hand before the editor state
        // and the document go at the end of the round.
        if (auto host = InsertParamHost::of(doc, ChainOwner::track(track), insert))
            editor.effects.end_live_values(*host);
    }
}

TEST(BuiltinInsertWindow, AGoneInsertDrawsNothingButTheClose) {
    WindowRig r;
    // The insert goes from the project while the rig keeps its id, which is how an open window
    // meets an insert that was removed.
    r.doc.history.edit("Remove", std::nullopt, [&](Project& p) { p.remove_insert(ChainOwner::track(r.track), r.insert); });
    const editors::PaintRecording rec = r.harness.record(r.body());
    EXPECT_EQ(test::painted_text(rec, "Bypass"), nullptr);
    // The window does not close by itself over a gone insert: `close` is false here, so it stays
    // open.
    EXPECT_TRUE(r.out.keep_open);
}

// Track 1 holds a sidechain plug-in (20) with 450 parameters, a plain one
// (21) and one its loader cannot load (22), in an engine at 48 kHz.
struct PluginWindows {
    test::Rig rig;
    std::shared_ptr<engine::testing::ScriptedLoader> loader = std::make_shared<engine::testing::ScriptedLoader>();
    // The order of members matters: make() fills the loader created above, and the processor below
    // is built from this document.
    Document doc = make(rig, *loader);
    std::unique_ptr<engine::EngineProcessor> processor = doc.build_processor(48000, 256);
    editors::testing::Harness harness{ { 700, 600 } };
    PaneState view = mixer_windows(nullptr);
    std::string filter{};
    InsertWindowOutcome out{};
    PluginParamList list{};

    static Document make(test::Rig& rig, engine::testing::ScriptedLoader& loader) {
        auto duck = loader.add("clap:org.example.duck", "Duck");
        duck->sidechain = true;
        // Ids run from 1000 to 1449 in list order, so index 3 is \"Cutoff\" with id 1003 and index
        // 7 is \"Low Cut\" with id 1007. The last one is hidden, which leaves 449 to show.
        for (std::uint32_t i = 0; i < 450; ++i) {
            plugins::ParamDesc d;
            d.id = 1000 + i;
            d.name = i == 3 ? "Cutoff" : i == 7 ? "Low Cut" : "Param " + std::to_string(i);
            d.hidden = i == 449;
            duck->params.push_back(d);
        }
        loader.add("clap:org.example.plain", "Plain");
        DocumentEnv env = rig.env();
        env.make_engine = make_engine_link;
        Project p = Project::create("Plug-ins", 48000);
        Track track;
        track.id = 1;
        track.name = "Bass";
        // The key of 22 is never added to the loader, which is what makes its load fail.
        for (const auto& [id, key] : std::vector<std::pair<std::uint64_t, std::string>>{
                 { 20, "clap:org.example.duck" }, { 21, "clap:org.example.plain" }, { 22, "clap:org.example.gone" } })
            track.inserts.push_back(Insert{ .id = id, .effect = key });
        p.tracks.emplace_back(std::move(track));
        // The ids above are given by hand, so the next free one is set beyond them to keep later
        // ids from colliding.
        p.next_id = 100;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    }
    PluginWindows() {
        // The engine already exists, made with the members, and gets the scripted loader before
        // the document's first poll. The handle may be null, hence the test.
        if (engine::Engine* engine = doc.engine->handle())
            engine->plugins.loader = loader;
        doc.poll();
    }
    editors::PaintRecording draw(std::uint64_t insert) {
        const auto body = [this, insert](editors::Ui& ui) {
            editors::SecondaryFrame frame(ui, { { 0, 0 }, { 700, 600 } }, true, false, std::nullopt);
            // The list is built inside the frame from the current filter and kept in a member, so
            // the tests can check its rows after the drawing.
            list = plugin_param_list(view, doc, ChainOwner::track(1), insert, filter);
            PluginInsertWindow w;
            w.params = { &doc, ChainOwner::track(1), insert, "Duck", list.load_failure, &filter, list.rows, list.has_params };
            // The plug-in is given as loaded for every insert, so a failed load reaches the window
            // through `load_failure` in the parameters above.
            w.facts = { "Duck", "CLAP", true, list.has_window, list.window_open };
            w.viewport = 1;
            out = plugin_insert_window(frame, w);
        };
        // The body runs twice, and `list` and `out` hold the results of the second, recorded run.
        harness.frame(body);
        return harness.record(body);
    }
};

TEST(PluginInsertWindow, ListsAtMostFourHundredAndOffersTheSidechainOnlyWhereTheEngineTakesOne) {
    PluginWindows w;
    ASSERT_NE(w.processor, nullptr);
    const editors::PaintRecording rec = w.draw(20);
    EXPECT_EQ(w.list.rows.size(), 400u) << "449 visible, the first 400 listed";
    EXPECT_EQ(w.view.plugin_param_cache[20].size(), 449u) << "the hidden one left out";
    EXPECT_EQ(w.list.rows[3].text, "0.00") << "two decimals when the plug-in gives no text";
    EXPECT_NE(test::painted_text(rec, "Param 0"), nullptr);
    EXPECT_EQ(test::painted_text(rec, "Param 399"), nullptr) << "rows out of view are not built";
    EXPECT_EQ(w.out.parts, (InsertWindowParts{ true, true, true }));

    // The filter ignores case and matches anywhere in the name, so it finds \"Cutoff\" and \"Low
    // Cut\" and keeps their order.
    w.filter = "CUT";
    w.draw(20);
    ASSERT_EQ(w.list.rows.size(), 2u);
    EXPECT_EQ(w.list.rows[0].desc.name, "Cutoff");
    EXPECT_EQ(w.list.rows[1].desc.name, "Low Cut");

    // Stored parameters are keyed by the plug-in's id written as text, here Cutoff's 1003. The
    // filter is still set, which is why Cutoff is row 0 below; 0.75 is exact in a float, so the
    // values can be compared for equality.
    w.doc.history.edit("Set", std::nullopt,
                       [](Project& p) { p.set_insert_param(ChainOwner::track(1), 20, "1003", 0.75f); });
    w.draw(20);
    EXPECT_EQ(w.list.rows[0].value, 0.75) << "the stored value before the plug-in applied it";

    w.draw(21);
    EXPECT_EQ(w.out.parts, (InsertWindowParts{ true, false, true })) << "no sidechain inputs";
    EXPECT_TRUE(w.list.rows.empty());
    // `has_params` tells a plug-in without parameters from a filter that matches none; \"CUT\" is
    // still set here.
    EXPECT_FALSE(w.list.has_params);
}

// A stored value beyond a plug-in's range was told by the insert's key and
// a parameter number ("clap:org.example.duck … parameter 1003"), and the
// window went on showing 60 while the plug-in held 1. The notice names both
// as the plug-in does, and the list, the assistants' view of the project
// (and so its file) hold what plays; a lane beyond the range is shown held
// too, and left to the renders to tell.
TEST(PluginInsertWindow, AValueBeyondTheRangeIsNamedAndShownAsThePlugInHoldsIt) {
    PluginWindows w;
    ASSERT_NE(w.processor, nullptr);
    // 60 is stored for Cutoff, and a lane at -5 is laid on the next parameter, 1004. With a range
    // of 0 to 1 they are held to opposite ends.
    w.doc.history.edit("Set", std::nullopt, [](Project& p) {
        p.set_insert_param(ChainOwner::track(1), 20, "1003", 60.0f);
        AutomationLane lane;
        lane.target = AutomationTarget::param_of(20, "1004");
        lane.points = { AutomationPoint{ .time = 0, .value = -5.0f } };
        p.track_mut(1)->automation.push_back(std::move(lane));
    });
    // The note is checked only once the document has come to rest, within 30 seconds at most.
    ASSERT_TRUE(run_document_until_idle(w.doc, std::chrono::seconds(30)));
    // The whole list is compared, so a second note, such as one for the lane, would fail the test.
    EXPECT_EQ(w.doc.held_value_notes,
              std::vector<std::string>{ "Duck on track \"Bass\": the stored value 60 of Cutoff lies outside the "
                                        "plug-in's range and was held to 1" });

    w.draw(20);
    // The filter is empty in this test, so row 3 is id 1003 and row 4 is id 1004; five rows must
    // be there before they are indexed.
    ASSERT_GE(w.list.rows.size(), 5u);
    EXPECT_EQ(w.list.rows[3].desc.name, "Cutoff");
    EXPECT_EQ(w.list.rows[3].value, 1.0) << "as the plug-in holds it";
    EXPECT_EQ(w.list.rows[3].text, "1.00");
    EXPECT_EQ(w.list.rows[4].value, 0.0) << "the lane's -5, held";

    // The project still stores 60 from the edit; the inspection reports the held 1 under the same
    // key.
    const json inspected = inspect_project_json(w.doc, true);
    EXPECT_EQ(inspected["tracks"][0]["inserts"][0]["params"]["1003"], 1.0) << inspected.dump();
}

TEST(PluginInsertWindow, AFailedLoadShowsOnlyItsReason) {
    PluginWindows w;
    const editors::PaintRecording rec = w.draw(22);
    // Asserted because the reason is dereferenced in the next check.
    ASSERT_TRUE(w.list.load_failure);
    EXPECT_NE(test::painted_text(rec, "This plugin cannot be loaded: " + *w.list.load_failure), nullptr);
    EXPECT_EQ(test::painted_text(rec, "0:00 / 0:00"), nullptr) << "no song strip";
    // Default parts, the same that plugin_window_parts gives for a plug-in that is not loaded.
    EXPECT_EQ(w.out.parts, InsertWindowParts{});
    EXPECT_TRUE(w.list.rows.empty());
}

} // namespace
} // namespace orvella::ui
