#include "filter.hpp"

#include "log.hpp"

#include <algorithm>
#include <chrono>
#include <string>

// libpipewire's method macros expand to GNU statement expressions.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wgnu-statement-expression"
#endif

namespace orvella::io::pipewire {
namespace {

void on_process(void* user, spa_io_position* position) {
    process_cycle(*static_cast<FilterData*>(user), position);
}

void on_state_changed(void* user, pw_filter_state old, pw_filter_state state, const char* error) {
    const char* text = pw_filter_state_as_string(state);
    if (error) {
        detail::log_to(log::Level::Error, detail::k_log_pipewire_filter, "PipeWire filter {}: {}",
                       text, error);
    } else {
        detail::log_to(log::Level::Debug, detail::k_log_pipewire_filter,
                       "PipeWire filter state: {}", text);
    }
    // A filter in the error state has stopped for good (the server is gone
    // or refused the node); say so instead of reporting a running stream.
    auto* status = static_cast<StreamStatus*>(user);
    if (state == PW_FILTER_STATE_ERROR)
        status->failed.store(true, std::memory_order_relaxed);
    // Our own disconnect removes this listener first, so a filter that falls
    // back to unconnected lost its node to the server (destroyed by a session
    // tool or the user): it will never process again.
    if (state == PW_FILTER_STATE_UNCONNECTED && old != PW_FILTER_STATE_UNCONNECTED) {
        detail::log_to(log::Level::Error, detail::k_log_pipewire_filter,
                       "the PipeWire server removed the Orvella node; the stream has stopped");
        status->failed.store(true, std::memory_order_relaxed);
    }
}

const pw_filter_events& process_events() {
    static const pw_filter_events events = [] {
        pw_filter_events e {};
        e.version = 1;
        e.process = on_process;
        return e;
    }();
    return events;
}

const pw_filter_events& state_events() {
    static const pw_filter_events events = [] {
        pw_filter_events e {};
        e.version = 1;
        e.state_changed = on_state_changed;
        return e;
    }();
    return events;
}

void* add_dsp_port(pw_filter* filter, pw_direction direction, std::uint32_t index) {
    const std::string name =
        std::string(direction == PW_DIRECTION_INPUT ? "in" : "out") + "_" + std::to_string(index + 1);
    pw_properties* props = pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio",
                                             PW_KEY_PORT_NAME, name.c_str(), nullptr);
    return pw_filter_add_port(filter, direction, PW_FILTER_PORT_FLAG_MAP_BUFFERS, 8, props,
                              nullptr, 0);
}

BackendError filter_error(std::string message) {
    return BackendError::failure(BackendKind::PipeWire, std::move(message));
}

} // namespace

FilterEntry::~FilterEntry() {
    // Closing is no failure: stop listening before the filter is taken down.
    if (state_listener.link.next)
        spa_hook_remove(&state_listener);
    // Destroying the filter stops the process events before the data goes.
    if (filter)
        pw_filter_destroy(filter);
    data.reset();
    for (pw_proxy* link : links)
        pw_proxy_destroy(link);
}

BackendResult<std::unique_ptr<FilterEntry>> create_filter(pw_core* core, OpenCommand& command) {
    const StreamInfo& info = command.info;
    pw_properties* props = pw_properties_new(nullptr, nullptr);
    pw_properties_set(props, PW_KEY_MEDIA_TYPE, "Audio");
    pw_properties_set(props, PW_KEY_MEDIA_CATEGORY, "Duplex");
    pw_properties_set(props, PW_KEY_MEDIA_ROLE, "DSP");
    pw_properties_set(props, PW_KEY_NODE_NAME, "orvella");
    pw_properties_set(props, PW_KEY_NODE_DESCRIPTION, "Orvella");
    pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%u/%u", std::max(info.buffer_size, 128u),
                       info.sample_rate);
    pw_properties_set(props, PW_KEY_NODE_AUTOCONNECT, "false");
    pw_properties_set(props, PW_KEY_NODE_ALWAYS_PROCESS, "true");
    pw_properties_set(props, PW_KEY_NODE_WANT_DRIVER, "true");
    if (command.config.sample_rate) {
        pw_properties_setf(props, PW_KEY_NODE_RATE, "1/%u", *command.config.sample_rate);
        pw_properties_set(props, "node.force-rate", "0");
    }

    auto entry = std::make_unique<FilterEntry>();
    entry->filter = pw_filter_new(core, "Orvella", props);
    if (!entry->filter)
        return fail(filter_error("cannot create filter"));

    auto data = std::make_unique<FilterData>(std::move(command.callback), command.status,
                                             info.sample_rate);
    std::vector<void*> inputs;
    std::vector<void*> outputs;
    for (std::uint32_t i = 0; i < info.inputs; ++i)
        inputs.push_back(add_dsp_port(entry->filter, PW_DIRECTION_INPUT, i));
    for (std::uint32_t i = 0; i < info.outputs; ++i)
        outputs.push_back(add_dsp_port(entry->filter, PW_DIRECTION_OUTPUT, i));
    const auto missing = [](void* port) { return port == nullptr; };
    if (std::any_of(inputs.begin(), inputs.end(), missing) ||
        std::any_of(outputs.begin(), outputs.end(), missing))
        return fail(filter_error("cannot add filter ports"));
    data->set_ports(std::move(inputs), std::move(outputs));
    entry->data = std::move(data);

    pw_filter_add_listener(entry->filter, &entry->process_listener, &process_events(),
                           entry->data.get());
    pw_filter_add_listener(entry->filter, &entry->state_listener, &state_events(),
                           command.status.get());

    const int r = pw_filter_connect(entry->filter, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0);
    if (r < 0)
        return fail(filter_error("cannot connect filter (error " + std::to_string(r) + ")"));

    entry->input_count = info.inputs;
    entry->output_count = info.outputs;
    entry->input_route = command.input_route;
    entry->output_route = command.output_route;
    entry->follow_default_input = !command.config.input_device;
    entry->follow_default_output = !command.config.output_device;
    entry->lower_latency = info.buffer_size < 128;
    entry->buffer_size = info.buffer_size;
    entry->sample_rate = info.sample_rate;
    entry->status = command.status;
    return entry;
}

