// The PipeWire back-end against a real server started for each test.
#include "orvella/io/pipewire_backend.hpp"
#include "orvella/testing/log_capture.hpp"

#include "support/pipewire_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace orvella::io {
namespace {

using namespace std::chrono_literals;
using log::testing::LogCapture;
using testing::PipeWireServer;

/** Writes a 1 kHz tone on out_1 and a 3 kHz tone on out_2 (amplitude 0.5)
    and remembers the period sizes it was given. */
class ToneCallback : public AudioCallback {
public:
    // Lives in the test, not in the callback, because the stream owns the callback and destroys
    // it. Declare it before the stream so that it outlives the last period.
    struct Shared {
        std::atomic<std::uint64_t> periods { 0 };
        std::atomic<std::uint64_t> last_frames { 0 };
        std::atomic<std::uint64_t> periods_of_128 { 0 };
        std::atomic<std::uint64_t> periods_of_64 { 0 };
        // Latched when a 64-frame period arrives while no 128-frame one has been seen; later
        // periods never clear it.
        std::atomic<bool> small_before_large { false };
    };
    explicit ToneCallback(Shared& shared) : s_(shared) {}

    void process(BlockBuffers& b, const BlockInfo& info) override {
        // A rate of 0 would make the division below meaningless, so 48000 stands in for it.
        const double rate = info.sample_rate ? info.sample_rate : 48000.0;
        const double freqs[] = { 1000.0, 3000.0 };
        for (std::size_t c = 0; c < b.outputs.size(); ++c) {
            // Channels alternate between the two tones, so a swapped left and right can be told
            // apart in a recording.
            const double f = freqs[c % 2];
            for (std::uint64_t i = 0; i < b.frames; ++i) {
                // Time comes from the stream's position and not from a counter kept here, so the
                // tone follows the stream's clock from one period to the next.
                const double t = static_cast<double>(info.position + i) / rate;
                b.outputs[c][i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * f * t));
            }
        }
        s_.periods.fetch_add(1);
        s_.last_frames = b.frames;
        if (b.frames == 128)
            s_.periods_of_128.fetch_add(1);
        if (b.frames == 64) {
            s_.periods_of_64.fetch_add(1);
            // Both size counters are written on the thread that runs process(), so this reads how
            // many 128-frame periods came before the present one.
            if (s_.periods_of_128 == 0)
                s_.small_before_large = true;
        }
    }

private:
    Shared& s_;
};

// Playback only unless inputs are asked for, so tests that create no source need not care about
// capture.
StreamConfig stereo(std::uint32_t buffer, std::uint32_t inputs = 0, std::uint32_t outputs = 2) {
    StreamConfig c;
    c.buffer_size = buffer;
    c.inputs = inputs;
    c.outputs = outputs;
    return c;
}

/** One captured channel pair read back from a float WAV. */
struct Capture {
    std::vector<float> left, right;
};

// Walks the file chunk by chunk until the sample data. A missing file, a wrong signature, a file
// without a data chunk and any layout other than two 32-bit channels all give nullopt. The bits
// are taken as float without looking at the format tag, since the recorder is told to write f32.
std::optional<Capture> read_float_wav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened reads as zero bytes and is turned away here as well.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return std::nullopt;
    // The first 12 bytes are the "RIFF" mark, a size and the form type; chunks begin after them.
    std::size_t at = 12;
    std::uint16_t channels = 0, bits = 0;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        // The size is four little-endian bytes at any offset, so it is copied out, not read
        // through a cast pointer; this relies on a little-endian host.
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const std::string id(bytes.data() + at, 4);
        if (id == "fmt ") {
            // Counted from the chunk's start: 8 bytes of id and size, then the format tag, put the
            // channel count at 10 and the bits per sample at 22.
            std::memcpy(&channels, bytes.data() + at + 10, 2);
            std::memcpy(&bits, bytes.data() + at + 22, 2);
        } else if (id == "data") {
            // An unfinished header says 0 or -1: take what is there.
            std::size_t end = at + 8 + size;
            if (size == 0 || size == 0xffffffffu || end > bytes.size())
                end = bytes.size();
            // Both values are still 0 if the data chunk comes before "fmt ", so that order is
            // refused too.
            if (channels != 2 || bits != 32)
                return std::nullopt;
            Capture c;
            // One frame is 8 bytes, left then right; a frame cut off at the end of the file is
            // dropped.
            for (std::size_t p = at + 8; p + 8 <= end; p += 8) {
                float l, r;
                std::memcpy(&l, bytes.data() + p, 4);
                std::memcpy(&r, bytes.data() + p + 4, 4);
                c.left.push_back(l);
                c.right.push_back(r);
            }
            return c;
        }
        // Chunks are padded to an even length: a size of 5 advances by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// Looks at samples from index `from` onwards; an empty range gives 0.
