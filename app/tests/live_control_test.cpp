// Live control on an engine that runs on the dummy back-end: a fader moved in
// Touch while the audio thread plays writes its pass and holds the engine's
// cell until released, and a mapped controller's messages in the engine's
// capture queue move another fader by their movement.

#include "engine_audio.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/io/dummy_backend.hpp"
#include "orvella/midi/midi_queue.hpp"
#include "orvella/ui/document/document.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orvella::app {
namespace {

using namespace std::chrono_literals;

// The first track's lane is a straight ramp from -20 dB at 0 to 0 dB at 2,880,000 samples, one
// minute at 48 kHz. Its old value at any time t is therefore -20 + 20 * t / 2,880,000, which the
// test uses to check the points at both ends of the pass.
Project touch_project() {
    Project p = Project::create("Live", 48000);
    Track touched;
    touched.id = 1;
    touched.name = "Touched";
    touched.automation_mode = AutomationMode::Touch;
    AutomationLane lane;
    lane.target = AutomationTarget::gain();
    lane.points = { { 0, -20.0f }, { 48000 * 60, 0.0f } };
    touched.automation.push_back(lane);
    p.tracks.emplace_back(std::move(touched));
    Track mapped;
    mapped.id = 2;
    mapped.name = "Mapped";
    p.tracks.emplace_back(std::move(mapped));
    // Controller 7 spans -60 to 12 dB of track 2's gain, 72 dB over 127 steps, or about 0.57 dB a
    // step.
    p.midi_map.push_back({ 0, 7, 2, AutomationTarget::gain(), -60.0f, 12.0f });
    // Ids 1 and 2 were given by hand, so the counter starts above them.
    p.next_id = 10;
    return p;
}

TEST(LiveControl, ATouchPassAndAMappedControllerWhileTheDummyBackEndPlays) {
    ui::Document document = ui::Document::create(touch_project(), std::nullopt, ui::AppFolders{}, false);
    engine::Engine* engine = document.engine->handle();
    ASSERT_NE(engine, nullptr);
    io::DummyBackend backend;
    io::StreamConfig config;
    config.sample_rate = 48000;
    config.buffer_size = 256;
    // The callback captures the document and engine by reference. The stream opened below is
    // declared last, so it is destroyed before the source, the backend and the document.
    EngineCallbackSource source(*engine, [&] {
        engine->update_project(document.project(), std::nullopt, *document.media_pool);
        engine->seek(0);
        engine->send(engine::EngineCommand::play());
        engine->playing = true;
    });
    auto stream = backend.open(config, source);
    ASSERT_TRUE(stream) << stream.error().message();

    // Polls the document every 5 ms for up to 10 s. The condition is evaluated once more at the
    // end, so one that comes true right at the deadline still counts.
    const auto frames_until = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
            document.poll();
        }
        return done();
    };
    // Waiting past 4800 samples, 0.1 s, starts the pass inside the ramp, so its anchor cannot
    // coincide with the lane's first point.
    ASSERT_TRUE(frames_until([&] { return document.transport.playing && document.transport.position > 4800; }));

    const ChainOwner owner = ChainOwner::track(1);
    const AutomationTarget gain = AutomationTarget::gain();
    ASSERT_TRUE(document.write_automation(owner, gain, ui::ControlPhase::Changed, -6.0f));
    const std::uint64_t start = document.written_controls.at({ owner, gain }).start;
    const engine::TargetKey cell_key{ owner, gain };
    EXPECT_TRUE(engine::load(engine->live_values.at(cell_key))) << "the audio follows the control";
    EXPECT_EQ(engine::load(engine->tracks.at(1).strip.cells.gain_db), -6.0f);

    // Another 9600 samples, 0.2 s, separate the last written time from the start.
    ASSERT_TRUE(frames_until([&] { return document.written_controls.at({ owner, gain }).last > start + 9600; }));
    const std::uint64_t last = document.written_controls.at({ owner, gain }).last;
    // The 0.0 sent with the release is not written to the lane: the last written point is still
    // expected at -6.
    ASSERT_TRUE(document.write_automation(owner, gain, ui::ControlPhase::Released, 0.0f));

    const auto& points = document.project().track(1)->automation.front().points;
    // At least five: the lane's first point, the anchor, the last written point, the return to the
    // old curve and the lane's end point.
    ASSERT_GE(points.size(), 5u);
    EXPECT_EQ(points[1].time, start) << "the anchor keeps the old curve where the pass began";
    // For a start at 4800 the ramp gives -20 + 20 * 4800 / 2,880,000, about -19.97 dB.
    EXPECT_NEAR(points[1].value, -20.0f + 20.0f * static_cast<float>(start) / (48000.0f * 60.0f), 1e-3f);
    const AutomationPoint& written = points[points.size() - 3];
    EXPECT_EQ(written.time, last);
    EXPECT_EQ(written.value, -6.0f);
    const AutomationPoint& back = points[points.size() - 2];
    EXPECT_EQ(back.time, last + 2400) << "50 ms after the last written point";
    EXPECT_NEAR(back.value, -20.0f + 20.0f * static_cast<float>(back.time) / (48000.0f * 60.0f), 1e-3f);
    // Either a missing cell or one that is no longer set counts as released; the contains check
    // comes first because at() throws on a missing key.
    EXPECT_FALSE(engine->live_values.contains(cell_key) && engine::load(engine->live_values.at(cell_key)))
        << "the lane plays again";
    ASSERT_EQ(document.history.undo_stack.size(), 1u);
    EXPECT_EQ(document.history.undo_stack.back().label, "Write automation");

    // A mapped controller over an unread fader: an ordinary, merged edit.
    engine->capture_queue->push(midi::pack_midi_word(0xB0, 7, 100));
    // The first message only gives the controller's position as a reference and leaves the fader
    // where it is.
    document.poll();
    engine->capture_queue->push(midi::pack_midi_word(0xB0, 7, 110));
    engine->capture_queue->push(midi::pack_midi_word(0xB0, 7, 120));
    document.poll();
    // The fader starts at 0 dB, 60/72 of the range. The controller then moves from 100 to 120, so
    // 20/127 of the range is added: 72 * 20 / 127, about 11.34 dB.
    EXPECT_NEAR(document.project().track(2)->gain_db, -60.0f + 72.0f * (60.0f / 72.0f + 20.0f / 127.0f), 1e-4f);
    ASSERT_EQ(document.history.undo_stack.size(), 2u);
    EXPECT_EQ(document.history.undo_stack.back().label, "Change control");
    // 1 dB lies between the old level of 0 dB and the new 11.34 dB, so the old level cannot pass.
    ASSERT_TRUE(frames_until([&] { return engine::load(engine->tracks.at(2).strip.cells.gain_db) > 1.0f; }))
        << "the engine plays the new level once the graph is updated";
}

} // namespace
} // namespace orvella::app
