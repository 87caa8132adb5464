/*
 * Answers questions about a PipeWireGraph that the caller holds: which node is a device, which one
 * is the default, which ports to link. Nothing here locks or changes the graph, so a caller that
 * shares it must hold the mirror's mutex for the whole call. Default resolution builds on the name
 * lookup and the port check, and the device list builds on default resolution. Missing names,
 * ports or nodes give an empty result instead of an error.
 */
#include "graph.hpp"

#include <algorithm>
#include <charconv>

namespace orvella::io::pipewire {

std::optional<std::uint32_t> graph_rate(const PipeWireGraph& graph) {
    // "clock.force-rate" 0 is how the server is told to stop forcing.
    if (graph.forced_rate && *graph.forced_rate != 0)
        return graph.forced_rate;
    return graph.clock_rate;
}

bool is_audio_device(const PipeWireNode& node) {
    const std::string_view c = node.media_class;
    return c.starts_with("Audio/Sink") || c.starts_with("Audio/Source") || c == "Audio/Duplex";
}

std::vector<std::uint32_t> node_ports(const PipeWireGraph& graph, std::uint32_t node, bool output) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found; // (index, id)
    for (const auto& [id, port] : graph.ports) {
        if (port.node == node && port.output == output && !port.monitor)
            found.emplace_back(port.index, id);
    }
    // Map order is arbitrary, so sorting the (index, id) pairs is what gives channels their order.
    // Ports (1, 40), (0, 52), (0, 47) come out as ids 47, 52, 40.
    std::sort(found.begin(), found.end());
    std::vector<std::uint32_t> ids;
    ids.reserve(found.size());
    for (const auto& p : found)
        ids.push_back(p.second);
    return ids;
}

Route find_device_node(const PipeWireGraph& graph, std::string_view name) {
    Route best;
    for (const auto& [id, node] : graph.nodes) {
        // The map has no fixed order; keeping the lowest id makes the answer the same on each call
        // when names repeat.
        if (node.name == name && is_audio_device(node) && (!best || id < *best))
            best = id;
    }
    return best;
}

namespace {

bool has_ports(const PipeWireGraph& graph, std::uint32_t node, Direction direction) {
    // The flag is the device's side of the link: capture reads from its output ports, playback
    // writes to its input ports.
    const bool output = direction == Direction::Input;
    for (const auto& [id, port] : graph.ports) {
        if (port.node == node && port.output == output && !port.monitor)
            return true;
    }
    return false;
}

Route named_with_ports(const PipeWireGraph& graph, const std::optional<std::string>& name,
                       Direction direction) {
    if (!name)
        return std::nullopt;
    Route node = find_device_node(graph, *name);
    if (node && has_ports(graph, *node, direction))
        return node;
    return std::nullopt;
}

} // namespace

Route resolve_default(const PipeWireGraph& graph, const std::optional<std::string>& default_name,
                      const std::optional<std::string>& configured_name, Direction direction) {
    if (Route r = named_with_ports(graph, default_name, direction))
        return r;
    if (Route r = named_with_ports(graph, configured_name, direction))
        return r;
    Route lowest;
    for (const auto& [id, node] : graph.nodes) {
        // The port check comes last because it scans the port table; it runs just for a device
        // that would beat the best so far.
        if (is_audio_device(node) && (!lowest || id < *lowest) && has_ports(graph, id, direction))
            lowest = id;
    }
    return lowest;
}

std::optional<std::string> parse_default_name(std::string_view value) {
    const auto key = value.find("\"name\"");
    if (key == std::string_view::npos)
        return std::nullopt;
    // The 6 skips the quoted word itself. In {"name":"x"} the key is at 1, so the search starts at
    // 7, finds the opening quote at 8 and the closing one at 10, which gives x.
    const auto open = value.find('"', key + 6);
    if (open == std::string_view::npos)
        return std::nullopt;
    const auto close = value.find('"', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return std::string(value.substr(open + 1, close - open - 1));
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    // Catches an empty text, a lone "+" and a second sign such as "+-5" before the digits are
    // read.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects overflow, as with "4294967296", and trailing characters, as with "48000 ".
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>>
pair_ports(const std::vector<std::uint32_t>& device, const std::vector<std::uint32_t>& own) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    // A mono device fans out: device {7} with own {20, 21} gives (7, 20) and (7, 21).
    if (device.size() == 1) {
        for (auto port : own)
            pairs.emplace_back(device.front(), port);
        return pairs;
    }
    // Ports beyond the shorter list stay unpaired: 2 device ports and 4 own ports give 2 pairs,
    // and an empty list gives none.
    const auto n = std::min(device.size(), own.size());
    for (std::size_t i = 0; i < n; ++i)
        pairs.emplace_back(device[i], own[i]);
    return pairs;
}

std::string route_label(const PipeWireGraph& graph, Route route) {
    if (!route)
        return "none";
    const auto it = graph.nodes.find(*route);
    return it == graph.nodes.end() ? "?" : it->second.display_name;
}

std::vector<DeviceInfo> list_devices(const PipeWireGraph& graph) {
    const Route in = resolve_default_input(graph);
    const Route out = resolve_default_output(graph);
    std::vector<DeviceInfo> devices;
    for (const auto& [id, node] : graph.nodes) {
        if (!is_audio_device(node))
            continue;
        devices.push_back(DeviceInfo {
            node.name, node.display_name,
            static_cast<std::uint32_t>(node_ports(graph, id, true).size()),
            static_cast<std::uint32_t>(node_ports(graph, id, false).size()), in == id, out == id });
    }
    std::sort(devices.begin(), devices.end(),
              [](const DeviceInfo& a, const DeviceInfo& b) { return a.name < b.name; });
    return devices;
}

} // namespace orvella::io::pipewire
