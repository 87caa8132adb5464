/*
 * Runs an LV2 plug-in block by block and carries its slow work on a second thread. Construction
 * allocates the port buffers, starts the worker if the plug-in offers one, then connects each port
 * to an address that stays fixed for the processor's life. A block copies parameters, audio and
 * MIDI into those buffers, calls run, delivers finished worker answers, then copies audio, control
 * outputs and latency back out. Requests travel from the plug-in to the worker through one ring
 * and answers return through another, each with one producer and one consumer. Parameter values
 * pass through shared atomic cells, so the audio side takes no lock for them.
 */
#include "lv2/lv2_processor.hpp"

#include "lv2/lv2_world.hpp"

#include "orvella/core/log.hpp"
#include "orvella/plugins/plugin_instance.hpp"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace orvella::plugins {

// The caller must keep size within WorkItem::capacity, because the copy below does not check it;
// schedule_work does so before it calls.
bool WorkRing::push(const void* data, std::uint32_t size) noexcept {
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    // Both counters only grow and are reduced to a slot when indexing, so their difference is the
    // number of queued items. With head 70 and tail 6 the ring holds 64 and refuses; once tail
    // reaches 7, the item goes into slot 70 % 64 = 6.
    if (head - tail_.load(std::memory_order_acquire) >= slots)
        return false;
    WorkItem& item = items_[head % slots];
    std::memset(item.payload, 0, sizeof item.payload);
    if (size > 0)
        std::memcpy(item.payload, data, size);
    item.length = size;
    // The release store publishes the filled slot. Moving it before the copies would let the
    // consumer read a half-written item.
    head_.store(head + 1, std::memory_order_release);
    return true;
}

bool WorkRing::pop(WorkItem& out) noexcept {
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire))
        return false;
    const WorkItem& item = items_[tail % slots];
    out.length = item.length;
    // The copy must finish before tail_ advances, since the producer may reuse the slot from that
    // moment on.
    std::memcpy(out.payload, item.payload, sizeof out.payload);
    tail_.store(tail + 1, std::memory_order_release);
    return true;
}

LV2_Worker_Status schedule_work(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data) {
    if (handle == nullptr)
        return LV2_WORKER_ERR_UNKNOWN;
    // An empty item may come with a null pointer and is queued with length 0; a null pointer with
    // a non-zero size is refused before it can reach memcpy.
    if (size > WorkItem::capacity || (data == nullptr && size > 0))
        return LV2_WORKER_ERR_NO_SPACE;
    return static_cast<WorkRing*>(handle)->push(data, size) ? LV2_WORKER_SUCCESS : LV2_WORKER_ERR_NO_SPACE;
}

// The default member initialisers have already made both rings when this body runs, so the
// schedule feature can take the raw pointer; the shared pointer in the record keeps that ring
// alive.
Lv2Features::Lv2Features(std::uint32_t rate, std::size_t max_frames) {
    map = LV2_URID_Map { nullptr, urid_map_callback };
    unmap = LV2_URID_Unmap { nullptr, urid_unmap_callback };
    schedule = LV2_Worker_Schedule { requests.get(), schedule_work };
    min_block = 1;
    // A max_frames of 0 is announced as 1, which keeps the maximum from falling below min_block.
    max_block = static_cast<std::uint32_t>(std::clamp<std::size_t>(max_frames, 1, 0xFFFFFFFFu));
    sample_rate = static_cast<float>(rate);

    const std::uint32_t atom_int = urid_map(LV2_ATOM__Int);
    const std::uint32_t atom_float = urid_map(LV2_ATOM__Float);
    const std::uint32_t min_key = urid_map(LV2_BUF_SIZE__minBlockLength);
    const std::uint32_t max_key = urid_map(LV2_BUF_SIZE__maxBlockLength);
    const std::uint32_t nominal_key = urid_map(LV2_BUF_SIZE__nominalBlockLength);
    const std::uint32_t rate_key = urid_map(LV2_PARAMETERS__sampleRate);
    // Each option holds the address of a member, not its value, with a size of 4 bytes to match
    // the 32-bit fields. The nominal length reuses max_block.
    options[0] = { LV2_OPTIONS_INSTANCE, 0, min_key, 4, atom_int, &min_block };
    options[1] = { LV2_OPTIONS_INSTANCE, 0, max_key, 4, atom_int, &max_block };
    options[2] = { LV2_OPTIONS_INSTANCE, 0, nominal_key, 4, atom_int, &max_block };
    options[3] = { LV2_OPTIONS_INSTANCE, 0, rate_key, 4, atom_float, &sample_rate };
    // The plug-in walks the options until it meets this zeroed entry, as it walks the feature list
    // until the null pointer.
    options[4] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

    features[0] = { LV2_URID__map, &map };
    features[1] = { LV2_URID__unmap, &unmap };
    features[2] = { LV2_OPTIONS__options, options };
    // This feature is a bare promise that block lengths stay within the announced bounds, so it
    // carries no data.
    features[3] = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    features[4] = { LV2_WORKER__schedule, &schedule };
    for (std::size_t i = 0; i < 5; ++i)
        list[i] = &features[i];
    list[5] = nullptr;
}

