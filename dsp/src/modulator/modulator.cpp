/*
 * Applies one of five effects (tremolo, auto-pan, step gating, vibrato or ring modulation) to
 * stereo audio. A phase accumulator drives the first four, and each wrap draws new random values
 * and moves the step pattern on; the ring carrier keeps a phase of its own. Settings are read once
 * per block, while phases, smoothed gains and delay lines persist until reset. The delay lines are
 * sized for the sample rate, so prepare must precede process when the rate changes.
 */
#include <orvella/dsp/modulator.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

// One value for each parameter, in the order of Param; a reordered enum needs the same change
// here.
constexpr std::array<float, Modulator::param_count> k_defaults{
    0, 1, 5, 4, 60, 0, 0, 15, 2, 60, 220, 100, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 0,
};

// The modulator's own note list, in beats: up to four bars, no half-note
// triplet or dotted half.
constexpr std::array<double, 14> k_note_beats{
    0.125, 1.0 / 6, 0.25, 0.375, 1.0 / 3, 0.5, 0.75, 2.0 / 3, 1, 1.5, 2, 4, 8, 16,
};
constexpr std::array<std::uint32_t, 3> k_step_counts{ 4, 8, 16 };

std::uint32_t choice(float value, std::uint32_t last) noexcept {
    // Rounds and then caps the value, so the result can index a table whose final index is last.
    return std::min(round_to_u32(static_cast<double>(value)), last);
}

std::uint32_t xorshift(std::uint32_t s) noexcept {
    // Zero maps to zero, so the state must start nonzero; a nonzero state never reaches zero.
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

float unit_from(std::uint32_t x) noexcept {
    // Maps the full 32-bit range onto -1 to 1; 2147483648 becomes 0.
    return static_cast<float>(static_cast<double>(x) * (1.0 / 4294967296.0) * 2.0 - 1.0);
}

} // namespace

Modulator::Modulator() : params_(k_defaults) {
    resize();
}

void Modulator::resize() {
    // About 6 ms plus a margin: 272 slots at 44.1 kHz. The longest vibrato delay is 4.5 ms at full
    // depth, or about 198 samples there.
    const auto slots =
        static_cast<std::size_t>(std::trunc(0.006 * static_cast<double>(sample_rate_))) + 8;
    left_.allocate(slots);
    right_.allocate(slots);
}

void Modulator::prepare(std::uint32_t sample_rate_hz, std::size_t) {
    sample_rate_ = static_cast<float>(sample_rate_hz);
    resize();
    reset();
}

void Modulator::set_param(std::size_t index, float value) noexcept {
    if (index < param_count) {
        params_[index] = value;
    }
}

Modulator::Mode Modulator::current_mode() const noexcept {
    return static_cast<Mode>(choice(params_[mode], 4));
}

void Modulator::reset() noexcept {
    phase_ = 0.0f;
    step_ = 0;
    // In auto-pan the smoothed value is a position with 0 as centre, in the other modes a gain
    // with 1 as unity. Starting at rest avoids a fade after the reset.
    const float rest = current_mode() == Mode::auto_pan ? 0.0f : 1.0f;
    smoothed_ = { rest, rest };
    carrier_phase_ = 0.0f;
    left_.clear();
    right_.clear();
}

double Modulator::cycle_seconds() const noexcept {
    if (params_[sync] >= 0.5f) {
        // Choice 8 is one beat, so 120 BPM gives 0.5 s. The lower limits on tempo and rate prevent
        // a division by zero, and a free-running cycle lasts at most 100 s.
        return k_note_beats[choice(params_[note], 13)] * 60.0 / std::max(tempo_, 1.0);
    }
    return 1.0 / std::max(static_cast<double>(params_[rate]), 0.01);
}

void Modulator::draw_random() noexcept {
    const std::uint32_t a = xorshift(random_state_);
    const std::uint32_t b = xorshift(a);
    // Two successive outputs give left and right different values, and the second becomes the seed
    // for the next draw.
    random_state_ = b;
    random_ = { unit_from(a), unit_from(b) };
}

