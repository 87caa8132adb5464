// The device tools on a private PipeWire server: the devices of null nodes,
// the diagnosis of the server, a tone recorded back from a null sink and the
// monitor reading a sine played through a loopback source.

#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "support/pipewire_server.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <regex>
#include <sstream>
#include <thread>

#include <sys/wait.h>

namespace orvella::app {
namespace {

using namespace std::chrono_literals;
using io::testing::float_wav_channels;
using io::testing::PipeWireServer;

// Started by its path under the build tree, so an installed copy found through PATH is never
// tested by mistake.
const std::string k_orvella = std::string(ORVELLA_BINARY_DIR) + "/app/orvella";


/** The frequency of a sine from the median length of its cycles between
    rising zero crossings: a period the recording lost or repeated on a
    loaded machine spoils only the cycles around it. */
double typical_frequency(const std::vector<float>& x, std::uint32_t rate) {
    std::vector<double> cycles;
    // Negative means that no crossing has been seen yet. A real crossing time is at least 0, so
    // the first one only sets the start of a cycle.
    double previous = -1.0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        // Strictly below zero, then at or above it: a sample of exactly 0 is counted once, and
        // digital silence gives no crossings.
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // The crossing is placed between the two samples by a straight line. From -0.25 to
            // 0.75 the fraction is -0.25 / -1.0 = 0.25, so t is a quarter sample after i - 1.
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (previous >= 0.0)
                cycles.push_back(t - previous);
            previous = t;
        }
    }
    // Also keeps the median below from indexing an empty vector. The 0 lies far from any expected
    // frequency, so the caller's check fails.
    if (cycles.size() < 10)
        return 0.0;
    // Only the middle element has to be in its sorted place. For 440 Hz at 48000 Hz it is about
    // 109.09 samples, and 48000 / 109.09 gives 440 back.
    std::nth_element(cycles.begin(), cycles.begin() + static_cast<std::ptrdiff_t>(cycles.size() / 2), cycles.end());
    return rate / cycles[cycles.size() / 2];
}

// Polls so that a hanging child cannot hang the test. True means that the child was reaped and
// `status` holds the raw wait status, where 0 is a normal exit with code 0. On false the child has
// not been reaped, and the caller must still stop it.
bool wait_for_exit(pid_t pid, std::chrono::milliseconds limit, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// A file that cannot be opened reads as an empty string, so a missing log shows up in the caller's
// checks on the text.
std::string read_text(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// GoogleTest builds a new fixture for each test, so nodes, defaults and a forced rate set by one
// test do not carry over into the next.
class DeviceToolsPipeWire : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server.error().empty()) << server.error() << " (logs in " << server.root() << ")";
    }

    /** Runs orvella against the server to its end; its output, or why not. */
    std::string run(const std::vector<std::string>& args, const std::string& name, int& status) const {
        const std::string log = server.root() + "/" + name + ".log";
        std::vector<std::string> full{ k_orvella };
        full.insert(full.end(), args.begin(), args.end());
        const pid_t pid = server.spawn(full, log);
        // The longest run asks for 2 s, so 30 s is reached only by a program that hangs. `status`
        // is not filled then: callers start it at -1, which fails their check for 0.
        if (!wait_for_exit(pid, 30s, status)) {
            PipeWireServer::stop(pid);
            return "did not end";
        }
        return read_text(log);
    }

    /** A two-channel source node fed by a sink node, both made by
        pw-loopback: what is played into "{name}-in" comes out of `name`.
        Waits until the source is the default input. */
    pid_t loopback_source(const std::string& name, const std::string& description) {
        // The caller owns the returned process and has to stop it.
        const pid_t pid = server.spawn({ "pw-loopback", "-c", "2", "--capture-props",
                                         "{ media.class=Audio/Sink node.name=" + name + "-in }", "--playback-props",
                                         "{ media.class=Audio/Source node.name=" + name + " node.description=\"" +
                                             description + "\" }" },
                                       server.root() + "/pw-loopback.log");
        (void)server.run({ "pw-metadata", "-n", "default", "0", "default.configured.audio.source",
                           "{ \"name\": \"" + name + "\" }" });
        // The key set above is only a request. The session manager publishes its choice under
        // default.audio.source, so that is the key to poll. The quotes around the name keep
        // "{name}-in" from matching.
        PipeWireServer::wait_until(
            [&] { return server.default_metadata("default.audio.source").value_or("").find("\"" + name + "\"") !=
                         std::string::npos; },
            5s);
        return pid;
    }

    PipeWireServer server;
};

