/*
 * Darkens and roughens a reverb's input and its wet signal according to a mode, with the clean
 * mode leaving both untouched. set_mode turns the mode and rate into one filter design and a few
 * per-frame constants, which both process methods then read. That design serves six separate
 * filter states: 0 and 1 for the input, 2 and 3 for the wet signal before the hold, 4 and 5 after
 * it.
 */
#include <orvella/dsp/reverb_engines.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

constexpr std::array<double, 3> k_cutoff_hz{ 20000.0, 11000.0, 7000.0 };
// Each of the three tables is indexed by mode. The zeros for mode 0 are not used in the hold,
// where a zero step would divide by zero, because process_wet returns first.
constexpr std::array<float, 3> k_hold_hz{ 0.0f, 32000.0f, 20000.0f };
constexpr std::array<float, 3> k_step{ 0.0f, 2.0f / 4096.0f, 2.0f / 2048.0f };
constexpr std::uint32_t k_seed = 0x2545F491u;

/** Two steps of one linear congruential generator, each as a value in
    [-1, 1); the state moves on by both. */
std::array<float, 2> noise_pair(std::uint32_t& state) noexcept {
    const std::uint32_t first = state * 1664525u + 1013904223u;
    // These constants are the step above applied twice, modulo 2^32, so both values come straight
    // from the old state.
    const std::uint32_t second = state * 389569705u + 1196435762u;
    state = second;
    constexpr float scale = 1.0f / 4194304.0f; // 2^-22
    return { static_cast<float>(first >> 9) * scale - 1.0f,
             static_cast<float>(second >> 9) * scale - 1.0f };
}

} // namespace

void ReverbColor::set_mode(std::uint32_t mode, float rate_hz) noexcept {
    mode = std::min<std::uint32_t>(mode, 2);
    rate_ = rate_hz;
    const double rate = static_cast<double>(rate_hz);
    // Keeps the cutoff under half the rate: at 8000 Hz, mode 2 gets 3920 Hz instead of 7000.
    const double f = std::min(0.49 * rate, std::max(1.0, k_cutoff_hz[mode]));
    low_pass_ = Biquad::design(FilterKind::low_pass, f, std::numbers::sqrt2 / 2.0, 0.0, rate);
    // At 48000 Hz mode 2 gives about 0.417, a new held value every 2.4 frames. The cap at 1 lets a
    // single subtraction bring the phase back below 1.
    hold_increment_ = std::min(1.0f, k_hold_hz[mode] / rate_hz);
    step_ = k_step[mode];
    envelope_coefficient_ = 1.0f - std::exp(-1.0f / (0.05f * rate_hz));
    if (mode != mode_) {
        mode_ = static_cast<Mode>(mode);
        reset();
    }
}

void ReverbColor::reset() noexcept {
    states_.fill({});
    held_.fill(0.0f);
    hold_phase_ = 0.0f;
    envelope_ = 0.0f;
    noise_ = k_seed;
}

void ReverbColor::process_input(std::span<float> left, std::span<float> right) noexcept {
    if (mode_ == clean) {
        return;
    }
    const bool saturate = mode_ == vintage;
    const std::size_t frames = std::min(left.size(), right.size());
    std::array<float*, 2> channels{ left.data(), right.data() };
    for (std::size_t ch = 0; ch < 2; ++ch) {
        auto& state = states_[ch];
        float* x = channels[ch];
        for (std::size_t f = 0; f < frames; ++f) {
            const double y = low_pass_.step(state, static_cast<double>(x[f]));
            const auto y32 = static_cast<float>(y);
            // Slope 1 for quiet samples, with a ceiling near 0.667; an input of 1.0 comes out at
            // about 0.603.
            x[f] = saturate ? std::tanh(1.5f * y32) / 1.5f : y32;
        }
    }
}

void ReverbColor::process_wet(std::span<float> left, std::span<float> right) noexcept {
    if (mode_ == clean) {
        return;
    }
    const bool noisy = mode_ == vintage;
    const std::size_t frames = std::min(left.size(), right.size());
    for (std::size_t f = 0; f < frames; ++f) {
        const auto y_l =
            static_cast<float>(low_pass_.step(states_[2], static_cast<double>(left[f])));
        const auto y_r =
            static_cast<float>(low_pass_.step(states_[3], static_cast<double>(right[f])));
        hold_phase_ += hold_increment_;
        if (hold_phase_ >= 1.0f) {
            hold_phase_ -= 1.0f;
            held_[0] = std::round(y_l / step_) * step_;
            held_[1] = std::round(y_r / step_) * step_;
        }
        float out_l = held_[0];
        float out_r = held_[1];
        if (noisy) {
            // The noise is scaled by the wet level with a 50 ms time constant, so it dies away
            // with the tail.
            envelope_ +=
                ((std::fabs(y_l) + std::fabs(y_r)) / 2.0f - envelope_) * envelope_coefficient_;
            const auto r = noise_pair(noise_);
            out_l += envelope_ * r[0] * 0.025f;
            out_r += envelope_ * r[1] * 0.025f;
        }
        left[f] = static_cast<float>(low_pass_.step(states_[4], static_cast<double>(out_l)));
        right[f] = static_cast<float>(low_pass_.step(states_[5], static_cast<double>(out_r)));
    }
}

} // namespace orvella::dsp
