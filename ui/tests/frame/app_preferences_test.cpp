// The preferences and setup windows through the real App in a window on a
// private X server: the shortcut capture, the custom theme window, what the
// windows' answers start (scans, MIDI, the audio stream), and the welcome
// assistant's pages, choices and "Finish".
#include "support/device_fakes.hpp"
#include "support/key_events.hpp"
#include "support/local_site.hpp"
#include "support/window_rig.hpp"

#include "orvella/ui/panes/arrangements.hpp"
#include "orvella/ui/frame/frame_logic.hpp"
#include "orvella/ui/prefs/preferences_file.hpp"
#include "support/scoped_env.hpp"
#include "windows/preferences/preferences_pages.hpp"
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
    app.preferences().open = true;
    app.preferences().page = PreferencesPage::KeyboardShortcuts;
    app.preferences().capturing = Action::Export;
    w.frame(2);
    const std::size_t saves = w.r.saved_ui.size();

    std::vector<editors::InputEvent> events{ key_event(editors::Key::S, true, ctrl_held()) };
    app.raw_input_hook(1, true, events, true);
    EXPECT_TRUE(events.empty()) << "the press is the capture's alone";
    w.frame();
    EXPECT_EQ(app.preferences().status_message,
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
    app.preferences().open = true;
    app.preferences().capturing = Action::Export;
    w.frame();
    const Keymap keymap = app.prefs().keymap;
    hooked_key(w, editors::Key::Escape);
    w.frame(2);
    EXPECT_FALSE(app.preferences().capturing);
    EXPECT_EQ(app.prefs().keymap, keymap);
    EXPECT_TRUE(app.preferences().open) << "the Escape went to the capture, not to the window";

    app.preferences().capturing = Action::Export;
    app.preferences().custom_theme_open = true;
    w.frame();
    EXPECT_TRUE(w.paints("Custom theme"));
    app.preferences().open = false;
    w.frame();
    EXPECT_FALSE(app.preferences().custom_theme_open);
    EXPECT_FALSE(app.preferences().capturing);
    EXPECT_FALSE(w.paints("Custom theme"));
}

TEST(AppPreferences, AnAppliedCustomThemeIsThemeThreeSavedOnce) {
    English restore;
    WindowRig w;
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    app.preferences().open = true;
    // A page without an "Apply" of its own.
    app.preferences().page = PreferencesPage::General;
    app.preferences().custom_theme_open = true;
    w.frame(2);
    const std::size_t saves = w.r.saved_ui.size();
    ASSERT_TRUE(w.click_text("Apply"));
    EXPECT_EQ(app.prefs().theme, ThemeChoice::Custom);
    ASSERT_EQ(w.r.saved_ui.size(), saves + 1);
    EXPECT_EQ(w.r.saved_ui.back().theme, ThemeChoice::Custom);
    EXPECT_FALSE(app.preferences().custom_theme_open);
    EXPECT_TRUE(app.preferences().open);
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
        PreferencesReport results;
        results.scan_request = PluginScanRequest::RescanAll;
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
        results.scan_request.reset();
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
    PreferencesReport midi;
    midi.midi_inputs_changed = true;
    app.carry_out_preferences(midi);
    EXPECT_EQ(sources->clients, clients + per_connection);
    EXPECT_EQ(r.audio_hook_calls, 0) << "no audio change, nothing stored";

    PreferencesReport card;
    card.audio_change = BackendChoice{ 1 };
    app.carry_out_preferences(card);
    EXPECT_EQ(r.audio->changes, std::vector<std::uint8_t>{ 1 });
    EXPECT_EQ(r.audio_hook_calls, 1);
    AudioPrefs config;
    config.buffer_size = 128;
    card.audio_change = config;
    app.carry_out_preferences(card);
    EXPECT_EQ(r.audio->audio.buffer_size, std::optional<std::uint32_t>(128));
    EXPECT_EQ(r.audio->opens, 2);
    EXPECT_EQ(r.audio_hook_calls, 2);
    EXPECT_EQ(sources->clients, clients + per_connection);
}

// ---- the window -----------------------------------------------------------

/** The card of the preferences window drawn in the last frame, or null. */
ImGuiWindow* preferences_card(WindowRig& w) { return w.shown("###dialog/preferences"); }

/** The page's scroll area, a child window of the card. */
ImGuiWindow* page_scroll(WindowRig& w, PreferencesPage page) {
    const std::string id = "##preferences-page-" + std::to_string(static_cast<unsigned>(page));
    for (ImGuiWindow* window : w.ui().context()->Windows)
        if (window->Active && std::string_view(window->Name).find(id) != std::string_view::npos)
            return window;
    return nullptr;
}

