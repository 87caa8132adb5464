/*
 * Checks port listing, MidiSender and MidiOut against a fake sequencer that records opened
 * clients, connections and sent bytes. Most tests put routes into a MidiOutState, push packed
 * words into a queue, call round() on the test's own thread and compare the record. The MidiOut
 * test does the same through a real sender thread, which is why the fake guards its fields with a
 * mutex. A route starts reading at the queue's written count, so the order of making routes and
 * pushing words decides what is sent.
 */
#include "orvella/midi/midi_out.hpp"

#include "midi_sender.hpp"

#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace orvella::midi {
namespace {

/** A sequencer with a fixed set of ports that records what it is asked. */
struct FakeSequencer {
    // Needed where a MidiOut thread uses the fake while the test looks at it. Tests that call
    // round() themselves read the fields without it.
    std::mutex lock;
    std::vector<std::optional<std::string>> ports;
    std::vector<std::string> refused;  // ports whose connection fails
    // While set, open_client() returns null, yet the attempt still counts in opened.
    bool refuse_clients = false;
    std::map<PortSide, int> opened;
    int closed = 0;
    // Target port and bytes of each message, in the order they were sent.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> sent;
    std::vector<std::string> own_ports;
};

class FakeClient final : public MidiClient {
public:
    explicit FakeClient(std::shared_ptr<FakeSequencer> seq) : seq_(std::move(seq)) {}
    // The guard is released at the end of this body, before seq_ is destroyed, so the mutex is
    // still alive when it unlocks even if this client held the last reference.
    ~FakeClient() override {
        std::lock_guard guard(seq_->lock);
        ++seq_->closed;
    }
    std::vector<std::optional<std::string>> ports() override {
        std::lock_guard guard(seq_->lock);
        return seq_->ports;
    }
    bool connect(std::size_t index, std::string_view own_port) override {
        std::lock_guard guard(seq_->lock);
        // Throws for an index outside the list, and relies on the caller never picking a port
        // without a name.
        const std::string name = *seq_->ports.at(index);
        if (std::find(seq_->refused.begin(), seq_->refused.end(), name) != seq_->refused.end())
            return false;
        // Set only on success, so a refused connection leaves neither a target nor an own port
        // name in the record.
        target_ = name;
        seq_->own_ports.emplace_back(own_port);
        return true;
    }
    void send(std::span<const std::uint8_t> message) override {
        std::lock_guard guard(seq_->lock);
        seq_->sent.emplace_back(target_, std::vector<std::uint8_t>(message.begin(), message.end()));
    }

private:
    std::shared_ptr<FakeSequencer> seq_;
    std::string target_;
};

class FakeLayer final : public MidiPortLayer {
public:
    explicit FakeLayer(std::shared_ptr<FakeSequencer> seq) : seq_(std::move(seq)) {}
    std::unique_ptr<MidiClient> open_client(std::string_view name, PortSide side) override {
        EXPECT_EQ(name, "Orvella");
        std::lock_guard guard(seq_->lock);
        // Counted before the refusal check, so tests can count attempts as well as clients that
        // were really made.
        ++seq_->opened[side];
        if (seq_->refuse_clients)
            return nullptr;
        // The lock is held here; this works because the FakeClient constructor does not take it.
        return std::make_unique<FakeClient>(seq_);
    }

private:
    std::shared_ptr<FakeSequencer> seq_;
};

using Bytes = std::vector<std::uint8_t>;

class MidiSenderTest : public ::testing::Test {
protected:
    MidiSenderTest() {
        std::ofstream(dir / "seq") << "";
        seq->ports = { "Synth:MIDI 1 24:0", "Drums:In 28:0", std::nullopt, "Orvella:Orvella output 130:0" };
    }
    MidiSystem system() { return { dir / "seq", std::make_shared<FakeLayer>(seq) }; }
    // Reading starts at what is already written, so words pushed before this call are never sent
    // by the route.
    MidiRoute route(std::string port, const SharedMidiQueue& queue) { return { std::move(port), queue, queue->written() }; }
    // Replaces the list and raises changed under one hold of the lock, so nobody who takes the
    // lock sees one without the other.
    void set_routes(std::vector<MidiRoute> routes) {
        std::lock_guard guard(state.lock);
        state.routes = std::move(routes);
        state.changed = true;
    }
    // Empties the record, so each call returns only what was sent since the last one. It takes no
    // lock and suits only tests without a sender thread.
    std::vector<std::pair<std::string, Bytes>> take_sent() { return std::exchange(seq->sent, {}); }

