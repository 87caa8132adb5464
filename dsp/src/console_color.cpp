/*
 * Emulates the colour of analogue mixing consoles on a stereo block of floats, in place. A table
 * row is turned by configure into per-channel stages, noise sources, tone filters and gains, which
 * process then runs over the samples. The input is measured first, and crosstalk, driven channel
 * stages, noise and tone, width and compression follow; a slow gain then matches the output level
 * to the input. Filter and envelope states carry over from block to block, so the channel order
 * and the sample order matter. A harmonic meter at the end runs a private stage on a test sine.
 */
#include <orvella/dsp/console_color.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace orvella::dsp {
namespace {

/** The reference level of the model table: −18 dBFS. */
constexpr double ref = 0.12589253;
constexpr double ref_squared = 0.015848931;
// ConsoleChannel::design writes this depth over whatever the row holds for the output transformer,
// so a different depth in the table has no effect.
constexpr double output_depth = 0.5;
constexpr double feedback = 0.6;
constexpr double crosstalk_db = -80.0;
constexpr double bus_threshold_db = -12.0;

double db_to_gain(double db) noexcept {
    return std::pow(10.0, db / 20.0);
}

using Spec = ConsoleModelSpec;
using T = ConsoleModelSpec::Transformer;

// The double columns are in dB except bias and spread. A dB figure next to a false flag is a
// placeholder, since the matching stage is not designed.
struct Row {
    T input;
    bool saturation;
    double saturation_db, bias;
    T output;
    bool clip;
    double clip_db;
    bool harmonics;
    double second_db, third_db;
    bool compressor;
    double hiss_db, spread, extra_db, width_db;
};

// Channel then bus variant of each model, 1 to 4.
// clang-format off
constexpr std::array<Row, 8> k_rows { {
    { { true, 30, 31.25, 0.95, 0.95 }, true, 23.25, 0.0135, {}, false, 0, false, 0, 0, false, -84, 1.3, 0, 0 },
    { {}, true, 49, 0.188, { true, 25, 28.75, 0.95, output_depth }, false, 0, false, 0, 0, false, -82, 1.3, 13, 0 },
    { {}, false, 0, 0, {}, true, 26, true, -94, -91.5, false, -88, 0.8, 0, 0 },
    { {}, true, 24, 0.1, { true, 30, 19.5, 0.95, output_depth }, true, 26, true, -89.5, -94.25, true, -84, 0.8, 0, 0 },
    { {}, true, 36, 0.0252, { true, 25, 26.5, 0.0067, output_depth }, false, 0, false, 0, 0, false, -86, 1.0, 5, 0 },
    { { true, 30, 28.75, 0.95, 0.2259 }, true, 32, 0.0327, { true, 25, 38.25, 0.95, output_depth }, false, 0, false, 0, 0, false, -83, 1.0, 7.5, 0 },
    { { true, 30, 55, 0.2824, 0.396 }, false, 0, 0, {}, true, 27, true, -108, -118.5, false, -92, 2.0, 0, 0 },
    { { true, 100, 10.5, 0, 0.07 }, false, 0, 0, {}, true, 27, true, -117, -83.75, false, -90, 2.0, 0, 0.5 },
} };

// One set of three bands per model, shared by its channel and bus variants. The last number is the
// gain in dB at amount 50; update_tone multiplies it, so 0.8 dB becomes 0.2 dB at amount 25 and
// 2.4 dB at amount 100.
constexpr std::array<std::array<ConsoleToneBand, 3>, 4> k_tone { {
    { { { FilterKind::low_shelf, 120, 0.7, 0.8 }, { FilterKind::peak, 1600, 0.6, 0.4 }, { FilterKind::high_shelf, 12000, 0.7, -0.5 } } },
    { { { FilterKind::low_shelf, 45, 0.7, -0.2 }, { FilterKind::peak, 4000, 0.6, 0.15 }, { FilterKind::high_shelf, 10000, 0.7, 0.25 } } },
    { { { FilterKind::peak, 120, 0.9, 0.6 }, { FilterKind::peak, 2500, 0.7, 0.55 }, { FilterKind::peak, 400, 0.9, -0.3 } } },
    { { { FilterKind::peak, 220, 0.5, 0.4 }, { FilterKind::peak, 3000, 0.5, -0.15 }, { FilterKind::high_shelf, 8000, 0.7, -0.45 } } },
} };
// clang-format on

constexpr double slew_v_per_us = 13.0;
constexpr double hum_channel_db = -120.0;
constexpr double hum_bus_db = -110.0;

// The state advances through the reference, so repeated calls on one variable give a repeatable
// sequence. The unsigned arithmetic is meant to wrap.
std::uint64_t splitmix64(std::uint64_t& state) noexcept {
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

/** log cosh u, without overflow, accurate near 0. */
double log_cosh(double u) noexcept {
    const double a = std::fabs(u);
    // Near zero the closed form subtracts ln 2 from a nearly equal sum and loses its digits: for u
    // = 0.001 the answer is about 5e-7 while the terms are about 0.69. The power series has no
    // such cancellation.
    if (a < 0.3) {
        const double u2 = u * u;
        return u2 / 2.0 - u2 * u2 / 12.0 + u2 * u2 * u2 / 45.0 - 17.0 * u2 * u2 * u2 * u2 / 2520.0 +
               (31.0 / 14175.0) * u2 * u2 * u2 * u2 * u2;
    }
    // This equals log cosh without evaluating cosh, which overflows a double near 710. For large a
    // the exponential vanishes and the result tends to a minus ln 2.
    return std::log1p(std::exp(-2.0 * a)) + a - std::numbers::ln2;
}

// Zero maps to zero, and a non-zero state never becomes zero, so the caller has to start from a
// non-zero seed.
std::uint32_t xorshift(std::uint32_t s) noexcept {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Maps the 32-bit range linearly onto -1 to 1, with 2147483648 landing on 0. The scaling runs in
// double because a float cannot hold all 32 bits.
float unit(std::uint32_t z) noexcept {
    return static_cast<float>(static_cast<double>(z) * (1.0 / 4294967296.0) * 2.0 - 1.0);
}

// Turns a table entry into running coefficients. The two scales and the level cut carry the
// component tolerances; a transformer that is off returns early, with its filters undesigned, so
// callers test the flag before processing.
ConsoleChannel::Transformer design_transformer(const T& t, double f0_scale, double lp_scale,
                                               double level_cut_db, double rate) noexcept {
    ConsoleChannel::Transformer s;
    s.on = t.on;
    if (!t.on) {
        return s;
    }
    s.blend = t.blend;
    s.depth = t.depth;
    // One-pole coefficient for a corner in Hz: 30 Hz at 48 kHz gives about 0.0039 per sample.
    s.follower_k = 1.0 - std::exp(-2.0 * std::numbers::pi * t.core_hz * f0_scale / rate);
    // The floor keeps the division by level in process away from zero.
    s.level = std::max(db_to_gain(t.level_db - level_cut_db) * ref * 0.7071067811865476, 1e-9);
    // The cap holds the corner below half the sample rate: at 48 kHz the 40 kHz corner becomes
    // 21.6 kHz, while at 96 kHz an unscaled 40 kHz is used as it is.
    s.low_pass = Biquad::design(FilterKind::low_pass, std::min(40000.0 * lp_scale, 0.45 * rate),
                                0.8, 0.0, rate);
    s.high_pass = Biquad::first_order(true, 8.0, rate);
    return s;
}

} // namespace

// Models count from 1; 0 and anything above 4 give an empty result rather than an out-of-range
// table read.
std::optional<ConsoleModelSpec> console_model_spec(std::uint64_t model, bool bus) noexcept {
    if (model < 1 || model > 4) {
        return std::nullopt;
    }
    // Rows alternate channel and bus, so the bus variant of model 2 is row (2 - 1) * 2 + 1 = 3.
    const Row& r = k_rows[(model - 1) * 2 + (bus ? 1 : 0)];
    Spec s;
    s.input = r.input;
    s.saturation = r.saturation;
    s.saturation_db = r.saturation_db;
    s.bias = r.bias;
    s.output = r.output;
    s.clip = r.clip;
    s.clip_db = r.clip_db;
    s.slew_v_per_us = slew_v_per_us;
    s.harmonics = r.harmonics;
    s.second_db = r.second_db;
    s.third_db = r.third_db;
    s.bus_compressor = r.compressor;
    s.hum_db = bus ? hum_bus_db : hum_channel_db;
    s.hiss_db = r.hiss_db;
    s.tolerance_spread = r.spread;
    s.extra_drive_db = r.extra_db;
    s.width_db = r.width_db;
    s.tone = k_tone[model - 1];
    return s;
}

// The same seed and channel reproduce the same five values. Element 0 is a trim in dB around 0;
// the others are factors around 1 for levels, bias, core frequency and low-pass corner, in that
// order.
std::array<float, 5> component_tolerances(std::uint64_t seed, std::uint32_t channel,
                                          float spread) noexcept {
    // Written as a negation so that a NaN spread also yields the neutral values.
    if (!(spread > 0.0f)) {
        return { 0.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    }
    std::uint64_t state = seed ^ (static_cast<std::uint64_t>(channel) * 0x9e3779b97f4a7c15ULL);
    std::array<double, 5> d{};
    for (auto& di : d) {
        double sum = 0.0;
        for (int j = 0; j < 3; ++j) {
            // Keeps the top 24 bits and scales them to the range from 0 up to, but not including,
            // 1.
            sum += static_cast<double>(splitmix64(state) >> 40) * (1.0 / 16777216.0);
        }
        // Three uniform draws sum to between 0 and 3. Centred and doubled, they give a bell-shaped
        // value within plus or minus 3 and a standard deviation of 1.
        di = 2.0 * (sum - 1.5);
    }
    const double x = static_cast<double>(spread);
    // The draws are bounded, so the factors stay positive for the table's spreads: at the largest,
    // 2.0, the bias factor is at least 1 - 0.1 * 2 * 3 = 0.4. ConsoleChannel::design takes
    // logarithms of the level and bias factors and relies on this.
    return { static_cast<float>(0.1 * x * d[0]), static_cast<float>(1.0 + 0.03 * x * d[1]),
             static_cast<float>(1.0 + 0.1 * x * d[2]), static_cast<float>(1.0 + 0.05 * x * d[3]),
             static_cast<float>(1.0 + 0.03 * x * d[4]) };
}

// Offset and slope shift and scale the biased curve so that zero input gives zero output and, for
// k = 1, unity gain around zero. The reset has to come last because it reads k, bias and slope.
AdaaTanh AdaaTanh::design(double k, double bias) noexcept {
    AdaaTanh s;
    s.k = k;
    s.bias = bias;
    s.offset = std::tanh(k * bias);
    s.slope = 1.0 - s.offset * s.offset;
    s.reset();
    return s;
}

void AdaaTanh::reset() noexcept {
    previous_input = 0.0;
    // This is the antiderivative from adaa_tanh evaluated at input 0. It has to match that
    // formula, or the first difference after a reset would contain a jump.
    previous_value = k >= 1e-6 ? log_cosh(k * bias) / k / slope : 0.0;
}

// Reduces aliasing by averaging the curve over the straight line from the previous input to the
// present one: the difference of the antiderivative divided by the difference of the inputs. The
// inputs a and b are simply summed.
float adaa_tanh(AdaaTanh& s, float a, float b) noexcept {
    const double d = static_cast<double>(a) + static_cast<double>(b);
    const bool linear = s.k < 1e-6;
    const double e =
        linear ? d * d / 2.0 : (log_cosh((s.bias + d) * s.k) / s.k - s.offset * d) / s.slope;
    const double mid = (s.previous_input + d) / 2.0;
    double r;
    // For nearly equal inputs the quotient would be 0/0 or mostly rounding error, so the curve is
    // evaluated at the midpoint instead.
    if (std::fabs(d - s.previous_input) > 1e-5) {
        r = (e - s.previous_value) / (d - s.previous_input);
    } else {
        r = linear ? mid : (std::tanh(s.k * (s.bias + mid)) - s.offset) / s.slope;
    }
    s.previous_input = d;
    s.previous_value = e;
    // Averaging alone would also smear the linear part by half a sample. Swapping the midpoint for
    // d confines it to the distortion: with a linear curve, going from 0 to 0.2 gives r = mid =
    // 0.1 and returns exactly 0.2.
    return static_cast<float>(r - mid + d);
}

// The follower extracts the low frequencies as a flux relative to level. What a saturating core
// would fail to pass is subtracted from the input, so small signals go through almost unchanged
// and loud bass distorts.
double ConsoleChannel::Transformer::process(double x) noexcept {
    follower += (x - follower) * follower_k;
    const double m = follower / level;
    const double delta = m - previous_flux;
    // A change against the remembered magnetisation moves it more easily.
    const double w = delta * hysteresis >= 0.0 ? 1.0 : 0.5;
    // The step shrinks as the state nears 1, and less so when it turns back: from 0.6, a change of
    // +0.1 leads to 0.64, but -0.1 leads to 0.53. The clamp stops a large jump from overshooting.
    hysteresis = std::clamp(hysteresis + (1.0 - std::fabs(hysteresis) * w) * delta, -1.0, 1.0);
    previous_flux = m;
    // Blend mixes the hysteresis state with a memoryless tanh. With blend 0 and m = 2, the
    // subtracted part is depth * level * (2 - 0.964).
    const double y = x - depth * level * (m - (blend * hysteresis + (1.0 - blend) * std::tanh(m)));
    return static_cast<float>(high_pass.step(high_pass_state, low_pass.step(low_pass_state, y)));
}

void ConsoleChannel::Transformer::reset() noexcept {
    follower = hysteresis = previous_flux = 0.0;
    low_pass_state = high_pass_state = {};
}

// Builds one channel at nominal values shifted by the tolerances. Element 0 of t is not used here;
// configure applies it as the output trim.
ConsoleChannel ConsoleChannel::design(const ConsoleModelSpec& spec, const std::array<float, 5>& t,
                                      double rate) noexcept {
    // The level factor in dB. Subtracting it from a threshold makes a part with a higher factor
    // saturate earlier.
    const double a = 20.0 * std::log10(static_cast<double>(t[1]));
    const double t2 = static_cast<double>(t[2]);
    ConsoleChannel c;
    c.input = design_transformer(spec.input, t[3], t[4], a, rate);
    T out = spec.output;
    out.depth = output_depth;
    c.output = design_transformer(out, t[3], t[4], a, rate);
    if (spec.saturation) {
        c.saturation.on = true;
        c.saturation.curve = AdaaTanh::design(1.0, spec.bias * t2);
        // A time constant of 60 ms.
        c.saturation.envelope_k = 1.0 - std::exp(-1000.0 / (60.0 * rate));
        // Places the tolerance-adjusted saturation level at 0.35 on the curve's input;
        // process_sample divides the same scale out again.
        c.saturation.scale = static_cast<float>(0.35 / (db_to_gain(spec.saturation_db - a) * ref));
        c.saturation.high_pass = Biquad::first_order(true, 6.0, rate);
    }
    if (spec.clip) {
        c.clip.on = true;
        // The square root of 2 converts an RMS level into the peak of a sine: 26 dB above the
        // reference gives a ceiling of about 3.55.
        const double ceiling = db_to_gain(spec.clip_db) * ref * 1.4142135;
        c.clip.ceiling = static_cast<float>(ceiling);
        // Largest change per sample, with the ceiling standing for 15 V. At 48 kHz, 13 V per
        // microsecond is about 271 V per sample before conversion to signal units.
        c.clip.step = static_cast<float>((spec.slew_v_per_us * 1e6 / rate) / (15.0 / ceiling));
    }
    if (spec.harmonics) {
        c.harmonics.on = true;
        // Squaring a sine of peak A puts A²/2 at the second harmonic, so the factor 2 / ref makes
        // second_db the harmonic's level relative to a sine of peak ref. Cubing gives A³/4 at the
        // third, hence the 4 and the squared reference below.
        c.harmonics.k2 =
            static_cast<float>(2.0 * db_to_gain(spec.second_db + 20.0 * std::log10(t2)) / ref);
        c.harmonics.k3 = static_cast<float>(4.0 * db_to_gain(spec.third_db + a) / ref_squared);
        c.harmonics.dc_k = 1.0 - std::exp(-2.0 * std::numbers::pi * 5.0 / rate);
    }
    return c;
}

// Runs the stages in a fixed order, each acting on the output of the one before. The scale
// argument only affects the clipper, which works on x / scale and multiplies it back afterwards.
float ConsoleChannel::process_sample(float x, float scale) noexcept {
    if (input.on) {
        x = static_cast<float>(input.process(static_cast<double>(x)));
    }
    if (saturation.on) {
        auto& s = saturation;
        // The envelope still holds the average up to the previous sample, which closes the
        // feedback loop without needing the present output. It is updated just below.
        const float v = adaa_tanh(s.curve, x * s.scale,
                                  -static_cast<float>(s.envelope) * static_cast<float>(feedback));
        s.envelope += (static_cast<double>(v) - s.envelope) * s.envelope_k;
        x = static_cast<float>(
            s.high_pass.step(s.high_pass_state, static_cast<double>(v / s.scale)));
    }
    if (clip.on) {
        const float u = x / scale;
        const float w = u / clip.ceiling;
        const float w2 = w * w;
        const float w4 = w2 * w2;
        // A soft limit that approaches the ceiling without a corner: an input equal to the ceiling
        // comes out at 0.917 of it, and small inputs pass nearly unchanged.
        const float q = u / std::pow(1.0f + w4 * w4, 0.125f);
        // The held value follows the limited signal by at most one step per sample, which is the
        // slew limit.
        clip.held += std::clamp(q - clip.held, -clip.step, clip.step);
        x = clip.held * scale;
    }
    if (harmonics.on) {
        const float p = x + harmonics.k2 * x * x + harmonics.k3 * x * x * x;
        // The square term adds a constant offset as well as the second harmonic; this slow average
        // tracks the offset so that it can be removed.
        harmonics.dc += (static_cast<double>(p) - harmonics.dc) * harmonics.dc_k;
        x = static_cast<float>(static_cast<double>(p) - harmonics.dc);
    }
    if (output.on) {
        x = static_cast<float>(output.process(static_cast<double>(x)));
    }
    return x;
}

void ConsoleChannel::reset() noexcept {
    if (input.on) {
        input.reset();
    }
    if (saturation.on) {
        saturation.curve.reset();
        saturation.envelope = 0.0;
        saturation.high_pass_state = {};
    }
    clip.held = 0.0f;
    harmonics.dc = 0.0;
    if (output.on) {
        output.reset();
    }
}

NoiseSource NoiseSource::design(const ConsoleModelSpec& spec, std::uint32_t seed,
                                double rate) noexcept {
    NoiseSource n;
    // Uniform noise between -1 and 1 has an RMS of 1/√3, so the factor √3 brings the hiss to
    // hiss_db relative to the reference.
    const double white = db_to_gain(spec.hiss_db) * ref * 1.7320508;
    n.white = static_cast<float>(white);
    // The pink filter's gain at 200 Hz, where pink and white meet.
    const double w = 2.0 * std::numbers::pi * 200.0 / rate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    // The same three poles and direct term as in next, evaluated at 200 Hz. The coefficients in
    // both places have to change together, or pink and white no longer meet there.
    const std::complex<double> h = 0.099046 / (1.0 - 0.99765 * z1) +
                                   0.2965164 / (1.0 - 0.963 * z1) + 1.0526913 / (1.0 - 0.57 * z1) +
                                   0.1848;
    n.pink = static_cast<float>(white / std::abs(h));
    n.hum = static_cast<float>(db_to_gain(spec.hum_db) * ref * 1.4142135);
    const double step = 2.0 * std::numbers::pi * 50.0 / rate;
    n.step_sin = static_cast<float>(std::sin(step));
    n.step_cos = static_cast<float>(std::cos(step));
    // A zero state would leave xorshift stuck at zero.
    n.state = seed == 0 ? 1u : seed;
    return n;
}

float NoiseSource::next() noexcept {
    state = xorshift(state);
    float out = unit(state) * white;
    if (pink > 0.0f) {
        // A second draw keeps the pink part independent of the white sample.
        state = xorshift(state);
        const float v = unit(state);
        auto& p = pink_states;
        p[0] = 0.99765f * p[0] + 0.099046f * v;
        p[1] = 0.963f * p[1] + 0.2965164f * v;
        p[2] = 0.57f * p[2] + 1.0526913f * v;
        out += pink * (p[0] + p[1] + p[2] + 0.1848f * v);
    }
    if (hum > 0.0f) {
        // Rotates the sine and cosine pair by one 50 Hz step, avoiding a call to sin for each
        // sample.
        const float s = hum_sin * step_cos + hum_cos * step_sin;
        const float c = hum_cos * step_cos - hum_sin * step_sin;
        // Keeps the phasor on the unit circle without a square root.
        const float norm = 1.5f - 0.5f * (s * s + c * c);
        hum_sin = s * norm;
        hum_cos = c * norm;
        const float x = hum_sin;
        // The double and triple angle formulas derive 100 Hz and 150 Hz from the same pair, at a
        // half and a quarter of the 50 Hz amplitude.
        out += hum * (x + 0.5f * (2.0f * x * hum_cos) + 0.25f * (3.0f * x - 4.0f * x * x * x));
    }
    return out;
}

ConsoleColor::ConsoleColor(double rate_hz) noexcept : rate_(rate_hz) {
    drive_k_ = static_cast<float>(1.0 - std::exp(-50.0 / rate_));
    pre_emphasis_ = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * 1500.0 / rate_));
}

// Amount maps to drive in two straight pieces: 0 gives -12 dB, 25 gives 0 dB, 50 gives 12 dB and
// 100 gives 18 dB. process glides towards the resulting target.
void ConsoleColor::update_drive() noexcept {
    const double a = std::clamp(static_cast<double>(amount_), 0.0, 100.0);
    double d = a <= 50.0 ? (a - 25.0) / 25.0 * 12.0 : (a - 50.0) / 50.0 * 6.0 + 12.0;
    // Only boost is halved on a bus, so amounts below 25 attenuate as on a channel.
    if (bus_ && d > 0.0) {
        d /= 2.0;
    }
    // The model's extra drive fades in between amounts 25 and 50 and is added after the halving.
    // The bus of model 1 at amount 50 gets 12 / 2 + 13 = 19 dB.
    if (spec_) {
        d += spec_->extra_drive_db *
             std::clamp((static_cast<double>(amount_) - 25.0) / 25.0, 0.0, 1.0);
    }
    drive_target_ = static_cast<float>(db_to_gain(d));
}

void ConsoleColor::update_tone() noexcept {
    const double h = std::clamp(static_cast<double>(amount_), 0.0, 100.0);
    // Quadratic up to 50, then linear; both pieces give 1 at 50, and amount 100 gives 3.
    const double l = h <= 50.0 ? (h / 50.0) * (h / 50.0) : (h - 50.0) / 25.0 + 1.0;
    if (!spec_) {
        tone_on_ = {};
        width_ = 1.0f;
        comp_threshold_ = 0.0f;
        return;
    }
    for (std::size_t b = 0; b < 3; ++b) {
        const auto& band = spec_->tone[b];
        const double gain = band.gain_db * l;
        tone_[b] =
            Biquad::design(band.kind, std::min(band.freq_hz, 0.45 * rate_), band.q, gain, rate_);
        tone_gain_db_[b] = gain;
        tone_on_[b] = std::fabs(gain) > 0.001;
    }
    width_ = bus_ ? static_cast<float>(db_to_gain(spec_->width_db * l)) : 1.0f;
    const double amount = static_cast<double>(amount_);
    const double g = amount <= 50.0 ? std::max(amount - 25.0, 0.0) / 25.0 : amount / 50.0;
    if (bus_ && spec_->bus_compressor && g > 0.0) {
        // The threshold falls from -12 dB at amount 50 to -15 dB at 100. It is squared because the
        // envelope follows squared samples.
        const double t = db_to_gain(bus_threshold_db - 3.0 * (g - 1.0));
        comp_threshold_ = static_cast<float>(t * t);
        // The ratio grows with g. The division by 2 turns a power ratio into an amplitude gain: a
        // ratio of 2 gives 0.25, so a level 12 dB over the threshold is cut by 6 dB.
        comp_exponent_ = static_cast<float>((1.0 - 1.0 / ((bus_ratio - 1.0) * g + 1.0)) / 2.0);
        comp_rise_ = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * 30.0 / rate_));
        comp_fall_ = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * 300.0 / rate_));
    } else {
        comp_threshold_ = 0.0f;
    }
}

