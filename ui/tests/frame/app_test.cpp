#include "orvella/ui/frame/app.hpp"

#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/control/window_bridge.hpp"
#include "orvella/ui/panes/opening_layout.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;

// What the hooks of one or more App objects were asked to do. `rescan` begins as true so that a
// later false proves the scan hook ran and passed false, rather than showing an untouched default.
struct Calls {
    int scans = 0;
    std::vector<std::filesystem::path> scan_folders;
    bool rescan = true;
    std::vector<UiPrefs> saved_ui;
};

// The hooks keep a reference to `calls`, so it must outlive each App made from the result; the
// tests declare it first for that reason. No plug-in is scanned: the hook notes its arguments and
// hands back a non-null handle.
AppStart start_with(Calls& calls, UiPrefs prefs, StartEnvironment env = {}) {
    AppStart s;
    s.prefs = std::move(prefs);
    s.environment = env;
    s.hooks.save_ui = [&calls](const UiPrefs& p) { calls.saved_ui.push_back(p); };
    s.hooks.scan_plugins = [&calls](std::vector<std::filesystem::path> folders, bool rescan,
                                    std::shared_ptr<PluginScanProgress>) -> std::shared_ptr<void> {
        ++calls.scans;
        calls.scan_folders = std::move(folders);
        calls.rescan = rescan;
        return std::make_shared<int>(1);
    };
    return s;
}

// The browser folder falls back step by step: with a music folder it is /m/Music, without one the
// home folder /home/u, and with neither the root. The last case turns plug-ins off, which must
// leave both the hook uncalled and plugin_scan() empty.
TEST(App, StartReadsTheEnvironmentAndThePreferences) {
    struct Case {
        const char* name;
        StartEnvironment env;
        std::filesystem::path browser;
        int scans;
    };
    const Case cases[] = {
        { "music folder", { "/m/Music", "/home/u", true }, "/m/Music", 1 },
        { "home only", { std::nullopt, "/home/u", true }, "/home/u", 1 },
        { "neither", { std::nullopt, std::nullopt, true }, "/", 1 },
        { "plug-ins disabled: no scan", { std::nullopt, "/home/u", false }, "/home/u", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Calls calls;
        UiPrefs prefs;
        prefs.plugin_dirs = { "/opt/a", "/opt/b" };
        const App app = App::create(start_with(calls, prefs, c.env));
        EXPECT_EQ(app.browser_folder(), c.browser);
        EXPECT_EQ(calls.scans, c.scans);
        EXPECT_EQ(app.plugin_scan().has_value(), c.scans == 1);
        if (c.scans == 1) {
            EXPECT_EQ(calls.scan_folders, prefs.plugin_dirs);
            EXPECT_FALSE(calls.rescan);
        }
        EXPECT_TRUE(calls.saved_ui.empty()) << "a start writes nothing";
        EXPECT_FALSE(app.control_port().has_value());
    }
}

/** Points the token file of the ports started here into a temporary folder. */
class ScopedConfigHome {
public:
    // The variable belongs to the whole process, so this object has to exist before a port is
    // started. On the way out the destructor's body runs before dir_ is destroyed, so the variable
    // never names a folder that is already gone.
    ScopedConfigHome() { ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1); }
    ~ScopedConfigHome() { ::unsetenv("XDG_CONFIG_HOME"); }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    testing::TempDir dir_;
};

TEST(App, ABusyAssistantsPortIsOneWarning) {
    const ScopedConfigHome config;
    auto held = start_control_channel(0);
    ASSERT_TRUE(held.ok()) << held.error().message;

    // Capturing starts after the first channel is up, so the single line counted below comes from
    // the App that finds the port taken.
    log::testing::LogCapture log("ui");
    Calls calls;
    UiPrefs prefs;
    prefs.assistants = true;
    prefs.assistants_port = held->port();
    const App app = App::create(start_with(calls, prefs));
    EXPECT_FALSE(app.control_port().has_value());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("warning AI assistants: ")) << log.lines()[0];
    EXPECT_TRUE(app.prefs().assistants) << "the preference is kept";

    // Port 0 asks for a free port, so this App succeeds while `held` still occupies the other one;
    // the port it reports is the real number, not 0.
    prefs.assistants_port = 0;
    const App free = App::create(start_with(calls, prefs));
    ASSERT_TRUE(free.control_port().has_value());
    EXPECT_NE(free.control_port()->port(), 0);
    EXPECT_TRUE(std::filesystem::exists(config.path() / "orvella/control-token"));
}

