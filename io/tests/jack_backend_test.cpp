// The JACK back-end against a private jackd with the dummy driver: ports,
// connections to the physical devices, a tone reaching another client, a
// server that goes away, and the pure rules behind device choice and pairing.

#include "orvella/io/jack_backend.hpp"

#include "jack/library.hpp"
#include "jack/port_map.hpp"
#include "support/jack_server.hpp"
#include "support/pipewire_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

namespace orvella::io {
namespace {

using namespace std::chrono_literals;
using testing::JackServer;
using testing::PipeWireServer;

class ToneCallback final : public AudioCallback {
public:
    void process(BlockBuffers& buffers, const BlockInfo& info) override {
        for (std::uint64_t i = 0; i < buffers.frames; ++i) {
            // The phase runs on across blocks, so block edges leave no jump. At 48 kHz one cycle
            // is 48 samples, and sample 12 falls on the crest, where the value is 0.5.
            const float value = static_cast<float>(
                0.5 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(phase_ + i) / info.sample_rate));
            for (float* channel : buffers.outputs)
                channel[i] = value;
        }
        // Advances only after the whole block, because every sample above is computed from the
        // phase at the block's start.
        phase_ += buffers.frames;
    }

private:
    std::uint64_t phase_ = 0;
};

struct JackStreamTest : ::testing::Test {
    // Declared first so that it goes last: clients close before their server.
    std::optional<JackServer> server;
    std::unique_ptr<Backend> backend;

    // A fatal assertion returns from this function only, so the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well. It is a separate step and not SetUp because each
    // test picks its own port counts.
    void start(int capture_ports = 2, int playback_ports = 2) {
        server.emplace(capture_ports, playback_ports);
        ASSERT_EQ(server->error(), "");
        auto made = Backend::create(BackendKind::Jack);
        ASSERT_TRUE(made) << made.error().message();
        backend = std::move(made).value();
    }

    BackendResult<std::unique_ptr<Stream>> open(StreamConfig config) {
        return open_stream(*backend, config, std::make_unique<ToneCallback>());
    }
};

// Order matters: the tests look pairs up with the port that sends the signal first and the port
// that receives it second.
bool connected(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& a,
               const std::string& b) {
    return std::find(pairs.begin(), pairs.end(), std::pair(a, b)) != pairs.end();
}

TEST_F(JackStreamTest, StreamPortsConnectToTheSystemDevicePairByPair) {
    ASSERT_NO_FATAL_FAILURE(start(2, 2));
    StreamConfig config;
    config.inputs = 2;
    // Four outputs meet two playback ports: all four must be registered, but only the first two
    // get a connection.
    config.outputs = 4;
    auto stream = open(config);
    ASSERT_TRUE(stream) << stream.error().message();
    const StreamInfo& info = (*stream)->info();
    EXPECT_EQ(info.backend, BackendKind::Jack);
    EXPECT_EQ(info.device, "in: system, out: system");
    EXPECT_EQ(info.sample_rate, 48000u);
    EXPECT_EQ(info.buffer_size, 256u);

    const auto ports = server->ports();
    for (const char* port : { "Orvella:in_1", "Orvella:in_2", "Orvella:out_1", "Orvella:out_4" })
        EXPECT_NE(std::find(ports.begin(), ports.end(), port), ports.end()) << port;
    const auto pairs = server->connections();
    EXPECT_TRUE(connected(pairs, "Orvella:out_1", "system:playback_1"));
    EXPECT_TRUE(connected(pairs, "Orvella:out_2", "system:playback_2"));
    EXPECT_TRUE(connected(pairs, "system:capture_1", "Orvella:in_1"));
    EXPECT_TRUE(connected(pairs, "system:capture_2", "Orvella:in_2"));
    // The sending port comes first in a pair, so looking at `port` is enough to find a connection
    // made from out_3 or out_4.
    for (const auto& [port, other] : pairs)
        EXPECT_TRUE(port.find("out_3") == std::string::npos && port.find("out_4") == std::string::npos)
            << port << " -> " << other;

    EXPECT_TRUE(PipeWireServer::wait_until([&] { return (*stream)->status().cycles.load() > 4; }, 10s));
}

TEST_F(JackStreamTest, OneCapturePortFeedsEveryInput) {
    ASSERT_NO_FATAL_FAILURE(start(1, 2));
    StreamConfig config;
    config.inputs = 2;
    // With no outputs the playback side is not resolved at all: the text says "none" and the
    // playback device is empty, not a default name.
    config.outputs = 0;
    auto stream = open(config);
    ASSERT_TRUE(stream) << stream.error().message();
    EXPECT_EQ((*stream)->info().device, "in: system, out: none");
    EXPECT_EQ((*stream)->info().capture_device, "system");
    EXPECT_EQ((*stream)->info().playback_device, std::nullopt);
    const auto pairs = server->connections();
    EXPECT_TRUE(connected(pairs, "system:capture_1", "Orvella:in_1"));
    EXPECT_TRUE(connected(pairs, "system:capture_1", "Orvella:in_2"));
}

TEST_F(JackStreamTest, DevicesAreCheckedOnlyForTheDirectionsInUse) {
    ASSERT_NO_FATAL_FAILURE(start());
    StreamConfig config;
    config.inputs = 0;
    // No such device exists, but with 0 inputs the name must not even be looked up.
    config.input_device = "nowhere";
    {
        // The inner scope closes this stream, so its ports are gone before the last check of the
        // test looks for leftovers.
        auto stream = open(config);
        ASSERT_TRUE(stream) << stream.error().message();
        EXPECT_EQ((*stream)->info().device, "in: none, out: system");
    }
    config.output_device = "elsewhere";
    auto missing = open(config);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "device not found: elsewhere");
    config.inputs = 1; // both missing: the capture side is reported
    EXPECT_EQ(open(config).error().message(), "device not found: nowhere");

