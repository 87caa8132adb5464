/*
 * Simulates a guitar amplifier on a mono buffer: preamp stages, tone stack, presence and resonance
 * filters, then a power stage that sags under load. configure turns the knobs and a model into
 * filters and target values, and process runs the chain on four-times oversampled values while
 * gliding the gains towards those targets. A change of model clears the signal memory and jumps to
 * the new values. Configure must have run with a valid model before process has stages to work
 * with. The make-up gain comes from an estimate that follows the same chain with one typical
 * level.
 */
#include <orvella/dsp/simulated_amp.hpp>

#include "tone_sections.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace orvella::dsp {
namespace {

constexpr double k_pi = std::numbers::pi;

// The level estimate's probe: a guitar's typical peak into the first stage.
constexpr float k_probe_level = 0.3f;

// tanh to within a few parts in a million: the curves run five times per
// oversampled value, and the library's tanh costs several times this.
inline float fast_tanh(float x) noexcept {
    const float a = std::fabs(x);
    if (a < 0.0625f) {
        // Taylor series: the first left-out term is below 2e-13 of x here.
        const float x2 = x * x;
        return x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f - x2 * (17.0f / 315.0f))));
    }
    // Equal to tanh by definition. For small a, 1 - e would lose its digits, hence the series
    // above; for large a, e reaches 0 and the result is ±1.
    const float e = std::exp(-2.0f * a);
    return std::copysign((1.0f - e) / (1.0f + e), x);
}

inline float stage_curve(float u) noexcept {
    // Clips unevenly: the positive side levels off at 1, the negative at -0.625. Both sides have
    // slope 1 at zero, so they join without a kink.
    return u >= 0.0f ? fast_tanh(u) : fast_tanh(1.6f * u) / 1.6f;
}

Biquad bright_shelf(double hz, float db, double oversampled_rate) noexcept {
    return tone_sections::high_shelf(hz, static_cast<double>(db), oversampled_rate);
}

} // namespace

ToneStackComponents tone_stack_components(const AmpModel& m) noexcept {
    return { m.r1, m.r2, m.r3, m.r4, m.c1, m.c2, m.c3 };
}

// Returns the polynomials of (b1 s + b2 s² + b3 s³) / (1 + a1 s + a2 s² + a3 s³) for knob
// positions from 0 to 1. With no constant term in the numerator, the stack blocks DC. The bass
// taper gives about 0.18 at half travel and 0.033, not 0, at the bottom.
ToneStackCoefficients tone_stack_coefficients(const ToneStackComponents& p, double t, double m,
                                              double l) noexcept {
    const double r1 = p.r1, r2 = p.r2, r3 = p.r3, r4 = p.r4;
    const double c1 = p.c1, c2 = p.c2, c3 = p.c3;
    // The bass pot is a log taper; treble and middle are linear.
    const double bl = std::exp(3.4 * (l - 1.0));
    const double mm = m * m;
    const double c123 = c1 * c2 * c3;
    ToneStackCoefficients h{};
    h.b1 = t * c1 * r1 + m * c3 * r3 + bl * (c1 * r2 + c2 * r2) + (c1 * r3 + c2 * r3);
    h.b2 = t * (c1 * c2 * r1 * r4 + c1 * c3 * r1 * r4) - mm * (c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3) +
           m * (c1 * c3 * r1 * r3 + c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3) +
           bl * (c1 * c2 * r1 * r2 + c1 * c2 * r2 * r4 + c1 * c3 * r2 * r4) +
           bl * m * (c1 * c3 * r2 * r3 + c2 * c3 * r2 * r3) +
           (c1 * c2 * r1 * r3 + c1 * c2 * r3 * r4 + c1 * c3 * r3 * r4);
    h.b3 = bl * m * (c123 * r1 * r2 * r3 + c123 * r2 * r3 * r4) - mm * (c123 * r1 * r3 * r3 + c123 * r3 * r3 * r4) +
           m * (c123 * r1 * r3 * r3 + c123 * r3 * r3 * r4) + t * c123 * r1 * r3 * r4 -
           t * m * c123 * r1 * r3 * r4 + t * bl * c123 * r1 * r2 * r4;
    h.a1 = (c1 * r1 + c1 * r3 + c2 * r3 + c2 * r4 + c3 * r4) + m * c3 * r3 + bl * (c1 * r2 + c2 * r2);
    h.a2 = m * (c1 * c3 * r1 * r3 - c2 * c3 * r3 * r4 + c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3) +
           bl * m * (c1 * c3 * r2 * r3 + c2 * c3 * r2 * r3) - mm * (c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3) +
           bl * (c1 * c2 * r2 * r4 + c1 * c2 * r1 * r2 + c1 * c3 * r2 * r4 + c2 * c3 * r2 * r4) +
           (c1 * c2 * r1 * r4 + c1 * c3 * r1 * r4 + c1 * c2 * r3 * r4 + c1 * c2 * r1 * r3 + c1 * c3 * r3 * r4 +
            c2 * c3 * r3 * r4);
    h.a3 = bl * m * (c123 * r1 * r2 * r3 + c123 * r2 * r3 * r4) - mm * (c123 * r1 * r3 * r3 + c123 * r3 * r3 * r4) +
           m * (c123 * r3 * r3 * r4 + c123 * r1 * r3 * r3 - c123 * r1 * r3 * r4) + bl * c123 * r1 * r2 * r4 +
           c123 * r1 * r3 * r4;
    return h;
}

