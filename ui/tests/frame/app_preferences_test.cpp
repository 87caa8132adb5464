// The preferences and setup windows through the real App in a window on a
// private X server: the shortcut capture, the custom theme window, what the
// windows' answers start (scans, MIDI, the audio stream), and the welcome
// assistant's pages, choices and "Finish".
#include "support/device_fakes.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/key_events.hpp"
#include "support/local_site.hpp"
#include "support/window_on_x11_kept.hpp"
#include "support/window_rig.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/panes/arrangements.hpp"
#include "orvella/ui/frame/frame_logic.hpp"
#include "orvella/ui/frame/run_window.hpp"
#include "orvella/ui/prefs/preferences_file.hpp"
#include "support/scoped_env.hpp"
#include "windows/preferences/preferences_pages.hpp"
#include "windows/preferences/shortcuts_page.hpp"
#include "windows/setup_assistant/setup_assistant.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/english_after.hpp>
#include <orvella/plugins/plugin_discovery.hpp>
#include <orvella/plugins/plugin_scanner.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

namespace orvella::ui::test {
namespace {

/** A key press and release sent the way the window system delivers them:
    through the App's input hook first. */
void hooked_key(WindowRig& w, editors::Key key, editors::Modifiers modifiers = {}) {
    // The hook gets the list by reference and may take events out of it, as it does for a key that
    // a capture waits for. What is left is queued for the window.
    std::vector<editors::InputEvent> events = key_stroke(key, modifiers);
    w.app->raw_input_hook(1, true, events, true);
    for (const auto& e : events)
        w.push(e);
}

/** The middle of where `text` is painted inside the toolkit window named
    `window`, when it is: with two windows showing the same label, the
    click goes to the one the test means. */
std::optional<editors::Vec2> painted_in(WindowRig& w, std::string_view text, const char* window) {
    // Drawn first, so that the window looked up next is the one of this very frame.
    const editors::PaintRecording rec = w.record();
    const ImGuiWindow* shown = w.shown(window);
    if (shown == nullptr)
        return std::nullopt;
    for (const editors::Shape& s : rec) {
        // The centre decides which window a text belongs to. The first match is returned, and a
        // window that is not shown gives none.
        const editors::Vec2 c = s.rect.center();
        if (s.kind == editors::Shape::Kind::Text && s.text == text && shown->Rect().Contains(ImVec2(c.x, c.y)))
            return c;
    }
    return std::nullopt;
}

/** A rig whose keymap holds the program's own default bindings. */
WindowRig default_keys_rig() {
    // The lambdas capture nothing, so nothing they use ends with this function.
    return WindowRig({ 1000, 640 }, [](AppRig& r) {
        r.adjust = [](AppStart& start) { start.prefs.keymap = Keymap::preset_bindings(KeymapPreset::Orvella); };
    });
}

TEST(AppPreferences, ACapturedKeyBindsOnceAndNeverReachesTheWindow) {
    editors::testing::EnglishAfter restore;
    WindowRig w = default_keys_rig();
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    app.preferences().open = true;
    app.preferences().page = PreferencesPage::KeyboardShortcuts;
    // The capture is set directly in the state, as if "Add" had been clicked on the row of Export.
    app.preferences().capturing = Action::Export;
    w.frame(2);
    const std::size_t saves = w.r.saved_ui.size();

    // Ctrl+S is bound to Save in this keymap, so the press tests two things at once: that the
    // capture takes it and that Save does not run.
    std::vector<editors::InputEvent> events{ key_event(editors::Key::S, true, ctrl_held()) };
    app.raw_input_hook(1, true, events, true);
    EXPECT_TRUE(events.empty()) << "the press is the capture's alone";
    w.frame();
    EXPECT_EQ(app.preferences().status_message,
              std::optional<std::string>("Ctrl+S was used by \"Save\"; it now runs \"Export…\"."));
    // One capture gives one save, counted from the number before the key, since the start may have
    // saved already.
    EXPECT_EQ(w.r.saved_ui.size(), saves + 1);
    EXPECT_TRUE(w.paints("Ctrl+S was used by \"Save\"; it now runs \"Export…\"."));
    // The document is untitled: a Save would have opened a dialog or left a path behind, and
    // neither is there.
    EXPECT_FALSE(app.document()->path) << "Ctrl+S did not also save";
    EXPECT_TRUE(w.r.dialogs->opened.empty());

    // Without a capture the keys go to the window as always.
    std::vector<editors::InputEvent> later{ key_event(editors::Key::S, true, {}) };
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
    // A copy to compare with, as the Escape must leave the bindings exactly as they were.
    const Keymap keymap = app.prefs().keymap;
    hooked_key(w, editors::Key::Escape);
    w.frame(2);
    EXPECT_FALSE(app.preferences().capturing);
    EXPECT_EQ(app.prefs().keymap, keymap);
    EXPECT_TRUE(app.preferences().open) << "the Escape went to the capture, not to the window";

    // Both are open again so that one closing has to end both.
    app.preferences().capturing = Action::Export;
    app.preferences().custom_theme_open = true;
    w.frame();
    EXPECT_TRUE(w.paints("Custom theme"));
    // Just the flag is cleared, as code outside the window may do; the next frame has to bring the
    // dependent states in line.
    app.preferences().open = false;
    w.frame();
    EXPECT_FALSE(app.preferences().custom_theme_open);
    EXPECT_FALSE(app.preferences().capturing);
    EXPECT_FALSE(w.paints("Custom theme"));
}

TEST(AppPreferences, AnEditInTheCustomThemeWindowChoosesCustomAndSavesAtOnce) {
    editors::testing::EnglishAfter restore;
    WindowRig w;
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    // The start theme must not be Custom, or the change below would prove nothing.
    ASSERT_EQ(app.prefs().theme, ThemeChoice::Dark);
    app.preferences().open = true;
    app.preferences().page = PreferencesPage::General;
    app.preferences().custom_theme_open = true;
    w.frame(2);
    // Taken after the frames that open the windows, so that the count below covers the edit alone.
    const std::size_t saves = w.r.saved_ui.size();
    // "Studio gray" of "Start from": the preferences' own cards are not on
    // the General page.
    ASSERT_TRUE(w.click_text("Studio gray"));
    EXPECT_EQ(app.prefs().theme, ThemeChoice::Custom);
    // Starting from a ready theme copies its colours into the custom one; the background is
    // checked as a sample of them.
    EXPECT_EQ(app.prefs().custom.background, (Rgb{ 58, 60, 64 }));
    ASSERT_EQ(w.r.saved_ui.size(), saves + 1) << "written in the frame of the edit";
    EXPECT_EQ(w.r.saved_ui.back().theme, ThemeChoice::Custom);
    EXPECT_EQ(w.r.saved_ui.back().custom, app.prefs().custom);
    // The edit is made while a frame is drawn with the old palette, so one more frame is needed
    // before the new one is in force.
    w.frame();
    EXPECT_EQ(editors::theme_palette(true), interface_palette(app.prefs())) << "the next frame's palette";
    EXPECT_TRUE(app.preferences().custom_theme_open);
    // Both windows have a "Done"; the custom theme window lies on top, so
    // its own takes the click and the preferences stay open.
    const std::optional<editors::Vec2> done = painted_in(w, "Done", "###dialog/custom-theme");
    ASSERT_TRUE(done);
    w.click(*done);
    EXPECT_FALSE(app.preferences().custom_theme_open);
    EXPECT_TRUE(app.preferences().open);
}

TEST(AppPreferences, ScansStartOnlyWhenNoneRunsAndPluginsMayLoad) {
    // The second pass forbids plug-ins in the start environment: no scan may begin there, neither
    // at the start nor on request.
    for (const bool allowed : { true, false }) {
        SCOPED_TRACE(allowed);
        AppRig r;
        int scans = 0;
        std::vector<bool> rescans;
        r.adjust = [&](AppStart& start) {
            start.environment.plugins_allowed = allowed;
            // Counts the calls and scans nothing. The progress is left unfinished, so the app
            // takes the scan as running until the test marks its end.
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
        // A report is what the preferences window hands back after a frame; filling one by hand
        // tests the app's answer without drawing anything.
        PreferencesReport results;
        results.scan_request = PluginScanRequest::RescanAll;
        app.carry_out_preferences(results);
        EXPECT_EQ(scans, allowed ? 1 : 0) << "a scan runs already, or none may";
        // No scan was started in this pass, so there is none to finish below.
        if (!allowed)
            continue;
        {
            // The inner block gives the lock back before the app is asked to take the result from
            // the same progress.
            const std::lock_guard lock(app.plugin_scan()->progress->lock);
            app.plugin_scan()->progress->finished = true;
        }
        // Until the finished scan is taken, the app counts it as running, and the next request
        // would be dropped like the one before.
        app.take_plugin_scan_result();
        app.carry_out_preferences(results);
        EXPECT_EQ(scans, 2);
        EXPECT_EQ(rescans.back(), true);
        // The same report without a request must start nothing, though no scan is in the way any
        // more.
        results.scan_request.reset();
        app.carry_out_preferences(results);
        EXPECT_EQ(scans, 2);
    }
}

TEST(AppPreferences, MidiReconnectsOnceAndASoundCardChangeReopensTheStreamAndIsStored) {
    AppRig r;
    // Shared between the test and the fake input layer, so that the test can read how many clients
    // the app has opened.
    auto sources = std::make_shared<ScriptedSources>();
    sources->ports = { "Keys:MIDI 1 20:0" };
    // An empty file at the path given to the MIDI system below, so that the path exists.
    std::ofstream(r.dir.path() / "seq") << "";
    r.adjust = [&](AppStart& start) {
        start.midi_inputs = midi::MidiSystem{ r.dir.path() / "seq", std::make_shared<ScriptedInputLayer>(sources) };
    };
    App app = r.make();
    // What one connection of the inputs costs in clients.
    int clients = sources->clients;
    app.connect_midi_inputs();
    // Measured instead of fixed, since one connection may open several clients: if the count goes
    // from 2 to 4, the cost is 2 and a single reconnect has to add exactly that.
    const int per_connection = sources->clients - clients;
    ASSERT_GT(per_connection, 0);
    clients = sources->clients;
    PreferencesReport midi;
    midi.midi_inputs_changed = true;
    app.carry_out_preferences(midi);
    // One connection's worth more: neither skipped nor done twice.
    EXPECT_EQ(sources->clients, clients + per_connection);
    EXPECT_EQ(r.audio_hook_calls, 0) << "no audio change, nothing stored";

    PreferencesReport card;
    // The change holds one of two kinds, a choice of back-end or a full audio configuration; both
    // go through the same report.
    card.audio_change = BackendChoice{ 1 };
    app.carry_out_preferences(card);
    EXPECT_EQ(r.audio->changes, std::vector<std::uint8_t>{ 1 });
    EXPECT_EQ(r.audio_hook_calls, 1);
    AudioPrefs config;
    config.buffer_size = 128;
    card.audio_change = config;
    app.carry_out_preferences(card);
    EXPECT_EQ(r.audio->audio.buffer_size, std::optional<std::uint32_t>(128));
    // Two changes, two openings: the stream is opened once for each and not again in between.
    EXPECT_EQ(r.audio->opens, 2);
    EXPECT_EQ(r.audio_hook_calls, 2);
    // The MIDI inputs are left alone while the sound card changes.
    EXPECT_EQ(sources->clients, clients + per_connection);
}

// ---- the window -----------------------------------------------------------

/** The card of the preferences window drawn in the last frame, or null. */
ImGuiWindow* preferences_card(WindowRig& w) { return w.shown("###dialog/preferences"); }

/** The page's scroll area, a child window of the card. */
ImGuiWindow* page_scroll(WindowRig& w, PreferencesPage page) {
    // The page's number is part of the child window's name, so the pages have scroll areas of
    // their own.
    const std::string id = "##preferences-page-" + std::to_string(static_cast<unsigned>(page));
    // Dear ImGui puts the parent's name in front of a child's, hence the search for a part of the
    // name. Windows that were not drawn in the last frame stay in the list and are told apart by
    // Active.
    for (ImGuiWindow* window : w.ui().context()->Windows)
        if (window->Active && std::string_view(window->Name).find(id) != std::string_view::npos)
            return window;
    return nullptr;
}

/** Clicks `text` on the page the way a person reaches it: a row below the
    page's visible part is first brought into view with the wheel over the
    page's scroll area. False when the text never shows inside it. */
bool click_on_page(WindowRig& w, std::string_view text, PreferencesPage page) {
    // Bounded, so that a text that cannot be brought into view ends in false and not in an endless
    // loop. Each turn records anew, because the wheel has moved the row.
    for (int turn = 0; turn < 30; ++turn) {
        const editors::PaintRecording rec = w.record();
        const ImGuiWindow* scroll = page_scroll(w, page);
        const editors::Shape* shape = painted_text(rec, text);
        if (scroll == nullptr || shape == nullptr)
            return false;
        // Both corners have to lie in the visible part: a row cut by the edge is scrolled further
        // before it is clicked.
        const ImRect view = scroll->InnerClipRect;
        if (view.Contains(ImVec2(shape->rect.min.x, shape->rect.min.y)) &&
            view.Contains(ImVec2(shape->rect.max.x, shape->rect.max.y))) {
            w.click(shape->rect.center());
            return true;
        }
        const ImVec2 middle = view.GetCenter();
        // The wheel acts on the window under the pointer, so the pointer goes to the middle of the
        // scroll area first.
        w.pointer({ middle.x, middle.y });
        editors::InputEvent wheel;
        wheel.kind = editors::InputEvent::Kind::Wheel;
        // A text above the visible part needs a turn up, +1, and one below it a turn down, -1, one
        // line at a time.
        wheel.delta = { 0.0f, shape->rect.min.y < view.Min.y ? 1.0f : -1.0f };
        wheel.unit = editors::WheelUnit::Line;
        w.push(wheel);
        w.frame(2);
    }
    return false;
}

/** A rig whose interface saves go to a real preferences file, as the
    program's own do. */
struct FileRig {
    // Must stay before `w`: the callback run while `w` is built assigns this path, which has to be
    // constructed by then.
    std::filesystem::path file;
    WindowRig w;
    explicit FileRig(editors::Vec2 size = { 1200, 800 })
        : w(size, [this](AppRig& r) {
              file = r.dir.path() / "preferences.toml";
              // The path is copied into the hook, while the rig `r` is held by reference for the
              // list of saves.
              r.adjust = [&r, path = file](AppStart& start) {
                  // A save goes to two places: the list lets a test count the saves, the file
                  // shows what was really written. The other parts of the preferences keep their
                  // defaults.
                  start.hooks.save_ui = [&r, path](const UiPrefs& prefs) {
                      r.saved_ui.push_back(prefs);
                      Preferences all;
                      all.ui = prefs;
                      PreferencesFile(path).save(all);
                  };
              };
          }) {}
    std::optional<UiPrefs> read_back() const {
        // A missing file gives no value instead of defaults, so a test can delete it and then
        // prove that nothing was written.
        if (!std::filesystem::exists(file))
            return std::nullopt;
        return PreferencesFile(file).load().ui;
    }
};

TEST(AppPreferences, TheActionsOpenTheWindowOnTheirPage) {
    editors::testing::EnglishAfter restore;
    WindowRig w;
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    // Set before the window opens: the general action has to keep it, while the shortcuts action
    // below has to replace it.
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
    // The width stops at 1000 points and otherwise leaves 32 of the main window free: 900 - 32 =
    // 868, while 1200 - 32 would be 1168 and is cut to 1000.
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
    editors::testing::EnglishAfter restore;
    FileRig f;
    WindowRig& w = f.w;
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    app.preferences().open = true;
    w.frame(3);
    // Whatever the opening wrote is removed, so that a file found later comes from the frames
    // under test.
    std::filesystem::remove(f.file);
    const std::size_t saves = w.r.saved_ui.size();
    w.frame(3);
    EXPECT_EQ(w.r.saved_ui.size(), saves) << "unchanged frames write nothing";
    EXPECT_FALSE(f.read_back());

    // One click has three effects to check: a single save, the value in the file, and the value
    // handed on to the view.
    ASSERT_TRUE(w.click_text("At the left"));
    EXPECT_EQ(w.r.saved_ui.size(), saves + 1);
    ASSERT_TRUE(f.read_back());
    EXPECT_TRUE(f.read_back()->master_left);
    EXPECT_TRUE(app.view().master_left) << "handed to the project's view";

    // The entry already chosen changes nothing and writes nothing.
    std::filesystem::remove(f.file);
    ASSERT_TRUE(w.click_text("At the left"));
    // Both signs are checked, the count and the absent file, so a write that left the values equal
    // would still be noticed.
    EXPECT_EQ(w.r.saved_ui.size(), saves + 1);
    EXPECT_FALSE(f.read_back());
}

TEST(AppPreferences, DoneAndTheCloseButtonBothCloseAndKeepEveryChange) {
    editors::testing::EnglishAfter restore;
    // The two ways of closing run on a fresh window, with the same change made before.
    for (const bool done : { true, false }) {
        SCOPED_TRACE(done);
        WindowRig w({ 1200, 800 });
        if (!w.ready())
            GTEST_SKIP() << w.error;
        App& app = *w.app;
        app.preferences().open = true;
        w.frame(3);
        // The Transport row lies below the page's 560 points: the page scrolls.
        ASSERT_TRUE(click_on_page(w, "At the bottom", PreferencesPage::Appearance));
        // The choice on the page must not close the window, or the closing below would be tested
        // on nothing.
        ASSERT_TRUE(app.preferences().open);
        if (done) {
            ASSERT_TRUE(w.click_text("Done"));
        } else {
            ImGuiWindow* card = preferences_card(w);
            ASSERT_TRUE(card);
            // The cross is hit by its place in the header: 24 points in from the right edge and
            // (56 - 2) / 2 = 27 below the top of the card.
            w.click({ card->Pos.x + card->Size.x - 24.0f, card->Pos.y + (56.0f - 2.0f) / 2 });
        }
        EXPECT_FALSE(app.preferences().open);
        EXPECT_TRUE(app.prefs().transport_bottom);
        ASSERT_FALSE(w.r.saved_ui.empty());
        // The change was written when it was made, and closing has not put an older value over it.
        EXPECT_TRUE(w.r.saved_ui.back().transport_bottom);
    }
}

// The descriptors are left at their defaults, since the page's count depends on how many there
// are.
plugins::FileEntry scanned_file(std::size_t plugins_found) {
    plugins::FileEntry entry;
    entry.result = std::vector<plugins::PluginDescriptor>(plugins_found);
    return entry;
}
// An entry whose result holds an error; its text is what the page prints after the file's path.
plugins::FileEntry failed_file(const char* text) {
    plugins::FileEntry entry;
    entry.result = fail(text);
    return entry;
}

TEST(AppPreferences, ThePluginsPageAsksForAScanAndCountsWhatTheFinishedScanFound) {
    editors::testing::EnglishAfter restore;
    // Keeps the kind of each scan and its progress, through which the test later plays the part of
    // the scanner.
    std::vector<std::pair<bool, std::shared_ptr<PluginScanProgress>>> scans;
    WindowRig w({ 1200, 800 }, [&](AppRig& r) {
        r.adjust = [&r, &scans](AppStart& start) {
            // The real engine keeps the finished scan's results the page lists.
            DocumentEnv env = r.rig.env();
            env.make_engine = [] { return make_engine_link(); };
            start.document = std::make_shared<Document>(Document::untitled(r.folders(), env));
            start.hooks.scan_plugins = [&](std::vector<std::filesystem::path>, bool rescan,
                                           std::shared_ptr<PluginScanProgress> progress) {
                scans.emplace_back(rescan, std::move(progress));
                return std::shared_ptr<void>();
            };
        };
    });
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    // Ends the newest scan with the given results. Both fields are set under the lock, so a reader
    // that holds it cannot see a finished scan whose results are not there yet.
    const auto finish = [&](std::optional<plugins::Database> found) {
        const std::lock_guard lock(scans.back().second->lock);
        scans.back().second->database = std::move(found);
        scans.back().second->finished = true;
    };
    ASSERT_EQ(scans.size(), 1u) << "the start's own scan";
    // The start's own scan has to end first, since a request made while it runs would be ignored.
    finish(plugins::Database{});
    app.preferences().open = true;
    app.preferences().page = PreferencesPage::Plugins;
    w.frame(3);
    // The frames drawn since have picked the result up and let go of the scan.
    ASSERT_FALSE(app.plugin_scan());
    EXPECT_TRUE(w.paints("0 plugin(s) found"));
    EXPECT_FALSE(w.paints("could not be loaded"));

    ASSERT_TRUE(click_on_page(w, "Scan for new plugins", PreferencesPage::Plugins));
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_FALSE(scans.back().first) << "new plugins only";
    ASSERT_TRUE(click_on_page(w, "Rescan everything", PreferencesPage::Plugins));
    // The "new plugins" scan has not been finished by the test, so this click must not reach the
    // hook.
    EXPECT_EQ(scans.size(), 2u) << "no second scan while one runs";

    plugins::Database found;
    // Two files hold 2 + 1 = 3 plug-ins and three files fail. They are entered out of path order,
    // so the order checked below cannot come from the order of entry.
    found.files.emplace("/scan/b/synth.clap", scanned_file(2));
    found.files.emplace("/scan/a/effects.vst3", scanned_file(1));
    found.files.emplace("/scan/c/cut.so", failed_file("the file is not a complete library"));
    found.files.emplace("/scan/a/notes.clap", failed_file("not a shared library"));
    found.files.emplace("/scan/b/none.clap", failed_file("no clap_entry"));
    finish(std::move(found));
    w.frame(3);
    const editors::PaintRecording rec = w.record();
    EXPECT_TRUE(painted_text(rec, "3 plugin(s) found"));
    EXPECT_TRUE(painted_text(rec, "3 file(s) could not be loaded"));
    // Each line has to lie lower than the one before it; the start at 0 lets the first one
    // through.
    float last = 0.0f;
    for (const char* line : { "/scan/a/notes.clap: not a shared library", "/scan/b/none.clap: no clap_entry",
                              "/scan/c/cut.so: the file is not a complete library" }) {
        const editors::Shape* shape = painted_text(rec, line);
        ASSERT_TRUE(shape) << line;
        EXPECT_GT(shape->rect.min.y, last) << "in path order: " << line;
        last = shape->rect.min.y;
    }
}

#if defined(ORVELLA_PROGRAM) && defined(ORVELLA_TEST_VST3_LIBRARY)

/** A scan as the program runs it, on a thread of its own, with the program
    itself as the scanner child; only the folders of the user's own are
    looked into (the machine's standard folders would make the outcome the
    machine's). Dropping the handle waits for the thread. */
std::shared_ptr<void> real_scan(std::vector<std::filesystem::path> folders, bool rescan,
                                std::shared_ptr<PluginScanProgress> progress, std::filesystem::path database) {
    // The options are filled here and then moved into the thread, which so depends on nothing of
    // the caller's.
    plugins::ScanOptions options;
    options.database = std::move(database);
    options.user_folders = std::move(folders);
    options.program = ORVELLA_PROGRAM;
    options.rescan = rescan;
    // The thread lives in the handle: when the last copy goes, the jthread's destructor joins it.
    // The lambda owns its options and its share of the progress.
    return std::make_shared<std::jthread>([options = std::move(options), progress = std::move(progress)] {
        plugins::ScanProgress counted;
        plugins::Database found = plugins::run_plugin_scan(
            options, counted,
            [&](plugins::Format format) { return plugins::find_candidates(format, options.user_folders); },
            [&](plugins::Format format, const std::filesystem::path& file) {
                // The file is loaded in a child process, so a plug-in that crashes ends that child
                // and not the test.
                return plugins::scan_in_child(options.program, format, file);
            });
        // Taken after the scan is over, so that the window's frames are not held up meanwhile.
        const std::lock_guard lock(progress->lock);
        progress->database = std::move(found);
        progress->finished = true;
    });
}

TEST(AppPreferences, ThePluginsPageListsWhatARealScanOfAFolderFound) {
    namespace fs = std::filesystem;
    editors::testing::EnglishAfter restore;
    // Packaged plug-ins of other makers, installed by scripts/install-deps.
    const fs::path packaged[] = { "/usr/lib/lv2/fil4.lv2", "/usr/lib/lv2/eg-amp.lv2", "/usr/lib/vst/MVerb-vst.so",
                                  "/usr/lib/vst/lsp-plugins/comp-delay-mono.so" };
    for (const fs::path& file : packaged)
        if (!fs::exists(file))
            GTEST_SKIP() << file << " is not installed (scripts/install-deps adds it)";
    // Declared before the window, so it is removed after it: a scan still running is waited for
    // before its folder and database vanish.
    const orvella::testing::TempDir root;
    const fs::path folder = root / "plugins";
    fs::create_directories(folder);
    int scans = 0;
    WindowRig w({ 1200, 800 }, [&](AppRig& r) {
        r.adjust = [&](AppStart& start) {
            // The real engine keeps the finished scan's results the page lists.
            DocumentEnv env = r.rig.env();
            env.make_engine = [] { return make_engine_link(); };
            start.document = std::make_shared<Document>(Document::untitled(r.folders(), env));
            // The one folder looked into. It is still empty at the start, which makes the first
            // count 0.
            start.prefs.plugin_dirs = { folder };
            start.hooks.scan_plugins = [&](std::vector<fs::path> folders, bool rescan,
                                           std::shared_ptr<PluginScanProgress> progress) {
                ++scans;
                return real_scan(std::move(folders), rescan, std::move(progress), root / "plugins.json");
            };
        };
    });
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    const auto scan_ends = [&] {
        // Frames have to go on while waiting, because the app takes a finished scan in one of
        // them. The limit is 12000 turns of at least 5 ms, so a minute or more.
        for (int i = 0; i < 12000 && app.plugin_scan(); ++i) {
            w.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !app.plugin_scan();
    };
    ASSERT_EQ(scans, 1) << "the start's own scan";
    ASSERT_TRUE(scan_ends());
    app.preferences().open = true;
    app.preferences().page = PreferencesPage::Plugins;
    w.frame(3);
    EXPECT_TRUE(w.paints("0 plugin(s) found"));

    // Our own CLAP and VST3 plug-ins, and packaged LV2 and VST2 ones.
    fs::copy_file(ORVELLA_TEST_CLAP_FULL, folder / "OrvellaTest.clap");
    // Copied recursively, since this plug-in is a folder and not a single file.
    fs::copy(ORVELLA_TEST_VST3_BUNDLE, folder / "OrvellaTest.vst3", fs::copy_options::recursive);
    for (const fs::path& file : packaged)
        fs::copy(file, folder / file.filename(), fs::copy_options::recursive);
    ASSERT_TRUE(click_on_page(w, "Scan for new plugins", PreferencesPage::Plugins));
    ASSERT_EQ(scans, 2);
    ASSERT_TRUE(scan_ends());
    // Read from the document's engine, so it shows that the results got there and not just to the
    // page.
    const plugins::Database found = plugin_database(*app.document()->engine);
    std::size_t total = 0;
    for (const char* name : { "OrvellaTest.clap", "OrvellaTest.vst3", "fil4.lv2", "eg-amp.lv2", "MVerb-vst.so",
                              "comp-delay-mono.so" }) {
        const auto entry = found.files.find(folder / name);
        ASSERT_NE(entry, found.files.end()) << name;
        // A file that failed carries the reason in its result; it is printed, as the name alone
        // would not tell why.
        ASSERT_TRUE(entry->second.result) << name << ": " << entry->second.result.error().message;
        EXPECT_FALSE(entry->second.result->empty()) << name << " holds plug-ins";
        // The expected count is summed from the entries, since a single file may hold several
        // plug-ins.
        total += entry->second.result->size();
    }
    EXPECT_EQ(found.files.at(folder / "fil4.lv2").result->size(), 2u) << "mono and stereo";
    // Six entries for six things copied: a plug-in that is a folder counts as one, and the files
    // inside it add none.
    EXPECT_EQ(found.files.size(), 6u);
    const std::string count = std::to_string(total) + " plugin(s) found";
    w.frame(2);
    EXPECT_TRUE(w.paints(count)) << count;
    EXPECT_FALSE(w.paints("could not be loaded"));

    // Three files that fail, each for a reason of its own.
    {
        // Cut inside its program headers: the loader refuses it (cut later, the
        // child would die of a bus error on the missing pages).
        std::ifstream whole("/usr/lib/vst/MVerb-vst.so", std::ios::binary);
        // An ELF64 header takes 64 bytes and a program header 56; where the table follows at once,
        // 100 bytes end inside its first entry.
        std::string head(100, '\0');
        whole.read(head.data(), static_cast<std::streamsize>(head.size()));
        // The unnamed stream is closed at the end of the statement, so the bytes are on disk
        // before the scan starts.
        std::ofstream(folder / "cut.so", std::ios::binary) << head;
        std::ofstream(folder / "notes.clap") << "These are the notes of a session, not a plug-in: nothing in here "
                                                "can be loaded as a library.\n";
        // A library that loads but belongs to another format: its name makes it a CLAP candidate,
        // and the missing entry point is then the reason it fails.
        fs::copy_file(ORVELLA_TEST_VST3_LIBRARY, folder / "none.clap");
    }
    ASSERT_TRUE(click_on_page(w, "Scan for new plugins", PreferencesPage::Plugins));
    ASSERT_EQ(scans, 3);
    ASSERT_TRUE(scan_ends());
    w.frame(2);
    const editors::PaintRecording rec = w.record();
    // The six good files are still in the folder, and files that fail add nothing to the number of
    // plug-ins.
    EXPECT_TRUE(painted_text(rec, count)) << "the files that loaded count as before";
    EXPECT_TRUE(painted_text(rec, "3 file(s) could not be loaded"));
    const std::string cut = (folder / "cut.so").string();
    const std::string notes = (folder / "notes.clap").string();
    const std::string none = (folder / "none.clap").string();
    // The file names fix the order: cut.so, then none.clap, then notes.clap, from top to bottom.
    float last = 0.0f;
    // The VST2 host names the file before the loader's own text, which names it too.
    for (const std::string& line : { cut + ": " + cut + ": " + cut + ": cannot read file data",
                                     none + ": the file exports no clap_entry",
                                     notes + ": " + notes + ": invalid ELF header" }) {
        // A line names its file three times: it wraps where the temporary
        // folder's path is long.
        const editors::Shape* shape = painted_wrapped_text(rec, line);
        ASSERT_TRUE(shape) << "in path order: " << line << "\npainted:\n"
                           << ::testing::PrintToString(painted_texts(rec));
        EXPECT_GT(shape->rect.min.y, last) << "in path order: " << line;
        last = shape->rect.min.y;
    }
}

#endif

TEST(AppPreferences, TheGeneralPageShowsTheSectionsOfItsEnvironment) {
    editors::testing::EnglishAfter restore;
    struct Case {
        const char* name;
        // These three hold the environment variables of a case; nullopt takes the variable away.
        std::optional<std::string> wayland;
        std::optional<std::string> flatpak;
        std::optional<std::string> snap;
        bool windows;
        bool updates;
    };
    // WAYLAND_DISPLAY alone brings the "Windows" section, and either sandbox variable hides
    // "Updates". The last case sets both kinds, to show that the two rules do not depend on each
    // other.
    const Case cases[] = {
        { "X11", std::nullopt, std::nullopt, std::nullopt, false, true },
        { "Wayland", "wayland-0", std::nullopt, std::nullopt, true, true },
        { "Flatpak", std::nullopt, "org.orvella.Orvella", std::nullopt, false, false },
        { "Snap", "wayland-0", std::nullopt, "/snap/orvella/1", true, false },
    };
    // One window serves the four cases, which works because the page looks at the environment
    // while it is drawn.
    WindowRig w({ 1200, 800 });
    if (!w.ready())
        GTEST_SKIP() << w.error;
    w.app->preferences().open = true;
    w.app->preferences().page = PreferencesPage::General;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three are set in each pass, also to nothing, so that the environment the tests run
        // in cannot decide a case. They are put back at the end of the pass.
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        ScopedEnv flatpak("FLATPAK_ID", c.flatpak);
        ScopedEnv snap("SNAP", c.snap);
        w.frame();
        const auto rec = w.record();
        // A section present in all cases: it shows that the page was drawn, so that a missing
        // section below means something.
        EXPECT_TRUE(WindowRig::painted(rec, "Transport"));
        EXPECT_EQ(WindowRig::painted(rec, "Windows").has_value(), c.windows);
        EXPECT_EQ(WindowRig::painted(rec, "Updates").has_value(), c.updates);
    }
}

// In the dark theme the cards of the preferences are filled with the well
// colour, which the toolkit's text fields use too: a check box drawn in it
// vanished into its card. Each box stands out of the card around it as a
// button stands out of the window.
TEST(AppPreferences, EveryCheckBoxOfTheDarkThemeStandsOutOfItsCard) {
    editors::testing::EnglishAfter restore;
    WindowRig w({ 1200, 800 });
    if (!w.ready())
        GTEST_SKIP() << w.error;
    ASSERT_TRUE(w.ui().dark_mode());
    w.app->preferences().open = true;
    w.app->preferences().page = PreferencesPage::General;
    w.frame(4);
    // Real pixels instead of recorded shapes, because the question is what can be told apart on
    // the screen.
    std::vector<std::uint8_t> shown;
    if (GLFWwindow* handle = w.session->window().handle())
        shown = editors::testing::shown_pixels(handle, 1200, 800);
    // Three bytes per pixel. Without a window handle the buffer is empty and the test stops here,
    // before anything is read from it.
    ASSERT_EQ(shown.size(), 1200u * 800u * 3u);
    const auto pixel = [&](float x, float y) {
        // Rows follow one another, three bytes to a pixel: x = 10, y = 2 starts at (2 * 1200 + 10)
        // * 3 = 7230.
        const std::size_t i = (static_cast<std::size_t>(y) * 1200 + static_cast<std::size_t>(x)) * 3;
        return std::array<int, 3>{ shown[i], shown[i + 1], shown[i + 2] };
    };
    // The sum of the differences of the three channels: (30, 30, 30) against (45, 45, 45) gives
    // 45, just enough for the check below.
    const auto distance = [](std::array<int, 3> a, std::array<int, 3> b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    };
    const ImGuiStyle& style = w.ui().context()->Style;
    // Dear ImGui draws a check box as a square of the frame's height: the font size plus the
    // padding above and below.
    const float square = w.ui().context()->FontSize + 2.0f * style.FramePadding.y;
    int boxes = 0;
    for (const char* label : { "Compact mixer", "Master track in the timeline", "Large", "Check once a day" }) {
        SCOPED_TRACE(label);
        const auto at = drawn_text(ImGui::GetDrawData(), label);
        // A label that is not drawn is passed over; the count after the loop makes sure that at
        // least two boxes were measured.
        if (at.empty())
            continue;
        ++boxes;
        const editors::Vec2 text = at.front();
        // Worked back from the label, which starts one inner spacing right of the box: a text at
        // 100 with a spacing of 4 and a square of 20 puts the box at 76.
        const float left = text.x - style.ItemInnerSpacing.x - square;
        const float top = text.y - style.FramePadding.y;
        // Inside the box clear of its rounding and tick, and the card just
        // left of it.
        const auto box = pixel(left + square * 0.2f, top + square * 0.25f);
        const auto card = pixel(left - 4.0f, top + square * 0.5f);
        EXPECT_GE(distance(box, card), 45) << "box " << box[0] << "," << box[1] << "," << box[2] << " on card "
                                           << card[0] << "," << card[1] << "," << card[2];
    }
    EXPECT_GE(boxes, 2);
}

TEST(AppPreferences, TheSearchLeadsToItsPages) {
    editors::testing::EnglishAfter restore;
    WindowRig w({ 1200, 800 });
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    app.preferences().open = true;
    app.preferences().setting_query = "undo";
    w.frame(3);
    // The number comes from the same count the search uses, so a new command does not break the
    // test.
    const std::string line = std::to_string(matching_command_count("undo")) + " commands";
    ASSERT_TRUE(w.click_text(line));
    EXPECT_EQ(app.preferences().page, PreferencesPage::KeyboardShortcuts);
    // The words go along to the page, which then lists the commands that were counted.
    EXPECT_EQ(app.preferences().command_query, "undo");

    // Enter in the empty field opens the first page of the list.
    app.preferences().setting_query.clear();
    app.preferences().page = PreferencesPage::Plugins;
    w.frame(2);
    ImGuiWindow* card = preferences_card(w);
    ASSERT_TRUE(card);
    // Puts the caret in the search field, found by its place in the card: 20 + 8 + 40 = 68 from
    // the left and 56 + 16 + 8 + 10 = 90 from the top.
    w.click({ card->Pos.x + 20.0f + 8.0f + 40.0f, card->Pos.y + 56.0f + 16.0f + 8.0f + 10.0f });
    // The click must leave the page as it was, so that the change below is due to Enter.
    ASSERT_EQ(app.preferences().page, PreferencesPage::Plugins);
    w.key(editors::Key::Enter);
    w.frame(3);
    EXPECT_EQ(app.preferences().page, PreferencesPage::Appearance);
}

TEST(AppPreferences, ATallPageScrollsAndEveryPageKeepsItsScroll) {
    editors::testing::EnglishAfter restore;
    WindowRig w({ 700, 800 });
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    app.preferences().open = true;
    w.frame(3);
    ImGuiWindow* page = page_scroll(w, PreferencesPage::Appearance);
    ASSERT_TRUE(page);
    // With nothing to scroll the rest of the test would be empty, so the height is checked first.
    ASSERT_GT(page->ScrollMax.y, 0.0f) << "the Appearance page is taller than its column";
    // A point well inside the scroll area, since the wheel goes to what lies under the pointer.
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
    // The place reached is remembered as it is; how far three lines go is up to the toolkit.
    const float scrolled = page->Scroll.y;
    ASSERT_GT(scrolled, 0.0f);

    app.preferences().page = PreferencesPage::General;
    w.frame(2);
    ASSERT_TRUE(page_scroll(w, PreferencesPage::General));
    // The other page starts at its own top and does not take over the offset of the first.
    EXPECT_FLOAT_EQ(page_scroll(w, PreferencesPage::General)->Scroll.y, 0.0f);
    app.preferences().page = PreferencesPage::Appearance;
    w.frame(2);
    ASSERT_TRUE(page_scroll(w, PreferencesPage::Appearance));
    // Coming back finds the old offset, though the page was not drawn in between.
    EXPECT_FLOAT_EQ(page_scroll(w, PreferencesPage::Appearance)->Scroll.y, scrolled);
}

TEST(AppPreferences, AStoredScaleIsAppliedWithinItsLimits) {
    // Too large is cut to 3.0, too small raised to 0.5, and a value between the limits is left
    // alone.
    const std::pair<float, float> cases[] = { { 3.5f, 3.0f }, { 0.2f, 0.5f }, { 1.25f, 1.25f } };
    for (const auto& [stored, applied] : cases)
        EXPECT_FLOAT_EQ(interface_zoom(stored), applied) << stored;
}

// ---- the shortcuts page and the recording and general rows ---------------

/** Where the toolkit drew `text` on the line of `row` (a painted rectangle)
    right of `after`, the rightmost place; none when it drew none there. */
std::optional<editors::Vec2> drawn_on_row(std::string_view text, editors::Rect row, float after) {
    std::optional<editors::Vec2> found;
    // A drawn place is the text's top left corner, so 6 points are added to come near its middle.
    // With the row's centre at 300, a text at 290 is 4 off and counts; one at 320 is 26 off and
    // belongs to another row.
    for (const editors::Vec2 p : drawn_text(ImGui::GetDrawData(), text))
        if (p.x > after && std::abs(p.y + 6.0f - row.center().y) < 10.0f && (!found || p.x > found->x))
            found = p;
    return found;
}

/** The App on the Keyboard shortcuts page with the program's own keys,
    saving into a real preferences file. */
struct ShortcutsRig {
    editors::testing::EnglishAfter restore{};
    FileRig f{};
    // Refers into `f`, which therefore has to be declared, and so built, before it.
    WindowRig& w = f.w;
    bool ready() const { return w.ready(); }
    App& app() { return *w.app; }
    PreferencesWindowState& state() { return app().preferences(); }
    Keymap& keymap() { return app().prefs_mut().keymap; }

    void open(std::string_view query) {
        // Put in place by hand, so a test starts from the preset whatever the preferences held.
        keymap() = Keymap::preset_bindings(KeymapPreset::Orvella);
        state().open = true;
        state().page = PreferencesPage::KeyboardShortcuts;
        // The query shortens the list, so that the row to be clicked is among those drawn.
        state().command_query = std::string(query);
        w.frame(3);
    }
    /** Clicks `button` on the row of `action`; false when the row or the
        button is not drawn. */
    bool click_row(Action action, std::string_view button) {
        const auto rec = w.record();
        // The row is found by the painted name of its command; the button is then looked for at
        // the same height in the toolkit's draw data.
        const auto label = WindowRig::painted(rec, action_label(action));
        if (!label)
            return false;
        // The search starts 250 + 8 + 170 = 428 points right of the label's left edge, so a text
        // of the same name further left on the row is not taken for the button.
        const auto at = drawn_on_row(button, *label, label->min.x + 250.0f + 8.0f + 170.0f);
        if (!at)
            return false;
        w.click({ at->x + 3.0f, at->y + 5.0f });
        return true;
    }
    void press(editors::Key key, editors::Modifiers modifiers = {}) {
        // Sent through the input hook, because a capture takes its key there and not from the
        // window.
        hooked_key(w, key, modifiers);
        w.frame(2);
    }
    std::size_t bindings_of(Action action) {
        return static_cast<std::size_t>(std::count_if(keymap().bindings.begin(), keymap().bindings.end(),
                                                      [&](const Binding& b) { return b.action == action; }));
    }
    std::optional<Action> holder(const Shortcut& shortcut) {
        // Gives the first holder in the list; no value means that the key is free.
        for (const Binding& b : keymap().bindings)
            if (b.shortcut == shortcut)
                return b.action;
        return std::nullopt;
    }
    /** The file's keymap is the live one. */
    void expect_written() {
        // Read from the disk again, so the check fails when the file is missing as well as when it
        // is out of date.
        const auto back = f.read_back();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->keymap.bindings, keymap().bindings);
        EXPECT_EQ(back->keymap.preset, keymap().preset);
    }
};

TEST(ShortcutsPageWindow, ChangeAddAndEscape) {
    ShortcutsRig r;
    if (!r.ready())
        GTEST_SKIP() << r.w.error;
    r.open("save");
    // The starting point of the counts below: Save has exactly one key.
    ASSERT_EQ(r.bindings_of(Action::Save), 1u);

    // "Add" then Escape: the keys stay, nothing is written.
    std::filesystem::remove(r.f.file);
    ASSERT_TRUE(r.click_row(Action::Save, "Add"));
    EXPECT_EQ(r.state().capturing, std::optional(Action::Save));
    EXPECT_TRUE(r.w.paints("Press a key… (Esc cancels)"));
    r.press(editors::Key::Escape);
    EXPECT_FALSE(r.state().capturing);
    EXPECT_EQ(r.bindings_of(Action::Save), 1u);
    // The file was removed before the click, so its absence shows that starting and cancelling an
    // "Add" saved nothing.
    EXPECT_FALSE(r.f.read_back());
    EXPECT_TRUE(r.state().open) << "the Escape went to the capture";

    // "Change" then Escape: no key left, written in that frame.
    ASSERT_TRUE(r.click_row(Action::Save, "Change"));
    // "Change" takes the old keys away at once, before a new one is pressed. That is why the
    // Escape after it leaves the command without a key, while after "Add" it leaves the keys as
    // they were.
    EXPECT_EQ(r.bindings_of(Action::Save), 0u);
    r.expect_written();
    r.press(editors::Key::Escape);
    EXPECT_FALSE(r.state().capturing);
    EXPECT_EQ(r.bindings_of(Action::Save), 0u);
    const auto rec = r.w.record();
    const auto label = WindowRig::painted(rec, "Save");
    const auto none = WindowRig::painted(rec, "No shortcut");
    ASSERT_TRUE(label && none);
    // "No shortcut" has to stand at the height of the command's name, within one point, and not
    // just somewhere on the page.
    EXPECT_NEAR(none->center().y, label->center().y, 1.0f) << "on the row of Save";

    // Ctrl+Escape is a key like any other.
    ASSERT_TRUE(r.click_row(Action::Save, "Add"));
    r.press(editors::Key::Escape, ctrl_held());
    // Held with Ctrl, Escape no longer cancels: the capture ends and the combination is bound.
    EXPECT_EQ(r.holder({ .command = true, .key = "Escape" }), std::optional(Action::Save));
    r.expect_written();
}

TEST(ShortcutsPageWindow, ATakenKeyMovesAndTheCommandsOwnKeyClearsTheMessage) {
    ShortcutsRig r;
    if (!r.ready())
        GTEST_SKIP() << r.w.error;
    r.open("export");
    const Shortcut ctrl_s{ .command = true, .key = "S" };
    // The key has to be taken at the start, or nothing would move.
    ASSERT_EQ(r.holder(ctrl_s), std::optional(Action::Save));
    ASSERT_TRUE(r.click_row(Action::Export, "Add"));
    r.press(editors::Key::S, ctrl_held());
    const std::string moved = "Ctrl+S was used by \"Save\"; it now runs \"Export…\".";
    EXPECT_EQ(r.state().status_message, std::optional(moved));
    EXPECT_TRUE(r.w.paints(moved));
    EXPECT_EQ(r.holder(ctrl_s), std::optional(Action::Export));
    // The key has moved and was not doubled: Save has none left, and a shortcut keeps a single
    // holder.
    EXPECT_EQ(r.bindings_of(Action::Save), 0u);
    r.expect_written();

    // Its own key again: one binding, no message, the old one gone.
    const std::size_t keys = r.bindings_of(Action::Export);
    ASSERT_TRUE(r.click_row(Action::Export, "Add"));
    // Pressing a key the command already has must not add a second binding, and the message about
    // the earlier move has to go.
    r.press(editors::Key::S, ctrl_held());
    EXPECT_EQ(r.bindings_of(Action::Export), keys);
    EXPECT_FALSE(r.state().status_message);
    EXPECT_FALSE(r.w.paints(moved));

    // "Reset" on Save takes its key back from Export.
    r.state().command_query = "save";
    r.w.frame(2);
    ASSERT_TRUE(r.click_row(Action::Save, "Reset"));
    EXPECT_EQ(r.holder(ctrl_s), std::optional(Action::Save));
    // Export loses just the key that Save took back; one fewer than before shows that its other
    // keys are still there.
    EXPECT_EQ(r.bindings_of(Action::Export), keys - 1);
    r.expect_written();
}

TEST(ShortcutsPageWindow, ResetAllAndTheSearch) {
    ShortcutsRig r;
    if (!r.ready())
        GTEST_SKIP() << r.w.error;
    r.open("");
    // An empty keymap with a capture under way: the reset has to bring the preset back and end the
    // capture too.
    r.keymap().bindings.clear();
    r.state().capturing = Action::Undo;
    r.w.frame();
    const auto rec = r.w.record();
    // Blank: every group, the first in the table's order first.
    const auto groups = shortcut_groups("");
    // The last place each menu name is painted: the menu bar paints them first.
    const auto last_painted = [&](std::string_view text) {
        // Goes through the whole recording and keeps the latest match, since what is painted later
        // lies further on in the list.
        std::optional<editors::Rect> at;
        for (const editors::Shape& s : rec)
            if (s.kind == editors::Shape::Kind::Text && s.text == text)
                at = s.rect;
        return at;
    };
    const auto first = last_painted(groups[0].menu);
    const auto second = last_painted(groups[1].menu);
    ASSERT_TRUE(first && second);
    // The first group ends above the start of the second.
    EXPECT_LT(first->max.y, second->min.y);

    ASSERT_FALSE(drawn_text(ImGui::GetDrawData(), "Reset all shortcuts").empty());
    r.w.click(text_point(ImGui::GetDrawData(), "Reset all shortcuts"));
    EXPECT_EQ(r.keymap(), Keymap::preset_bindings(KeymapPreset::Orvella));
    // A capture left open would take the next key for a command the user is no longer changing.
    EXPECT_FALSE(r.state().capturing);
    EXPECT_EQ(r.state().status_message, std::optional<std::string>("Shortcuts reset to the Orvella preset."));
    EXPECT_TRUE(r.w.paints("Shortcuts reset to the Orvella preset."));
    r.expect_written();

    // Words that no command contains, to bring up the line for an empty result.
    r.state().command_query = "qqxqzz";
    r.w.frame(2);
    EXPECT_TRUE(r.w.paints("No command matches."));
    // Blanks alone count as no query, so the groups are shown again.
    r.state().command_query = "   ";
    r.w.frame(2);
    EXPECT_FALSE(r.w.paints("No command matches."));
    EXPECT_TRUE(r.w.paints(groups[0].menu));
}

/** The App on `page`, saving into a real preferences file. */
struct RowsRig {
    editors::testing::EnglishAfter restore{};
    FileRig f{};
    // Refers into `f`, so the order of these members matters here too.
    WindowRig& w = f.w;
    bool ready() const { return w.ready(); }
    UiPrefs& prefs() { return w.app->prefs_mut(); }
    void open(PreferencesPage page) {
        w.app->preferences().open = true;
        w.app->preferences().page = page;
        w.frame(3);
        // Removed after the first frames, so that a file read back later was written by a click of
        // the test.
        std::filesystem::remove(f.file);
    }
    /** Clicks where the toolkit drew `text`; false when it drew none. */
    bool click_drawn(std::string_view text) {
        // A new frame first: the draw data is that of the last frame, and the page may have
        // changed since.
        w.frame();
        if (drawn_text(ImGui::GetDrawData(), text).empty())
            return false;
        w.click(text_point(ImGui::GetDrawData(), text));
        return true;
    }
};

TEST(PreferenceRowsWindow, TheSelectedRadioChangesNothingAndTheOtherWritesItsField) {
    struct Case {
        PreferencesPage page;
        const char* selected;
        const char* other;
        // A pointer to a member lets the same steps check a different setting on a different page.
        bool UiPrefs::*field;
        // The value of the field for which `selected` is the chosen entry: true in the first case,
        // false in the second.
        bool before;
    };
    const Case cases[] = {
        { PreferencesPage::General, "Stop goes back to where playback started", "Stop stays where it is (pause)",
          &UiPrefs::return_on_stop, true },
        { PreferencesPage::Recording, "Armed tracks always hear their input",
          "Automatic: input while stopped or recording, the track while playing", &UiPrefs::auto_monitoring, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        RowsRig r;
        if (!r.ready())
            GTEST_SKIP() << r.w.error;
        // Set before the page opens, so the case does not depend on the default of the setting.
        r.prefs().*c.field = c.before;
        r.open(c.page);
        const std::size_t saves = r.w.r.saved_ui.size();
        ASSERT_TRUE(r.click_drawn(c.selected));
        EXPECT_EQ(r.prefs().*c.field, c.before);
        // A click on the entry already chosen must neither change the value nor cause a save.
        EXPECT_EQ(r.w.r.saved_ui.size(), saves) << "no changed flag";
        ASSERT_TRUE(r.click_drawn(c.other));
        EXPECT_EQ(r.prefs().*c.field, !c.before);
        ASSERT_TRUE(r.f.read_back());
        EXPECT_EQ(r.f.read_back().value().*c.field, !c.before);
        ASSERT_TRUE(r.click_drawn(c.selected));
        // Going back has to be written as well; the file would otherwise still hold the other
        // value.
        EXPECT_EQ(r.f.read_back().value().*c.field, c.before) << "and back";
    }
}

TEST(PreferenceRowsWindow, ATypedLatencyOffsetIsStoredInWholeSamplesWithinItsLimits) {
    // The limits are 48000 either way, and the fraction is dropped towards zero: 12.75 gives 12
    // where rounding would give 13, and -12.75 gives -12 where rounding down would give -13.
    const std::pair<const char*, std::int64_t> cases[] = {
        { "60000", 48000 }, { "-100000", -48000 }, { "12.75", 12 }, { "-12.75", -12 } };
    for (const auto& [typed, stored] : cases) {
        SCOPED_TRACE(typed);
        RowsRig r;
        if (!r.ready())
            GTEST_SKIP() << r.w.error;
        r.open(PreferencesPage::Recording);
        // The field is found by the text it shows, built from the present value and its unit.
        const std::string shown = std::to_string(r.prefs().record_offset) + " samples";
        const auto places = drawn_text(ImGui::GetDrawData(), shown);
        ASSERT_FALSE(places.empty()) << shown;
        // A double click turns the field into a text field with its text selected.
        const editors::Vec2 at{ places[0].x + 3.0f, places[0].y + 5.0f };
        r.w.pointer(at);
        for (int i = 0; i < 2; ++i) {
            // Press and release go in together and a frame follows, twice over, which makes two
            // clicks on the same spot.
            r.w.pointer(at, true);
            r.w.pointer(at, false);
            r.w.frame();
        }
        r.w.frame();
        // Ctrl+A as the window sends it, Ctrl held around the key: a double
        // click slower than the toolkit counts places the caret in the
        // field the first click opened.
        editors::InputEvent held;
        held.kind = editors::InputEvent::Kind::Modifiers;
        held.modifiers = ctrl_held();
        r.w.push(held);
        r.w.push(key_event(editors::Key::A, true, ctrl_held()));
        r.w.push(key_event(editors::Key::A, false, ctrl_held()));
        r.w.frame();
        held.modifiers = {};
        // Ctrl is let go before the typing, or the digits would arrive as shortcuts instead of
        // text.
        r.w.push(held);
        r.w.frame();
        r.w.type(typed);
        r.w.frame();
        // The typed text is taken over with Enter; the frames after it let the value be limited
        // and saved.
        r.w.key(editors::Key::Enter);
        r.w.frame(3);
        EXPECT_EQ(r.prefs().record_offset, stored);
        ASSERT_TRUE(r.f.read_back());
        // The file must hold the limited value, not the one that was typed.
        EXPECT_EQ(r.f.read_back()->record_offset, stored);
    }
}

// ---- the welcome assistant ----------------------------------------------

/** The App in its window with the interface in English. */
class AppSetupWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the body of the test from running, so the tests of this fixture
        // may use w.app without asking again.
        if (!w.ready())
            GTEST_SKIP() << w.error;
    }
    // Comes before the window and so outlives it.
    editors::testing::EnglishAfter restore{};
    WindowRig w{ { 1000, 760 } };
};

/** The same at a first start, its first frames drawn. */
class AppFirstStart : public AppSetupWindow {
protected:
    void SetUp() override {
        AppSetupWindow::SetUp();
        // The skip in the base class returns just from its own SetUp. Without this question the
        // lines below would use the app of a rig that is not ready.
        if (IsSkipped())
            return;
        w.app->set_first_run();
        w.frame(2);
    }
};

TEST(AppSetup, AFirstStartOpensTheWelcomePageAndKeepsWhatsNewShut) {
    editors::testing::EnglishAfter restore;
    WindowRig w({ 1000, 700 });
    if (!w.ready())
        GTEST_SKIP() << w.error;
    App& app = *w.app;
    app.set_first_run();
    // With no version seen, the release notes would have a reason to open; the assistant has to
    // keep them back.
    app.prefs_mut().seen_version.reset();
    // Asked before the first frame, when the assistant is due but not open yet.
    EXPECT_FALSE(app.whats_new_may_show()) << "not while the assistant is about to open";
    w.frame();
    EXPECT_TRUE(app.setup().open);
    EXPECT_EQ(app.setup().step, 0u);
    EXPECT_FALSE(app.whats_new_may_show());
    EXPECT_FALSE(app.windows().whats_new_open) << "a fresh installation shows no release notes";
    const auto rec = w.record();
    EXPECT_TRUE(WindowRig::painted(rec, "Welcome to Orvella"));
    EXPECT_TRUE(WindowRig::painted(rec, "Your language, your look and the shortcuts you know"));
    EXPECT_TRUE(WindowRig::painted(rec, "Next"));
    // The first page has nothing to go back to.
    EXPECT_FALSE(WindowRig::painted(rec, "Back"));

    // A start with the preferences file already there opens nothing.
    WindowRig next({ 1000, 700 });
    // The second rig does not call set_first_run, which is the one thing that separates the two
    // starts here.
    next.frame(2);
    EXPECT_FALSE(next.app->setup().open);
    EXPECT_TRUE(next.app->whats_new_may_show());
}

TEST(AppSetup, SubtitlesFollowThePage) {
    editors::testing::EnglishAfter restore;
    // The last case lies past the four pages, 0 to 3, and reads like the last of them.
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
    // The languages are offered under their own names, so this text is found while the window is
    // still in English.
    ASSERT_TRUE(w.click_text("Français"));
    EXPECT_EQ(app.prefs().language, editors::InterfaceLanguage::French);
    ASSERT_FALSE(w.r.saved_ui.empty());
    // Saved with the click and not with the end of the assistant, so that skipping cannot lose it.
    EXPECT_EQ(w.r.saved_ui.back().language, editors::InterfaceLanguage::French);
    w.frame(2);
    // "Skip" is looked for under its French name, so the click also proves that the button was
    // translated.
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
    // The back-end list opens under its row, the topmost of the page; the
    // host names no back-end in use.
    w.record();
    const auto faces = drawn_text(ImGui::GetDrawData(), "none");
    ASSERT_FALSE(faces.empty());
    // The first place drawn is the topmost, that of the back-end row; the small offset puts the
    // click inside the word.
    w.click({ faces.front().x + 3, faces.front().y + 5 });
    // Draws the opened list, whose entries have no place in the draw data before that.
    w.record();
    w.click(text_point(ImGui::GetDrawData(), "Spare"));
    // The entry's index, 1, reaches the host, and the hook that stores the choice is called once.
    EXPECT_EQ(w.r.audio->changes, std::vector<std::uint8_t>{ 1 });
    EXPECT_EQ(w.r.audio_hook_calls, 1);
    ASSERT_TRUE(w.click_text("Back"));
    EXPECT_EQ(app.setup().step, 0u);
    // From page 0, three steps lead to page 3, passing the audio page a second time.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(w.click_text("Next"));
    EXPECT_EQ(app.setup().step, 3u);
    const auto rec = w.record();
    EXPECT_TRUE(WindowRig::painted(rec, "Finish"));
    EXPECT_FALSE(WindowRig::painted(rec, "Next"));
    // Walking over the audio page again must not send the choice to the host once more.
    EXPECT_EQ(w.r.audio->changes.size(), 1u) << "only the click changed the back-end";
}

TEST_F(AppFirstStart, TheStepBarNumbersTheFourStepsAndLightsTheCurrentOne) {
    const std::array<std::string_view, 4> steps{ "1  Welcome", "2  Audio", "3  MIDI", "4  Layout" };
    for (const std::size_t current : { std::size_t{ 0 }, std::size_t{ 3 } }) {
        SCOPED_TRACE(current);
        // Set directly, since walking there with "Next" is tested elsewhere.
        w.app->setup_mut().step = current;
        w.frame(2);
        const editors::PaintRecording rec = w.record();
        const editors::Palette palette = editors::ui_palette(w.ui());
        std::vector<const editors::Shape*> bar;
        for (const std::string_view step : steps) {
            const editors::Shape* s = painted_text(rec, step);
            ASSERT_NE(s, nullptr) << step;
            bar.push_back(s);
        }
        // The separator sign may appear elsewhere in the window too, so just those that overlap
        // the first step in height are taken into the bar.
        for (const editors::Shape& s : rec)
            if (s.kind == editors::Shape::Kind::Text && s.text == "›" && s.rect.min.y < bar[0]->rect.max.y &&
                s.rect.max.y > bar[0]->rect.min.y)
                bar.push_back(&s);
        ASSERT_EQ(bar.size(), 7u) << "three separators between the four steps";
        // From left to right the steps now have the even places and the separators the odd ones: 0
        // is the first step, 1 a separator, 6 the fourth step.
        std::sort(bar.begin(), bar.end(), [](auto* a, auto* b) { return a->rect.min.x < b->rect.min.x; });
        // The accent and the secondary colour as they read on the card; the
        // separators' slanted strokes in the strong weight.
        const editors::Rgba card = card_look(palette).fill;
        for (std::size_t i = 0; i < bar.size(); ++i) {
            const bool separator = i % 2 == 1;
            EXPECT_EQ(bar[i]->text, separator ? std::string("›") : std::string(steps[i / 2])) << i;
            // A separator is not lit, even beside the current step. For step 3 the lit entry is at
            // place 6.
            const bool lit = !separator && i / 2 == current;
            EXPECT_EQ(bar[i]->fill, editors::readable_text_on(
                                        lit ? palette.accent : palette.text_weak, card, 13.0f))
                << bar[i]->text;
            // Separators are semibold like the current step, though they keep the weaker colour.
            EXPECT_EQ(bar[i]->font.family,
                      lit || separator ? editors::semibold_family : editors::proportional_family);
        }
    }
}

TEST_F(AppFirstStart, TheLanguageNamesReadTheSameInFrenchAndAClickOnEnglishStoresIt) {
    App& app = *w.app;
    ASSERT_TRUE(w.click_text("Français"));
    w.frame(2);
    const editors::PaintRecording rec = w.record();
    // The entry for the automatic choice is translated, while the languages keep the names their
    // speakers know.
    for (const char* label : { "Automatique", "English", "Français" })
        EXPECT_TRUE(WindowRig::painted(rec, label)) << label;
    EXPECT_FALSE(WindowRig::painted(rec, "Automatic"));
    const std::size_t saves = w.r.saved_ui.size();
    // English has to be stored as a choice of its own, though it is also the language the window
    // started in.
    ASSERT_TRUE(w.click_text("English"));
    EXPECT_EQ(app.prefs().language, editors::InterfaceLanguage::English);
    ASSERT_GT(w.r.saved_ui.size(), saves);
    EXPECT_EQ(w.r.saved_ui.back().language, editors::InterfaceLanguage::English);
}

TEST_F(AppFirstStart, ThreeThemeMiniaturesTwelveApartAndOnlyAnotherOneIsStored) {
    App& app = *w.app;
    // The middle one is chosen, so that neither end of the row can pass by being the default.
    app.prefs_mut().theme = ThemeChoice::Studio;
    w.frame(2);
    const editors::PaintRecording rec = w.record();
    const auto dark = WindowRig::painted(rec, "Dark");
    const auto studio = WindowRig::painted(rec, "Studio gray");
    const auto light = WindowRig::painted(rec, "Light");
    ASSERT_TRUE(dark && studio && light);
    // The miniatures are 132 wide; their names sit at the same place in each.
    EXPECT_FLOAT_EQ(studio->min.x - dark->min.x, 132.0f + 12.0f);
    // The distance is the width of a miniature and the gap: 132 + 12 = 144 from one name to the
    // next.
    EXPECT_FLOAT_EQ(light->min.x - studio->min.x, 132.0f + 12.0f);
    EXPECT_FLOAT_EQ(studio->min.y, dark->min.y);
    EXPECT_FALSE(WindowRig::painted(rec, "Custom")) << "the custom theme is not offered here";

    const std::size_t saves = w.r.saved_ui.size();
    ASSERT_TRUE(w.click_text("Studio gray"));
    EXPECT_EQ(app.prefs().theme, ThemeChoice::Studio);
    // Counted before the click, so the check tells a repeated choice from a change.
    EXPECT_EQ(w.r.saved_ui.size(), saves) << "the chosen one asks for nothing";
    ASSERT_TRUE(w.click_text("Light"));
    EXPECT_EQ(app.prefs().theme, ThemeChoice::Light);
    ASSERT_GT(w.r.saved_ui.size(), saves);
    EXPECT_EQ(w.r.saved_ui.back().theme, ThemeChoice::Light);
}

TEST_F(AppFirstStart, TheChosenKeymapPresetKeepsACustomisedKeyAnotherReplacesTheWholeKeymap) {
    App& app = *w.app;
    Keymap customised = Keymap::preset_bindings(KeymapPreset::Orvella);
    ASSERT_FALSE(customised.bindings.empty());
    // One binding fewer than the preset has, while the preset named in the keymap is still the
    // same.
    customised.bindings.pop_back();
    app.prefs_mut().keymap = customised;
    w.frame(2);
    const std::size_t saves = w.r.saved_ui.size();
    ASSERT_TRUE(w.click_text("Orvella"));
    // The click on the preset already named must not restore the missing binding.
    EXPECT_EQ(app.prefs().keymap, customised);
    EXPECT_EQ(w.r.saved_ui.size(), saves);
    ASSERT_TRUE(w.click_text("Reaper"));
    // Another preset replaces the keymap as a whole; the user's own change does not carry over.
    EXPECT_EQ(app.prefs().keymap, Keymap::preset_bindings(KeymapPreset::Reaper));
    ASSERT_GT(w.r.saved_ui.size(), saves);
    EXPECT_EQ(w.r.saved_ui.back().keymap, Keymap::preset_bindings(KeymapPreset::Reaper));
}

/** The face of the layout card whose name was painted at `name`. */
const editors::Shape* layout_card(const editors::PaintRecording& rec, editors::Rect name) {
    // The face has no text of its own, so it is known by its exact size, 196 by 158, and by
    // holding the centre of the name. Null when there is no such card.
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.rect.width() == 196.0f && s.rect.height() == 158.0f &&
            s.rect.contains(name.center()))
            return &s;
    return nullptr;
}

