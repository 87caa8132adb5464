#pragma once
/** SimulatedAmp: plays one of the thirteen catalogue amps (AMP_MODELS) from
    its circuit: three to five saturating preamp stages with coupling and
    bandwidth filters, the passive three-knob tone stack computed from its
    parts, a bright shelf, presence and resonance, and a power amp whose
    drive sags with the supply, all at four times the sample rate through
    the drive pedals' 32-tap oversampler. A level estimate made when it is
    configured brings the models out at similar loudness.

    The amp rig owns one and configures it whenever its knobs change, then
    runs it on the mono signal. A plain value without heap memory; configure,
    process and reset never allocate and may run on the audio thread.  */

#include <orvella/dsp/amp_models.hpp>
#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/oversampler.hpp>

#include <array>
#include <cstddef>
#include <span>

namespace orvella::dsp {

/** A tone stack's parts: treble, bass and middle pots and the slope
    resistor in ohms, treble, bass and middle capacitors in farads. */
struct ToneStackComponents {
    double r1, r2, r3, r4;
    double c1, c2, c3;
};

/** The model's tone stack parts.  [any] */
ToneStackComponents tone_stack_components(const AmpModel& model) noexcept;

/** The analog tone stack H(s) = (b1 s + b2 s² + b3 s³) / (1 + a1 s + a2 s² + a3 s³). */
struct ToneStackCoefficients {
    double b1, b2, b3, a1, a2, a3;
};

/** The analog tone stack at treble t, middle m and bass l (each 0..1; the
    bass pot has its own log taper).  [any] */
ToneStackCoefficients tone_stack_coefficients(const ToneStackComponents& parts, double treble,
                                              double middle, double bass) noexcept;

/** |H(j 2π hz)| of the analog tone stack.  [any] */
double tone_stack_gain(const ToneStackCoefficients& h, double hz) noexcept;

/** The tone stack run at the oversampled rate: the analog filter normalised
    to a2 / a3 and run as three trapezoidal integrators. */
struct DigitalToneStack {
    double t = 0.0; ///< integrator gain
    double c = 0.0; ///< direct coefficient
    double d = 0.0; ///< denominator
    double alpha1 = 0.0, alpha2 = 0.0, beta1 = 0.0, beta2 = 0.0;
    double s1 = 0.0, s2 = 0.0, s3 = 0.0;

    /** New coefficients for `h` at the oversampled rate; states kept.  [any] */
    void design(const ToneStackCoefficients& h, double oversampled_rate) noexcept;
    /** One sample.  [audio] */
    double step(double x) noexcept {
        const double y = d * (s1 + t * (s2 + t * s3) + c * x);
        const double w3 = s3 - alpha2 * t * y;
        const double w2 = s2 + t * (beta1 * x - alpha1 * y + w3);
        const double w1 = s1 + t * (beta2 * x - y + w2);
        s1 = 2.0 * w1 - s1;
        s2 = 2.0 * w2 - s2;
        s3 = 2.0 * w3 - s3;
        return y;
    }
};

/** A trapezoidal one-pole section: `k` from its corner, `z` its state. */
struct OnePole {
    float k = 0.0f;
    float z = 0.0f;

    /** The coefficient for a corner at `hz` (held to 0.45 of `rate`).  [any] */
    static float coefficient(double hz, double rate) noexcept;
    /** The low-pass output; x minus it is the high-pass output.  [audio] */
    float low_pass(float x) noexcept {
        const float v = (x - z) * k;
        const float y = z + v;
        z = y + v;
        return y;
    }
};

/** One preamp gain stage as configured. */
struct SimulatedStage {
    OnePole high_pass;  ///< coupling high-pass ahead of the stage (not for the first)
    OnePole low_pass;   ///< bandwidth after the stage
    float bias = 0.0f;
    float bias_curve = 0.0f; ///< f(bias), taken off so silence stays silence
    float target_gain = 0.0f;
    float gain = 0.0f;
};

/** The stage curve: tanh above zero, a softer tanh(1.6 u) / 1.6 below.  [any] */
float simulated_stage_curve(float u) noexcept;

struct SimulatedAmp {
    static constexpr std::size_t max_stages = 5;

    bool configured = false;
    std::size_t model = 0; ///< catalogue row index 0..12 of the configuration
    Oversampler oversampler;
    OnePole input_high_pass;
    std::array<SimulatedStage, max_stages> stages{};
    std::size_t stage_count = 0;
    std::size_t tone_stack_position = 0;
    DigitalToneStack tone_stack;
    Biquad bright;
    BiquadState bright_state;
    double bright_hz = 2500.0;
    float bright_db = 0.0f;
    float bright_target_db = 0.0f;
    float bright_glide = 0.0f; ///< per 8-sample chunk
    Biquad presence;
    BiquadState presence_state;
    Biquad resonance;
    BiquadState resonance_state;
    float drive_target = 0.0f;
    float drive = 0.0f;
    float makeup_target = 0.0f;
    float makeup = 0.0f;
    float sag_amount = 0.0f;
    float sag_envelope = 0.0f;
    float sag_attack = 0.0f;
    float sag_release = 0.0f;
    float smoothing = 0.0f;
    OnePole output_high_pass;
    OnePole output_low_pass;
    double oversampled_rate = 192000.0;

    /** Unconfigured: the drive pedals' 32-tap oversampler, pass-through
        sections, cleared states, an oversampled rate of 192000 Hz.  [any] */
    SimulatedAmp() noexcept;

    /** Sets the amp up as catalogue row `model_index` (0..12) with the knobs
        gain, bass, middle, treble and presence (0..10) at `rate_hz`. The
        same model keeps its states and glides to the new settings; another
        model starts from silence. An index above 12 does nothing.  [audio] */
    void configure(std::size_t model_index, float gain, float bass, float middle, float treble,
                   float presence_knob, double rate_hz) noexcept;

    /** Runs the configured amp over `buffer` in place (an amp never
        configured gives silence).  [audio] */
    void process(std::span<float> buffer) noexcept;

    /** Clears every filter state, both oversampler histories and the sag
        envelope; the configuration stays.  [audio] */
    void reset() noexcept;
};

} // namespace orvella::dsp