double tone_stack_gain(const ToneStackCoefficients& h, double hz) noexcept {
    const std::complex<double> s(0.0, 2.0 * k_pi * hz);
    const auto num = s * (h.b1 + s * (h.b2 + s * h.b3));
    const auto den = 1.0 + s * (h.a1 + s * (h.a2 + s * h.a3));
    return std::abs(num / den);
}

// Discretises the stack as three trapezoidal integrators. Scaling the integrator gain by a2 / a3
// makes the first feedback weight 1, which is why t stands alone in d. h.a2 and h.a3 must not be
// zero.
void DigitalToneStack::design(const ToneStackCoefficients& h, double oversampled_rate) noexcept {
    t = h.a2 / (2.0 * h.a3 * oversampled_rate);
    alpha1 = h.a1 * h.a3 / (h.a2 * h.a2);
    alpha2 = h.a3 * h.a3 / (h.a2 * h.a2 * h.a2);
    beta1 = h.a3 * h.b1 / (h.a2 * h.a2);
    beta2 = h.b2 / h.a2;
    const double beta3 = h.b3 / h.a3;
    // d solves the delay-free feedback loop, so a step needs no division or iteration for it.
    d = 1.0 / (1.0 + t + alpha1 * t * t + alpha2 * t * t * t);
    c = beta3 + beta2 * t + beta1 * t * t;
}

float OnePole::coefficient(double hz, double rate) noexcept {
    // The cap at 0.45 of the rate stays clear of half the rate, where the tangent blows up.
    const auto t = static_cast<float>(std::tan(k_pi * std::min(hz, 0.45 * rate) / rate));
    return t / (1.0f + t);
}

float simulated_stage_curve(float u) noexcept {
    return stage_curve(u);
}

SimulatedAmp::SimulatedAmp() noexcept {
    oversampler.design_short();
}

// Clears filter memory and the sag envelope only; coefficients, targets and gliding gains remain.
void SimulatedAmp::reset() noexcept {
    oversampler.clear();
    input_high_pass.z = 0.0f;
    for (SimulatedStage& s : stages) {
        s.high_pass.z = 0.0f;
        s.low_pass.z = 0.0f;
    }
    tone_stack.s1 = tone_stack.s2 = tone_stack.s3 = 0.0;
    bright_state = {};
    presence_state = {};
    resonance_state = {};
    sag_envelope = 0.0f;
    output_high_pass.z = 0.0f;
    output_low_pass.z = 0.0f;
}

