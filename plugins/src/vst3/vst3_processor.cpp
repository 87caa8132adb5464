/*
 * Runs a VST3 audio processor one block at a time, turning host audio, parameter changes and MIDI
 * into a ProcessData and bringing the results back. The constructor makes the channel buffers, the
 * change lists and the event list, and each block refills them instead of building new ones. Both
 * public process calls end in block(), which clears the lists, adds host changes, lets add_midi()
 * add notes and mapped controllers, calls the plug-in, then copies audio and reports parameters.
 * The transport context persists between blocks: set_transport() rewrites it and block() moves its
 * sample counters on.
 */
#include "vst3/vst3_processor.hpp"

#include "orvella/plugins/plugin_instance.hpp"

#include <algorithm>

namespace orvella::plugins {

using namespace vst3;

namespace {

// The pointers refer to the storage of the inner vectors, so they are collected only after
// assign() has built them all. Resizing a channel later would leave its pointer dangling.
void make_channels(std::vector<std::vector<float>>& channels, std::vector<float*>& pointers, std::size_t count,
                   std::size_t frames) {
    channels.assign(count, std::vector<float>(frames, 0.0f));
    pointers.clear();
    for (auto& channel : channels)
        pointers.push_back(channel.data());
}

// The channel is the low nibble of the status, so 0x93 gives channel 3. Note-on velocity is scaled
// to 0..1, so 127 becomes 1.0 and 64 about 0.504. A noteId of -1 means the note has no id and is
// matched by channel and pitch.
Event note_event(std::uint16_t type, std::int32_t offset, const dsp::MidiEvent& midi) noexcept {
    Event e {};
    e.busIndex = 0;
    e.sampleOffset = offset;
    e.ppqPosition = 0.0;
    e.flags = Event::kIsLive;
    e.type = type;
    if (type == Event::kNoteOnEvent) {
        e.noteOn.channel = static_cast<std::int16_t>(midi.status & 0x0F);
        e.noteOn.pitch = midi.data1;
        e.noteOn.tuning = 0.0f;
        e.noteOn.velocity = static_cast<float>(midi.data2) / 127.0f;
        e.noteOn.length = 0;
        e.noteOn.noteId = -1;
    } else {
        e.noteOff.channel = static_cast<std::int16_t>(midi.status & 0x0F);
        e.noteOff.pitch = midi.data1;
        e.noteOff.velocity = 0.0f;
        e.noteOff.noteId = -1;
        e.noteOff.tuning = 0.0f;
    }
    return e;
}

} // namespace

Vst3Processor::Vst3Processor(Vst3Ref<IAudioProcessor> processor, Vst3ProcessorSetup setup,
                             std::shared_ptr<std::atomic<bool>> running)
    : processor_(std::move(processor)), setup_(std::move(setup)), running_(std::move(running)) {
    // At least one frame keeps the channel buffers from being empty when the setup asks for zero.
    setup_.max_frames = std::max<std::size_t>(setup_.max_frames, 1);
    make_channels(inputs_, input_ptrs_, setup_.input_channels, setup_.max_frames);
    make_channels(outputs_, output_ptrs_, setup_.output_channels, setup_.max_frames);
    make_channels(sidechain_, sidechain_ptrs_, setup_.sidechain_channels, setup_.max_frames);
    // Each list starts with one reference, owned here and given back in the destructor. A plug-in
    // that still holds its own reference keeps the list alive past that point.
    params_in_ = new Vst3ParamChanges;
    params_out_ = new Vst3ParamChanges;
    events_ = new Vst3Events;
    context_.state = context::kTempoValid;
    context_.sampleRate = setup_.sample_rate;
    context_.tempo = 120.0;
    context_.timeSigNumerator = 4;
    context_.timeSigDenominator = 4;
}

Vst3Processor::~Vst3Processor() {
    // Processing is switched off only if a block switched it on, and while the reference is still
    // held. The shared flag turns false after that and before the reference is dropped.
    if (processing_)
        processor_->setProcessing(false);
    running_->store(false, std::memory_order_release);
    processor_.reset();
    params_in_->release();
    params_out_->release();
    events_->release();
}

void Vst3Processor::set_transport(const PluginTransport& transport) noexcept {
    // The state is replaced as a whole, so kPlaying disappears as soon as the transport stops. The
    // sample rate and the continuous sample count are left alone.
    context_.state = context::kProjectTimeMusicValid | context::kTempoValid | context::kBarPositionValid |
                     context::kTimeSigValid | (transport.playing ? context::kPlaying : 0u);
    context_.projectTimeSamples = transport.sample_position;
    context_.projectTimeMusic = transport.beat_position;
    context_.barPositionMusic = transport.bar_start_beats;
    context_.tempo = transport.tempo;
    context_.timeSigNumerator = static_cast<std::int32_t>(transport.time_sig_numerator);
    context_.timeSigDenominator = static_cast<std::int32_t>(transport.time_sig_denominator);
}

void Vst3Processor::process(std::span<float> left, std::span<float> right, std::span<const ParamChange> changes,
                            std::span<const dsp::MidiEvent> events, ParamOut param_out) noexcept {
    block(left, right, nullptr, changes, events, param_out);
}

void Vst3Processor::process_sidechain(std::span<float> left, std::span<float> right, SidechainBuffers sidechain,
                                      std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                                      ParamOut param_out) noexcept {
    block(left, right, &sidechain, changes, events, param_out);
}

// Needs frames to be at least 1, since frames - 1 would wrap at zero; block() returns early in
// that case. Only the event list is cleared here, because params_in_ already holds the host's
// changes for this block.
void Vst3Processor::add_midi(std::span<const dsp::MidiEvent> events, std::size_t frames) noexcept {
    events_->clear();
    for (const auto& midi : events) {
        const auto offset = static_cast<std::int32_t>(std::min<std::size_t>(midi.frame_offset, frames - 1));
        const std::uint8_t kind = midi.status & 0xF0;
        std::size_t controller = 0;
        double value = 0.0;
        switch (kind) {
        case 0x90:
            // A note-on with velocity 0 is a note-off in MIDI, so it falls through to the next
            // case.
            if (midi.data2 > 0) {
                events_->append(note_event(Event::kNoteOnEvent, offset, midi));
                continue;
            }
            [[fallthrough]];
        case 0x80:
            events_->append(note_event(Event::kNoteOffEvent, offset, midi));
            continue;
        case 0xB0:
            controller = midi.data1;
            value = midi.data2 / 127.0;
            break;
        case 0xD0:
            controller = 128;
            value = midi.data1 / 127.0;
            break;
        case 0xE0:
            controller = 129;
            // Joins two 7-bit halves, the high one in data2. The centre, 64 and 0, gives 8192 /
            // 16383, about 0.50003; 127 and 127 give exactly 1.0.
            value = (midi.data2 * 128.0 + midi.data1) / 16383.0;
            break;
        default:
            continue;
        }
        // Controllers 0 to 127 are followed by channel pressure at 128 and pitch bend at 129
        // within each channel's row. Controller 7 on channel 2 is slot 2 * controllers_per_channel
        // + 7. Slots without a mapped parameter are skipped.
        const std::size_t slot = (midi.status & 0x0Fu) * controllers_per_channel + controller;
        if (slot >= setup_.cc_map.size() || !setup_.cc_map[slot])
            continue;
        if (auto* queue = params_in_->find_or_add(*setup_.cc_map[slot]))
            queue->addPoint(offset, value, nullptr);
    }
}

void Vst3Processor::block(std::span<float> left, std::span<float> right, const SidechainBuffers* sidechain,
                          std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                          ParamOut param_out) noexcept {
    const std::size_t room = outputs_.empty() ? 0 : setup_.max_frames;
    // With 2048 samples and max_frames of 1024, only the first 1024 are processed. Without output
    // channels the room is 0 and the block ends before the plug-in is touched.
    const std::size_t frames = std::min({ left.size(), right.size(), room });
    if (frames == 0)
        return;
    if (!processing_) {
        processor_->setProcessing(true);
        processing_ = true;
    }
    params_in_->clear();
    params_out_->clear();
    // Host changes apply from the first sample and go in before the controller points. A change is
    // dropped when find_or_add() has no queue left.
    for (const auto& change : changes)
        if (auto* queue = params_in_->find_or_add(change.id))
            queue->addPoint(0, change.value, nullptr);
    add_midi(events, frames);

    fill_plugin_inputs(input_ptrs_, left.data(), right.data(), frames);
    if (sidechain != nullptr) {
        const std::size_t n = std::min({ frames, sidechain->left.size(), sidechain->right.size() });
        fill_plugin_inputs(sidechain_ptrs_, sidechain->left.data(), sidechain->right.data(), n);
        // Remembers that the buffers hold signal, so the first block without a sidechain silences
        // them once and later ones skip the work.
        sidechain_filled_ = true;
    } else if (sidechain_filled_) {
        for (auto& channel : sidechain_)
            std::fill(channel.begin(), channel.end(), 0.0f);
        sidechain_filled_ = false;
    }

    AudioBusBuffers in[2] {};
    in[0].numChannels = static_cast<std::int32_t>(input_ptrs_.size());
    in[0].channelBuffers32 = input_ptrs_.data();
    in[1].numChannels = static_cast<std::int32_t>(sidechain_ptrs_.size());
    in[1].channelBuffers32 = sidechain_ptrs_.data();
    AudioBusBuffers out {};
    out.numChannels = static_cast<std::int32_t>(output_ptrs_.size());
    out.channelBuffers32 = output_ptrs_.data();

    ProcessData data {};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = static_cast<std::int32_t>(frames);
    // The sidechain is always bus 1, so a plug-in with a sidechain but no main input still gets
    // two buses, the first with zero channels.
    data.numInputs = setup_.has_sidechain ? 2 : (input_ptrs_.empty() ? 0 : 1);
    data.numOutputs = 1;
    data.inputs = in;
    data.outputs = &out;
    data.inputParameterChanges = params_in_;
    data.outputParameterChanges = params_out_;
    data.inputEvents = events_;
    data.outputEvents = nullptr;
    data.processContext = &context_;

    const tresult result = processor_->process(&data);
    // The counters advance even when the plug-in reports failure, as the block's time has passed
    // either way.
    context_.projectTimeSamples += static_cast<std::int64_t>(frames);
    context_.continousTimeSamples += static_cast<std::int64_t>(frames);
    // After a failure the plug-in's output buffers are not copied into left and right.
    if (result == kResultOk)
        copy_plugin_outputs(std::span<const float* const>(output_ptrs_.data(), output_ptrs_.size()), left.data(),
                            right.data(), frames);

    // Only the last point of a queue is reported, so three points in one block give one param_out
    // call.
    for (std::int32_t k = 0; k < params_out_->getParameterCount(); ++k) {
        auto& queue = params_out_->queue(k);
        if (queue.getPointCount() > 0)
            param_out(queue.getParameterId(), queue.last_value());
    }
}

} // namespace orvella::plugins