// What the assistant should do for a number of monitors; `note` tells whether the hint about a
// single screen is painted.
struct LayoutCase {
    const char* name;
    std::size_t monitors;
    LayoutPreset proposed;
    bool note;
};

TEST(AppSetup, TheLayoutPageProposesByTheMonitorsFound) {
    editors::testing::EnglishAfter restore;
    // Two screens side by side: the second begins at x = 1920, where the first one ends.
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
        // The monitors are passed in by the test, so the case does not depend on the machine's own
        // screens.
        open_setup(w.app->setup_mut(), monitors);
        w.app->setup_mut().step = 3;
        // Proposed when the assistant opens, before a frame of the layout page is drawn.
        EXPECT_EQ(w.app->setup().layout, c.proposed);
        w.frame(2); // the card settles where it stays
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
        const editors::Palette palette = editors::ui_palette(w.ui());
        // The card for two screens is found through the place of its name.
        const editors::Shape* name = painted_text(rec, "Mixer on the second screen");
        ASSERT_NE(name, nullptr);
        const editors::Shape* card = layout_card(rec, name->rect);
        ASSERT_NE(card, nullptr);
        // The veil is a rectangle of exactly the card's size, in the well colour at 45 % opacity.
        const auto veil = std::find_if(rec.begin(), rec.end(), [&](const editors::Shape& s) {
            return s.kind == editors::Shape::Kind::Rect && s.rect == card->rect &&
                   s.fill == editors::scale_opacity(palette.well, 0.45f);
        });
        EXPECT_EQ(veil != rec.end(), c.monitors == 1);
        // Over the picture, under the texts: veiled, the name read 2.3:1.
        if (veil != rec.end()) {
            // Shapes are recorded in the order they are painted, so the lower index lies
            // underneath. Both differences are places in the same recording.
            EXPECT_LT(veil - rec.begin(), name - rec.data());
        }
        // Veiled, the secondary colour as it reads on the veiled card.
        EXPECT_EQ(name->fill, c.monitors == 1
                                  ? editors::readable_text_on(
                                        palette.text_weak,
                                        editors::mix(palette.surface, palette.well, 0.45f), 12.5f)
                                  : palette.text);
        // A chosen card has an outline 2 wide in the accent colour, the others one of 1 in the
        // line colour.
        EXPECT_EQ(card->stroke.width, c.monitors == 1 ? 1.0f : 2.0f) << "chosen with two screens";
        EXPECT_EQ(card->stroke.color, c.monitors == 1 ? palette.line : palette.accent);
        if (c.monitors == 1) {
            // The two-screen card answers no click with one screen.
            w.click(name->rect.center());
            // The layout has to stay Classic: a card that cannot be used takes the click and does
            // nothing with it.
            EXPECT_EQ(w.app->setup().layout, LayoutPreset::Classic);
            EXPECT_TRUE(w.app->setup().open) << "the click landed on the card";
        }
        // A usable card shows the pointing hand; the veiled one does not.
        const auto hand_over = [&](editors::Vec2 at) {
            // The cursor is asked for while drawing, so frames have to pass with the pointer in
            // its new place.
            w.pointer(at);
            w.frame(2);
            return w.ui().cursor() == editors::CursorIcon::PointingHand;
        };
        EXPECT_TRUE(hand_over(layout_card(rec, *classic)->rect.center()));
        // The same card shows the hand once there are two monitors, so the answer follows the
        // monitors and not the card.
        EXPECT_EQ(hand_over(card->rect.center()), c.monitors == 2);
    }
}