double peak(const std::vector<float>& x, std::size_t from) {
    float p = 0.0f;
    for (std::size_t i = from; i < x.size(); ++i)
        p = std::max(p, std::abs(x[i]));
    return p;
}

/** Power of `x` at `hz` (Goertzel). Gaps from a busy machine's missed cycles
    lower it evenly for every frequency, so ratios stay meaningful. */
double power_at(const std::vector<float>& x, std::size_t from, double hz, double rate) {
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const double coeff = 2.0 * std::cos(w);
    // The filter keeps just its last two outputs, so one pass over the samples suffices and no
    // table is needed.
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) {
        const double s0 = x[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Squared magnitude, independent of phase. It is not divided by the number of samples, so
    // compare results only over the same range.
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

/** The global id of the node called `name`, as text; empty when absent. */
std::string node_id(const PipeWireServer& server, const std::string& name) {
    // The listing is plain text in which each object begins with a tab and "id "; the loop cuts it
    // into blocks at those marks.
    const auto nodes = server.run({ "pw-cli", "ls", "Node" });
    std::size_t pos = 0;
    while ((pos = nodes.output.find("\tid ", pos)) != std::string::npos) {
        // For the last block this is npos: substr then takes the rest of the text, and the next
        // find from npos ends the loop.
        const auto end = nodes.output.find("\tid ", pos + 1);
        const auto block = nodes.output.substr(pos, end - pos);
        // The closing quote is part of the match, so "orvella" does not also find
        // "orvella-test-sink". The id lies between the four characters of the mark and the first
        // comma: in a block starting with id 42 the comma is at 6, and 6 - 4 leaves the two
        // digits.
        if (block.find("node.name = \"" + name + "\"") != std::string::npos)
            return block.substr(4, block.find(',') - 4);
        pos = end;
    }
    return {};
}

/** Blocks of `pw-cli ls Port` that belong to the Orvella node, by port name. */
std::map<std::string, std::string> orvella_ports(const PipeWireServer& server) {
    const std::string node = node_id(server, "orvella");
    std::map<std::string, std::string> ports; // port.name -> block
    // Without the node no port can belong to it, and the test then sees an empty map.
    if (node.empty())
        return ports;
    const auto list = server.run({ "pw-cli", "ls", "Port" });
    std::size_t pos = 0;
    while ((pos = list.output.find("\tid ", pos)) != std::string::npos) {
        const auto end = list.output.find("\tid ", pos + 1);
        const auto block = list.output.substr(pos, end - pos);
        // The quotes again make this a whole match, so node 4 does not collect the ports of node
        // 42.
        if (block.find("node.id = \"" + node + "\"") != std::string::npos) {
            const auto at = block.find("port.name = \"");
            if (at != std::string::npos) {
                // 13 is the length of the text searched for, opening quote included, so the name
                // starts right behind it.
                const auto start = at + 13;
                ports[block.substr(start, block.find('"', start) - start)] = block;
            }
        }
        pos = end;
    }
    return ports;
}

/** From `pw-link -l`: the ports linked to `port` ("|-> ", its outputs) or
    from it ("|<- ", its inputs). */
std::vector<std::string> links_of(const PipeWireServer& server, const std::string& port,
                                  const std::string& arrow = "|-> ") {
    // The output has each port on a line of its own, with its links indented below it.
    const auto r = server.run({ "pw-link", "-l" });
    std::vector<std::string> targets;
    std::istringstream lines(r.output);
    std::string line;
    bool in_port = false;
    while (std::getline(lines, line)) {
        // A line without indentation starts a new port, and the flag says whether the links that
        // follow belong to the one asked for. The whole line must match, so out_1 does not take in
        // out_10.
        if (!line.starts_with(" ")) {
            in_port = line == port;
            continue;
        }
        const auto at = line.find(arrow);
        // The text behind the arrow is the other port's full name. An unknown port and a port
        // without links both give an empty list.
        if (in_port && at != std::string::npos)
            targets.push_back(line.substr(at + arrow.size()));
    }
    return targets;
}

class PipeWireBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test has to check the
        // server again.
        ASSERT_TRUE(server.error().empty()) << server.error() << " (logs in " << server.root() << ")";
    }
    // Declared first, so it is destroyed last. Back-ends and streams are locals of the test bodies
    // and are gone before any member of the fixture.
    PipeWireServer server;
    // Before any back-end exists, so no thread logs while sinks are attached.
    LogCapture log { "orvella_io::pipewire" };
    // The filter logs under a target of its own, and its messages are checked through this
    // capture.
    LogCapture filter_log { "orvella_io::pipewire::filter" };
};

