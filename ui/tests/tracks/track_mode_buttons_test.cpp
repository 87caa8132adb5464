// The automation mode and input monitoring buttons on a real document: how
// a mode reads, what a menu choice changes across an automation-linked
// group (Ctrl: one track), that choosing the current mode changes nothing,
// and how the monitoring button steps its targets through the modes.

#include "tracks/track_mode_buttons.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/english_after.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::Vec2;
using editors::testing::Harness;

// Exercises the automation and monitoring buttons frame by frame and checks modes, undo steps and
// tooltips. `Modes` owns a document with a linked pair, Kick and Snare, and a separate track,
// Lone; its bodies draw one button for a given track. Tests draw a frame, click, then draw again,
// because a button must exist before it can be hit and its menu's texts are looked up in the last
// frame drawn. Changes needed as a starting point go straight through the history, and the buttons
// read them on the next draw. The point here is the middle of the 40 x 20 automation button.
const Vec2 k_button{ 20.0f, 10.0f };

// Two tracks of an active group that links automation, and a lone track.
struct Modes : test::DrawnFrames {
    test::Rig rig;
    // Must stay above `doc`: `make` writes these ids while `doc` is being initialized. Declared
    // below it, their own `= 0` would run afterwards and wipe them.
    std::uint64_t kick = 0, snare = 0, lone = 0;
    Document doc;
    editors::Response response{};

