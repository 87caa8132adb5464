// An insert row's menu on a document with a real engine, drawn as an open
// popup and clicked as a hand would; and saving a chain section through its
// menu row and dialog into a private configuration folder.

#include "mixer/insert_slot_menu.hpp"
#include "mixer/save_chain_dialog.hpp"

#include "effect_windows/effect_names.hpp"
#include "menus/save_chain.hpp"
#include "orvella/ui/state/chain_preset.hpp"
#include "support/document_fixture.hpp"
#include "support/popup_rig.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <fstream>
#include <sstream>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// Lead: synth, EQ. Kick: EQ, compressor, a plug-in that cannot load, a
// parallel container. Bass: nothing. Master: EQ, compressor, a monitoring
// filter. Chains are kept in a private folder.
struct Menu {
    // Removed with the fixture by its owner's destructor, so chains written by one test are not
    // there for the next.
    testing::TempDir config;
    test::Rig rig;
    // These are declared before doc because make() fills them while doc is being initialised.
    // Members are initialised in the order of declaration, so placed after doc they would be set
    // back to 0 once make() had returned.
    std::uint64_t lead = 0, kick = 0, bass = 0;
    std::uint64_t synth = 0, lead_eq = 0, eq = 0, comp = 0, verb = 0, parallel = 0;
    std::uint64_t master_eq = 0, master_comp = 0, master_monitor = 0;
    // Built from rig, so rig has to stand above it: it is then ready before the document and
    // destroyed after it.
    Document doc;
    // The window state that menu items write to when they are not edits, such as the effect
    // panel's requests and the selected inserts.
    PaneState view = mixer_windows(nullptr);
    test::PopupRig popup;

    // make() receives a fixture that is half built. The members above doc are ready; view and
    // popup are not yet alive and must not be touched there.
    Menu() : doc(make(rig, *this)) {}

    static Document make(test::Rig& rig, Menu& m) {
        Project p = Project::create("Menus", 48000);
        m.lead = p.add_track("Lead");
        m.kick = p.add_track("Kick");
        m.bass = p.add_track("Bass");
        // The order of these calls is the order of the rows, and tests rely on it: the synth is
        // the lead's row 0, and on the kick the EQ is the first row and the parallel container the
        // last.
        m.synth = *p.add_insert(ChainOwner::track(m.lead), "synth", {});
        m.lead_eq = *p.add_insert(ChainOwner::track(m.lead), "eq", {});
        const ChainOwner kick = ChainOwner::track(m.kick);
        m.eq = *p.add_insert(kick, "eq", {});
        m.comp = *p.add_insert(kick, "compressor", {});
        m.verb = *p.add_insert(kick, "lv2:x:verb", {});
        m.parallel = *p.add_insert(kick, "parallel", {});
        m.master_eq = *p.add_insert(ChainOwner::master(), "eq", {});
        m.master_comp = *p.add_insert(ChainOwner::master(), "compressor", {});
        m.master_monitor = *p.add_insert(ChainOwner::master(), "filter", {});
        // The master has one chain, and this flag alone decides which of its two sections an
        // insert belongs to. It is set through insert_mut once the insert exists.
        p.insert_mut(ChainOwner::master(), m.master_monitor)->monitor = true;
        DocumentEnv env = rig.env();
        // Without the engine link, engine() would have no handle to dereference, and the tests
        // that touch its plug-in tables need one.
        env.make_engine = make_engine_link;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    }

    engine::Engine& engine() { return *doc.engine->handle(); }
    const Project& project() const { return doc.project(); }