TEST_F(PipeWireBackendTest, ToneReachesTheDefaultSinkThroughTheOrvellaNode) {
    ASSERT_TRUE(server.create_null_node("orvella-test-sink", "Test Sink", "Audio/Sink"));
    ASSERT_TRUE(server.create_null_node("orvella-test-source", "Test Source", "Audio/Source"));
    // The stream follows the default devices, so opening it before the session has chosen them
    // would make the expected names below depend on timing.
    ASSERT_TRUE(PipeWireServer::wait_until(
        [&] {
            return server.default_metadata("default.audio.sink").has_value() &&
                   server.default_metadata("default.audio.source").has_value();
        },
        5s));

    auto backend = PipeWireBackend::create();
    ASSERT_TRUE(backend) << backend.error().message();
    auto& pw = **backend;
    EXPECT_GT(pw.device_generation(), 0u); // every node announced so far counts
    auto devices = pw.devices();
    ASSERT_TRUE(devices);
    const auto sink = std::find_if(devices->begin(), devices->end(),
                                   [](const DeviceInfo& d) { return d.id == "orvella-test-sink"; });
    // Fatal, because the iterator is dereferenced next.
    ASSERT_NE(sink, devices->end());
    // The sink can be recorded through its monitor, as is done below, yet it must be listed with 0
    // inputs.
    EXPECT_EQ(*sink, (DeviceInfo { "orvella-test-sink", "Test Sink", 0, 2, false, true }));

    ToneCallback::Shared shared;
    auto stream = open_stream(pw, stereo(256, 2, 2), std::make_unique<ToneCallback>(shared));
    ASSERT_TRUE(stream) << stream.error().message();
    const StreamInfo expected { BackendKind::PipeWire, "in: Test Source, out: Test Sink", 48000,
                                256, 2, 2, "Test Source", "Test Sink" };
    EXPECT_EQ((*stream)->info(), expected);
    EXPECT_NE((*stream)->debug_text().find("PipeWireStream { id: 1, info: StreamInfo {"),
              std::string::npos);

    ASSERT_TRUE(PipeWireServer::wait_until(
        [&] { return log.contains("Orvella node linked node="); }, 5s));
    // Two inputs and two outputs with one link each make four.
    EXPECT_TRUE(log.contains(" links=4"));
    ASSERT_TRUE(PipeWireServer::wait_until([&] { return shared.periods > 10; }, 5s));
    const auto ports = orvella_ports(server);
    ASSERT_EQ(ports.size(), 4u);
    for (const char* name : { "in_1", "in_2", "out_1", "out_2" }) {
        SCOPED_TRACE(name);
        // Fatal for this name, since at() would throw if the port were missing.
        ASSERT_TRUE(ports.contains(name));
        EXPECT_NE(ports.at(name).find("format.dsp = \"32 bit float mono audio\""),
                  std::string::npos);
    }
    EXPECT_EQ(links_of(server, "orvella:out_1"),
              std::vector<std::string> { "orvella-test-sink:playback_FL" });
    EXPECT_EQ(links_of(server, "orvella:out_2"),
              std::vector<std::string> { "orvella-test-sink:playback_FR" });
    // The null source offers one capture port, which feeds both inputs.
    for (const char* input : { "orvella:in_1", "orvella:in_2" }) {
        const auto from = links_of(server, input, "|<- ");
        ASSERT_EQ(from.size(), 1u) << input;
        // Just the node's name is compared; which of its ports feeds the input is left open.
        EXPECT_TRUE(from[0].starts_with("orvella-test-source:")) << from[0];
    }

    // Capture the sink's monitor and look for both tones.
    const std::string wav = server.root() + "/capture.wav";
    const pid_t recorder =
        server.spawn({ "pw-record", "--target", "orvella-test-sink", "-P",
                       "{ stream.capture.sink=true }", "--rate", "48000", "--channels", "2",
                       "--format", "f32", wav },
                     server.root() + "/pw-record.log");
    // 1.5 s at 48 kHz is 72000 frames. The check below asks for more than 24000, which leaves the
    // recorder up to a second to get going.
    std::this_thread::sleep_for(1500ms);
    // The recorder must be stopped before its file is read; the reader copes with a header that
    // was never completed.
    PipeWireServer::stop(recorder);
    const auto capture = read_float_wav(wav);
    ASSERT_TRUE(capture) << "no readable capture in " << wav;
    ASSERT_GT(capture->left.size(), 24000u);
    // The first half may hold the silence before the link was made, so only the second half is
    // measured.
    const std::size_t settle = capture->left.size() / 2;
    EXPECT_NEAR(peak(capture->left, settle), 0.5, 0.02);
    EXPECT_NEAR(peak(capture->right, settle), 0.5, 0.02);
    // Each channel carries its own tone and not the other's: out_1 went to
    // the left playback port, out_2 to the right.
    EXPECT_GT(power_at(capture->left, settle, 1000, 48000),
              100.0 * power_at(capture->left, settle, 3000, 48000));
    // A factor of 100 in power is a factor of 10 in amplitude, far more than two swapped or mixed
    // channels could reach.
    EXPECT_GT(power_at(capture->right, settle, 3000, 48000),
              100.0 * power_at(capture->right, settle, 1000, 48000));

    // Read at the end, when the stream has run through the whole recording, so that a late
    // violation or failure shows as well.
    const StreamStatus& status = (*stream)->status();
    EXPECT_GT(status.cycles, 10u);
    EXPECT_EQ(status.alloc_violations, 0u);
    EXPECT_FALSE(status.panicked);
    EXPECT_FALSE(status.failed);
    EXPECT_EQ(status.sample_rate, 48000u);
}

