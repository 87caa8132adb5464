// The timeline keeps the live playhead in view while the engine plays on the
// dummy back-end: page jumps as the playhead passes 95 % of the view, none
// while a gesture runs.

#include "engine_audio.hpp"

#include "orvella/editors_testing/harness.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/io/dummy_backend.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/timeline.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orvella::app {
namespace {

using namespace std::chrono_literals;

// The engine runs in real time on the back-end while this thread draws frames, so the test polls
// and judges the view after each frame instead of expecting jumps at fixed frames.
TEST(TimelineFollow, PlayheadOnTheDummyBackendTurnsPages) {
    Project project = Project::create("Follow", 48000);
    Track track;
    track.id = 1;
    project.tracks.emplace_back(std::move(track));
    auto document = std::make_shared<ui::Document>(
        ui::Document::create(std::move(project), std::nullopt, ui::AppFolders{}, false));
    engine::Engine* engine = document->engine->handle();
    ASSERT_NE(engine, nullptr);

    ui::TimelineView view = ui::TimelineView::create(document);
    // 760 px of clip area at 10 samples a pixel: 7600 samples, 158 ms.
    view.samples_per_pixel = 10.0;
    const double width = 7600.0;
    ui::TimelineSettings settings;
    editors::testing::Harness harness({ 1000, 600 });
    const editors::Rect pane{ { 0, 0 }, { 1000, 600 } };
    // One pass of the interface over the timeline. The playhead and scroll position read below are
    // those left by the latest call.
    auto frame = [&] { harness.frame([&](editors::Ui& ui) { ui::timeline_ui(view, ui, pane, settings); }); };

    io::DummyBackend backend;
    io::StreamConfig config;
    config.sample_rate = 48000;
    config.buffer_size = 256;
    // The project is handed over before the seek and the play command, so that playback starts at
    // 0 with the track in place.
    EngineCallbackSource source(*engine, [&] {
        engine->update_project(document->project(), std::nullopt, *document->media_pool);
        engine->seek(0);
        engine->send(engine::EngineCommand::play());
        engine->playing = true;
    });
    auto stream = backend.open(config, source);
    ASSERT_TRUE(stream) << stream.error().message();

    int jumps = 0;
    // Two jumps take about 0.3 s of playback; the limit just keeps a stalled engine from holding
    // the test.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (jumps < 2 && std::chrono::steady_clock::now() < deadline) {
        const double before = view.scroll_samples;
        frame();
        // Guards `width`: if the layout gave the clips other than 760 px, the figures below would
        // no longer fit.
        ASSERT_EQ(view.clip_area_width, 760.0f);
        const auto p = static_cast<double>(view.last_playhead);
        if (view.scroll_samples != before) {
            ++jumps;
            // A jump puts the playhead 5 % into the view, here 380 samples from its left edge. The
            // first is due past 0.95 * 7600 = 7220 samples, the next 6840 samples later.
            EXPECT_EQ(view.scroll_samples, p - 0.05 * width);
        }
        EXPECT_GE(p, view.scroll_samples);
        EXPECT_LE(p, view.scroll_samples + 0.95 * width);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(jumps, 2) << "the playhead reached " << view.last_playhead;

    // A gesture holds the view while the playhead runs on.
    view.gesture_active = true;
    const double held = view.scroll_samples;
    const std::uint64_t from = view.last_playhead;
    // Two view widths are 15200 samples, far beyond the point where a page would turn. Frames have
    // to go on, since they are what updates `last_playhead`.
    while (view.last_playhead < from + 2 * static_cast<std::uint64_t>(width) &&
           std::chrono::steady_clock::now() < deadline + 10s) {
        frame();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GE(view.last_playhead, from + 2 * static_cast<std::uint64_t>(width));
    EXPECT_EQ(view.scroll_samples, held);

    // The stream is closed first, as its callback works through `source` and the engine.
    stream->reset();
    engine->reclaim_retired();
}

} // namespace
} // namespace orvella::app
