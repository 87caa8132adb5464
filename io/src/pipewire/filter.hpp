#pragma once
// One open stream on the loop thread: a PipeWire filter node with one mono
// 32-bit float DSP port per channel, and the real-time process callback that
// hands each cycle to the CallbackGuard.

#include "orvella/io/callback_guard.hpp"

#include "command_queue.hpp"
#include "graph.hpp"

#include <pipewire/pipewire.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::io::pipewire {

inline constexpr std::uint32_t k_max_block = 8192;

/** Touched only by PipeWire's data thread once the filter is connected. */
struct FilterData {
    std::vector<void*> input_ports;
    std::vector<void*> output_ports;
    std::vector<float*> input_ptrs;
    std::vector<float*> output_ptrs;
    std::vector<std::vector<float>> scratch; ///< per output, when PipeWire gives no buffer
    std::vector<float> silence;              ///< for inputs without a buffer
    bool xrun_known = false;
    std::uint64_t last_xrun = 0;
    std::uint32_t current_rate = 0; ///< 0 until the first cycle
    std::shared_ptr<StreamStatus> status;
    CallbackGuard guard;

    FilterData(std::unique_ptr<AudioCallback> callback, std::shared_ptr<StreamStatus> shared,
               std::uint32_t sample_rate)
        : status(shared), guard(std::move(callback), std::move(shared), sample_rate) {}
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

    ~FilterEntry();
};

/** Makes, configures and connects the filter of an Open command.  [loop] */
BackendResult<std::unique_ptr<FilterEntry>> create_filter(pw_core* core, OpenCommand& command);

/** Sets the node's "node.latency" to frames/rate.  [loop] */
void set_node_latency(pw_filter* filter, std::uint32_t frames, std::uint32_t rate);

/** One cycle of the data thread, from the cycle's position record.  [audio] */
void process_cycle(FilterData& data, const spa_io_position* position) noexcept;

/** The same from the clock's duration (frames), rate denominator and
    accumulated xrun counter.  [audio] */
void process_cycle(FilterData& data, std::uint64_t duration, std::uint32_t rate,
                   std::uint64_t xrun) noexcept;

} // namespace orvella::io::pipewire
