// The real program in window mode: under a private X server it opens the
// window and ends when the window is closed; before any window it refuses a
// busy control port and a damaged project.
#include "orvella/core/whole_path.hpp"
#include "orvella/testing/planted_names.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/testing/working_folder.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/panes/opening_layout.hpp"
#include "orvella/ui/prefs/preferences_file.hpp"
#include "support/control_host.hpp"
#include "support/run_orvella.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class WindowMode : public ::testing::Test {
protected:
    std::vector<std::string> env(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> e{ "HOME=" + (root_ / "home").string(), "TMPDIR=" + root_.path().string(),
                                    "XDG_CONFIG_HOME=" + (root_ / "config").string(), "NO_COLOR=1" };
        testing::pass_sanitizer_options(e);
        e.insert(e.end(), extra.begin(), extra.end());
        return e;
    }
    /** The environment of a window on `server`. The OpenGL driver keeps
        caches for the process's life and is unloaded with the window; a
        sanitized program would report them as leaks of no module. The test
        program itself keeps the driver loaded instead. */
    std::vector<std::string> window_env(const editors::testing::XServer& server,
                                        std::vector<std::string> extra = {}) const {
        extra.push_back("DISPLAY=" + server.display());
        auto environment = env(extra);
        const auto asan = std::find_if(environment.begin(), environment.end(),
                                       [](const std::string& e) { return e.starts_with("ASAN_OPTIONS="); });
        if (asan != environment.end())
            *asan += ":detect_leaks=0";
        else
            environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        return environment;
    }
    fs::path project() const {
        const auto path = root_ / "song.kesto";
        auto document = ui::Document::create(Project::create("Song", 44100), path, ui::AppFolders{}, false);
        EXPECT_TRUE(document.save().ok());
        return path;
    }
    orvella::testing::TempDir root_;
};

TEST_F(WindowMode, OpensTheWindowAndEndsWhenItIsClosed) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    const auto profile = root_ / "profile";
    const auto song = project();
    // A device no back-end has: no stream opens, and the window opens anyway.
    ui::Preferences prefs;
    prefs.audio.output_device = "no-such-device";
    ASSERT_TRUE(ui::PreferencesFile(profile / "config/orvella/preferences.toml").save(prefs));

    bool closed = false;
    std::thread closer([&] { closed = editors::testing::close_window_of_class("orvella", 60000); });
    const auto environment = window_env(server);
    const auto run = testing::run_orvella({ "--profile", profile.string(), "--control", "0", song.string() },
                                          environment);
    closer.join();
    EXPECT_TRUE(closed) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    const std::regex starting(R"(\S+Z  INFO main orvella: Orvella starting version=0\.2\.0\n)");
    EXPECT_TRUE(std::regex_search(run.err, starting)) << run.err;
    const auto log = read_file(profile / "state/orvella/orvella.log");
    EXPECT_TRUE(std::regex_search(log, starting)) << log;
    EXPECT_NE(log.find("WARN main orvella_ui::host: cannot open audio stream: "), std::string::npos) << log;

    // The assistants' token is where an `mcp` server without the profile looks.
    const auto token = root_ / "config/orvella/control-token";
    EXPECT_TRUE(std::regex_match(read_file(token), std::regex("[0-9a-f]{32}")));
    struct stat info{};
    ASSERT_EQ(::stat(token.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(profile / "config/orvella/control-token"));
}

// The file the last run left open, given again on the command line in any
// form a user types it, opens in one tab: a relative path and the
// remembered full one opened it twice, and the next run remembered both.
TEST_F(WindowMode, TheRememberedTabAndTheSameFileOnTheCommandLineGiveOneTab) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    const fs::path folder = root_ / "music/song";
    const fs::path song = folder / "Song.kesto";
    fs::create_directories(folder);
    fs::create_directories(root_ / "music/other");
    auto document = ui::Document::create(Project::create("Song", 48000), song, ui::AppFolders{}, false);
    ASSERT_TRUE(document.save().ok());
    fs::create_directory_symlink(folder, root_ / "link");

    struct Case {
        const char* name;
        fs::path working;
        std::string given;
    };
    const Case cases[] = {
        { "absolute", root_.path(), song.string() },
        { "relative from its folder", folder, "Song.kesto" },
        { "relative from elsewhere", root_.path(), "music/song/Song.kesto" },
        { "through ..", root_ / "music/other", "../song/./Song.kesto" },
        { "through a link to its folder", root_.path(), "link/Song.kesto" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto profile = root_ / "profile";
        fs::remove_all(profile);
        ui::Preferences prefs;
        prefs.audio.output_device = "no-such-device";
        prefs.ui.tabs = { song };
        prefs.ui.tab = 0;
        const fs::path preferences = profile / "config/orvella/preferences.toml";
        ASSERT_TRUE(ui::PreferencesFile(preferences).save(prefs));

        bool closed = false;
        testing::RunResult run;
        {
            // The program starts in the folder the user typed in.
            const orvella::testing::WorkingFolder in(c.working);
            std::thread closer([&] { closed = editors::testing::close_window_of_class("orvella", 60000); });
            run = testing::run_orvella({ "--profile", profile.string(), c.given }, window_env(server));
            closer.join();
        }
        EXPECT_TRUE(closed) << run.err;
        ASSERT_EQ(run.status, 0) << run.err;
        // What the run remembers of its tabs: one, the file given.
        const auto remembered = ui::PreferencesFile(preferences).load().ui.tabs;
        std::string listed;
        for (const auto& tab : remembered)
            listed += tab.string() + "; ";
        ASSERT_EQ(remembered.size(), 1u) << listed;
        EXPECT_TRUE(remembered.front().is_absolute()) << remembered.front();
        EXPECT_TRUE(same_file(remembered.front(), song)) << remembered.front();
    }
}

