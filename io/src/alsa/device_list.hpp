#pragma once
// Which of alsa-lib's device hints the back-end lists, and how: "default"
// and the "hw:" devices, each probed for its channel counts in the
// directions its IOID allows; a probe that fails marks the device busy.
// Pure apart from the probe, so it is tested with made-up hints.  [ui]

#include "orvella/io/backend.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvella::io::alsa {

enum class PcmDirection { Playback, Capture };

struct DeviceHint {
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> ioid;
};

/** Channels a device offers in one direction (at most 64), or none. */
using ChannelProbe = std::function<std::optional<std::uint32_t>(const std::string& name, PcmDirection)>;

/** Opens the device without blocking (a device another program holds fails
    at once) and reads how many channels it offers, at most 64.  [ui] */
std::optional<std::uint32_t> probe_max_channels(const std::string& name, PcmDirection direction);

std::vector<DeviceInfo> devices_from_hints(const std::vector<DeviceHint>& hints, const ChannelProbe& probe);

} // namespace orvella::io::alsa
