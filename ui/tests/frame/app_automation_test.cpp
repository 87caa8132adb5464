// The automation through the real App in a window on a private X server:
// the picture run counts its frames, runs its action and closes after its
// picture; the recording writes its frames on the App's clock with the
// scripted pointer painted, and ends the program when its time is over; an
// effect window's picture ends the program with the outcome of its writing;
// the drum machine's picture is written once its editors have counted sixty.
#include "support/app_rig.hpp"
#include "support/drum_shot_run.hpp"

#include "orvella/editors/window/window_loop.hpp"
#include "orvella/testing/log_capture.hpp"
#include "orvella/ui/frame/run_window.hpp"
#include "orvella/ui/frame/window_frame_host.hpp"
#include "orvella/ui/keys/ui_shared.hpp"

#include "support/fake_environment.hpp"
#include "support/painted_text.hpp"
#include "support/scoped_env.hpp"
#include "support/test_window.hpp"
#include "support/window_on_x11_kept.hpp"

#include "effect_windows/drums/drum_shot.hpp"
#include "effect_windows/editor_card.hpp"
#include "effect_windows/editor_sizes.hpp"
#include "effect_windows/effect_shot.hpp"
#include "orvella/editors/effects/effect_editor.hpp"
#include "orvella/editors/window/secondary_windows.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;

using test::environment_of;
using test::file_bytes;

/** The App's frames as the program's loop runs them, the App kept outside
    so the test reads it. */
class Frames final : public editors::FrameworkApp {
public:
    // Keeps references to the App and to the session's window, so it has to be destroyed before
    // both. The main window's id is noted once, and raw_input_hook uses it to tell the App whether
    // events belong to the main window or to another one.
    Frames(App& app, editors::WindowSession& session)
        : app_(app), host_(session.window(), session.ui()), main_(session.window().host_window_id()) {}
    void raw_input_hook(std::uint64_t window, bool focused, std::vector<editors::InputEvent>& events) override {
        app_.raw_input_hook(window, focused, events, window == main_);
    }
    void logic(editors::Ui& ui, editors::NativeWindow& window) override { app_.logic(ui, window); }
    void ui(editors::Ui& ui, editors::NativeWindow& window) override {
        // The shared state is lent anew in every frame before the App draws. The Rig clears it
        // once the App is gone, because it refers to the App's own data.
        lend_ui_shared({ app_.shared(), [] {} });
        app_.ui(ui, window, host_);
        // Runs inside the App's frame but after it, so what the test draws here belongs to the
        // same frame, and whatever it asks for comes too late for the App's own work in that
        // frame.
        if (after_app)
            after_app(ui);
    }

    /** What the test draws in the main window's frame after the App. */
    std::function<void(editors::Ui&)> after_app{};

private:
    App& app_;
    WindowFrameHost host_;
    std::uint64_t main_;
};

// Holds the private X server, the App and its window. The server is declared first so that it is
// destroyed last, after the window that is connected to it.
struct Rig {
    editors::testing::XServer server{};
    test::AppRig rig{};
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<App> app{};
    std::optional<Frames> frames{};
    // The App's clock shows this value and moves only when a test writes to it. The clock's lambda
    // holds its own share of the pointer, so it stays valid however long the App keeps it.
    std::shared_ptr<FrameClock::time_point> now = std::make_shared<FrameClock::time_point>(900h);
    // Takes the status the App wants to exit with, in place of ending the test's process. Unset
    // means that it has not asked to end.
    std::optional<int> exited{};

