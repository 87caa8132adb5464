// An assistant's calls that wait for a job, through the window's control
// port as `orvella mcp --connect` makes them, with the real App drawing its
// frames in a window on a private X server: while the answer waits the
// window goes on drawing, takes a key and shows the job's progress, and the
// answer comes once the job has ended, saying how it ended.
#include "support/free_port.hpp"
#include "support/scoped_env.hpp"
#include "support/window_rig.hpp"

#include "orvella/core/project_file/project_save.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/ui/control/project_inspection.hpp"
#include "orvella/ui/control/window_bridge.hpp"
#include "orvella/ui/document/export_job.hpp"

#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint32_t k_rate = 48000;
/** Tracks playing one long source through a reverb each: a render of
    several seconds on any machine the tests run on. */
constexpr int k_tracks = 12;
constexpr std::size_t k_seconds = 150;

/** What the window did while one call waited for its answer. */
struct WhileWaiting {
    ToolResult<json> answer = json();
    /** Frames the App drew while no answer had come. */
    std::uint64_t frames = 0;
    /** Whether a frame painted the job's progress line. */
    bool progress_painted = false;
    /** Whether the progress moved between two looks. */
    bool progress_moved = false;
    /** Whether Alt+1, pressed while the answer waited, showed or hid the mixer. */
    bool key_taken = false;
};

struct JobsRig {
    orvella::testing::TempDir dir{};
    ScopedEnv home{ "HOME", (dir / "home").string() };
    ScopedEnv config{ "XDG_CONFIG_HOME", (dir / "config").string() };
    std::uint16_t port = free_port();
    fs::path song = dir / "song" / "Song.kesto";
    std::optional<WindowRig> t{};

    /** A saved project of `k_tracks` tracks "Drums 1".. on one long take. */
    JobsRig() {
        const fs::path take =
            write_tone(dir / "song" / "Media" / "take.wav", 2, k_rate, k_seconds * k_rate, 0.2f);
        Project p = Project::create("Song", k_rate);
        const std::uint64_t source = p.alloc_id();
        p.sources[source] = Source{ FilePath("Media/take.wav"), 2, k_rate, k_seconds * k_rate };
        for (int i = 1; i <= k_tracks; ++i) {
            const std::uint64_t track = p.add_track("Drums " + std::to_string(i));
            (void)p.add_audio_clip(track, source, 0);
            (void)p.add_insert(ChainOwner::track(track), "reverb", {});
        }
        EXPECT_TRUE(save_project_file(p, song));
        t.emplace(editors::Vec2{ 1280, 800 }, [this](AppRig& r) {
            r.rig.manual_loads = false;
            r.adjust = [this, &r](AppStart& start) {
                auto opened = Document::open(song, r.folders(), r.rig.env());
                EXPECT_TRUE(opened);
                if (opened)
                    start.document = std::make_shared<Document>(std::move(*opened));
            };
        });
    }
    WindowRig& w() { return *t; }
    Document& document() { return *w().app->document(); }

    /** Starts the port and draws until every file of the song is loaded.
        The loaders run beside whatever else the machine does: a fixed
        count of frames (it was 2000) measures how busy the machine is, so
        the limit only catches a load that never ends. */
    bool start() {
        w().frame(2);
        if (!w().app->restart_control_port(port).ok())
            return false;
        const auto loading = [&] {
            return document().media_pool->any_loading() || !document().pending_imports.empty();
        };
        for (int i = 0; i < 200'000 && loading(); ++i) {
            w().frame();
            std::this_thread::sleep_for(5ms);
        }
        return !loading();
    }

    /** One call through the port, drawing frames until it is answered, with
        Alt+1 pressed once while it waits. `progress` is the line the window
        shows for the job ("Rendering", "importing"). */
    WhileWaiting call(const std::string& tool, const json& args, std::string_view progress) {
        WhileWaiting seen;
        WindowBridge bridge(port, dir / "config" / "orvella" / "control-token");
        auto answer = std::async(std::launch::async, [&] { return bridge.call(tool, args); });
        // The pointer rests on the timeline, away from where the Export
        // window comes up: a card under the pointer takes the keys.
        w().pointer({ 640.0f, 150.0f });
        const bool mixer_before = w().app->pane_shown(Pane::Mixer);
        bool pressed = false;
        std::optional<float> first_fraction;
        const std::uint64_t first_frame = w().app->frame_number();
        // No deadline: the answer comes only while frames are drawn, so
        // giving up on it here would wait for it without drawing, for ever.
        // A job that never ends is the test runner's timeout.
        while (answer.wait_for(0ms) != std::future_status::ready) {
            const editors::PaintRecording rec = w().record();
            if (answer.wait_for(0ms) == std::future_status::ready)
                break;
            seen.frames = w().app->frame_number() - first_frame;
            for (const editors::Shape& shape : rec)
                if (shape.kind == editors::Shape::Kind::Text &&
                    shape.text.find(progress) != std::string::npos)
                    seen.progress_painted = true;
            if (const auto fraction = export_progress_text(document())) {
                if (!first_fraction)
                    first_fraction = fraction->first;
                else if (fraction->first > *first_fraction)
                    seen.progress_moved = true;
            }
            if (!pressed && seen.frames >= 3) {
                pressed = true;
                editors::InputEvent e;
                e.kind = editors::InputEvent::Kind::Key;
                e.key = editors::Key::Num1;
                e.modifiers.alt = true;
                for (const bool down : { true, false }) {
                    e.pressed = down;
                    w().push(e);
                }
            }
            if (pressed && !seen.key_taken && w().app->pane_shown(Pane::Mixer) != mixer_before)
                seen.key_taken = true;
            std::this_thread::sleep_for(10ms);
        }
        seen.answer = answer.get();
        return seen;
    }
};