TEST(App, AnswersTheAssistantsCallsOnItsProject) {
    const ScopedConfigHome config;
    Calls calls;
    UiPrefs prefs;
    prefs.assistants = true;
    prefs.assistants_port = 0;
    AppStart start = start_with(calls, prefs);
    start.document = std::make_shared<Document>(
        Document::create(Project::create("Window Song", 44100), std::nullopt, AppFolders{}, false));
    App app = App::create(std::move(start));
    ASSERT_TRUE(app.control_port().has_value());

    std::vector<std::string> outcomes;
    std::atomic<bool> done{ false };
    // The calls are made from a second thread because they are answered by answer_tool_calls on
    // this one; calling from here would leave nobody to answer.
    std::thread assistant([&] {
        WindowBridge bridge(app.control_port()->port());
        for (const char* tool : { "inspect_project", "no_such_tool" }) {
            auto outcome = bridge.call(tool, json::object());
            // A success is dumped as JSON, which is why the expected name carries its own quotes;
            // a failure is the plain error text.
            outcomes.push_back(outcome ? outcome.value()["name"].dump() : outcome.error());
        }
        done = true;
    });
    // The interface thread's frames, until both calls are answered.
    for (int frame = 0; frame < 2000 && !done; ++frame) {
        app.answer_tool_calls();
        std::this_thread::sleep_for(5ms);
    }
    // `outcomes` has no lock: it is written by the other thread and may be read here only after
    // the join.
    assistant.join();
    EXPECT_EQ(outcomes, (std::vector<std::string>{ "\"Window Song\"", "unknown tool no_such_tool" }));
}

// A host whose clock moves only when a test moves it and whose window state is the same at each
// call.
class StillHost final : public FrameHost {
public:
    Clock::time_point clock = Clock::now();
    Clock::time_point now() const override { return clock; }
    std::optional<WindowState> viewport_window_state(const std::optional<WindowState>&) const override {
        return WindowState{ { 1280, 800 }, std::pair{ 0.0f, 0.0f }, false };
    }
    bool keyboard_wanted() const override { return false; }
    void maximize() override {}
    void repaint() override {}
    void repaint_after(std::chrono::milliseconds) override {}
    void raise_host_window() override {}
};