    // May be called again on the same rig: the old App is taken down first, and the new one counts
    // its frames from the start. The order is fixed, as Frames refers to the App and the session,
    // and the App uses the window. False means that no window could be opened.
    bool open(std::map<std::string, std::string> env, UiPrefs prefs = {}, editors::Vec2 size = { 1000, 640 }) {
        frames.reset();
        app.reset();
        session.reset();
        clear_ui_shared();
        session = test::open_test_window(size);
        if (!session)
            return false;
        // The stored window size is made equal to the real one, so the App has no other size to
        // restore and the pictures keep the size the test asked for.
        prefs.window = WindowState{ { size.x, size.y }, std::nullopt, false };
        // The release notes of this version were seen: they open no card of their own.
        if (!prefs.seen_version)
            prefs.seen_version = std::string(k_program_version);
        // Has to be set before rig.make(), which builds the App from it. The variables come from
        // the given map, so a test's settings reach the App without changing the process's
        // environment.
        rig.adjust = [this, env = std::move(env), prefs](AppStart& start) {
            start.prefs = prefs;
            start.environment.plugins_allowed = false;
            start.environment_variable = environment_of(env);
            start.clock = [now = now] { return *now; };
            start.exit_process = [this](int status) { exited = status; };
        };
        app.emplace(rig.make());
        frames.emplace(*app, *session);
        return true;
    }
    // The same order as in open(), written out so that the shared state is cleared after the App
    // has gone and before the rest of the rig follows.
    ~Rig() {
        frames.reset();
        app.reset();
        session.reset();
        clear_ui_shared();
    }
    void frame() { session->frame(*frames); }
    /** Frames until the window is asked to close; how many ran (0: never in `limit`). */
    int frames_until_closed(int limit) {
        // Counts from 1, which leaves 0 free to mean that the window was never asked to close.
        for (int i = 1; i <= limit; ++i) {
            frame();
            if (session->window().close_requested())
                return i;
        }
        return 0;
    }
};

TEST(AppAutomation, APictureRunWritesItsPictureAtItsFrameAndClosesWithoutAsking) {
    struct Case {
        const char* frame; // null: unset
        int picture_at;
    };
    // A leading plus sign is accepted, so "+30" is frame 30. An unset variable and the negative
    // "-5" both give the default of 60.
    for (const Case c : { Case{ "+30", 30 }, Case{ nullptr, 60 }, Case{ "-5", 60 } }) {
        SCOPED_TRACE(c.frame != nullptr ? c.frame : "unset");
        Rig t;
        if (!t.server.running())
            GTEST_SKIP() << "no private X server: " << t.server.error();
        const auto path = t.rig.dir.path() / "shot.ppm";
        std::map<std::string, std::string> env{ { "ORVELLA_SCREENSHOT", path.string() } };
        if (c.frame != nullptr)
            env["ORVELLA_SCREENSHOT_FRAME"] = c.frame;
        ASSERT_TRUE(t.open(env));
        test::touch(*t.app->document()); // unsaved changes ask nothing
        // Draws exactly up to the frame that asks for the picture. With "+30" there is no file
        // after 30 frames; the 31st receives the pixels, writes them and asks to close.
        for (int i = 0; i < c.picture_at; ++i)
            t.frame();
        EXPECT_FALSE(std::filesystem::exists(path)) << "asked at the end of its frame, delivered with the next";
        EXPECT_FALSE(t.session->window().close_requested());
        t.frame();
        EXPECT_TRUE(t.session->window().close_requested()) << "closed once the picture is written";
        EXPECT_FALSE(t.app->pending_request()) << "without the unsaved-changes dialog";
        const std::string bytes = file_bytes(path);
        const std::string header = "P6\n1000 640\n255\n";
        // The 16 bytes of the header and three bytes for each pixel: 16 + 1000 × 640 × 3 =
        // 1,920,016. A size that differs by one byte fails.
        ASSERT_EQ(bytes.size(), header.size() + 1000u * 640u * 3u);
        EXPECT_EQ(bytes.substr(0, header.size()), header);
        EXPECT_FALSE(t.app->picture_failed());
    }
}

