#pragma once
/** MIDI in the engine: the per-block event source of instruments and MIDI
    outputs, the share through which another track's instrument reads those
    events, and the "MIDI out" node.

    A `MidiSource` belongs to one MIDI track and lives inside the node that
    consumes its events (an instrument insert or a `MidiOutNode`). Each block
    it turns the track's MIDI clips and live input into events with frame
    offsets inside the block, sorted by offset; it ends sounding notes when
    the transport stops or jumps, and restores controller values when
    playback starts inside a clip. Clip lists come from the interface through
    the handle's update ring and go back through the return ring to be freed
    there. Live MIDI arrives through `MidiQueue`s: the track's input (shared
    with the MIDI input service and `Engine::send_midi`) and the handle's own
    `keys` queue (screen keyboard, panic).

    The source's event list holds at most 1024 events per block and at most
    256 live items; the rest of a block's MIDI is dropped without a message.
    [ui] handle and creation, [audio] `events` and the nodes */

#include "orvella/core/clip.hpp"
#include "orvella/core/shared.hpp"
#include "orvella/dsp/processor.hpp"
#include "orvella/engine/cell.hpp"
#include "orvella/engine/node.hpp"
#include "orvella/engine/ring.hpp"
#include "orvella/midi/midi_queue.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace orvella::engine {

using midi::LiveQueue;
using midi::MidiQueue;
using midi::SharedMidiQueue;

inline constexpr std::size_t k_block_events = 1024;
inline constexpr std::size_t k_block_live_items = 256;

/** The events handed to processors: frame offset within the block and
    the message bytes. */
using MidiEvent = dsp::MidiEvent;

/** One clip as the source plays it; positions in project frames, note and
    point times relative to the clip's content origin (start - offset). */
struct MidiClip {
    Shared<NoteList> notes;
    Shared<ControlList> controls;
    std::uint64_t start = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct MidiClipList {
    std::vector<MidiClip> clips;
    double scale = 1.0;  // stream frames per project frame
};

/** Whether sending `b` after `a` would change nothing: equal scales, and
    clip by clip equal places and the same or equal note and point lists.  [ui] */
bool same_clips(const MidiClipList& a, const MidiClipList& b);

/** One bit per key for each of 16 channels.  [any] */
class NoteSet {
public:
    bool test(std::uint8_t channel, std::uint8_t key) const noexcept {
        return (bits_[channel & 0x0F][(key & 0x7F) >> 6] >> (key & 0x3F) & 1u) != 0;
    }
    void set(std::uint8_t channel, std::uint8_t key) noexcept {
        bits_[channel & 0x0F][(key & 0x7F) >> 6] |= std::uint64_t { 1 } << (key & 0x3F);
    }
    void clear(std::uint8_t channel, std::uint8_t key) noexcept {
        bits_[channel & 0x0F][(key & 0x7F) >> 6] &= ~(std::uint64_t { 1 } << (key & 0x3F));
    }
    void clear_channel(std::uint8_t channel) noexcept { bits_[channel & 0x0F] = {}; }
    void clear_all() noexcept { bits_ = {}; }
    const std::array<std::uint64_t, 2>& channel_bits(std::uint8_t channel) const noexcept {
        return bits_[channel & 0x0F];
    }

private:
    std::array<std::array<std::uint64_t, 2>, 16> bits_ {};
};

/** A block's events published for one reader on another track. Packing:
    offset in bits 32-63, status 16-23, data1 8-15, data2 0-7. The
    generation moves after the items and count are written.  [any] */
struct MidiShare {
    std::array<std::atomic<std::uint64_t>, k_block_events> items {};
    std::atomic<std::uint32_t> count { 0 };
    std::atomic<std::uint64_t> generation { 0 };

    /** Writes the events (at most 1024) and moves the generation.  [audio] */
    void publish(std::span<const MidiEvent> events) noexcept;
};
using SharedMidiShare = std::shared_ptr<MidiShare>;

class MidiShareReader {
public:
    /** A reader with room for 1024 events.  [ui] */
    explicit MidiShareReader(SharedMidiShare share);

    /** The events published since the previous call; empty when the
        generation has not moved.  [audio] */
    std::span<const MidiEvent> take() noexcept;

private:
    SharedMidiShare share_;
    std::vector<MidiEvent> events_;
    std::uint64_t last_generation_ = 0;
};

using BoxedClipList = std::unique_ptr<MidiClipList>;

/** The interface side of a `MidiSource`. */
class MidiSourceHandle {
public:
    /** Sends a new clip list unless it equals the last one sent; first frees
        the lists the source handed back. A full ring drops the change
        silently and the next call sends again.  [ui] */
    void set_clips(const MidiClipList& list);

    std::optional<MidiClipList> last_sent;
    RingProducer<BoxedClipList> updates;
    RingConsumer<BoxedClipList> returns;
    BoolCell input_enabled;
    SharedMidiQueue keys;
};

/** Writes All Notes Off then All Sound Off for channels 0 to 15 into the
    handle's `keys` queue: 32 words, position 0.  [ui] */
void midi_panic(MidiSourceHandle& handle);

class MidiSource {
public:
    /** A source reading the track's `input` queue from `read` on (the
        queue's count now, so older words are never replayed), with an empty
        clip list, input switched off, its own `keys` queue, and its handle.  [ui] */
    static std::pair<MidiSource, MidiSourceHandle> create(SharedMidiQueue input, std::uint64_t read);

    MidiSource(MidiSource&&) noexcept = default;
    MidiSource& operator=(MidiSource&&) noexcept = default;

    /** The block's events, sorted by frame offset (equal offsets keep the
        order stop note-offs, chased controllers, clip events, live input).
        Valid until the next call. Once per block.  [audio] */
    std::span<const MidiEvent> events(const TimeRecord& time, std::size_t frames) noexcept;

    /** Where each block's events are published, when set.  [ui, before shipping] */
    SharedMidiShare share;

private:
    MidiSource() = default;
    void add(std::uint32_t offset, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept;
    void end_sounding_notes() noexcept;
    void play_clips(std::uint64_t position, std::size_t frames, bool jumped) noexcept;
    void take_live_input() noexcept;

    std::optional<std::uint64_t> expected_;
    SharedMidiQueue input_;
    std::uint64_t input_read_ = 0;
    SharedMidiQueue keys_;
    std::uint64_t keys_read_ = 0;
    NoteSet sounding_;
    NoteSet let_through_;
    std::vector<MidiEvent> events_;
    BoxedClipList clips_;
    RingConsumer<BoxedClipList> updates_;
    RingProducer<BoxedClipList> returns_;
    BoolCell input_enabled_;
    std::uint32_t rng_ = 0x9E3779B9u;
    bool was_playing_ = false;
};

/** "MIDI out": sends a track's MIDI to a hardware output through the
    queue that `MidiOut` reads. No inputs, two silent outputs.  [audio] */
class MidiOutNode : public Node {
public:
    MidiOutNode(MidiSource source, SharedMidiQueue output)
        : source(std::move(source)), output(std::move(output)) {}

    void process(const ProcessContext& context) noexcept override;

    MidiSource source;
    SharedMidiQueue output;
};

} // namespace orvella::engine
