/*
 * Opens a listening client for each MIDI input port that is neither the program's own nor
 * disabled, and packs short channel messages into 64-bit words. Connecting first counts the ports
 * with a temporary client, then tries each index with a fresh one. A port that cannot be listened
 * to becomes an error text in the result, and the loop goes on to the next.
 */
#include "orvella/midi/midi_inputs.hpp"

#include "orvella/midi/midi_queue.hpp"

#include <algorithm>
#include <exception>

namespace orvella::midi {

MidiInputSet connect_midi_inputs(const MidiSystem& system, const std::vector<std::string>& disabled,
                                 const MidiInputCallback& deliver) {
    MidiInputSet made;
    if (!midi_available(system) || !system.ports)
        return made;
    std::size_t count = 0;
    {
        // A client of its own only to count: each connection needs its own.
        std::unique_ptr<MidiClient> counter = system.ports->open_client(k_client_name, PortSide::Input);
        if (!counter)
            return made;
        count = counter->ports().size();
    }
    // The colon is part of the prefix, so another client whose name merely begins with the same
    // letters is not taken for the program's own.
    std::string own_prefix(k_client_name);
    own_prefix += ':';
    for (std::size_t index = 0; index < count; ++index) {
        std::unique_ptr<MidiClient> client = system.ports->open_client(k_client_name, PortSide::Input);
        if (!client)
            continue;
        auto ports = client->ports();
        if (index >= ports.size() || !ports[index])
            continue; // gone since the count, or nameless
        const std::string& name = *ports[index];
        if (name.starts_with(own_prefix))
            continue;
        if (std::find(disabled.begin(), disabled.end(), name) != disabled.end())
            continue;
        try {
            auto listening = client->listen(index, k_input_port_name, deliver);
            if (!listening.ok()) {
                made.errors.push_back(name + ": " + listening.error().message);
                continue;
            }
        } catch (const std::exception&) {
            // Out of memory or threads inside the sequencer library: this
            // port goes unheard, the program and the other ports go on.
            made.errors.push_back(name + ": the MIDI system has no room left");
            continue;
        }
        made.connections.push_back(MidiInputConnection{ name, std::move(client) });
    }
    return made;
}

std::optional<std::uint64_t> midi_input_word(std::span<const std::uint8_t> message, std::uint64_t position) noexcept {
    if (message.empty())
        return std::nullopt;
    const std::uint8_t status = message[0];
    // Only channel messages pass. A leading data byte or a system message from 0xF0 up yields no
    // word.
    if (status < 0x80 || status > 0xEF)
        return std::nullopt;
    // Absent data bytes count as 0 and bytes after the third are ignored: { 0xC0, 5 } is packed as
    // 0xC0, 5, 0.
    const std::uint8_t first = message.size() > 1 ? message[1] : 0;
    const std::uint8_t second = message.size() > 2 ? message[2] : 0;
    return pack_midi_word(status, first, second, position);
}

} // namespace orvella::midi