TEST(AppAutomation, ThePictureRunsActionRunsInItsFrameAndAnUnknownOneRunsNothing) {
    Rig t;
    if (!t.server.running())
        GTEST_SKIP() << "no private X server: " << t.server.error();
    const auto path = (t.rig.dir.path() / "shot.ppm").string();
    ASSERT_TRUE(t.open({ { "ORVELLA_SCREENSHOT", path }, { "ORVELLA_SCREENSHOT_ACTION", "Export" } }));
    // The action's frame counts from zero and is 5 by default, so five frames pass without it and
    // the sixth runs it. In the same way "+2" below means the third frame.
    for (int i = 0; i < 5; ++i)
        t.frame();
    EXPECT_FALSE(t.app->windows().export_open);
    t.frame();
    EXPECT_TRUE(t.app->windows().export_open) << "in the sixth frame";

    ASSERT_TRUE(t.open({ { "ORVELLA_SCREENSHOT", path },
                         { "ORVELLA_SCREENSHOT_ACTION", "About" },
                         { "ORVELLA_SCREENSHOT_ACTION_FRAME", "+2" } }));
    t.frame();
    t.frame();
    EXPECT_FALSE(t.app->windows().show_about);
    t.frame();
    EXPECT_TRUE(t.app->windows().show_about) << "in the third frame";

    ASSERT_TRUE(t.open({ { "ORVELLA_SCREENSHOT", path }, { "ORVELLA_SCREENSHOT_ACTION", "export" } }));
    // Eight frames go well past the sixth, in which a known action would have run.
    for (int i = 0; i < 8; ++i)
        t.frame();
    EXPECT_FALSE(t.app->windows().export_open) << "identifiers match exactly";
}

