#include "pipewire/filter.hpp"
#include "pipewire/graph.hpp"

#include <gtest/gtest.h>

namespace orvella::io::pipewire {
namespace {

TEST(PipeWireGraph, AudioDeviceClasses) {
    struct Case {
        const char* media_class;
        bool device;
    };
    const Case cases[] = {
        { "Audio/Sink", true },           { "Audio/Sink/Virtual", true },
        { "Audio/Source", true },         { "Audio/Source/Virtual", true },
        { "Audio/Duplex", true },         { "Audio/Duplex/Virtual", false },
        { "Stream/Output/Audio", false }, { "Video/Source", false },
        { "", false },                    { "audio/sink", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.media_class);
        EXPECT_EQ(is_audio_device(PipeWireNode { "n", "n", c.media_class }), c.device);
    }
}

TEST(PipeWireGraph, DefaultNameIsTheStringAfterTheQuotedNameKey) {
    struct Case {
        const char* value;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        { R"({"name":"alsa_output.pci-0000"})", "alsa_output.pci-0000" },
        { R"({ "name" : "sink" , "x": 1 })", "sink" },
        { R"(garbage "name" then "kept" and more)", "kept" }, // not JSON, still read
        { R"({"name":"with \"escape"})", R"(with \)" },       // nothing is unescaped
        { R"({"nick":"sink"})", std::nullopt },
        { R"({"name":})", std::nullopt },
        { R"({"name":"unterminated)", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parse_default_name(c.value), c.name);
    }
}

TEST(PipeWireGraph, NumbersAreStrictDecimal) {
    EXPECT_EQ(parse_u32("48000"), 48000u);
    EXPECT_EQ(parse_u32("+12"), 12u);
    EXPECT_EQ(parse_u32("4294967295"), 4294967295u);
    for (const char* bad : { "", "+", "-1", "4294967296", "12a", " 1", "0x10", "++1" }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parse_u32(bad), std::nullopt);
    }
}

TEST(PipeWireGraph, AForcedRateWinsOverTheClockRate) {
    using R = std::optional<std::uint32_t>;
    struct Case {
        R clock, forced, expected;
    };
    const Case cases[] = {
        { std::nullopt, std::nullopt, std::nullopt },
        { 48000u, std::nullopt, 48000u },
        { 48000u, 44100u, 44100u },
        { std::nullopt, 96000u, 96000u },
        { 48000u, 0u, 48000u }, // forcing switched off again
        { std::nullopt, 0u, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.clock.value_or(0) << " forced " << c.forced.value_or(0));
        PipeWireGraph g;
        g.clock_rate = c.clock;
        g.forced_rate = c.forced;
        EXPECT_EQ(graph_rate(g), c.expected);
    }
}

TEST(PipeWireGraph, PortPairing) {
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // Stereo sink, two outputs: one to one.
    EXPECT_EQ(pair_ports({ 10, 11 }, { 20, 21 }), (Pairs { { 10, 20 }, { 11, 21 } }));
    // Mono device: every own port shares it.
    EXPECT_EQ(pair_ports({ 10 }, { 20, 21 }), (Pairs { { 10, 20 }, { 10, 21 } }));
    // Four outputs on a stereo sink: only the first two.
    EXPECT_EQ(pair_ports({ 10, 11 }, { 20, 21, 22, 23 }), (Pairs { { 10, 20 }, { 11, 21 } }));
    EXPECT_EQ(pair_ports({}, { 20, 21 }), Pairs {});
}

/** Two stereo sinks, a mono source with a monitor-free port, our own node. */
PipeWireGraph sample_graph() {
    PipeWireGraph g;
    g.nodes[40] = { "sink-b", "A Speakers", "Audio/Sink" };
    g.nodes[30] = { "sink-a", "B Headphones", "Audio/Sink" };
    g.nodes[50] = { "mic", "Mic", "Audio/Source" };
    g.nodes[60] = { "orvella", "Orvella", "" };
    // Ports listed out of index order on purpose.
    g.ports[42] = { 40, 1, false, false };
    g.ports[41] = { 40, 0, false, false };
    g.ports[43] = { 40, 0, true, true }; // monitor: never used
    g.ports[31] = { 30, 0, false, false };
    g.ports[32] = { 30, 1, false, false };
    g.ports[51] = { 50, 0, true, false };
    return g;
}

