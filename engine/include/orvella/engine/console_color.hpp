#pragma once
/** The console colour stage of a channel strip, as the strip input node
    drives it: configure per block, process a stereo block in place, reset.

    Stand-in until the effect processors' ConsoleColor is merged: the four
    coloured models are a gentle odd-order saturation with a little memory
    (so a reset and a crossfade are real work); model 0 or an amount of 0 or
    less is inactive and passes audio untouched.  [audio] */

#include <cstdint>

namespace orvella::engine {

struct ConsoleColor {
    float rate = 48000.0f;
    float smoothing_slow = 0.0f;
    float smoothing_fast = 0.0f;
    std::uint32_t model = 0;
    bool first_switch = false;
    bool second_switch = false;
    std::uint64_t value = 0;
    float amount = 0.0f;
    float drive = 0.0f;
    bool configured = false;
    bool active = false;
    float memory[2] = { 0.0f, 0.0f };

    /** Sets the rate, unity gains and cleared memories; unconfigured and
        inactive until the next `configure`.  [ui] */
    void prepare(std::uint32_t sample_rate) noexcept;
    /** Rebuilds the settings when model, switches or value differ from those
        held, otherwise updates only the amount.  [audio] */
    void configure(std::uint32_t model, bool first, bool second, std::uint32_t channels,
                   std::uint64_t value, float amount) noexcept;
    void process(float* left, float* right, std::size_t frames) noexcept;
    void reset() noexcept;
};

} // namespace orvella::engine