// The monitors as the window system lists them, on Xorg's dummy driver with
// both outputs on: the Help menu's assistant proposes the two-screen layout.
TEST(AppSetup, OnTwoOutputsTheHelpMenusAssistantOpensWithTheTwoScreenCardChosen) {
    editors::testing::EnglishAfter restore;
    std::optional<std::string> display;
    // Copied at once, as a later change of the variable may make the pointer useless.
    if (const char* d = std::getenv("DISPLAY"))
        display = d;
    // Declared ahead of the window and the server, so DISPLAY is put back after both are gone,
    // whichever way the test ends.
    struct Kept {
        std::optional<std::string>& display;
        ~Kept() {
            if (display)
                setenv("DISPLAY", display->c_str(), 1);
            else
                unsetenv("DISPLAY");
        }
    } kept{ display };
    // Built before the dummy server starts, so it connects to the display that was set at the
    // beginning.
    WindowRig w({ 1000, 760 });
    if (!w.ready())
        GTEST_SKIP() << w.error;
    // The rig's window is an X11 one, as `run_window` would have said.
    const WindowOnX11Kept on_x11(true);
    // The window stays on its own server; the monitors are asked of the
    // server DISPLAY names from now on.
    editors::testing::DummyXorg server;
    if (!server.running())
        GTEST_SKIP() << "no Xorg dummy server: " << server.error();
    // Both outputs have to be on before the menu is used, because the assistant takes its list of
    // monitors when it opens.
    ASSERT_TRUE(server.two_outputs());
    App& app = *w.app;
    w.frame(2);
    // This is no first start, so the assistant must not open by itself; otherwise the click below
    // would prove nothing.
    ASSERT_FALSE(app.setup().open);
    ASSERT_TRUE(w.click_text("Help"));
    ASSERT_TRUE(w.click_text("Setup assistant…"));
    ASSERT_TRUE(app.setup().open);
    EXPECT_EQ(app.setup().monitors.size(), 2u);
    // The proposal comes from the two monitors found; the test sets no layout itself.
    EXPECT_EQ(app.setup().layout, LayoutPreset::TwoScreens);
    app.setup_mut().step = 3;
    w.frame(2);
    const editors::PaintRecording rec = w.record();
    const editors::Shape* name = painted_text(rec, "Mixer on the second screen");
    ASSERT_NE(name, nullptr);
    const editors::Shape* card = layout_card(rec, name->rect);
    ASSERT_NE(card, nullptr);
    const editors::Palette palette = editors::ui_palette(w.ui());
    // The proposed card is drawn as chosen and without the veil, whose sign would be the weaker
    // colour of its name.
    EXPECT_EQ(card->stroke.width, 2.0f);
    EXPECT_EQ(card->stroke.color, palette.accent);
    EXPECT_EQ(name->fill, palette.text);
    EXPECT_FALSE(WindowRig::painted(rec, "Only one screen was found. Plug in another one, then open this assistant "
                                         "again from the Help menu."));
}