void set_node_latency(pw_filter* filter, std::uint32_t frames, std::uint32_t rate) {
    const std::string value = std::to_string(frames) + "/" + std::to_string(rate);
    const spa_dict_item item { PW_KEY_NODE_LATENCY, value.c_str() };
    const spa_dict dict { 0, 1, &item };
    pw_filter_update_properties(filter, nullptr, &dict);
}

namespace {

// The clock's accumulated xrun counter exists only in newer libpipewire
// releases; built against an older one, the clock's position alone tells
// the cycles missed.
template <class Clock>
std::uint64_t clock_xruns(const Clock& clock) noexcept {
    if constexpr (requires { clock.xrun; })
        return static_cast<std::uint64_t>(clock.xrun);
    else
        return 0;
}

} // namespace

void FilterData::set_ports(std::vector<void*> inputs, std::vector<void*> outputs) {
    input_ports = std::move(inputs);
    output_ports = std::move(outputs);
    input_ptrs.assign(input_ports.size(), nullptr);
    output_ptrs.assign(output_ports.size(), nullptr);
    scratch.assign(output_ports.size(), std::vector<float>(k_max_block, 0.0f));
    silence.assign(k_max_block, 0.0f);
    output_fed.assign(output_ports.size(), 0);
}

std::uint64_t monotonic_now_ns() noexcept {
    // The steady clock is CLOCK_MONOTONIC, which PipeWire's clock times use.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void process_cycle(FilterData& data, const spa_io_position* position) noexcept {
    if (!position)
        return;
    const spa_io_clock& clock = position->clock;
    process_cycle(data, CycleClock { clock.duration, clock.rate.denom, clock.position, clock.id,
                                     clock_xruns(clock), clock.nsec, clock.next_nsec });
}

void process_cycle(FilterData& data, const CycleClock& clock) noexcept {
    if (clock.duration == 0)
        return;
    const std::uint64_t started = data.now_ns();
    const auto frames =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(clock.duration, k_max_block));

    if (clock.rate != 0 && clock.rate != data.current_rate) {
        data.current_rate = clock.rate;
        data.guard.set_sample_rate(clock.rate);
    }

    // Cycles this node missed: the driver went on without it. One per cycle
    // that finds them, however many went by. Another clock, or another
    // rate, counts positions of its own: only the same one is compared.
    bool missed = data.xrun_known && clock.xrun > data.last_xrun;
    data.last_xrun = clock.xrun;
    data.xrun_known = true;
    if (data.clock_known && clock.id == data.clock_id && clock.rate == data.clock_rate &&
        clock.position > data.next_position)
        missed = true;
    data.clock_known = true;
    data.clock_id = clock.id;
    data.clock_rate = clock.rate;
    data.next_position = clock.position + clock.duration;

    const std::uint32_t links = data.links_made.load(std::memory_order_acquire);
    if (links != data.links_seen) {
        std::fill(data.output_fed.begin(), data.output_fed.end(), std::uint8_t { 0 });
        data.links_seen = links;
    }
    for (std::size_t i = 0; i < data.input_ports.size(); ++i) {
        auto* buffer = static_cast<float*>(data.dsp_buffer(data.input_ports[i], frames));
        data.input_ptrs[i] = buffer ? buffer : data.silence.data();
    }
    // An output that had buffers under the node's links and has none now
    // plays into scratch: what it renders this cycle is lost.
    bool lost = false;
    for (std::size_t i = 0; i < data.output_ports.size(); ++i) {
        auto* buffer = static_cast<float*>(data.dsp_buffer(data.output_ports[i], frames));
        if (buffer && links != 0)
            data.output_fed[i] = 1;
        lost = lost || (!buffer && data.output_fed[i] != 0);
        data.output_ptrs[i] = buffer ? buffer : data.scratch[i].data();
    }
    BlockBuffers block { std::span<float* const>(data.input_ptrs),
                         std::span<float* const>(data.output_ptrs), frames };
    data.guard.run(block);

    // The driver takes this cycle's output when it begins the next one.
    // A time for that further off than a few cycles is no estimate.
    const std::uint64_t period = clock.rate != 0 ? clock.duration * 1'000'000'000 / clock.rate : 0;
    const bool told = clock.next_nsec > clock.nsec && clock.next_nsec - clock.nsec <= 4 * period;
    const std::uint64_t deadline = told ? clock.next_nsec : started + period;
    const bool late = period != 0 && data.now_ns() > deadline;

    // One dropout per hole the listener hears: a cycle whose output came
    // too late or not at all goes on the hole a bad cycle before it began,
    // and so do the cycles the driver went on without after it.
    const bool bad = lost || late;
    if ((missed || bad) && !data.bad_before)
        data.status->xruns.fetch_add(1, std::memory_order_relaxed);
    data.bad_before = bad;
}

} // namespace orvella::io::pipewire