TEST_F(PipeWireBackendTest, StreamInfoReportsTheRateTheGraphIsForcedTo) {
    ASSERT_TRUE(server.create_null_node("orvella-test-sink", "Test Sink", "Audio/Sink"));
    // Forced before the back-end connects, so the rate is already in effect when the stream is
    // opened.
    ASSERT_TRUE(server.run({ "pw-metadata", "-n", "settings", "0", "clock.force-rate", "44100" }).finished);
    // The settings metadata keeps its configured clock.rate of 48000.
    auto backend = PipeWireBackend::create();
    ASSERT_TRUE(backend) << backend.error().message();
    ToneCallback::Shared shared;
    auto stream = open_stream(**backend, stereo(256), std::make_unique<ToneCallback>(shared));
    ASSERT_TRUE(stream) << stream.error().message();
    // Must be right as soon as the open returns, before any period has been seen to run.
    EXPECT_EQ((*stream)->info().sample_rate, 44100u);
    // The status reflects the running graph, so it is compared only after some periods have
    // passed.
    ASSERT_TRUE(PipeWireServer::wait_until([&] { return shared.periods > 10; }, 5s));
    EXPECT_EQ((*stream)->status().sample_rate, 44100u) << "the stream really runs at the forced rate";
}

TEST_F(PipeWireBackendTest, ChangingTheDefaultSinkRelinksTheStream) {
    ASSERT_TRUE(server.create_null_node("orvella-sink-a", "Sink A", "Audio/Sink"));
    ASSERT_TRUE(server.create_null_node("orvella-sink-b", "Sink B", "Audio/Sink"));
    // Sets the configured default, which is a wish; the session then publishes its choice as
    // default.audio.sink, and that is what the wait below looks for.
    ASSERT_TRUE(server.run({ "pw-metadata", "-n", "default", "0", "default.configured.audio.sink",
                             R"({ "name": "orvella-sink-a" })", "Spa:String:JSON" })
                    .finished);
    ASSERT_TRUE(PipeWireServer::wait_until(
        [&] {
            const auto v = server.default_metadata("default.audio.sink");
            // The value is JSON, so the name is searched for inside it and not compared as a
            // whole.
            return v && v->find("orvella-sink-a") != std::string::npos;
        },
        5s));

    auto backend = PipeWireBackend::create();
    ASSERT_TRUE(backend) << backend.error().message();
    ToneCallback::Shared shared;
    auto stream = open_stream(**backend, stereo(256), std::make_unique<ToneCallback>(shared));
    ASSERT_TRUE(stream) << stream.error().message();
    EXPECT_EQ((*stream)->info().device, "in: none, out: Sink A");
    EXPECT_EQ((*stream)->info().capture_device, std::nullopt);
    EXPECT_EQ((*stream)->info().playback_device, "Sink A");
    // An open stream need not be linked yet, so the links are polled before they are compared.
    ASSERT_TRUE(PipeWireServer::wait_until(
        [&] { return links_of(server, "orvella:out_2").size() == 1; }, 5s));
    EXPECT_EQ(links_of(server, "orvella:out_1"),
              std::vector<std::string> { "orvella-sink-a:playback_FL" });

    ASSERT_TRUE(server.run({ "pw-metadata", "-n", "default", "0", "default.configured.audio.sink",
                             R"({ "name": "orvella-sink-b" })", "Spa:String:JSON" })
                    .finished);
    ASSERT_TRUE(PipeWireServer::wait_until(
        [&] { return log.contains("Orvella rerouted to in: none, out: Sink B"); }, 5s));
    // The log line announces the new route; the links themselves are polled for separately, since
    // they may follow a little later.
    ASSERT_TRUE(PipeWireServer::wait_until(
        [&] {
            return links_of(server, "orvella:out_1") ==
                   std::vector<std::string> { "orvella-sink-b:playback_FL" };
        },
        5s));
    EXPECT_EQ(links_of(server, "orvella:out_2"),
              std::vector<std::string> { "orvella-sink-b:playback_FR" });

    // The default device goes away: the device list changes and the stream
    // moves to whatever is the default now.
    const auto generation = (*backend)->device_generation();
    // Looked up while the sink still exists, because pw-cli is given the id to destroy.
    const std::string sink_b = node_id(server, "orvella-sink-b");
    ASSERT_FALSE(sink_b.empty());
    ASSERT_TRUE(server.run({ "pw-cli", "destroy", sink_b }).finished);
    // The configured default still names the destroyed sink, so the move back to sink A shows that
    // the stream follows the default in effect.
    ASSERT_TRUE(PipeWireServer::wait_until(
        [&] {
            return links_of(server, "orvella:out_1") ==
                   std::vector<std::string> { "orvella-sink-a:playback_FL" };
        },
        5s));
    // Any rise will do, as one removal may be announced by more than one change.
    EXPECT_GT((*backend)->device_generation(), generation);
    auto devices = (*backend)->devices();
    ASSERT_TRUE(devices);
    EXPECT_TRUE(std::none_of(devices->begin(), devices->end(),
                             [](const DeviceInfo& d) { return d.id == "orvella-sink-b"; }));
}