TEST_F(DeviceToolsPipeWire, DevicesShowTheNodesWithTheirMarks) {
    ASSERT_TRUE(server.create_null_node("orvella-dev-sink", "Dev Sink", "Audio/Sink"));
    ASSERT_TRUE(PipeWireServer::wait_until(
        [&] { return server.default_metadata("default.audio.sink").has_value(); }, 5s));
    const pid_t source = loopback_source("orvella-dev-source", "Dev Source");
    (void)server.run({ "pw-metadata", "-n", "default", "0", "default.configured.audio.sink",
                       "{ \"name\": \"orvella-dev-sink\" }" });
    // The loopback has added a second sink, orvella-dev-source-in, so having some default is no
    // longer enough: the mark in the list depends on this very name.
    ASSERT_TRUE(PipeWireServer::wait_until(
        [&] {
            return server.default_metadata("default.audio.sink").value_or("").find("\"orvella-dev-sink\"") !=
                   std::string::npos;
        },
        5s));
    // Directions are the program's: a sink takes its outputs, so it is listed with out:2 and in:0,
    // and a source the other way round.
    const std::string sink_line = "  orvella-dev-sink  Dev Sink  in:0 out:2 (default output)\n";
    const std::string source_line = "  orvella-dev-source  Dev Source  in:2 out:0 (default input)\n";
    int status = -1;
    std::string out;
    // The loopback's ports are announced after its nodes.
    PipeWireServer::wait_until(
        [&] {
            // Each try is a fresh run of the program. The last output and status stay for the
            // checks below, so a timeout shows there with its text.
            out = run({ "devices", "--backend", "pipewire" }, "devices", status);
            return out.find(source_line) != std::string::npos;
        },
        5s);
    PipeWireServer::stop(source);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(out.starts_with("PipeWire devices:\n")) << out;
    EXPECT_NE(out.find(sink_line), std::string::npos) << out;
    EXPECT_NE(out.find(source_line), std::string::npos) << out;
}