    /** Opens the menu of the insert's row anew, drawn from the project of
        each frame as the inserts section does. */
    editors::PaintRecording open(ChainOwner owner, std::uint64_t insert, bool monitor = false,
                                 std::string name = "Kick") {
        // Set before settle(), which runs the frames, so that the popup opens again even after a
        // click has closed it.
        popup.open_once = true;
        // The popup keeps this function and runs it again in later clicks, after open() has
        // returned. The arguments are therefore captured by value; the fixture is captured by
        // pointer and must stay where it is.
        popup.draw = [this, owner, insert, monitor, name](editors::Ui& ui) {
            // A copy, because a clicked item may edit the document while the menu is still being
            // drawn. The chain and the insert passed on belong to the copy and stay valid until
            // the frame ends.
            const Project copy = doc.project();
            const std::vector<Insert>& chain = copy.inserts(owner);
            // The row is found by id in each frame, since an item may have moved it. After Remove
            // no id matches, and the frame draws nothing.
            for (std::size_t i = 0; i < chain.size(); ++i)
                if (chain[i].id == insert) {
                    // The index is the position in the owner's whole chain, also for the master,
                    // where mix and monitoring effects share one list.
                    insert_slot_menu(ui, view, doc, insert_slot_inputs(doc, owner, chain[i], i, monitor, name));
                    return;
                }
        };
        return popup.settle();
    }
    bool offers(const editors::PaintRecording& rec, std::string_view text) const {
        return test::painted_text(rec, text) != nullptr;
    }
    // An empty undo stack gives nullopt, so comparing with a label fails as an ordinary
    // expectation instead of reading the back of an empty container.
    std::optional<std::string> undo_label() const {
        return doc.history.undo_stack.empty() ? std::nullopt
                                              : std::optional<std::string>(doc.history.undo_stack.back().label);
    }
    // The ids in chain order, so one comparison checks both which inserts remain and how they are
    // arranged.
    std::vector<std::uint64_t> ids(ChainOwner owner) const {
        std::vector<std::uint64_t> out;
        for (const Insert& i : project().inserts(owner))
            out.push_back(i.id);
        return out;
    }
};

TEST(InsertSlotMenu, InstrumentItemsOnlyForATracksFirstInstrument) {
    Menu m;
    const editors::PaintRecording rec = m.open(ChainOwner::track(m.lead), m.synth, false, "Lead");
    EXPECT_TRUE(m.offers(rec, "Change instrument…"));
    EXPECT_TRUE(m.offers(rec, "Add an instrument…"));
    EXPECT_FALSE(m.offers(m.open(ChainOwner::track(m.lead), m.lead_eq, false, "Lead"), "Change instrument…"));

    // Built by hand, not taken from the chain, so that the same effect can be asked about at any
    // position and for any owner. What makes it an instrument is then the owner and the index:
    // true for a track at 0, false for a track at 1, a clip or the master.
    Insert synth{ .id = 9, .effect = "synth" };
    EXPECT_TRUE(insert_slot_inputs(m.doc, ChainOwner::track(m.lead), synth, 0, false, "Lead").is_instrument);
    EXPECT_FALSE(insert_slot_inputs(m.doc, ChainOwner::track(m.lead), synth, 1, false, "Lead").is_instrument)
        << "a later row";
    EXPECT_FALSE(insert_slot_inputs(m.doc, ChainOwner::clip(3), synth, 0, false, "Clip").is_instrument);
    EXPECT_FALSE(insert_slot_inputs(m.doc, ChainOwner::master(), synth, 0, false, "Master").is_instrument);
    EXPECT_FALSE(insert_slot_inputs(m.doc, ChainOwner::master(), synth, 0, true, "Monitor").is_instrument);

    // The popup still draws the EQ's menu from the check above, so the synth's has to be opened
    // again before the click.
    m.open(ChainOwner::track(m.lead), m.synth, false, "Lead");
    m.popup.click("Change instrument…");
    // The item changes nothing in the chain itself. It leaves a request in the effect panel and
    // turns the picker to its instrument tab.
    EXPECT_TRUE(m.view.effect_panel.change_instrument);
    EXPECT_EQ(m.view.effect_panel.picker->try_borrow()->tab, "Instrument");
    EXPECT_FALSE(m.popup.shown) << "the menu closes after its item";
}