    testing::TempDir dir;
    std::shared_ptr<FakeSequencer> seq = std::make_shared<FakeSequencer>();
    MidiOutState state;
};

TEST_F(MidiSenderTest, PortListsLeaveOutOwnAndUnreadablePorts) {
    EXPECT_TRUE(midi_available(system()));
    const std::vector<std::string> listed = { "Synth:MIDI 1 24:0", "Drums:In 28:0" };
    EXPECT_EQ(midi_output_ports(system()), listed);
    // The fake gives the same ports for both sides, so both lists must match; the opened counts
    // below tell the sides apart.
    EXPECT_EQ(midi_input_ports(system()), listed);
    EXPECT_EQ(seq->opened[PortSide::Output], 1);
    EXPECT_EQ(seq->opened[PortSide::Input], 1);
    EXPECT_EQ(seq->closed, 2) << "listing closes its client";
    EXPECT_EQ(port_display_name("Synth", "MIDI 1", 24, 0), "Synth:MIDI 1 24:0");

    const MidiSystem missing { dir / "no-seq", std::make_shared<FakeLayer>(seq) };
    EXPECT_FALSE(midi_available(missing));
    EXPECT_TRUE(midi_output_ports(missing).empty());
    EXPECT_EQ(seq->opened[PortSide::Output], 1) << "without the device nothing is opened";
}

TEST_F(MidiSenderTest, MessagesGoOutWithTheirLengths) {
    MidiSender sender(system());
    const auto queue = MidiQueue::create();
    // The route has to exist before the pushes below, or its read count would start after them.
    set_routes({ route("Synth:MIDI 1 24:0", queue) });
    struct Case {
        std::uint8_t status, data1, data2;
        Bytes expected;
    };
    // Statuses 0xC0 and 0xD0 carry one data byte, the others here two. So 0xC3, 0x05, 0x00 goes
    // out as two bytes, and the position 99 packed into each word must not appear in the output.
    const Case cases[] = {
        { 0xC3, 0x05, 0x00, { 0xC3, 0x05 } },
        { 0x90, 0x3C, 0x64, { 0x90, 0x3C, 0x64 } },
        { 0xD1, 0x40, 0x00, { 0xD1, 0x40 } },
        { 0xE2, 0x00, 0x40, { 0xE2, 0x00, 0x40 } },
        { 0xB0, 0x07, 0x7F, { 0xB0, 0x07, 0x7F } },
    };
    for (const Case& c : cases)
        queue->push(pack_midi_word(c.status, c.data1, c.data2, 99));
    sender.round(state);
    const auto sent = take_sent();
    // Stops the test on a wrong count, since the loop below indexes cases by the position in sent.
    ASSERT_EQ(sent.size(), std::size(cases));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].first, "Synth:MIDI 1 24:0");
        EXPECT_EQ(sent[i].second, cases[i].expected) << i;
    }
    // A single entry shows that all five messages shared one connection.
    EXPECT_EQ(seq->own_ports, std::vector<std::string> { "Orvella output" });
}

