// The transport's audio figures: the dropout count since arming, the
// recording time left on a real folder's file system, the monitoring
// latency, and the once-a-second rhythm of the computation.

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
        in.buffer_size = 128;
        in.free_bytes = [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(1'000'000); };
    }
    const TransportStatus& at(double now, std::uint64_t xruns) {
        in.now = now;
        in.stream = StreamLoad{ xruns, 0.25f, 0.5f };
        return keeper.update(in);
    }
};

TEST(TransportStatus, DropoutsCountFromTheFirstComputationAfterArming) {
    StatusFixture f;
    EXPECT_EQ(f.at(10.2, 7).dropouts, 0u);
    EXPECT_EQ(f.at(11.0, 9).dropouts, 2u);
    // Within the same whole second the figures are kept; the stream's own
    // health is read every frame.
    const TransportStatus& kept = f.at(11.9, 12);
    EXPECT_EQ(kept.dropouts, 2u);
    EXPECT_EQ(kept.stream->xruns, 12u);
    EXPECT_EQ(f.at(12.0, 12).dropouts, 5u);

    // Disarmed: nothing shows and the baseline is forgotten.
    f.project.tracks.clear();
    const TransportStatus& idle = f.at(13.0, 20);
    EXPECT_EQ(idle.mode, 2u);
    EXPECT_EQ(idle.dropouts, 0u);
    f.project.tracks.emplace_back(track(2, true, false));
    EXPECT_EQ(f.at(14.0, 25).dropouts, 0u);
    EXPECT_EQ(f.at(15.0, 26).dropouts, 1u);

    // A new stream counting from 0 again reads no dropouts, never a wrap.
    EXPECT_EQ(f.at(16.0, 0).dropouts, 0u);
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
    const TransportStatus& status = f.at(1.0, 0);
    ASSERT_TRUE(seen.has_value());
    EXPECT_GT(*seen, 0u);
    EXPECT_EQ(status.mode, 1u);
    // One stereo and one mono armed track: three channels of 4 bytes.
    EXPECT_EQ(status.seconds_left, *seen / (48000u * 3u * 4u));
    std::filesystem::remove_all(base);

    f.in.free_bytes = [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(); };
    EXPECT_EQ(f.at(2.0, 0).mode, 0u);
}

TEST(TransportStatus, RecordingSecondsLeftCountsArmedAudioChannels) {
    Project project;
    EXPECT_EQ(recording_seconds_left(48000 * 4 * 10, 48000, project), 10u); // at least one channel
    project.tracks.emplace_back(track(1, true, true));
    EXPECT_EQ(recording_seconds_left(48000 * 4 * 10, 48000, project), 5u);
    Track bus = track(2, true, true);
    bus.kind = TrackKind::Bus;
    project.tracks.emplace_back(std::move(bus));
    EXPECT_EQ(recording_seconds_left(48000 * 4 * 10, 48000, project), 5u);
    EXPECT_EQ(recording_seconds_left(1000, 0, project), 125u); // no rate: counted as 1
}

TEST(TransportStatus, MonitoringLatencyIsTheSlowestLiveChainThePlusMasterAndTheInterface) {
    const std::map<std::uint64_t, std::uint32_t> latencies{ { 10, 480 }, { 11, 96 }, { 12, 960 },
                                                            { 20, 48 }, { 30, 4800 } };
    Project project;
    project.tracks.emplace_back(track(1, true, false, { insert(10), insert(11) }));            // 576
    project.tracks.emplace_back(track(2, false, false, { insert(12) }, MonitorMode::Input));  // 960
    project.tracks.emplace_back(track(3, true, false, { insert(30, true) }));                 // bypassed
    project.tracks.emplace_back(track(4, false, false, { insert(30) }));                      // not heard live
    project.master.inserts.push_back(insert(20));
    StatusInputs in;
    in.project = &project;
    in.insert_latency = [&](ChainOwner, const Insert& i) { return latencies.at(i.id); };

    EXPECT_EQ(monitoring_latency_ms(in), 0.0f); // no stream rate: nothing divided by 0
    in.sample_rate = 48000;
    in.buffer_size = 128;
    EXPECT_NEAR(monitoring_latency_ms(in), (960.0 + 48.0 + 256.0) * 1000.0 / 48000.0, 1e-4);
    in.measured_round_trip = 300;
    EXPECT_NEAR(monitoring_latency_ms(in), (960.0 + 48.0 + 300.0) * 1000.0 / 48000.0, 1e-4);

    project.tracks[1] = Shared<Track>(track(2, false, false, { insert(12) }));
    EXPECT_NEAR(monitoring_latency_ms(in), (576.0 + 48.0 + 300.0) * 1000.0 / 48000.0, 1e-4);
    EXPECT_EQ(live_chain_latency(ChainOwner::master(), project.master.inserts, {}), 0u);
}

} // namespace
} // namespace orvella::ui
