/*
 * Fits a stereo signal to however many buffers a plug-in has, in both directions; without buffers
 * or frames nothing is written.
 */
#include "orvella/plugins/plugin_instance.hpp"

#include <algorithm>

namespace orvella::plugins {

void fill_plugin_inputs(std::span<float* const> inputs, const float* left, const float* right,
                        std::size_t frames) noexcept {
    if (inputs.empty() || frames == 0)
        return;
    if (inputs.size() == 1) {
        // The mean of both sides: 1.0 and 0.5 give 0.75.
        float* mono = inputs[0];
        for (std::size_t i = 0; i < frames; ++i)
            mono[i] = (left[i] + right[i]) * 0.5f;
        return;
    }
    std::copy_n(left, frames, inputs[0]);
    // Buffers past the second get the right side too.
    for (std::size_t b = 1; b < inputs.size(); ++b)
        std::copy_n(right, frames, inputs[b]);
}

void copy_plugin_outputs(std::span<const float* const> outputs, float* left, float* right,
                         std::size_t frames) noexcept {
    if (outputs.empty() || frames == 0)
        return;
    std::copy_n(outputs[0], frames, left);
    // A single output feeds both sides; those past the second are ignored.
    std::copy_n(outputs.size() == 1 ? outputs[0] : outputs[1], frames, right);
}

} // namespace orvella::plugins
