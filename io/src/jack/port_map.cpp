/*
 * Groups a server's flat port names by owning client, then picks a device and a port pairing from
 * that grouping alone.
 */
#include "jack/port_map.hpp"

#include <algorithm>

namespace orvella::io::jack {

void add_ports(PortMap& map, const std::vector<std::string>& full_names, Direction direction) {
    for (const std::string& name : full_names) {
        const std::size_t colon = name.find(':');
        if (colon == std::string::npos)
            continue;
        // The first port creates the device's entry, so a client seen only for capture has an
        // empty playback list. Just the first colon splits: "a:b:c" goes under "a", with the full
        // name kept.
        map[name.substr(0, colon)].of(direction).push_back(name);
    }
}

std::optional<std::string> default_device(const PortMap& map, Direction direction) {
    if (const auto system = map.find("system"); system != map.end() && !system->second.of(direction).empty())
        return system->first;
    for (const auto& [name, ports] : map)
        if (!ports.of(direction).empty())
            return name;
    return std::nullopt;
}

std::vector<std::pair<std::size_t, std::size_t>> pair_ports(std::size_t device_ports,
                                                            std::size_t stream_ports) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // One device port and two stream ports give (0,0) and (0,1); pairing by index would leave
    // stream port 1 unconnected.
    if (device_ports == 1) {
        for (std::size_t s = 0; s < stream_ports; ++s)
            pairs.emplace_back(0, s);
        return pairs;
    }
    for (std::size_t i = 0; i < std::min(device_ports, stream_ports); ++i)
        pairs.emplace_back(i, i);
    return pairs;
}

} // namespace orvella::io::jack
