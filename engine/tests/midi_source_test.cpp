/*
 * Drives a MidiSource through runs of blocks and compares the events it gives with lists worked
 * out by hand. Clips, switches and panic go in through the MidiSourceHandle, live words through a
 * queue; Player::block() then asks the source for one block's events at a chosen position, and
 * play() tags them with that position. The source carries held notes from block to block, so the
 * order of steps matters: a jump or a stop is made simply by the next step's values. The last
 * tests follow the events on to a MidiShare and out through a MidiOutNode.
 */
#include "orvella/engine/nodes/midi.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "support/node_driver.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orvella::engine {
namespace {

using namespace testing;

// Offsets restart in each block, so the block position is kept too; without it an event could not
// be told from one at the same offset in another block.
struct Heard {
    std::uint64_t block = 0;  // position of the block that sent it
    MidiEvent event;
    friend bool operator==(const Heard&, const Heard&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Heard.
// The int casts make the bytes print as numbers and not as characters.
void PrintTo(const Heard& h, std::ostream* os) {
    *os << "{" << h.block << ": +" << h.event.frame_offset << " " << std::hex << int(h.event.status) << std::dec << " "
        << int(h.event.data1) << " " << int(h.event.data2) << "}";
}

struct Step {
    std::uint64_t position = 0;
    bool playing = true;
    std::size_t frames = 256;
};

Note note(std::uint64_t start, std::uint64_t length, std::uint8_t key = 60, std::uint8_t velocity = 100) {
    Note n;
    n.start = start;
    n.length = length;
    n.key = key;
    n.velocity = velocity;
    return n;
}

ControlPoint point(std::uint64_t time, std::uint16_t controller, float value, std::uint8_t channel = 0) {
    return { time, controller, value, channel };
}

MidiClipList one_clip(NoteList notes, ControlList controls = {}, std::uint64_t start = 0,
                      std::uint64_t length = 2000, double scale = 1.0) {
    MidiClipList list;
    // scale is stream frames per clip frame: with 2.0 a note at 100 is heard at 200.
    list.scale = scale;
    list.clips.push_back({ Shared<NoteList>(std::move(notes)), Shared<ControlList>(std::move(controls)), start, 0,
                           length });
    return list;
}

/** A source with its handle; every block runs inside a no-allocation scope. */
struct Player {
    // Reading begins at input->written(), so words pushed before the player exists are not heard.
    explicit Player(SharedMidiQueue input = MidiQueue::create()) : Player(MidiSource::create(input, input->written())) {}
    explicit Player(std::pair<MidiSource, MidiSourceHandle> made)
        : source(std::move(made.first)), handle(std::move(made.second)) {}

    std::vector<MidiEvent> block(const Step& step) {
        TimeRecord time;
        time.position = step.position;
        time.playing = step.playing;
        std::vector<MidiEvent> heard;
        // Reserved before the scope below, so that collecting up to k_block_events events does not
        // itself allocate and count against the source.
        heard.reserve(k_block_events);
        const std::uint64_t before = rt::thread_allocation_violations();
        {
            rt::NoAllocScope no_alloc;
            for (const MidiEvent& e : source.events(time, step.frames))
                heard.push_back(e);
        }
        EXPECT_EQ(rt::thread_allocation_violations() - before, 0u) << "block at " << step.position;
        return heard;
    }

    std::vector<Heard> play(const std::vector<Step>& steps) {
        std::vector<Heard> all;
        for (const Step& step : steps)
            for (const MidiEvent& e : block(step))
                all.push_back({ step.position, e });
        return all;
    }

    MidiSource source;
    MidiSourceHandle handle;
};

// The end is exclusive and the last block may reach past it: 0 to 600 gives blocks at 0, 256 and
// 512, the last ending at 768.
std::vector<Step> blocks_from(std::uint64_t from, std::uint64_t to, std::size_t frames = 256) {
    std::vector<Step> steps;
    for (std::uint64_t p = from; p < to; p += frames)
        steps.push_back({ p, true, frames });
    return steps;
}

std::vector<Step> join(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Heard> panic_events(std::uint64_t block) {
    std::vector<Heard> expected;
    for (std::uint8_t ch = 0; ch < 16; ++ch) {
        expected.push_back({ block, { 0, static_cast<std::uint8_t>(0xB0 | ch), 123, 0 } });
        expected.push_back({ block, { 0, static_cast<std::uint8_t>(0xB0 | ch), 120, 0 } });
    }
    return expected;
}

TEST(MidiSource, BlocksOfClipAndTransportEvents) {
    struct Case {
        std::string name;
        MidiClipList clips;
        std::vector<Step> steps;
        std::function<void(MidiSourceHandle&)> before_last;
        std::vector<Heard> expected;
    };
    // Offsets are the event's time less the block's position: a note at 1000 falls in the block at
    // 768 at 232, and its end at 1500 in the block at 1280 at 220. Controller values scale to 127,
    // so 0.9 gives 114. Controller 128 comes out as pitch bend, where 0.5 is the centre 0x2000
    // sent as 0x00, 0x40, and 129 as channel pressure.
    const std::vector<Case> cases = {
        { "note 1000..1500 in 256-frame blocks", one_clip({ note(1000, 500) }), blocks_from(0, 2048), nullptr,
          { { 768, { 232, 0x90, 60, 100 } }, { 1280, { 220, 0x80, 60, 0 } } } },
        { "stop during a held note ends it once at offset 0", one_clip({ note(1000, 500) }),
          join(blocks_from(768, 1280), { { 1280, false }, { 1280, false } }), nullptr,
          { { 768, { 232, 0x90, 60, 100 } }, { 1280, { 0, 0x80, 60, 0 } } } },
        { "seek during a held note ends it once at offset 0", one_clip({ note(1000, 500) }),
          join(blocks_from(768, 1280), blocks_from(100, 612)), nullptr,
          { { 768, { 232, 0x90, 60, 100 } }, { 100, { 0, 0x80, 60, 0 } } } },
        { "starting mid-clip restores the latest controller value",
          one_clip({}, { point(100, 7, 0.2f), point(200, 7, 0.5f), point(300, 7, 0.9f) }), { { 1000 } }, nullptr,
          { { 1000, { 0, 0xB0, 7, 114 } } } },
        { "chased pairs come in first-met order before clip events",
          one_clip({ note(1010, 10, 64) }, { point(10, 1, 1.0f), point(20, 128, 0.5f), point(30, 1, 0.0f),
                                             point(1100, 129, 0.5f, 3) }),
          { { 1000 } }, nullptr,
          { { 1000, { 0, 0xB0, 1, 0 } }, { 1000, { 0, 0xE0, 0x00, 0x40 } }, { 1000, { 10, 0x90, 64, 100 } },
            { 1000, { 20, 0x80, 64, 0 } }, { 1000, { 100, 0xD3, 64, 0 } } } },
        { "panic gives 32 control changes, channel 0 first, 123 before 120", MidiClipList {}, { { 0 } },
          [](MidiSourceHandle& h) { midi_panic(h); }, panic_events(0) },
        { "a clip at half the stream rate lands on doubled frames", one_clip({ note(100, 50) }, {}, 0, 2000, 2.0),
          blocks_from(0, 512), nullptr, { { 0, { 200, 0x90, 60, 100 } }, { 256, { 44, 0x80, 60, 0 } } } },
        { "muted notes and notes beyond the clip end stay silent",
          [] {
              // The clip ends at 200: the muted note and the one at 300 are silent, and the note
              // from 50 to 1050 is cut with its note-off at 200.
              Note muted = note(10, 10, 61);
              muted.muted = true;
              return one_clip({ muted, note(50, 1000, 62), note(300, 10, 63) }, {}, 0, 200);
          }(),
          blocks_from(0, 512), nullptr, { { 0, { 50, 0x90, 62, 100 } }, { 0, { 200, 0x80, 62, 0 } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player player;
        player.handle.set_clips(c.clips);
        // steps needs at least one entry: the last is held back so that before_last can act on the
        // handle between blocks. With a single step this plays nothing.
        std::vector<Heard> heard = player.play({ c.steps.begin(), c.steps.end() - 1 });
        if (c.before_last)
            c.before_last(player.handle);
        for (const MidiEvent& e : player.block(c.steps.back()))
            heard.push_back({ c.steps.back().position, e });
        EXPECT_EQ(heard, c.expected);
    }
}

TEST(MidiSource, ProbabilityRepeatsInARecreatedSource) {
    NoteList notes;
    for (std::uint64_t i = 0; i < 200; ++i) {
        Note n = note(i * 10, 5, static_cast<std::uint8_t>(i % 128));
        n.probability = 50;
        notes.push_back(n);
    }
    const MidiClipList clips = one_clip(notes, {}, 0, 2000);
    // Each run builds a new player, so equal results cannot come from state left in the source.
    auto run = [&] {
        Player player;
        player.handle.set_clips(clips);
        return player.play(blocks_from(0, 2048));
    };
    const std::vector<Heard> first = run();
    std::size_t played = 0;
    for (const Heard& h : first)
        played += (h.event.status & 0xF0) == 0x90;
    // With 200 notes at 50 % about 100 play, with a standard deviation near 7; the bounds lie
    // about four deviations off.
    EXPECT_GT(played, 70u);
    EXPECT_LT(played, 130u);
    EXPECT_EQ(run(), first);
}

TEST(MidiSource, LiveInputLetsNoteOffsThroughAfterSwitchingOff) {
    const SharedMidiQueue input = MidiQueue::create();
    input->push(midi::pack_midi_word(0x90, 1, 1));  // before the source: never replayed
    Player player(input);

    input->push(midi::pack_midi_word(0x90, 60, 100));
    EXPECT_TRUE(player.block({ 0, false }).empty()) << "a note-on while the input is off is dropped";
    input->push(midi::pack_midi_word(0x80, 60, 0));
    EXPECT_TRUE(player.block({ 0, false }).empty()) << "its note-off was never let through";

    store(player.handle.input_enabled, true);
    // The fourth value, 12345, does not move the event: it still comes at offset 0.
    input->push(midi::pack_midi_word(0x91, 62, 90, 12345));
    EXPECT_EQ(player.block({ 0, false }), (std::vector<MidiEvent> { { 0, 0x91, 62, 90 } }));

    store(player.handle.input_enabled, false);
    input->push(midi::pack_midi_word(0xB0, 7, 1));
    // A note-on with velocity 0 is a note-off, so this ends key 62 and the 0x81 after it finds
    // nothing left to end. The controller before it is dropped because the input is off.
    input->push(midi::pack_midi_word(0x91, 62, 0));
    input->push(midi::pack_midi_word(0x81, 62, 0));
    EXPECT_EQ(player.block({ 0, false }), (std::vector<MidiEvent> { { 0, 0x91, 62, 0 } }))
        << "the let-through note ends once, by its first note-off";
}

TEST(MidiSource, AllNotesOffClearsTheClipNotesOfItsChannel) {
    Player player;
    player.handle.set_clips(one_clip({ note(10, 1000, 60) }));
    player.block({ 0 });
    // The clip note runs to 1010 and is still held here; the word must make the source forget it,
    // or the stop at 512 would send a second note-off.
    player.handle.keys->push(midi::pack_midi_word(0xB0, 123, 0));
    player.block({ 256 });
    EXPECT_EQ(player.block({ 512, false }), std::vector<MidiEvent> {}) << "no second note-off on stop";
}

TEST(MidiSource, EventListStopsAt1024) {
    NoteList notes;
    // Each note gives two events, and only the five that start at 127 end outside the 128-frame
    // block, so 1395 events compete for 1024 places. The starts wrap round after 128 notes, so the
    // list is not in time order.
    for (std::uint64_t i = 0; i < 700; ++i)
        notes.push_back(note(i % 128, 1, static_cast<std::uint8_t>(i % 128)));
    Player player;
    player.handle.set_clips(one_clip(notes));
    const std::vector<MidiEvent> events = player.block({ 0, true, 128 });
    ASSERT_EQ(events.size(), k_block_events);
    for (std::size_t i = 1; i < events.size(); ++i)
        ASSERT_LE(events[i - 1].frame_offset, events[i].frame_offset) << i;
}

TEST(MidiSourceHandle, SendsOnlyChangedListsAndRetriesAfterAFullRing) {
    Player player;
    const MidiClipList list = one_clip({ note(0, 10) });
    player.handle.set_clips(list);
    const MidiClipList same = list;  // shares the note and point lists
    player.handle.set_clips(same);
    player.handle.set_clips(one_clip({ note(0, 10) }));
    player.block({ 0 });
    // The source hands replaced lists back through returns, so their number tells how many lists
    // took the place of another.
    std::size_t returned = 0;
    while (player.handle.returns.pop())
        ++returned;
    EXPECT_EQ(returned, 1u) << "equal lists are not sent again";

    for (std::uint64_t i = 0; i < 16; ++i)
        player.handle.set_clips(one_clip({ note(i, 10) }));
    const MidiClipList dropped = one_clip({ note(600, 10) });
    player.handle.set_clips(dropped);  // the ring is full: dropped and not remembered
    player.block({ 512 });
    // If the dropped list had been remembered as sent, this call would do nothing. The note from
    // 600 to 610 lies at 88 and 98 in the block at 512.
    player.handle.set_clips(dropped);
    EXPECT_EQ(player.block({ 512 }), (std::vector<MidiEvent> { { 88, 0x90, 60, 100 }, { 98, 0x80, 60, 0 } }))
        << "the dropped list is sent by the next call";
}

TEST(MidiShare, ReaderTakesEachPublishedBlockOnce) {
    Player player;
    player.source.share = std::make_shared<MidiShare>();
    MidiShareReader reader(player.source.share);
    player.handle.set_clips(one_clip({ note(10, 5, 70) }));
    player.block({ 0, true, 64 });
    const std::vector<MidiEvent> expected = { { 10, 0x90, 70, 100 }, { 15, 0x80, 70, 0 } };
    std::vector<MidiEvent> first;
    const std::uint64_t before = rt::thread_allocation_violations();
    {
        rt::NoAllocScope no_alloc;
        const auto events = reader.take();
        // Checked before the permit, since the copy into first allocates.
        EXPECT_EQ(rt::thread_allocation_violations() - before, 0u);
        rt::AllocPermit copy;
        first.assign(events.begin(), events.end());
    }
    EXPECT_EQ(first, expected);
    EXPECT_TRUE(reader.take().empty()) << "no new generation";
    player.block({ 64, true, 64 });
    EXPECT_TRUE(reader.take().empty()) << "an empty block is published too";
    EXPECT_EQ(player.source.share->generation.load(), 2u);
}

TEST(MidiOutNode, WritesEventsWithTheirOffsetsAndSilentOutputs) {
    auto [source, handle] = MidiSource::create(MidiQueue::create(), 0);
    handle.set_clips(one_clip({ note(300, 20, 64, 0) }));
    const SharedMidiQueue out = MidiQueue::create();
    MidiOutNode node(std::move(source), out);
    NodeDriver d(0, 2);
    // The buffers start at 1 so that the zeros below prove the node wrote silence itself.
    d.out[0].assign(4096, 1.0f);
    d.out[1].assign(4096, 1.0f);
    d.time.position = 256;
    EXPECT_EQ(d.run(node, 128), 0u);
    std::vector<std::uint64_t> words;
    std::uint64_t read = 0;
    out->read_from(read, [&](std::uint64_t w) { words.push_back(w); });
    // A word holds the status in its low byte, then the two data bytes, then the offset from bit
    // 24: 300 - 256 = 44 and 320 - 256 = 64. A note-on with velocity 0 would mean note-off, hence
    // the 1.
    EXPECT_EQ(words, (std::vector<std::uint64_t> { 0x90 | 64 << 8 | 1 << 16 | std::uint64_t { 44 } << 24,
                                                   0x80 | 64 << 8 | std::uint64_t { 64 } << 24 }))
        << "velocity 0 plays as 1";
    for (std::size_t i = 0; i < 128; ++i)
        ASSERT_EQ(d.out[0][i] + d.out[1][i], 0.0f) << i;
}

} // namespace
} // namespace orvella::engine
