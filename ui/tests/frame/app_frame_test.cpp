// The main window's frame through the real App in a window on a private X
// server: the menu bar above the panes, the command palette, the App's
// dialogs and the notices on a fake clock.
#include "support/window_rig.hpp"

#include "mixer/strip_inserts.hpp"

#include "orvella/ui/panes/arrangements.hpp"
#include "orvella/ui/frame/run_window.hpp"
#include "orvella/ui/panes/tile_layout.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <fstream>
#include <cstring>

namespace orvella::ui::test {
namespace {

using namespace std::chrono_literals;
using editors::InputEvent;

TEST(AppFrame, TheMenuBarAndItsStatusAreaComeFirstThenTheTransportAndThePanesLieBelowThemAndTheTabStrip) {
    WindowRig t;
    if (!t.ready())
        GTEST_SKIP() << t.error;
    editors::PaintRecording painted;
    t.ui().set_recording(&painted);
    t.frame(2);
    t.ui().set_recording(nullptr);

    ImGuiWindow* bar = t.shown("##menu-bar");
    ImGuiWindow* transport = t.shown("##transport");
    ImGuiWindow* central = t.shown("##central");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(transport, nullptr);
    ASSERT_NE(central, nullptr);
    EXPECT_LT(bar->BeginOrderWithinContext, transport->BeginOrderWithinContext);
    EXPECT_LT(transport->BeginOrderWithinContext, central->BeginOrderWithinContext);
    EXPECT_EQ(bar->Pos.y, 0.0f);
    EXPECT_GT(bar->Size.y, 20.0f);
    EXPECT_EQ(bar->Size.x, 1000.0f);
    EXPECT_EQ(transport->Pos.y, bar->Size.y);
    EXPECT_EQ(transport->Size.x, 1000.0f);
    const float top = bar->Size.y + transport->Size.y;
    EXPECT_EQ(central->Pos.y, top);
    EXPECT_EQ(central->Size.y, 640.0f - top);
    EXPECT_EQ(t.shown("##tab-strip"), nullptr) << "one tab, no strip";

    // The status area paints the logo and the assistants symbol at the bar's
    // right end, before anything of the panes.
    const auto in_status = [&](const editors::Shape& s) {
        return s.clip.max.y <= bar->Size.y + 0.5f && s.rect.min.x > 800.0f && s.rect.max.y <= bar->Size.y;
    };
    const auto first_status = std::find_if(painted.begin(), painted.end(), in_status);
    ASSERT_NE(first_status, painted.end());
    const auto first_below = std::find_if(painted.begin(), painted.end(),
                                          [&](const editors::Shape& s) { return s.clip.min.y >= bar->Size.y; });
    EXPECT_LT(first_status - painted.begin(), first_below - painted.begin());

    touch(*t.app->document()); // an untouched untitled project gives way to a new one
    t.app->carry_out_tab_request({ TabRequest::Kind::New, 0 });
    ASSERT_EQ(t.app->tab_count(), 2u);
    t.frame(2);
    ImGuiWindow* strip = t.shown("##tab-strip");
    ASSERT_NE(strip, nullptr);
    central = t.shown("##central");
    EXPECT_EQ(strip->Pos.y, top);
    EXPECT_EQ(central->Pos.y, top + strip->Size.y);
}

// The Rack shares the Mixer pane's state: a picker asked for there opens
// while the Mixer pane is not drawn at all.
TEST(AppFrame, ThePickerAskedForFromTheRackOpensWithTheMixerHidden) {
    WindowRig t;
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.frame(2);
    t.app->reveal_pane(&t.ui(), Pane::Rack);
    if (t.app->pane_shown(Pane::Mixer))
        t.app->toggle_pane(Pane::Mixer);
    ASSERT_FALSE(t.app->pane_shown(Pane::Mixer));
    ASSERT_TRUE(t.app->pane_shown(Pane::Rack));
    t.frame(2);

    PaneState& rack = t.app->rack_view();
    open_effect_browser(rack, PickerTarget{ ChainOwner::master(), false }, EffectListFiles{});
    t.frame(2);
    auto picker = rack.effect_panel.picker->try_borrow();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->target, (PickerTarget{ ChainOwner::master(), false }));
    EXPECT_EQ(picker->subtitle, "Master") << "the picker's frame ran";
    EXPECT_FALSE(picker->items.empty());
}

TEST(AppFrame, EscapeClosingTheUnsavedChangesDialogRunsNoDeselect) {
    WindowRig t;
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.app->prefs_mut().keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
    // Deselect puts the timeline's tool back to Smart.
    auto& tool = t.app->view().timeline.tool;
    tool = static_cast<std::uint8_t>(TimelineTool::Range);
    touch(*t.app->document());
    const Document* before = t.app->document().get();
    t.frame(2);
    t.app->run_action(t.ui(), Action::NewProject);
    t.frame(2);
    // The project has unsaved changes: the request waits behind the dialog.
    EXPECT_EQ(t.app->document().get(), before);
    ASSERT_TRUE(t.app->pending_request());
    EXPECT_NE(t.shown("###dialog/unsaved"), nullptr);

    // Escape, bound to Deselect, closes the dialog only.
    t.key(editors::Key::Escape);
    t.frame(3);
    EXPECT_FALSE(t.app->pending_request()) << "a close of the dialog cancels the request";
    EXPECT_EQ(t.shown("###dialog/unsaved"), nullptr);
    EXPECT_EQ(t.app->document().get(), before);
    EXPECT_EQ(tool, static_cast<std::uint8_t>(TimelineTool::Range));

    // With no dialog up, the same key runs its binding.
    t.key(editors::Key::Escape);
    t.frame(3);
    EXPECT_EQ(tool, static_cast<std::uint8_t>(TimelineTool::Smart));
}

TEST(AppFrame, TheAboutAndErrorDialogsCloseOneAtATimeTopmostFirst) {
    WindowRig t;
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.app->run_action(t.ui(), Action::About);
    t.frame(2);
    ASSERT_NE(t.shown("###dialog/about"), nullptr);
    t.app->report_save_error(fail(std::string("disk full")));
    t.frame(2);
    ASSERT_NE(t.shown("###dialog/error"), nullptr);
    EXPECT_NE(t.shown("###dialog/about"), nullptr);

    t.key(editors::Key::Escape);
    t.frame(3);
    EXPECT_FALSE(t.app->error_message()) << "the error lies on top";
    EXPECT_TRUE(t.app->windows().show_about);
    t.key(editors::Key::Escape);
    t.frame(3);
    EXPECT_FALSE(t.app->windows().show_about);
    EXPECT_EQ(t.shown("###dialog/about"), nullptr);
}

TEST(AppFrame, APaletteQueryAndEnterRunTheCommandAndKeysDoNothingElseMeanwhile) {
    WindowRig t;
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.app->prefs_mut().keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
    // Deselect would put the timeline's tool back to Smart.
    auto& tool = t.app->view().timeline.tool;
    tool = static_cast<std::uint8_t>(TimelineTool::Range);
    t.frame(2);
    t.app->run_action(t.ui(), Action::CommandPalette);
    t.frame(2);
    ASSERT_NE(t.shown("###dialog/command-palette"), nullptr);
    t.type("about");
    t.frame(3);
    EXPECT_EQ(t.app->windows().palette.query, "about");
    t.key(editors::Key::Enter);
    t.frame(3);
    EXPECT_FALSE(t.app->windows().palette.open);
    EXPECT_EQ(t.app->windows().palette.recent, std::vector<Action>{ Action::About });
    EXPECT_TRUE(t.app->windows().show_about) << "the command ran";
    EXPECT_NE(t.shown("###dialog/about"), nullptr);
    EXPECT_EQ(tool, static_cast<std::uint8_t>(TimelineTool::Range));

    // Escape in the palette closes it without running Deselect in the window.
    t.app->run_action(t.ui(), Action::CommandPalette);
    t.app->windows().show_about = false;
    t.frame(2);
    t.key(editors::Key::Escape);
    t.frame(3);
    EXPECT_FALSE(t.app->windows().palette.open);
    EXPECT_EQ(tool, static_cast<std::uint8_t>(TimelineTool::Range));
}

TEST(AppFrame, ADocumentsNoticeShowsAtOnceSurvivesATabSwitchAndGoesEightSecondsLater) {
    WindowRig t;
    if (!t.ready())
        GTEST_SKIP() << t.error;
    t.frame(2);
    EXPECT_EQ(t.shown("###notices"), nullptr);
    t.app->document()->push_notice("Export failed: disk full");
    t.frame();
    ASSERT_EQ(t.app->notice_board().shown().size(), 1u);
    EXPECT_EQ(t.app->notice_board().shown()[0].text, "Export failed: disk full");
    EXPECT_TRUE(t.app->document()->notices.empty()) << "taken from the document";
    EXPECT_NE(t.shown("###notices"), nullptr);
    ASSERT_FALSE(t.host.delays.empty());
    EXPECT_LE(t.host.delays.back(), k_notice_repaint);

    touch(*t.app->document());
    t.app->carry_out_tab_request({ TabRequest::Kind::New, 0 });
    ASSERT_EQ(t.app->tab_count(), 2u);
    t.host.time += 7500ms;
    t.frame();
    ASSERT_EQ(t.app->notice_board().shown().size(), 1u) << "the tab switch keeps it";
    EXPECT_FLOAT_EQ(notice_opacity(t.app->notice_board().shown()[0].received, t.host.time), 0.5f);
    EXPECT_NE(t.shown("###notices"), nullptr);

    t.host.time += 500ms;
    t.frame();
    EXPECT_TRUE(t.app->notice_board().shown().empty());
    EXPECT_EQ(t.shown("###notices"), nullptr);
}

// A notice over the Master strip once looked drawn under its name plate:
// the notice's fill is half transparent, so the plate shows through, but
// the notice itself must be the last window painted, above every pane.
TEST(AppFrame, ANoticeIsPaintedAboveEveryPaneWithTheMixerShown) {
    WindowRig t({ 1920, 1080 });
    if (!t.ready())
        GTEST_SKIP() << t.error;
    if (!t.app->pane_shown(Pane::Mixer))
        t.app->toggle_pane(Pane::Mixer);
    t.frame(2);
    ASSERT_TRUE(t.app->pane_shown(Pane::Mixer));
    t.app->document()->push_notice("Cannot import text.wav: unsupported file");
    t.frame(2);
    ASSERT_NE(t.shown("###notices"), nullptr);
    // A click into a pane brings that pane's window to the front.
    t.click({ 960.0f, 700.0f });
    const ImGuiWindow* notices = t.shown("###notices");
    ASSERT_NE(notices, nullptr);
    const ImVector<ImGuiWindow*>& order = t.ui().context()->Windows;
    int notices_at = -1, last_other = -1, others = 0;
    for (int i = 0; i < order.Size; ++i) {
        const ImGuiWindow* w = order[i];
        if (w == notices)
            notices_at = i;
        else if (w->Active && w->ParentWindow == nullptr && !(w->Flags & ImGuiWindowFlags_Tooltip)) {
            last_other = i;
            ++others;
        }
    }
    EXPECT_GT(others, 0) << "the central area, the transport and the menu bar";
    EXPECT_GT(notices_at, last_other) << "windows are kept back to front";
}

// A file that does not decode, dropped on a saved project: the import's copy
// in the media folder is removed again, so the notice names the file as
// dropped; and with the mixer along the bottom the notice keeps above it,
// off the strips' name plates and the master's.
TEST(AppFrame, AFailedImportsNoticeNamesTheDroppedFileAboveTheMixersNamePlates) {
    WindowRig t({ 1920, 1080 }, [](AppRig& r) {
        r.adjust = [&r](AppStart& start) { start.document = std::make_shared<Document>(r.opened(r.project_file("Song"))); };
    });
    if (!t.ready())
        GTEST_SKIP() << t.error;
    if (!t.app->pane_shown(Pane::Mixer))
        t.app->toggle_pane(Pane::Mixer);
    t.frame(2);
    const std::filesystem::path dropped = t.r.dir / "in" / "text.wav";
    std::filesystem::create_directories(dropped.parent_path());
    std::ofstream(dropped) << "hello\n";
    InputEvent drop;
    drop.kind = InputEvent::Kind::Drop;
    drop.pos = { 960.0f, 250.0f };
    drop.paths = { dropped.string() };
    t.push(drop);
    t.frame(2);
    t.r.rig.load_all();
    t.frame(2);
    ASSERT_EQ(t.app->notice_board().shown().size(), 1u);
    const std::string& notice = t.app->notice_board().shown()[0].text;
    EXPECT_TRUE(notice.starts_with("Cannot import " + dropped.string() + ": ")) << notice;
    EXPECT_FALSE(std::filesystem::exists(t.r.dir / "Audio Files" / "text.wav")) << "the copy is gone";

    const editors::PaintRecording rec = t.record();
    const auto master = WindowRig::painted(rec, "Master");
    ASSERT_TRUE(master);
    const ImGuiWindow* notices = t.shown("###notices");
    ASSERT_NE(notices, nullptr);
    const editors::Rect box{ notices->Pos, { notices->Pos.x + notices->Size.x, notices->Pos.y + notices->Size.y } };
    EXPECT_LE(box.max.y, master->min.y - 16.0f) << "above the plate";
    EXPECT_FLOAT_EQ(box.max.x, 1920.0f - 16.0f) << "still at the right";
}

TEST(AppFrame, TheStripLayoutGivesTheStripItsMeasuredWidthOnceItWasMeasured) {
    // The window is the row: 1206 points wide, the strip, the timeline and
    // the browser's group sharing it 1.3 : 4.5 : 1.2.
    WindowRig t({ 1206, 700 });
    if (!t.ready())
        GTEST_SKIP() << t.error;
    const auto strip_group = [&](TileId id) {
        const auto* tabs = std::get_if<TabsTile>(find_tile(t.app->layout(), id));
        return tabs && tabs->children == std::vector<TileId>{ *pane_tile(t.app->layout(), Pane::Strip) };
    };
    const auto strip_share = [&]() -> float {
        for (const auto& [id, tile] : t.app->layout().tiles)
            if (const auto* row = std::get_if<LinearTile>(&tile); row && row->dir == LinearDir::Horizontal)
                for (const auto& [child, share] : row->shares)
                    if (strip_group(child))
                        return share;
        return -1.0f;
    };
    const auto strip_column = [&]() -> float {
        for (const auto& [id, rect] : place_tiles(t.app->layout(), { 0, 0, 1206, 600 }))
            if (strip_group(id))
                return rect.width;
        return -1.0f;
    };
    struct Case {
        const char* name;
        bool browser_shown;
        float share;
    };
    // The strip layout hides the browser's whole group: it takes no room.
    const Case cases[] = { { "three groups in the row", true, 1.9f },
                           { "the browser's group hidden", false, 4.5f * 300.0f / 903.0f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.app->view().strip_content_width = 0.0f;
        t.app->apply_layout(LayoutPreset::StripLeft, std::nullopt);
        if (c.browser_shown)
            t.app->toggle_pane(Pane::Browser);
        ASSERT_TRUE(t.app->strip_fit_request());
        t.frame(2);
        EXPECT_TRUE(t.app->strip_fit_request()) << "nothing measured yet: the fit waits";
        EXPECT_FLOAT_EQ(strip_share(), 1.3f);

        t.app->view().strip_content_width = 288.0f;
        t.frame();
        EXPECT_FALSE(t.app->strip_fit_request()) << "fitted once, then off";
        EXPECT_NEAR(strip_share(), c.share, 1e-5f);
        EXPECT_NEAR(strip_column(), 300.0f, 0.01f) << "the measured width + 12 points";
    }

    // A strip as wide as the row leaves the shares and keeps the request.
    t.app->apply_layout(LayoutPreset::StripLeft, std::nullopt);
    t.app->view().strip_content_width = 1200.0f;
    t.frame();
    EXPECT_TRUE(t.app->strip_fit_request());
    EXPECT_FLOAT_EQ(strip_share(), 1.3f);
}

TEST(AppFrame, FullScreenChosenInAFrameTakesTheWholeScreenAndBackRestoresTheWindow) {
    WindowRig t;
    if (!t.ready())
        GTEST_SKIP() << t.error;
    editors::NativeWindow& window = t.session->window();
    const auto pump_until = [&](auto done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            window.wait_for_activity(50ms);
            t.frame();
        }
        return done();
    };
    t.app->prefs_mut().keymap = Keymap::preset_bindings(KeymapPreset::Orvella);
    t.frame(2);
    const auto screens = editors::NativeWindow::monitors();
    ASSERT_FALSE(screens.empty());
    const editors::Vec2 screen = screens.front().size();

    t.key(editors::Key::F11);
    t.frame();
    EXPECT_TRUE(window.fullscreen()) << "applied in the frame the key was pressed in";
    EXPECT_TRUE(pump_until([&] { return window.inner_size() == screen; }));
    t.frame();
    EXPECT_TRUE(viewport_fullscreen(t.ui())) << "the next frame's input says so";

    t.key(editors::Key::F11);
    t.frame();
    EXPECT_FALSE(window.fullscreen());
    EXPECT_TRUE(pump_until([&] { return window.inner_size() == editors::Vec2(1000, 640); }));
    EXPECT_TRUE(t.app->take_window_commands().empty()) << "every command was carried out";
}

} // namespace
} // namespace orvella::ui::test
