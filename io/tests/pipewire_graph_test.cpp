/*
 * Checks the graph helpers on plain values and a hand-filled PipeWireGraph, then drives the audio
 * filter cycle by cycle with made-up clocks. The filter tests call process_cycle() directly and
 * read the results from the StreamStatus they share with FilterData. Port buffers and the time
 * source are function pointers on FilterData, so a test can withhold a buffer or move time without
 * sleeping. The filter compares a cycle with what it kept from earlier ones, so the order of the
 * calls matters as much as their values.
 */
#include "pipewire/filter.hpp"
#include "pipewire/graph.hpp"

#include <gtest/gtest.h>

namespace orvella::io::pipewire {
namespace {

// The class has to match exactly, case included. A "/Virtual" ending is accepted for sinks and
// sources but not for "Audio/Duplex".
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

// The reader looks for the quoted key, then takes what lies between the next two quotes. With no
// key, no opening quote or no closing quote there is no name, which is nullopt and not an empty
// string.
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
    // The whole string has to be digits after at most one plus sign. 4294967296 is one more than
    // 32 bits can hold and is refused, not wrapped to 0.
    for (const char* bad : { "", "+", "-1", "4294967296", "12a", " 1", "0x10", "++1" }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parse_u32(bad), std::nullopt);
    }
}

// A forced rate of 0 counts as not forced, so the clock rate shows through, and with no clock rate
// either the result stays empty.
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
        // An unset rate prints as 0 here, just like a rate that is 0.
        SCOPED_TRACE(::testing::Message() << c.clock.value_or(0) << " forced " << c.forced.value_or(0));
        PipeWireGraph g;
        g.clock_rate = c.clock;
        g.forced_rate = c.forced;
        EXPECT_EQ(graph_rate(g), c.expected);
    }
}

// The first list holds the device's ports and the second our own, and a pair names the device port
// first.
TEST(PipeWireGraph, PortPairing) {
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // Stereo sink, two outputs: one to one.
    EXPECT_EQ(pair_ports({ 10, 11 }, { 20, 21 }), (Pairs { { 10, 20 }, { 11, 21 } }));
    // Mono device: every own port shares it.
    EXPECT_EQ(pair_ports({ 10 }, { 20, 21 }), (Pairs { { 10, 20 }, { 10, 21 } }));
    // Four outputs on a stereo sink: only the first two.
    EXPECT_EQ(pair_ports({ 10, 11 }, { 20, 21, 22, 23 }), (Pairs { { 10, 20 }, { 11, 21 } }));
    // Without device ports there is nothing to share, so the result is empty and the mono rule
    // does not apply.
    EXPECT_EQ(pair_ports({}, { 20, 21 }), Pairs {});
}

/** Two stereo sinks, a mono source with a monitor-free port, our own node. */
PipeWireGraph sample_graph() {
    PipeWireGraph g;
    // Display names run against the ids and the node names: 40 is "sink-b" but "A Speakers", 30 is
    // "sink-a" but "B Headphones". A lookup that sorts or falls back by the wrong key therefore
    // gives a different answer.
    g.nodes[40] = { "sink-b", "A Speakers", "Audio/Sink" };
    g.nodes[30] = { "sink-a", "B Headphones", "Audio/Sink" };
    g.nodes[50] = { "mic", "Mic", "Audio/Source" };
    // Our own node has no media class and no ports, so it must not turn up as a device or as a
    // default.
    g.nodes[60] = { "orvella", "Orvella", "" };
    // Ports listed out of index order on purpose.
    g.ports[42] = { 40, 1, false, false };
    g.ports[41] = { 40, 0, false, false };
    g.ports[43] = { 40, 0, true, true }; // monitor: never used
    g.ports[31] = { 30, 0, false, false };
    g.ports[32] = { 30, 1, false, false };
    // The third field is true for a port that gives out audio. A source's port is such an output,
    // and it feeds our inputs.
    g.ports[51] = { 50, 0, true, false };
    return g;
}

TEST(PipeWireGraph, PortsOfANodeSkipMonitorsAndFollowTheirIndex) {
    const auto g = sample_graph();
    EXPECT_EQ(node_ports(g, 40, false), (std::vector<std::uint32_t> { 41, 42 }));
    // The only output port of node 40 is its monitor, so the list is empty.
    EXPECT_EQ(node_ports(g, 40, true), std::vector<std::uint32_t> {});
    // The direction is seen from our side: Input asks for the device's output ports, here the
    // microphone's 51.
    EXPECT_EQ(device_ports(g, 50, Direction::Input), std::vector<std::uint32_t> { 51 });
}

