// Recording through the engine: starting and stopping recorders, Print nodes
// behind insert latency, punch windows in the record cells, and takes made
// offline from known hardware input.

#include "orvella/engine/engine.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "support/project_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace orvella::engine {
namespace {

using namespace testing;
using orvella::testing::TempDir;

std::vector<EngineCommand> recorder_commands(CommandTap& tap) {
    std::vector<EngineCommand> out;
    while (auto c = tap.commands.pop())
        if (c->kind == EngineCommand::Kind::SetRecorder)
            out.push_back(std::move(*c));
    return out;
}

void fill(Engine& engine) {
    while (engine.commands.push(EngineCommand::seek(0))) {
    }
}

/** The known input of hardware channel c at stream frame k: an impulse every
    100 frames over a low ramp, so that any shift shows. */
float known(std::size_t c, std::uint64_t k) {
    return (k % 100 == 0 ? 0.5f : 0.0f) + static_cast<float>(k % 997) * 1e-4f + static_cast<float>(c) * 0.01f;
}

/** Plays `frames` from 0 in blocks of `block`, the hardware inputs carrying
    `known`, then stops every recording and lets the audio side hand the
    sinks back. Counts heap use while processing. */
std::uint64_t play(Engine& engine, EngineProcessor& processor, std::uint64_t frames, std::size_t block) {
    AudioBuffers buffers(2, 2, block);
    engine.send(EngineCommand::play());
    std::uint64_t violations = 0;
    for (std::uint64_t done = 0; done < frames; done += block) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block, frames - done));
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < n; ++i)
                buffers.input[c][i] = known(c, done + i);
        rt::NoAllocScope no_alloc;
        const std::uint64_t before = rt::thread_allocation_violations();
        processor.process(buffers.block(n));
        violations += rt::thread_allocation_violations() - before;
    }
    // Stop the transport first so the tail of the hand-over records nothing.
    engine.send(EngineCommand::stop());
    processor.process(buffers.block(block));
    engine.stop_recording();
    for (int i = 0; i < 8; ++i)
        processor.process(buffers.block(block));
    engine.reclaim_retired();
    return violations;
}

AudioData decoded(const RecordedTake& take) {
    auto audio = media::decode_file(take.path);
    EXPECT_TRUE(audio.ok());
    return audio.ok() ? std::move(audio).value() : AudioData {};
}

TEST(RecordingControl, StartsAndStopsFailCleanly) {
    TempDir dir;
    ProjectRig r;
    const std::uint64_t vocals = r.add_track("Vocals");
    r.update();

    // No stream yet.
    auto none = r.engine.start_recorder({ { "Vocals", { 0 }, vocals } }, dir / "takes", std::nullopt);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "no audio stream is running");
    EXPECT_FALSE(std::filesystem::exists(dir / "takes"));

    CommandTap tap(r.engine);
    auto unknown = r.engine.start_print(vocals + 100, "x (printed)", true, dir / "takes", std::nullopt);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "unknown track");

    { std::ofstream(dir / "file") << "x"; }
    auto blocked = r.engine.start_recorder({ { "Vocals", { 0 }, vocals } }, dir / "file" / "takes", std::nullopt);
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().rfind("cannot start recording: ", 0), 0u) << blocked.error();

    // A start the full queue refuses is a failure, and its recorder is gone.
    fill(r.engine);
    auto full = r.engine.start_recorder({ { "Vocals", { 0 }, vocals } }, dir / "takes", std::nullopt);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error(), "cannot start recording: engine command queue full");
    (void)recorder_commands(tap);

    // A started recording whose stop meets a full queue: the stop is kept and
    // sent once there is room, so the sink always comes back.
    auto started = r.engine.start_recorder({ { "Vocals", { 0 }, vocals } }, dir / "takes", std::nullopt);
    ASSERT_TRUE(started.ok());
    std::vector<EngineCommand> sent = recorder_commands(tap);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].recorder);
    fill(r.engine);
    r.engine.stop_recording();
    EXPECT_TRUE(r.engine.recorder_stop_owed);
    r.engine.reclaim_retired();
    EXPECT_TRUE(r.engine.recorder_stop_owed);
    (void)recorder_commands(tap);
    r.engine.reclaim_retired();
    EXPECT_FALSE(r.engine.recorder_stop_owed);
    std::vector<EngineCommand> stops = recorder_commands(tap);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_FALSE(stops[0].recorder);
    // The audio side would now hand the sink back; here it is released.
    EXPECT_FALSE(started->sink_released());
    EXPECT_FALSE(Recorder::stop(*started).has_value());
    sent.clear();
    EXPECT_TRUE(started->sink_released());
    EXPECT_TRUE(Recorder::stop(*started)->takes.empty());

    // Stopping with nothing recording still takes any sink away and clears the cells.
    r.engine.set_recording_tracks({ vocals }, RecordRange { 0, 100 });
    r.engine.stop_recording();
    stops = recorder_commands(tap);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_FALSE(stops[0].recorder);
    EXPECT_FALSE(r.state(vocals).record_cell->recording.load());
}

