// The preferences and setup windows through the real App in a window on a
// private X server: the shortcut capture, the custom theme window, what the
// windows' answers start (scans, MIDI, the audio stream), and the welcome
// assistant's pages, choices and "Finish".
#include "support/device_fakes.hpp"
#include "support/key_events.hpp"
#include "support/local_site.hpp"
#include "support/window_rig.hpp"

#include "orvella/ui/panes/arrangements.hpp"
#include "windows/setup_assistant/setup_assistant.hpp"

#include <orvella/editors/translation.hpp>

#include <fstream>

namespace orvella::ui::test {
namespace {

struct English {
    ~English() { editors::set_language(editors::InterfaceLanguage::English); }
};

/** A key press and release sent the way the window system delivers them:
    through the App's input hook first. */
void hooked_key(WindowRig& w, editors::Key key, editors::Modifiers modifiers = {}) {
    std::vector<editors::InputEvent> events = key_stroke(key, modifiers);
    w.app->raw_input_hook(1, true, events, true);
    for (const auto& e : events)
        w.push(e);
}

/** A rig whose keymap holds the program's own default bindings. */
WindowRig default_keys_rig() {
    return WindowRig({ 1000, 640 }, [](AppRig& r) {
        r.adjust = [](AppStart& start) { start.prefs.keymap = Keymap::preset_bindings(KeymapPreset::Orvella); };
    });
}

TEST(AppPreferences, ACapturedKeyBindsOnceAndNeverReachesTheWindow) {
    English restore;
    WindowRig w = default_keys_rig();
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    app.windows().preferences_open = true;
    app.windows().preferences_page = 5;
    app.preferences().capture = Action::Export;
    w.frame(2);
    const std::size_t saves = w.r.saved_ui.size();

    std::vector<editors::InputEvent> events{ key_event(editors::Key::S, true, ctrl_held()) };
    app.raw_input_hook(1, true, events, true);
    EXPECT_TRUE(events.empty()) << "the press is the capture's alone";
    w.frame();
    EXPECT_EQ(app.preferences().reassignment_notice,
              std::optional<std::string>("Ctrl+S was used by \"Save\"; it now runs \"Export…\"."));
    EXPECT_EQ(w.r.saved_ui.size(), saves + 1);
    EXPECT_TRUE(w.paints("Ctrl+S was used by \"Save\"; it now runs \"Export…\"."));
    EXPECT_FALSE(app.document()->path) << "Ctrl+S did not also save";
    EXPECT_TRUE(w.r.dialogs->opened.empty());

    // Without a capture the keys go to the window as always.
    std::vector<editors::InputEvent> later{ key_event(editors::Key::S, true) };
    app.raw_input_hook(1, true, later, true);
    EXPECT_EQ(later.size(), 1u);
}

TEST(AppPreferences, EscapeCancelsAndClosingEndsTheCaptureAndTheCustomThemeWindow) {
    WindowRig w = default_keys_rig();
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    app.windows().preferences_open = true;
    app.preferences().capture = Action::Export;
    w.frame();
    const Keymap keymap = app.prefs().keymap;
    hooked_key(w, editors::Key::Escape);
    w.frame(2);
    EXPECT_FALSE(app.preferences().capture);
    EXPECT_EQ(app.prefs().keymap, keymap);
    EXPECT_TRUE(app.windows().preferences_open) << "the Escape went to the capture, not to the window";

    app.preferences().capture = Action::Export;
    app.preferences().custom_theme = true;
    w.frame();
    EXPECT_TRUE(w.paints("Custom theme"));
    app.windows().preferences_open = false;
    w.frame();
    EXPECT_FALSE(app.preferences().custom_theme);
    EXPECT_FALSE(app.preferences().capture);
    EXPECT_FALSE(w.paints("Custom theme"));
}

TEST(AppPreferences, AnAppliedCustomThemeIsThemeThreeSavedOnce) {
    English restore;
    WindowRig w;
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    app.windows().preferences_open = true;
    app.preferences().custom_theme = true;
    w.frame(2);
    const std::size_t saves = w.r.saved_ui.size();
    ASSERT_TRUE(w.click_text("Apply"));
    EXPECT_EQ(app.prefs().theme, ThemeChoice::Custom);
    ASSERT_EQ(w.r.saved_ui.size(), saves + 1);
    EXPECT_EQ(w.r.saved_ui.back().theme, ThemeChoice::Custom);
    EXPECT_FALSE(app.preferences().custom_theme);
    EXPECT_TRUE(app.windows().preferences_open);
}

TEST(AppPreferences, ScansStartOnlyWhenNoneRunsAndPluginsMayLoad) {
    for (const bool allowed : { true, false }) {
        SCOPED_TRACE(allowed);
        AppRig r;
        int scans = 0;
        std::vector<bool> rescans;
        r.adjust = [&](AppStart& start) {
            start.environment.plugins_allowed = allowed;
            start.hooks.scan_plugins = [&](std::vector<std::filesystem::path>, bool rescan,
                                           std::shared_ptr<PluginScanProgress>) {
                ++scans;
                rescans.push_back(rescan);
                return std::shared_ptr<void>();
            };
        };
        App app = r.make();
        // The start's own scan runs while plug-ins may load.
        EXPECT_EQ(scans, allowed ? 1 : 0);
        PreferencesResults results;
        results.scan = 1;
        app.carry_out_preferences(results);
        EXPECT_EQ(scans, allowed ? 1 : 0) << "a scan runs already, or none may";
        if (!allowed)
            continue;
        {
            const std::lock_guard lock(app.plugin_scan()->progress->lock);
            app.plugin_scan()->progress->finished = true;
        }
        app.take_plugin_scan_result();
        app.carry_out_preferences(results);
        EXPECT_EQ(scans, 2);
        EXPECT_EQ(rescans.back(), true);
        results.scan = k_no_plugin_scan;
        app.carry_out_preferences(results);
        EXPECT_EQ(scans, 2);
    }
}

TEST(AppPreferences, MidiReconnectsOnceAndASoundCardChangeReopensTheStreamAndIsStored) {
    AppRig r;
    auto sources = std::make_shared<ScriptedSources>();
    sources->ports = { "Keys:MIDI 1 20:0" };
    std::ofstream(r.dir.path() / "seq") << "";
    r.adjust = [&](AppStart& start) {
        start.midi_inputs = midi::MidiSystem{ r.dir.path() / "seq", std::make_shared<ScriptedInputLayer>(sources) };
    };
    App app = r.make();
    // What one connection of the inputs costs in clients.
    int clients = sources->clients;
    app.connect_midi_inputs();
    const int per_connection = sources->clients - clients;
    ASSERT_GT(per_connection, 0);
    clients = sources->clients;
    PreferencesResults midi;
    midi.midi_inputs_changed = true;
    app.carry_out_preferences(midi);
    EXPECT_EQ(sources->clients, clients + per_connection);
    EXPECT_EQ(r.audio_hook_calls, 0) << "no audio change, nothing stored";

    PreferencesResults card;
    card.audio = BackendChoice{ 1 };
    app.carry_out_preferences(card);
    EXPECT_EQ(r.audio->changes, std::vector<std::uint8_t>{ 1 });
    EXPECT_EQ(r.audio_hook_calls, 1);
    AudioPrefs config;
    config.buffer_size = 128;
    card.audio = config;
    app.carry_out_preferences(card);
    EXPECT_EQ(r.audio->audio.buffer_size, std::optional<std::uint32_t>(128));
    EXPECT_EQ(r.audio->opens, 2);
    EXPECT_EQ(r.audio_hook_calls, 2);
    EXPECT_EQ(sources->clients, clients + per_connection);
}

// ---- the welcome assistant ----------------------------------------------

/** The App in its window with the interface in English. */
class AppSetupWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!w.ready())
            GTEST_SKIP() << w.error;
    }
    English restore{};
    WindowRig w{ { 1000, 760 } };
};

