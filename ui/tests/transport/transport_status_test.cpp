// The transport's audio figures: the dropout count since arming, the
// recording time left on a real folder's file system, the monitoring
// latency, and the figures kept for a second after each computation.

#include "orvella/ui/transport/transport_status.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace orvella::ui {
namespace {

Track track(std::uint64_t id, bool armed, bool stereo, std::vector<Insert> inserts = {},
            MonitorMode monitor = MonitorMode::Auto) {
    Track t;
    t.id = id;
    t.armed = armed;
    t.stereo = stereo;
    t.inserts = std::move(inserts);
    t.monitor = monitor;
    return t;
}

Insert insert(std::uint64_t id, bool bypass = false) {
    Insert i;
    i.id = id;
    i.effect = "delay";
    i.bypass = bypass;
    return i;
}

struct StatusFixture {
    Project project;
    StatusInputs in;
    TransportStatusKeeper keeper;

    StatusFixture() {
        project.tracks.emplace_back(track(1, true, true));
        in.project = &project;
        in.sample_rate = 48000;
        in.engine_rate = 48000;
        in.buffer_size = 128;
        in.recording_folder = std::filesystem::path("/recordings");
        in.free_bytes = [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(1'000'000); };
    }
    const TransportStatus& at(double now, std::uint64_t xruns) {
        in.now = now;
        in.stream = StreamLoad{ xruns, 0.25f, 0.5f };
        return keeper.update(in);
    }
};

TEST(TransportStatus, DropoutsCountFromArmingAndTheFiguresAreKeptForASecond) {
    StatusFixture f;
    f.project.tracks.clear();
    EXPECT_EQ(f.at(9.9, 5).mode, 2u);
    // Armed within the same second: shown at once, the stream's earlier
    // dropouts not counted.
    f.project.tracks.emplace_back(track(1, true, true));
    const TransportStatus& armed = f.at(10.0, 5);
    EXPECT_EQ(armed.mode, 1u);
    EXPECT_EQ(armed.dropouts, 0u);

    // Less than a second later the figures stay, even when the disk filled
    // up meanwhile; the stream's own health is read every frame.
    const std::uint64_t seconds = armed.seconds_left;
    f.in.free_bytes = [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(100); };
    const TransportStatus& kept = f.at(10.99, 9);
    EXPECT_EQ(kept.dropouts, 0u);
    EXPECT_EQ(kept.seconds_left, seconds);
    EXPECT_EQ(kept.stream->xruns, 9u);
    const TransportStatus& next = f.at(11.0, 9);
    EXPECT_EQ(next.dropouts, 4u);
    EXPECT_EQ(next.seconds_left, 0u);
    EXPECT_EQ(f.at(10.5, 12).dropouts, 4u) << "a clock gone back keeps the figures";

    // Disarmed: nothing shows and the baseline is forgotten.
    f.project.tracks.clear();
    const TransportStatus& idle = f.at(12.0, 20);
    EXPECT_EQ(idle.mode, 2u);
    EXPECT_EQ(idle.dropouts, 0u);
    f.project.tracks.emplace_back(track(2, true, false));
    EXPECT_EQ(f.at(12.1, 25).dropouts, 0u);
    EXPECT_EQ(f.at(13.1, 26).dropouts, 1u);

    // A new stream counting from 0 again reads no dropouts, never a wrap.
    EXPECT_EQ(f.at(14.1, 0).dropouts, 0u);
}

// The master meter's count climbed while nothing played: it was the
// stream's total. It counts the holes of a play or a take, from its start.
TEST(TransportStatus, ThePlayedDropoutsCountFromTheStartOfEachPlayOrTake) {
    StatusFixture f;
    f.project.tracks.clear();
    const auto played = [&](double now, std::uint64_t xruns) { return f.at(now, xruns).stream->played_dropouts; };
    EXPECT_EQ(played(1.0, 7), 0u) << "stopped: what the stream lost is no hole of a play";
    EXPECT_EQ(played(2.0, 74), 0u);
    f.in.playing = true;
    EXPECT_EQ(played(3.0, 75), 0u) << "a play counts from its own start";
    EXPECT_EQ(played(3.1, 77), 2u);
    f.in.playing = false;
    EXPECT_EQ(played(4.0, 90), 2u) << "stopped, the last play's count stays";
    EXPECT_EQ(f.at(4.1, 90).stream->xruns, 90u) << "the stream's own total is kept beside it";

    // A take begun during a play counts from the take's start.
    f.in.playing = true;
    EXPECT_EQ(played(5.0, 95), 0u);
    EXPECT_EQ(played(5.1, 96), 1u);
    f.in.recording = true;
    EXPECT_EQ(played(5.2, 97), 0u);
    EXPECT_EQ(played(5.3, 99), 2u);
    // A stream opened anew during the take counts from 0: all of it is new.
    EXPECT_EQ(played(5.4, 1), 3u);
    f.in.recording = false;
    EXPECT_EQ(played(5.5, 2), 4u) << "the play goes on after the take";
}

TEST(TransportStatus, ARecordingUnderWayCountsAsArmedAndTheRequestClearsEachFrame) {
    StatusFixture f;
    f.project.tracks.clear();
    f.in.recording = true;
    EXPECT_EQ(f.at(1.0, 0).mode, 1u);
    f.keeper.status().audio_settings_request = true;
    EXPECT_FALSE(f.at(1.5, 0).audio_settings_request);
    f.in.recording = false;
    EXPECT_EQ(f.at(2.0, 0).mode, 2u);
}

TEST(TransportStatus, SecondsLeftOnTheFileSystemOfTheRecordingsFolder) {
    // The folder does not exist yet: its nearest existing parent answers.
    const std::filesystem::path base = std::filesystem::path(testing::TempDir()) / "orvella-status-test";
    std::filesystem::create_directories(base);
    StatusFixture f;
    f.project.tracks.emplace_back(track(2, true, false));
    f.project.tracks.emplace_back(track(3, false, true)); // not armed: no channels
    f.in.recording_folder = base / "project" / "Audio Files";
    std::optional<std::uintmax_t> seen;
    f.in.free_bytes = [&](const std::filesystem::path& folder) {
        seen = free_bytes_for(folder);
        return seen;
    };
    f.in.sample_rate = 0; // the time left counts in the engine's frames, not the stream's
    const TransportStatus& status = f.at(1.0, 0);
    ASSERT_TRUE(seen.has_value());
    EXPECT_GT(*seen, 0u);
    EXPECT_EQ(status.mode, 1u);
    // One stereo and one mono armed track: three channels of 4 bytes.
    EXPECT_EQ(status.seconds_left, *seen / (48000u * 3u * 4u));
    std::filesystem::remove_all(base);

    f.in.free_bytes = [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(); };
    EXPECT_EQ(f.at(2.0, 0).mode, 0u);

    // An untitled project without a recordings folder has nowhere to look.
    bool asked = false;
    f.in.free_bytes = [&](const std::filesystem::path&) {
        asked = true;
        return std::optional<std::uintmax_t>(1'000'000);
    };
    f.in.recording_folder.reset();
    EXPECT_EQ(f.at(3.0, 0).mode, 0u);
    EXPECT_FALSE(asked);
}

TEST(TransportStatus, RecordingSecondsLeftCountsArmedAudioChannels) {
    Project project;
    EXPECT_EQ(recording_seconds_left(48000 * 4 * 10, 48000, project), 10u); // at least one channel
    project.tracks.emplace_back(track(3, true, false));
    EXPECT_EQ(recording_seconds_left(48000 * 4 * 10, 48000, project), 10u);
    project.tracks.emplace_back(track(4, true, false));
    EXPECT_EQ(recording_seconds_left(48000 * 4 * 10, 48000, project), 5u) << "two mono tracks halve it";
    project.tracks.clear();
    project.tracks.emplace_back(track(1, true, true));
    EXPECT_EQ(recording_seconds_left(48000 * 4 * 10, 48000, project), 5u) << "a stereo track counts two";
    Track bus = track(2, true, true);
    bus.kind = TrackKind::Bus;
    project.tracks.emplace_back(std::move(bus));
    EXPECT_EQ(recording_seconds_left(48000 * 4 * 10, 48000, project), 5u);
    EXPECT_EQ(recording_seconds_left(1000, 0, project), 125u); // no rate: counted as 1
}

TEST(TransportStatus, MonitoringLatencyIsTheSlowestLiveChainPlusTheMasterAndTheInterface) {
    const std::map<std::uint64_t, std::uint32_t> latencies{ { 10, 480 }, { 11, 96 }, { 12, 960 }, { 13, 24 },
                                                            { 20, 48 },  { 30, 4800 }, { 40, 0xffff'ff00u } };
    Insert parallel = insert(11);
    parallel.branches.emplace_back();
    parallel.branches.back().inserts.push_back(insert(13));
    Project project;
    project.tracks.emplace_back(track(1, true, false, { insert(10), parallel }));             // 600 with the branch
    project.tracks.emplace_back(track(2, false, false, { insert(12) }, MonitorMode::Input));  // 960
    project.tracks.emplace_back(track(3, true, false, { insert(30, true) }));                 // bypassed
    project.tracks.emplace_back(track(4, false, false, { insert(30) }));                      // not heard live
    project.master.inserts.push_back(insert(20));
    StatusInputs in;
    in.project = &project;
    in.insert_latency = [&](ChainOwner, const Insert& i) { return latencies.at(i.id); };
    in.engine_rate = 48000;
    in.buffer_size = 256;

    struct Case {
        const char* what;
        std::uint32_t stream_rate;
        std::uint64_t record_offset;
        double base_ms;
    };
    const Case cases[] = {
        { "no stream rate yet: no round trip, nothing divided by 0", 0, 0, 0.0 },
        { "two of the stream's buffers", 48000, 0, 2.0 * 256.0 * 1000.0 / 48000.0 },
        { "the buffers over the stream's own rate", 44100, 0, 2.0 * 256.0 * 1000.0 / 44100.0 },
        { "a recording offset stands for the round trip", 44100, 480, 10.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        in.sample_rate = c.stream_rate;
        in.record_offset = c.record_offset;
        EXPECT_NEAR(monitoring_latency_ms(in), (960.0 + 48.0) * 1000.0 / 48000.0 + c.base_ms, 1e-4);
    }

    project.tracks[1] = Shared<Track>(track(2, false, false, { insert(12) }));
    EXPECT_NEAR(monitoring_latency_ms(in), (600.0 + 48.0) * 1000.0 / 48000.0 + 10.0, 1e-4);
    in.engine_rate = 0; // before the engine's first processor: counted as 1
    EXPECT_NEAR(monitoring_latency_ms(in), (600.0 + 48.0) * 1000.0 + 480.0 * 1000.0, 1e-1);

    EXPECT_EQ(live_chain_latency(ChainOwner::master(), project.master.inserts, {}), 0u);
    EXPECT_EQ(live_chain_latency(ChainOwner::master(), { insert(40), insert(40) }, in.insert_latency), 0xffff'ffffu)
        << "frames add without wrapping";
    EXPECT_EQ(live_chain_latency(ChainOwner::track(3), { insert(30, true) }, in.insert_latency), 0u);
}

} // namespace
} // namespace orvella::ui