TEST(PipeWireGraph, DefaultResolutionFallsBackInOrder) {
    auto g = sample_graph();
    // Nothing named: the lowest id with ports in the direction.
    EXPECT_EQ(resolve_default_output(g), 30u);
    // Node 40 has a lower id and an output port, but that port is a monitor, so the microphone is
    // chosen.
    EXPECT_EQ(resolve_default_input(g), 50u);
    g.default_sink = "sink-b";
    EXPECT_EQ(resolve_default_output(g), 40u);
    // The default has no playback ports yet: the configured one, then the lowest.
    g.default_sink = "mic";
    g.configured_sink = "sink-b";
    EXPECT_EQ(resolve_default_output(g), 40u);
    // The default still names the microphone, which cannot play, and "gone" matches no node, so
    // the lowest usable id is left.
    g.configured_sink = "gone";
    EXPECT_EQ(resolve_default_output(g), 30u);
    // Not a device at all.
    g.default_sink = "orvella";
    EXPECT_EQ(resolve_default_output(g), 30u);
    // The nodes and the names stay. Without ports no node can be resolved, not even as a fallback.
    g.ports.clear();
    EXPECT_EQ(resolve_default_output(g), std::nullopt);
}

TEST(PipeWireGraph, DeviceListIsSortedByDisplayNameAndMarksDefaults) {
    auto g = sample_graph();
    g.default_sink = "sink-b";
    const auto devices = list_devices(g);
    // After the two names come the input and output port counts, then the default input and
    // default output marks. The sink's monitor adds no input. The microphone is marked although no
    // default source was named, because the fallback picks it.
    const std::vector<DeviceInfo> expected = {
        { "sink-b", "A Speakers", 0, 2, false, true },
        { "sink-a", "B Headphones", 0, 2, false, false },
        { "mic", "Mic", 1, 0, true, false },
    };
    EXPECT_EQ(devices, expected);
    EXPECT_EQ(route_label(g, 40u), "A Speakers");
    // An id that is not in the graph gives "?", while no id at all gives "none".
    EXPECT_EQ(route_label(g, 99u), "?");
    EXPECT_EQ(route_label(g, std::nullopt), "none");
}

class FramesCallback : public AudioCallback {
public:
    std::vector<std::uint64_t> frames;
    std::vector<std::uint32_t> rates;
    // Room for 16 calls is taken up front so that recording inside process() does not allocate. A
    // test with more cycles needs a larger reserve.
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
    // Moving the unique_ptr hands over ownership but leaves the object where it is, so this
    // pointer is good for as long as data lives.
    auto* seen = callback.get();
    FilterData data(std::move(callback), status, 48000);
    data.now_ns = []() noexcept -> std::uint64_t { return 0; }; // no cycle is late

    // The clock stands where each cycle left it: only its xrun counter speaks.
    process_cycle(data, CycleClock { 256, 48000, 0, 1, 5 });    // first cycle: only remembered
    process_cycle(data, CycleClock { 256, 48000, 256, 1, 9 });  // grew by 4: one xrun
    process_cycle(data, CycleClock { 256, 44100, 512, 1, 9 });  // rate change reaches the guard now
    process_cycle(data, CycleClock { 16384, 44100, 768, 1, 12 });
    process_cycle(data, CycleClock { 0, 44100, 17152, 1, 20 }); // empty cycle: nothing happens

    // The counter goes 5, 9, 9, 12. The first value is only the baseline, and the growths to 9 and
    // to 12 count once each, whatever their size. The 20 arrives with the empty cycle and is
    // ignored.
    EXPECT_EQ(status->xruns, 2u);
    // The cycle of 16384 frames reaches the callback once, cut to 8192.
    EXPECT_EQ(seen->frames, (std::vector<std::uint64_t> { 256, 256, 256, 8192 }));
    EXPECT_EQ(seen->rates, (std::vector<std::uint32_t> { 48000, 48000, 44100, 44100 }));
    EXPECT_EQ(status->cycles, 4u);
    process_cycle(data, nullptr);
    EXPECT_EQ(status->cycles, 4u);
}

/** A port handle whose DSP buffer the test hands out or withholds. */
struct FakePort {
    bool has_buffer = true;
    std::vector<float> samples = std::vector<float>(k_max_block, 0.0f);
};

