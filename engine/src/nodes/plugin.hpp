#pragma once
/** The plug-in node: a hosted plug-in's processor in the graph, in the same
    frame as the built-in insert node (copy, bypass crossfade, non-finite
    guard, output stage), with parameter changes instead of cells.

    Changes come from the interface through a ring (knob moves, preset
    recalls) and from the automation slots, at most 256 a block; the rest
    wait for later blocks. Changes the plug-in makes itself go back through a
    second ring. While the insert rests bypassed nothing is taken from the
    ring, so changes made meanwhile arrive when it comes back. The block is
    never split: the plug-in gets the whole event list with it. A non-finite
    block is silenced, but the plug-in is not reset.  [ui] creation, prepare;
    [audio] process */

#include "orvella/engine/nodes/insert.hpp"

namespace orvella::engine {

/** The transport of a block as the plug-ins see it.  [audio] */
plugins::PluginTransport plugin_transport(const TimeRecord& time) noexcept;

class PluginNode : public Node {
public:
    /** A node around `processor`: both rings empty, not bypassed, the 64
        automation slots idle, no MIDI.  [ui] */
    static std::pair<std::unique_ptr<PluginNode>, InsertHandle> create(
        std::unique_ptr<plugins::PluginProcessor> processor);

    void prepare(std::uint32_t sample_rate, std::size_t max_frames) override;
    void process(const ProcessContext& context) noexcept override;
    void reset() noexcept override;
    /** A sandboxed plug-in's block is posted to its child in `start` and
        collected in `finish`.  */
    bool works_elsewhere() const noexcept override { return elsewhere_; }
    void start(const ProcessContext& context) noexcept override;
    void finish(const ProcessContext& context) noexcept override;
    bool work_done() const noexcept override { return !posted_ || processor_->collect_ready(); }
    /** A block as any other: the plug-in tells its latency, or asks for its
        restart, once it has run.  [worker] */
    void warm_up(const ProcessContext& context) noexcept override { process(context); }

    std::optional<MidiSource> midi;
    std::optional<MidiShareReader> shared_midi;

    plugins::PluginProcessor& processor() noexcept { return *processor_; }

private:
    PluginNode() = default;
    void collect_changes() noexcept;
    plugins::ParamOut report() noexcept;

    std::vector<float> keep_left_, keep_right_;
    std::vector<float> sidechain_left_, sidechain_right_;
    Bypass bypass_;
    InsertOutput output_;
    std::unique_ptr<plugins::PluginProcessor> processor_;
    AutomationSlots automation_;
    std::array<std::uint32_t, k_automation_slots> last_automation_ {};
    std::vector<plugins::ParamChange> changes_;
    RingConsumer<plugins::ParamChange> from_interface_;
    RingProducer<plugins::ParamChange> to_interface_;
    BoolCell bypassed_;
    BoolCell sidechain_;
    BoolCell non_finite_;
    bool elsewhere_ = false;
    // Between `start` and `finish`: the block went to the processor, with
    // the bypass state and the kept input of its start.
    bool posted_ = false;
    bool posted_bypassed_ = false;
    bool posted_kept_ = false;
};

} // namespace orvella::engine