    // One channel too many on either side is enough, and the error must carry the configuration
    // exactly as it was requested.
    for (auto [inputs, outputs] : { std::pair(65u, 2u), std::pair(0u, 65u) }) {
        StreamConfig too_many;
        too_many.inputs = inputs;
        too_many.outputs = outputs;
        auto refused = open(too_many);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), BackendError::unsupported_config(too_many));
    }
    // None of the refused opens may leave a client behind. rfind with position 0 matches only at
    // the start of the name.
    const auto ports = server->ports();
    EXPECT_TRUE(std::none_of(ports.begin(), ports.end(), [](const std::string& p) { return p.rfind("Orvella:", 0) == 0; }));
}

TEST_F(JackStreamTest, DevicesListThePhysicalPortOwners) {
    // Unequal counts, so that capture and playback swapped in the listing would show.
    ASSERT_NO_FATAL_FAILURE(start(2, 4));
    auto devices = backend->devices();
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 1u);
    const DeviceInfo expected{ "system", "system", 2, 4, true, true };
    EXPECT_EQ(devices->front(), expected);
}

// A second client that records the loudest sample reaching its input.
struct ProbeClient {
    const jack::JackLibrary* lib = jack::jack_library();
    // Stays null when the server cannot be reached; the destructor and the test both check it.
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    // Atomic because JACK's process thread writes it while the test thread polls it.
    std::atomic<float> peak{ 0.0f };

    ProbeClient() {
        jack_status_t status{};
        // JackNoStartServer keeps the library from launching a server of its own, so a missing
        // test server shows up as a null client.
        client = lib->client_open("probe", JackNoStartServer, &status);
        if (!client)
            return;
        // The port and the callback must be in place before activate(), since process() may run
        // from then on and reads `port`.
        port = lib->port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        lib->set_process_callback(client, &ProbeClient::process, this);
        lib->activate(client);
    }
    ~ProbeClient() {
        if (client) {
            // Deactivating first ends the process() calls before the client and this object go
            // away.
            lib->deactivate(client);
            lib->client_close(client);
        }
    }
    static int process(jack_nframes_t frames, void* arg) {
        auto& self = *static_cast<ProbeClient*>(arg);
        const auto* samples = static_cast<const float*>(self.lib->port_get_buffer(self.port, frames));
        // A plain load and a later store are enough, because process() is the only writer.
        float loudest = self.peak.load();
        for (jack_nframes_t i = 0; i < frames; ++i)
            loudest = std::max(loudest, std::fabs(samples[i]));
        self.peak.store(loudest);
        return 0;
    }
};

