#pragma once
// One open stream on the loop thread: a PipeWire filter node with one mono
// 32-bit float DSP port per channel, and the real-time process callback that
// hands each cycle to the CallbackGuard.

#include "orvella/io/callback_guard.hpp"

#include "command_queue.hpp"
#include "graph.hpp"

#include <pipewire/pipewire.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::io::pipewire {

inline constexpr std::uint32_t k_max_block = 8192;

/** What one cycle's position record says of the clock that drives it. */
struct CycleClock {
    std::uint64_t duration = 0; ///< frames of this cycle
    std::uint32_t rate = 0;     ///< denominator of the clock's rate, Hz
    std::uint64_t position = 0; ///< the clock's position at this cycle's start, frames
    std::uint32_t id = 0;       ///< the driving clock
    std::uint64_t xrun = 0;     ///< its accumulated xrun counter, where the library has one
    std::uint64_t nsec = 0;      ///< when the driver began this cycle, monotonic ns
    std::uint64_t next_nsec = 0; ///< when it begins the next, monotonic ns; 0 when not known
};

/** A port's DSP buffer for a cycle, or null: pw_filter_get_dsp_buffer. */
using DspBufferFn = void* (*)(void* port, std::uint32_t frames);

/** The monotonic clock in nanoseconds, PipeWire's time base.  [any] */
std::uint64_t monotonic_now_ns() noexcept;
using ClockFn = std::uint64_t (*)() noexcept;

/** Touched only by PipeWire's data thread once the filter is connected,
    except `links_made`, which the loop thread writes. */
struct FilterData {
    std::vector<void*> input_ports;
    std::vector<void*> output_ports;
    std::vector<float*> input_ptrs;
    std::vector<float*> output_ptrs;
    std::vector<std::vector<float>> scratch; ///< per output, when PipeWire gives no buffer
    std::vector<float> silence;              ///< for inputs without a buffer
    DspBufferFn dsp_buffer = &pw_filter_get_dsp_buffer;
    ClockFn now_ns = &monotonic_now_ns;
    bool xrun_known = false;
    std::uint64_t last_xrun = 0;
    std::uint32_t current_rate = 0; ///< 0 until the first cycle
    // Where the clock should stand at the next cycle, and which clock at
    // which rate that holds for.
    bool clock_known = false;
    std::uint32_t clock_id = 0;
    std::uint32_t clock_rate = 0;
    std::uint64_t next_position = 0;
    bool bad_before = false; ///< the previous cycle's output came too late or not at all
    /** The loop thread's number of the node's current set of links, 0 while
        it has none: a port loses its buffers when it is unlinked, which is
        no lost cycle. */
    std::atomic<std::uint32_t> links_made { 0 };
    std::uint32_t links_seen = 0;
    std::vector<std::uint8_t> output_fed; ///< per output: had a buffer under these links
    std::shared_ptr<StreamStatus> status;
    CallbackGuard guard;

    FilterData(std::unique_ptr<AudioCallback> callback, std::shared_ptr<StreamStatus> shared,
               std::uint32_t sample_rate)
        : status(shared), guard(std::move(callback), std::move(shared), sample_rate) {}

    /** Takes the port handles and sizes every per-port list and buffer for
        them, so that a cycle allocates nothing.  [loop] */
    void set_ports(std::vector<void*> inputs, std::vector<void*> outputs);
};

/** One stream in the loop thread's table. Never moves once listeners are
    registered (the hooks are linked into PipeWire's lists). */
struct FilterEntry {
    pw_filter* filter = nullptr;
    std::unique_ptr<FilterData> data;
    spa_hook process_listener {};
    spa_hook state_listener {};
    std::uint32_t input_count = 0;
    std::uint32_t output_count = 0;
    Route input_route;
    Route output_route;
    bool follow_default_input = true;
    bool follow_default_output = true;
    std::vector<pw_proxy*> links;
    bool linked = false;
    bool lower_latency = false;
    std::uint32_t buffer_size = 0;
    std::uint32_t sample_rate = 0;
    std::optional<std::chrono::steady_clock::time_point> lowering_deadline;
    std::shared_ptr<StreamStatus> status; ///< to report a lost server
    std::uint32_t link_sets = 0;          ///< numbers the sets of links made

    ~FilterEntry();
};

/** Makes, configures and connects the filter of an Open command.  [loop] */
BackendResult<std::unique_ptr<FilterEntry>> create_filter(pw_core* core, OpenCommand& command);

/** Sets the node's "node.latency" to frames/rate.  [loop] */
void set_node_latency(pw_filter* filter, std::uint32_t frames, std::uint32_t rate);

/** One cycle of the data thread, from the cycle's position record.  [audio] */
void process_cycle(FilterData& data, const spa_io_position* position) noexcept;

/** The same from what the record says of its clock. A dropout is a cycle
    that finds the clock further on than the previous cycle left it (or the
    clock's own xrun counter grown), that loses its output for want of a
    buffer, or whose output is ready only after the driver began the next
    cycle (or, where the clock does not say when that is, after the cycle's
    length); it counts once for the hole it makes: cycles right after a lost
    or late one that are bad or find the clock moved on add none.  [audio] */
void process_cycle(FilterData& data, const CycleClock& clock) noexcept;

} // namespace orvella::io::pipewire
