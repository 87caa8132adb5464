#pragma once
/** Clip players: the node that mixes a track's audio clips into its two
    outputs at the playhead, and the interface handle that sends it new clip
    lists.

    Clip lists are immutable and shared; a new list travels through the
    update ring, the list it replaces comes back through the return ring and
    is released on the interface thread at the next update. The player only
    copies samples, applies clip gain and fades, and silences the recorded
    range of its track.  [ui] handle, [audio] node */

#include "orvella/core/clip.hpp"
#include "orvella/engine/node.hpp"
#include "orvella/engine/record_cell.hpp"
#include "orvella/engine/ring.hpp"
#include "orvella/engine/shared_audio.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace orvella::engine {

using orvella::FadeShape;

struct ClipEntry {
    std::uint64_t start = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t fade_in = 0;
    std::uint64_t fade_out = 0;
    SharedAudio media;
    float gain = 1.0f;
    FadeShape fade_in_shape = FadeShape::EqualPower;
    FadeShape fade_out_shape = FadeShape::EqualPower;
};

using ClipList = std::shared_ptr<const std::vector<ClipEntry>>;

/** Gain of a fade curve at x in [0, 1] (0 at the silent end).  [audio] */
float fade_gain(FadeShape shape, float x) noexcept;

class ClipPlayerHandle {
public:
    /** Sends a complete new clip list; releases the lists the player handed
        back. A full ring drops the change with a warning and gives false, so
        the caller keeps the change owed.  [ui] */
    bool update(std::vector<ClipEntry> clips);

    RingProducer<ClipList> updates;
    RingConsumer<ClipList> returns;
};

class ClipPlayerNode : public Node {
public:
    /** A player with `clips` in use and its handle.  [ui] */
    static std::pair<std::unique_ptr<ClipPlayerNode>, ClipPlayerHandle> create(std::vector<ClipEntry> clips);

    void process(const ProcessContext& context) noexcept override;
    void look_ahead(std::size_t frames, const TimeRecord& time) const noexcept override;
    bool defers_samples() const noexcept override { return true; }

    SharedRecordCell record_cell;

private:
    /** No clip but `only` plays in the chunk [p, e).  [audio] */
    bool plays_alone(const ClipEntry& only, std::uint64_t p, std::uint64_t e) const noexcept;
    /** A punch recording's window reaches into the chunk [p, e).  [audio] */
    bool record_touches(std::uint64_t p, std::uint64_t e, std::uint32_t rate) const noexcept;

    /** What the next block's look-ahead asks memory for, from the clip
        this block played whole: the clip, its media, the media's channel
        list and storage, and where each channel's next samples start. A
        guess (the transport may jump, the list may change) that is only
        ever prefetched: the addresses come in at once, where finding them
        again waited for each one in turn.  [audio] */
    void remember(const ClipEntry* played, std::uint64_t next_sample) noexcept;

    ClipList clips_;
    RingConsumer<ClipList> updates_;
    RingProducer<ClipList> returns_;
    std::array<const void*, 4> hint_{};
    std::array<const void*, 2> next_samples_{};
};

} // namespace orvella::engine