/** The same at a first start, its first frames drawn. */
class AppFirstStart : public AppSetupWindow {
protected:
    void SetUp() override {
        AppSetupWindow::SetUp();
        if (IsSkipped())
            return;
        w.app->set_first_run();
        w.frame(2);
    }
};

TEST(AppSetup, AFirstStartOpensTheWelcomePageAndKeepsWhatsNewShut) {
    English restore;
    WindowRig w({ 1000, 700 });
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    app.set_first_run();
    app.windows().whats_new_open = true;
    EXPECT_FALSE(app.whats_new_may_show()) << "not while the assistant is about to open";
    w.frame();
    EXPECT_TRUE(app.setup().open);
    EXPECT_EQ(app.setup().step, 0u);
    EXPECT_FALSE(app.whats_new_may_show());
    const auto rec = w.record();
    EXPECT_TRUE(WindowRig::painted(rec, "Welcome to Orvella"));
    EXPECT_TRUE(WindowRig::painted(rec, "Your language, your look and the shortcuts you know"));
    EXPECT_TRUE(WindowRig::painted(rec, "Next"));
    EXPECT_FALSE(WindowRig::painted(rec, "Back"));

    // A start with the preferences file already there opens nothing.
    WindowRig next({ 1000, 700 });
    next.frame(2);
    EXPECT_FALSE(next.app->setup().open);
    EXPECT_TRUE(next.app->whats_new_may_show());
}

