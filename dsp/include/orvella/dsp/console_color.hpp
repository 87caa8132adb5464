#pragma once
/** ConsoleColor: the sound of four analogue mixing consoles on one stereo
    signal: input and output transformers (core saturation with hysteresis),
    a biased saturating amplifier, op-amp clipping with a slew-rate limit,
    low-order harmonics, a faint tone curve, per-channel component
    tolerances, hiss and mains hum, crosstalk, a bus compressor (one model)
    and a level match that keeps the loudness near the input's.

    Models: 0 "Clean", 1 "British Warm", 2 "British Bright", 3 "American
    Punch", 4 "Nashville". Clean, an index above 4 or an amount of 0 or less
    leave the audio untouched. Each model has a channel and a bus variant.

    A plain value without heap memory, built for one sample rate (build a
    new one when the rate changes). Owned by one thread: the engine's strip
    input on the audio thread, the measure command, the console view.
    Nothing here allocates or waits.  [audio] */

#include <orvella/dsp/biquad.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace orvella::dsp {

/** The console models by index. */
enum class ConsoleModel : std::uint8_t {
    clean = 0,
    iron = 1,
    imperial = 2,
    discrete = 3,
    velvet = 4
};

/** One tone band of a model: a cookbook section, gain in dB at amount 50. */
struct ConsoleToneBand {
    FilterKind kind;
    double freq_hz;
    double q;
    double gain_db;
};

/** A model's variant (channel or bus). A stage whose switch is off has no
    effect, nor have its settings. Levels in dB against −18 dBFS. */
struct ConsoleModelSpec {
    struct Transformer {
        bool on = false;
        double core_hz = 0.0;
        double level_db = 0.0;
        double blend = 0.0; ///< hysteresis share of the core curve
        double depth = 0.0;
    };
    Transformer input;
    bool saturation = false;
    double saturation_db = 0.0;
    double bias = 0.0;
    Transformer output;
    bool clip = false;
    double clip_db = 0.0;
    double slew_v_per_us = 0.0;
    bool harmonics = false;
    double second_db = 0.0;
    double third_db = 0.0;
    bool bus_compressor = false;
    double hum_db = 0.0;
    double hiss_db = 0.0;
    double tolerance_spread = 0.0;
    double extra_drive_db = 0.0;
    double width_db = 0.0;
    std::array<ConsoleToneBand, 3> tone{};
};

/** The description of `model` (1..4) as channel or bus, none otherwise.  [any] */
std::optional<ConsoleModelSpec> console_model_spec(std::uint64_t model, bool bus) noexcept;

/** The five component tolerances of one channel: trim in dB, then four
    factors (level, bias and harmonics, core corner, low-pass corner).
    Reproducible from the seed; spread 0 or less gives 0, 1, 1, 1, 1.  [any] */
std::array<float, 5> component_tolerances(std::uint64_t seed, std::uint32_t channel,
                                          float spread) noexcept;

/** The state of an anti-aliased tanh (first-order antiderivative form). */
struct AdaaTanh {
    double k = 1.0; ///< steepness
    double bias = 0.0;
    double offset = 0.0; ///< tanh(k·bias)
    double slope = 1.0;  ///< 1 − offset²
    double previous_input = 0.0;
    double previous_value = 0.0; ///< antiderivative at the previous input

    /** The state for `bias`, cleared as at an input of 0.  [any] */
    static AdaaTanh design(double k, double bias) noexcept;
    /** Back to an input of 0.  [audio] */
    void reset() noexcept;
};

/** (tanh(k(bias + d)) − offset)/slope averaged since the previous call,
    with d = a + b, as the input plus the nonlinear residual.  [audio] */
float adaa_tanh(AdaaTanh& state, float a, float b) noexcept;

/** One channel's chain: input transformer, saturation, clip and slew,
    harmonics, output transformer, each present or not. */
struct ConsoleChannel {
    struct Transformer {
        bool on = false;
        double blend = 0.0;
        double depth = 0.0;
        double follower_k = 0.0;
        double level = 1.0; ///< the flux normaliser L
        Biquad low_pass;
        Biquad high_pass;
        double follower = 0.0;
        double hysteresis = 0.0;
        double previous_flux = 0.0;
        BiquadState low_pass_state;
        BiquadState high_pass_state;

        double process(double x) noexcept;
        void reset() noexcept;
    };
    struct Saturation {
        bool on = false;
        AdaaTanh curve;
        double envelope = 0.0;
        double envelope_k = 0.0;
        float scale = 1.0f;
        Biquad high_pass;
        BiquadState high_pass_state;
    };
    struct Clip {
        bool on = false;
        float ceiling = 1.0f;
        float step = 0.0f;
        float held = 0.0f;
    };
    struct Harmonics {
        bool on = false;
        float k2 = 0.0f;
        float k3 = 0.0f;
        double dc = 0.0;
        double dc_k = 0.0;
    };