TEST(PipeWireGraph, PortsOfANodeSkipMonitorsAndFollowTheirIndex) {
    const auto g = sample_graph();
    EXPECT_EQ(node_ports(g, 40, false), (std::vector<std::uint32_t> { 41, 42 }));
    EXPECT_EQ(node_ports(g, 40, true), std::vector<std::uint32_t> {});
    EXPECT_EQ(device_ports(g, 50, Direction::Input), std::vector<std::uint32_t> { 51 });
}

TEST(PipeWireGraph, DefaultResolutionFallsBackInOrder) {
    auto g = sample_graph();
    // Nothing named: the lowest id with ports in the direction.
    EXPECT_EQ(resolve_default_output(g), 30u);
    EXPECT_EQ(resolve_default_input(g), 50u);
    g.default_sink = "sink-b";
    EXPECT_EQ(resolve_default_output(g), 40u);
    // The default has no playback ports yet: the configured one, then the lowest.
    g.default_sink = "mic";
    g.configured_sink = "sink-b";
    EXPECT_EQ(resolve_default_output(g), 40u);
    g.configured_sink = "gone";
    EXPECT_EQ(resolve_default_output(g), 30u);
    // Not a device at all.
    g.default_sink = "orvella";
    EXPECT_EQ(resolve_default_output(g), 30u);
    g.ports.clear();
    EXPECT_EQ(resolve_default_output(g), std::nullopt);
}

TEST(PipeWireGraph, DeviceListIsSortedByDisplayNameAndMarksDefaults) {
    auto g = sample_graph();
    g.default_sink = "sink-b";
    const auto devices = list_devices(g);
    const std::vector<DeviceInfo> expected = {
        { "sink-b", "A Speakers", 0, 2, false, true },
        { "sink-a", "B Headphones", 0, 2, false, false },
        { "mic", "Mic", 1, 0, true, false },
    };
    EXPECT_EQ(devices, expected);
    EXPECT_EQ(route_label(g, 40u), "A Speakers");
    EXPECT_EQ(route_label(g, 99u), "?");
    EXPECT_EQ(route_label(g, std::nullopt), "none");
}

class FramesCallback : public AudioCallback {
public:
    std::vector<std::uint64_t> frames;
    std::vector<std::uint32_t> rates;
    FramesCallback() {
        frames.reserve(16);
        rates.reserve(16);
    }
    void process(BlockBuffers& b, const BlockInfo& info) override {
        frames.push_back(b.frames);
        rates.push_back(info.sample_rate);
    }
};

TEST(PipeWireFilter, CycleClampsFramesFollowsTheRateAndCountsXrunGrowth) {
    auto status = std::make_shared<StreamStatus>();
    auto callback = std::make_unique<FramesCallback>();
    auto* seen = callback.get();
    FilterData data(std::move(callback), status, 48000);

    process_cycle(data, 256, 48000, 5); // first cycle: the counter is only remembered
    process_cycle(data, 256, 48000, 9); // grew by 4: one xrun
    process_cycle(data, 256, 44100, 9); // rate change reaches the guard now
    process_cycle(data, 16384, 44100, 12);
    process_cycle(data, 0, 44100, 20); // empty cycle: nothing happens

    EXPECT_EQ(status->xruns, 2u);
    EXPECT_EQ(seen->frames, (std::vector<std::uint64_t> { 256, 256, 256, 8192 }));
    EXPECT_EQ(seen->rates, (std::vector<std::uint32_t> { 48000, 48000, 44100, 44100 }));
    EXPECT_EQ(status->cycles, 4u);
    process_cycle(data, nullptr);
    EXPECT_EQ(status->cycles, 4u);
}

} // namespace
} // namespace orvella::io::pipewire
