#pragma once
// The mirror of the PipeWire graph that the loop thread keeps from registry
// and metadata events, and the pure decisions made on it: which nodes are
// audio devices, which device is the default, which ports pair up. The loop
// thread writes the mirror under its mutex; caller threads read it under the
// same mutex in `devices` and `open`.

#include "orvella/io/backend.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvella::io::pipewire {

struct PipeWireNode {
    std::string name;         ///< "node.name", empty when absent
    std::string display_name; ///< "node.description", else "node.nick", else the name
    std::string media_class;  ///< "media.class", empty when absent
};

struct PipeWirePort {
    std::uint32_t node = 0;  ///< owning node id
    std::uint32_t index = 0; ///< "port.id"
    bool output = false;
    bool monitor = false;
};

/** Capture uses a device's output ports, playback its input ports. */
enum class Direction { Input, Output };

struct PipeWireGraph {
    std::optional<std::string> default_sink;
    std::optional<std::string> default_source;
    std::optional<std::string> configured_sink;
    std::optional<std::string> configured_source;
    std::optional<std::uint32_t> clock_rate;
    /// "clock.force-rate": while set and not 0 the whole graph runs at this
    /// rate whatever "clock.rate" says.
    std::optional<std::uint32_t> forced_rate;
    std::unordered_map<std::uint32_t, PipeWireNode> nodes;
    std::unordered_map<std::uint32_t, PipeWirePort> ports;
};

/** The mirror and its lock, shared by the loop thread and the back-end. */
struct GraphMirror {
    std::mutex mutex;
    PipeWireGraph graph;
};

using Route = std::optional<std::uint32_t>;

/** The rate the graph runs at for a node that asks for none: a forced rate
    wins over the configured clock rate; none when neither is known. */
std::optional<std::uint32_t> graph_rate(const PipeWireGraph& graph);

/** "Audio/Sink…", "Audio/Source…" or exactly "Audio/Duplex". */
bool is_audio_device(const PipeWireNode& node);

/** Global ids of `node`'s non-monitor ports with the given output flag,
    ordered by port index, then id. */
std::vector<std::uint32_t> node_ports(const PipeWireGraph& graph, std::uint32_t node, bool output);

/** Ports a device is used through in `direction`. */
inline std::vector<std::uint32_t> device_ports(const PipeWireGraph& graph, std::uint32_t node,
                                               Direction direction) {
    return node_ports(graph, node, direction == Direction::Input);
}

/** The audio device node called `name` (the lowest id if several). */
Route find_device_node(const PipeWireGraph& graph, std::string_view name);

/** The default name's node, else the configured name's, else the lowest-id
    device; each only when it has a port in `direction`. */
Route resolve_default(const PipeWireGraph& graph, const std::optional<std::string>& default_name,
                      const std::optional<std::string>& configured_name, Direction direction);

inline Route resolve_default_input(const PipeWireGraph& g) {
    return resolve_default(g, g.default_source, g.configured_source, Direction::Input);
}
inline Route resolve_default_output(const PipeWireGraph& g) {
    return resolve_default(g, g.default_sink, g.configured_sink, Direction::Output);
}

/** The string after the first quoted word "name" in a metadata value such as
    {"name":"alsa_output.pci"}. Nothing is unescaped. */
std::optional<std::string> parse_default_name(std::string_view value);

/** Unsigned 32-bit decimal, a leading '+' allowed, nothing else. */
std::optional<std::uint32_t> parse_u32(std::string_view text);

/** (device port, own port) pairs: a single device port takes every own port;
    otherwise the i-th with the i-th, as far as both go. */
std::vector<std::pair<std::uint32_t, std::uint32_t>>
pair_ports(const std::vector<std::uint32_t>& device, const std::vector<std::uint32_t>& own);

/** The label of a route in messages: the node's display name, "?" when it is
    no longer known, "none" without a route. */
std::string route_label(const PipeWireGraph& graph, Route route);

/** Every audio device node as a DeviceInfo, sorted by display name. */
std::vector<DeviceInfo> list_devices(const PipeWireGraph& graph);

} // namespace orvella::io::pipewire