TEST(InsertSlotMenu, PluginItemsByKindAndReplaceNeverForAParallelChain) {
    Menu m;
    const ChainOwner kick = ChainOwner::track(m.kick);
    const editors::PaintRecording builtin = m.open(kick, m.comp);
    EXPECT_FALSE(m.offers(builtin, "Plugin window"));
    EXPECT_FALSE(m.offers(builtin, "Presets, levels and parameters…"));
    EXPECT_TRUE(m.offers(builtin, "Replace…"));
    // The compressor is on a track, and the monitoring section exists for the master alone in
    // these menus.
    EXPECT_FALSE(m.offers(builtin, "Move to monitoring only")) << "a track's effect";

    const editors::PaintRecording plugin = m.open(kick, m.verb);
    EXPECT_TRUE(m.offers(plugin, "Plugin window"));
    EXPECT_TRUE(m.offers(plugin, "Presets, levels and parameters…"));

    const editors::PaintRecording parallel = m.open(kick, m.parallel);
    EXPECT_FALSE(m.offers(parallel, "Plugin window"));
    EXPECT_FALSE(m.offers(parallel, "Presets, levels and parameters…"));
    // A parallel container holds branches of its own; it can be removed but offers no replacement.
    EXPECT_FALSE(m.offers(parallel, "Replace…"));
    EXPECT_TRUE(m.offers(parallel, "Remove"));

    // The same request is made twice, with the menu opened anew because a click closes it. The
    // list compared below must hold one entry, not two.
    m.open(kick, m.verb);
    m.popup.click("Plugin window");
    m.open(kick, m.verb);
    m.popup.click("Plugin window");
    EXPECT_EQ(m.view.effect_panel.pending_plugin_windows, (std::vector<InsertRef>{ { kick, m.verb } }))
        << "asked once, and left for the editing area until the plug-in has loaded";
    m.open(kick, m.verb);
    m.popup.click("Presets, levels and parameters…");
    // Asserted, not expected, because the next line indexes the vector.
    ASSERT_EQ(m.view.selected_inserts.size(), 1u);
    EXPECT_TRUE(m.view.selected_inserts[0].same_as({ kick, m.verb }));

    m.open(kick, m.comp);
    m.popup.click("Replace…");
    EXPECT_EQ(m.view.effect_panel.replace_target, (InsertRef{ kick, m.comp }));
    // The clicks above wrote to the view alone, so the undo stack is as empty as after creation.
    EXPECT_TRUE(m.doc.history.undo_stack.empty()) << "none of these is an edit";
}

TEST(InsertSlotMenu, BypassMoveAndRemoveAreOneStepEachOrNone) {
    Menu m;
    const ChainOwner kick = ChainOwner::track(m.kick);
    m.open(kick, m.comp);
    m.popup.click("Bypass");
    EXPECT_TRUE(m.project().insert(kick, m.comp)->bypass);
    EXPECT_EQ(m.undo_label(), "Bypass insert");
    // The item's text follows the state: a bypassed insert offers Enable in the place of Bypass.
    // This menu stays open and takes the next click.
    const editors::PaintRecording bypassed = m.open(kick, m.comp);
    EXPECT_TRUE(m.offers(bypassed, "Enable"));
    EXPECT_FALSE(m.offers(bypassed, "Bypass"));
    m.popup.click("Enable");
    EXPECT_FALSE(m.project().insert(kick, m.comp)->bypass);
    // Enabling carries the same label as bypassing, as both are the one switch.
    EXPECT_EQ(m.undo_label(), "Bypass insert");

    // Counted after the two toggles, so that the moves at the ends can be checked against it.
    const std::size_t steps = m.doc.history.undo_stack.size();
    // The EQ is at index 0 and the parallel container at index 3 of 4, so neither has a neighbour
    // to change places with in the direction asked.
    m.open(kick, m.eq);
    m.popup.click("Move up");
    m.open(kick, m.parallel);
    m.popup.click("Move down");
    EXPECT_EQ(m.doc.history.undo_stack.size(), steps) << "the ends record nothing";
    // From EQ, compressor, plug-in, parallel the EQ goes one place down, which gives compressor,
    // EQ, plug-in, parallel.
    m.open(kick, m.eq);
    m.popup.click("Move down");
    EXPECT_EQ(m.ids(kick), (std::vector<std::uint64_t>{ m.comp, m.eq, m.verb, m.parallel }));
    EXPECT_EQ(m.undo_label(), "Move insert");

    m.open(kick, m.comp);
    m.popup.click("Remove");
    // A lookup by an id that has left the chain gives null, which is how the removal is seen.
    EXPECT_EQ(m.project().insert(kick, m.comp), nullptr);
    EXPECT_EQ(m.undo_label(), "Remove insert");
}

TEST(InsertSlotMenu, MasterEffectsMoveBetweenTheMixAndMonitoring) {
    Menu m;
    const ChainOwner master = ChainOwner::master();
    m.open(master, m.master_comp, false, "Master");
    m.popup.click("Move to monitoring only");
    // Crossing between the sections flips the flag and is recorded under the same label as a move
    // within a chain.
    EXPECT_TRUE(m.project().insert(master, m.master_comp)->monitor);
    EXPECT_EQ(m.undo_label(), "Move insert");
    // The true argument says the row is drawn in the monitoring section. The menu then offers the
    // way back to the mix, and the click below goes to this open popup.
    const editors::PaintRecording monitored = m.open(master, m.master_monitor, true, "Monitor");
    EXPECT_FALSE(m.offers(monitored, "Move to monitoring only"));
    m.popup.click("Move to the mix (exported)");
    EXPECT_FALSE(m.project().insert(master, m.master_monitor)->monitor);
}