/** A port nothing listens on right now. */
std::uint16_t free_port() {
    ui::test::ControlHost probe;
    return probe.port();
}

/** The threads of the control channel in process `pid`. */
int control_threads(int pid) {
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        const std::string name = read_file(task.path() / "comm");
        count += name.starts_with("control") ? 1 : 0;
    }
    return count;
}

// What any local process can send must leave the window serving: hostile
// lines before the token, a deep request with it, and a flood of idle
// connections. A saved layout whose containers hold each other opens the
// Classic arrangement instead of spinning before the window.
TEST_F(WindowMode, HostileLinesAndIdleConnectionsLeaveTheWindowServing) {
    using namespace std::chrono_literals;
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    const auto profile = root_ / "profile";
    ui::Preferences prefs;
    prefs.audio.output_device = "no-such-device";
    ui::LayoutTree cycle = ui::classic_layout_tree();
    for (auto& [id, tile] : cycle.tiles)
        if (auto* tabs = std::get_if<ui::TabsTile>(&tile); tabs && cycle.root) {
            tabs->children.push_back(*cycle.root);
            break;
        }
    prefs.ui.layout = ui::write_layout_json(cycle);
    ASSERT_TRUE(ui::PreferencesFile(profile / "config/orvella/preferences.toml").save(prefs));

    const auto environment = window_env(server);
    const auto port = free_port();
    testing::StartedOrvella window({ "--profile", profile.string(), "--control", std::to_string(port), project().string() },
                                   environment);
    ASSERT_GT(window.pid(), 0);
    const auto token_path = root_ / "config/orvella/control-token";
    for (int i = 0; i < 600 && read_file(token_path).size() != 32; ++i)
        std::this_thread::sleep_for(100ms);
    const std::string token = read_file(token_path);
    ASSERT_EQ(token.size(), 32u);
    const std::string good = R"({"token":")" + token + R"(","tool":"inspect_project"})" "\n";

    // The first answer waits for the window's first frame.
    ui::test::RawClient trusted(port);
    ASSERT_TRUE(trusted.send(good));
    std::optional<std::string> first;
    for (int i = 0; i < 6 && !first; ++i)
        first = trusted.line();
    ASSERT_TRUE(first.value_or("").starts_with(R"({"ok":{)")) << first.value_or("<none>");

    {
        ui::test::RawClient hostile(port);
        ASSERT_TRUE(hostile.send("1e400\n[1e400]\n{\"token\":1e400}\n"));
        for (const char* column : { "5", "6", "14" })
            EXPECT_EQ(hostile.line().value_or("<closed>"),
                      std::string(R"({"error":"bad request: number overflow parsing '1e400' at line 1 column )") + column
                          + "\"}");
        ASSERT_TRUE(hostile.send(R"({"token":")" + token + R"(","tool":"set_track","arguments":{"track":)"
                                 + std::string(400'000, '[') + std::string(400'000, ']') + "}}\n"));
        EXPECT_EQ(hostile.line().value_or("<closed>"),
                  R"({"error":"bad request: recursion limit exceeded at line 1 column 211"})");
        ASSERT_TRUE(hostile.send(good));
        EXPECT_TRUE(hostile.line().value_or("").starts_with(R"({"ok":{)"));
    }

    std::vector<std::unique_ptr<ui::test::RawClient>> flood;
    for (int i = 0; i < 300; ++i)
        flood.push_back(std::make_unique<ui::test::RawClient>(port));
    ASSERT_TRUE(trusted.send(good));
    EXPECT_TRUE(trusted.line().value_or("").starts_with(R"({"ok":{)")) << "answered during the flood";
    EXPECT_LE(control_threads(window.pid()), 20);
    std::this_thread::sleep_for(11s);
    EXPECT_LE(control_threads(window.pid()), 20);
    ASSERT_TRUE(trusted.send(good));
    EXPECT_TRUE(trusted.line().value_or("").starts_with(R"({"ok":{)"));

    EXPECT_TRUE(editors::testing::close_window_of_class("orvella", 60000));
    const auto run = window.wait();
    EXPECT_EQ(run.status, 0) << run.err;
    const auto log = read_file(profile / "state/orvella/orvella.log");
    EXPECT_NE(log.find("the saved pane layout is not used (containers hold each other); the window opens with the "
                       "Classic arrangement"),
              std::string::npos)
        << log;
    const std::string refusal = "control channel: 16 connections are waiting to show the token; new ones are closed";
    EXPECT_NE(log.find(refusal), std::string::npos) << log;
    EXPECT_EQ(log.find(refusal), log.rfind(refusal)) << "once per burst";
}

// A saved layout whose counter names tiles already there ended every start
// by SIGSEGV: wrapping a pane in tabs took an id in use and the walk went
// round for ever. It opens; one that breaks its own rules opens the Classic
// arrangement and says so once.
TEST_F(WindowMode, ASavedLayoutOpensOrGivesWayToTheClassicOneWithOneWarning) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    const auto classic_with = [](const std::function<void(ui::LayoutTree&)>& change) {
        ui::LayoutTree tree = ui::classic_layout_tree();
        change(tree);
        return ui::write_layout_json(tree);
    };
    const auto tabs = [](ui::LayoutTree& tree, ui::TileId id) -> ui::TabsTile& {
        return std::get<ui::TabsTile>(*ui::find_tile(tree, id));
    };
    struct Case {
        const char* name;
        std::string layout;
        std::string warning; ///< empty: none
    };
    const Case cases[] = {
        { "a counter naming tiles in use", classic_with([](ui::LayoutTree& t) { t.next_tile_id = 12; }), "" },
        { "a tile held twice", classic_with([&](ui::LayoutTree& t) { tabs(t, 12).children.push_back(3); }),
          "tile 3 is held twice" },
        { "a child missing", classic_with([&](ui::LayoutTree& t) { tabs(t, 12).children.push_back(99); }),
          "tile 99 is not in the tile map" },
        { "the root inside a container", classic_with([](ui::LayoutTree& t) { t.root = 10; }),
          "the Browser pane lies outside the root's tree" },
        { "containers holding each other", classic_with([&](ui::LayoutTree& t) { tabs(t, 9).children.push_back(13); }),
          "containers hold each other" },
    };
    int run_number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto profile = root_ / ("profile-" + std::to_string(++run_number));
        ui::Preferences prefs;
        prefs.audio.output_device = "no-such-device";
        prefs.ui.layout = c.layout;
        ASSERT_TRUE(ui::PreferencesFile(profile / "config/orvella/preferences.toml").save(prefs));
        const auto environment = window_env(
            server, { "ORVELLA_WINDOW_SIZE=1280x800", "ORVELLA_SCREENSHOT=" + (root_ / "shot.ppm").string() });
        const auto run = testing::run_orvella({ "--profile", profile.string() }, environment);
        EXPECT_EQ(run.status, 0) << run.err;
        const auto log = read_file(profile / "state/orvella/orvella.log");
        const std::string notice = "the saved pane layout is not used (";
        const auto first = log.find(notice);
        if (c.warning.empty()) {
            EXPECT_EQ(first, std::string::npos) << log;
            continue;
        }
        EXPECT_NE(log.find(notice + c.warning + "); the window opens with the Classic arrangement"), std::string::npos)
            << log;
        EXPECT_EQ(first, log.rfind(notice)) << "said once";
    }
}