double ConsoleColor::tone_gain_db(std::size_t band) const noexcept {
    return band < 3 && tone_on_[band] ? tone_gain_db_[band] : 0.0;
}

// Sets up everything that depends on the settings. An amount of zero or less, or an unknown model,
// switches the stage off.
void ConsoleColor::configure(std::uint64_t model, bool bus, bool noise,
                             std::optional<std::uint64_t> seed, float amount) noexcept {
    const bool on = model >= 1 && model <= 4 && amount > 0.0f;
    // When only the amount moves, the channel stages keep their states and the drive glides, so a
    // control can be turned during playback without a restart.
    if (model == model_ && bus == bus_ && noise == noise_ && seed == seed_ && on == is_on()) {
        if (amount != amount_) {
            amount_ = amount;
            update_drive();
            update_tone();
        }
        return;
    }
    model_ = model;
    bus_ = bus;
    noise_ = noise;
    seed_ = seed;
    amount_ = amount;
    spec_ = on ? console_model_spec(model, bus) : std::nullopt;
    if (spec_) {
        static constexpr std::array<std::uint32_t, 2> noise_keys{ 0x9e3779b9u, 0x3c6ef372u };
        for (std::uint32_t c = 0; c < 2; ++c) {
            const auto t =
                seed ? component_tolerances(*seed, c, static_cast<float>(spec_->tolerance_spread))
                     : std::array<float, 5>{ 0.0f, 1.0f, 1.0f, 1.0f, 1.0f };
            channels_[c] = ConsoleChannel::design(*spec_, t, rate_);
            trim_[c] = static_cast<float>(db_to_gain(static_cast<double>(t[0])));
            // Only the low half of the seed reaches the noise. The different keys give the two
            // channels separate noise streams, even without a seed.
            const std::uint32_t low = seed ? static_cast<std::uint32_t>(*seed) : 0u;
            noise_sources_[c] =
                noise ? std::optional(NoiseSource::design(*spec_, low ^ noise_keys[c], rate_))
                      : std::nullopt;
        }
    }
    drive_k_ = static_cast<float>(1.0 - std::exp(-50.0 / rate_));
    update_drive();
    crosstalk_hp_ = Biquad::first_order(true, std::min(10000.0, 0.49 * rate_), rate_);
    // The first-order high-pass at 10 kHz loses about 20 dB at 1 kHz. The added 20 dB makes up for
    // that, so crosstalk sits near -80 dB there.
    crosstalk_ = bus && noise ? static_cast<float>(db_to_gain(crosstalk_db + 20.0)) : 0.0f;
    update_tone();
    // Starts at the target, so a new setup does not fade in from the old drive.
    drive_ = { drive_target_, drive_target_ };
    channels_[0].reset();
    channels_[1].reset();
    crosstalk_states_ = {};
}

