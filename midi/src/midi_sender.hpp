#pragma once
// One round of the "midi-out" thread, kept apart from the thread itself so
// that the rules of connecting, failing and retrying can be driven round by
// round. Used by the thread alone.  [midi-out]

#include "orvella/midi/midi_out.hpp"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace orvella::midi {

class MidiSender {
public:
    explicit MidiSender(MidiSystem system) : system_(std::move(system)) {}

    /** Takes the routes' new words under the lock, then sends them.  */
    void round(MidiOutState& state);

    /** Ports with an open connection, in the order they were opened. */
    std::vector<std::string> connected() const;

private:
    struct Connection {
        std::string port;
        std::unique_ptr<MidiClient> client;
    };
    struct Pending {
        std::size_t port = 0;  // index into pending_ports_
        std::array<std::uint8_t, 3> bytes {};
    };

    MidiClient* connection_for(const std::string& port);
    std::unique_ptr<MidiClient> open_connection(const std::string& port);

    MidiSystem system_;
    std::vector<Connection> connections_;
    std::vector<std::string> failed_;
    std::vector<std::string> pending_ports_;
    std::vector<Pending> pending_;
};

} // namespace orvella::midi