// Both cases start from the same tree and differ in the stored version: 3 is kept without a save,
// 2 is replaced and saved once with version 3.
TEST(App, TheLayoutAsStartedIsStoredOnlyWhenTheStartChangedIt) {
    struct Case { const char* name; std::uint32_t version; int saves; };
    const Case cases[] = { { "current layout", 3, 0 }, { "old layout replaced", 2, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Calls calls;
        UiPrefs prefs;
        prefs.layout = write_layout_json(classic_layout_tree());
        prefs.layout_version = c.version;
        App app = App::create(start_with(calls, prefs));
        StillHost host;
        // Ten frames one second apart give ten seconds of host time against the 250 ms passed in,
        // ample for a due save to happen and for a repeated one to show up. The host's window
        // state reaches the preferences in both cases, yet causes no save in the first.
        for (int i = 0; i < 10; ++i) {
            host.clock += 1s;
            app.end_frame(host, 250ms);
        }
        ASSERT_EQ(static_cast<int>(calls.saved_ui.size()), c.saves);
        EXPECT_EQ(app.prefs().window, (WindowState{ { 1280, 800 }, std::pair{ 0.0f, 0.0f }, false }));
        if (c.saves == 1) {
            EXPECT_EQ(calls.saved_ui[0].layout, write_layout_json(classic_layout_tree()));
            EXPECT_EQ(calls.saved_ui[0].layout_version, 3u);
        }
    }
}

// housekeeping() is read after window_options() because that call sets the countdown: 3 without a
// size, 0 when "1600x900" gives one.
TEST(App, WindowOptionsArmTheMaximizeCountdown) {
    Calls calls;
    App first = App::create(start_with(calls, UiPrefs{}));
    EXPECT_EQ(first.window_options(std::nullopt).maximize_countdown, 3);
    EXPECT_EQ(first.housekeeping().maximize_countdown, 3);
    App sized = App::create(start_with(calls, UiPrefs{}));
    EXPECT_EQ(sized.window_options("1600x900").size, (std::pair{ 1600.0f, 900.0f }));
    EXPECT_EQ(sized.housekeeping().maximize_countdown, 0);
}

// Counts what the App applies. zoom() returns what set_zoom last stored, so a second application
// meets the zoom left by the first.
class CountingToolkit final : public InterfaceToolkit {
public:
    void apply_look(InterfaceLanguage, const editors::Palette& p) override {
        ++looks;
        palette = p;
    }
    float zoom() const override { return zoom_; }
    void set_zoom(float z) override { zoom_ = z; }
    void repaint_all_viewports() override { ++repaints; }
    int looks = 0;
    int repaints = 0;
    float zoom_ = 1.0f;
    editors::Palette palette{};
};

// A scale of 4.0 reaches the toolkit as 3.0. Storing the layout makes the settings due again for
// one frame, even though neither theme nor scale has changed.
TEST(App, SettingsApplyOnTheFirstFrameAndAfterEachStoreOfTheLayout) {
    Calls calls;
    UiPrefs prefs;
    prefs.theme = ThemeChoice::Studio;
    prefs.scale = 4.0f;
    App app = App::create(start_with(calls, prefs));
    CountingToolkit toolkit;

    // Elements of a braced list are evaluated left to right, so these are three frames in order.
    const bool frames[] = { app.apply_settings_if_due(toolkit), app.apply_settings_if_due(toolkit),
                            app.apply_settings_if_due(toolkit) };
    EXPECT_EQ(std::vector<bool>(std::begin(frames), std::end(frames)), (std::vector<bool>{ true, false, false }));
    EXPECT_EQ(toolkit.looks, 1);
    EXPECT_EQ(toolkit.zoom_, 3.0f);
    EXPECT_EQ(toolkit.repaints, 1);
    EXPECT_EQ(toolkit.palette.accent, editors::Rgba::rgb(255, 146, 56));

    app.save_layout(std::string("{}"));
    EXPECT_TRUE(app.apply_settings_if_due(toolkit));
    EXPECT_FALSE(app.apply_settings_if_due(toolkit));
    EXPECT_EQ(toolkit.looks, 2);
    EXPECT_EQ(toolkit.repaints, 1); // the zoom was already in force
}

TEST(App, TheRepaintDelayReachesOtherWindows) {
    Calls calls;
    App app = App::create(start_with(calls, UiPrefs{}));
    const FrameClock::time_point later = FrameClock::now() + 10s;
    FrameActivity playing;
    playing.playing = true;
    EXPECT_EQ(app.repaint_delay(later, playing), 33ms);
    // The borrow is a temporary that ends with this statement, before repaint_delay is called
    // again and has to update the same shared state.
    EXPECT_EQ(app.shared()->try_borrow()->repaint_delay, 33ms);
    EXPECT_EQ(app.repaint_delay(later + 2s, FrameActivity{}), 250ms);
    EXPECT_EQ(app.shared()->try_borrow()->repaint_delay, 250ms);
}

// Detaching hides the tile instead of removing it: its entry stays in `tiles` and its id joins
// `invisible`. Saves are counted from after the creation, so one made at the start would not
// disturb the numbers.
TEST(App, OpeningAPaneInItsOwnWindowHidesItsTileListsItAndStoresTheLayout) {
    Calls calls;
    App app = App::create(start_with(calls, UiPrefs{}));
    const std::size_t stores = calls.saved_ui.size();
    app.detach_pane(Pane::Mixer);
    ASSERT_EQ(calls.saved_ui.size(), stores + 1);
    EXPECT_EQ(calls.saved_ui.back().detached, std::vector<Pane>{ Pane::Mixer });
    EXPECT_EQ(app.detached(), std::vector<Pane>{ Pane::Mixer });
    const LayoutTree& tree = app.layout();
    const auto mixer = std::find_if(tree.tiles.begin(), tree.tiles.end(), [](const auto& entry) {
        // The kind is tested first because std::get throws on an entry that holds something other
        // than a Pane.
        return std::holds_alternative<Pane>(entry.second) && std::get<Pane>(entry.second) == Pane::Mixer;
    });
    ASSERT_NE(mixer, tree.tiles.end());
    EXPECT_NE(std::find(tree.invisible.begin(), tree.invisible.end(), mixer->first), tree.invisible.end());
    ASSERT_TRUE(calls.saved_ui.back().layout);
    EXPECT_EQ(*calls.saved_ui.back().layout, write_layout_json(tree));

    app.detach_pane(Pane::Mixer); // already in its own window: nothing changes
    EXPECT_EQ(calls.saved_ui.size(), stores + 1);
    EXPECT_EQ(app.detached(), std::vector<Pane>{ Pane::Mixer });
}

} // namespace
} // namespace orvella::ui