void ConsoleColor::reset() noexcept {
    channels_[0].reset();
    channels_[1].reset();
    tone_states_ = {};
    crosstalk_states_ = {};
    comp_envelope_ = 0.0f;
}

// Works in place. The right span may be shorter than the left; stages that combine both channels
// stop at the shorter length. An empty left span returns early, which also keeps the divisions by
// n valid.
void ConsoleColor::process(std::span<float> left, std::span<float> right) noexcept {
    if (!spec_ || left.empty()) {
        return;
    }
    const std::size_t n = left.size();
    const std::size_t common = std::min(left.size(), right.size());
    const std::array<std::span<float>, 2> io{ left, right };

    const auto mean_square = [&](std::array<float, 2>& states) {
        double sum = 0.0;
        for (std::size_t c = 0; c < 2; ++c) {
            for (const float x : io[c]) {
                states[c] += (x - states[c]) * pre_emphasis_;
                // Lifts content above about 1.5 kHz by up to 4 dB for the level measurement only;
                // the audio itself is not altered.
                const float e = x + 0.58f * (x - states[c]);
                sum += static_cast<double>(e) * static_cast<double>(e);
            }
        }
        return sum / (2.0 * static_cast<double>(n));
    };
    // Has to run before any stage overwrites the buffers.
    const double in_ms = mean_square(in_emphasis_);

    if (crosstalk_ > 0.0f) {
        for (std::size_t i = 0; i < common; ++i) {
            // Both samples are read first, so the right channel receives the left one without its
            // own crosstalk.
            const float l = left[i], r = right[i];
            left[i] =
                l + crosstalk_ * static_cast<float>(crosstalk_hp_.step(crosstalk_states_[0], r));
            right[i] =
                r + crosstalk_ * static_cast<float>(crosstalk_hp_.step(crosstalk_states_[1], l));
        }
    }

    for (std::size_t c = 0; c < 2; ++c) {
        auto& chain = channels_[c];
        auto& g = drive_[c];
        auto& noise = noise_sources_[c];
        for (float& x : io[c]) {
            g += (drive_target_ - g) * drive_k_;
            // 3.981 is 12 dB. Drive beyond that no longer pushes harder into the clipper: at 18 dB
            // the scale is about 2.
            const float scale = std::max(g / 3.9810717f, 1.0f);
            // Dividing by the drive restores the level, so drive changes the distortion more than
            // the loudness.
            float y = chain.process_sample(x * g, scale) / g * trim_[c];
            if (noise) {
                y += noise->next();
            }
            for (std::size_t b = 0; b < 3; ++b) {
                if (tone_on_[b]) {
                    y = static_cast<float>(
                        tone_[b].step(tone_states_[c][b], static_cast<double>(y)));
                }
            }
            x = y;
        }
    }

    if (width_ != 1.0f) {
        for (std::size_t i = 0; i < common; ++i) {
            const float m = (left[i] + right[i]) / 2.0f;
            const float s = (left[i] - right[i]) / 2.0f * width_;
            left[i] = m + s;
            right[i] = m - s;
        }
    }

    if (comp_threshold_ > 0.0f) {
        for (std::size_t i = 0; i < common; ++i) {
            // The louder channel sets one gain for both, which keeps the stereo balance.
            const float p = std::max(left[i] * left[i], right[i] * right[i]);
            comp_envelope_ += (p - comp_envelope_) * (p > comp_envelope_ ? comp_rise_ : comp_fall_);
            if (comp_envelope_ > comp_threshold_) {
                const float gain = std::pow(comp_threshold_ / comp_envelope_, comp_exponent_);
                left[i] *= gain;
                right[i] *= gain;
            }
        }
    }

    const double out_ms = mean_square(out_emphasis_);
    // The block length in seconds, so the power averages settle over about a second at different
    // block sizes: 480 frames at 48 kHz give 0.01.
    const double beta = std::min(static_cast<double>(n) / rate_, 1.0);
    in_power_ += (in_ms - in_power_) * beta;
    out_power_ += (out_ms - out_power_) * beta;
    // The correction stays within about 3 dB either way. In near silence the old gain is kept,
    // since the ratio would mean little.
    const float target =
        in_power_ > 1e-8 && out_power_ > 1e-8
            ? static_cast<float>(std::clamp(std::sqrt(in_power_ / out_power_), 0.71, 1.41))
            : level_gain_;
    // Closes a share of the gap in a straight ramp over the block, so the gain does not jump at
    // block edges. With 480 frames at 48 kHz that is 2 percent per block.
    const float step = static_cast<float>(std::min(2.0 * beta, 1.0)) * (target - level_gain_) /
                       static_cast<float>(n);
    const std::size_t longest = std::max(left.size(), right.size());
    for (std::size_t i = 0; i < longest; ++i) {
        level_gain_ += step;
        if (i < left.size()) {
            left[i] *= level_gain_;
        }
        if (i < right.size()) {
            right[i] *= level_gain_;
        }
    }
}

