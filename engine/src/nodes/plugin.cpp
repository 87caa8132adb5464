/*
 * Feeds a hosted plug-in one block at a time, in two halves. start copies the inputs to the
 * outputs, gathers parameter changes and MIDI, and posts the block; finish collects the result and
 * takes it through the non-finite guard, the crossfade and the output stage. The posted_ fields
 * carry the state of start over to finish, so a bypass switched in between does not affect the
 * block under way. The handle from create shares the cells, the automation slots and the other
 * ends of both rings.
 */
#include "nodes/plugin.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvella::engine {

namespace {
// Fills last_automation_ so that a slot's first ordinary value differs from it and is sent, even
// when that value is 0.
constexpr std::uint32_t k_quiet_nan_bits = 0x7FC00000u;
}

plugins::PluginTransport plugin_transport(const TimeRecord& t) noexcept {
    plugins::PluginTransport p;
    p.playing = t.playing;
    p.sample_position = static_cast<std::int64_t>(std::min<std::uint64_t>(
        t.position, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    p.beat_position = t.beat;
    // beat_in_bar counts from 1. At beat 9.5 in 4/4, on beat 2 with phase 0.5, 1.5 beats have
    // passed, so the bar starts at 8 and its number is 2.
    const double beats_in = static_cast<double>(t.beat_in_bar > 0 ? t.beat_in_bar - 1 : 0) + t.beat_phase;
    p.bar_start_beats = std::max(t.beat - beats_in * t.beat_length, 0.0);
    const double numerator = std::max<std::uint32_t>(t.numerator, 1);
    const double bar = round_half_away(p.bar_start_beats / std::max(numerator * t.beat_length, 1e-9));
    // True only for NaN, which clamp would let through and which has no defined conversion to an
    // integer.
    if (!(bar == bar))
        p.bar_number = 0;
    else
        p.bar_number = static_cast<std::int32_t>(std::clamp(bar, -2147483648.0, 2147483647.0));
    p.tempo = t.tempo;
    p.time_sig_numerator = std::max<std::uint32_t>(t.numerator, 1);
    // Beat length is in quarter notes: 0.5 gives a denominator of 8.
    const double denominator = round_half_away(4.0 / std::max(t.beat_length, 1e-9));
    p.time_sig_denominator = static_cast<std::uint32_t>(std::clamp(denominator, 1.0, 4294967295.0));
    return p;
}

std::pair<std::unique_ptr<PluginNode>, InsertHandle> PluginNode::create(
    std::unique_ptr<plugins::PluginProcessor> processor) {
    // The constructor is private, which make_unique cannot reach.
    auto node = std::unique_ptr<PluginNode>(new PluginNode());
    node->processor_ = std::move(processor);
    node->elsewhere_ = node->processor_->runs_elsewhere();
    auto [in_producer, in_consumer] = make_ring<plugins::ParamChange>(k_param_ring_slots);
    auto [out_producer, out_consumer] = make_ring<plugins::ParamChange>(k_param_ring_slots);
    node->from_interface_ = std::move(in_consumer);
    node->to_interface_ = std::move(out_producer);
    node->automation_ = std::make_shared<std::array<AutomationSlot, k_automation_slots>>();
    node->last_automation_.fill(k_quiet_nan_bits);
    node->changes_.reserve(k_block_param_changes);
    node->bypassed_ = make_cell(false);
    node->sidechain_ = make_cell(false);
    node->non_finite_ = make_cell(false);
    InsertHandle handle;
    handle.bypassed = node->bypassed_;
    handle.sidechain = node->sidechain_;
    handle.non_finite = node->non_finite_;
    handle.meters = node->output_.meters;
    handle.gain_db = node->output_.gain_db;
    handle.match = node->output_.match;
    handle.metering = node->output_.metering;
    handle.from_interface = std::move(in_producer);
    handle.to_interface = std::move(out_consumer);
    handle.automation = node->automation_;
    return { std::move(node), std::move(handle) };
}

void PluginNode::prepare(std::uint32_t sample_rate, std::size_t max_frames) {
    output_.prepare(sample_rate);
    sidechain_left_.assign(max_frames, 0.0f);
    sidechain_right_.assign(max_frames, 0.0f);
    keep_left_.assign(max_frames, 0.0f);
    keep_right_.assign(max_frames, 0.0f);
    bypass_.prepare(sample_rate, max_frames);
}

void PluginNode::reset() noexcept {
    processor_->reset();
    output_.reset();
}

// Interface changes are taken first and automation gets the room left over. Ring entries beyond
// the limit stay queued.
void PluginNode::collect_changes() noexcept {
    changes_.clear();
    while (changes_.size() < k_block_param_changes) {
        std::optional<plugins::ParamChange> change = from_interface_.pop();
        if (!change)
            break;
        changes_.push_back(*change);
    }
    for (std::size_t i = 0; i < k_automation_slots; ++i) {
        AutomationSlot& slot = (*automation_)[i];
        // A slot skipped because the list is full keeps its old last_automation_ entry, so its
        // value still counts as new in a later block.
        if (!slot.enabled.load(std::memory_order_relaxed) || changes_.size() >= k_block_param_changes)
            continue;
        const float value = load(slot.value);
        const auto bits = std::bit_cast<std::uint32_t>(value);
        // Comparing bits rather than floats stops a NaN, which never equals itself, from being
        // sent every block.
        if (bits != last_automation_[i]) {
            last_automation_[i] = bits;
            changes_.push_back({ slot.param.load(std::memory_order_relaxed), static_cast<double>(value) });
        }
    }
}

// The lambda captures nothing, so the ring reaches it as the untyped context pointer; the result
// is usable only while this node lives.
plugins::ParamOut PluginNode::report() noexcept {
    return plugins::ParamOut(
        [](void* ring, std::uint32_t id, double value) noexcept {
            // A full ring drops the plug-in's own change; the interface reads it back later.
            (void)static_cast<RingProducer<plugins::ParamChange>*>(ring)->push({ id, value });
        },
        &to_interface_);
}

void PluginNode::process(const ProcessContext& c) noexcept {
    start(c);
    finish(c);
}

void PluginNode::start(const ProcessContext& c) noexcept {
    // Cleared before the early returns, so that finish skips a block that was never posted and
    // work_done reports it as done.
    posted_ = false;
    const std::size_t n = c.frames;
    detail::copy_inputs(c);
    if (c.output_count < 2)
        return;
    float* left = c.outputs[0];
    float* right = c.outputs[1];
    const bool bypassed = load(bypassed_);

    // Tested before the changes are collected: a change taken from the ring
    // here would be lost with the block and the plug-in would disagree with
    // the project once it comes back.
    if (bypass_.steady(bypassed)) {
        detail::discard_midi(midi, shared_midi, *c.time, n);
        output_.meter_bypassed(left, right, n);
        return;
    }
    collect_changes();

    // Inputs 2 and 3 are the sidechain pair. It is used only when both exist, the cell is on and
    // the block fits the prepared buffers.
    const bool side = c.input_count >= 4 && load(sidechain_) && n <= sidechain_left_.size();
    if (side) {
        std::memcpy(sidechain_left_.data(), c.inputs[2], n * sizeof(float));
        std::memcpy(sidechain_right_.data(), c.inputs[3], n * sizeof(float));
    }

    // This, the input meter and keep_input need left and right while they still hold the copied
    // input; the same buffers then go to the processor.
    bypass_.decide(bypassed, left, right, n);
    if (n > 0 && load(output_.metering) >= 0.5f)
        output_.meter_input(left, right, n);
    // Only a node listening to shared MIDI keeps its input, which finish passes to add_kept.
    posted_kept_ = shared_midi && detail::keep_input(keep_left_, keep_right_, left, right, n);

    std::span<const MidiEvent> events;
    // The node's own MIDI source takes precedence over a shared one.
    if (midi)
        events = midi->events(*c.time, n);
    else if (shared_midi)
        events = shared_midi->take();

    processor_->set_transport(plugin_transport(*c.time));
    const plugins::SidechainBuffers sidechain { { sidechain_left_.data(), n }, { sidechain_right_.data(), n } };
    processor_->post({ left, n }, { right, n }, side ? &sidechain : nullptr, changes_, events, report());
    posted_ = true;
    posted_bypassed_ = bypassed;
}

void PluginNode::finish(const ProcessContext& c) noexcept {
    if (!posted_)
        return;
    posted_ = false;
    const std::size_t n = c.frames;
    float* left = c.outputs[0];
    float* right = c.outputs[1];
    // The result has to be collected before the steps below, which work on it in place.
    processor_->collect({ left, n }, { right, n }, report());
    if (posted_kept_)
        detail::add_kept(keep_left_, keep_right_, left, right, n);
    // Comes before the crossfade and the output stage so that NaN or infinity does not reach them.
    // The flag is only raised here; a good block does not lower it.
    if (detail::silence_non_finite(left, right, n))
        store(non_finite_, true);
    bypass_.crossfade(posted_bypassed_, left, right, n);
    output_.process(left, right, n);
}

} // namespace orvella::engine
