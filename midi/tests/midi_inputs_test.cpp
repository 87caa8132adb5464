/*
 * Drives connect_midi_inputs against an in-memory port layer, so no MIDI hardware is involved. The
 * fake layer hands out clients that all read and write one shared FakeSources: the test fills in
 * ports and failures beforehand, and the clients record what they were asked to do. A client that
 * listens leaves its callback in FakeSources, through which play() pushes bytes back into the code
 * under test, ending in the fixture's received list. A separate table test covers the packing of a
 * message and its position into one word.
 */
#include "orvella/midi/midi_inputs.hpp"

#include "orvella/midi/midi_queue.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <new>
#include <stdexcept>

namespace orvella::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;

/** Source ports whose listeners the test plays messages into. */
struct FakeSources {
    std::vector<std::optional<std::string>> ports;
    /** Listings after the first count this many ports fewer. */
    std::size_t gone_after_count = 0;
    std::map<std::string, std::string> refused;  // port → the layer's error text
    std::vector<std::string> throwing;
    // Counts ports() calls across all clients, so the first call sees the full list whichever
    // client makes it.
    int listings = 0;
    int opened = 0;
    int closed = 0;
    std::vector<std::string> own_ports;
    // Keyed by port name. An entry lasts as long as the client that registered it, so an empty map
    // means nobody is listening.
    std::map<std::string, MidiInputCallback> listeners;

    // Throws std::out_of_range if no client listens on the port, so a message cannot be lost
    // unnoticed.
    void play(const std::string& port, Bytes bytes) { listeners.at(port)(bytes); }
};

class FakeInputClient final : public MidiClient {
public:
    explicit FakeInputClient(FakeSources& sources) : sources_(sources) {}
    // Counts every closed client, but only one whose listen() succeeded has an entry to erase.
    ~FakeInputClient() override {
        ++sources_.closed;
        if (listening_)
            sources_.listeners.erase(*listening_);
    }
    std::vector<std::optional<std::string>> ports() override {
        // Works on a copy: listen() still looks its index up in the full list after a shortened
        // listing.
        auto listed = sources_.ports;
        // The post-increment leaves the first listing whole. With four ports and a count of 1,
        // later listings hold three. The min keeps the subtraction from wrapping when the count
        // exceeds the list.
        if (sources_.listings++ > 0)
            listed.resize(listed.size() - std::min(listed.size(), sources_.gone_after_count));
        return listed;
    }
    bool connect(std::size_t, std::string_view) override { return false; }
    void send(std::span<const std::uint8_t>) override {}
    Status<> listen(std::size_t index, std::string_view own_port, MidiInputCallback deliver) override {
        const std::string name = *sources_.ports.at(index);
        // Both failures come before anything is recorded, so a failed listen() leaves no own port
        // name and no listener behind.
        if (std::find(sources_.throwing.begin(), sources_.throwing.end(), name) != sources_.throwing.end())
            throw std::bad_alloc();
        if (auto it = sources_.refused.find(name); it != sources_.refused.end())
            return fail(it->second);
        sources_.own_ports.emplace_back(own_port);
        sources_.listeners[name] = std::move(deliver);
        listening_ = name;
        return k_ok;
    }

private:
    FakeSources& sources_;
    std::optional<std::string> listening_;
};

class FakeInputLayer final : public MidiPortLayer {
public:
    explicit FakeInputLayer(FakeSources& sources) : sources_(sources) {}
    std::unique_ptr<MidiClient> open_client(std::string_view name, PortSide side) override {
        EXPECT_EQ(name, "Orvella");
        EXPECT_EQ(side, PortSide::Input);
        ++sources_.opened;
        return std::make_unique<FakeInputClient>(sources_);
    }

private:
    FakeSources& sources_;
};

class MidiInputsTest : public ::testing::Test {
protected:
    // An empty file named seq takes the place of the sequencer device; only its path is handed to
    // the system.
    MidiInputsTest() { std::ofstream(dir.path() / "seq") << ""; }
    // Each call builds a new layer, but all of them refer to the same sources, so counts add up
    // over a test.
    MidiSystem system() { return { dir.path() / "seq", std::make_shared<FakeInputLayer>(sources) }; }
    MidiInputSet connect(const std::vector<std::string>& disabled) {
        // The bytes are copied because tests compare them after play() has returned and its
        // argument is gone. The callback holds this, so a set must not outlive the fixture.
        return connect_midi_inputs(system(), disabled, [this](std::span<const std::uint8_t> bytes) {
            received.emplace_back(bytes.begin(), bytes.end());
        });
    }
    static std::vector<std::string> names(const MidiInputSet& set) {
        std::vector<std::string> out;
        for (const auto& c : set.connections)
            out.push_back(c.port);
        return out;
    }