// Knobs run from 0 to 10 and are clamped. An unknown model index leaves everything as it was.
void SimulatedAmp::configure(std::size_t model_index, float gain, float bass, float middle, float treble,
                             float presence_knob, double rate_hz) noexcept {
    if (model_index >= AMP_MODELS.size()) return;
    const AmpModel& amp = AMP_MODELS[model_index];
    const bool model_change = !configured || model != model_index;
    if (model_change) {
        reset();
        configured = true;
        model = model_index;
    }
    // Kept before it is overwritten, to tell below whether the bright shelf must be redesigned.
    const double previous_rate = oversampled_rate;
    oversampled_rate = 4.0 * rate_hz;
    const double f = oversampled_rate;

    const float g = std::clamp(gain / 10.0f, 0.0f, 1.0f);
    const float p = std::clamp(presence_knob / 10.0f, 0.0f, 1.0f);
    stage_count = std::min(amp.stages.size(), max_stages);
    // The gain knob's cut in decibels follows a curve: fully up cuts nothing, fully down the whole
    // range, and halfway about a third of it.
    const float drive_level = std::pow(10.0f, -amp.gain_range_db * std::pow(1.0f - g, 1.6f) / 20.0f);
    for (std::size_t i = 0; i < stage_count; ++i) {
        const PreampStage& spec = amp.stages[i];
        SimulatedStage& s = stages[i];
        // Only the second stage follows the gain knob; the others keep their fixed gain.
        s.target_gain = std::pow(10.0f, spec.gain_db / 20.0f) * (i == 1 ? drive_level : 1.0f);
        s.bias = spec.bias;
        // The stage's output at rest, subtracted in process so that the bias adds no offset to
        // silence.
        s.bias_curve = simulated_stage_curve(spec.bias);
        s.high_pass.k = OnePole::coefficient(spec.highpass_hz, f);
        s.low_pass.k = OnePole::coefficient(spec.lowpass_hz, f);
    }
    input_high_pass.k = OnePole::coefficient(30.0, f);

    tone_stack_position = amp.tone_stack_position;
    const auto analog = tone_stack_coefficients(tone_stack_components(amp), std::clamp(treble / 10.0f, 0.0f, 1.0f),
                                                std::clamp(middle / 10.0f, 0.0f, 1.0f),
                                                std::clamp(bass / 10.0f, 0.0f, 1.0f));
    tone_stack.design(analog, f);

    // The bright boost shrinks as gain rises, from the full amount to 40 percent of it.
    bright_target_db = (1.0f - 0.6f * g) * amp.bright_db;
    bright_hz = std::min(0.49 * f, 2500.0);
    if (model_change) {
        bright_db = bright_target_db;
        bright = bright_shelf(bright_hz, bright_db, f);
    } else if (f != previous_rate) {
        // The glide only redesigns while it moves: a new rate needs the
        // shelf at its present gain now, or it stays tuned to the old one.
        bright = bright_shelf(bright_hz, bright_db, f);
    }
    // The shelf glides once per 8 input frames, hence the 8, for a time constant of 10 ms.
    bright_glide = std::exp(-8.0f / (0.01f * static_cast<float>(rate_hz)));

    const double depth = amp.feedback_depth;
    // Flat at knob 5. The reach grows with feedback depth: ±2 dB at depth 0, ±8 dB at depth 1.
    presence = tone_sections::high_shelf(std::min(0.49 * f, 3500.0),
                                         (2.0 * p - 1.0) * 8.0 * (0.25 + 0.75 * depth), f);
    resonance = tone_sections::peaking(std::min(0.49 * f, 90.0), 3.0 * depth, 0.9, f);

    drive_target = std::pow(10.0f, (amp.power_drive_db + g * amp.power_drive_gain_db) / 20.0f);
    sag_amount = 3.0f * amp.sag;
    sag_attack = static_cast<float>(std::exp(-1.0 / (0.005 * f)));
    sag_release = static_cast<float>(std::exp(-1.0 / (0.15 * f)));
    smoothing = static_cast<float>(std::exp(-1.0 / (0.01 * f)));
    output_high_pass.k = OnePole::coefficient(50.0, f);
    output_low_pass.k = OnePole::coefficient(amp.output_lowpass_hz, f);

    // How loud a typical note leaves the preamp, so that the make-up brings
    // every model and setting out at a similar level.
    const auto stack_gain = static_cast<float>(
        (tone_stack_gain(analog, 200.0) + tone_stack_gain(analog, 500.0) + tone_stack_gain(analog, 1500.0)) / 3.0);
    // Must mirror the order of stages and tone stack in process, or the make-up would no longer
    // match the real level.
    float v = k_probe_level;
    for (std::size_t i = 0; i < stage_count; ++i) {
        if (tone_stack_position == i) v *= stack_gain;
        const SimulatedStage& s = stages[i];
        v = std::fabs(simulated_stage_curve(v * s.target_gain + s.bias) - s.bias_curve);
    }
    if (tone_stack_position >= stage_count) v *= stack_gain;
    // Aims for about 0.5 at the output; the floor caps the make-up at 5000.
    makeup_target = 0.5f / std::max(fast_tanh(v * drive_target), 0.0001f);

    // A new model starts at its own values, as gliding from another model's gains could cause a
    // burst.
    if (model_change) {
        for (std::size_t i = 0; i < stage_count; ++i) stages[i].gain = stages[i].target_gain;
        drive = drive_target;
        makeup = makeup_target;
    }
}

