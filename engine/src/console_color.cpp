#include "orvella/engine/console_color.hpp"

#include <cmath>
#include <cstddef>

namespace orvella::engine {

void ConsoleColor::prepare(std::uint32_t sample_rate) noexcept {
    rate = static_cast<float>(sample_rate);
    smoothing_slow = 1.0f - std::exp(-50.0f / rate);
    smoothing_fast = 1.0f - std::exp(-3000.0f * 3.14159265f / rate);
    drive = 0.0f;
    configured = false;
    active = false;
    reset();
}

void ConsoleColor::configure(std::uint32_t m, bool first, bool second, std::uint32_t, std::uint64_t v,
                             float a) noexcept {
    if (!configured || m != model || first != first_switch || second != second_switch || v != value) {
        model = m;
        first_switch = first;
        second_switch = second;
        value = v;
        configured = true;
    }
    amount = a;
    active = model >= 1 && model <= 4 && amount > 0.0f;
    drive = active ? amount * 0.05f * static_cast<float>(model) : 0.0f;
}

void ConsoleColor::process(float* left, float* right, std::size_t frames) noexcept {
    if (!active)
        return;
    float* channels[2] = { left, right };
    for (int c = 0; c < 2; ++c) {
        float z = memory[c];
        float* x = channels[c];
        for (std::size_t i = 0; i < frames; ++i) {
            const float in = x[i];
            const float shaped = in - drive * in * in * in / 3.0f;
            z += smoothing_fast * (shaped - z);
            x[i] = z;
        }
        memory[c] = z;
    }
}

void ConsoleColor::reset() noexcept {
    memory[0] = 0.0f;
    memory[1] = 0.0f;
}

} // namespace orvella::engine