TEST_F(PipeWireBackendTest, SmallBuffersStartAt128FramesAndAreLoweredLater) {
    ASSERT_TRUE(server.create_null_node("orvella-test-sink", "Test Sink", "Audio/Sink"));
    auto backend = PipeWireBackend::create();
    ASSERT_TRUE(backend) << backend.error().message();
    ToneCallback::Shared shared;
    // Asks for 64 frames, below the 128 that the stream is expected to start with.
    auto stream = open_stream(**backend, stereo(64), std::make_unique<ToneCallback>(shared));
    ASSERT_TRUE(stream) << stream.error().message();

    // Waiting for more than 100 periods of 64 shows that the lower size lasts and was not a single
    // odd period.
    ASSERT_TRUE(PipeWireServer::wait_until([&] { return shared.periods_of_64 > 100; }, 5s))
        << "periods " << shared.periods << ", last size " << shared.last_frames;
    EXPECT_GT(shared.periods_of_128, 0u);
    // Together with the count above this fixes the order: some period of 128 came before the first
    // one of 64.
    EXPECT_FALSE(shared.small_before_large);
    // Whole lines are counted, level included, so the buffer must be lowered exactly once.
    const auto lines = filter_log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "info devices started, buffer lowered frames=64"),
              1);
}

TEST_F(PipeWireBackendTest, OpenChecksTheConfigurationAndNamedDevices) {
    ASSERT_TRUE(server.create_null_node("orvella-test-sink", "Test Sink", "Audio/Sink"));
    auto backend = PipeWireBackend::create();
    ASSERT_TRUE(backend) << backend.error().message();
    struct Case {
        std::uint32_t buffer, inputs, outputs;
        std::optional<std::string> output_device;
        std::optional<BackendError::Kind> error;
    };
    using K = BackendError::Kind;
    // The limits are tried on both sides: 8192 frames open and 8193 do not, 64 channels open and
    // 65 do not. The first row also asks for 64 inputs although the test creates no source, so a
    // missing default device is no error, while a missing named one is.
    const Case cases[] = {
        { 8192, 64, 64, std::nullopt, std::nullopt },
        { 8193, 0, 2, std::nullopt, K::UnsupportedConfig },
        { 0, 0, 2, std::nullopt, K::UnsupportedConfig },
        { 256, 65, 2, std::nullopt, K::UnsupportedConfig },
        { 256, 0, 65, std::nullopt, K::UnsupportedConfig },
        { 256, 0, 2, "no-such-sink", K::DeviceNotFound },
        { 256, 0, 2, "orvella-test-sink", std::nullopt },
    };
    // Counts successful opens only. The first row gets id 1 and the last one id 2, so the refused
    // rows in between must not use up an id.
    std::uint64_t opened = 0;
    for (const auto& c : cases) {
        auto config = stereo(c.buffer, c.inputs, c.outputs);
        config.output_device = c.output_device;
        SCOPED_TRACE(debug_text(config));
        ToneCallback::Shared shared;
        auto stream = open_stream(**backend, config, std::make_unique<ToneCallback>(shared));
        if (c.error) {
            ASSERT_FALSE(stream);
            EXPECT_EQ(stream.error().kind, *c.error);
            if (*c.error == K::UnsupportedConfig) {
                EXPECT_EQ(stream.error().message(),
                          "unsupported configuration: " + debug_text(config));
            }
            continue;
        }
        ASSERT_TRUE(stream) << stream.error().message();
        ++opened;
        // Ids grow and are never reused, though the previous stream is closed.
        EXPECT_NE((*stream)->debug_text().find("id: " + std::to_string(opened) + ","),
                  std::string::npos);
        EXPECT_EQ((*stream)->info().sample_rate, 48000u);
    }

    // A stream outlives its back-end: the loop thread runs until both are gone.
    ToneCallback::Shared shared;
    // Opened through the back-end that is destroyed next, while the stream stays open.
    auto stream = open_stream(**backend, stereo(256), std::make_unique<ToneCallback>(shared));
    ASSERT_TRUE(stream) << stream.error().message();
    // Moves the back-end out of its result so that reset() really destroys it here and not at the
    // end of the test.
    auto owned_backend = std::move(backend).value();
    owned_backend.reset();
    const auto periods = shared.periods.load();
    // Periods must go on after the back-end is gone, so the count is compared with one taken after
    // the reset.
    EXPECT_TRUE(PipeWireServer::wait_until([&] { return shared.periods > periods + 10; }, 5s));
}