TEST(InsertSlotMenu, APluginThatCannotLoadIsReloadedAtTheNextUpdate) {
    Menu m;
    const ChainOwner kick = ChainOwner::track(m.kick);
    // The failure is written straight into the engine's table, keyed by insert id, so the test
    // need not wait for a real attempt to load.
    m.engine().plugins.failed[m.verb] = "no such bundle";
    // The compressor has no entry in that table, so its menu has nothing to reload.
    EXPECT_FALSE(m.offers(m.open(kick, m.comp), "Reload plugin"));
    ASSERT_TRUE(m.offers(m.open(kick, m.verb), "Reload plugin"));
    m.popup.click("Reload plugin");
    // Reloading forgets the recorded failure and raises the rebuild flag below. Nothing is loaded
    // at the click itself, and the project is not edited.
    EXPECT_EQ(m.engine().plugins.failed.count(m.verb), 0u);
    EXPECT_TRUE(m.doc.history.undo_stack.empty());
    EXPECT_TRUE(m.engine().plugins.rebuild) << "the next update loads it again";
    EXPECT_FALSE(insert_takes_sidechain(m.doc, kick, m.verb)) << "nothing loaded, no sidechain";
    EXPECT_FALSE(insert_takes_sidechain(m.doc, kick, m.comp));
}

// ---- saving a chain --------------------------------------------------------------

struct SaveChain : Menu {
    fs::path folder() const { return config.path() / "orvella" / "chains"; }
    // Gives a frame body that can be run any number of times. It captures the fixture by pointer,
    // so it must not outlive it.
    editors::testing::Harness::Body dialog() {
        return [this](editors::Ui& ui) { save_chain_dialog(ui, doc, folder()); };
    }
    /** Chooses the menu row of the owner's section in the popup's window. */
    void choose_row(ChainOwner owner, bool monitor, std::string name) {
        popup.open_once = true;
        popup.draw = [this, owner, monitor, name](editors::Ui& ui) {
            save_chain_menu_item(ui, doc, owner, monitor, name);
        };
        popup.settle();
        popup.click("Save effects as a chain…");
    }
    // The dialog is drawn in the same harness as the menu row, because the state that row stored
    // lives in that harness's Ui. A failed assertion leaves this helper but not the test that
    // called it.
    void click_in_dialog(std::string_view text) {
        auto& h = popup.h;
        h.frames_until_idle(dialog());
        // Kept in a variable because the shape found below points into it.
        const editors::PaintRecording rec = h.record(dialog());
        const editors::Shape* shape = test::painted_text(rec, text);
        ASSERT_NE(shape, nullptr) << text;

        // The pointer goes there first and the frames run, so the button is already hovered when
        // the press arrives.
        h.move_to(shape->rect.center());
        h.frames_until_idle(dialog());
        h.click(shape->rect.center());
        h.frames_until_idle(dialog());
        h.frame(dialog());
    }
    std::optional<ChainPreset> saved(std::string_view file) const { return read_chain_file(folder() / file); }
};

TEST(SaveChainTest, AnEmptySectionsRowIsDisabled) {
    SaveChain s;
    s.choose_row(ChainOwner::track(s.bass), false, "Bass");
    EXPECT_EQ(save_chain_state(s.popup.h.ui()), nullptr);
    // No insert of the kick has the monitor flag, so this section is empty although the track has
    // four effects.
    s.choose_row(ChainOwner::track(s.kick), true, "Kick");
    EXPECT_EQ(save_chain_state(s.popup.h.ui()), nullptr) << "the track has no monitoring effects";
}

