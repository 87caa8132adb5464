/*
 * Turns alsa-lib's device hints into the device list, keeping the order of the hints and asking
 * the given probe for the channel counts.
 */
#include "alsa/device_list.hpp"

namespace orvella::io::alsa {

std::vector<DeviceInfo> devices_from_hints(const std::vector<DeviceHint>& hints, const ChannelProbe& probe) {
    std::vector<DeviceInfo> devices;
    for (const DeviceHint& hint : hints) {
        if (!hint.name)
            continue;
        const std::string& name = *hint.name;
        // The prefix must stand at the very start, so "plughw:0,0" is dropped although it contains
        // "hw:".
        if (name != "default" && name.rfind("hw:", 0) != 0)
            continue; // plug-in and alias devices
        // A hint without an IOID differs from both strings, so it is probed in both directions.
        const bool capture = hint.ioid != "Output";
        const bool playback = hint.ioid != "Input";
        std::string display = hint.description.value_or(name);
        // The search resumes at + 2, just past the two characters put in: "A\nB" becomes "A, B".
        for (std::size_t at = display.find('\n'); at != std::string::npos; at = display.find('\n', at + 2))
            display.replace(at, 1, ", ");
        DeviceInfo info;
        info.id = name;
        bool busy = false;
        if (capture) {
            const auto channels = probe(name, PcmDirection::Capture);
            info.inputs = channels.value_or(0);
            // One failed direction is enough to mark the device busy. It counts 0 channels there,
            // while the other direction keeps the count it was given.
            busy = busy || !channels;
        }
        if (playback) {
            const auto channels = probe(name, PcmDirection::Playback);
            info.outputs = channels.value_or(0);
            busy = busy || !channels;
        }
        info.name = busy ? display + " (busy)" : display;
        info.default_input = info.default_output = name == "default";
        devices.push_back(std::move(info));
    }
    return devices;
}

} // namespace orvella::io::alsa