void Modulator::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t frames = std::min(left.size(), right.size());
    const float r = sample_rate_;
    const Mode mdl = current_mode();
    // A cycle lasts at least one sample, so the increment never exceeds 1 and a single subtraction
    // is enough to wrap the phase.
    const auto increment = static_cast<float>(1.0 / std::max(cycle_seconds() * r, 1.0));
    const std::uint32_t n = k_step_counts[choice(params_[steps], 2)];
    std::array<bool, 16> pattern{};
    for (std::size_t i = 0; i < 16; ++i) {
        pattern[i] = params_[step_1 + i] >= 0.5f;
    }
    // A shape value beyond the list reads as the sine.
    const double shape_value = round_half_away(static_cast<double>(params_[shape]));
    const Shape wave = shape_value > 5.0 || !(shape_value > 0.0)
                           ? Shape::sine
                           : static_cast<Shape>(static_cast<std::uint32_t>(shape_value));
    // The setting spans 0.3 to 30.3 ms. The added 0.3 keeps the divisor above zero and still
    // rounds off square and gate edges at the lowest setting.
    const float c =
        1.0f - std::exp(-1.0f / ((params_[smooth] / 100.0f * 30.0f + 0.3f) * 0.001f * r));
    const float d = params_[depth] / 100.0f;
    const float offset = params_[phase] / 360.0f;
    const float gate_length = params_[gate] / 100.0f;
    const float carrier_increment = params_[freq] / r;
    // 2 ms in samples, the unit of the vibrato delay: 96 at 48 kHz.
    const float v = 0.002f * r;
    const float wet_share = params_[mix] / 100.0f;
    const float gain = std::pow(10.0f, params_[output] / 20.0f);
    const auto ring_top = static_cast<float>(left_.size() - 1);

    const auto lfo = [&](float p, std::size_t side) noexcept {
        switch (wave) {
        case Shape::triangle:
            return 1.0f - 4.0f * std::fabs(p - 0.5f);
        case Shape::saw_up:
            return 2.0f * p - 1.0f;
        case Shape::saw_down:
            return 1.0f - 2.0f * p;
        case Shape::square:
            return p < 0.5f ? 1.0f : -1.0f;
        case Shape::random:
            // The value holds until the main phase wraps, so both sides change together whatever
            // the phase offset.
            return random_[side];
        default:
            return std::sin(two_pi * p);
        }
    };

    for (std::size_t f = 0; f < frames; ++f) {
        phase_ += increment;
        if (phase_ >= 1.0f) {
            phase_ -= 1.0f;
            draw_random();
            step_ = (step_ + 1) % n;
        }
        const float phase_left = phase_;
        const float shifted = phase_ + offset;
        // Subtracting the floor wraps offsets of either sign into one cycle.
        const float phase_right = shifted - std::floor(shifted);
        const float x_l = left[f];
        const float x_r = right[f];
        float w_l = x_l;
        float w_r = x_r;
        switch (mdl) {
        case Mode::tremolo: {
            // Depth only lowers the gain: at 60 % it swings between 0.4 and 1.
            const float t_l = 1.0f - d * (1.0f - lfo(phase_left, 0)) / 2.0f;
            const float t_r = 1.0f - d * (1.0f - lfo(phase_right, 1)) / 2.0f;
            smoothed_[0] += (t_l - smoothed_[0]) * c;
            smoothed_[1] += (t_r - smoothed_[1]) * c;
            w_l = x_l * smoothed_[0];
            w_r = x_r * smoothed_[1];
            break;
        }
        case Mode::auto_pan: {
            smoothed_[0] += (d * lfo(phase_left, 0) - smoothed_[0]) * c;
            // The position -1 to 1 becomes an angle from 0 to a quarter turn. At the centre cosine
            // and sine are equal, and the factor of root 2 brings both gains to 1; at +1 the left
            // is silent and the right is at 1.41.
            const float angle = (smoothed_[0] + 1.0f) * (std::numbers::pi_v<float> / 4.0f);
            w_l = x_l * std::cos(angle) * std::numbers::sqrt2_v<float>;
            w_r = x_r * std::sin(angle) * std::numbers::sqrt2_v<float>;
            break;
        }
        case Mode::cutter: {
            // A step is open only for the first part of its cycle, set by the gate length;
            // otherwise the gain heads for 1 - d. Both channels share one gain.
            const float target = pattern[step_ % 16] && phase_ < gate_length ? 1.0f : 1.0f - d;
            smoothed_[0] += (target - smoothed_[0]) * c;
            w_l = x_l * smoothed_[0];
            w_r = x_r * smoothed_[0];
            break;
        }
        case Mode::vibrato: {
            // The input is written before the read. At full depth the delay swings between 0.25
            // and 2.25 times v, 24 to 216 samples at 48 kHz, and its movement bends the pitch.
            left_.write(x_l);
            right_.write(x_r);
            w_l = left_.read(std::clamp((d * lfo(phase_left, 0) + 1.25f) * v, 1.0f, ring_top));
            w_r = right_.read(std::clamp((d * lfo(phase_right, 1) + 1.25f) * v, 1.0f, ring_top));
            break;
        }
        case Mode::ring: {
            const float next = carrier_phase_ + carrier_increment;
            carrier_phase_ = next - std::floor(next);
            // Depth blends plain signal and carrier product: 0 gives a factor of 1, 100 % the
            // carrier alone.
            const float k = std::sin(two_pi * carrier_phase_) * d + (1.0f - d);
            w_l = x_l * k;
            w_r = x_r * k;
            break;
        }
        }
        // At 0 % mix the effect term vanishes and only the output gain remains.
        left[f] = ((w_l - x_l) * wet_share + x_l) * gain;
        right[f] = ((w_r - x_r) * wet_share + x_r) * gain;
    }
    // The meters show the state after the last sample of the block.
    meters_ = { smoothed_[0], static_cast<float>(step_), phase_ };
}

void Modulator::read_meters(std::span<float> out) const noexcept {
    const std::size_t n = std::min(out.size(), meter_count);
    std::copy_n(meters_.begin(), n, out.begin());
}

} // namespace orvella::dsp