TEST(SaveChainTest, TheTrimmedNameIsSavedWithTheEffectsOfTheMomentChosen) {
    SaveChain s;
    s.choose_row(ChainOwner::track(s.kick), false, "Kick");
    const SaveChainState* open = save_chain_state(s.popup.h.ui());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->name, "Kick");
    EXPECT_EQ(open->inserts.size(), 4u);
    // Changes a copy and stores it back, which stands for typing a new name in the dialog. The
    // spaces around it are there to be trimmed.
    SaveChainState renamed = *open;
    renamed.name = "  Drums  ";
    store_save_chain_state(s.popup.h.ui(), renamed);

    // Both edits come after the dialog was opened. Its state took its own copies of the four
    // inserts, so the file must hold 4 effects, not 5, and an EQ that is not bypassed.
    s.doc.history.edit("Add", std::nullopt,
                       [&](Project& p) { p.add_insert(ChainOwner::track(s.kick), "reverb", {}); });
    s.doc.history.edit("Bypass", std::nullopt,
                       [&](Project& p) { p.insert_mut(ChainOwner::track(s.kick), s.eq)->bypass = true; });
    s.click_in_dialog("Save");
    EXPECT_EQ(save_chain_state(s.popup.h.ui()), nullptr) << "saving closes the dialog";
    // The file is named after the trimmed name, "  Drums  " giving Drums.kestochain.
    const auto chain = s.saved("Drums.kestochain");
    ASSERT_TRUE(chain.has_value());
    EXPECT_EQ(chain->name, "Drums");
    ASSERT_EQ(chain->inserts.size(), 4u) << "the reverb added while it was open is not in it";
    EXPECT_FALSE(chain->inserts[0].bypass) << "nor the bypass";
    ASSERT_FALSE(s.doc.notices.empty());
    EXPECT_EQ(s.doc.notices.back().text, "Chain \"Drums\" saved");
}

TEST(SaveChainTest, TheNameOfASavedChainIsWarnedOfAndReplaced) {
    SaveChain s;
    // The chain already there has one effect, so finding four after the save proves that it was
    // replaced.
    ASSERT_TRUE(store_chain_preset(s.folder(), "Kick", { Insert{ .id = 1, .effect = "eq" } }).ok());
    s.choose_row(ChainOwner::track(s.kick), false, "Kick");
    const editors::PaintRecording rec = s.popup.h.record(s.dialog());
    EXPECT_NE(test::painted_text(rec, "A chain of this name exists: saving replaces it."), nullptr);
    EXPECT_NE(test::painted_text(rec, "4. " + effect_display_name(s.doc, "parallel")), nullptr)
        << "the effects are listed by their shown names";
    s.click_in_dialog("Save");
    const auto saved = s.saved("Kick.kestochain");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->inserts.size(), 4u);
    // Still one chain in the folder: the save went over the old file and added none beside it.
    EXPECT_EQ(list_chains(s.folder()).size(), 1u);
}

TEST(SaveChainTest, TheMastersSectionsAreSavedApart) {
    SaveChain s;
    const std::vector<Insert>& chain = s.project().inserts(ChainOwner::master());
    // Of the master's EQ, compressor and filter, the first two go to the mix and the flagged
    // filter to monitoring, so the sizes are 3 - 1 = 2 and 1.
    const std::vector<Insert> mix = chain_section_inserts(s.doc, chain, false);
    const std::vector<Insert> monitor = chain_section_inserts(s.doc, chain, true);
    ASSERT_EQ(mix.size(), chain.size() - 1);
    EXPECT_TRUE(std::none_of(mix.begin(), mix.end(), [](const Insert& i) { return i.monitor; }));
    ASSERT_EQ(monitor.size(), 1u);
    EXPECT_EQ(monitor[0].id, s.master_monitor);

    s.choose_row(ChainOwner::master(), true, "Monitor");
    s.click_in_dialog("Save");
    const auto saved = s.saved("Monitor.kestochain");
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->inserts.size(), 1u);
    EXPECT_EQ(saved->inserts[0].effect, "filter");
}

TEST(SaveChainTest, RelativeFileSlotsBecomeAbsoluteOnceTheProjectIsSavedBranchesToo) {
    SaveChain s;
    // Placed in a branch of the outer insert, so its path is reached only if the conversion goes
    // down into branches.
    Insert inner{ .id = 2, .effect = "convolver" };
    inner.files["ir"] = FilePath("impulses/hall.wav");
    Insert outer{ .id = 1, .effect = "parallel" };
    outer.files["ir"] = FilePath("impulses/room.wav");
    outer.branches.push_back(Branch{ .name = "A", .inserts = { inner } });
    Insert fixed{ .id = 3, .effect = "convolver" };
    fixed.files["ir"] = FilePath("/samples/plate.wav");
    const std::vector<Insert> chain{ outer, fixed };

    const std::vector<Insert> unsaved = chain_section_inserts(s.doc, chain, false);
    EXPECT_EQ(unsaved[0].files.at("ir").str(), "impulses/room.wav") << "a project never saved keeps them";

    // Relative paths start at the folder holding the project file: /music/song/song.orvella gives
    // /music/song, and impulses/room.wav becomes /music/song/impulses/room.wav. A path that is
    // already absolute is kept.
    s.doc.path = fs::path("/music/song/song.orvella");
    const std::vector<Insert> copies = chain_section_inserts(s.doc, chain, false);
    EXPECT_EQ(copies[0].files.at("ir").str(), "/music/song/impulses/room.wav");
    EXPECT_EQ(copies[0].branches[0].inserts[0].files.at("ir").str(), "/music/song/impulses/hall.wav");
    EXPECT_EQ(copies[1].files.at("ir").str(), "/samples/plate.wav");
}