TEST_F(JackStreamTest, ToneFromTheCallbackReachesAnotherClient) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto stream = open(StreamConfig{});
    ASSERT_TRUE(stream) << stream.error().message();
    // Read before the probe client exists, so that the rise checked at the end can include the
    // probe's port.
    const std::uint64_t generation = backend->device_generation();

    ProbeClient probe;
    ASSERT_NE(probe.client, nullptr);
    ASSERT_EQ(probe.lib->connect(probe.client, "Orvella:out_1", "probe:in"), 0);
    // The tone's crest is 0.5, so 0.45 is passed within one cycle once the link carries sound,
    // while silence stays at 0. A peak above 0.5 would mean the signal was changed or added to on
    // its way.
    EXPECT_TRUE(PipeWireServer::wait_until([&] { return probe.peak.load() > 0.45f; }, 10s)) << probe.peak.load();
    EXPECT_LE(probe.peak.load(), 0.5f);
    // The probe's port registration reached the stream's notices.
    EXPECT_GT(backend->device_generation(), generation);
}

TEST_F(JackStreamTest, LostServerMarksTheStreamFailed) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto stream = open(StreamConfig{});
    ASSERT_TRUE(stream) << stream.error().message();
    EXPECT_FALSE((*stream)->status().failed.load());
    // The stream is still open and running here, so the failure has to be noticed by the stream
    // itself, without another call from the test.
    server->stop();
    EXPECT_TRUE(PipeWireServer::wait_until([&] { return (*stream)->status().failed.load(); }, 10s));
    stream->reset(); // closing against a dead server must not hang or crash
}

TEST(JackBackend, WithoutAServerItIsUnavailable) {
    // The process id makes the server name one that nobody is expected to be running.
    const std::string unused = "orvella-nobody-" + std::to_string(::getpid());
    ::setenv("JACK_DEFAULT_SERVER", unused.c_str(), 1);
    auto backend = Backend::create(BackendKind::Jack);
    ::unsetenv("JACK_DEFAULT_SERVER");
    // The variable is already unset at this point, so a failed assertion cannot leave it behind
    // for the tests that follow.
    ASSERT_FALSE(backend);
    EXPECT_EQ(backend.error().message(), "JACK backend is not available on this system");
}

TEST(JackPortMap, DevicesDefaultsAndPairing) {
    jack::PortMap map;
    // The part before the colon names the device that owns the port.
    jack::add_ports(map, { "alpha:capture_1", "system:capture_1", "loose" }, jack::Direction::Capture);
    jack::add_ports(map, { "alpha:playback_1", "alpha:playback_2", "system:playback_1" },
                    jack::Direction::Playback);
    ASSERT_EQ(map.size(), 2u); // "loose" names no device
    EXPECT_EQ(map["alpha"].playback, (std::vector<std::string>{ "alpha:playback_1", "alpha:playback_2" }));

    // "system" wins although "alpha" also has playback ports and comes first by name.
    EXPECT_EQ(jack::default_device(map, jack::Direction::Playback), "system");
    jack::PortMap without_system;
    jack::add_ports(without_system, { "zeta:p", "beta:p" }, jack::Direction::Playback);
    // Without "system" the first name in order is taken: "beta", although "zeta" was added before
    // it.
    EXPECT_EQ(jack::default_device(without_system, jack::Direction::Playback), "beta");
    EXPECT_EQ(jack::default_device(without_system, jack::Direction::Capture), std::nullopt);
    // Here "system" has capture ports only, so the playback default must pass over it and fall to
    // "gamma".
    jack::PortMap empty_system;
    jack::add_ports(empty_system, { "system:capture_1", "gamma:playback_1" }, jack::Direction::Capture);
    empty_system["gamma"].playback = { "gamma:playback_1" };
    // add_ports filed gamma's port under capture above; clearing that leaves "gamma" with playback
    // alone.
    empty_system["gamma"].capture.clear();
    EXPECT_EQ(jack::default_device(empty_system, jack::Direction::Playback), "gamma");

    using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
    // Each pair is a device port index followed by a stream port index.
    struct Case {
        std::size_t device, stream;
        Pairs pairs;
    };
    // A single device port is shared by all the stream's ports, so 1 x 2 gives (0,0) and (0,1).
    // Otherwise ports pair by index until the shorter side runs out: 4 x 2 uses device ports 0 and
    // 1 only. Nothing on either side gives no pairs.
    const Case cases[] = {
        { 1, 2, { { 0, 0 }, { 0, 1 } } },
        { 2, 4, { { 0, 0 }, { 1, 1 } } },
        { 4, 2, { { 0, 0 }, { 1, 1 } } },
        { 0, 2, {} },
        { 1, 0, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(jack::pair_ports(c.device, c.stream), c.pairs) << c.device << " x " << c.stream;
}

} // namespace
} // namespace orvella::io