// The frame count can be ignored because the buffer always holds k_max_block samples. The handle
// must be a FakePort, as set_ports() was given.
void* fake_dsp_buffer(void* port, std::uint32_t) {
    auto* p = static_cast<FakePort*>(port);
    return p->has_buffer ? p->samples.data() : nullptr;
}

/** The clock the filter reads, which the test sets and the callback moves. */
std::uint64_t g_now_ns = 0;
std::uint64_t fake_now_ns() noexcept { return g_now_ns; }

/** Takes as long as it is told to, on the test's clock. */
class TimedCallback : public AudioCallback {
public:
    // Keeps the pointer and not the value, so the test can change the duration between cycles
    // after the filter has taken the callback. The number pointed to must outlive the cycles.
    explicit TimedCallback(const std::uint64_t* takes) : takes_(takes) {}
    void process(BlockBuffers&, const BlockInfo&) override { g_now_ns += *takes_; }

private:
    const std::uint64_t* takes_;
};

// A hole can show as a jump in the clock's position, a grown xrun counter, an output that lost its
// buffer, or a cycle finished too late. Several signs of the same hole must add up to one dropout.
TEST(PipeWireFilter, EachHoleInTheOutputCountsOneDropout) {
    constexpr std::uint64_t n = 256;
    constexpr std::uint64_t ms = 1'000'000;
    constexpr std::uint64_t t0 = 1'000 * ms; // a cycle of 256 frames lasts 5.33 ms
    // The defaults describe a linked cycle that is on time, so a case spells out only what
    // differs. The cases rely on the field order, both for positional values such as { 128, 256 }
    // and for the designated ones.
    struct Cycle {
        std::uint64_t position;
        std::uint64_t duration = n;
        std::uint32_t clock = 1;
        std::uint32_t rate = 48000;
        // A new number stands for a new set of links. A missing buffer counts only once that
        // output has had one under the current set, so the wait after linking is no dropout.
        std::uint32_t links = 1;     ///< the loop thread's set of links, 0 unlinked
        bool first_fed = true;       ///< the stereo device feeds out_1 and out_2;
        bool second_fed = true;      ///< out_3 is never linked
        std::uint64_t xrun = 0;
        std::uint64_t begun = t0;    ///< the driver's time for this cycle
        std::uint64_t next = 0;      ///< and for the next, 0 when not told
        // A cycle is ready at starts plus takes, and that is held against next. When next is 0,
        // the limit is begun plus the cycle's own length.
        std::uint64_t starts = t0;   ///< when the node takes the cycle up
        std::uint64_t takes = 0;     ///< how long its processing takes
    };
    struct Case {
        const char* what;
        std::vector<Cycle> cycles;
        std::uint64_t dropouts;
    };
    // After position n with duration n the clock should read 2n, so 3n is one hole. When the
    // quantum changes, 128 + 256 = 384 and 384 + 256 = 640 still fit. With a processing time of 30
    // ms the node is ready at t0 + 31 ms, past t0 + 5 ms, and the later jump to 7n belongs to that
    // same hole. Untold, 5 ms fits into 5.33 ms and 6 ms does not. A next time 60 ms away is over
    // eleven cycles off, so the cycle's own length is used instead.
    const Case cases[] = {
        { "a clock that advances a cycle each cycle", { { 0 }, { n }, { 2 * n }, { 3 * n } }, 0 },
        { "one cycle skipped", { { 0 }, { n }, { 3 * n }, { 4 * n } }, 1 },
        { "a long stop is one hole", { { 0 }, { n }, { 40 * n }, { 41 * n } }, 1 },
        { "two holes one cycle apart", { { 0 }, { 2 * n }, { 4 * n }, { 5 * n } }, 2 },
        { "the first cycle has nothing to compare", { { 7 * n }, { 8 * n } }, 0 },
        { "the quantum changes", { { 0, 128 }, { 128, 256 }, { 384, 256 }, { 640 } }, 0 },
        { "the clock goes back", { { 5 * n }, { 0 }, { n } }, 0 },
        { "another driver's clock", { { 0 }, { .position = 90 * n, .clock = 2 }, { .position = 91 * n, .clock = 2 } }, 0 },
        { "another rate", { { 0 }, { .position = 9 * n, .rate = 44100 }, { .position = 10 * n, .rate = 44100 } }, 0 },
        { "the clock's counter and its position in one cycle", { { 0 }, { .position = 3 * n, .xrun = 4 } }, 1 },
        { "an output that loses its buffer",
          { { 0 }, { .position = n, .first_fed = false }, { .position = 2 * n, .first_fed = false }, { 3 * n } },
          1 },
        { "lost twice with a cycle heard between",
          { { 0 }, { .position = n, .first_fed = false }, { 2 * n }, { .position = 3 * n, .second_fed = false } },
          2 },
        { "no buffers before the node is linked",
          { { .position = 0, .links = 0, .first_fed = false, .second_fed = false },
            { .position = n, .links = 0, .first_fed = false, .second_fed = false },
            { 2 * n } },
          0 },
        { "unlinked, then linked anew before the buffers come",
          { { 0 },
            { .position = n, .links = 0, .first_fed = false, .second_fed = false },
            { .position = 2 * n, .links = 2, .first_fed = false, .second_fed = false },
            { .position = 3 * n, .links = 2 },
            { .position = 4 * n, .links = 2, .first_fed = false } },
          1 },
        { "ready before the driver begins the next cycle",
          { { .position = 0, .next = t0 + 5 * ms, .starts = t0 + 1 * ms, .takes = 3 * ms }, { n } },
          0 },
        { "ready after it, and the cycles the driver went on without",
          { { .position = 0, .next = t0 + 5 * ms, .starts = t0 + 1 * ms, .takes = 30 * ms }, { 7 * n }, { 8 * n } },
          1 },
        { "taken up so late that a quick cycle misses too",
          { { 0 }, { .position = n, .next = t0 + 5 * ms, .starts = t0 + 5 * ms + 1, .takes = 0 }, { 2 * n } },
          1 },
        { "untold, a cycle may take its own length",
          { { .position = 0, .takes = 5 * ms }, { .position = n, .takes = 6 * ms }, { 2 * n } },
          1 },
        { "a time for the next cycle four cycles off is no estimate",
          { { .position = 0, .next = t0 + 60 * ms, .takes = 6 * ms }, { n } },
          1 },
        { "late right after a skip goes on the same hole",
          { { 0 }, { .position = 5 * n, .next = t0 + 5 * ms, .takes = 9 * ms }, { 6 * n } },
          1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto status = std::make_shared<StreamStatus>();
        std::uint64_t takes = 0;
        // Built anew for each case, since the filter carries its last position, counter and links
        // from cycle to cycle.
        FilterData data(std::make_unique<TimedCallback>(&takes), status, 48000);
        FakePort ports[3];
        data.set_ports({}, { &ports[0], &ports[1], &ports[2] });
        data.dsp_buffer = &fake_dsp_buffer;
        data.now_ns = &fake_now_ns;
        // The third output never gets a buffer in any case, and this must never add to the
        // dropouts.
        ports[2].has_buffer = false;
        for (const Cycle& cycle : c.cycles) {
            data.links_made.store(cycle.links);
            ports[0].has_buffer = cycle.first_fed;
            ports[1].has_buffer = cycle.second_fed;
            takes = cycle.takes;
            // The callback moved the clock during the previous cycle, so it is set again before
            // each one.
            g_now_ns = cycle.starts;
            process_cycle(data, CycleClock { cycle.duration, cycle.rate, cycle.position, cycle.clock, cycle.xrun,
                                             cycle.begun, cycle.next });
        }
        EXPECT_EQ(status->xruns, c.dropouts);
        // A cycle with a hole is still processed and counted.
        EXPECT_EQ(status->cycles, c.cycles.size());
    }
}

TEST(PipeWireFilter, AnOutputWithoutABufferStillGetsSamplesToWrite) {
    auto status = std::make_shared<StreamStatus>();
    auto callback = std::make_unique<FramesCallback>();
    FilterData data(std::move(callback), status, 48000);
    FakePort in;
    FakePort out;
    in.has_buffer = false;
    out.has_buffer = false;
    data.set_ports({ &in }, { &out });
    data.dsp_buffer = &fake_dsp_buffer;
    process_cycle(data, CycleClock { 256, 48000, 0, 1, 0 });
    // A missing input reads from the silence buffer, and a missing output writes to its scratch
    // buffer, so the callback gets a usable pointer for both.
    EXPECT_EQ(data.input_ptrs[0], data.silence.data());
    EXPECT_EQ(data.output_ptrs[0], data.scratch[0].data());
    // Buffers are asked for anew in every cycle, so the port's own buffer is used as soon as it is
    // there, without another set_ports().
    out.has_buffer = true;
    process_cycle(data, CycleClock { 256, 48000, 256, 1, 0 });
    EXPECT_EQ(data.output_ptrs[0], out.samples.data());
}

} // namespace
} // namespace orvella::io::pipewire