    Modes() : DrawnFrames({ 600, 400 }), doc(make(rig, *this)) { doc.poll(); }
    // Receives a `Modes` that is still under construction, so it may touch nothing in it beyond
    // members declared before `doc`.
    static Document make(test::Rig& rig, Modes& m) {
        Project p = Project::create("Modes", 48000);
        m.kick = p.add_track("Kick");
        m.snare = p.add_track("Snare");
        m.lone = p.add_track("Lone");
        TrackGroup g;
        g.name = "Drums";
        g.active = true;
        // Both flags matter to the tests: the group has to be active and to link automation for a
        // choice on Kick to reach Snare.
        g.automation = true;
        g.tracks = { m.kick, m.snare };
        p.groups.push_back(g);
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    const Track& track(std::uint64_t id) const { return *doc.project().track(id); }
    Harness::Body automation(std::uint64_t id, bool master = false) {
        // Keeps the id and looks the track up through the document at draw time. Each draw
        // overwrites `response`, so a tooltip has to be read before another button is drawn.
        return [this, id, master](editors::Ui& ui) {
            response = automation_mode_button(ui, doc, master, id, 40.0f, 20.0f);
        };
    }
    /** Clicks the track's automation button, which opens its menu. */
    void open_menu(std::uint64_t id) {
        draw(automation(id));
        h.click(k_button);
        // Draws once more after the click so that the menu's rows are in the last frame, where
        // `text_point` searches.
        draw(automation(id));
    }
    Harness::Body monitor(std::uint64_t id) {
        // `track(id)` is evaluated inside the body on each draw, so no reference to a track is
        // kept across an edit.
        return [this, id](editors::Ui& ui) { monitor_mode_button(ui, { { 0, 0 }, { 22, 18 } }, doc, track(id)); };
    }
};

TEST(AutomationModeButton, ReadsItsModeInItsColourWhateverTheLanguage) {
    Modes m;
    m.doc.history.edit("set", std::nullopt, [&](Project& p) { p.track_mut(m.lone)->automation_mode = AutomationMode::Write; });
    const editors::PaintRecording english = m.h.record(m.automation(m.lone));
    const editors::Shape* name = test::painted_text(english, "Write");
    ASSERT_NE(name, nullptr);
    // Its red as it reads at 8 px on the button.
    const editors::Palette pal = editors::ui_palette(m.h.ui());
    EXPECT_EQ(name->fill,
              editors::readable_text_on(editors::Rgba::rgb(220, 70, 60), pal.widget_fill, 8.0f));
    EXPECT_EQ(m.response.tooltip, "Automation: Write. Write: records every control during the whole playback");

    // Created before the language changes, so English returns at the end of the test even when an
    // ASSERT leaves it early.
    editors::testing::EnglishAfter restore;
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    const editors::PaintRecording french = m.h.record(m.automation(m.lone));
    EXPECT_NE(test::painted_text(french, "Write"), nullptr) << "the short name stays English";
    EXPECT_EQ(m.response.tooltip,
              "Automation : Write. Write : enregistre toutes les commandes pendant toute la lecture");

    // Off takes the fallback color passed in, here 1, 2, 3, while Trim has the same red as Write
    // above.
    const std::pair<AutomationMode, editors::Rgba> colours[] = {
        { AutomationMode::Off, editors::Rgba::rgb(1, 2, 3) },
        { AutomationMode::Read, editors::Rgba::rgb(70, 180, 90) },
        { AutomationMode::Trim, editors::Rgba::rgb(220, 70, 60) },
    };
    for (const auto& [mode, colour] : colours)
        EXPECT_EQ(automation_mode_colour(mode, editors::Rgba::rgb(1, 2, 3)), colour) << automation_mode_name(mode);
}

TEST(AutomationModeButton, AChoiceSpreadsOverTheLinkedGroupUnlessCtrlIsHeld) {
    Modes m;
    // The menu's rows show the help text, so this string is what locates the row to click.
    const std::string latch = automation_mode_help(AutomationMode::Latch);
    m.open_menu(m.kick);
    ASSERT_TRUE(m.shows("Automation mode")) << "the menu opened below the button";
    m.h.click(test::text_point(m.last, latch));
    m.draw(m.automation(m.kick));
    EXPECT_EQ(m.track(m.kick).automation_mode, AutomationMode::Latch);
    EXPECT_EQ(m.track(m.snare).automation_mode, AutomationMode::Latch);
    ASSERT_EQ(m.doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(m.doc.history.undo_stack.back().label, "Automation mode");
    EXPECT_FALSE(m.shows("Automation mode")) << "the menu closed";

    const std::string write = automation_mode_help(AutomationMode::Write);
    m.pause(m.automation(m.kick));
    m.h.click(k_button);
    m.draw(m.automation(m.kick));
    // Ctrl goes down after the menu is open and is released after the choice has been drawn; it is
    // the click on the row that has to see it.
    m.hold_ctrl(true);
    m.h.click(test::text_point(m.last, write));
    m.draw(m.automation(m.kick));
    m.hold_ctrl(false);
    EXPECT_EQ(m.track(m.kick).automation_mode, AutomationMode::Write);
    EXPECT_EQ(m.track(m.snare).automation_mode, AutomationMode::Latch) << "Ctrl: Kick alone";
    EXPECT_FALSE(m.doc.project().groups_off);

    // With groups off the link is ignored, as before the choice.
    m.doc.history.change_without_step([](Project& p) { p.groups_off = true; });
    // The group still links automation, but with groups off Snare takes Touch alone and Kick keeps
    // Write.
    set_automation_mode_step(m.doc.history, m.snare, AutomationMode::Touch, false);
    EXPECT_EQ(m.track(m.kick).automation_mode, AutomationMode::Write);
    EXPECT_TRUE(m.doc.project().groups_off);
    // No track id means the master: Snare keeps its Touch.
    set_automation_mode_step(m.doc.history, std::nullopt, AutomationMode::Off, false);
    EXPECT_EQ(m.doc.project().master.automation_mode, AutomationMode::Off);
    EXPECT_EQ(m.track(m.snare).automation_mode, AutomationMode::Touch) << "the master's menu changes the master";
}

TEST(AutomationModeButton, TheCurrentModeChangesNothingAndKeepsTheMenuOpen) {
    Modes m;
    const std::string read = automation_mode_help(AutomationMode::Read);
    m.open_menu(m.lone);
    // Taken after the menu has opened, so the comparison covers the choice alone. Lone is a new
    // track, and the test relies on it starting in Read.
    const std::uint64_t count = m.doc.history.change_count;
    m.h.click(test::text_point(m.last, read));
    m.draw(m.automation(m.lone));
    EXPECT_EQ(m.doc.history.change_count, count);
    EXPECT_TRUE(m.shows("Automation mode")) << "still open";
    m.pause(m.automation(m.lone));
    m.h.click(k_button);
    m.draw(m.automation(m.lone));
    EXPECT_FALSE(m.shows("Automation mode")) << "a further click on the button closes it";
}

TEST(MonitorModeButton, AClickStepsEveryTargetFromTheClickedTracksMode) {
    Modes m;
    m.doc.history.change_without_step([&](Project& p) { p.track_mut(m.lone)->monitor = MonitorMode::Off; });
    m.draw(m.monitor(m.lone));
    m.h.move_to({ 11, 9 });
    m.draw(m.monitor(m.lone));
    const Vec2 centre{ 11, 9 };
    m.h.click(centre);
    m.draw(m.monitor(m.lone));
    EXPECT_EQ(m.track(m.lone).monitor, MonitorMode::Auto) << "Off, then Auto";
    EXPECT_EQ(m.doc.history.undo_stack.back().label, "Input monitoring");

    // Kick is on Input, Snare on Auto, and Lone on Auto from the click above. The click steps Kick
    // from Input to Off and gives that result to all three; stepping each from its own mode would
    // leave them different.
    m.doc.history.change_without_step([&](Project& p) {
        p.track_mut(m.kick)->monitor = MonitorMode::Input;
        p.track_mut(m.snare)->monitor = MonitorMode::Auto;
    });
    m.doc.selected_tracks = { m.kick, m.snare, m.lone };
    m.pause(m.monitor(m.kick));
    m.h.click(centre);
    m.draw(m.monitor(m.kick));
    for (const std::uint64_t id : { m.kick, m.snare, m.lone })
        EXPECT_EQ(m.track(id).monitor, MonitorMode::Off) << m.track(id).name;
    EXPECT_EQ(monitor_targets(m.doc, m.kick).size(), 3u);
    m.doc.selected_tracks = { m.kick };
    // With itself alone selected, or when clicked outside the selection as Lone is next, a track
    // is its own single target.
    EXPECT_EQ(monitor_targets(m.doc, m.kick), (std::vector{ m.kick }));
    EXPECT_EQ(monitor_targets(m.doc, m.lone), (std::vector{ m.lone }));
}

TEST(MonitorModeButton, SaysWhetherItHearsAndChoosesFromItsMenu) {
    Modes m;
    EXPECT_FALSE(hears_input(m.doc, m.lone)) << "no engine cells";
    m.doc.history.change_without_step([&](Project& p) { p.track_mut(m.lone)->monitor = MonitorMode::Input; });
    m.draw(m.monitor(m.lone));
    m.h.move_to({ 11, 9 });
    m.draw(m.monitor(m.lone));
    // The secondary button opens the menu where a primary click would have stepped the mode.
    m.h.click({ 11, 9 }, editors::PointerButton::Secondary);
    m.draw(m.monitor(m.lone));
    const std::string input = monitor_mode_help(MonitorMode::Input);
    ASSERT_TRUE(m.shows(input));
    const std::uint64_t count = m.doc.history.change_count;
    m.h.click(test::text_point(m.last, input));
    m.draw(m.monitor(m.lone));
    EXPECT_EQ(m.doc.history.change_count, count) << "the mode it has: no step";
    // Unlike the automation menu, which stays open when the current mode is chosen.
    EXPECT_FALSE(m.shows(input)) << "but the menu closes";

    editors::Response seen{};
    // Draws the button with a body of its own because `monitor()` discards the response, and the
    // tooltip is read from there.
    m.draw([&](editors::Ui& ui) { seen = monitor_mode_button(ui, { { 0, 0 }, { 22, 18 } }, m.doc, m.track(m.lone)); });
    EXPECT_EQ(seen.tooltip, "It does not hear its input now.\n" + input +
                                "\nClick for the next mode, right-click to choose");
}

} // namespace
} // namespace orvella::ui
