#include "audio/device_probe.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/midi/midi_ports.hpp"

#include <cstdint>

namespace orvella::app {

namespace {

// The system's card lists: a few kilobytes however many cards there are.
std::string read_text(const std::filesystem::path& path) {
    auto text = read_whole_file(path, std::uint64_t{ 1 } << 20);
    return text ? std::move(text).value() : std::string();
}

} // namespace

std::string alsa_devices(const std::filesystem::path& proc) {
    return read_text(proc / "asound" / "cards") + read_text(proc / "asound" / "pcm");
}

std::vector<std::string> SystemDeviceProbe::midi_inputs() { return midi::midi_input_ports(); }

std::vector<std::string> SystemDeviceProbe::midi_outputs() { return midi::midi_output_ports(); }

} // namespace orvella::app
