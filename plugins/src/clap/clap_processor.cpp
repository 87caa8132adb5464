/*
 * Runs one activated plug-in block by block, translating between the host's stereo spans and the
 * plug-in's ports and event lists. Both public process calls end in block(), which starts
 * processing when needed, queues parameter changes and MIDI, fills the input ports, calls the
 * plug-in, then copies its audio back and reports its parameter changes. The plug-in reads and
 * writes events through static callbacks that find the processor in the list's ctx. Transport set
 * beforehand is kept and passed with each later block.
 */
#include "clap/clap_processor.hpp"

#include "orvella/plugins/plugin_instance.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvella::plugins {

std::int64_t clap_beat_time(double beats) noexcept {
    const double scaled = std::round(beats * CLAP_BEATTIME_FACTOR);
    // NaN has to be caught first: it compares false with both limits and would reach the cast,
    // which is undefined for a double that the integer cannot hold. With CLAP's factor of 2^31,
    // 1.5 beats become 3221225472.
    if (std::isnan(scaled))
        return 0;
    // 2^63 is exact as a double; anything at or past it cannot be held.
    if (scaled >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (scaled <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(scaled);
}

ClapProcessor::ClapProcessor(std::shared_ptr<ClapPlugin> handle, const ClapPorts& ports, std::size_t max_frames)
    : handle_(std::move(handle)), input_events_(input_room), output_events_(output_room) {
    // At least one frame is allocated per channel, so a channel's data pointer is never that of an
    // empty vector.
    max_frames = std::max<std::size_t>(max_frames, 1);
    auto make = [max_frames](const ClapPortSet& set, std::vector<Port>& ports_out,
                             std::vector<clap_audio_buffer>& descriptions) {
        // Both vectors take their final size before any address is taken. A description points at
        // its port's pointer array, which points at the channel buffers, so resizing any of these
        // later would leave the plug-in with dangling addresses.
        ports_out.resize(set.channels.size());
        descriptions.resize(set.channels.size());
        for (std::size_t p = 0; p < set.channels.size(); ++p) {
            Port& port = ports_out[p];
            port.channels.assign(static_cast<std::size_t>(set.channels[p]), std::vector<float>(max_frames, 0.0f));
            for (auto& channel : port.channels)
                port.pointers.push_back(channel.data());
            descriptions[p] = clap_audio_buffer { port.pointers.data(), nullptr,
                                                  static_cast<std::uint32_t>(set.channels[p]), 0, 0 };
        }
    };
    make(ports.inputs, inputs_, input_descriptions_);
    make(ports.outputs, outputs_, output_descriptions_);
    main_input_ = ports.inputs.main;
    main_output_ = ports.outputs.main;
    // The first input port that is not the main one receives the sidechain. With three ports and
    // main 0 that is port 1, and port 2 is not filled by block().
    for (std::size_t p = 0; p < ports.inputs.channels.size(); ++p) {
        if (p != main_input_) {
            has_sidechain_port_ = true;
            sidechain_port_ = p;
            break;
        }
    }
    // The lists carry this object's address as ctx, so the processor has to stay in place while
    // the plug-in can use them.
    input_list_ = clap_input_events { this, input_size, input_get };
    output_list_ = clap_output_events { this, output_push };
}

ClapProcessor::~ClapProcessor() = default;

std::string ClapProcessor::debug_description() const {
    return "ClapProcessor { steady: " + std::to_string(steady_) + ", .. }";
}

std::uint32_t ClapProcessor::input_size(const clap_input_events* list) {
    return static_cast<std::uint32_t>(static_cast<const ClapProcessor*>(list->ctx)->input_count_);
}

// Only the first input_count_ slots belong to the current block; an index past them gets null
// rather than an event left from an earlier one.
const clap_event_header* ClapProcessor::input_get(const clap_input_events* list, std::uint32_t index) {
    const auto* self = static_cast<const ClapProcessor*>(list->ctx);
    return index < self->input_count_ ? &self->input_events_[index].header : nullptr;
}

bool ClapProcessor::output_push(const clap_output_events* list, const clap_event_header* event) {
    auto* self = static_cast<ClapProcessor*>(list->ctx);
    // Refused beyond the room made at activation: growing here would
    // allocate on the audio thread.
    if (event == nullptr || self->output_count_ >= self->output_events_.size())
        return false;
    ClapAnyEvent& slot = self->output_events_[self->output_count_++];
    // The size the plug-in claims is held between a bare header and one slot. A larger event is
    // cut to fit but keeps its claimed size in the header, and the zeroing before the copy leaves
    // no old bytes behind a shorter one.
    const std::size_t size = std::min<std::size_t>(std::max<std::size_t>(event->size, sizeof(clap_event_header)),
                                                   sizeof(ClapAnyEvent));
    std::memset(&slot, 0, sizeof slot);
    std::memcpy(&slot, event, size);
    return true;
}

void ClapProcessor::set_transport(const PluginTransport& transport) noexcept {
    clap_event_transport& t = transport_;
    t = clap_event_transport {};
    t.header = clap_event_header { sizeof(clap_event_transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    if (transport.playing)
        t.flags |= CLAP_TRANSPORT_IS_PLAYING;
    t.song_pos_beats = clap_beat_time(transport.beat_position);
    t.tempo = transport.tempo;
    t.bar_start = clap_beat_time(transport.bar_start_beats);
    t.bar_number = transport.bar_number;
    t.tsig_num = static_cast<std::uint16_t>(transport.time_sig_numerator & 0xFFFFu);
    t.tsig_denom = static_cast<std::uint16_t>(transport.time_sig_denominator & 0xFFFFu);
    // Until the first call here, blocks pass a null transport, which in CLAP means a free-running
    // host.
    transport_set_ = true;
}

void ClapProcessor::process(std::span<float> left, std::span<float> right, std::span<const ParamChange> changes,
                            std::span<const dsp::MidiEvent> events, ParamOut param_out) noexcept {
    block(left, right, nullptr, changes, events, param_out);
}

void ClapProcessor::process_sidechain(std::span<float> left, std::span<float> right, SidechainBuffers sidechain,
                                      std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                                      ParamOut param_out) noexcept {
    block(left, right, &sidechain, changes, events, param_out);
}

// Only the plug-in is told to reset: the steady frame count goes on, and processing stays started.
void ClapProcessor::reset() noexcept {
    const clap_plugin* plugin = handle_->plugin;
    if (plugin->reset != nullptr)
        plugin->reset(plugin);
}

void ClapProcessor::block(std::span<float> left, std::span<float> right, const SidechainBuffers* sidechain,
                          std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                          ParamOut param_out) noexcept {
    const clap_plugin* plugin = handle_->plugin;
    std::size_t frames = 0;
    // The block is as long as the shortest of the two spans and the main output's buffers: spans
    // of 1024 frames with buffers of 512 give 512. Without a main output channel it is 0 and the
    // spans keep their content.
    if (main_output_ < outputs_.size() && !outputs_[main_output_].channels.empty())
        frames = std::min({ left.size(), right.size(), outputs_[main_output_].channels.front().size() });
    // The event times below use frames - 1, which would wrap around if zero got past this point.
    if (frames == 0)
        return;

    // Processing starts with the first block that has frames. If the plug-in refuses, the spans
    // stay as they came and the next block asks again. The flag on the shared handle tells the
    // ClapPlugin destructor that a stop is due.
    if (!started_) {
        if (plugin->start_processing != nullptr) {
            if (!plugin->start_processing(plugin))
                return;
            handle_->processing.store(true);
        }
        started_ = true;
    }

    input_count_ = 0;
    // Each kind is cut to 512 events, so both together fit the 1024 input slots and the loops need
    // no check of their own. Parameter changes go first with time 0, which keeps the list in time
    // order as long as the MIDI events are.
    for (const ParamChange& change : changes.first(std::min(changes.size(), per_kind_limit))) {
        // The reserved id means "no parameter": it never reaches the plug-in.
        if (change.id == CLAP_INVALID_ID)
            continue;
        clap_event_param_value& e = input_events_[input_count_++].param;
        e = clap_event_param_value {};
        e.header = clap_event_header { sizeof(clap_event_param_value), 0, CLAP_CORE_EVENT_SPACE_ID,
                                       CLAP_EVENT_PARAM_VALUE, 0 };
        e.param_id = change.id;
        e.cookie = nullptr;
        // In CLAP, -1 in these four fields is a wildcard: the value applies to the parameter as a
        // whole, not to one note.
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = change.value;
    }
    for (const dsp::MidiEvent& midi : events.first(std::min(events.size(), per_kind_limit))) {
        // An event has to fall inside the block: offset 600 in a block of 512 frames becomes 511.
        const auto time = static_cast<std::uint32_t>(std::min<std::size_t>(midi.frame_offset, frames - 1));
        // The high half of the status byte is the kind and the low half the channel: 0x93 is a
        // note on for channel 3, counted from 0.
        const std::uint8_t kind = midi.status & 0xF0;
        const auto channel = static_cast<std::int16_t>(midi.status & 0x0F);
        ClapAnyEvent& slot = input_events_[input_count_++];
        if (kind == 0x90 || kind == 0x80) {
            // By MIDI convention a note on with velocity 0 is a note off. Otherwise 0 to 127 maps
            // to 0 to 1, so 64 gives about 0.504.
            const bool on = kind == 0x90 && midi.data2 > 0;
            clap_event_note& e = slot.note;
            e = clap_event_note {};
            e.header = clap_event_header { sizeof(clap_event_note), time, CLAP_CORE_EVENT_SPACE_ID,
                                           on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, 0 };
            e.note_id = -1;
            e.port_index = 0;
            e.channel = channel;
            e.key = midi.data1;
            e.velocity = on ? static_cast<double>(midi.data2) / 127.0 : 0.0;
        } else {
            clap_event_midi& e = slot.midi;
            e = clap_event_midi {};
            e.header = clap_event_header { sizeof(clap_event_midi), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
            e.port_index = 0;
            e.data[0] = midi.status;
            e.data[1] = midi.data1;
            e.data[2] = midi.data2;
        }
    }

    if (main_input_ < inputs_.size())
        fill_plugin_inputs(inputs_[main_input_].pointers, left.data(), right.data(), frames);

    if (has_sidechain_port_ && sidechain_port_ < inputs_.size()) {
        Port& port = inputs_[sidechain_port_];
        if (sidechain != nullptr) {
            const std::size_t n = std::min({ frames, sidechain->left.size(), sidechain->right.size() });
            fill_plugin_inputs(port.pointers, sidechain->left.data(), sidechain->right.data(), n);
            // Remembers that the port holds sound. The first block without a sidechain then clears
            // it once, so the plug-in does not keep hearing the last one, and later blocks skip
            // the work.
            sidechain_dirty_ = true;
        } else if (sidechain_dirty_) {
            for (auto& channel : port.channels)
                std::fill(channel.begin(), channel.end(), 0.0f);
            sidechain_dirty_ = false;
        }
    }

    // Starting from the error status makes a plug-in without a process function take the same path
    // as one that fails.
    clap_process_status status = CLAP_PROCESS_ERROR;
    if (plugin->process != nullptr) {
        clap_process process {};
        // Clearing the top bit keeps the signed value from going negative, since CLAP reads -1 as
        // "no steady time".
        process.steady_time = static_cast<std::int64_t>(steady_ & ~(std::uint64_t { 1 } << 63));
        process.frames_count = static_cast<std::uint32_t>(frames);
        process.transport = transport_set_ ? &transport_ : nullptr;
        process.audio_inputs = input_descriptions_.data();
        process.audio_outputs = output_descriptions_.data();
        process.audio_inputs_count = static_cast<std::uint32_t>(input_descriptions_.size());
        process.audio_outputs_count = static_cast<std::uint32_t>(output_descriptions_.size());
        process.in_events = &input_list_;
        process.out_events = &output_list_;
        status = plugin->process(plugin, &process);
    }
    steady_ += frames;

    // Output is copied only for the statuses named here. After an error or an unknown value the
    // spans still hold the input, so the sound passes through dry.
    const bool wet = status == CLAP_PROCESS_CONTINUE || status == CLAP_PROCESS_CONTINUE_IF_NOT_QUIET ||
                     status == CLAP_PROCESS_TAIL || status == CLAP_PROCESS_SLEEP;
    if (wet && main_output_ < outputs_.size()) {
        const auto& pointers = outputs_[main_output_].pointers;
        copy_plugin_outputs(std::span<const float* const>(pointers.data(), pointers.size()), left.data(),
                            right.data(), frames);
    }

    for (std::size_t i = 0; i < output_count_; ++i) {
        const ClapAnyEvent& event = output_events_[i];
        // The claimed size is checked because a shorter event would have only zeros where the id
        // or value belongs. Events of other kinds are dropped, while parameter changes are
        // reported even when processing failed.
        if (event.header.space_id == CLAP_CORE_EVENT_SPACE_ID && event.header.type == CLAP_EVENT_PARAM_VALUE &&
            event.header.size >= sizeof(clap_event_param_value) && event.param.param_id != CLAP_INVALID_ID)
            param_out(event.param.param_id, event.param.value);
    }
    output_count_ = 0;
}

} // namespace orvella::plugins
