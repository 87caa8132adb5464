/*
 * Wraps the dsp colour stage for one stereo pair: configure caches whether the stage is on, and
 * process skips the buffers while that cached flag is false.
 */
#include "orvella/engine/console_color.hpp"

#include <span>

namespace orvella::engine {

void ConsoleColor::prepare(std::uint32_t sample_rate) noexcept {
    // A rebuilt stage starts inactive, so configure has to follow prepare before process does
    // anything.
    model = 0;
    first_switch = second_switch = false;
    value = 0;
    active = false;
    colour = dsp::ConsoleColor(static_cast<double>(sample_rate));
}

void ConsoleColor::configure(std::uint32_t m, bool first, bool second, std::uint32_t,
                             std::uint64_t v, float amount) noexcept {
    model = m;
    first_switch = first;
    second_switch = second;
    value = v;
    colour.configure(m, first, second, v, amount);
    active = colour.is_on();
}

void ConsoleColor::process(float* left, float* right, std::size_t frames) noexcept {
    if (active) {
        colour.process(std::span(left, frames), std::span(right, frames));
    }
}

void ConsoleColor::reset() noexcept {
    colour.reset();
}

} // namespace orvella::engine
