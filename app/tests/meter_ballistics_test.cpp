// The meters a document shows, advanced from the real engine's level cells
// while its stream runs on the dummy back-end: how bars fall and peaks
// hold, the clip light, the 4 ms guard, which cells an armed track shows,
// and readings of deleted tracks.

#include "audio/window_audio_host.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/io/dummy_backend.hpp"
#include "orvella/ui/document/meter_ballistics.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace orvella::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

float linear(float db) { return std::pow(10.0f, db / 20.0f); }

struct LiveDocument {
    LiveDocument() {
        ui::AudioPrefs prefs;
        prefs.backend = "dummy";
        prefs.sample_rate = 48000;
        prefs.buffer_size = 128;
        prefs.inputs = 2;
        prefs.outputs = 2;
        host = std::make_unique<WindowAudioHost>(window_processor_factory(), &document);
        EXPECT_TRUE(host->use_backend(std::make_unique<io::DummyBackend>()));
        document.history.edit("Tracks", std::nullopt, [](Project& p) {
            for (std::uint64_t id : { 1, 2, 3 }) {
                Track t;
                t.id = id;
                t.name = "T" + std::to_string(id);
                t.armed = id != 1;
                if (id == 3)
                    t.inserts.push_back(Insert{ .id = 30, .effect = "synth" });
                p.tracks.emplace_back(std::move(t));
            }
            p.next_id = 40;
        });
        host->open_stream(prefs);
        document.poll();
        engine = document.engine->handle();
    }
    ~LiveDocument() { host.reset(); }

    const engine::StripCells& cells(std::uint64_t track) { return engine->tracks.at(track).strip.cells; }
    /** Advances the meters to `at` after the start. */
    void update(Clock::duration at) { ui::update_master_meters(document, start + at); }

    std::unique_ptr<WindowAudioHost> host;
    ui::Document document = ui::Document::untitled(ui::AppFolders{});
    engine::Engine* engine = nullptr;
    Clock::time_point start = Clock::now();
};

TEST(MeterBallistics, ASingleSampleFallsAt24DbASecondAndItsPeakHoldsTwice) {
    LiveDocument live;
    ASSERT_NE(live.engine, nullptr);
    ASSERT_TRUE(live.host->stream());
    live.document.meter_updated_at = live.start;
    ui::MeterReading& master = live.document.master_meter;

    engine::raise_peak(live.engine->master.cells.levels[0], linear(-3.0f));
    live.update(10ms);
    EXPECT_NEAR(master.level_db[0], -3.0f, 1e-4f);
    EXPECT_NEAR(master.peak_db[0], -3.0f, 1e-4f);
    EXPECT_EQ(master.level_db[1], -60.0f) << "the silent right channel";
    EXPECT_FALSE(master.clip);

    // 1.5 s later the bar stands 36 dB lower while the peak still holds.
    for (int step = 1; step <= 6; ++step)
        live.update(10ms + step * 250ms);
    EXPECT_NEAR(master.level_db[0], -39.0f, 1e-3f);
    EXPECT_NEAR(master.peak_db[0], -3.0f, 1e-4f);
    // Just past the hold the peak drops to the bar, and holds there again.
    live.update(1520ms);
    EXPECT_NEAR(master.peak_db[0], -39.24f, 1e-3f);
    for (int step = 1; step <= 6; ++step)
        live.update(1520ms + step * 250ms);
    EXPECT_EQ(master.level_db[0], -60.0f) << "the bar stops at the floor";
    EXPECT_NEAR(master.peak_db[0], -39.24f, 1e-3f);
    live.update(3100ms);
    EXPECT_EQ(master.peak_db[0], -60.0f);
}

TEST(MeterBallistics, TheClipLightTheGuardArmedTracksAndDeletedTracks) {
    LiveDocument live;
    ASSERT_NE(live.engine, nullptr);
    live.document.meter_updated_at = live.start;

    engine::raise_peak(live.cells(1).levels[0], linear(-0.05f));
    live.update(10ms);
    EXPECT_FALSE(live.document.track_meters.at(1).clip) << "-0.05 dBFS does not clip";
    engine::raise_peak(live.cells(1).levels[2], linear(-0.04f));
    live.update(20ms);
    EXPECT_TRUE(live.document.track_meters.at(1).clip) << "-0.04 dBFS does";
    live.document.track_meters.at(1).clip = false;

    // A call 2 ms after the last changes nothing and leaves the cells.
    const ui::MeterReading before = live.document.track_meters.at(1);
    engine::raise_peak(live.cells(1).levels[0], linear(-1.0f));
    live.update(22ms);
    EXPECT_EQ(live.document.track_meters.at(1), before);
    EXPECT_EQ(live.document.meter_updated_at, live.start + 20ms);
    EXPECT_EQ(live.cells(1).levels[0]->load(), linear(-1.0f)) << "the peak waits for the next advance";
    live.update(30ms);
    EXPECT_EQ(live.cells(1).levels[0]->load(), 0.0f);
    EXPECT_NEAR(live.document.track_meters.at(1).level_db[0], -0.05f - 24.0f * 0.020f, 1e-4f)
        << "the bar, falling from -0.05 dB, still stands above the -1 dB sample";

    // The armed audio track shows its input, its output discarded; the
    // armed track an instrument leads shows its output.
    const auto& inputs = live.engine->tracks.at(2).input_levels;
    engine::raise_peak(inputs[0], linear(-6.0f));
    engine::raise_peak(inputs[2], linear(-9.0f));
    engine::raise_peak(live.cells(2).levels[0], linear(-20.0f));
    engine::raise_peak(live.cells(3).levels[0], linear(-12.0f));
    engine::raise_peak(live.engine->tracks.at(3).input_levels[0], linear(-2.0f));
    live.update(40ms);
    const ui::MeterReading& armed = live.document.track_meters.at(2);
    EXPECT_NEAR(armed.level_db[0], -6.0f, 1e-4f);
    EXPECT_NEAR(armed.level_db[1], -9.0f, 1e-4f);
    EXPECT_EQ(live.cells(2).levels[0]->load(), 0.0f) << "the output peak was taken and dropped";
    EXPECT_NEAR(live.document.track_meters.at(3).level_db[0], -12.0f, 1e-4f);

    // A deleted track loses its reading.
    live.document.history.edit("Delete", std::nullopt, [](Project& p) {
        std::erase_if(p.tracks, [](const Shared<Track>& t) { return t.get().id == 1; });
    });
    live.update(50ms);
    EXPECT_FALSE(live.document.track_meters.contains(1));
    EXPECT_EQ(live.document.track_meters.size(), 2u);
}

} // namespace
} // namespace orvella::app