/** A rig whose interface saves go to a real preferences file, as the
    program's own do. */
struct FileRig {
    std::filesystem::path file;
    WindowRig w;
    explicit FileRig(editors::Vec2 size = { 1200, 800 })
        : w(size, [this](AppRig& r) {
              file = r.dir.path() / "preferences.toml";
              r.adjust = [&r, path = file](AppStart& start) {
                  start.hooks.save_ui = [&r, path](const UiPrefs& prefs) {
                      r.saved_ui.push_back(prefs);
                      Preferences all;
                      all.ui = prefs;
                      PreferencesFile(path).save(all);
                  };
              };
          }) {}
    std::optional<UiPrefs> read_back() const {
        if (!std::filesystem::exists(file))
            return std::nullopt;
        return PreferencesFile(file).load().ui;
    }
};

TEST(AppPreferences, TheActionsOpenTheWindowOnTheirPage) {
    English restore;
    WindowRig w;
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    app.preferences().page = PreferencesPage::Recording;
    app.run_action(w.ui(), Action::Preferences);
    EXPECT_TRUE(app.preferences().open);
    EXPECT_EQ(app.preferences().page, PreferencesPage::Recording) << "the page last shown";
    w.frame();
    EXPECT_TRUE(w.paints("What is heard while recording, and where the takes land."));
    app.preferences().open = false;
    app.run_action(w.ui(), Action::KeyboardShortcuts);
    EXPECT_TRUE(app.preferences().open);
    EXPECT_EQ(app.preferences().page, PreferencesPage::KeyboardShortcuts);
}

TEST(AppPreferences, TheWindowIsAsWideAsTheMainWindowAllowsAndItsBodyRow560High) {
    const std::pair<editors::Vec2, float> cases[] = { { { 1200, 800 }, 1000.0f }, { { 900, 800 }, 868.0f } };
    for (const auto& [size, width] : cases) {
        SCOPED_TRACE(size.x);
        WindowRig w(size);
        if (!w.ready())
            GTEST_SKIP() << w.error;
        w.app->preferences().open = true;
        w.frame(3);
        ImGuiWindow* card = preferences_card(w);
        ASSERT_TRUE(card);
        EXPECT_FLOAT_EQ(card->Size.x, width);
        // Header 56, body margins 16 and 16 around the 560-point row, footer 52.
        EXPECT_FLOAT_EQ(card->Size.y, 56.0f + 16.0f + 560.0f + 16.0f + 52.0f);
    }
}

TEST(AppPreferences, AChangeIsWrittenThatFrameAndOnlyAChange) {
    English restore;
    FileRig f;
    WindowRig& w = f.w;
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    app.preferences().open = true;
    w.frame(3);
    std::filesystem::remove(f.file);
    const std::size_t saves = w.r.saved_ui.size();
    w.frame(3);
    EXPECT_EQ(w.r.saved_ui.size(), saves) << "unchanged frames write nothing";
    EXPECT_FALSE(f.read_back());

    ASSERT_TRUE(w.click_text("At the left"));
    EXPECT_EQ(w.r.saved_ui.size(), saves + 1);
    ASSERT_TRUE(f.read_back());
    EXPECT_TRUE(f.read_back()->master_left);
    EXPECT_TRUE(app.view().master_left) << "handed to the project's view";

    // The entry already chosen changes nothing and writes nothing.
    std::filesystem::remove(f.file);
    ASSERT_TRUE(w.click_text("At the left"));
    EXPECT_EQ(w.r.saved_ui.size(), saves + 1);
    EXPECT_FALSE(f.read_back());
}

TEST(AppPreferences, DoneAndTheCloseButtonBothCloseAndKeepEveryChange) {
    English restore;
    for (const bool done : { true, false }) {
        SCOPED_TRACE(done);
        WindowRig w({ 1200, 800 });
        if (!w.ready())
            GTEST_SKIP() << w.error;
        App& app = *w.app;
        app.preferences().open = true;
        w.frame(3);
        ASSERT_TRUE(w.click_text("At the bottom"));
        ASSERT_TRUE(app.preferences().open);
        if (done) {
            ASSERT_TRUE(w.click_text("Done"));
        } else {
            ImGuiWindow* card = preferences_card(w);
            ASSERT_TRUE(card);
            w.click({ card->Pos.x + card->Size.x - 24.0f, card->Pos.y + (56.0f - 2.0f) / 2 });
        }
        EXPECT_FALSE(app.preferences().open);
        EXPECT_TRUE(app.prefs().transport_bottom);
        ASSERT_FALSE(w.r.saved_ui.empty());
        EXPECT_TRUE(w.r.saved_ui.back().transport_bottom);
    }
}

