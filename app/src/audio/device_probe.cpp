#include "audio/device_probe.hpp"

#include "orvella/midi/midi_ports.hpp"

#include <fstream>
#include <iterator>

namespace orvella::app {

namespace {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::string alsa_devices(const std::filesystem::path& proc) {
    return read_text(proc / "asound" / "cards") + read_text(proc / "asound" / "pcm");
}

std::vector<std::string> SystemDeviceProbe::midi_inputs() { return midi::midi_input_ports(); }

std::vector<std::string> SystemDeviceProbe::midi_outputs() { return midi::midi_output_ports(); }

} // namespace orvella::app