    testing::TempDir dir;
    FakeSources sources;
    std::vector<Bytes> received;
};

TEST(MidiInputWord, ChannelMessagesOnlyStampedWithThePosition) {
    struct Case {
        const char* what;
        Bytes message;
        std::uint64_t position;
        std::optional<std::uint64_t> word;
    };
    // The status sits in bits 0 to 7, the data bytes in bits 8 to 23 and the position in the 40
    // bits above. A position of 2^40 + 3 therefore wraps to 3, and a missing data byte reads as 0.
    const Case cases[] = {
        { "note on", { 0x90, 60, 100 }, 48000, 48000ull << 24 | 100u << 16 | 60u << 8 | 0x90 },
        { "program change", { 0xC0, 5 }, 7, 7ull << 24 | 5u << 8 | 0xC0 },
        { "status alone", { 0xE1 }, 0, 0xE1 },
        { "bytes past the third", { 0xB0, 7, 127, 1, 2 }, 0, 127u << 16 | 7u << 8 | 0xB0 },
        { "position past 40 bits", { 0x80, 60, 0 }, (1ull << 40) + 3, 3ull << 24 | 60u << 8 | 0x80 },
        { "clock", { 0xF8 }, 10, std::nullopt },
        { "system exclusive", { 0xF0, 0x7E, 0x7F, 0xF7 }, 10, std::nullopt },
        { "running status data", { 0x3C, 0x40 }, 10, std::nullopt },
        { "empty", {}, 10, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(midi_input_word(c.message, c.position), c.word) << c.what;
}

TEST_F(MidiInputsTest, EveryPortButOwnAndSwitchedOffOnesListensThroughItsOwnClient) {
    // Five ports make 1 + 5 = 6 clients. Pads, the own port and the unreadable one are skipped, so
    // two clients stay open and four close.
    sources.ports = { "Keys:MIDI 1 20:0", "Pads:MIDI 1 24:0", "Orvella:Orvella output 129:0", std::nullopt,
                      "Wind:In 28:0" };
    // A switched-off name counts only when it is written exactly so.
    const auto set = connect({ "Pads:MIDI 1 24:0", "wind:in 28:0" });
    EXPECT_EQ(names(set), (std::vector<std::string>{ "Keys:MIDI 1 20:0", "Wind:In 28:0" }));
    EXPECT_TRUE(set.errors.empty());
    EXPECT_EQ(sources.own_ports, (std::vector<std::string>{ "Orvella input", "Orvella input" }));
    EXPECT_EQ(sources.opened, 6) << "one client counts, then one per port";
    EXPECT_EQ(sources.closed, 4) << "the counting client and those of skipped ports close";

    sources.play("Wind:In 28:0", { 0x91, 64, 90 });
    sources.play("Keys:MIDI 1 20:0", { 0xC0, 3 });
    EXPECT_EQ(received, (std::vector<Bytes>{ { 0x91, 64, 90 }, { 0xC0, 3 } }));
}

TEST_F(MidiInputsTest, RefusalsAreNamedAndTheOtherPortsStillConnect) {
    sources.ports = { "A 20:0", "B 21:0", "C 22:0", "D 23:0" };
    sources.refused["A 20:0"] = "could not create ALSA input subscription";
    sources.throwing = { "B 21:0" };
    sources.gone_after_count = 1; // D unplugged between counting and connecting
    // D yields neither a connection nor an error, while the bad_alloc thrown for B has to come
    // back as text instead of escaping.
    const auto set = connect({});
    EXPECT_EQ(names(set), std::vector<std::string>{ "C 22:0" });
    EXPECT_EQ(set.errors, (std::vector<std::string>{ "A 20:0: could not create ALSA input subscription",
                                                     "B 21:0: the MIDI system has no room left" }));
}

TEST_F(MidiInputsTest, WithoutTheSequencerNothingOpensAndDroppingClosesEveryConnection) {
    sources.ports = { "Keys 20:0" };
    const MidiSystem missing{ dir.path() / "no-seq", std::make_shared<FakeInputLayer>(sources) };
    const auto none = connect_midi_inputs(missing, {}, [](std::span<const std::uint8_t>) {});
    EXPECT_TRUE(none.connections.empty());
    EXPECT_TRUE(none.errors.empty());
    EXPECT_EQ(sources.opened, 0);

    {
        // The set is the only owner of the connection here, so the end of this block must remove
        // the listener.
        const auto set = connect({});
        EXPECT_EQ(sources.listeners.size(), 1u);
    }
    EXPECT_TRUE(sources.listeners.empty());
    EXPECT_EQ(sources.closed, sources.opened);
}

} // namespace
} // namespace orvella::midi