    Transformer input;
    Saturation saturation;
    Clip clip;
    Harmonics harmonics;
    Transformer output;

    /** The chain of a model variant with one channel's tolerances.  [any] */
    static ConsoleChannel design(const ConsoleModelSpec& spec,
                                 const std::array<float, 5>& tolerances, double rate_hz) noexcept;
    /** One sample through the present stages; `scale` is the gain around
        the clip stage.  [audio] */
    float process_sample(float x, float scale) noexcept;
    /** Clears every present stage back to silence; the design stays.  [audio] */
    void reset() noexcept;
};

/** Hiss (white plus pink) and mains hum with its 2nd and 3rd harmonics. */
struct NoiseSource {
    std::uint32_t state = 1;
    float white = 0.0f;
    float pink = 0.0f;
    std::array<float, 3> pink_states{};
    float hum_sin = 0.0f, hum_cos = 1.0f;
    float step_sin = 0.0f, step_cos = 1.0f;
    float hum = 0.0f;

    static NoiseSource design(const ConsoleModelSpec& spec, std::uint32_t seed,
                              double rate_hz) noexcept;
    /** The next noise sample.  [audio] */
    float next() noexcept;
};

class ConsoleColor {
public:
    /** Off, at `rate_hz`.  [any] */
    explicit ConsoleColor(double rate_hz = 48000.0) noexcept;

    /** Sets model, variant, noise, seed and amount (0..100). When only the
        amount changes nothing is cleared and the drive glides; any other
        change rebuilds both chains and clears their states.  [audio] */
    void configure(std::uint64_t model, bool bus, bool noise, std::optional<std::uint64_t> seed,
                   float amount) noexcept;

    /** Colours the pair in place; the slices may differ in length.  [audio] */
    void process(std::span<float> left, std::span<float> right) noexcept;

    /** Clears the chains, tone, crosstalk and compressor memories; the
        settings, drive gains and level match stay.  [audio] */
    void reset() noexcept;

    bool is_on() const noexcept { return spec_.has_value(); }
    double rate_hz() const noexcept { return rate_; }
    const ConsoleChannel& channel(std::size_t c) const noexcept { return channels_[c]; }
    float drive_target() const noexcept { return drive_target_; }
    float drive_gain(std::size_t c) const noexcept { return drive_[c]; }
    float level_gain() const noexcept { return level_gain_; }
    /** The share of each channel's highs leaking into the other.  [any] */
    float crosstalk_level() const noexcept { return crosstalk_; }
    /** The gain of tone band `band` in dB as designed, 0 when off.  [any] */
    double tone_gain_db(std::size_t band) const noexcept;

    /** The bus glue ratio of the bus compressor. */
    static constexpr double bus_ratio = 2.0;

private:
    void update_drive() noexcept;
    void update_tone() noexcept;

    std::optional<ConsoleModelSpec> spec_;
    std::uint64_t model_ = 0;
    bool bus_ = false;
    bool noise_ = false;
    std::optional<std::uint64_t> seed_;
    float amount_ = 0.0f;
    double rate_ = 48000.0;

    std::array<ConsoleChannel, 2> channels_{};
    std::array<std::optional<NoiseSource>, 2> noise_sources_{};
    std::array<float, 2> drive_{ 1.0f, 1.0f };
    float drive_target_ = 1.0f;
    float drive_k_ = 0.0f;
    std::array<float, 2> trim_{ 1.0f, 1.0f };

    std::array<Biquad, 3> tone_{};
    std::array<double, 3> tone_gain_db_{};
    std::array<bool, 3> tone_on_{};
    std::array<std::array<BiquadState, 3>, 2> tone_states_{};

    Biquad crosstalk_hp_;
    float crosstalk_ = 0.0f;
    std::array<BiquadState, 2> crosstalk_states_{};

    float width_ = 1.0f;
    float comp_threshold_ = 0.0f;
    float comp_exponent_ = 0.0f;
    float comp_rise_ = 0.0f;
    float comp_fall_ = 0.0f;
    float comp_envelope_ = 0.0f;

    float pre_emphasis_ = 0.0f;
    std::array<float, 2> in_emphasis_{};
    std::array<float, 2> out_emphasis_{};
    double in_power_ = 0.0;
    double out_power_ = 0.0;
    float level_gain_ = 1.0f;
};

/** The levels in dB of the 2nd to 6th harmonics against the fundamental of
    a 200 Hz tone at `level_db` through `model` (channel variant, no noise,
    no seed) at `amount`, at 48000 Hz.  [any] */
std::array<float, 5> measure_console_harmonics(std::uint64_t model, float amount,
                                               float level_db) noexcept;

} // namespace orvella::dsp