std::string text_of(const ToolResult<json>& answer) {
    return answer ? answer->dump() : "error " + answer.error();
}

/** Checks what the window did while it waited for a job of several seconds. */
void expect_the_window_went_on(const WhileWaiting& seen) {
    // How many frames a job spans is the machine's speed, not the window's:
    // on a busy machine a short job ends within a few slow frames. What shows
    // the window went on is that it drew past the key pressed at the third
    // frame and took that key.
    EXPECT_GE(seen.frames, 4u) << "the window drew while the answer waited";
    EXPECT_TRUE(seen.key_taken) << "a key pressed meanwhile was taken";
    EXPECT_TRUE(seen.progress_painted) << "the job's progress was shown";
}

// The whole window stopped while an assistant's export ran: every picture
// the same, a key typed meanwhile lost, no progress shown.
TEST(AppAssistantJobs, AnExportAnswersOnceWrittenWhileTheWindowGoesOn) {
    JobsRig a;
    if (!a.w().ready())
        GTEST_SKIP() << a.w().error;
    ASSERT_TRUE(a.start());
    const fs::path mix = a.dir / "out" / "mix.wav";
    fs::create_directories(mix.parent_path());
    const WhileWaiting seen =
        a.call("export_mix", { { "path", mix.string() }, { "format", "wav16" } }, "Rendering");
    EXPECT_EQ(text_of(seen.answer), json({ { "file", mix.string() } }).dump());
    expect_the_window_went_on(seen);
    EXPECT_TRUE(seen.progress_moved) << "the progress bar moved";
    EXPECT_FALSE(a.document().export_job) << "answered once the job had ended";
    auto written = media::decode_file(mix);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_NEAR(static_cast<double>(written->frames) / written->sample_rate, k_seconds + 2.0, 0.1);

    // A second export while one runs is refused with the job's own words.
    WindowBridge bridge(a.port, a.dir / "config" / "orvella" / "control-token");
    auto first = std::async(std::launch::async, [&] {
        return bridge.call("export_mix", { { "path", mix.string() } });
    });
    while (!a.document().export_job && first.wait_for(0ms) != std::future_status::ready) {
        a.w().frame();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(a.document().export_job) << text_of(first.get());
    WindowBridge second_bridge(a.port, a.dir / "config" / "orvella" / "control-token");
    auto second = std::async(std::launch::async, [&] {
        return second_bridge.call("export_mix", { { "path", (a.dir / "b.wav").string() } });
    });
    while (second.wait_for(0ms) != std::future_status::ready) {
        a.w().frame();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(text_of(second.get()), "error an export is already running");
    // Cancelled in the Export window: the answer says it was not written.
    cancel_export(a.document());
    while (first.wait_for(0ms) != std::future_status::ready) {
        a.w().frame();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(text_of(first.get()), "error cancelled in the window before it ended");
    EXPECT_FALSE(fs::exists(a.dir / "b.wav"));
}

TEST(AppAssistantJobs, ConsolidateAndProcessClipsAnswerOnceTheirClipIsInPlace) {
    JobsRig a;
    if (!a.w().ready())
        GTEST_SKIP() << a.w().error;
    ASSERT_TRUE(a.start());
    const std::uint64_t drums = a.document().project().tracks.front()->id;
    const std::size_t steps = a.document().history.undo_stack.size();

    const WhileWaiting consolidated =
        a.call("consolidate",
               { { "track", drums }, { "start", 0.0 }, { "end", static_cast<double>(k_seconds) } },
               "Rendering");
    ASSERT_TRUE(consolidated.answer) << consolidated.answer.error();
    EXPECT_EQ((*consolidated.answer)["name"], "Drums 1 (consolidated)") << consolidated.answer->dump();
    expect_the_window_went_on(consolidated);
    EXPECT_EQ(a.document().history.undo_stack.size(), steps + 1)
        << "the clip is in place before the answer";
    const json after = inspect_project_json(a.document(), true);
    EXPECT_EQ(after["tracks"][0]["clips"].size(), 1u) << after["tracks"][0].dump();
    EXPECT_EQ(after["tracks"][0]["clips"][0]["name"], "Drums 1 (consolidated)");

    const WhileWaiting processed =
        a.call("process_clips", { { "track", drums }, { "process", "reverse" } }, "Rendering");
    EXPECT_EQ(text_of(processed.answer), "\"ok\"");
    expect_the_window_went_on(processed);
    EXPECT_EQ(a.document().history.undo_stack.size(), steps + 2);
    EXPECT_EQ(a.document().history.undo_stack.back().label, "Process clip");
}

TEST(AppAssistantJobs, AnImportOfALongFileAnswersItsTrackOnceItIsPlaced) {
    JobsRig a;
    if (!a.w().ready())
        GTEST_SKIP() << a.w().error;
    ASSERT_TRUE(a.start());
    // A FLAC file at another rate is decoded and resampled as it loads.
    const fs::path long_file = write_tone(a.dir / "in" / "Long.flac", 2, 44100, 600 * 44100);
    const std::size_t before = a.document().project().tracks.size();
    const WhileWaiting seen =
        a.call("import_audio", { { "paths", { long_file.string() } } }, "importing");
    ASSERT_TRUE(seen.answer) << seen.answer.error();
    ASSERT_EQ(seen.answer->size(), before + 1) << seen.answer->dump();
    expect_the_window_went_on(seen);
    EXPECT_EQ(seen.answer->back()["name"], "Long");
    EXPECT_EQ(seen.answer->back()["id"], a.document().project().tracks.back()->id);
    EXPECT_EQ(*seen.answer, inspect_project_json(a.document(), false)["tracks"]);
}

} // namespace
} // namespace orvella::ui::test
