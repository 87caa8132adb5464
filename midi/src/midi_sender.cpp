/*
 * Carries words from the routes' queues to output ports in rounds. A round collects words under
 * the state's lock, then connects and sends after releasing it, so slow port work does not hold up
 * whoever sets routes. A connection is opened at a port's first message and reused, while a port
 * that failed is skipped until the routes change.
 */
#include "midi_sender.hpp"

#include <algorithm>

namespace orvella::midi {

void MidiSender::round(MidiOutState& state) {
    {
        std::lock_guard guard(state.lock);
        if (state.changed) {
            state.changed = false;
            // New routes give failed ports another try, and connections that no route names any
            // longer are dropped.
            failed_.clear();
            std::erase_if(connections_, [&](const Connection& c) {
                return std::none_of(state.routes.begin(), state.routes.end(),
                                    [&](const MidiRoute& r) { return r.port == c.port; });
            });
        }
        for (MidiRoute& route : state.routes) {
            if (!route.queue)
                continue;
            // The port name is copied only at a route's first word, so idle routes add nothing.
            bool named = false;
            route.queue->read_from(route.read, [&](std::uint64_t word) {
                if (!named) {
                    pending_ports_.push_back(route.port);
                    named = true;
                }
                // The lowest byte is the status, followed by the data bytes: 0x643C90 becomes
                // 0x90, 0x3C, 0x64.
                pending_.push_back({ pending_ports_.size() - 1,
                                     { static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                       static_cast<std::uint8_t>(word >> 16) } });
            });
        }
    }
    for (const Pending& message : pending_) {
        MidiClient* client = connection_for(pending_ports_[message.port]);
        if (client != nullptr)
            client->send(std::span(message.bytes.data(), midi_message_length(message.bytes[0])));
    }
    pending_.clear();
    pending_ports_.clear();
}

MidiClient* MidiSender::connection_for(const std::string& port) {
    for (Connection& c : connections_)
        if (c.port == port)
            return c.client.get();
    if (std::find(failed_.begin(), failed_.end(), port) != failed_.end())
        return nullptr;
    std::unique_ptr<MidiClient> client = open_connection(port);
    if (!client) {
        failed_.push_back(port);
        return nullptr;
    }
    connections_.push_back({ port, std::move(client) });
    // The client lives on the heap, so this pointer stays valid when connections_ grows.
    return connections_.back().client.get();
}

std::unique_ptr<MidiClient> MidiSender::open_connection(const std::string& port) {
    if (!midi_available(system_) || !system_.ports)
        return nullptr;
    std::unique_ptr<MidiClient> client = system_.ports->open_client(k_client_name, PortSide::Output);
    if (!client)
        return nullptr;
    const std::vector<std::optional<std::string>> ports = client->ports();
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // The first port with this name decides. If connecting to it fails, no later port is
        // tried.
        if (ports[i] && *ports[i] == port)
            return client->connect(i, k_output_port_name) ? std::move(client) : nullptr;
    }
    return nullptr;
}

std::vector<std::string> MidiSender::connected() const {
    std::vector<std::string> ports;
    for (const Connection& c : connections_)
        ports.push_back(c.port);
    return ports;
}

} // namespace orvella::midi