TEST(SaveChainTest, AFailedSaveClosesTheDialogAndLeavesTheOldFile) {
    SaveChain s;
    ASSERT_TRUE(store_chain_preset(s.folder(), "Kick", { Insert{ .id = 1, .effect = "eq" } }).ok());
    const fs::path file = s.folder() / "Kick.kestochain";
    std::stringstream before;
    // The whole content is kept as text, so that any change to the old file shows, even one that
    // leaves it readable.
    before << std::ifstream(file).rdbuf();
    // The atomic write's temporary file cannot be made where a folder stands.
    fs::create_directories(atomic_temp_path(file));

    s.choose_row(ChainOwner::track(s.kick), false, "Kick");
    EXPECT_TRUE(s.popup.h.record(s.dialog()).size() > 0);
    s.click_in_dialog("Save");
    EXPECT_EQ(save_chain_state(s.popup.h.ui()), nullptr);
    ASSERT_FALSE(s.doc.notices.empty());
    // rfind with position 0 asks whether the text starts with this prefix. What follows is the
    // reason, which is not fixed here.
    EXPECT_EQ(s.doc.notices.back().text.rfind("Cannot save the chain: ", 0), 0u) << s.doc.notices.back().text;
    std::stringstream after;
    after << std::ifstream(file).rdbuf();
    EXPECT_EQ(after.str(), before.str());

    // Calls the saving function without the dialog, for input it has to refuse. In each case one
    // argument is at fault and the other two are usable.
    struct Case {
        std::optional<fs::path> folder;
        std::string name;
        std::vector<Insert> inserts;
        std::string error;
    };
    // The second name is made of plain spaces around an ideographic one (U+3000), so trimming must
    // know more than ASCII blanks to find it empty.
    const Case cases[] = {
        { std::nullopt, "A", { Insert{ .id = 1, .effect = "eq" } }, "no configuration folder" },
        { s.folder(), " \u3000 ", { Insert{ .id = 1, .effect = "eq" } }, "give the chain a name" },
        { s.folder(), "A", {}, "there are no effects to save" },
    };
    for (const Case& c : cases) {
        const Result<std::string> saved = save_chain_file(c.folder, c.name, c.inserts);
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().message, c.error);
    }
}

TEST(SaveChainTest, TheDialogShowsOnlyInTheWindowItWasOpenedIn) {
    SaveChain s;
    s.choose_row(ChainOwner::track(s.kick), false, "Kick");
    // A second harness has its own Ui and so stands for another window, in which no dialog was
    // opened.
    editors::testing::Harness other({ 700, 500 });
    EXPECT_EQ(test::painted_text(other.record(s.dialog()), "Save effects as a chain"), nullptr);
    EXPECT_NE(test::painted_text(s.popup.h.record(s.dialog()), "Save effects as a chain"), nullptr);

    // The state stays in the first window's Ui but names the other's viewport. The dialog is then
    // not drawn, which shows that the viewport is compared, not just the presence of a state.
    SaveChainState elsewhere = *save_chain_state(s.popup.h.ui());
    elsewhere.viewport = save_chain_viewport(other.ui());
    store_save_chain_state(s.popup.h.ui(), elsewhere);
    EXPECT_EQ(test::painted_text(s.popup.h.record(s.dialog()), "Save effects as a chain"), nullptr);

    // Choosing a row again stores a state for this window, so the dialog is back and its Cancel
    // can be clicked.
    s.choose_row(ChainOwner::track(s.lead), false, "Lead");
    s.click_in_dialog("Cancel");
    EXPECT_EQ(save_chain_state(s.popup.h.ui()), nullptr);
    EXPECT_TRUE(s.doc.notices.empty());
}

} // namespace
} // namespace orvella::ui
