#pragma once
/** Sequencer ports: the port lists the interface offers for track inputs and
    outputs, the test whether live MIDI exists at all, and the small port
    layer through which everything here reaches the sequencer.

    The port layer does five things: open a client with a name on the input
    or output side, list the ports on the other side with their display
    names, connect a client to one of them through a named port of its own,
    send one short message, and listen to one port on a handler thread. `alsa_port_layer` builds it on the ALSA
    sequencer; tests put a fake behind the same interface.

    Display names are "{client}:{port} {client number}:{port number}" (port
    0 "MIDI 1" of client 24 "Synth" is "Synth:MIDI 1 24:0"); stored track
    outputs and `MidiOut` compare these texts byte for byte. Every client the
    program opens is named "Orvella", and ports whose names begin with
    "Orvella:" are never listed.

    [ ] MIDI clock  [ ] system exclusive output  [x] port lists  [x] output  [x] input
    Listing opens and closes its own client on the calling thread.  [any] */

#include "orvella/core/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::midi {

inline constexpr std::string_view k_client_name = "Orvella";
inline constexpr std::string_view k_output_port_name = "Orvella output";
inline constexpr std::string_view k_input_port_name = "Orvella input";

/** Called on an input handler thread with the bytes of one message. */
using MidiInputCallback = std::function<void(std::span<const std::uint8_t>)>;

/** Which side of the sequencer a client stands on: an input client reads
    from source ports, an output client writes to destination ports. */
enum class PortSide : std::uint8_t { Input, Output };

/** One open sequencer client. Closing it closes its connection.  [one thread] */
class MidiClient {
public:
    virtual ~MidiClient() = default;

    /** The display names of the ports this client can connect to, in the
        sequencer's order; nothing where a port's name could not be read. */
    virtual std::vector<std::optional<std::string>> ports() = 0;

    /** Creates the client's own port `own_port` and subscribes it to port
        number `index` of the last `ports` listing. False on any refusal. */
    virtual bool connect(std::size_t index, std::string_view own_port) = 0;

    /** Sends one short message through the connection; the outcome is not
        reported. */
    virtual void send(std::span<const std::uint8_t> message) = 0;

    /** Creates the client's own input port `own_port`, subscribes it to
        port number `index` of the last `ports` listing and starts a handler
        thread that calls `deliver` with the bytes of each message arriving
        there, until the client closes. The error names the step that
        failed: "invalid port", "could not create communication pipe for
        ALSA handler", "could not create ALSA input port", "could not create
        ALSA input subscription" or "could not start ALSA input handler
        thread". A client that cannot listen says it has no input port. */
    virtual Status<> listen(std::size_t index, std::string_view own_port, MidiInputCallback deliver) {
        (void)index;
        (void)own_port;
        (void)deliver;
        return fail("could not create ALSA input port");
    }
};

class MidiPortLayer {
public:
    virtual ~MidiPortLayer() = default;
    /** A new client named `name`, or nothing when the sequencer refuses.  [any] */
    virtual std::unique_ptr<MidiClient> open_client(std::string_view name, PortSide side) = 0;
};

/** The sequencer as the program sees it: the device whose presence says
    that live MIDI exists, and the layer that talks to it. */
struct MidiSystem {
    std::filesystem::path device = "/dev/snd/seq";
    std::shared_ptr<MidiPortLayer> ports;
};

/** The port layer over the ALSA sequencer.  [any] */
std::shared_ptr<MidiPortLayer> alsa_port_layer();

/** "/dev/snd/seq" with the ALSA layer.  [any] */
MidiSystem alsa_midi_system();

/** "{client}:{port} {client_number}:{port_number}".  [any] */
std::string port_display_name(std::string_view client, std::string_view port, int client_number,
                              int port_number);

/** True when the system's device exists; opens nothing.  [any] */
bool midi_available(const MidiSystem& system);
bool midi_available();

/** Display names of the source ports (for track inputs), in the sequencer's
    order, without the program's own. Never fails: problems give an empty or
    shorter list.  [any] */
std::vector<std::string> midi_input_ports(const MidiSystem& system);
std::vector<std::string> midi_input_ports();

/** Display names of the destination ports (for track outputs), as above.  [any] */
std::vector<std::string> midi_output_ports(const MidiSystem& system);
std::vector<std::string> midi_output_ports();

/** Bytes of the message in a queue word: 2 for program change and channel
    pressure (status & 0xE0 == 0xC0), else 3.  [any] */
constexpr std::size_t midi_message_length(std::uint8_t status) noexcept {
    return (status & 0xE0) == 0xC0 ? 2 : 3;
}

} // namespace orvella::midi