TEST_F(WindowMode, APictureRunWritesTheWindowAndEndsTheProgramByItsOutcome) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    const auto shot = root_ / "shot.ppm";
    struct Case {
        const char* what;
        fs::path path;
        int status;
    };
    for (const Case& c : { Case{ "written", shot, 0 }, Case{ "not written", root_ / "missing" / "shot.ppm", 1 } }) {
        SCOPED_TRACE(c.what);
        const auto environment =
            window_env(server, { "ORVELLA_WINDOW_SIZE=1280x800", "ORVELLA_SCREENSHOT=" + c.path.string() });
        const auto run = testing::run_orvella({ "--profile", (root_ / "profile").string() }, environment);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 0) {
            const std::string bytes = read_file(c.path);
            const std::string header = "P6\n1280 800\n255\n";
            ASSERT_EQ(bytes.size(), header.size() + 1280u * 800u * 3u);
            EXPECT_EQ(bytes.substr(0, header.size()), header);
        } else {
            EXPECT_NE(run.err.find("cannot write screenshot " + c.path.string() + ": No such file or directory"),
                      std::string::npos)
                << run.err;
            EXPECT_FALSE(fs::exists(c.path.parent_path()));
        }
    }
}

// A log that was a pipe (its earlier copy a folder, so it stays one) held
// the start for good before any window opened. The window opens without a
// log file, and the pipe and folder are left as they are.
TEST_F(WindowMode, ALogThatIsAPipeOrAFolderLeavesTheWindowToStartWithoutIt) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    for (const auto kind : { orvella::testing::Planted::Fifo, orvella::testing::Planted::Folder }) {
        SCOPED_TRACE(orvella::testing::planted_name(kind));
        const auto profile = root_ / (kind == orvella::testing::Planted::Fifo ? "piped" : "foldered");
        const fs::path log = profile / "state/orvella/orvella.log";
        const orvella::testing::PlantedName planted(kind, log, root_ / "outside");
        fs::create_directories(profile / "state/orvella/orvella.log.1");
        std::ofstream(profile / "state/orvella/orvella.log.1/kept") << "kept";
        const auto shot = profile / "shot.ppm";
        const auto environment =
            window_env(server, { "ORVELLA_WINDOW_SIZE=640x400", "ORVELLA_SCREENSHOT=" + shot.string() });
        testing::RunResult run;
        ASSERT_TRUE(planted.ends_within(120.0, [&] { run = testing::run_orvella({ "--profile", profile.string() }, environment); }))
            << "the start waited on the log's reader";
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::exists(shot)) << run.err;
        EXPECT_TRUE(planted.left_as_planted());
    }
}