TEST_F(PipeWireBackendTest, LosingTheServerMarksTheStreamFailed) {
    ASSERT_TRUE(server.create_null_node("orvella-test-sink", "Test Sink", "Audio/Sink"));
    auto backend = PipeWireBackend::create();
    ASSERT_TRUE(backend) << backend.error().message();
    ToneCallback::Shared shared;
    auto stream = open_stream(**backend, stereo(256), std::make_unique<ToneCallback>(shared));
    ASSERT_TRUE(stream) << stream.error().message();
    // The stream must be running first, so that the failure seen later comes from the loss of the
    // server and not from a bad start.
    ASSERT_TRUE(PipeWireServer::wait_until([&] { return shared.periods > 10; }, 5s));
    EXPECT_FALSE((*stream)->status().failed);

    server.kill_pipewire();
    EXPECT_TRUE(PipeWireServer::wait_until([&] { return (*stream)->status().failed.load(); }, 5s));
    // Object 0 is PipeWire's core, the connection itself, so the error is one for the whole
    // session and not for a single node.
    EXPECT_TRUE(log.contains("PipeWire error on object 0:"));

    // Closing and joining still end promptly without a server.
    const auto start = std::chrono::steady_clock::now();
    // The stream is closed before the back-end here, and both must return within the 6 s that are
    // checked below.
    auto owned = std::move(stream).value();
    owned.reset();
    auto owned_backend = std::move(backend).value();
    owned_backend.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
}

TEST_F(PipeWireBackendTest, NodeDestroyedByTheServerMarksTheStreamFailed) {
    ASSERT_TRUE(server.create_null_node("orvella-test-sink", "Test Sink", "Audio/Sink"));
    auto backend = PipeWireBackend::create();
    ASSERT_TRUE(backend) << backend.error().message();
    ToneCallback::Shared shared;
    auto stream = open_stream(**backend, stereo(256), std::make_unique<ToneCallback>(shared));
    ASSERT_TRUE(stream) << stream.error().message();
    ASSERT_TRUE(PipeWireServer::wait_until([&] { return shared.periods > 10; }, 5s));
    EXPECT_FALSE((*stream)->status().failed);

    // Found by name, because the stream does not tell its global id.
    const std::string node = node_id(server, "orvella");
    ASSERT_FALSE(node.empty());
    const auto destroyed = server.run({ "pw-cli", "destroy", node });
    // Checks the command's own success too; otherwise a refused destroy would look like a stream
    // that missed its removal.
    ASSERT_TRUE(destroyed.finished && destroyed.status == 0) << destroyed.output;
    EXPECT_TRUE(PipeWireServer::wait_until([&] { return (*stream)->status().failed.load(); }, 5s));
    EXPECT_TRUE(filter_log.contains(
        "the PipeWire server removed the Orvella node; the stream has stopped"));
    // The server itself is still there for other streams.
    auto again = open_stream(**backend, stereo(256), std::make_unique<ToneCallback>(shared));
    ASSERT_TRUE(again) << again.error().message();
    // Both streams write to the same counters, but the first has stopped, so any further growth
    // comes from the second.
    const auto periods = shared.periods.load();
    EXPECT_TRUE(PipeWireServer::wait_until([&] { return shared.periods > periods + 10; }, 5s));
    EXPECT_FALSE((*again)->status().failed);
}

TEST_F(PipeWireBackendTest, ClosingAStreamIsNoFailure) {
    auto backend = PipeWireBackend::create();
    ASSERT_TRUE(backend) << backend.error().message();
    ToneCallback::Shared shared;
    auto stream = open_stream(**backend, stereo(256), std::make_unique<ToneCallback>(shared));
    ASSERT_TRUE(stream) << stream.error().message();
    // The test creates no sink, so the callback has to run even without a device made for it.
    ASSERT_TRUE(PipeWireServer::wait_until([&] { return shared.periods > 10; }, 5s));
    // Closing takes the node down on the loop thread before it returns.
    auto owned = std::move(stream).value();
    // This also removes the node from the server, and the back-end has to tell it apart from a
    // removal it did not ask for.
    owned.reset();
    // Part of the message that the previous test expects, so the two must change together.
    EXPECT_FALSE(filter_log.contains("removed the Orvella node"));
}