namespace {

void sleep_one_millisecond() {
    timespec until {};
    clock_gettime(CLOCK_MONOTONIC, &until);
    // Adding to the nanoseconds may pass a full second, which has to be carried: 999'500'000
    // becomes 1'000'500'000, then 500'000 with one more second.
    until.tv_nsec += 1'000'000;
    if (until.tv_nsec >= 1'000'000'000) {
        until.tv_nsec -= 1'000'000'000;
        ++until.tv_sec;
    }
    // The deadline is absolute, so a sleep interrupted by a signal resumes towards the same moment
    // and does not grow longer.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// Holds its own references to the rings and the stop flag, while the handle and the interface are
// plain pointers that must outlive the thread. Nothing signals a new request, so an idle worker
// finds it at its next poll, about a millisecond later.
void run_lv2_worker(std::shared_ptr<WorkRing> requests, std::shared_ptr<WorkRing> responses,
                    const LV2_Worker_Interface* worker, LV2_Handle handle, std::shared_ptr<std::atomic<bool>> stop) {
    log::set_current_thread_name("orvella-lv2-worker");
    auto item = std::make_unique<WorkItem>();
    while (!stop->load(std::memory_order_acquire)) {
        if (requests->empty()) {
            sleep_one_millisecond();
            continue;
        }
        // The stop flag is not read inside this loop, so a batch once begun is worked off until
        // the ring is empty. The plug-in answers through schedule_work with the response ring as
        // its handle.
        while (requests->pop(*item))
            worker->work(handle, schedule_work, responses.get(), static_cast<std::uint32_t>(item->length),
                         item->payload);
    }
}

} // namespace

Lv2Processor::Lv2Processor(std::vector<Lv2Port> ports, std::shared_ptr<Lv2Cells> cells, lilv::Instance* instance,
                           std::size_t max_frames, std::shared_ptr<WorkRing> requests,
                           std::shared_ptr<WorkRing> responses)
    : ports_(std::move(ports)), cells_(std::move(cells)), instance_(instance), max_frames_(max_frames),
      requests_(std::move(requests)), responses_(std::move(responses)) {
    sequence_urid_ = urid_map(LV2_ATOM__Sequence);
    chunk_urid_ = urid_map(LV2_ATOM__Chunk);
    midi_urid_ = urid_map(LV2_MIDI__MidiEvent);

    for (const Lv2Port& port : ports_) {
        if (port.kind == PortKind::AudioIn)
            inputs_.emplace_back(max_frames_, 0.0f);
        else if (port.kind == PortKind::AudioOut)
            outputs_.emplace_back(max_frames_, 0.0f);
    }
    for (auto& buffer : inputs_)
        input_pointers_.push_back(buffer.data());
    for (auto& buffer : outputs_)
        output_pointers_.push_back(buffer.data());
    // One slot per port, whatever its kind, so that a port index addresses it directly. The
    // starting values come from the shared cells, and the plug-in sees them from its first block.
    controls_.resize(ports_.size());
    for (std::size_t i = 0; i < controls_.size() && i < cells_->controls.size(); ++i)
        controls_[i] = cells_->controls[i].load(std::memory_order_relaxed);
    scratch_.assign(max_frames_, 0.0f);
    for (const Lv2Port& port : ports_) {
        if (port.kind != PortKind::AtomIn && port.kind != PortKind::AtomOut)
            continue;
        AtomBuffer atom;
        atom.index = port.index;
        atom.input = port.kind == PortKind::AtomIn;
        atom.midi = port.midi;
        atom.words = std::make_unique<std::uint64_t[]>(atom_words);
        atoms_.push_back(std::move(atom));
    }
    // Keeps the position in ports_ of the first control output that reports latency; -1 remains
    // when there is none.
    for (std::size_t i = 0; i < ports_.size(); ++i) {
        if (ports_[i].reports_latency && ports_[i].kind == PortKind::ControlOut) {
            latency_port_ = static_cast<int>(i);
            break;
        }
    }

    const LV2_Descriptor* descriptor = instance_->lv2_descriptor;
    if (descriptor->extension_data != nullptr) {
        worker_interface_ = static_cast<const LV2_Worker_Interface*>(descriptor->extension_data(LV2_WORKER__interface));
        // An interface without a work function cannot carry out requests, so the plug-in is
        // treated as having no worker.
        if (worker_interface_ != nullptr && worker_interface_->work == nullptr)
            worker_interface_ = nullptr;
    }
    if (worker_interface_ != nullptr) {
        stop_ = std::make_shared<std::atomic<bool>>(false);
        try {
            worker_ = std::thread(run_lv2_worker, requests_, responses_, worker_interface_, instance_->lv2_handle, stop_);
        } catch (const std::system_error& error) {
            // Work is still queued (and refused once the ring is full); it is
            // simply never carried out.
            log::warn("orvella_plugins::lv2", std::string("cannot start the LV2 worker thread: ") + error.what());
        }
    }

    // These counters walk the buffers in the order in which the loops above created them, one step
    // per port of that kind. A change to the port order or the filters there must be made here
    // too.
    std::size_t in = 0;
    std::size_t out = 0;
    std::size_t atom = 0;
    for (const Lv2Port& port : ports_) {
        void* location = nullptr;
        switch (port.kind) {
        case PortKind::AudioIn: location = inputs_[in++].data(); break;
        case PortKind::AudioOut: location = outputs_[out++].data(); break;
        case PortKind::ControlIn:
        case PortKind::ControlOut: location = &controls_[port.index]; break;
        case PortKind::AtomIn:
        case PortKind::AtomOut: location = atoms_[atom++].words.get(); break;
        // Ports of unknown kind share one scratch buffer, so that they too have memory behind
        // them; its contents are not used.
        case PortKind::Other: location = scratch_.data(); break;
        }
        descriptor->connect_port(instance_->lv2_handle, port.index, location);
    }
}

Lv2Processor::~Lv2Processor() {
    // The join comes before running is cleared, because the worker may still be inside the
    // plug-in's work function and the instance must not be activated again until it has left.
    // Without a started thread, stop_ may be null and is not touched.
    if (worker_.joinable()) {
        stop_->store(true, std::memory_order_release);
        worker_.join();
    }
    cells_->running.store(false, std::memory_order_release);
}

std::string Lv2Processor::debug_description() const { return "Lv2Processor { .. }"; }

void Lv2Processor::process_sidechain(std::span<float> left, std::span<float> right, SidechainBuffers,
                                     std::span<const ParamChange> changes, std::span<const dsp::MidiEvent> events,
                                     ParamOut param_out) noexcept {
    // The sidechain signal is dropped and the block runs as an ordinary one.
    process(left, right, changes, events, param_out);
}

void Lv2Processor::process(std::span<float> left, std::span<float> right, std::span<const ParamChange> changes,
                           std::span<const dsp::MidiEvent> events, ParamOut) noexcept {
    // Frames beyond the buffers made at activation are not processed: a block of 512 with
    // max_frames_ 256 runs 256.
    const std::size_t n = std::min({ left.size(), right.size(), max_frames_ });
    if (n == 0)
        return;
    auto& cells = cells_->controls;
    // A change id is a port index. Changes go through the cells first, so the last one for a port
    // wins and holds for the whole block; the copy that follows also picks up values set from
    // outside the audio side.
    for (const ParamChange& change : changes)
        if (change.id < cells.size())
            cells[change.id].store(static_cast<float>(change.value), std::memory_order_relaxed);
    for (const Lv2Port& port : ports_)
        if (port.kind == PortKind::ControlIn && port.index < cells.size())
            controls_[port.index] = cells[port.index].load(std::memory_order_relaxed);

    fill_plugin_inputs(input_pointers_, left.data(), right.data(), n);

    // The headers are rewritten each block because the plug-in may have overwritten them. An input
    // starts as an empty sequence; an output announces its free room as a chunk, 1024 * 8 - 8 =
    // 8184 bytes.
    for (AtomBuffer& atom : atoms_) {
        auto* header = reinterpret_cast<LV2_Atom*>(atom.words.get());
        if (atom.input) {
            header->size = sizeof(LV2_Atom_Sequence_Body);
            header->type = sequence_urid_;
            atom.words[1] = 0;  // unit 0, pad 0
        } else {
            header->size = atom_words * 8 - sizeof(LV2_Atom);
            header->type = chunk_urid_;
            atom.words[1] = 0;
        }
        if (!atom.input || !atom.midi || events.empty())
            continue;
        std::size_t written = 0;
        std::size_t word = 2;
        for (const dsp::MidiEvent& event : events) {
            // An event takes three words: time, atom header and padded MIDI bytes. After the two
            // header words 340 events fit, ending at word 1022; a 341st would need 1025 words, so
            // it and the rest are dropped.
            if (word + 3 > atom_words)
                break;
            // An offset past the block is pulled to its last frame: 600 in a block of 512 becomes
            // 511.
            const std::int64_t time = std::min<std::int64_t>(event.frame_offset, static_cast<std::int64_t>(n - 1));
            std::memcpy(&atom.words[word], &time, sizeof time);
            auto* body = reinterpret_cast<LV2_Atom*>(&atom.words[word + 1]);
            // Program change (0xC0) and channel pressure (0xD0) have one data byte: 0xD3 & 0xE0
            // gives 0xC0, hence size 2. A note on, 0x90, gives 0x80 and has size 3.
            body->size = (event.status & 0xE0) == 0xC0 ? 2 : 3;
            body->type = midi_urid_;
            atom.words[word + 2] = 0;
            auto* bytes = reinterpret_cast<std::uint8_t*>(&atom.words[word + 2]);
            bytes[0] = event.status;
            bytes[1] = event.data1;
            bytes[2] = event.data2;
            word += 3;
            ++written;
        }
        // The size leaves out the atom header itself: two events give 8 + 48 = 56 bytes.
        header->size = static_cast<std::uint32_t>(sizeof(LV2_Atom_Sequence_Body) + 24 * written);
    }

    instance_->lv2_descriptor->run(instance_->lv2_handle, static_cast<std::uint32_t>(n));

    // Answers are delivered on the thread that called run and after it has returned, with end_run
    // last, as the LV2 worker extension asks. The ring is emptied even without a work_response
    // function, so that old answers do not fill it.
    if (worker_interface_ != nullptr) {
        while (responses_->pop(response_))
            if (worker_interface_->work_response != nullptr)
                worker_interface_->work_response(instance_->lv2_handle, static_cast<std::uint32_t>(response_.length),
                                                 response_.payload);
        if (worker_interface_->end_run != nullptr)
            worker_interface_->end_run(instance_->lv2_handle);
    }

    copy_plugin_outputs(output_pointers_, left.data(), right.data(), n);

    // Published after run and the worker callbacks, so that the cells show what the plug-in left
    // at the end of this block.
    for (const Lv2Port& port : ports_)
        if (port.kind == PortKind::ControlOut && port.index < cells.size())
            cells[port.index].store(controls_[port.index], std::memory_order_relaxed);
    if (latency_port_ >= 0)
        cells_->latency.store(controls_[ports_[static_cast<std::size_t>(latency_port_)].index],
                              std::memory_order_relaxed);
}

} // namespace orvella::plugins
