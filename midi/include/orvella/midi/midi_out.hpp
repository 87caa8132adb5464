#pragma once
/** MidiOut: the background sender that writes the MIDI of tracks to the
    sequencer ports chosen as their outputs.

    The owner (the application frame) hands over the list of routes, each a
    port display name and the queue of a track's "MIDI out" node, whenever
    that list changes. The thread "midi-out" polls every millisecond: it
    takes the new words of every route under the route lock, then, outside
    the lock, sends each through a connection of its own to the named port,
    opening the connection at the first message. A name that cannot be
    reached is marked failed and its messages are dropped (still taken out of
    their queue) until the next `set_routes`, which makes the next message try
    again. A connection stays open while any route names its port.

    The position bits of the words are not used for timing: live MIDI output
    is as exact as the polling interval and the sequencer allow.  [ui] owner */

#include "orvella/midi/midi_ports.hpp"
#include "orvella/midi/midi_queue.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvella::midi {

struct MidiRoute {
    /** Display name of the destination, as `midi_output_ports` gives it. */
    std::string port;
    SharedMidiQueue queue;
    /** The reader's count; set to the queue's `written()` when the route is
        built so that nothing older is sent. */
    std::uint64_t read = 0;
};

/** The routes shared by the owner and the thread, behind one lock. */
struct MidiOutState {
    std::mutex lock;
    std::vector<MidiRoute> routes;
    bool changed = false;
};

class MidiOut {
public:
    /** Starts the sender over the ALSA sequencer. When the thread cannot be
        started the object still works as a sink that sends nothing.  [ui] */
    static MidiOut start();
    /** The same over another port system (tests use a fake).  [ui] */
    static MidiOut start(MidiSystem system);

    MidiOut(MidiOut&&) noexcept = default;
    MidiOut& operator=(MidiOut&&) noexcept;
    /** Stops the thread and waits for it; its connections close with it.  [ui] */
    ~MidiOut();

    /** Replaces every route. Sends nothing itself; waits at most for the
        thread's short hold of the route lock.  [ui] */
    void set_routes(std::vector<MidiRoute> routes);

    /** True while the sender thread exists.  [any] */
    bool running() const noexcept { return thread_.joinable(); }

private:
    MidiOut() = default;
    void stop_and_join() noexcept;

    std::shared_ptr<MidiOutState> state_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::thread thread_;
};

} // namespace orvella::midi
