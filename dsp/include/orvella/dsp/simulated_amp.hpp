#pragma once
/** SimulatedAmp: plays a catalogue amp from its circuit. Temporary seam
    until the simulated amps land: configuring remembers the model and the
    signal passes through unchanged.  */

#include <cstddef>
#include <span>

namespace orvella::dsp {

struct SimulatedAmp {
    bool configured = false;
    std::size_t model = 0;

    void configure(std::size_t model_index, float, float, float, float, float, double) noexcept {
        if (model_index > 12) return;
        configured = true;
        model = model_index;
    }
    void process(std::span<float>) noexcept {}
    void reset() noexcept {}
};

} // namespace orvella::dsp
