// `orvella play` on a private PipeWire server: the mix reaches a null sink,
// whose monitor is recorded back and must hold the file's tone.

#include "orvella/media/wav_writer.hpp"
#include "support/pipewire_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>
#include <thread>

#include <sys/wait.h>

namespace orvella::app {
namespace {

using namespace std::chrono_literals;
using io::testing::PipeWireServer;

// Polls instead of blocking, so a player that hangs costs at most `limit`. True means the child
// has been reaped and `status` is filled in, so its pid must not be waited for or signalled again.
bool wait_for_exit(pid_t pid, std::chrono::milliseconds limit, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(PlayPipeWire, TheMixReachesANullSink) {
    PipeWireServer server;
    ASSERT_TRUE(server.error().empty()) << server.error() << " (logs in " << server.root() << ")";
    ASSERT_TRUE(server.create_null_node("orvella-play-sink", "Play Sink", "Audio/Sink"));
    // The play command below names no sink, so a default one has to be announced before the player
    // starts.
    ASSERT_TRUE(PipeWireServer::wait_until(
        [&] { return server.default_metadata("default.audio.sink").has_value(); }, 5s));

    const std::string tone = server.root() + "/tone.wav";
    std::vector<std::vector<float>> data(2, std::vector<float>(48000 * 4));
    // At 48 samples a cycle, sample 12 falls on the crest, sin(pi/2) = 1, so the file's sampled
    // peak is the full 0.5 compared at the end.
    for (std::size_t i = 0; i < data[0].size(); ++i)
        data[0][i] = data[1][i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 48000.0));
    ASSERT_TRUE(media::write_wav_f32(tone, media::AudioData::create(std::move(data), 48000)));

    const std::string capture = server.root() + "/capture.wav";
    // Started ahead of the player to catch the tone from its beginning; `stream.capture.sink`
    // makes it record what the sink receives instead of a microphone-like source.
    const pid_t recorder = server.spawn({ "pw-record", "--target", "orvella-play-sink", "-P",
                                          "{ stream.capture.sink=true }", "--rate", "48000", "--channels", "2",
                                          "--format", "f32", capture },
                                        server.root() + "/pw-record.log");
    const std::string log = server.root() + "/play.log";
    const pid_t player = server.spawn({ std::string(ORVELLA_BINARY_DIR) + "/app/orvella", "play", tone, "--backend",
                                        "pipewire", "--inputs", "0", "--seconds", "2" },
                                      log);
    int status = -1;
    const bool ended = wait_for_exit(player, 30s, status);
    // Stopped before any assertion can return from the test, and before the capture is read.
    PipeWireServer::stop(recorder);
    // Only a player that was not reaped still owns its pid.
    if (!ended)
        PipeWireServer::stop(player);
    ASSERT_TRUE(ended) << "play did not end; output in " << log;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "output in " << log;

    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_NE(text.str().find("PipeWire on "), std::string::npos) << text.str();
    // The leading space keeps a count such as "10 allocations" from matching.
    EXPECT_NE(text.str().find(" 0 allocations on the audio thread"), std::string::npos) << text.str();

    const auto channels = io::testing::float_wav_channels(capture, 2);
    ASSERT_FALSE(channels[0].empty()) << "no readable capture in " << capture;
    // Half a second at 48000 Hz, well under the two seconds played, which leaves room for slow
    // starts.
    EXPECT_GT(channels[0].size(), 24000u);
    float peak = 0.0f;
    for (const auto& channel : channels)
        for (const float v : channel)
            peak = std::max(peak, std::fabs(v));
    // Accepts 0.45 to 0.55, so silence or a doubled mix at 1.0 fails.
    EXPECT_NEAR(peak, 0.5f, 0.05f) << "the tone came back through the sink";
}

} // namespace
} // namespace orvella::app
