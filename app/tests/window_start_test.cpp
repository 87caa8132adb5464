// The window mode's start up to the window: what it decides from the
// preferences, the file arguments, the recovery files and the back-ends, on
// folders and back-ends of the test's own.
#include "window_start.hpp"

#include "plugin_setup.hpp"

#include "orvella/core/project_file/autosave.hpp"
#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/keys/ui_shared.hpp"
#include "orvella/ui/menus/menu_bar.hpp"
#include "orvella/ui/prefs/preferences_file.hpp"

#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/** Keeps the plug-in set-up of the start inside the test's own folders. */
class WindowStartTest : public ::testing::Test {
public:
    // The variables are process-wide, so each test points them at its own temporary folder before
    // the code under test can read them. The preferences file is only named here, not written: a
    // test that never calls write_preferences starts without one.
    void SetUp() override {
        // Each variable gets a folder called after itself under the root. The final 1 replaces a
        // value already set; with 0 the folders of whoever runs the test would stay in force.
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
            ::setenv(name, (root_ / name).c_str(), 1);
        ::setenv("HOME", root_.path().c_str(), 1);
        fs::create_directories(recovery());
        env_.preferences_file = root_ / "preferences.toml";
        env_.recovery = recovery();
        env_.peaks = root_ / "peaks";
        env_.recordings = root_ / "recordings";
    }

    fs::path recovery() const { return root_ / "recovery"; }

    /** A saved project file named `name` in the test folder. */
    fs::path project(const std::string& name, std::uint32_t rate = 44100) {
        // The document is saved through the program's own code and then dropped, leaving a real
        // project on disk. Its name "Song" and default rate of 44100 differ from the "Untitled"
        // and 48000 of a fresh start, so a check can tell which of the two came up.
        const auto path = root_ / name;
        auto document = ui::Document::create(Project::create("Song", rate), path, ui::AppFolders{}, false);
        EXPECT_TRUE(document.save().ok());
        return path;
    }

    static void touch(const fs::path& path, fs::file_time_type when) {
        // The temporary stream closes at the end of this statement, before the time is set; a
        // later flush would move the time again. The content is no project, so this suits files
        // that are offered or ignored, not ones that must open.
        std::ofstream(path) << "x";
        fs::last_write_time(path, when);
    }

    void write_preferences(const ui::Preferences& prefs) {
        // A failed ASSERT leaves only this helper, not the calling test, which is marked failed
        // but runs on.
        ASSERT_TRUE(ui::PreferencesFile(*env_.preferences_file).save(prefs));
    }

    orvella::testing::TempDir root_;
    // Tests that change a member work on a copy, so that these paths stay as SetUp left them.
    WindowStartEnvironment env_;
};

// The first function makes a back-end of a given kind and refuses every kind but Dummy; the second
// takes no kind and gives Dummy. The outcome therefore does not depend on the sound system of the
// machine.
BackendMaker dummy_only() {
    return { [](io::BackendKind kind) -> io::BackendResult<std::unique_ptr<io::Backend>> {
                if (kind == io::BackendKind::Dummy)
                    return io::Backend::create(kind);
                return fail(io::BackendError::unavailable(kind));
            },
             [] { return io::Backend::create(io::BackendKind::Dummy); } };
}