TEST_F(DeviceToolsPipeWire, DiagnoseFindsTheServerOrSaysHowToStartIt) {
    int status = -1;
    const std::string found = run({ "diagnose" }, "diagnose", status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(found.starts_with("[  ok   ] PipeWire server: ")) << found;

    // A runtime folder without a server socket.
    orvella::testing::TempDir empty;
    // All three folders point into the empty one, so a PipeWire server of the user running the
    // tests cannot be found. NO_COLOR keeps the marks plain text.
    const auto missing = testing::run_orvella(
        { "diagnose" }, { "HOME=" + empty.path().string(), "XDG_RUNTIME_DIR=" + empty.path().string(),
                          "PIPEWIRE_RUNTIME_DIR=" + empty.path().string(), "NO_COLOR=1" });
    // A server that is not there is a finding of the diagnosis, not a failure of the command.
    EXPECT_EQ(missing.status, 0);
    EXPECT_TRUE(missing.out.starts_with("[ error ] PipeWire server: ")) << missing.out;
    // Without a newline, npos + 1 wraps to 0 and the first line is compared, which starts with "["
    // and fails.
    const auto second = missing.out.find('\n') + 1;
    EXPECT_EQ(missing.out.substr(second, 11), std::string(11, ' ')) << "the hint follows, indented";
}

/** Plays `orvella tone` into a null sink and records its monitor. */
TEST_F(DeviceToolsPipeWire, ToneReachesEveryOutputAtItsLevelAndFrequency) {
    const std::string sink = "orvella-tone-sink";
    ASSERT_TRUE(server.create_null_node(sink, "Tone Sink", "Audio/Sink"));
    ASSERT_TRUE(PipeWireServer::wait_until(
        [&] { return server.default_metadata("default.audio.sink").has_value(); }, 5s));
    for (const std::uint32_t rate : { 48000u, 44100u }) {
        SCOPED_TRACE(rate);
        if (rate != 48000) {
            // The device now runs at another rate than the tone's default.
            ASSERT_TRUE(server.run({ "pw-metadata", "-n", "settings", "0", "clock.force-rate", std::to_string(rate) })
                            .finished);
        }
        const std::string capture = server.root() + "/tone-" + std::to_string(rate) + ".wav";
        // Recording starts before the tone and stops after it. The silence around the tone does no
        // harm: it adds no crossings and does not raise the peak. The stream property makes
        // pw-record read what the sink plays instead of a source.
        const pid_t recorder = server.spawn({ "pw-record", "--target", sink, "-P", "{ stream.capture.sink=true }",
                                              "--rate", std::to_string(rate), "--channels", "2", "--format", "f32",
                                              capture },
                                            server.root() + "/pw-record.log");
        int status = -1;
        const std::string out =
            run({ "tone", "--backend", "pipewire", "--inputs", "0", "--seconds", "2" }, "tone", status);
        PipeWireServer::stop(recorder);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find(" frames at " + std::to_string(rate) + " Hz. "), std::string::npos) << out;
        EXPECT_NE(out.find("Playing 440 Hz at -18 dBFS for 2 s\n"), std::string::npos) << out;
        EXPECT_NE(out.find(" 0 allocations on the audio thread"), std::string::npos) << out;

        const auto channels = float_wav_channels(capture, 2);
        for (const auto& channel : channels) {
            // At least half a second of samples. It also stops here when the file could not be
            // read.
            ASSERT_GT(channel.size(), rate / 2) << "no readable capture in " << capture;
            float peak = 0.0f;
            for (const float v : channel)
                peak = std::max(peak, std::fabs(v));
            // Half a hertz is about 0.12 samples in a cycle of 109, which is why the crossings are
            // interpolated.
            EXPECT_NEAR(typical_frequency(channel, rate), 440.0, 0.5);
            EXPECT_NEAR(20.0 * std::log10(peak), -18.0, 0.1);
        }
    }
}

TEST_F(DeviceToolsPipeWire, MonitorReadsASinePlayedIntoASource) {
    const pid_t source = loopback_source("orvella-mon-source", "Mon Source");
    const std::string sine = server.root() + "/sine.wav";
    // Six seconds outlast the pause and the 1.5 s of metering, so the sine does not end while it
    // is being measured.
    std::vector<std::vector<float>> data(2, std::vector<float>(48000 * 6));
    const float amplitude = std::pow(10.0f, -6.0f / 20.0f);
    for (std::size_t i = 0; i < data[0].size(); ++i)
        data[0][i] = data[1][i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 *
                                                                          static_cast<double>(i) / 48000.0));
    ASSERT_TRUE(media::write_wav_f32(sine, media::AudioData::create(std::move(data), 48000)));
    const pid_t player = server.spawn({ "pw-play", "--target", "orvella-mon-source-in", sine },
                                      server.root() + "/pw-play.log");
    std::this_thread::sleep_for(500ms);
    int status = -1;
    const std::string out = run({ "monitor", "--backend", "pipewire", "--outputs", "0", "--seconds", "1.5" },
                                "monitor", status);
    PipeWireServer::stop(player);
    PipeWireServer::stop(source);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find(" 0 allocations on the audio thread"), std::string::npos) << out;
    // The last full reading of input 1.
    const std::regex reading(R"(\rin1: \[[# ]{40}\] +(-?[0-9]+\.[0-9]) dB  in2: )");
    // The pattern runs on to the start of in2, so a reading that was cut off is not counted.
    std::vector<double> levels;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), reading); it != std::sregex_iterator(); ++it)
        levels.push_back(std::stod((*it)[1]));
    ASSERT_GT(levels.size(), 5u) << out;
    // The last reading may cover only a short rest of the run, so the one before it is taken. The
    // assertion above keeps the index in range.
    EXPECT_NEAR(levels[levels.size() - 2], -6.0, 0.2) << out;
}

} // namespace
} // namespace orvella::app