TEST(AppAutomation, InWindowModeThePictureIsTheTopmostCardAloneAndOtherWindowsFloatInside) {
    Rig t;
    if (!t.server.running())
        GTEST_SKIP() << "no private X server: " << t.server.error();
    const auto path = t.rig.dir.path() / "card.ppm";
    UiPrefs prefs;
    // A detached pane normally has a native window of its own. Here it must be drawn inside the
    // main window instead, so the test looks for the missing native window and for the ImGui
    // window that takes its place.
    prefs.detached = { Pane::Markers };
    prefs.check_updates = false; // no consent question over the picture
    ASSERT_TRUE(t.open({ { "ORVELLA_SCREENSHOT", path.string() },
                         { "ORVELLA_SCREENSHOT_WINDOW", "" },
                         { "ORVELLA_SCREENSHOT_ACTION", "About" },
                         { "ORVELLA_SCREENSHOT_FRAME", "10" } },
                       prefs));
    for (int i = 0; i < 10; ++i)
        t.frame();
    EXPECT_EQ(t.session->secondary_windows().native_window("pane-window-Markers"), nullptr);
    ImGuiWindow* floating = nullptr;
    ImGuiWindow* card = nullptr;
    // ImGui keeps windows in this list after they are no longer drawn, so Active tells those of
    // the current frame. The pane's name is searched for as a part, since a title may stand before
    // the "###"; the card's name has to match whole.
    for (ImGuiWindow* w : t.session->ui().context()->Windows) {
        if (std::strstr(w->Name, "###secondary-pane-window-Markers") != nullptr && w->Active)
            floating = w;
        if (std::strcmp(w->Name, "###dialog/about") == 0 && w->Active)
            card = w;
    }
    EXPECT_NE(floating, nullptr) << "the pane's window floats inside the main one";
    ASSERT_NE(card, nullptr);
    t.frame();
    ASSERT_TRUE(t.session->window().close_requested());
    const std::string bytes = file_bytes(path);
    // Both edges are rounded first and then subtracted, which can differ from rounding the size. A
    // card at 100.4 that is 200.2 wide runs from 100 to 301 and gives 201 pixels, not 200. The
    // picture must be cut the same way for the header to match.
    const int width = static_cast<int>(std::round(card->Pos.x + card->Size.x)) - static_cast<int>(std::round(card->Pos.x));
    const int height = static_cast<int>(std::round(card->Pos.y + card->Size.y)) - static_cast<int>(std::round(card->Pos.y));
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    ASSERT_GT(bytes.size(), header.size());
    EXPECT_EQ(bytes.substr(0, header.size()), header) << "the About card alone";
    EXPECT_EQ(bytes.size(), header.size() + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
}

TEST(AppAutomation, APictureOfWhatsNewIsItsCardWithBothSections) {
    Rig t;
    if (!t.server.running())
        GTEST_SKIP() << "no private X server: " << t.server.error();
    const auto path = t.rig.dir.path() / "whats-new.ppm";
    UiPrefs prefs;
    prefs.check_updates = false;
    ASSERT_TRUE(t.open({ { "ORVELLA_SCREENSHOT", path.string() },
                         { "ORVELLA_SCREENSHOT_WINDOW", "" },
                         { "ORVELLA_SCREENSHOT_ACTION", "WhatsNew" },
                         { "ORVELLA_SCREENSHOT_FRAME", "10" } },
                       prefs));
    // After five frames the card is still closed, so it is the action of the sixth frame that
    // opens it and not the start of a new version, which open() marks as seen.
    for (int i = 0; i < 5; ++i)
        t.frame();
    EXPECT_FALSE(t.app->windows().whats_new_open);
    editors::PaintRecording painted;
    // Records the five frames in which the card opens and is drawn. The recording is taken off
    // again before the next step, because the Ui holds only a pointer to it.
    t.session->ui().set_recording(&painted);
    for (int i = 0; i < 5; ++i)
        t.frame();
    t.session->ui().set_recording(nullptr);
    EXPECT_TRUE(t.app->windows().whats_new_open);
    EXPECT_NE(test::painted_text(painted, "Version 0.2.0"), nullptr);
    EXPECT_NE(test::painted_text(painted, "Version 0.1.0"), nullptr);
    ImGuiWindow* card = nullptr;
    for (ImGuiWindow* w : t.session->ui().context()->Windows)
        if (std::strcmp(w->Name, "###dialog/whats-new") == 0 && w->Active)
            card = w;
    ASSERT_NE(card, nullptr);
    t.frame();
    ASSERT_TRUE(t.session->window().close_requested());
    const std::string bytes = file_bytes(path);
    const int width = static_cast<int>(std::round(card->Pos.x + card->Size.x)) - static_cast<int>(std::round(card->Pos.x));
    const int height = static_cast<int>(std::round(card->Pos.y + card->Size.y)) - static_cast<int>(std::round(card->Pos.y));
    EXPECT_EQ(width, 520);
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    ASSERT_GT(bytes.size(), header.size());
    EXPECT_EQ(bytes.substr(0, header.size()), header) << "the card alone";
}

TEST(AppAutomation, APictureThatCannotBeWrittenIsLoggedClosesTheWindowAndFailsTheRun) {
    const test::WindowOnX11Kept on_x11;
    Rig t;
    if (!t.server.running())
        GTEST_SKIP() << "no private X server: " << t.server.error();
    // The folder does not exist and must not be created for the picture, which is checked at the
    // end of this part.
    const auto path = t.rig.dir.path() / "missing" / "shot.ppm";
    log::testing::LogCapture log("ui");
    ASSERT_TRUE(t.open({ { "ORVELLA_SCREENSHOT", path.string() }, { "ORVELLA_SCREENSHOT_FRAME", "3" } }));
    // Asked for in frame 3, tried and failed in frame 4. The window closes all the same, so a run
    // that cannot write its picture does not stay open.
    EXPECT_EQ(t.frames_until_closed(10), 4);
    EXPECT_TRUE(log.contains("cannot write screenshot " + path.string() + ": No such file or directory"));
    EXPECT_TRUE(t.app->picture_failed());
    EXPECT_FALSE(std::filesystem::exists(path.parent_path()));

    // The whole run: the window opens, closes after the picture, and the run
    // fails when the picture was not written.
    t.frames.reset();
    t.session.reset();
    // Set in the process's own environment, not in the map given to the App. The header expected
    // below shows that the window took this size.
    setenv("ORVELLA_WINDOW_SIZE", "1280x800", 1);
    const auto good = t.rig.dir.path() / "good.ppm";
    for (const auto& [file, written] : { std::pair{ good, true }, std::pair{ path, false } }) {
        SCOPED_TRACE(file.string());
        AppStart start;
        start.environment_variable = environment_of({ { "ORVELLA_SCREENSHOT", file.string() }, { "ORVELLA_SCREENSHOT_FRAME", "5" } });
        const auto ran = run_window(App::create(std::move(start)));
        EXPECT_EQ(ran.ok(), written);
        if (written) {
            // "P6", the size and the depth with their line ends are 3 + 9 + 4 = 16 characters.
            EXPECT_EQ(file_bytes(file).substr(0, 16), "P6\n1280 800\n255\n");
        }
    }
    // Removed again so that windows opened by later tests in this process do not take the size.
    unsetenv("ORVELLA_WINDOW_SIZE");
}

TEST(AppAutomation, TheRecordingWritesItsFramesOnItsClockWithTheScriptedPointerAndEndsTheProgram) {
    Rig t;
    if (!t.server.running())
        GTEST_SKIP() << "no private X server: " << t.server.error();
    const auto path = t.rig.dir.path() / "rec.ppm";
    const auto script = t.rig.dir.path() / "script.json";
    std::ofstream(script) << R"([{"t": 0, "to": [50, 60]}, {"t": 0.1, "action": "About"}])";
    // A fifth field, "x", follows the rectangle's four numbers; it is passed over and the
    // recording still uses 10, 20, 300 and 200.
    ASSERT_TRUE(t.open({ { "ORVELLA_RECORD", path.string() },
                         { "ORVELLA_RECORD_SCRIPT", script.string() },
                         { "ORVELLA_RECORD_RECT", "10,20,300,200,x" },
                         { "ORVELLA_RECORD_AFTER", "0" },
                         { "ORVELLA_RECORD_SECONDS", "0.3" },
                         { "ORVELLA_RECORD_FPS", "10" } }));
    ASSERT_TRUE(t.app->recording_plan());
    EXPECT_TRUE(t.app->recording_plan()->scripted);
    const FrameClock::time_point start = *t.now;
    int frames = 0;
    // Each round moves the clock 50 ms, so round k is drawn at 50 × k ms. At 10 frames per second
    // the recording takes those at 0, 100, 200 and 300 ms. Round 7, at 350 ms, is the first one
    // past 0.3 s and ends the run, which leaves `frames` at 8. The limit of 50 only keeps a run
    // that never ends from hanging the test.
    for (; frames < 50 && !t.exited; ++frames) {
        *t.now = start + std::chrono::milliseconds(50 * frames);
        t.frame();
        EXPECT_TRUE(t.session->window().take_due_frame()) << "frames follow each other at once";
    }
    ASSERT_EQ(t.exited, 0) << "the program ends once the time is over";
    EXPECT_EQ(frames, 8) << "the first frame drawn after 0.3 s ends it";
    EXPECT_TRUE(t.app->windows().show_about) << "the script's action ran";

    const std::string bytes = file_bytes(path);
    const std::string header = "P6\n300 200\n255\n";
    // The file holds whole PPM pictures one after another, each with its own header: 15 + 300 ×
    // 200 × 3 = 180,015 bytes. Dividing the file's size by this gives the number of recorded
    // frames, and a remainder means that one was cut short.
    const std::size_t frame_size = header.size() + 300u * 200u * 3u;
    ASSERT_EQ(bytes.size() % frame_size, 0u);
    EXPECT_EQ(bytes.size() / frame_size, 4u) << "floor(0.3 × 10) + 1 frames";
    EXPECT_EQ(bytes.substr(0, header.size()), header) << "the four numbers of the rectangle";
    // The scripted pointer's arrow at (50, 60), 40 by 40 into the rectangle.
    const std::size_t last = bytes.size() - frame_size + header.size();
    const auto pixel = [&](int x, int y) {
        const std::size_t at = last + (static_cast<std::size_t>(y) * 300 + static_cast<std::size_t>(x)) * 3;
        return std::array<int, 3>{ static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]),
                                   static_cast<unsigned char>(bytes[at + 2]) };
    };
    // The rectangle starts at (10, 20), so the pointer's tip at (50, 60) is at (40, 40) in the
    // picture. The first sample is 2 right of the tip and 10 below it, inside the arrow; the
    // second is 20 to the right, outside it.
    EXPECT_EQ(pixel(42, 50), (std::array<int, 3>{ 255, 255, 255 })) << "the white arrow";
    EXPECT_NE(pixel(60, 50), (std::array<int, 3>{ 255, 255, 255 })) << "beside it, the window";
}

