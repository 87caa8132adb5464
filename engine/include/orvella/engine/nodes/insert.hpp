#pragma once
/** Insert nodes: one built-in processor of a chain (track, master, monitor
    or clip) running in the graph, and the interface handle made with it.

    Both insert kinds (this one and the plug-in node) share one frame: the
    input is copied to the output and processed there in place, crossfaded
    with the dry signal when the insert is bypassed or comes back, silenced
    for the block when it turns non-finite, then passed through the output
    stage (gain, level match, meters). A block whose two channels are the
    same goes once to a processor that can work it so (`process_mono`). An
    instrument receives MIDI from its
    track's source, or reads the events another instrument's source
    publishes and mixes its sound onto the signal that entered it.

    Parameters travel in cells and are pushed to the processor only when
    their bits change (so -0 and +0 differ, and every parameter is pushed
    once after each `prepare`). Events split the block: audio up to each
    event's frame, then the event.  [ui] creation, prepare; [audio] process */

#include "orvella/dsp/processor.hpp"
#include "orvella/engine/cell.hpp"
#include "orvella/engine/chunk_curve.hpp"
#include "orvella/engine/insert_output.hpp"
#include "orvella/engine/node.hpp"
#include "orvella/engine/nodes/bypass.hpp"
#include "orvella/engine/nodes/midi.hpp"
#include "orvella/engine/ring.hpp"
#include "orvella/plugins/plugin_processor.hpp"

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace orvella::engine {

/** One automation route into a plug-in parameter; the interface hands the
    slots out on first use and the node reads them every block. */
struct AutomationSlot {
    F32Cell value = make_cell(0.0f);
    std::atomic<std::uint32_t> param { 0 };
    std::atomic<bool> enabled { false };
};

inline constexpr std::size_t k_automation_slots = 64;
inline constexpr std::size_t k_param_ring_slots = 1024;
inline constexpr std::size_t k_block_param_changes = 256;

using AutomationSlots = std::shared_ptr<std::array<AutomationSlot, k_automation_slots>>;

/** The interface's side of an insert or plug-in node. Built-ins use
    `params` and `meter_cells`; plug-ins the two rings and `automation`. */
struct InsertHandle {
    std::vector<F32Cell> params;
    /** Per parameter, the course of its automation inside a chunk. */
    std::vector<ChunkCurveCell> param_knots;
    BoolCell bypassed;
    std::vector<F32Cell> meter_cells;
    BoolCell sidechain;
    /** Set by the audio thread when a block of the output held a sample
        that is not finite (the block was silenced); never cleared, so that
        an offline render can name the insert afterwards. */
    BoolCell non_finite;
    std::array<F32Cell, 7> meters;
    F32Cell gain_db;
    F32Cell match;
    F32Cell metering;
    RingProducer<plugins::ParamChange> from_interface;
    RingConsumer<plugins::ParamChange> to_interface;
    AutomationSlots automation;
};

class InsertNode : public Node {
public:
    /** A node around `processor` whose parameter cells start at `values`
        (descriptor order), with `meter_count` meter cells holding what one
        `read_meters` call gives.  [ui] */
    static std::pair<std::unique_ptr<InsertNode>, InsertHandle> create(std::unique_ptr<dsp::Processor> processor,
                                                                       std::span<const float> values,
                                                                       std::size_t meter_count);

    void prepare(std::uint32_t sample_rate, std::size_t max_frames) override;
    void process(const ProcessContext& context) noexcept override;
    void reset() noexcept override;

    /** The instrument slot's own MIDI, or the events another source shares;
        set by the chain loader before the node is shipped. */
    std::optional<MidiSource> midi;
    std::optional<MidiShareReader> shared_midi;

    dsp::Processor& processor() noexcept { return *processor_; }

private:
    InsertNode() = default;
    void process_range(std::size_t a, std::size_t b, float* left, float* right, bool side) noexcept;
    void process_through_knots(std::size_t a, std::size_t b, float* left, float* right, bool side) noexcept;

    std::vector<float> keep_left_, keep_right_;
    std::vector<float> sidechain_left_, sidechain_right_;
    Bypass bypass_;
    InsertOutput output_;
    std::unique_ptr<dsp::Processor> processor_;
    std::vector<std::uint32_t> last_params_;
    std::vector<float> meter_values_;
    std::vector<F32Cell> params_;
    std::vector<ChunkCurveCell> param_knots_;
    // The parameters following knots in this chunk, and their readers.
    std::vector<std::size_t> curved_;
    std::vector<KnotReader> readers_;
    std::size_t curved_count_ = 0;
    BoolCell bypassed_;
    std::vector<F32Cell> meter_cells_;
    BoolCell sidechain_;
    BoolCell non_finite_;
};

namespace detail {

/** Steps shared by the insert and plug-in nodes.  [audio] */
void copy_inputs(const ProcessContext& c) noexcept;
/** Keeps the block entering an instrument and clears it; false when the
    block does not fit the keep buffers. */
bool keep_input(std::vector<float>& keep_left, std::vector<float>& keep_right, float* left, float* right,
                std::size_t n) noexcept;
void add_kept(const std::vector<float>& keep_left, const std::vector<float>& keep_right, float* left, float* right,
              std::size_t n) noexcept;
/** Zeroes both channels when any sample is NaN or infinite; true when it did. */
bool silence_non_finite(float* left, float* right, std::size_t n) noexcept;
/** Takes the block's MIDI and drops it (steady bypass). */
void discard_midi(std::optional<MidiSource>& midi, std::optional<MidiShareReader>& shared, const TimeRecord& time,
                  std::size_t n) noexcept;

} // namespace detail

} // namespace orvella::engine