void SimulatedAmp::process(std::span<float> buffer) noexcept {
    const std::size_t n_stages = stage_count;
    const std::size_t position = tone_stack_position;
    const float k = smoothing;
    // Works in groups of 8 frames, so the costly shelf redesign happens at most once per group,
    // and not at all once within 0.001 dB of its target.
    for (std::size_t start = 0; start < buffer.size(); start += 8) {
        if (std::fabs(bright_db - bright_target_db) > 0.001f) {
            bright_db = bright_target_db + (bright_db - bright_target_db) * bright_glide;
            bright = bright_shelf(bright_hz, bright_db, oversampled_rate);
        }
        const std::size_t end = std::min(start + 8, buffer.size());
        for (std::size_t n = start; n < end; ++n) {
            auto values = oversampler.upsample_short(buffer[n]);
            for (float& x : values) {
                for (std::size_t i = 0; i < n_stages; ++i) {
                    // Glides per oversampled value, the rate smoothing was computed for, so knob
                    // turns don't click.
                    stages[i].gain = stages[i].target_gain + (stages[i].gain - stages[i].target_gain) * k;
                }
                drive = drive_target + (drive - drive_target) * k;
                makeup = makeup_target + (makeup - makeup_target) * k;

                // Subtracting the low-passed part leaves a high-pass.
                x -= input_high_pass.low_pass(x);
                for (std::size_t i = 0; i < n_stages; ++i) {
                    SimulatedStage& s = stages[i];
                    // The stack runs once per value: ahead of the stage at its position, or after
                    // the loop when that position lies past the last stage.
                    if (position == i) x = static_cast<float>(tone_stack.step(x));
                    // The first stage has no high-pass of its own here; the input high-pass
                    // already did that work.
                    if (i >= 1) x -= s.high_pass.low_pass(x);
                    const float y = stage_curve(x * s.gain + s.bias) - s.bias_curve;
                    // The sign flips at each stage, so with the uneven curve successive stages
                    // clip opposite halves of the wave harder.
                    x = s.low_pass.low_pass(-y);
                    // The shelf comes ahead of the second stage, where the gain knob acts, so it
                    // shapes what gets driven.
                    if (i == 0) x = static_cast<float>(bright.step(bright_state, x));
                }
                if (position >= n_stages) x = static_cast<float>(tone_stack.step(x));
                x = static_cast<float>(presence.step(presence_state, x));
                x = static_cast<float>(resonance.step(resonance_state, x));

                // Uses the envelope left by the previous value. With sag_amount at 0.9 and the
                // envelope at 0.5, the drive is divided by 1.45.
                const float y = fast_tanh(x * drive / (1.0f + sag_amount * sag_envelope));
                const float level = std::fabs(y);
                const float a = level > sag_envelope ? sag_attack : sag_release;
                sag_envelope = level + (sag_envelope - level) * a;

                x = y - output_high_pass.low_pass(y);
                x = output_low_pass.low_pass(x);
                x *= makeup;
            }
            buffer[n] = oversampler.downsample_short(values);
        }
    }
}

} // namespace orvella::dsp