// Returns harmonics 2 to 6 in dB relative to the fundamental. Noise and tolerances are off, so the
// result is repeatable.
std::array<float, 5> measure_console_harmonics(std::uint64_t model, float amount,
                                               float level_db) noexcept {
    ConsoleColor stage(48000.0);
    stage.configure(model, false, false, std::nullopt, amount);
    constexpr std::size_t frames = 9600;
    std::array<float, frames> left{}, right{};
    const double a = std::pow(10.0, static_cast<double>(level_db) / 20.0);
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = right[i] = static_cast<float>(
            a * std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / 240.0));
    }
    stage.process(left, right);
    std::array<double, 6> h{};
    for (std::size_t k = 1; k <= 6; ++k) {
        double re = 0.0, im = 0.0;
        // The first half is skipped to let filters settle. The remaining 4800 frames hold exactly
        // 20 periods of the 200 Hz sine, so the harmonics do not leak into each other.
        for (std::size_t i = 4800; i < frames; ++i) {
            const double w = 2.0 * std::numbers::pi * static_cast<double>(k * i) / 240.0;
            re += static_cast<double>(left[i]) * std::cos(w);
            im += static_cast<double>(left[i]) * std::sin(w);
        }
        h[k - 1] = std::hypot(re, im);
    }
    std::array<float, 5> out{};
    for (std::size_t k = 0; k < 5; ++k) {
        // The floors avoid dividing by zero and taking the logarithm of zero; the lowest possible
        // result is -180 dB.
        out[k] =
            static_cast<float>(20.0 * std::log10(std::max(h[k + 1] / std::max(h[0], 1e-12), 1e-9)));
    }
    return out;
}

} // namespace orvella::dsp
