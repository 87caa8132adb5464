/*
 * Runs the thread that sends routed MIDI. The thread lets a MidiSender do one round about every
 * millisecond on a state shared under a lock, and set_routes() swaps new routes into that state.
 * Stopping raises an atomic flag and joins.
 */
#include "orvella/midi/midi_out.hpp"

#include "midi_sender.hpp"

#include "orvella/core/log.hpp"

#include <chrono>
#include <utility>

namespace orvella::midi {

MidiOut MidiOut::start() { return start(alsa_midi_system()); }

MidiOut MidiOut::start(MidiSystem system) {
    MidiOut out;
    out.state_ = std::make_shared<MidiOutState>();
    out.stop_ = std::make_shared<std::atomic<bool>>(false);
    try {
        // The thread holds its own shared pointers instead of the MidiOut's address, so the
        // MidiOut can be moved while it runs.
        out.thread_ = std::thread([state = out.state_, stop = out.stop_, system = std::move(system)]() mutable {
            log::set_current_thread_name("midi-out");
            MidiSender sender(std::move(system));
            while (!stop->load(std::memory_order_acquire)) {
                sender.round(*state);
                // sleep_for resumes after a signal with the time still left.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    } catch (const std::system_error&) {
        // Without a thread nothing is sent; routes are still accepted.
    }
    return out;
}

MidiOut& MidiOut::operator=(MidiOut&& other) noexcept {
    if (this != &other) {
        // Assigning to a std::thread that is still joinable ends the program, so the old one is
        // joined first.
        stop_and_join();
        state_ = std::move(other.state_);
        stop_ = std::move(other.stop_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

MidiOut::~MidiOut() { stop_and_join(); }

void MidiOut::stop_and_join() noexcept {
    if (stop_)
        stop_->store(true, std::memory_order_release);
    if (thread_.joinable())
        thread_.join();
}

void MidiOut::set_routes(std::vector<MidiRoute> routes) {
    if (!state_)
        return;
    // Declared outside the locked block so that the old routes are destroyed after the lock is
    // released.
    std::vector<MidiRoute> old;
    {
        std::lock_guard guard(state_->lock);
        old = std::exchange(state_->routes, std::move(routes));
        state_->changed = true;
    }
}

} // namespace orvella::midi