/** The lines of the real-time probe's report that begin with `key=`,
    without the key. */
std::vector<std::string> reported(const std::string& report, const std::string& key) {
    // Keeps the order of the report and repeated keys, so callers can check how often a key
    // occurs.
    std::vector<std::string> values;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line))
        if (line.starts_with(key + "="))
            values.push_back(line.substr(key.size() + 1));
    return values;
}

TEST_F(PipeWireBackendTest, TheDataThreadRunsTheEngineInRealTimeOrSaysWhyNot) {
    ASSERT_TRUE(server.create_null_node("orvella-test-sink", "Test Sink", "Audio/Sink"));
    // The probe is the program's back-end in a process of its own, so that
    // this test program's switch (off) does not decide for it.
    const std::string probe = ORVELLA_REALTIME_PROBE;
    // Without the privilege: no real-time limit and, for root, no
    // CAP_SYS_NICE; what is left is the desktop's real-time service.
    std::vector<std::string> unprivileged = { "prlimit", "--rtprio=0:0" };
    // Goes in front so that it wraps prlimit: setpriv, prlimit, env and then the probe, each
    // starting the next. Only root gets it, as dropping a capability from the bounding set itself
    // needs privilege.
    if (::geteuid() == 0)
        unprivileged.insert(unprivileged.begin(), { "setpriv", "--bounding-set=-sys_nice" });
    struct Case {
        const char* what;
        std::vector<std::string> prefix;
        // The value given to ORVELLA_NO_REALTIME in the probe's environment: "1" switches
        // real-time scheduling off.
        const char* no_realtime;
        std::optional<std::string> refusal; ///< the words when refused; none: granted where allowed
        bool granted = false;               ///< it must be granted
    };
    const Case cases[] = {
        // Refused only where the system refuses it to this process too.
        { "as the program runs", {}, "0", std::nullopt, testing::system_allows_realtime() },
        { "switched off", {}, "1", "real-time scheduling is off" },
        { "without the privilege", unprivileged, "0", "the system refused it (rtprio limit 0)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.prefix;
        // env comes after the prefix, so the variable is set for the probe itself and replaces any
        // value inherited from the test's own environment.
        args.insert(args.end(), { "env", std::string("ORVELLA_NO_REALTIME=") + c.no_realtime, probe });
        const auto run = server.run(args, 30s);
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.status, 0) << run.output;
        const auto scheduling = reported(run.output, "policy");
        const auto state = reported(run.output, "state");
        const auto refusal = reported(run.output, "refusal");
        const auto logged = reported(run.output, "log");
        // The system check's real-time line, beside the stream and before it.
        const auto check = reported(run.output, "check");
        const auto idle_check = reported(run.output, "idle_check");
        // The checks on size are fatal because element 0 is read afterwards; they also catch a
        // line reported twice.
        ASSERT_EQ(check.size(), 1u) << run.output;
        ASSERT_EQ(idle_check.size(), 1u) << run.output;
        ASSERT_EQ(scheduling.size(), 1u) << run.output;
        ASSERT_EQ(state.size(), 1u) << run.output;
        // Counts the log lines that begin with the given text, so a test can ask for exactly one.
        const auto said = [&](std::string_view start) {
            return std::count_if(logged.begin(), logged.end(),
                                 [&](const std::string& line) { return line.starts_with(start); });
        };
        // The outcome picks the branch, not the case: without the privilege both are acceptable,
        // since the desktop's service may still grant the request.
        if (state[0] == "granted") {
            // Through the system's limits or the desktop's service; never
            // when switched off.
            ASSERT_STRNE(c.no_realtime, "1") << run.output;
            int priority = 0;
            // %31s leaves room for the terminator in the 32 bytes. The line has the form
            // "SCHED_FIFO priority=N", and both fields must be read for the result to be 2.
            char policy[32] = {};
            ASSERT_EQ(std::sscanf(scheduling[0].c_str(), "%31s priority=%d", policy, &priority), 2);
            EXPECT_TRUE(std::string(policy) == "SCHED_FIFO" || std::string(policy) == "SCHED_RR") << policy;
            // Above the engine's workers (70), which it drives.
            EXPECT_GT(priority, 70);
            // Built from the policy and priority just parsed, so the log has to agree with what
            // the thread really has.
            EXPECT_EQ(said("info PipeWire data thread runs at real-time priority " + std::to_string(priority) + " (" +
                           policy + ")"),
                      1)
                << run.output;
            EXPECT_TRUE(refusal.empty());
            // That thread alone: the module raises no other.
            EXPECT_EQ(reported(run.output, "realtime_threads"),
                      std::vector<std::string>{ "1 raised_threads=0" });
            // The check says what the stream got, whatever the limit reads.
            EXPECT_EQ(check[0], "ok the audio thread runs at real-time priority " + std::to_string(priority));
            // Asked directly, as the audio threads ask, where the system
            // grants it so; else through the desktop's service.
            if (c.granted) {
                EXPECT_TRUE(idle_check[0].starts_with("ok ")) << idle_check[0];
            }
            // Everything below is about a refusal.
            continue;
        }
        // Refused: the thread runs at normal priority, and the back-end says
        // why once in the log and tells the stream.
        ASSERT_FALSE(c.granted) << run.output;
        ASSERT_EQ(state[0], "refused") << run.output;
        EXPECT_EQ(scheduling[0], "SCHED_OTHER priority=0");
        ASSERT_EQ(refusal.size(), 1u) << run.output;
        // Without fixed words only the start is compared, because the limit in the message depends
        // on the machine.
        if (c.refusal)
            EXPECT_EQ(refusal[0], *c.refusal);
        else
            EXPECT_TRUE(refusal[0].starts_with("the system refused it (rtprio limit ")) << refusal[0];
        EXPECT_EQ(said("warning PipeWire data thread runs without real-time priority: " + refusal[0]), 1) << run.output;
        // The same count without the reason: if this is also 1, no second warning was logged with
        // another explanation.
        EXPECT_EQ(said("warning PipeWire data thread runs without real-time priority: "), 1) << run.output;
        EXPECT_EQ(reported(run.output, "realtime_threads"), std::vector<std::string>{ "0 raised_threads=0" });
        // The check agrees with the stream, and says nothing is available
        // where the request is refused.
        const bool off = std::string_view(c.no_realtime) == "1";
        // Being switched off is a choice and gives a warning; a refusal by the system gives an
        // error.
        EXPECT_EQ(check[0], std::string(off ? "warning" : "error") +
                                " the audio thread runs without real-time priority: " + refusal[0]);
        if (off) {
            EXPECT_EQ(idle_check[0], "warning real-time scheduling is off (ORVELLA_NO_REALTIME)");
        } else {
            // The wording is left open here, but without a running stream the check must not claim
            // that real time is available.
            EXPECT_FALSE(idle_check[0].starts_with("ok ")) << idle_check[0];
        }
    }
}