TEST(RecordingControl, PunchWindowsInTheRecordCells) {
    ProjectRig r(0, 44100);
    const std::uint64_t a = r.add_track("A");
    const std::uint64_t b = r.add_track("B");
    r.track(b).monitor = MonitorMode::Input;
    const std::uint64_t c = r.add_track("C");
    r.update();
    r.engine.stream_rate = 48000;

    struct Case {
        bool auto_monitoring;
        std::vector<std::uint64_t> listed;
        RecordRange range;
        std::uint64_t start, end;
        std::array<bool, 3> recording, punch_monitor;
    };
    const Case cases[] = {
        { true, { a, b }, { 44100, 88200 }, 48000, 96000, { true, true, false }, { true, false, false } },
        { false, { a, b, 9999 }, { 44100, UINT64_MAX }, 48000, UINT64_MAX, { true, true, false }, { false, false, false } },
        { true, { c }, { 0, 22050 }, 0, 24000, { false, false, true }, { false, false, true } },
    };
    const std::uint64_t ids[] = { a, b, c };
    for (const Case& k : cases) {
        r.engine.auto_monitoring = k.auto_monitoring;
        r.engine.set_recording_tracks(k.listed, k.range);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const RecordCell& cell = *r.state(ids[i]).record_cell;
            EXPECT_EQ(cell.recording.load(), k.recording[i]);
            if (!k.recording[i])
                continue;
            EXPECT_EQ(cell.start.load(), k.start);
            EXPECT_EQ(cell.end.load(), k.end);
            EXPECT_EQ(cell.punch_monitor.load(), k.punch_monitor[i]);
        }
    }
    r.engine.set_recording_tracks({ a }, std::nullopt);
    for (std::uint64_t id : ids)
        EXPECT_FALSE(r.state(id).record_cell->recording.load());
}