TEST_F(MidiSenderTest, RoutesToOnePortShareAConnectionAndKeepRouteOrder) {
    MidiSender sender(system());
    const auto a = MidiQueue::create(), b = MidiQueue::create();
    a->push(0xFFFF);  // written before the routes: never sent
    // The route for a starts at 1, past the word already there, and the route for b starts at 0.
    set_routes({ route("Synth:MIDI 1 24:0", a), route("Synth:MIDI 1 24:0", b) });
    // Pushed first but expected last: a round goes through the routes in list order, not by the
    // time of the push across queues.
    b->push(pack_midi_word(0x90, 2, 1));
    a->push(pack_midi_word(0x90, 1, 1));
    a->push(pack_midi_word(0x80, 1, 0));
    sender.round(state);
    const std::vector<std::pair<std::string, Bytes>> expected = {
        { "Synth:MIDI 1 24:0", { 0x90, 1, 1 } },
        { "Synth:MIDI 1 24:0", { 0x80, 1, 0 } },
        { "Synth:MIDI 1 24:0", { 0x90, 2, 1 } },
    };
    EXPECT_EQ(take_sent(), expected);
    EXPECT_EQ(seq->opened[PortSide::Output], 1);
    EXPECT_EQ(sender.connected(), std::vector<std::string> { "Synth:MIDI 1 24:0" });
}