// The effect windows' picture through the App: the test plays the effect
// editing area (choosing the window) and the insert window (an embedded
// window of the "eq" editor at its opening size that asks for its picture).
TEST(AppAutomation, AnEffectWindowsPictureIsItsAreaAndEndsTheProgramWithItsOutcome) {
    struct Case {
        const char* what;
        bool writable;
        int status;
    };
    for (const Case c : { Case{ "written", true, 0 }, Case{ "into a missing folder", false, 1 } }) {
        SCOPED_TRACE(c.what);
        Rig t;
        if (!t.server.running())
            GTEST_SKIP() << "no private X server: " << t.server.error();
        const auto path = c.writable ? t.rig.dir.path() / "eq.ppm" : t.rig.dir.path() / "missing" / "eq.ppm";
        // Set in the process's environment, since the App here is given an empty map, and restored
        // at the end of each case.
        const test::ScopedEnv variable("ORVELLA_SCREENSHOT_EFFECT", path.string());
        log::testing::LogCapture log("ui");
        UiPrefs prefs;
        prefs.check_updates = false; // no consent question over the window
        ASSERT_TRUE(t.open({}, prefs, { 1240, 980 }));
        Document& doc = *t.app->document();
        std::uint64_t track = 0;
        std::uint64_t insert = 0;
        // An insert that could not be added becomes id 0, which the check after the edit turns
        // into a failure before the id is used.
        doc.history.edit("Eq", std::nullopt, [&](Project& p) {
            track = p.add_track("Vox");
            insert = p.add_insert(ChainOwner::track(track), "eq", {}).value_or(0);
        });
        ASSERT_NE(insert, 0u);

        constexpr std::uint64_t k_window = 4242;
        t.session->secondary_windows().set_embedded(true);
        // The target is kept outside the rig, so it is cleared before each run and again after the
        // loop. Otherwise the second case would begin with the window chosen by the first.
        record_effect_picture_target({});
        editors::EditorState state;
        std::optional<editors::Rect> asked_with;
        t.frames->after_app = [&](editors::Ui& ui) {
            // Window 0 means that none has been chosen yet. The target is recorded once, with the
            // frame it was chosen in, and not renewed in later frames.
            if (effect_picture_target().window == 0)
                record_effect_picture_target({ k_window, ui.context()->FrameCount });
            editors::SecondaryWindowDescription description;
            description.title = "EQ";
            description.inner_size = preferred_editor_size("eq");
            editors::secondary_window(ui, "insert-editor-eq", description, [&](editors::SecondaryFrame& frame) {
                if (auto host = InsertParamHost::of(doc, ChainOwner::track(track), insert))
                    editors::effect_editor(frame.ui(), *host, {}, state);
                screenshot_effect_window(frame.ui(), k_window, frame.area());
                // Keeps the area as it was in the frame of the request. The picture's size is
                // compared with this one, not with where the window may be later.
                if (effect_screenshot_requested())
                    asked_with = frame.area();
            });
        };
        int frames = 0;
        // Ends with the exit status, or after 300 frames if it never comes; the check of the
        // status then fails instead of the test hanging.
        for (; frames < 300 && !t.exited; ++frames)
            t.frame();
        record_effect_picture_target({});
        // The status follows the writing of the file: 0 once it is written, 1 when the folder is
        // missing.
        ASSERT_EQ(t.exited, c.status);
        EXPECT_EQ(frames, k_effect_shot_delay_frames + 3)
            << "asked for after the App's frame end, pictured in the next frame, written when it arrives";
        ASSERT_TRUE(asked_with);
        if (!c.writable) {
            EXPECT_EQ(log.count(log::Level::Error,
                                "cannot write screenshot " + path.string() + ": No such file or directory"),
                      1);
            EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
            continue;
        }
        EXPECT_TRUE(log.lines().empty());
        const float scale = t.session->ui().context()->IO.DisplayFramebufferScale.x;
        // Turns points into pixels and rounds each edge by itself; width and height are
        // differences of rounded edges, as in the card's picture.
        const auto edge = [scale](float v) { return static_cast<int>(std::round(v * scale)); };
        const int width = edge(asked_with->max.x) - edge(asked_with->min.x);
        const int height = edge(asked_with->max.y) - edge(asked_with->min.y);
        // The content of the window opened at the eq's size, whole inside
        // the main window: nothing of it is cut.
        const editors::Vec2 inner = preferred_editor_size("eq");
        EXPECT_GT(width, 0);
        EXPECT_LE(static_cast<float>(width), inner.x * scale);
        EXPECT_LE(static_cast<float>(height), inner.y * scale);
        EXPECT_GT(asked_with->min.x, 0.0f);
        EXPECT_LT(asked_with->max.x, 1240.0f);
        EXPECT_LT(asked_with->max.y, 980.0f);
        const std::string bytes = file_bytes(path);
        const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        ASSERT_EQ(bytes.size(), header.size() + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        EXPECT_EQ(bytes.substr(0, header.size()), header);
        std::set<std::string> colours;
        // Stops as soon as two different colours are found, so in a drawn editor only a few pixels
        // are read. An area of one colour is read to its end and fails.
        for (std::size_t at = header.size(); at < bytes.size() && colours.size() < 2; at += 3)
            colours.insert(bytes.substr(at, 3));
        EXPECT_EQ(colours.size(), 2u) << "the editor is drawn, not an empty area";
    }
}

// The drum machine's picture through the App: the run adds its drum track,
// opens the editor, and writes the editor with its margin once the editors'
// count reaches sixty. The count is the thread's and never goes back by
// itself; the run puts it back at its end for the next run in this process.
TEST(AppAutomation, ADrumPictureRunWritesTheEditorWithItsMarginOnTheSixtiethCount) {
    Rig t;
    if (!t.server.running())
        GTEST_SKIP() << "no private X server: " << t.server.error();
    const auto path = t.rig.dir.path() / "drums.ppm";
    // A capital P is no "pattern": the pad tab is pictured.
    const test::DrumShotRun run(path.string(), "Pattern", std::nullopt);
    // The frame computed below and the limits on the count hold only if counting starts at zero.
    ASSERT_EQ(drums::drum_shot_frames(), 0u) << "no drum editor counted before in this process";
    log::testing::LogCapture log("ui");
    UiPrefs prefs;
    prefs.check_updates = false; // no consent question over the window
    ASSERT_TRUE(t.open({ { "ORVELLA_SCREENSHOT_DRUMS", path.string() } }, prefs, { 1240, 980 }));

    // The frame of count 60 is recorded: the picture is of what it painted.
    editors::PaintRecording painted;
    std::optional<std::uint32_t> count_when_written;
    for (int i = 0; i < 300 && !std::filesystem::exists(path); ++i) {
        // The count goes up during the frame, so the frame that reaches 60 is the one that starts
        // at 59. Recording only that one keeps the shapes of other frames out of the comparison.
        const bool pictured = drums::drum_shot_frames() + 1 == drums::k_drum_shot_frame;
        if (pictured)
            t.session->ui().set_recording(&painted);
        t.frame();
        if (pictured)
            t.session->ui().set_recording(nullptr);
        if (std::filesystem::exists(path))
            count_when_written = drums::drum_shot_frames();
    }
    ASSERT_TRUE(count_when_written) << "no picture after " << drums::drum_shot_frames() << " counts";
    // Counts from 60 to 62 are accepted: the picture is asked for at 60 and written when its
    // pixels have arrived, while the editors go on counting.
    EXPECT_GE(*count_when_written, drums::k_drum_shot_frame);
    EXPECT_LE(*count_when_written, drums::k_drum_shot_frame + 2) << "written as soon as the next frame is pictured";
    EXPECT_TRUE(log.lines().empty());
    const Document& doc = *t.app->document();
    // The first undo step is labelled "Drums", so the run itself added the track through the
    // document's history.
    ASSERT_FALSE(doc.history.undo_stack.empty());
    EXPECT_EQ(doc.history.undo_stack.front().label, "Drums");

    // The pad tab, not the Pattern tab, was drawn on that frame.
    EXPECT_NE(test::painted_text(painted, "Sound"), nullptr);
    EXPECT_EQ(test::painted_text(painted, "Swing"), nullptr);

    // The editor is the pad grid's card down to the tab's last row; its
    // picture is 12 points wider on every side.
    const std::string bytes = file_bytes(path);
    std::istringstream header(bytes);
    std::string magic;
    std::size_t width = 0;
    std::size_t height = 0;
    int depth = 0;
    header >> magic >> width >> height >> depth;
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(depth, 255);
    // After the depth is read, the stream stands on the single line end that separates header and
    // pixels, so the pixels begin one byte later. For "P6", "1000 640" and "255" on three lines,
    // tellg() is 15 and the pixels start at 16.
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    ASSERT_EQ(bytes.size(), start + width * height * 3) << "every pixel of the crop, three bytes each";
    const float scale = t.session->ui().context()->IO.DisplayFramebufferScale.x;
    // The pad grid's card opens the editor and is as wide as it.
    const editors::Shape* grid = nullptr;
    // Several cards may share this fill and rounding, so the one whose top edge is highest is
    // taken.
    for (const editors::Shape& shape : painted)
        if (shape.kind == editors::Shape::Kind::Rect && shape.rounding == 10.0f && shape.fill == k_editor_card_fill &&
            (grid == nullptr || shape.rect.min.y < grid->rect.min.y))
            grid = &shape;
    ASSERT_NE(grid, nullptr);
    // Cuts fractions off and raises negative values to zero, so a margin that reaches past the
    // window's left edge ends at the edge. The right side is limited to the window's width in the
    // same way. At scale 1, a grid from x 20 to 1200 gives 1212 − 8 = 1204 pixels.
    const auto pixel = [scale](float points) { return static_cast<std::size_t>(std::max(points * scale, 0.0f)); };
    const std::size_t image_width = pixel(1240.0f);
    const std::size_t left = std::min(pixel(grid->rect.min.x - 12.0f), image_width);
    EXPECT_EQ(width, std::min(pixel(grid->rect.max.x + 12.0f), image_width) - left);
    // Only a lower limit, since the tab below the grid adds height that is not computed here. The
    // 24 points are the margin above and below, and the one pixel allows for fractions that were
    // cut off.
    EXPECT_GE(static_cast<float>(height), (grid->rect.height() + 24.0f) * scale - 1.0f)
        << "the grid, the tab strip and the tab below it";
    std::set<std::string> colours;
    for (std::size_t at = start; at < bytes.size() && colours.size() < 8; at += 3)
        colours.insert(bytes.substr(at, 3));
    EXPECT_GE(colours.size(), 8u) << "the editor is drawn, not an empty area";
}

} // namespace
} // namespace orvella::ui