TEST(RecordingControl, ArmedTakeAndItsPrintMatchTheInput) {
    TempDir dir;
    ProjectRig r;
    const std::uint64_t vocals = r.add_track("Vocals");
    r.track(vocals).input = 1;
    r.track(vocals).armed = true;
    r.track(vocals).monitor = MonitorMode::Input;
    r.update();
    auto processor = r.engine.build_processor(48000, 256);
    r.update();

    auto raw = r.engine.start_recorder({ { "Vocals", { 1 }, vocals } }, dir.path(), std::nullopt);
    ASSERT_TRUE(raw.ok()) << raw.error();
    r.engine.recording = true;
    auto printed = r.engine.start_print(vocals, "Vocals (printed)", true, dir.path(), std::nullopt);
    ASSERT_TRUE(printed.ok()) << printed.error();
    EXPECT_EQ(r.engine.taps.size(), 1u);

    EXPECT_EQ(play(r.engine, *processor, 5000, 256), 0u);
    EXPECT_TRUE(r.engine.taps.empty());
    EXPECT_FALSE(r.engine.recording);
    ASSERT_TRUE(raw->sink_released());
    ASSERT_TRUE(printed->sink_released());
    RecordingResult raw_result = *Recorder::stop(*raw);
    RecordingResult print_result = *Recorder::stop(*printed);
    ASSERT_EQ(raw_result.takes.size(), 1u);
    ASSERT_EQ(print_result.takes.size(), 1u);
    EXPECT_EQ(raw_result.takes[0].path.filename(), "Vocals-01.wav");
    EXPECT_EQ(print_result.takes[0].path.filename(), "Vocals _printed_-01.wav");
    EXPECT_EQ(raw_result.takes[0].start, 0u);
    EXPECT_EQ(print_result.takes[0].start, 0u);
    EXPECT_EQ(print_result.takes[0].channels, 2u);

    const AudioData take = decoded(raw_result.takes[0]);
    const AudioData print = decoded(print_result.takes[0]);
    ASSERT_EQ(take.frames, 5000u);
    ASSERT_EQ(print.frames, 5000u);
    for (std::uint64_t k = 0; k < take.frames; ++k)
        ASSERT_EQ(take.channels[0][k], known(1, k)) << k;
    // The printed signal is the input through the strip: the same samples up
    // to one gain, frame for frame.
    const float gain = print.channels[0][100] / take.channels[0][100];
    EXPECT_GT(gain, 0.1f);
    for (std::uint64_t k = 0; k < take.frames; ++k)
        ASSERT_NEAR(print.channels[0][k], take.channels[0][k] * gain, 1e-6f) << k;
}

TEST(RecordingControl, PrintsLineUpBehindInsertLatencyAndPunchInStreamFrames) {
    struct Case {
        const char* name;
        std::uint32_t project_rate;
        std::vector<std::uint32_t> latencies;
        std::optional<RecordRange> range; // project frames
        std::uint64_t start, frames;      // of the take, stream frames
    };
    const Case cases[] = {
        // Blocks at 0 and 128 start before 192 and are skipped; the block at
        // 256 lands at 64.
        { "latency", 48000, { 64, 128 }, std::nullopt, 64, 4096 - 256 },
        { "punch at 44.1 kHz", 44100, {}, RecordRange { 44100, 88200 }, 48000, 48000 },
        { "open end", 44100, {}, RecordRange { 4410, UINT64_MAX }, 4800, 100096 - 4800 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ProjectRig r(0, c.project_rate);
        const std::uint64_t gtr = r.add_track("Gtr");
        r.track(gtr).monitor = MonitorMode::Input;
        r.update();
        auto processor = r.engine.build_processor(48000, 128);
        r.update();
        // The print reads the latency the engine recorded for each insert.
        for (std::uint32_t latency : c.latencies) {
            EngineInsert insert;
            insert.latency = latency;
            r.state(gtr).strip.inserts.push_back(std::move(insert));
        }
        auto printed = r.engine.start_print(gtr, "Gtr", false, dir.path(), c.range);
        ASSERT_TRUE(printed.ok());
        r.state(gtr).strip.inserts.clear();
        const std::uint64_t total = c.range ? 100096 : 4096;
        EXPECT_EQ(play(r.engine, *processor, total, 128), 0u);
        ASSERT_TRUE(printed->sink_released());
        RecordingResult result = *Recorder::stop(*printed);
        ASSERT_EQ(result.takes.size(), 1u);
        EXPECT_EQ(result.takes[0].start, c.start);
        EXPECT_EQ(result.takes[0].frames, c.frames);
        EXPECT_EQ(result.takes[0].channels, 1u);
    }
}

} // namespace
} // namespace orvella::engine