TEST_F(MidiSenderTest, AnUnreachableNameFailsOnceUntilTheRoutesAreSetAgain) {
    struct Case {
        std::string name;
        std::string port;
        std::function<void(FakeSequencer&)> setup;
    };
    const Case cases[] = {
        { "no such port", "Gone:Out 40:0", [](FakeSequencer&) {} },
        { "connection refused", "Drums:In 28:0", [](FakeSequencer& s) { s.refused = { "Drums:In 28:0" }; } },
        { "client refused", "Synth:MIDI 1 24:0", [](FakeSequencer& s) { s.refuse_clients = true; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sequencer starts the counts at zero. It must be in place before system() is
        // called, which hands the current pointer to the layer.
        seq = std::make_shared<FakeSequencer>();
        seq->ports = { "Synth:MIDI 1 24:0", "Drums:In 28:0" };
        c.setup(*seq);
        MidiSender sender(system());
        const auto queue = MidiQueue::create();
        set_routes({ route(c.port, queue) });
        queue->push(pack_midi_word(0x90, 60, 100));
        sender.round(state);
        // A second message for a name that has already failed must not lead to another attempt.
        queue->push(pack_midi_word(0x80, 60, 0));
        sender.round(state);
        sender.round(state);
        EXPECT_TRUE(take_sent().empty());
        EXPECT_EQ(seq->opened[PortSide::Output], 1) << "one attempt while the name is failed";
        // A refused client never existed, so nothing closes; in the other cases a client was
        // opened, failed to reach the port and is dropped.
        EXPECT_EQ(seq->closed, c.name == "client refused" ? 0 : 1) << "what was opened is closed again";

        // The new route starts at written(), here 2, so the two earlier words are not sent late
        // and the next round has nothing to deliver.
        set_routes({ route(c.port, queue) });  // the same routes again
        sender.round(state);
        EXPECT_EQ(seq->opened[PortSide::Output], 1) << "no message, no attempt";
        queue->push(pack_midi_word(0x90, 60, 100));
        sender.round(state);
        EXPECT_EQ(seq->opened[PortSide::Output], 2) << "tried again after set_routes";
        // Three pushes give 3: the count belongs to the writing side and does not depend on
        // whether a message could be sent.
        EXPECT_EQ(queue->written(), 3u);
    }
}

TEST_F(MidiSenderTest, ConnectionsCloseOnlyWhenNoRouteNamesThem) {
    MidiSender sender(system());
    const auto queue = MidiQueue::create();
    set_routes({ route("Synth:MIDI 1 24:0", queue) });
    queue->push(pack_midi_word(0x90, 60, 100));
    sender.round(state);
    set_routes({ route("Synth:MIDI 1 24:0", queue) });
    // Pushed after the new route was made, as a route made later would start past this word.
    queue->push(pack_midi_word(0x80, 60, 0));
    sender.round(state);
    EXPECT_EQ(seq->opened[PortSide::Output], 1) << "the connection outlives a new list naming it";
    EXPECT_EQ(take_sent().size(), 2u);

    // No word is pushed for Drums. The round still closes the unused Synth connection, but opens
    // none for Drums, so the connected list ends up empty.
    set_routes({ route("Drums:In 28:0", queue) });
    sender.round(state);
    EXPECT_EQ(seq->closed, 1);
    EXPECT_TRUE(sender.connected().empty());
}

TEST_F(MidiSenderTest, OnlyTheNewest1024WordsOfARoundAreSent) {
    MidiSender sender(system());
    const auto queue = MidiQueue::create();
    set_routes({ route("Synth:MIDI 1 24:0", queue) });
    // The counter is split over both data bytes to keep each below 128: word 1099 becomes 8 and
    // 75. Of 1100 words the first 1100 - 1024 = 76, numbered 0 to 75, are dropped.
    for (std::uint64_t i = 0; i < 1100; ++i)
        queue->push(pack_midi_word(0xB0, static_cast<std::uint8_t>(i / 128), static_cast<std::uint8_t>(i % 128)));
    sender.round(state);
    const auto sent = take_sent();
    ASSERT_EQ(sent.size(), 1024u);
    EXPECT_EQ(sent.front().second, (Bytes { 0xB0, 76 / 128, 76 })) << "word 76 is the oldest kept";
    EXPECT_EQ(sent.back().second, (Bytes { 0xB0, 1099 / 128, 1099 % 128 }));
}

TEST(MidiOut, SendsFromItsThreadAndStopsWhenDropped) {
    testing::TempDir dir;
    std::ofstream(dir / "seq") << "";
    auto seq = std::make_shared<FakeSequencer>();
    seq->ports = { "Synth:MIDI 1 24:0" };
    const auto queue = MidiQueue::create();
    {
        MidiOut out = MidiOut::start({ dir / "seq", std::make_shared<FakeLayer>(seq) });
        ASSERT_TRUE(out.running());
        // The read count is taken before the push, so the thread finds exactly one word to send.
        out.set_routes({ { "Synth:MIDI 1 24:0", queue, queue->written() } });
        queue->push(pack_midi_word(0x90, 60, 100));
        // Polls because the thread sends at a time of its own. After ten seconds the loop gives up
        // and the size check below reports the failure instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                // Held only for the look, not during the sleep, so the sender thread can record
                // its message.
                std::lock_guard guard(seq->lock);
                if (!seq->sent.empty())
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // MidiOut was dropped at the end of the block above, so the closed count below includes what
    // its thread shut down.
    std::lock_guard guard(seq->lock);
    ASSERT_EQ(seq->sent.size(), 1u);
    EXPECT_EQ(seq->sent[0].second, (Bytes { 0x90, 60, 100 }));
    EXPECT_EQ(seq->closed, 1) << "the connection closes with the thread";
}

TEST(MidiOut, WithoutASequencerDeviceEverythingIsQuietlyEmpty) {
    // With a real device the port lists could hold entries, and the expectations below would
    // depend on the machine.
    if (std::filesystem::exists("/dev/snd/seq"))
        GTEST_SKIP() << "this machine has a sequencer";
    EXPECT_FALSE(midi_available());
    EXPECT_TRUE(midi_input_ports().empty());
    EXPECT_TRUE(midi_output_ports().empty());

    // The real layer behind the real device path: a routed message is taken
    // from its queue, its name fails once, and nothing is reported.
    MidiSender sender(alsa_midi_system());
    MidiOutState state;
    const auto queue = MidiQueue::create();
    // No other thread uses this state, so it is filled without the lock. The read count starts at
    // 0, ahead of the push.
    state.routes = { { "Synth:MIDI 1 24:0", queue, 0 } };
    queue->push(pack_midi_word(0x90, 60, 100));
    sender.round(state);
    // The count moves from 0 to 1 although the message reached no port: undeliverable words are
    // consumed, not kept for later.
    EXPECT_EQ(state.routes[0].read, 1u);
    EXPECT_TRUE(sender.connected().empty());

    // Nothing is compared afterwards; this part passes if starting, routing and dropping the
    // object all complete without a device.
    MidiOut out = MidiOut::start();
    out.set_routes({ { "Synth:MIDI 1 24:0", queue, queue->written() } });
    queue->push(pack_midi_word(0x80, 60, 0));
}

} // namespace
} // namespace orvella::midi