TEST(AppSetup, SubtitlesFollowThePage) {
    English restore;
    const std::pair<std::size_t, std::string_view> cases[] = {
        { 0, "Your language, your look and the shortcuts you know" },
        { 1, "The sound card Orvella plays and records through" },
        { 2, "The keyboards and controllers that play the instruments" },
        { 3, "Where the panels go" },
        { 7, "Where the panels go" },
    };
    for (const auto& [page, subtitle] : cases)
        EXPECT_EQ(setup_dialog_spec(page).subtitle, subtitle) << page;
    const DialogSpec spec = setup_dialog_spec(0);
    EXPECT_EQ(spec.id, "setup");
    EXPECT_EQ(spec.width, 680.0f);
    EXPECT_TRUE(spec.modal);
}

TEST_F(AppFirstStart, SkipAfterChoosingFrenchKeepsFrench) {
    App& app = *w.app;
    ASSERT_TRUE(w.click_text("Français"));
    EXPECT_EQ(app.prefs().language, editors::InterfaceLanguage::French);
    ASSERT_FALSE(w.r.saved_ui.empty());
    EXPECT_EQ(w.r.saved_ui.back().language, editors::InterfaceLanguage::French);
    w.frame(2);
    ASSERT_TRUE(w.click_text("Passer")) << "the window speaks French at once";
    EXPECT_FALSE(app.setup().open);
    EXPECT_EQ(app.prefs().language, editors::InterfaceLanguage::French);
    EXPECT_EQ(w.r.saved_ui.back().language, editors::InterfaceLanguage::French);
}

TEST_F(AppFirstStart, NextAndBackWalkThePagesAndASoundCardChoiceIsAppliedAtOnce) {
    App& app = *w.app;
    ASSERT_TRUE(w.click_text("Next"));
    EXPECT_EQ(app.setup().step, 1u);
    EXPECT_TRUE(w.paints("Back"));
    ASSERT_TRUE(w.click_text("Spare"));
    EXPECT_EQ(w.r.audio->changes, std::vector<std::uint8_t>{ 1 });
    EXPECT_EQ(w.r.audio_hook_calls, 1);
    ASSERT_TRUE(w.click_text("Back"));
    EXPECT_EQ(app.setup().step, 0u);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(w.click_text("Next"));
    EXPECT_EQ(app.setup().step, 3u);
    const auto rec = w.record();
    EXPECT_TRUE(WindowRig::painted(rec, "Finish"));
    EXPECT_FALSE(WindowRig::painted(rec, "Next"));
    EXPECT_EQ(w.r.audio->changes.size(), 1u) << "only the click changed the back-end";
}

