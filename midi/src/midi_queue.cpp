/*
 * Creates a queue under shared ownership, so each holder keeps it alive.
 */
#include "orvella/midi/midi_queue.hpp"

namespace orvella::midi {

std::shared_ptr<MidiQueue> MidiQueue::create() {
    return std::make_shared<MidiQueue>();
}

} // namespace orvella::midi
