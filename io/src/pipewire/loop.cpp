/*
 * Runs the PipeWire loop thread: it connects to the server, mirrors the graph from registry and
 * metadata events, and opens, links, reroutes and closes streams. Events and commands change the
 * shared state in LoopState; a repeating timer then does the work that has to wait, such as
 * linking a node whose ports are not yet known. Rerouting therefore just drops a stream's links
 * and marks it unlinked, and the next tick links it again. The callbacks run on this one thread,
 * so only the graph mirror needs a lock here. Start-up is reported through a promise after two
 * round trips to the server, and teardown runs after the loop ends.
 */
#include "loop.hpp"

#include "filter.hpp"
#include "log.hpp"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>

#include "orvella/core/realtime_priority.hpp"

#include <cerrno>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <utility>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

// libpipewire's method macros expand to GNU statement expressions.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wgnu-statement-expression"
#endif

namespace orvella::io::pipewire {
namespace {

using SteadyClock = std::chrono::steady_clock;
// The period of the timer that links waiting streams and rechecks the data thread's scheduling. It
// must stay under one second, because it is passed whole as the nanosecond part of a timespec.
constexpr auto k_link_interval = std::chrono::milliseconds(50);
// How long a low-latency stream keeps its first latency request after linking before its own
// buffer size is asked for.
constexpr auto k_lowering_delay = std::chrono::milliseconds(500);
// How long a grant of real-time scheduling through the desktop's real-time
// service may take to reach the data thread after the context is made.
constexpr auto k_realtime_grace = std::chrono::seconds(1);

template <typename... Args>
void log_pipewire(log::Level level, fmt::format_string<Args...> format, Args&&... args) noexcept {
    detail::log_to(level, detail::k_log_pipewire, format, std::forward<Args>(args)...);
}

// One bound metadata object. Its address is both the listener's user pointer and the home of the
// hook linked into PipeWire's list, so it must not move while the listener is registered.
struct MetadataBinding {
    pw_proxy* proxy = nullptr;
    spa_hook listener {};
    struct LoopState* state = nullptr;
};

/** What the loop knows of the data thread's scheduling. It is settled, and
    said, once a stream runs on the thread: listing devices says nothing. */
struct RealtimeCheck {
    bool off = false; ///< switched off for the process: the module was not loaded
    bool settled = false;
    std::optional<std::string> refusal; ///< when settled: none when granted
    int priority = 0;                   ///< when granted: the data thread's
    SteadyClock::time_point until {};   ///< when a late grant stops being waited for
};

// Everything the loop thread owns or shares. PipeWire's callbacks hold its address or that of its
// hooks, so it must stay in place until teardown. Handles start null, which lets teardown run
// after a connection that stopped halfway.
struct LoopState {
    pw_main_loop* main_loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    spa_hook core_listener {};
    spa_hook registry_listener {};
    spa_source* timer = nullptr;
    spa_source* command_source = nullptr;

    std::shared_ptr<CommandQueue> queue;
    std::shared_ptr<GraphMirror> graph;
    DeviceWatcher watcher;

    // Keyed by the id given to the caller. The entries sit behind pointers, so their hooks keep
    // their addresses whatever the map does.
    std::map<std::uint64_t, std::unique_ptr<FilterEntry>> filters;
    bool filters_in_use = false; ///< set while a pass walks the table
    // Counts up with each opened stream, so a closed stream's id is not handed to a later one.
    std::uint64_t next_id = 1;
    // A list, because growing it leaves the bindings already registered where they are; a vector
    // would move them.
    std::list<MetadataBinding> metadata;

    RealtimeCheck realtime;