/** Silence, stalling once for `stall` in the period after it is armed. */
class StallOnceCallback : public AudioCallback {
public:
    explicit StallOnceCallback(std::chrono::milliseconds stall) : stall_(stall) {}
    void process(BlockBuffers& b, const BlockInfo&) override {
        b.silence_outputs();
        // exchange() reads and clears the flag in one step, so arming it once stalls exactly one
        // period.
        if (armed.exchange(false)) {
            std::this_thread::sleep_for(stall_);
            // Set after the sleep, so a test that sees it knows the stall is already over.
            stalled = true;
        }
        periods.fetch_add(1);
    }
    std::atomic<bool> armed { false };
    std::atomic<bool> stalled { false };
    std::atomic<std::uint64_t> periods { 0 };

private:
    std::chrono::milliseconds stall_;
};

TEST_F(PipeWireBackendTest, APeriodThatStallsTheDataThreadIsCountedAsADropout) {
    ASSERT_TRUE(server.create_null_node("orvella-test-sink", "Test Sink", "Audio/Sink"));
    auto backend = PipeWireBackend::create();
    ASSERT_TRUE(backend) << backend.error().message();
    // A tenth of a second, as a process stopped and woken again would lose.
    auto callback = std::make_unique<StallOnceCallback>(100ms);
    // Taken before the callback is moved into the stream; it stays valid for as long as the stream
    // keeps the callback.
    auto* calls = callback.get();
    auto stream = open_stream(**backend, stereo(256), std::move(callback));
    ASSERT_TRUE(stream) << stream.error().message();
    ASSERT_TRUE(PipeWireServer::wait_until([&] { return log.contains("Orvella node linked node="); }, 5s));
    // Lets the stream settle, so that dropouts from starting and linking fall before the reading
    // below.
    ASSERT_TRUE(PipeWireServer::wait_until([&] { return calls->periods > 50; }, 5s));
    const StreamStatus& status = (*stream)->status();
    const std::uint64_t before = status.xruns;
    // At 48 kHz 256 frames last about 5.3 ms, so the 100 ms stall swallows some 18 periods.
    calls->armed = true;
    ASSERT_TRUE(PipeWireServer::wait_until([&] { return calls->stalled.load(); }, 5s));
    const std::uint64_t at_stall = calls->periods;
    // The dropout may be reported only in a later cycle, so 20 more periods go by before the
    // counter is read.
    ASSERT_TRUE(PipeWireServer::wait_until([&] { return calls->periods > at_stall + 20; }, 5s));
    // A loaded machine may drop more cycles of its own; the stall is one.
    EXPECT_GE(status.xruns - before, 1u);
}

} // namespace
} // namespace orvella::io