TEST_F(AppSetupWindow, FinishAppliesTheLayoutEvenWhenUnchangedAndStoresTheUpdateChoice) {
    // The update box depends on these two variables, so they are taken away in case the tests
    // themselves run in a sandbox.
    ScopedEnv no_flatpak("FLATPAK_ID", std::nullopt);
    ScopedEnv no_snap("SNAP", std::nullopt);
    App& app = *w.app;
    // An empty list of monitors is given; this test is about what "Finish" does, not about the
    // proposal.
    open_setup(app.setup_mut(), {});
    app.setup_mut().step = 3;
    // Applied beforehand, so that "Finish" finds the very layout it is about to apply.
    app.apply_layout(LayoutPreset::Classic, std::nullopt);
    w.frame(2);
    const std::size_t saves = w.r.saved_ui.size();
    // The stored choice is off. The box is not clicked below, so the change to on has to come from
    // "Finish" taking over the box as it stands.
    ASSERT_EQ(app.prefs().check_updates, std::optional<bool>(false));
    ASSERT_TRUE(w.paints("Check once a day whether a new version is out"));
    ASSERT_TRUE(w.click_text("Finish"));
    EXPECT_FALSE(app.setup().open);
    EXPECT_EQ(app.prefs().check_updates, std::optional<bool>(true));
    ASSERT_GT(w.r.saved_ui.size(), saves) << "the unchanged layout is rebuilt and stored";
    EXPECT_EQ(w.r.saved_ui.back().check_updates, std::optional<bool>(true));
    // What was saved has to match the live layout, not a state from before the rebuild.
    EXPECT_EQ(w.r.saved_ui.back().layout, app.prefs().layout);
}

TEST_F(AppSetupWindow, InASandboxTheUpdateBoxIsAbsentAndFinishLeavesTheChoiceAlone) {
    ScopedEnv flatpak("FLATPAK_ID", "org.orvella.Orvella");
    App& app = *w.app;
    open_setup(app.setup_mut(), {});
    app.setup_mut().step = 3;
    // Chosen in the state directly, and unlike the Classic layout of the test before, so that the
    // change can be seen at the end.
    app.setup_mut().layout = LayoutPreset::Uncluttered;
    w.frame(2);
    EXPECT_FALSE(w.paints("Check once a day whether a new version is out"));
    ASSERT_TRUE(w.click_text("Finish"));
    // With no box shown the user was not asked, so "Finish" must not turn the stored choice on.
    EXPECT_EQ(app.prefs().check_updates, std::optional<bool>(false));
    // The preferences keep a layout as JSON, so the preset's tree is written out the same way for
    // the comparison.
    EXPECT_EQ(app.prefs().layout, write_layout_json(layout_preset_tree(LayoutPreset::Uncluttered)));
}

} // namespace
} // namespace orvella::ui::test
