#pragma once
/** The listening nodes of the master chain and their interface handles:
    `LoudnessNode` (100 ms K-weighted blocks and the peak of the master while
    playing), `ReferenceNode` (crossfade to a reference recording at the song
    position), `ControlRoomNode` (mute, dim, mono, level and the same-loudness gain of
    the global bypass) and `PreviewNode`
    (file previews straight to the hardware output).

    Audio for the reference and preview players arrives through rings and
    goes back through second rings, so buffers are released on the interface
    thread; a node releases on the audio thread (inside the allocation
    permit) only when its return ring is full.  [ui] handles, [audio] nodes */

#include "orvella/engine/cell.hpp"
#include "orvella/engine/gain_ramp.hpp"
#include "orvella/engine/node.hpp"
#include "orvella/engine/ring.hpp"
#include "orvella/engine/shared_audio.hpp"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace orvella::engine {

// ---- loudness -----------------------------------------------------------------

struct KBiquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double step(double x) noexcept {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

/** The two K-weighting sections (shelf, high-pass) for a rate.  [any] */
std::pair<KBiquad, KBiquad> k_weighting(std::uint32_t rate) noexcept;

class LoudnessHandle {
public:
    /** Moves the block values the node produced into `history`.  [ui] */
    void poll();

    RingConsumer<double> blocks;
    F32Cell peak;
    std::vector<double> history;
};

class LoudnessNode : public Node {
public:
    static std::pair<std::unique_ptr<LoudnessNode>, LoudnessHandle> create();
    void prepare(std::uint32_t sample_rate, std::size_t max_frames) override;
    void process(const ProcessContext& context) noexcept override;
    bool processes_in_place() const noexcept override { return true; }

    std::uint32_t block_length() const noexcept { return block_length_; }

private:
    RingProducer<double> blocks_;
    F32Cell peak_;
    KBiquad filters_[2][2];
    double sum_ = 0.0;
    std::uint32_t count_ = 0;
    std::uint32_t block_length_ = 4800;
};

// ---- reference ------------------------------------------------------------------

class ReferenceHandle {
public:
    /** Sends new reference audio (none: stop); a full ring drops it with a
        warning and gives false.  [ui] */
    bool set(SharedAudio audio);

    RingProducer<SharedAudio> updates;
    RingConsumer<SharedAudio> returns;
    F32Cell on;
    F32Cell level_db;
};

class ReferenceNode : public Node {
public:
    static std::pair<std::unique_ptr<ReferenceNode>, ReferenceHandle> create();
    void process(const ProcessContext& context) noexcept override;
    bool processes_in_place() const noexcept override { return true; }

private:
    GainRamp mix_, level_;
    RingConsumer<SharedAudio> updates_;
    RingProducer<SharedAudio> returns_;
    F32Cell on_, level_db_;
    SharedAudio current_;
};

// ---- control room ---------------------------------------------------------------

/** How fast the same-loudness gain may move: a new measure glides in over
    a second or so instead of jumping. */
inline constexpr float k_match_slew_db_per_second = 6.0f;

struct ControlRoomHandle {
    BoolCell mute = make_cell(false);
    BoolCell dim = make_cell(false);
    BoolCell mono = make_cell(false);
    F32Cell level_db = make_cell(0.0f);
    /** The same-loudness gain the measure asks for, dB within ±24 (anything
        else reads as 0): heard only, as an export has no control room. */
    F32Cell match_db = make_cell(0.0f);
};

class ControlRoomNode : public Node {
public:
    explicit ControlRoomNode(ControlRoomHandle cells) : cells_(std::move(cells)) {}
    void prepare(std::uint32_t sample_rate, std::size_t max_frames) override;
    void process(const ProcessContext& context) noexcept override;
    bool processes_in_place() const noexcept override { return true; }

private:
    GainRamp gain_;
    ControlRoomHandle cells_;
    float match_now_db_ = 0.0f;
    std::uint32_t rate_ = 48000;
};

// ---- preview ---------------------------------------------------------------------

class Preview {
public:
    /** Starts a preview (none: stop). A full ring drops the request
        silently.  [ui] */
    void play(SharedAudio audio);

    RingProducer<SharedAudio> updates;
    RingConsumer<SharedAudio> returns;
    BoolCell previewing;
};

class PreviewNode : public Node {
public:
    static std::pair<std::unique_ptr<PreviewNode>, Preview> create();
    void process(const ProcessContext& context) noexcept override;

private:
    void retire() noexcept;
    RingConsumer<SharedAudio> updates_;
    RingProducer<SharedAudio> returns_;
    BoolCell previewing_;
    SharedAudio current_;
    std::uint64_t position_ = 0;
};

} // namespace orvella::engine
