#pragma once
// The devices of a JACK server as the back-end sees them: every client that
// owns physical audio ports, with its capture ports (sound coming in) and its
// playback ports, and how a stream's ports are paired with a device's. Pure
// functions over port names, so they are tested without a server.  [any]

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::io::jack {

enum class Direction { Capture, Playback };

struct DevicePorts {
    std::vector<std::string> capture;
    std::vector<std::string> playback;

    const std::vector<std::string>& of(Direction d) const { return d == Direction::Capture ? capture : playback; }
    std::vector<std::string>& of(Direction d) { return d == Direction::Capture ? capture : playback; }
};

/** Device name (the client name) to its ports, ordered by name bytes. */
using PortMap = std::map<std::string, DevicePorts>;

/** Files full port names under their device, in the order given; a name
    without ":" names no device and is skipped.  [any] */
void add_ports(PortMap& map, const std::vector<std::string>& full_names, Direction direction);

/** "system" when it has ports of the direction, else the first device by
    name that has some, else none.  [any] */
std::optional<std::string> default_device(const PortMap& map, Direction direction);

/** Pairs of (device port index, stream port index): a device with exactly
    one port feeds or takes every stream port; otherwise ports pair by index
    up to the shorter list.  [any] */
std::vector<std::pair<std::size_t, std::size_t>> pair_ports(std::size_t device_ports,
                                                            std::size_t stream_ports);

} // namespace orvella::io::jack