TEST_F(WindowMode, ARecordingRunEndsTheProgramWhenItsTimeIsOver) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    const auto recording = root_ / "rec.ppm";
    const auto environment = window_env(server, { "ORVELLA_WINDOW_SIZE=640x400", "ORVELLA_RECORD=" + recording.string(),
                                                  "ORVELLA_RECORD_AFTER=0", "ORVELLA_RECORD_SECONDS=4",
                                                  "ORVELLA_RECORD_FPS=2" });
    const auto run = testing::run_orvella({ "--profile", (root_ / "profile").string() }, environment);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string bytes = read_file(recording);
    const std::string header = "P6\n640 400\n255\n";
    const std::size_t frame = header.size() + 640u * 400u * 3u;
    // The time runs from the start: a window slow to open on a busy machine
    // records less, never more.
    ASSERT_GT(bytes.size(), 0u);
    ASSERT_EQ(bytes.size() % frame, 0u);
    EXPECT_LE(bytes.size() / frame, 9u) << "at most floor(4 × 2) + 1 frames";
    EXPECT_EQ(bytes.substr(0, header.size()), header);
}

// A recording cut short by a full disk ends the run as a failure naming the
// file, as a screenshot that cannot be written does: the full disk a link of
// the test's own to the device that is always full.
TEST_F(WindowMode, ARecordingCutShortByAFullDiskEndsWithItsNameAndAFailingStatus) {
    editors::testing::XServer server;
    if (!server.running())
        GTEST_SKIP() << "no private X server: " << server.error();
    const auto recording = root_ / "rec.ppm";
    fs::create_symlink("/dev/full", recording);
    const auto environment = window_env(server, { "ORVELLA_WINDOW_SIZE=640x400", "ORVELLA_RECORD=" + recording.string(),
                                                  "ORVELLA_RECORD_AFTER=0", "ORVELLA_RECORD_SECONDS=1",
                                                  "ORVELLA_RECORD_FPS=2" });
    const auto run = testing::run_orvella({ "--profile", (root_ / "profile").string() }, environment);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write recording " + recording.string() + ": No space left on device"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::is_symlink(recording));
}

TEST_F(WindowMode, RefusalsBeforeAnyWindow) {
    ui::test::ControlHost held;
    const auto bad = root_ / "bad.kesto";
    std::ofstream(bad) << "not a project";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string error_start;
    };
    const Case cases[] = {
        { "a busy control port", { "--control", std::to_string(held.port()) },
          "error: cannot listen on port " + std::to_string(held.port()) + ": Address already in use\n" },
        { "a damaged project", { bad.string() }, "error: cannot open " + bad.string() + ": not an Orvella project: " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No display at all: reaching the window would fail otherwise.
        const auto run = testing::run_orvella(c.args, env({ "ORVELLA_LOG=error" }));
        EXPECT_EQ(run.status, 1);
        // The audio libraries may write lines of their own before it.
        const auto at = run.err.find(c.error_start);
        ASSERT_NE(at, std::string::npos) << run.err;
        EXPECT_TRUE(at == 0 || run.err[at - 1] == '\n') << run.err;
        EXPECT_EQ(run.err.find("window system"), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace orvella::app