TEST(AppPreferences, TheGeneralPageShowsTheSectionsOfItsEnvironment) {
    English restore;
    struct Case {
        const char* name;
        std::optional<std::string> wayland;
        std::optional<std::string> flatpak;
        std::optional<std::string> snap;
        bool windows;
        bool updates;
    };
    const Case cases[] = {
        { "X11", std::nullopt, std::nullopt, std::nullopt, false, true },
        { "Wayland", "wayland-0", std::nullopt, std::nullopt, true, true },
        { "Flatpak", std::nullopt, "org.orvella.Orvella", std::nullopt, false, false },
        { "Snap", "wayland-0", std::nullopt, "/snap/orvella/1", true, false },
    };
    WindowRig w({ 1200, 800 });
    if (!w.ready())
        GTEST_SKIP() << w.error;
    w.app->preferences().open = true;
    w.app->preferences().page = PreferencesPage::General;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        ScopedEnv flatpak("FLATPAK_ID", c.flatpak);
        ScopedEnv snap("SNAP", c.snap);
        w.frame();
        const auto rec = w.record();
        EXPECT_TRUE(WindowRig::painted(rec, "Transport"));
        EXPECT_EQ(WindowRig::painted(rec, "Windows").has_value(), c.windows);
        EXPECT_EQ(WindowRig::painted(rec, "Updates").has_value(), c.updates);
    }
}

TEST(AppPreferences, TheSearchLeadsToItsPages) {
    English restore;
    WindowRig w({ 1200, 800 });
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    app.preferences().open = true;
    app.preferences().setting_query = "undo";
    w.frame(3);
    const std::string line = std::to_string(matching_command_count("undo")) + " commands";
    ASSERT_TRUE(w.click_text(line));
    EXPECT_EQ(app.preferences().page, PreferencesPage::KeyboardShortcuts);
    EXPECT_EQ(app.preferences().command_query, "undo");

    // Enter in the empty field opens the first page of the list.
    app.preferences().setting_query.clear();
    app.preferences().page = PreferencesPage::Plugins;
    w.frame(2);
    ImGuiWindow* card = preferences_card(w);
    ASSERT_TRUE(card);
    w.click({ card->Pos.x + 20.0f + 8.0f + 40.0f, card->Pos.y + 56.0f + 16.0f + 8.0f + 10.0f });
    ASSERT_EQ(app.preferences().page, PreferencesPage::Plugins);
    w.key(editors::Key::Enter);
    w.frame(3);
    EXPECT_EQ(app.preferences().page, PreferencesPage::Appearance);
}

TEST(AppPreferences, ATallPageScrollsAndEveryPageKeepsItsScroll) {
    English restore;
    WindowRig w({ 700, 800 });
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    app.preferences().open = true;
    w.frame(3);
    ImGuiWindow* page = page_scroll(w, PreferencesPage::Appearance);
    ASSERT_TRUE(page);
    ASSERT_GT(page->ScrollMax.y, 0.0f) << "the Appearance page is taller than its column";
    const editors::Vec2 inside{ page->Pos.x + 40.0f, page->Pos.y + 40.0f };
    w.pointer(inside);
    w.frame(2);
    editors::InputEvent wheel;
    wheel.kind = editors::InputEvent::Kind::Wheel;
    wheel.delta = { 0.0f, -3.0f };
    wheel.unit = editors::WheelUnit::Line;
    w.push(wheel);
    w.frame(3);
    page = page_scroll(w, PreferencesPage::Appearance);
    ASSERT_TRUE(page);
    const float scrolled = page->Scroll.y;
    ASSERT_GT(scrolled, 0.0f);

    app.preferences().page = PreferencesPage::General;
    w.frame(2);
    ASSERT_TRUE(page_scroll(w, PreferencesPage::General));
    EXPECT_FLOAT_EQ(page_scroll(w, PreferencesPage::General)->Scroll.y, 0.0f);
    app.preferences().page = PreferencesPage::Appearance;
    w.frame(2);
    ASSERT_TRUE(page_scroll(w, PreferencesPage::Appearance));
    EXPECT_FLOAT_EQ(page_scroll(w, PreferencesPage::Appearance)->Scroll.y, scrolled);
}

TEST(AppPreferences, AStoredScaleIsAppliedWithinItsLimits) {
    const std::pair<float, float> cases[] = { { 3.5f, 3.0f }, { 0.2f, 0.5f }, { 1.25f, 1.25f } };
    for (const auto& [stored, applied] : cases)
        EXPECT_FLOAT_EQ(interface_zoom(stored), applied) << stored;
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
