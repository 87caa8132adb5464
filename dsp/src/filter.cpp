/*
 * Filters stereo audio in place with a state-variable filter whose cutoff is moved by an envelope
 * follower and a low-frequency oscillator. set_param only stores a value; process reads the
 * parameters once at its start, so a change takes effect at the next call. Each frame first
 * updates the envelope, the gliding cutoff and the phase, which both channels share, and then each
 * channel works out its own modulated cutoff, drive, filter stages and mix. prepare must set the
 * sample rate before process runs at that rate.
 */
#include <orvella/dsp/filter.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

using enum Filter::Param;

enum class Shape : std::uint32_t { sine, triangle, saw_up, saw_down, square, random };
enum class Kind : std::uint32_t { low_pass, high_pass, band_pass, notch };

// The filter's own note list, in beats: "1/16" to "2 bars".
constexpr std::array<double, 6> k_note_beats{ 0.25, 0.5, 1.0, 2.0, 4.0, 8.0 };

constexpr float butterworth_damping = 1.4142135f;
constexpr float envelope_octaves = 5.0f;
constexpr float lfo_octaves = 4.0f;

std::uint32_t choice(float value, std::uint32_t last) noexcept {
    return std::min(round_to_u32(static_cast<double>(value)), last);
}

double fraction(double x) noexcept {
    return x - std::floor(x);
}

float coefficient(float ms, float rate) noexcept {
    // One-pole decay factor for a time constant in milliseconds: 1 ms at 48 kHz gives about 0.979.
    // Zero or less gives 0, which makes the envelope jump straight to its target.
    return ms > 0.0f ? std::exp(-1.0f / (ms * 0.001f * rate)) : 0.0f;
}

/** One trapezoidal state-variable stage; returns the output of `kind`. */
inline float run_stage(Filter::Stage& st, float u, float g, float k, Kind kind) noexcept {
    // Solves the feedback loop within the current sample, so u reaches the output without an extra
    // delay. s1 and s2 are the integrator memories and must be updated after t1 and t2 are found
    // from their old values.
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float t3 = u - st.s2;
    const float t1 = a1 * st.s1 + a2 * t3;
    const float t2 = st.s2 + a2 * st.s1 + a3 * t3;
    st.s1 = 2.0f * t1 - st.s1;
    st.s2 = 2.0f * t2 - st.s2;
    switch (kind) {
    case Kind::low_pass:
        return t2;
    case Kind::high_pass:
        return u - k * t1 - t2;
    case Kind::band_pass:
        // Scaling by k holds the gain at the cutoff to 1 at any resonance.
        return k * t1;
    case Kind::notch:
        return u - k * t1;
    }
    return t2;
}

} // namespace

Filter::Filter() {
    // Param values index params_ directly, so the descriptor must list its parameters in the same
    // order as that enum.
    const auto& params = find_descriptor("filter")->params;
    for (std::size_t i = 0; i < param_count; ++i) {
        params_[i] = params[i].default_value;
    }
    cutoff_ = params_[cutoff];
    cutoff_meter_ = params_[cutoff];
}

void Filter::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    (void)max_block_frames;
    rate_ = static_cast<float>(sample_rate_hz);
    cutoff_ = params_[cutoff];
    reset();
}

void Filter::set_param(std::size_t index, float value) noexcept {
    if (index < param_count) {
        params_[index] = value;
    }
}

// Clears the envelope and filter memories only. The oscillator phase, the held random values and
// the gliding cutoff carry on; prepare is what snaps the cutoff to its target.
void Filter::reset() noexcept {
    envelope_ = 0.0f;
    stages_ = {};
}