TEST_F(WindowStartTest, DecisionsBeforeTheWindow) {
    // Taken once, so that all file ages in the table are measured from the same moment and their
    // order does not hang on how fast the files are written.
    const auto now = fs::file_time_type::clock::now();
    struct Case {
        const char* name;
        // Receives the row's own options and environment to alter, and the fixture for writing
        // files.
        std::function<void(WindowStartTest&, WindowOptions&, WindowStartEnvironment&)> arrange;
        bool first_run;
        std::string project_name;
        std::uint32_t rate;
        bool opened_file;
        // The expected offer and list are functions of the fixture because their paths lie under
        // the temporary folder; they are called when the row is checked.
        std::function<std::optional<ui::RecoveryOffer>(const WindowStartTest&)> offer;
        std::function<std::vector<fs::path>(const WindowStartTest&)> recent;
    };
    const auto none = [](const WindowStartTest&) { return std::optional<ui::RecoveryOffer>(); };
    const auto no_recent = [](const WindowStartTest&) { return std::vector<fs::path>(); };
    const Case cases[] = {
        { "no preferences file: first run, Untitled at 48000 Hz", [](auto&, auto&, auto&) {}, true, "Untitled", 48000,
          false, none, no_recent },
        { "a project with a newer autosave: Untitled and an offer, the files not opened",
          [&](WindowStartTest& t, WindowOptions& o, WindowStartEnvironment&) {
              t.write_preferences({});
              const auto song = t.project("song.kesto");
              // The project is put an hour back and its autosave at `now`, which makes the
              // autosave the newer one. The project holds 44100 Hz, so the expected 48000 shows
              // that it was not opened.
              fs::last_write_time(song, now - 1h);
              touch(autosave_path(song), now);
              o.files = { song.string() };
          },
          false, "Untitled", 48000, false,
          [](const WindowStartTest& t) {
              // The recovery file comes first, then the project it belongs to. For a file found in
              // the recovery folder, as in the next row, the second path is empty.
              return std::optional(ui::RecoveryOffer{ autosave_path(t.root_ / "song.kesto"), t.root_ / "song.kesto" });
          },
          no_recent },
        { "no files and two recovery files: the newer offered",
          [&](WindowStartTest& t, WindowOptions&, WindowStartEnvironment&) {
              t.write_preferences({});
              touch(t.recovery() / "older.kesto", now - 2h);
              touch(t.recovery() / "newer.kesto", now - 1h);
          },
          false, "Untitled", 48000, false,
          [](const WindowStartTest& t) { return std::optional(ui::RecoveryOffer{ t.recovery() / "newer.kesto", {} }); },
          no_recent },
        { "screenshot run: no recovery folder, no offer",
          [&](WindowStartTest& t, WindowOptions&, WindowStartEnvironment& e) {
              t.write_preferences({});
              // The same kind of leftover gives an offer in the row above; here the screenshot
              // setting alone must suppress it.
              touch(t.recovery() / "left.kesto", now);
              e.screenshot_effect = true;
          },
          false, "Untitled", 48000, false, none, no_recent },
        { "Song.KESTO is no project argument: imported as audio, no offer",
          [&](WindowStartTest& t, WindowOptions& o, WindowStartEnvironment&) {
              t.write_preferences({});
              // Apart from the capitals this is the arrangement of the second row, newer autosave
              // included, so the missing offer is due to the spelling of the extension.
              const auto song = t.project("Song.KESTO");
              fs::last_write_time(song, now - 1h);
              touch(autosave_path(song), now);
              o.files = { song.string() };
          },
          false, "Untitled", 48000, false, none, no_recent },
        { "opened project already first in the recent list",
          [&](WindowStartTest& t, WindowOptions& o, WindowStartEnvironment&) {
              ui::Preferences prefs;
              // Nothing here creates /a.kesto, yet the expected list keeps it: an entry is not
              // dropped for lacking a file.
              prefs.recent = { t.root_ / "song.kesto", "/a.kesto" };
              t.write_preferences(prefs);
              o.files = { t.project("song.kesto").string() };
          },
          false, "Song", 44100, true, none,
          [](const WindowStartTest& t) { return std::vector<fs::path>{ t.root_ / "song.kesto", "/a.kesto" }; } },
        { "opened project further down and listed twice, once as another spelling",
          [&](WindowStartTest& t, WindowOptions& o, WindowStartEnvironment&) {
              ui::Preferences prefs;
              // The paths root/song.kesto and root/./song.kesto compare unequal as fs::path, so
              // the start has to see through the spelling. The list a, song, b, ./song must become
              // song, a, b: the opened project moves to the front, both old entries go and the
              // others keep their order.
              prefs.recent = { "/a.kesto", t.root_ / "song.kesto", "/b.kesto", t.root_ / "./song.kesto" };
              t.write_preferences(prefs);
              o.files = { t.project("song.kesto").string() };
          },
          false, "Song", 44100, true, none,
          [](const WindowStartTest& t) {
              return std::vector<fs::path>{ t.root_ / "song.kesto", "/a.kesto", "/b.kesto" };
          } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one fixture, so recovery files and preferences of the row before are
        // cleared first. The root folder itself is not emptied; the rows that open song.kesto save
        // it anew.
        fs::remove_all(recovery());
        fs::create_directories(recovery());
        fs::remove(*env_.preferences_file);
        WindowOptions options;
        // A copy for each row, otherwise the screenshot setting of one row would carry over into
        // the next.
        WindowStartEnvironment env = env_;
        c.arrange(*this, options, env);
        // Takes what the start prints; it is never read back. It is closed before the first
        // ASSERT, which could otherwise leave the loop with the file open.
        std::FILE* out = std::tmpfile();
        auto start = prepare_window_start(options, env, dummy_only(), out);
        std::fclose(out);
        ASSERT_TRUE(start.ok()) << start.error().full_text();
        EXPECT_EQ(start->first_run, c.first_run);
        EXPECT_EQ(start->document->project().name, c.project_name);
        EXPECT_EQ(start->document->project().sample_rate, c.rate);
        // The document has a path only when a project file was really opened; an untitled one has
        // none.
        EXPECT_EQ(start->document->path.has_value(), c.opened_file);
        EXPECT_EQ(start->offer, c.offer(*this));
        // Needs no column in the table: the recovery folder is expected in every row except one
        // that sets screenshot_effect.
        EXPECT_EQ(start->folders.recovery.has_value(), !env.screenshot_effect);
        EXPECT_EQ(start->recent, c.recent(*this));
        ASSERT_NE(start->backend, nullptr);
        EXPECT_EQ(start->backend->kind(), io::BackendKind::Dummy);
    }
}

TEST_F(WindowStartTest, StreamAndBackEndFromThePreferences) {
    struct Case {
        const char* name;
        ui::AudioPrefs audio;
        // Compared as a whole. As the second row shows, the output device stands second, followed
        // by the sample rate, buffer size, inputs and outputs.
        io::StreamConfig stream;
        const char* warning; // null: none
    };
    // Every value set here differs from what the first row expects for empty preferences, so a
    // field that was not carried over would show.
    ui::AudioPrefs stored;
    stored.backend = "Dummy";
    stored.output_device = "out";
    stored.sample_rate = 96000;
    stored.buffer_size = 64;
    // Zero is a choice, not a missing value: the stream must ask for 0 inputs and not go back to
    // 2.
    stored.inputs = 0;
    stored.outputs = 8;
    ui::AudioPrefs jack;
    // A kind the program knows but dummy_only refuses, so the start warns and falls back. The
    // unknown name below matches no kind and leads to the automatic choice without a warning.
    jack.backend = "JACK";
    ui::AudioPrefs unknown;
    unknown.backend = "Gramophone";
    const Case cases[] = {
        { "nothing stored: 256 frames, 2 in, 2 out", {}, { {}, {}, {}, 256, 2, 2 }, nullptr },
        { "everything stored", stored, { {}, "out", 96000, 64, 0, 8 }, nullptr },
        { "a stored back-end that cannot start", jack, { {}, {}, {}, 256, 2, 2 },
          "warning JACK unavailable (JACK backend is not available on this system), falling back to auto-detection" },
        { "an unknown back-end name: the automatic choice", unknown, { {}, {}, {}, 256, 2, 2 }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Preferences prefs;
        prefs.audio = c.audio;
        write_preferences(prefs);
        // Must exist before the start runs, to catch its lines, and is made anew for each row so
        // that a warning does not count for the next one.
        log::testing::LogCapture log("orvella_ui::host");
        std::FILE* out = std::tmpfile();
        auto start = prepare_window_start({}, env_, dummy_only(), out);
        std::fclose(out);
        ASSERT_TRUE(start.ok()) << start.error().full_text();
        EXPECT_EQ(start->stream, c.stream);
        ASSERT_NE(start->backend, nullptr);
        EXPECT_EQ(start->backend->kind(), io::BackendKind::Dummy);
        // The whole list is compared, so a second line fails the row as well; a null warning
        // demands that nothing was logged.
        if (c.warning != nullptr)
            EXPECT_EQ(log.lines(), std::vector<std::string>{ c.warning });
        else
            EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    }
}

// A run whose log file could not be opened says so in the window's
// notices, once, as it did on standard error; a run with its log says
// nothing of it.
TEST_F(WindowStartTest, ARunWithoutItsLogFileSaysWhyInTheWindowsNotices) {
    for (const bool off : { false, true }) {
        SCOPED_TRACE(off);
        WindowStartEnvironment env = env_;
        if (off)
            env.log_off = "/state/orvella/orvella.log: Is a directory";
        std::FILE* out = std::tmpfile();
        auto start = prepare_window_start({}, env, dummy_only(), out);
        std::fclose(out);
        ASSERT_TRUE(start.ok()) << start.error().full_text();
        // Every notice is gathered, not just the one looked for, so the comparisons also catch a
        // repeated or unrelated notice. No preferences are written here, and that must not add a
        // notice either.
        std::vector<std::string> texts;
        for (const ui::Notice& notice : start->document->notices)
            texts.push_back(notice.text);
        if (off) {
            // The stored reason is appended unchanged to a fixed opening.
            EXPECT_EQ(texts, std::vector<std::string>{ "The log is off this run: /state/orvella/orvella.log: Is a directory" });
            EXPECT_EQ(start->document->notices[0].kind, ui::NoticeKind::Failure);
        } else {
            EXPECT_TRUE(texts.empty()) << texts.front();
        }
    }
}

TEST_F(WindowStartTest, ADamagedProjectEndsTheStart) {
    const auto bad = root_ / "bad.kesto";
    // The file exists and can be read but its content is no project, so the start must fail at
    // parsing and not at finding it.
    std::ofstream(bad) << "not a project";
    WindowOptions options;
    options.files = { bad.string() };
    std::FILE* out = std::tmpfile();
    auto start = prepare_window_start(options, env_, dummy_only(), out);
    std::fclose(out);
    ASSERT_FALSE(start.ok());
    // Only the beginning is fixed: the path and the kind of failure. The detail after the last
    // colon is left open.
    EXPECT_TRUE(start.error().full_text().starts_with("cannot open " + bad.string() + ": not an Orvella project: "))
        << start.error().full_text();
}

TEST_F(WindowStartTest, TheWindowsCallbacksStoreTheirPartAndSave) {
    const ui::Preferences empty;
    write_preferences(empty);
    // Declared before the hooks made from it, so it is still there whenever one of them is called.
    PreferencesStore store(env_.preferences_file);
    const auto hooks = window_hooks(store);

    // Only two fields are set. The others keep their defaults, and the checks on 256 frames and 2
    // inputs below expect those to be written out too.
    ui::AudioPrefs audio;
    audio.backend = "ALSA";
    audio.output_device = "hw:1";
    // Each hook hands over one part of the preferences. The file is read only after all three
    // calls, so a later save that wiped an earlier part would show: the back-end and the recent
    // list must survive save_ui.
    hooks.save_audio(audio);
    hooks.save_recent({ "/x.kesto" });
    ui::UiPrefs interface;
    interface.assistants = true;
    hooks.save_ui(interface);

    // A new PreferencesFile reads from the disk, so the check does not rest on what the store
    // holds in memory.
    const auto saved = ui::PreferencesFile(*env_.preferences_file).load();
    EXPECT_EQ(saved.audio.backend, "ALSA");
    EXPECT_EQ(saved.audio.output_device, "hw:1");
    EXPECT_EQ(saved.audio.buffer_size, 256u) << "set values are stored as such";
    EXPECT_EQ(saved.audio.inputs, 2u);
    EXPECT_EQ(saved.recent, std::vector<fs::path>{ "/x.kesto" });
    EXPECT_TRUE(saved.ui.assistants);

    // A save that fails is logged and the window goes on.
    fs::remove(*env_.preferences_file);
    // A folder standing where the file should go makes the save fail, even for a user whom file
    // permissions would not stop.
    fs::create_directories(*env_.preferences_file);
    log::testing::LogCapture log{ std::string(ui::k_prefs_log_target) };
    hooks.save_recent({ "/y.kesto" });
    // Only the fixed opening of the message is searched for, and other log lines may stand beside
    // it.
    bool logged = false;
    for (const auto& line : log.lines())
        logged = logged || line.find("cannot save preferences to ") != std::string::npos;
    EXPECT_TRUE(logged);

}

/** The App drawn in a window of its own on a fake clock, frame by frame. */
class AppWindow final : public editors::FrameworkApp, ui::FrameHost {
public:
    // Keeps a reference, so the App must outlive this object; in the test it is declared first and
    // destroyed last.
    explicit AppWindow(ui::App& app) : app_(app) {}
    // Takes back what ui() lent out of the App, so that no shared state is left pointing at it
    // once it is gone.
    ~AppWindow() override { ui::clear_ui_shared(); }

    void logic(editors::Ui& ui, editors::NativeWindow& window) override { app_.logic(ui, window); }
    void ui(editors::Ui& ui, editors::NativeWindow& window) override {
        // Lent again on every frame, before the App draws. The second member is a callback that
        // does nothing here.
        ui::lend_ui_shared({ app_.shared(), [] {} });
        app_.ui(ui, window, *this);
    }
    // The clock stands still: time_ is read once at construction and never moved on, so every
    // frame sees the same moment.
    Clock::time_point now() const override { return time_; }
    std::optional<ui::WindowState> viewport_window_state(const std::optional<ui::WindowState>& stored) const override {
        return stored;
    }
    bool keyboard_wanted() const override { return false; }
    void maximize() override {}
    // Requests for another frame are ignored, because the test draws each frame itself.
    void repaint() override {}
    void repaint_after(std::chrono::milliseconds) override {}
    void raise_host_window() override {}

private:
    ui::App& app_;
    Clock::time_point time_ = Clock::now();
};

/** Where a frame painted exactly `text`, or none. */
std::optional<editors::Rect> painted(const editors::PaintRecording& rec, std::string_view text) {
    // The first match wins and the text must be equal as a whole; a longer text containing it does
    // not count.
    for (const editors::Shape& shape : rec)
        if (shape.kind == editors::Shape::Kind::Text && shape.text == text)
            return shape.rect;
    return std::nullopt;
}

// The program's own command line, start and application object, up to the
// Plugins page: the session's switch disables plug-ins of other makers
// without touching the stored setting, and the page says so.
TEST_F(WindowStartTest, TheCommandLineSwitchReachesThePluginsPage) {
    // Declared before the window, so the window closes while its server is still running.
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    // The plug-in set-up is the process's: the next start allows them again.
    struct AllowAgain {
        // Being a destructor, this also runs when a failed ASSERT leaves the test early. It was
        // declared before the window and the App, so it runs after both are gone.
        ~AllowAgain() { (void)prepare_plugins(false, false, false); }
    } allow_again;
    // The window first, so that the App lets go of what it drew before the
    // window's context goes.
    editors::NativeWindowOptions options;
    options.title = "Orvella";
    options.app_id = "orvella-test";
    options.size = { 1200, 800 };
    auto session = editors::WindowSession::open(options);
    ASSERT_TRUE(session.ok()) << session.error().message;

    ui::Preferences stored;
    stored.ui.check_updates = false;
    stored.ui.seen_version = std::string(ui::k_program_version);
    // Guards the checks at the end: if the setting were already on by default, they could not tell
    // the switch from the stored value.
    ASSERT_FALSE(stored.ui.disable_plugins);
    write_preferences(stored);

    // The switch goes through the real parser, and its options are handed on as parsed, so the
    // test covers the whole way from the argument to the page.
    auto command = parse_command_line({ "--disable-third-party-plugins" });
    ASSERT_TRUE(command.ok()) << command.error().message;
    // Null if the parser chose another command. The pointer leads into `command`, which has to
    // stay alive while it is used.
    const auto* window = std::get_if<cli::Window>(&*command);
    ASSERT_TRUE(window);
    auto start = prepare_window_start(window->options, env_, dummy_only(), stdout);
    ASSERT_TRUE(start.ok()) << start.error().full_text();
    // The host is given a plain pointer, so the document has to stay alive for as long as the host
    // uses it.
    auto audio = std::make_shared<WindowAudioHost>(window_processor_factory(), start->document.get());
    audio->use_backend(std::move(start->backend));
    ui::AppStart app_start = window_app_start(*start, std::move(audio));
    // A scan asked for is counted, never run: its child would be this test
    // program.
    int scans = 0;
    // Replaced before the App is created, since app_start is moved into it. The null handle
    // returned means there is no scan to hold on to.
    app_start.hooks.scan_plugins = [&](std::vector<fs::path>, bool, std::shared_ptr<ui::PluginScanProgress>) {
        ++scans;
        return std::shared_ptr<void>();
    };
    ui::App app = ui::App::create(std::move(app_start));
    EXPECT_FALSE(app.plugin_scan()) << "no scan at the start";

    AppWindow frames(app);
    const auto frame = [&](int count) {
        for (int i = 0; i < count; ++i)
            (*session)->frame(frames);
    };
    const auto record = [&] {
        // The recording is a local that the window's Ui writes to through a pointer, so it is
        // unset again before the function returns.
        editors::PaintRecording rec;
        (*session)->ui().set_recording(&rec);
        frame(1);
        (*session)->ui().set_recording(nullptr);
        return rec;
    };
    const auto click = [&](editors::Vec2 at) {
        // Three events make one click: no value is a pointer move, true a press and false a
        // release.
        for (const std::optional<bool> pressed : { std::optional<bool>(), std::optional(true), std::optional(false) }) {
            editors::InputEvent e;
            // Tests whether the optional holds a value, not the value itself, so the release,
            // which holds false, still counts as a button event.
            e.kind = pressed ? editors::InputEvent::Kind::Button : editors::InputEvent::Kind::PointerMoved;
            e.pos = at;
            e.pressed = pressed.value_or(false);
            (*session)->ui().push_event(e);
        }
        // The events are only queued above; they take effect in the frames drawn here.
        frame(4);
    };
    app.preferences().open = true;
    app.preferences().page = ui::PreferencesPage::Plugins;
    frame(3);

    // Both buttons are found in this one recording, so their places must not shift after the first
    // click.
    const editors::PaintRecording rec = record();
    EXPECT_TRUE(painted(rec, "Third-party plugins are disabled for this session."));
    EXPECT_FALSE(painted(rec, "Restart Orvella to apply."));
    EXPECT_FALSE(app.prefs().disable_plugins) << "the box stays unticked";
    for (const char* button : { "Scan for new plugins", "Rescan everything" }) {
        const auto at = painted(rec, button);
        // The buttons must still be drawn; it is clicking them that must do nothing. An ASSERT,
        // because the position is dereferenced next.
        ASSERT_TRUE(at) << button;
        click(at->center());
        EXPECT_EQ(scans, 0) << button;
        EXPECT_FALSE(app.plugin_scan()) << button;
    }
    EXPECT_FALSE(app.prefs().disable_plugins);
    // Read afresh from the disk: the switch for this session must not have been saved as a
    // setting.
    EXPECT_FALSE(ui::PreferencesFile(*env_.preferences_file).load().ui.disable_plugins) << "the stored setting";
}

// The window's progress cell follows a scan running on its own thread and
// is marked finished only once the result is in.
TEST(PluginScanStart, TheWindowSeesTheShareDoneAndTheEnd) {
    // Stands in for the scan: the test decides when the result arrives by setting the promise.
    std::promise<plugins::Database> result;
    auto progress = std::make_shared<plugins::ScanProgress>();
    auto shown = std::make_shared<ui::PluginScanProgress>();
    auto watch = watch_plugin_scan(plugins::ScanHandle(result.get_future()), progress, shown,
                                   std::chrono::milliseconds(1));
    // Looks up to 5000 times with a pause of a millisecond, so a condition that never comes true
    // fails after some five seconds instead of hanging. The inner block gives up the lock before
    // the pause, or the watcher could hardly write.
    const auto seen = [&](auto done) {
        for (int i = 0; i < 5000; ++i) {
            {
                const std::lock_guard lock(shown->lock);
                if (done(*shown))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    // The total is set before it is declared known, and the count comes last. One file of four
    // gives 0.25, which a float holds exactly, so comparing with == is sound.
    progress->files_total = 4;
    progress->total_known = true;
    progress->files_done = 1;
    EXPECT_TRUE(seen([](const ui::PluginScanProgress& p) { return p.fraction == 0.25f; }));
    {
        // Held only within these braces, because `seen` takes the same lock again below.
        const std::lock_guard lock(shown->lock);
        EXPECT_FALSE(shown->finished) << "the scan has not given its result";
    }
    // All four files are done now, but that alone must not end the scan; only the result set below
    // does.
    progress->files_done = 4;
    plugins::Database database;
    database.files.emplace("/p/a.clap", plugins::FileEntry{});
    result.set_value(std::move(database));
    // Both conditions are checked in one look under the lock, so the finished mark and the full
    // share must be there together.
    EXPECT_TRUE(seen([](const ui::PluginScanProgress& p) { return p.finished && p.fraction == 1.0f; }));
}

// Dropping the handle while the scan runs returns at once; nothing waits for
// the scan, and a result arriving afterwards touches nothing.
TEST(PluginScanStart, DroppingTheWatchDoesNotWaitForTheScan) {
    std::promise<plugins::Database> result;
    auto shown = std::make_shared<ui::PluginScanProgress>();
    // With an hour between looks, a reset that waited for the next one would hang the test; one
    // that waited for the result would never return, as it is set only afterwards.
    auto watch = watch_plugin_scan(plugins::ScanHandle(result.get_future()), std::make_shared<plugins::ScanProgress>(),
                                   shown, std::chrono::hours(1));
    watch.reset();
    result.set_value(plugins::Database{});
    // The test holds its own share of the cell, so it can still be read after the watch is gone.
    const std::lock_guard lock(shown->lock);
    EXPECT_FALSE(shown->finished);
}

TEST(PluginScanStart, ProgramAndDatabaseNeverComeFromSharedPlaces) {
    struct Case {
        const char* name;
        OptionalFolder cache_file;
        // Either a folder or the failure to get one; the first row has a usable one too, which
        // shows that a known cache folder takes precedence.
        Result<fs::path> scratch;
        std::string database; // "error ..." for a failure
    };
    const Case cases[] = {
        { "cache folder known", fs::path("/c/orvella/plugins.json"), fs::path("/tmp/orvella/7"),
          "/c/orvella/plugins.json" },
        { "no cache folder: the private scratch folder", std::nullopt, fs::path("/tmp/orvella/7"),
          "/tmp/orvella/7/orvella-plugins.json" },
        { "no cache folder and a planted scratch folder", std::nullopt, fail("/tmp/orvella is a symbolic link"),
          "error /tmp/orvella is a symbolic link" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto database = scan_database_file(c.cache_file, [&] { return c.scratch; });
        // A failure is spelled as "error " and its message, so a single column covers both
        // outcomes. In the last row the failure must come through unchanged, not be replaced by
        // some other folder.
        EXPECT_EQ(database ? database->string() : "error " + database.error().message, c.database);
    }
    // A known path comes back as it is; without one the result is an error, not a guess at a
    // program name.
    EXPECT_EQ(scan_program(fs::path("/usr/bin/orvella")).value(), fs::path("/usr/bin/orvella"));
    const auto unknown = scan_program(std::nullopt);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().message, "cannot find the orvella executable");
}

} // namespace
} // namespace orvella::app