struct LayoutCase {
    const char* name;
    std::size_t monitors;
    LayoutPreset proposed;
    bool note;
};

TEST(AppSetup, TheLayoutPageProposesByTheMonitorsFound) {
    English restore;
    const editors::Rect screen{ { 0, 0 }, { 1920, 1080 } };
    const editors::Rect right{ { 1920, 0 }, { 3840, 1080 } };
    const LayoutCase cases[] = {
        { "one monitor", 1, LayoutPreset::Classic, true },
        { "two monitors", 2, LayoutPreset::TwoScreens, false },
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRig w({ 1000, 760 });
        if (!w.ready())
            GTEST_SKIP() << w.error;
        std::vector<editors::Rect> monitors{ screen };
        if (c.monitors == 2)
            monitors.push_back(right);
        open_setup(w.app->setup_mut(), monitors);
        w.app->setup_mut().step = 3;
        EXPECT_EQ(w.app->setup().layout, c.proposed);
        const auto rec = w.record();
        EXPECT_EQ(WindowRig::painted(rec, "Only one screen was found. Plug in another one, then open this assistant "
                                          "again from the Help menu.")
                      .has_value(),
                  c.note);
        // The cards stand in their own order: the strip layout first.
        const auto strip = WindowRig::painted(rec, "Strip at the left");
        const auto classic = WindowRig::painted(rec, "Classic");
        ASSERT_TRUE(strip && classic);
        EXPECT_LT(strip->min.x, classic->min.x);
        if (c.monitors == 1) {
            // The two-screen card answers no click with one screen.
            w.click(WindowRig::painted(rec, "Mixer on the second screen")->center());
            EXPECT_EQ(w.app->setup().layout, LayoutPreset::Classic);
        }
    }
}

TEST_F(AppSetupWindow, FinishAppliesTheLayoutEvenWhenUnchangedAndStoresTheUpdateChoice) {
    ScopedEnv no_flatpak("FLATPAK_ID", std::nullopt);
    ScopedEnv no_snap("SNAP", std::nullopt);
    App& app = *w.app;
    open_setup(app.setup_mut(), {});
    app.setup_mut().step = 3;
    app.apply_layout(LayoutPreset::Classic, std::nullopt);
    w.frame(2);
    const std::size_t saves = w.r.saved_ui.size();
    ASSERT_EQ(app.prefs().check_updates, std::optional<bool>(false));
    ASSERT_TRUE(w.paints("Check once a day whether a new version is out"));
    ASSERT_TRUE(w.click_text("Finish"));
    EXPECT_FALSE(app.setup().open);
    EXPECT_EQ(app.prefs().check_updates, std::optional<bool>(true));
    ASSERT_GT(w.r.saved_ui.size(), saves) << "the unchanged layout is rebuilt and stored";
    EXPECT_EQ(w.r.saved_ui.back().check_updates, std::optional<bool>(true));
    EXPECT_EQ(w.r.saved_ui.back().layout, app.prefs().layout);
}

TEST_F(AppSetupWindow, InASandboxTheUpdateBoxIsAbsentAndFinishLeavesTheChoiceAlone) {
    ScopedEnv flatpak("FLATPAK_ID", "org.orvella.Orvella");
    App& app = *w.app;
    open_setup(app.setup_mut(), {});
    app.setup_mut().step = 3;
    app.setup_mut().layout = LayoutPreset::Uncluttered;
    w.frame(2);
    EXPECT_FALSE(w.paints("Check once a day whether a new version is out"));
    ASSERT_TRUE(w.click_text("Finish"));
    EXPECT_EQ(app.prefs().check_updates, std::optional<bool>(false));
    EXPECT_EQ(app.prefs().layout, write_layout_json(layout_preset_tree(LayoutPreset::Uncluttered)));
}

} // namespace
} // namespace orvella::ui::test
