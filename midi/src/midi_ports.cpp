/*
 * Finds the MIDI sequencer device and lists the names of its input or output ports. The public
 * functions all go through one listing helper, and the overloads without a system use ALSA. When
 * the device or the port layer is absent, or no client opens, the list is simply empty.
 */
#include "orvella/midi/midi_ports.hpp"

#include <system_error>

namespace orvella::midi {

// Joins the names and numbers: "Synth", "Out", 20 and 0 give "Synth:Out 20:0".
std::string port_display_name(std::string_view client, std::string_view port, int client_number,
                              int port_number) {
    std::string name;
    name.reserve(client.size() + port.size() + 16);
    name.append(client).append(":").append(port).append(" ");
    name.append(std::to_string(client_number)).append(":").append(std::to_string(port_number));
    return name;
}

MidiSystem alsa_midi_system() {
    return MidiSystem { "/dev/snd/seq", alsa_port_layer() };
}

bool midi_available(const MidiSystem& system) {
    // With an error code, status() reports a failed lookup instead of throwing, and it counts as
    // unavailable. Only existence is tested, not the right to open the device.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(system.device, error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

bool midi_available() { return midi_available(alsa_midi_system()); }

namespace {

std::vector<std::string> list_ports(const MidiSystem& system, PortSide side) {
    std::vector<std::string> names;
    if (!midi_available(system) || !system.ports)
        return names;
    std::unique_ptr<MidiClient> client = system.ports->open_client(k_client_name, side);
    if (!client)
        return names;
    std::string own_prefix(k_client_name);
    own_prefix += ':';
    for (std::optional<std::string>& name : client->ports()) {
        // Nameless ports and those of the program's own client are left out.
        if (!name || name->starts_with(own_prefix))
            continue;
        names.push_back(std::move(*name));
    }
    return names;
}

} // namespace

std::vector<std::string> midi_input_ports(const MidiSystem& system) { return list_ports(system, PortSide::Input); }
std::vector<std::string> midi_input_ports() { return midi_input_ports(alsa_midi_system()); }
std::vector<std::string> midi_output_ports(const MidiSystem& system) { return list_ports(system, PortSide::Output); }
std::vector<std::string> midi_output_ports() { return midi_output_ports(alsa_midi_system()); }

} // namespace orvella::midi
