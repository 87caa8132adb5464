/*
 * Runs blocks of audio through a VST2 effect: parameter changes go in first, then MIDI as one
 * event list, then the input buffers, and the result is written back over the caller's left and
 * right. set_transport fills the time record in the shared host state, and process moves its
 * sample position on by the frames it ran. That state also carries the effect's delay out of the
 * block, along with parameter values waiting to be reported. The buffers are filled and pointed at
 * once, in the constructor, and later calls rewrite their contents in place.
 */
#include "vst2/vst2_processor.hpp"

#include "orvella/plugins/plugin_instance.hpp"

#include <algorithm>

namespace orvella::plugins {

// The pointer tables hold the addresses of the channel buffers, so resizing one of those vectors
// later would leave the effect writing through a stale pointer.
Vst2Processor::Vst2Processor(AEffect* effect, AEffectProcessProc process_function, bool accumulating,
                             std::shared_ptr<Vst2HostState> state, std::shared_ptr<std::atomic<bool>> alive,
                             std::int32_t inputs, std::int32_t outputs, std::size_t block_size)
    : effect_(effect), process_function_(process_function), accumulating_(accumulating), state_(std::move(state)),
      alive_(std::move(alive)), inputs_(static_cast<std::size_t>(std::max(inputs, 0))),
      outputs_(static_cast<std::size_t>(std::max(outputs, 0))), events_(event_room),
      event_list_(std::make_unique<VstEventsOf<event_room>>()) {
    block_size = std::max<std::size_t>(block_size, 1);
    for (auto& buffer : inputs_) {
        buffer.assign(block_size, 0.0f);
        input_pointers_.push_back(buffer.data());
    }
    for (auto& buffer : outputs_) {
        buffer.assign(block_size, 0.0f);
        output_pointers_.push_back(buffer.data());
    }
    *event_list_ = {};
    // These pointers are set once; process rewrites the records behind them, so events_ must keep
    // its storage for the life of the list.
    for (std::size_t i = 0; i < event_room; ++i)
        event_list_->events[i] = reinterpret_cast<VstEvent*>(&events_[i]);
}

Vst2Processor::~Vst2Processor() { alive_->store(false); }

std::string Vst2Processor::debug_description() const { return "Vst2Processor"; }

// Writes the time record without a lock, as process does, so both must run on the same thread.
void Vst2Processor::set_transport(const PluginTransport& transport) noexcept {
    VstTimeInfo& time = state_->time_info;
    time.samplePos = static_cast<double>(transport.sample_position);
    time.ppqPos = transport.beat_position;
    time.barStartPos = transport.bar_start_beats;
    time.tempo = transport.tempo;
    time.timeSigNumerator = static_cast<VstInt32>(transport.time_sig_numerator);
    time.timeSigDenominator = static_cast<VstInt32>(transport.time_sig_denominator);
    VstInt32 flags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    if (transport.playing)
        flags |= kVstTransportPlaying;
    // The flags are rebuilt from nothing here, so the changed bit shows just when the play state
    // flips: stopped, playing, playing sets it on the second call and drops it on the third.
    if (transport.playing != last_playing_) {
        flags |= kVstTransportChanged;
        last_playing_ = transport.playing;
    }
    time.flags = flags;
}

void Vst2Processor::process(std::span<float> left, std::span<float> right, std::span<const ParamChange> changes,
                            std::span<const dsp::MidiEvent> events, ParamOut param_out) noexcept {
    const std::size_t buffer_length = !outputs_.empty() ? outputs_.front().size()
                                      : !inputs_.empty() ? inputs_.front().size()
                                                         : left.size();
    // Blocks longer than the buffers are cut: 1024 frames with 512-frame buffers run as 512.
    const std::size_t frames = std::min({ left.size(), right.size(), buffer_length });
    // Leaving here also keeps frames - 1 below from wrapping round.
    if (frames == 0)
        return;

    // Raised before the first call into the effect and lowered right after its process function
    // returns, in both branches below.
    set_vst2_in_audio_processing(true);
    if (effect_->setParameter != nullptr) {
        // An id that is not one of the plug-in's indices would reach it as an
        // index out of its range (ids from 2^31 up even as negative ones),
        // which plug-ins use unchecked; like any unknown id, it is ignored.
        const auto count = static_cast<std::uint32_t>(std::max(effect_->numParams, 0));
        for (const ParamChange& change : changes) {
            // A numParams of 0 or less makes count 0, and then no id passes.
            if (change.id < count)
                effect_->setParameter(effect_, static_cast<VstInt32>(change.id), static_cast<float>(change.value));
        }
    }

    // The list has room for 512 records, so of 600 events the first 512 are sent.
    const std::size_t count = std::min(events.size(), event_room);
    for (std::size_t i = 0; i < count; ++i) {
        const dsp::MidiEvent& midi = events[i];
        VstMidiEvent& e = events_[i];
        e = VstMidiEvent {};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        // An offset past the block lands on its last frame: 700 in a block of 512 becomes 511.
        e.deltaFrames = static_cast<VstInt32>(std::min<std::size_t>(midi.frame_offset, frames - 1));
        e.midiData[0] = static_cast<char>(midi.status);
        e.midiData[1] = static_cast<char>(midi.data1);
        e.midiData[2] = static_cast<char>(midi.data2);
    }
    if (count > 0) {
        event_list_->numEvents = static_cast<VstInt32>(count);
        // Must come before the process call, since a VST2 effect takes these events for the block
        // that follows.
        vst2_dispatch(effect_, effProcessEvents, 0, 0, event_list_.get(), 0.0f);
    }

    fill_plugin_inputs(input_pointers_, left.data(), right.data(), frames);
    const auto frame_count = static_cast<VstInt32>(frames);
    if (accumulating_ && outputs_.empty()) {
        process_function_(effect_, input_pointers_.data(), output_pointers_.data(), frame_count);
        set_vst2_in_audio_processing(false);
        // With no output channels there is nothing to copy back, so the caller gets silence
        // instead of its own input.
        std::fill_n(left.begin(), frames, 0.0f);
        std::fill_n(right.begin(), frames, 0.0f);
    } else {
        // The accumulating process adds to what the outputs hold.
        if (accumulating_) {
            // The buffers are reused, so without this the previous block's sound would be summed
            // into this one.
            for (auto& buffer : outputs_)
                std::fill_n(buffer.begin(), frames, 0.0f);
        }
        process_function_(effect_, input_pointers_.data(), output_pointers_.data(), frame_count);
        set_vst2_in_audio_processing(false);
        if (!outputs_.empty()) {
            copy_plugin_outputs(std::span<const float* const>(output_pointers_.data(), output_pointers_.size()),
                                left.data(), right.data(), frames);
        } else {
            std::fill_n(left.begin(), frames, 0.0f);
            std::fill_n(right.begin(), frames, 0.0f);
        }
    }
    state_->time_info.samplePos += static_cast<double>(frames);
    // A plain field of the plug-in's own record: reading it is all a block
    // may do; the instance tells the change from the interface thread.
    state_->delay.store(effect_->initialDelay, std::memory_order_relaxed);

    // The audio thread must not wait here; if the lock is taken, the values stay pending for a
    // later block.
    std::unique_lock lock(state_->pending_mutex, std::try_to_lock);
    if (lock.owns_lock()) {
        for (const auto& [index, value] : state_->pending)
            param_out(index, value);
        state_->pending.clear();
    }
}

void Vst2Processor::process_sidechain(std::span<float> left, std::span<float> right, SidechainBuffers,
                                      std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                                      ParamOut param_out) noexcept {
    process(left, right, changes, events, param_out);
}

void Vst2Processor::set_offline(bool offline) noexcept { state_->offline.store(offline); }

} // namespace orvella::plugins