    // Holds the start-up promise until it is answered, then is emptied: setting a promise twice
    // throws.
    std::optional<std::promise<BackendResult<Unit>>> ready;
    int sync_seq = 0;
    int syncs_done = 0;
};

/** Marks the stream table in use for a pass, so that reroute skips itself
    when reached from inside that pass. */
class TableUse {
public:
    // Saves the earlier value, so that an inner use ending does not clear the mark of an outer
    // one.
    explicit TableUse(LoopState& s) : s_(s), was_(s.filters_in_use) { s.filters_in_use = true; }
    ~TableUse() { s_.filters_in_use = was_; }

private:
    LoopState& s_;
    bool was_;
};

const char* lookup(const spa_dict* props, const char* key) {
    return props ? spa_dict_lookup(props, key) : nullptr;
}

// Building a std::string from a null pointer is undefined, so a missing property becomes an empty
// string here.
std::string text_or_empty(const char* s) { return s ? std::string(s) : std::string(); }

void reroute(LoopState& s);
void check_realtime(LoopState& s);

// ---- registry -------------------------------------------------------------

int on_metadata_property(void* user, std::uint32_t, const char* key, const char*,
                         const char* value) {
    // The user pointer is the binding, not the loop state as in the other callbacks. One handler
    // serves both the "settings" and the "default" object and tells them apart by key alone.
    auto& s = *static_cast<MetadataBinding*>(user)->state;
    if (!key)
        return 0;
    const std::string_view k = key;
    bool changed = false;
    {
        std::lock_guard lock(s.graph->mutex);
        PipeWireGraph& g = s.graph->graph;
        // The resolved defaults are compared before and after, not the names. A new configured
        // name changes nothing while the default name still resolves to a device, and then no
        // stream is touched.
        const Route in_before = resolve_default_input(g);
        const Route out_before = resolve_default_output(g);
        // A null value means the property was removed, so the stored name is cleared; so is one
        // that does not parse.
        const auto name = [&] { return value ? parse_default_name(value) : std::nullopt; };
        if (k == "clock.rate") {
            g.clock_rate = value ? parse_u32(value) : std::nullopt;
        } else if (k == "clock.force-rate") {
            g.forced_rate = value ? parse_u32(value) : std::nullopt;
        } else if (k == "default.audio.sink") {
            g.default_sink = name();
        } else if (k == "default.audio.source") {
            g.default_source = name();
        } else if (k == "default.configured.audio.sink") {
            g.configured_sink = name();
        } else if (k == "default.configured.audio.source") {
            g.configured_source = name();
        }
        changed = resolve_default_input(g) != in_before || resolve_default_output(g) != out_before;
    }
    // Called after the lock's scope ends, because reroute takes the same mutex and it is not
    // recursive.
    if (changed)
        reroute(s);
    return 0;
}

// PipeWire keeps the pointer to this table and does not copy it, so the table must outlive the
// listener; hence the static. Callbacks not set here stay null.
const pw_metadata_events& metadata_events() {
    static const pw_metadata_events events = [] {
        pw_metadata_events e {};
        e.version = PW_VERSION_METADATA_EVENTS;
        e.property = on_metadata_property;
        return e;
    }();
    return events;
}

void bind_metadata(LoopState& s, std::uint32_t id) {
    auto* proxy = static_cast<pw_proxy*>(
        pw_registry_bind(s.registry, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
    if (!proxy) {
        log_pipewire(log::Level::Warn, "cannot bind PipeWire metadata: {}", "No memory");
        return;
    }
    // The proxy is cast to pw_metadata below, which is valid only for a proxy of that interface,
    // so its type is checked first.
    const char* type = pw_proxy_get_type(proxy, nullptr);
    if (!type || std::strcmp(type, PW_TYPE_INTERFACE_Metadata) != 0) {
        pw_proxy_destroy(proxy);
        log_pipewire(log::Level::Warn, "cannot bind PipeWire metadata: {}", "Wrong proxy type");
        return;
    }
    auto& binding = s.metadata.emplace_back();
    binding.proxy = proxy;
    binding.state = &s;
    pw_metadata_add_listener(reinterpret_cast<pw_metadata*>(proxy), &binding.listener,
                             &metadata_events(), &binding);
}

// Reads the mirror without locking; the caller must hold its mutex. An unknown id is simply not a
// device.
bool node_is_device(const PipeWireGraph& g, std::uint32_t id) {
    const auto it = g.nodes.find(id);
    return it != g.nodes.end() && is_audio_device(it->second);
}

void on_global(void* user, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
               const spa_dict* props) {
    auto& s = *static_cast<LoopState*>(user);
    if (!type)
        return;
    if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
        const char* node_text = lookup(props, PW_KEY_NODE_ID);
        const char* index_text = lookup(props, PW_KEY_PORT_ID);
        const auto node = node_text ? parse_u32(node_text) : std::nullopt;
        const auto index = index_text ? parse_u32(index_text) : std::nullopt;
        // A port without a readable owner or index cannot be ordered or paired, so it is left out
        // of the mirror.
        if (!node || !index)
            return;
        const char* direction = lookup(props, PW_KEY_PORT_DIRECTION);
        const char* monitor = lookup(props, PW_KEY_PORT_MONITOR);
        bool device = false;
        {
            std::lock_guard lock(s.graph->mutex);
            // Anything but "out" counts as an input and anything but "true" as no monitor, a
            // missing property included.
            s.graph->graph.ports[id] =
                PipeWirePort { *node, *index, direction && std::strcmp(direction, "out") == 0,
                               monitor && std::strcmp(monitor, "true") == 0 };
            device = node_is_device(s.graph->graph, *node);
        }
        // A device counts as a default only once it has a port in the wanted direction, so the
        // arrival of a port, not of the node, can change the default. Ports of other nodes, our
        // own included, cannot.
        if (device)
            reroute(s);
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
        PipeWireNode node;
        node.name = text_or_empty(lookup(props, PW_KEY_NODE_NAME));
        const char* description = lookup(props, PW_KEY_NODE_DESCRIPTION);
        const char* nick = lookup(props, PW_KEY_NODE_NICK);
        // The fallback reads node.name, so the name has to be filled in first.
        node.display_name = description ? description : nick ? nick : node.name;
        node.media_class = text_or_empty(lookup(props, PW_KEY_MEDIA_CLASS));
        {
            std::lock_guard lock(s.graph->mutex);
            s.graph->graph.nodes[id] = std::move(node);
        }
        s.watcher.bump();
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0) {
        const char* name = lookup(props, PW_KEY_METADATA_NAME);
        // Only these two objects carry the keys that the property handler knows; others are not
        // bound.
        if (name && (std::strcmp(name, "settings") == 0 || std::strcmp(name, "default") == 0))
            bind_metadata(s, id);
    }
}

void on_global_remove(void* user, std::uint32_t id) {
    auto& s = *static_cast<LoopState*>(user);
    bool device_removed = false;
    {
        std::lock_guard lock(s.graph->mutex);
        PipeWireGraph& g = s.graph->graph;
        // Ids are shared by all kinds of object and the event does not say which kind went, so
        // both tables are tried.
        g.ports.erase(id);
        const auto it = g.nodes.find(id);
        if (it != g.nodes.end()) {
            // Read before the erase, which destroys the node.
            device_removed = is_audio_device(it->second);
            g.nodes.erase(it);
        }
    }
    if (device_removed) {
        s.watcher.bump();
        // The node is already gone from the mirror, so the new route is chosen among the remaining
        // devices, and a stream fixed to this one ends up with no route.
        reroute(s);
    }
}

const pw_registry_events& registry_events() {
    static const pw_registry_events events = [] {
        pw_registry_events e {};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = on_global;
        e.global_remove = on_global_remove;
        return e;
    }();
    return events;
}

// ---- core -----------------------------------------------------------------

void on_core_done(void* user, std::uint32_t id, int seq) {
    auto& s = *static_cast<LoopState*>(user);
    // Answers to other syncs are ignored, and so is anything after the promise has been answered.
    if (id != PW_ID_CORE || seq != s.sync_seq || !s.ready)
        return;
    // Two round trips: the first brings the initial globals, the second the
    // properties of the metadata objects bound while handling them.
    if (++s.syncs_done == 1) {
        // The bind requests went out while the first round trip was handled, so they are ahead of
        // this sync, and its answer comes after their properties.
        s.sync_seq = pw_core_sync(s.core, PW_ID_CORE, s.sync_seq);
        return;
    }
    // From here on the mirror holds the initial graph, so a caller waiting on the promise can list
    // devices and resolve defaults.
    s.ready->set_value(k_ok);
    s.ready.reset();
}

void on_core_error(void* user, std::uint32_t id, int, int res, const char* message) {
    auto& s = *static_cast<LoopState*>(user);
    log_pipewire(log::Level::Warn, "PipeWire error on object {}: {} ({})", id,
                 message ? message : "", res);
    // A broken connection ends every stream: say so in their status rather
    // than letting them look like they are still running.
    if (id == PW_ID_CORE && res == -EPIPE) {
        for (auto& [stream_id, entry] : s.filters)
            entry->status->failed.store(true, std::memory_order_relaxed);
    }
}

const pw_core_events& core_events() {
    static const pw_core_events events = [] {
        pw_core_events e {};
        e.version = PW_VERSION_CORE_EVENTS;
        e.done = on_core_done;
        e.error = on_core_error;
        return e;
    }();
    return events;
}

// ---- routing --------------------------------------------------------------

void destroy_links(LoopState& s, FilterEntry& entry) {
    // First: the ports' buffers go with the links, which loses no cycle.
    entry.data->links_made.store(0, std::memory_order_release);
    for (pw_proxy* link : entry.links) {
        // The first call asks the server to remove the link, the second frees the local proxy. The
        // list is then emptied so that no proxy is destroyed twice.
        pw_core_destroy(s.core, link);
        pw_proxy_destroy(link);
    }
    entry.links.clear();
}

// Recomputes both routes of each stream and unlinks those whose route changed; the timer makes the
// new links. It locks the mirror itself, so callers must have released it.
void reroute(LoopState& s) {
    if (s.filters_in_use)
        return;
    TableUse use(s);
    std::lock_guard lock(s.graph->mutex);
    const PipeWireGraph& g = s.graph->graph;
    const Route default_in = resolve_default_input(g);
    const Route default_out = resolve_default_output(g);
    const auto next = [&](std::uint32_t count, bool follow, Route current, Route fallback) -> Route {
        // A stream with no channels in this direction has no route, whatever the default is.
        if (count == 0)
            return std::nullopt;
        if (follow)
            return fallback;
        // A fixed device is kept while its node exists. Once node 42 is gone, a route to 42
        // becomes none and stays none, as the lost id is not remembered.
        return current && g.nodes.contains(*current) ? current : std::nullopt;
    };
    for (auto& [id, entry] : s.filters) {
        const Route in = next(entry->input_count, entry->follow_default_input, entry->input_route,
                              default_in);
        const Route out = next(entry->output_count, entry->follow_default_output,
                               entry->output_route, default_out);
        // An unchanged stream keeps its links, so a change of the default input does not interrupt
        // one that only plays.
        if (in == entry->input_route && out == entry->output_route)
            continue;
        destroy_links(s, *entry);
        log_pipewire(log::Level::Info, "Orvella rerouted to in: {}, out: {}", route_label(g, in),
                     route_label(g, out));
        entry->input_route = in;
        entry->output_route = out;
        // Hands the stream to the next timer tick, which links it to the new routes.
        entry->linked = false;
    }
}

// Links one output port to one input port. A failure is logged and skipped, so the stream's other
// links are still made.
void create_link(LoopState& s, FilterEntry& entry, std::uint32_t out_node, std::uint32_t out_port,
                 std::uint32_t in_node, std::uint32_t in_port) {
    pw_properties* props = pw_properties_new(nullptr, nullptr);
    pw_properties_setf(props, PW_KEY_LINK_OUTPUT_NODE, "%u", out_node);
    pw_properties_setf(props, PW_KEY_LINK_OUTPUT_PORT, "%u", out_port);
    pw_properties_setf(props, PW_KEY_LINK_INPUT_NODE, "%u", in_node);
    pw_properties_setf(props, PW_KEY_LINK_INPUT_PORT, "%u", in_port);
    // Without lingering, the server drops the link when this client goes away.
    pw_properties_set(props, PW_KEY_OBJECT_LINGER, "false");
    auto* proxy = static_cast<pw_proxy*>(pw_core_create_object(
        s.core, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props->dict, 0));
    // The properties were only lent to the call through their dict, so they are freed here whether
    // or not it succeeded.
    pw_properties_free(props);
    if (!proxy) {
        log_pipewire(log::Level::Warn, "cannot link PipeWire ports: {}", "Creation failed");
        return;
    }
    const char* type = pw_proxy_get_type(proxy, nullptr);
    if (!type || std::strcmp(type, PW_TYPE_INTERFACE_Link) != 0) {
        pw_proxy_destroy(proxy);
        log_pipewire(log::Level::Warn, "cannot link PipeWire ports: {}", "Wrong proxy type");
        return;
    }
    entry.links.push_back(proxy);
}

// One link worked out under the mirror's lock and made after it is released. The output side is
// our node for playback and the device for capture.
struct PlannedLink {
    std::uint32_t out_node, out_port, in_node, in_port;
};

// The timer's pass over the streams: first it settles the latency of those linked long enough,
// then it links those still waiting. A stream that is not ready is skipped and tried again on the
// next tick.
void link_pending(LoopState& s) {
    TableUse use(s);
    const auto now = SteadyClock::now();
    for (auto& [id, entry] : s.filters) {
        if (entry->linked && entry->lowering_deadline && entry->lower_latency &&
            now >= *entry->lowering_deadline) {
            // Cleared first, so the change is made once per set of links. With links made at 0 ms,
            // the first tick at or after 500 ms asks for the stream's own buffer size.
            entry->lowering_deadline.reset();
            set_node_latency(entry->filter, entry->buffer_size, entry->sample_rate);
            detail::log_to(log::Level::Info, detail::k_log_pipewire_filter,
                           "devices started, buffer lowered frames={}", entry->buffer_size);
        }
    }
    for (auto& [id, entry] : s.filters) {
        if (entry->linked)
            continue;
        const std::uint32_t own = pw_filter_get_node_id(entry->filter);
        // The server has not yet given the node its id, so its ports cannot be found in the
        // mirror.
        if (own == SPA_ID_INVALID)
            continue;
        std::vector<PlannedLink> planned;
        {
            std::lock_guard lock(s.graph->mutex);
            const PipeWireGraph& g = s.graph->graph;
            const auto own_in = node_ports(g, own, false);
            const auto own_out = node_ports(g, own, true);
            // Our own ports reach the mirror through registry events, one at a time. Waiting for
            // all of them keeps a stereo stream from being linked on one channel only.
            if (own_in.size() < entry->input_count || own_out.size() < entry->output_count)
                continue;
            if (entry->output_route) {
                const auto sink = *entry->output_route;
                // pair_ports gives the device's port first. For playback our port is the output
                // end, so the order is swapped in the planned link; for capture the device's port
                // stays the output end.
                for (auto [device, mine] : pair_ports(device_ports(g, sink, Direction::Output), own_out))
                    planned.push_back({ own, mine, sink, device });
            }
            if (entry->input_route) {
                const auto source = *entry->input_route;
                for (auto [device, mine] : pair_ports(device_ports(g, source, Direction::Input), own_in))
                    planned.push_back({ source, device, own, mine });
            }
        }
        // Starts at 128 frames, for instance 128/48000, and sets the time to change to the
        // requested size. It runs again on each relink, so a new device gets the same start.
        if (entry->lower_latency) {
            set_node_latency(entry->filter, 128, entry->sample_rate);
            entry->lowering_deadline = SteadyClock::now() + k_lowering_delay;
        }
        for (const auto& l : planned)
            create_link(s, *entry, l.out_node, l.out_port, l.in_node, l.in_port);
        // Zero means "no links" to the data thread, so the number skips it when the counter wraps
        // from 4294967295.
        if (++entry->link_sets == 0)
            entry->link_sets = 1;
        // Published after the links are requested, and different from the previous set's number,
        // so that the data thread can tell a new set from the old one.
        entry->data->links_made.store(entry->link_sets, std::memory_order_release);
        // Set even when some links failed or there was no route; the stream is next looked at when
        // its route changes.
        entry->linked = true;
        log_pipewire(log::Level::Info, "Orvella node linked node={} links={}", own,
                     entry->links.size());
    }
}

void on_timer(void* user, std::uint64_t) {
    auto& s = *static_cast<LoopState*>(user);
    check_realtime(s);
    link_pending(s);
}

// ---- real-time scheduling of the data thread -------------------------------

struct Scheduling {
    int policy = SCHED_OTHER;
    int priority = 0;
};

/** The data thread's scheduling as the system has it now; none while the
    context has no running data thread. */
std::optional<Scheduling> data_thread_scheduling(pw_context* context) {
    pw_data_loop* loop = pw_context_get_data_loop(context);
    spa_thread* thread = loop ? pw_data_loop_get_thread(loop) : nullptr;
    if (!thread)
        return std::nullopt;
    int policy = 0;
    sched_param param {};
    if (pthread_getschedparam(reinterpret_cast<pthread_t>(thread), &policy, &param) != 0)
        return std::nullopt;
    // Linux reports the reset-on-fork flag within the policy, so SCHED_FIFO with that flag would
    // not compare equal to SCHED_FIFO unless it were masked off.
    return Scheduling { policy & ~SCHED_RESET_ON_FORK, param.sched_priority };
}

bool is_realtime(const Scheduling& scheduling) {
    return scheduling.policy == SCHED_FIFO || scheduling.policy == SCHED_RR;
}

// The soft limit, as text for the refusal message: a limit of 0 reads "rtprio limit 0".
std::string rtprio_limit() {
    rlimit limit {};
    if (getrlimit(RLIMIT_RTPRIO, &limit) != 0)
        return "unknown";
    return limit.rlim_cur == RLIM_INFINITY ? "unlimited" : std::to_string(limit.rlim_cur);
}

// Does nothing before the check is settled; the stream is then told by settle_realtime, which goes
// through the whole table.
void tell_realtime(const RealtimeCheck& check, StreamStatus& status) {
    if (!check.settled)
        return;
    if (check.refusal)
        status.refuse_realtime(*check.refusal);
    else
        status.grant_realtime(check.priority);
}

/** Settles the check, says so once in the log and tells every open stream. */
void settle_realtime(LoopState& s, std::optional<std::string> refusal, Scheduling scheduling) {
    s.realtime.settled = true;
    s.realtime.refusal = std::move(refusal);
    s.realtime.priority = scheduling.priority;
    if (s.realtime.refusal)
        log_pipewire(log::Level::Warn, "PipeWire data thread runs without real-time priority: {}",
                     *s.realtime.refusal);
    else
        log_pipewire(log::Level::Info, "PipeWire data thread runs at real-time priority {} ({})",
                     scheduling.priority, scheduling.policy == SCHED_FIFO ? "SCHED_FIFO" : "SCHED_RR");
    for (auto& [id, entry] : s.filters)
        tell_realtime(s.realtime, *entry->status);
}

/** While a stream runs, reads the data thread's scheduling until it is
    real-time or the grace for a late grant has passed.  [loop] */
void check_realtime(LoopState& s) {
    // Once settled, the result is final for this loop, and the timer's calls return here at once.
    if (s.realtime.settled || s.filters.empty())
        return;
    if (s.realtime.off) {
        settle_realtime(s, std::string(k_realtime_off), {});
        return;
    }
    const auto scheduling = data_thread_scheduling(s.context);
    if (scheduling && is_realtime(*scheduling))
        settle_realtime(s, std::nullopt, *scheduling);
    else if (SteadyClock::now() >= s.realtime.until)
        settle_realtime(s, "the system refused it (rtprio limit " + rtprio_limit() + ")", {});
}

// ---- commands -------------------------------------------------------------

void handle(LoopState& s, OpenCommand& open) {
    // The filter is made first, so a failure goes back to the caller with no id used and nothing
    // in the table.
    auto entry = create_filter(s.core, open);
    if (!entry) {
        open.reply.set_value(fail(std::move(entry).error()));
        return;
    }
    const std::uint64_t id = s.next_id++;
    // Taken before the entry is moved into the table. The reference stays valid, because only the
    // owning pointer moves, not the entry.
    auto& status = *entry.value()->status;
    s.filters.emplace(id, std::move(entry).value());
    // Must follow the insertion, as the check does nothing while the table is empty. The next line
    // covers a check settled before this stream existed, which does not go through the table
    // again.
    check_realtime(s);
    tell_realtime(s.realtime, status);
    // Replied last, so the stream is in the table and its status is up to date when the caller
    // gets the id.
    open.reply.set_value(id);
}

void handle(LoopState& s, CloseCommand& close) {
    {
        // The mark keeps reroute from walking the table while an entry is being erased. Its scope
        // ends before the reply.
        TableUse use(s);
        // An id that is not in the table erases nothing, and the caller still gets its reply.
        s.filters.erase(close.id);
    }
    close.reply.set_value();
}

void handle(LoopState& s, QuitCommand&) {
    // Only asks the loop to stop: the remaining commands of the same batch are still handled, and
    // teardown follows once the loop returns.
    if (s.main_loop)
        pw_main_loop_quit(s.main_loop);
}

void on_commands(void* user, int, std::uint32_t) {
    auto& s = *static_cast<LoopState*>(user);
    // One wake-up may stand for several commands, so the whole queue is emptied and each command
    // goes to the overload for its type.
    auto commands = s.queue->take_all();
    for (auto& command : commands)
        std::visit([&](auto& c) { handle(s, c); }, command);
}

// ---- life -----------------------------------------------------------------

void tear_down(LoopState& s) {
    {
        TableUse use(s);
        // Moved out first, so the table is already empty while the entries are destroyed. They go
        // before the core that their filters and links belong to.
        auto filters = std::move(s.filters);
        filters.clear();
    }
    for (auto& binding : s.metadata) {
        // The hook is unlinked before the binding's memory goes away with the list; otherwise
        // PipeWire's listener list would point into freed memory.
        spa_hook_remove(&binding.listener);
        pw_proxy_destroy(binding.proxy);
    }
    s.metadata.clear();
    pw_loop* loop = s.main_loop ? pw_main_loop_get_loop(s.main_loop) : nullptr;
    // Sources belong to the loop and must be destroyed while it still exists.
    if (loop && s.timer)
        pw_loop_destroy_source(loop, s.timer);
    if (loop && s.command_source)
        pw_loop_destroy_source(loop, s.command_source);
    if (s.registry) {
        spa_hook_remove(&s.registry_listener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(s.registry));
    }
    if (s.core) {
        spa_hook_remove(&s.core_listener);
        pw_core_disconnect(s.core);
    }
    if (s.context)
        pw_context_destroy(s.context);
    if (s.main_loop)
        pw_main_loop_destroy(s.main_loop);
}

// Stops at the first step that fails and leaves what it made in the state, for the caller to tear
// down.
bool connect(LoopState& s) {
    s.main_loop = pw_main_loop_new(nullptr);
    if (!s.main_loop)
        return false;
    // The client configuration that loads PipeWire's real-time module, which
    // raises the data thread that runs the engine as the server's own
    // clients are raised: through the system's limits, else through the
    // desktop's real-time service. Where that configuration is missing, the
    // plain one.
    pw_loop* loop = pw_main_loop_get_loop(s.main_loop);
    s.realtime.off = realtime_disabled();
    if (!s.realtime.off)
        s.context = pw_context_new(loop, pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    // Reached when real-time is switched off as well as when the first context could not be made.
    if (!s.context)
        s.context = pw_context_new(loop, nullptr, 0);
    if (!s.context)
        return false;
    s.core = pw_context_connect(s.context, nullptr, 0);
    if (!s.core)
        return false;
    s.registry = pw_core_get_registry(s.core, PW_VERSION_REGISTRY, 0);
    return s.registry != nullptr;
}

void run(LoopState& s) {
    static std::once_flag init;
    // Initialises the library once per process, however many loop threads are started.
    std::call_once(init, [] { pw_init(nullptr, nullptr); });

    if (!connect(s)) {
        // Saved at once, because answering the promise and the later calls may overwrite errno.
        const int error = errno;
        s.ready->set_value(fail(BackendError::unavailable(BackendKind::PipeWire)));
        s.ready.reset();
        log_pipewire(log::Level::Debug, "PipeWire connection failed: {}", std::strerror(error));
        tear_down(s);
        return;
    }
    s.realtime.until = SteadyClock::now() + k_realtime_grace;
    pw_registry_add_listener(s.registry, &s.registry_listener, &registry_events(), &s);
    // The registry was requested before this sync, so the server sends the initial globals ahead
    // of the answer. Nothing is dispatched until the loop runs, so the core listener can be added
    // after the request without missing it.
    s.sync_seq = pw_core_sync(s.core, PW_ID_CORE, 0);
    pw_core_add_listener(s.core, &s.core_listener, &core_events(), &s);

    pw_loop* loop = pw_main_loop_get_loop(s.main_loop);
    s.timer = pw_loop_add_timer(loop, on_timer, &s);
    timespec interval { 0, std::chrono::nanoseconds(k_link_interval).count() };
    // The same value serves as first delay and as period: 50 ms is 50000000 ns. The false marks it
    // as relative to now, not an absolute time.
    pw_loop_update_timer(loop, s.timer, &interval, &interval, false);
    // The false leaves the descriptor open when the source is destroyed, as it belongs to the
    // queue.
    s.command_source = pw_loop_add_io(loop, s.queue->read_fd(), SPA_IO_IN, false, on_commands, &s);

    // Blocks until a quit command; all callbacks above run inside this call.
    pw_main_loop_run(s.main_loop);
    tear_down(s);
}

} // namespace

// The body of the loop thread. It takes over the promise and returns only when the loop has ended
// or start-up failed.
void pipewire_loop(std::promise<BackendResult<Unit>> ready, std::shared_ptr<CommandQueue> queue,
                   std::shared_ptr<GraphMirror> graph, DeviceWatcher watcher) {
    // Declared outside the try block so that the handler can still reach the queue. If the promise
    // was not answered, destroying the state breaks it, and the waiting caller gets an exception
    // instead of blocking forever.
    LoopState state;
    state.queue = std::move(queue);
    state.graph = std::move(graph);
    state.watcher = std::move(watcher);
    state.ready.emplace(std::move(ready));
    try {
        log::set_current_thread_name("orvella-pipewire");
        run(state);
    } catch (...) {
        // Waiting callers see their replies dropped; later commands fail.
        state.queue->mark_broken();
    }
}

} // namespace orvella::io::pipewire
