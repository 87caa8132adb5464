#pragma once
/** The console colour stage of a channel strip, as the strip input node
    drives it: configure per block, process a stereo block in place, reset.

    Holds the settings the node compares (model, the two switches, the
    console value) and runs the effect processors' console colour: the first
    switch selects the bus variant, the second turns noise (hiss, hum and,
    on buses, crosstalk) on, and the console value seeds the per-channel
    component tolerances and noise. Model 0 or an amount of 0 or less is
    inactive and passes audio untouched.  [audio] */

#include <orvella/dsp/console_color.hpp>

#include <cstddef>
#include <cstdint>

namespace orvella::engine {

struct ConsoleColor {
    std::uint32_t model = 0;
    bool first_switch = false;
    bool second_switch = false;
    std::uint64_t value = 0;
    bool active = false;
    dsp::ConsoleColor colour;

    /** A fresh stage for the rate: inactive until the next `configure`,
        which then rebuilds it whole.  [ui] */
    void prepare(std::uint32_t sample_rate) noexcept;
    /** Rebuilds the settings when model, switches or value differ from those
        held, otherwise updates only the amount.  [audio] */
    void configure(std::uint32_t model, bool first, bool second, std::uint32_t channels,
                   std::uint64_t value, float amount) noexcept;
    void process(float* left, float* right, std::size_t frames) noexcept;
    /** Clears the colour's memories; the settings stay.  [audio] */
    void reset() noexcept;
};

} // namespace orvella::engine
