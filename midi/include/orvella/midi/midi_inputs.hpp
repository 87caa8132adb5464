#pragma once
/** Live MIDI input: one listening client per source port of the system that
    the user has not switched off, each delivering the channel messages of
    its port on a handler thread of its own.

    Every connection has its own client named "Orvella" with one input port
    "Orvella input" subscribed to the source. Dropping a connection closes
    it and ends its thread. The program's own ports ("Orvella:...") are
    never listened to.  [ui] owner, callbacks [midi input threads] */

#include "orvella/midi/midi_ports.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvella::midi {

struct MidiInputConnection {
    /** Display name of the source port. */
    std::string port;
    std::unique_ptr<MidiClient> client;
};

/** What one round of connecting made: the connections in port order and
    the refusals, each "{port}: {error}". */
struct MidiInputSet {
    std::vector<MidiInputConnection> connections{};
    std::vector<std::string> errors{};
};

/** Connects `deliver` to every source port of `system` whose display name is
    not exactly one of `disabled` (letter case counts). No sequencer device or
    no client: nothing, and no error. A port gone between counting and
    connecting is skipped silently; a refused one adds "{port}: {error}";
    a connection that fails inside the port layer (it throws) adds "{port}:
    the MIDI system has no room left". The other ports connect still.  [ui] */
MidiInputSet connect_midi_inputs(const MidiSystem& system, const std::vector<std::string>& disabled,
                                 const MidiInputCallback& deliver);

/** The queue word of an incoming message stamped with `position`: channel
    messages only (status 0x80 to 0xEF); the first data byte, or 0, and the
    second, or 0; further bytes ignored. None for an empty message, a system
    message (0xF0 and above) and one that starts with a data byte.  [any] */
std::optional<std::uint64_t> midi_input_word(std::span<const std::uint8_t> message, std::uint64_t position) noexcept;

} // namespace orvella::midi