void Filter::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    const float r = rate_;
    const auto kind = static_cast<Kind>(choice(params_[type], 3));
    const auto shape = static_cast<Shape>(choice(params_[lfo_shape], 5));
    // Synced rate is beats per second over the note's beats: 120 beats per minute with a half-beat
    // note gives 4 Hz.
    const double lfo_hz = params_[sync] >= 0.5f ? std::max(tempo_, 1.0) / 60.0 /
                                                      k_note_beats[choice(params_[note], 5)]
                                                : static_cast<double>(params_[lfo_rate]);
    const double step = lfo_hz / static_cast<double>(r);
    // Damping runs from 2 at no resonance to 0.05 at 100, so it stays above zero and the stage
    // does not oscillate by itself.
    const float k = 2.0f - 1.95f * params_[resonance] / 100.0f;
    const float dg = std::pow(10.0f, params_[drive] / 20.0f);
    const bool driven = dg > 1.0f;
    const float drive_root = std::sqrt(dg);
    const float wet = params_[mix] / 100.0f;
    const float out_gain = std::pow(10.0f, params_[output] / 20.0f);
    const double offset = static_cast<double>(params_[lfo_phase] / 360.0f);
    const float ca = coefficient(params_[env_attack], r);
    const float cr = coefficient(params_[env_release], r);
    const float cs = std::exp(-1.0f / (0.01f * r));
    const float fmax = 0.45f * r;
    const float target = params_[cutoff];
    const float depth_octaves = params_[lfo_depth] / 100.0f * lfo_octaves;
    const float env_amount = params_[envelope] / 100.0f * envelope_octaves;
    const bool steep = params_[slope] >= 0.5f;
    const float pi = std::numbers::pi_v<float>;
    const std::array<std::span<float>, 2> io{ left, right };

    for (std::size_t i = 0; i < n; ++i) {
        const float p = std::max(std::fabs(left[i]), std::fabs(right[i]));
        envelope_ = p + (envelope_ - p) * (envelope_ < p ? ca : cr);
        // Glides by ratio, so the cutoff moves evenly in pitch with a 10 ms time constant: 1000 Hz
        // heading for 4000 Hz reaches about 2400 after 10 ms. Both values must be above zero for
        // the ratio to work.
        cutoff_ = target * std::pow(cutoff_ / target, cs);
        const double old_phase = phase_;
        phase_ = fraction(old_phase + step);
        const float e = std::min(4.0f * envelope_, 1.0f) * env_amount;

        for (std::size_t c = 0; c < 2; ++c) {
            const double shift = static_cast<double>(c) * offset;
            const double q_exact = fraction(phase_ + shift);
            const auto q = static_cast<float>(q_exact);
            // A phase lower than the one before means this channel's cycle has wrapped, and only
            // then is a new random value drawn. The generator must never hold zero, because these
            // shifts would keep it there.
            if (fraction(old_phase + shift) > q_exact) {
                random_ ^= random_ << 13;
                random_ ^= random_ >> 17;
                random_ ^= random_ << 5;
                random_hold_[c] = static_cast<float>(
                    static_cast<double>(random_) * (1.0 / 4294967296.0) * 2.0 - 1.0);
            }
            float v = 0.0f;
            switch (shape) {
            case Shape::sine:
                v = std::sin(2.0f * pi * q);
                break;
            case Shape::triangle:
                v = 1.0f - 4.0f * std::fabs(q - 0.5f);
                break;
            case Shape::saw_up:
                v = 2.0f * q - 1.0f;
                break;
            case Shape::saw_down:
                v = 1.0f - 2.0f * q;
                break;
            case Shape::square:
                v = q < 0.5f ? 1.0f : -1.0f;
                break;
            case Shape::random:
                v = random_hold_[c];
                break;
            }
            const float fc = std::clamp(std::exp2(v * depth_octaves + e) * cutoff_, 20.0f, fmax);
            if (c == 0) {
                cutoff_meter_ = fc;
            }
            const float g = std::tan(pi * fc / r);
            const float dry = io[c][i];
            // Dividing by the root of the drive gain splits the boost: 12 dB of drive lifts quiet
            // signals by about 6 dB and holds peaks near 0.5.
            const float x = driven ? std::tanh(dry * dg) / drive_root : dry;
            auto& st = stages_[c];
            // The steep slope runs two stages in series. The first has fixed Butterworth damping
            // and only the second follows the resonance setting, so the peak is not applied twice.
            const float y =
                steep ? run_stage(st[1], run_stage(st[0], x, g, butterworth_damping, kind), g, k,
                                  kind)
                      : run_stage(st[0], x, g, k, kind);
            io[c][i] = (y * wet + dry * (1.0f - wet)) * out_gain;
        }
    }
}

void Filter::read_meters(std::span<float> out) const noexcept {
    if (!out.empty()) {
        out[0] = cutoff_meter_;
    }
}

} // namespace orvella::dsp
