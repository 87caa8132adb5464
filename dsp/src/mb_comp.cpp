/*
 * Splits stereo audio into two to four bands, compresses loud passages and lifts quiet ones in
 * each band, then sums the bands again. For each sample, process runs the crossovers, follows one
 * envelope per band for both channels, turns its level into a gain and feeds the finished output
 * to the analyzer. Crossover coefficients are redesigned only when the rate or an early parameter
 * changes, while the other settings are worked out once per block. Filter states, envelopes and
 * meters carry over between blocks until reset.
 */
#include <orvella/dsp/mb_comp.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

using enum MbComp::Param;
// Offsets inside one band's run of parameters. band_params must stay last because it is the stride
// between bands: the ratio of the third band lies at first_band + 8 * 2 + 1.
enum BandParam : std::size_t {
    thresh,
    ratio,
    below,
    up,
    attack,
    release,
    gain,
    bypass,
    band_params,
};

constexpr double butterworth_q = std::numbers::sqrt2 / 2.0;
constexpr float floor_db = -120.0f;

// 1 - e^(-1/samples), a time under one sample acting as one sample.
float smoothing(float ms, float time_scale, float rate) noexcept {
    // The result is the share of the remaining distance covered per sample: 10 ms at 48 kHz and a
    // scale of 1 is 480 samples, or about 0.002.
    return 1.0f - std::exp(-1.0f / std::max(ms * time_scale * 0.001f * rate, 1.0f));
}

// The soft-knee curve shared by compression and lift: 0 up to 3 dB below
// the knee, the slope beyond 3 dB above it, a parabola between.
float knee_curve(float over_db, float slope) noexcept {
    if (over_db <= -3.0f) {
        return 0.0f;
    }
    if (std::fabs(over_db) < 3.0f) {
        // The parabola meets both neighbours without a jump: it is 0 at -3 and 3 * slope at +3.
        // With a slope of -0.5 the gain is -0.375 dB right at the threshold and -1.5 dB at +3.
        return (over_db + 3.0f) * (over_db + 3.0f) * slope / 12.0f;
    }
    return over_db * slope;
}

float to_db(float linear) noexcept {
    // The lower limit keeps silence finite, at -200 dB.
    return 20.0f * std::log10(std::max(linear, 1e-10f));
}

} // namespace

// Keeps the three frequencies rising by a factor of at least 1.3, whatever order the inputs come
// in. The upper limits leave room for the crossovers above: at 48 kHz they are 10800, about 16615
// and 21600 Hz. Inputs of 1000 and 500 Hz give 1000 and 1300 Hz.
std::array<double, 3> mb_crossover_frequencies(float x1_hz, float x2_hz, float x3_hz,
                                               float rate) noexcept {
    const double r = rate;
    // std::max(lower, x) puts a NaN at the lower limit.
    const double f1 = std::min(std::max(20.0, double{ x1_hz }), 0.225 * r);
    const double f2 = std::min(std::max(1.3 * f1, double{ x2_hz }), 0.45 * r / 1.3);
    const double f3 = std::min(std::max(1.3 * f2, double{ x3_hz }), 0.45 * r);
    return { f1, f2, f3 };
}

// Replaces coefficients only. The filter states live in channels_ and run on, so a crossover can
// be moved during playback.
void CrossoverNetwork::design(float x1_hz, float x2_hz, float x3_hz, float rate) noexcept {
    const auto f = mb_crossover_frequencies(x1_hz, x2_hz, x3_hz, rate);
    for (std::size_t k = 0; k < 3; ++k) {
        // The cookbook forms at Q 1/sqrt 2; its all-pass (b0 = a2, b1 = a1,
        // b2 = 1) shares the poles of the pair.
        low_pass_[k] = Biquad::design(FilterKind::low_pass, f[k], butterworth_q, 0.0, rate);
        high_pass_[k] = Biquad::design(FilterKind::high_pass, f[k], butterworth_q, 0.0, rate);
        all_pass_[k] = Biquad::design(FilterKind::all_pass, f[k], butterworth_q, 0.0, rate);
    }
}

std::array<double, CrossoverNetwork::max_bands>
CrossoverNetwork::split(std::size_t channel, std::size_t band_count, double x) noexcept {
    // The mask keeps the index within the two channels. Each has its own states, so left and right
    // must be fed under different channel numbers.
    ChannelState& c = channels_[channel & 1];
    const double low = c.low[0].step(low_pass_[0], x);
    const double high = c.high[0].step(high_pass_[0], x);
    if (band_count <= 2) {
        return { low, high, 0.0, 0.0 };
    }
    // The low band does not pass through the second crossover, so an all-pass at that frequency
    // gives it a matching phase shift before the bands are summed.
    const double low_shifted = all_pass_[1].step(c.low_ap2, low);
    const double mid = c.low[1].step(low_pass_[1], high);
    const double top = c.high[1].step(high_pass_[1], high);
    if (band_count == 3) {
        return { low_shifted, mid, top, 0.0 };
    }
    // Both lower bands now skip the third crossover and need its phase shift. They share
    // coefficients but not state, because a filter state belongs to a single signal.
    return { all_pass_[2].step(c.low_ap3, low_shifted), all_pass_[2].step(c.mid_ap3, mid),
             c.low[2].step(low_pass_[2], top), c.high[2].step(high_pass_[2], top) };
}

void CrossoverNetwork::clear() noexcept {
    channels_ = {};
}

std::size_t MbComp::band_count(float value) noexcept {
    const double r = round_half_away(static_cast<double>(value));
    if (!(r > 0.0)) {
        return 2; // negatives and NaN
    }
    // Choices 0, 1 and 2 mean two, three and four bands; 1.4 rounds to 1 and gives three. Testing
    // before the cast keeps large values in range.
    return r >= 2.0 ? 4 : 2 + static_cast<std::size_t>(r);
}

MbComp::MbComp() {
    const auto& params = find_descriptor("mb_comp")->params;
    for (std::size_t i = 0; i < param_count; ++i) {
        params_[i] = params[i].default_value;
    }
    level_db_.fill(floor_db);
    design_crossovers();
}

void MbComp::design_crossovers() noexcept {
    crossovers_.design(params_[x1], params_[x2], params_[x3], rate_);
}

void MbComp::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    (void)max_block_frames;
    // The rate must be stored before the redesign, which reads rate_.
    rate_ = static_cast<float>(sample_rate_hz);
    analyzer_.prepare(rate_);
    design_crossovers();
    reset();
}

void MbComp::set_param(std::size_t index, float value) noexcept {
    if (index >= param_count) {
        return;
    }
    params_[index] = value;
    // This relies on the crossover parameters standing at the front of Param, up to x3. The value
    // is stored first because the redesign reads it from params_.
    if (index <= x3) {
        design_crossovers();
    }
}

void MbComp::reset() noexcept {
    crossovers_.clear();
    envelopes_.fill(0.0f);
    gain_db_.fill(0.0f);
    level_db_.fill(floor_db);
    analyzer_.reset();
}

void MbComp::process(std::span<float> left, std::span<float> right) noexcept {
    constexpr std::size_t max_bands = CrossoverNetwork::max_bands;
    struct Band {
        float attack = 0.0f, release = 0.0f;
        float compress_slope = 0.0f, lift_slope = 0.0f;
        float threshold = 0.0f, lift_threshold = 0.0f, gain_db = 0.0f;
        bool bypass = false;
        float extreme_db = 0.0f;
    };
    const std::size_t bands = band_count(params_[count]);
    const double solo_rounded = round_half_away(static_cast<double>(params_[solo]));
    // The cap keeps a huge value within the range of the cast, and NaN fails the comparison and
    // becomes 0. Numbers outside 1 to 4 mean no solo.
    const std::size_t soloed = solo_rounded > 0.0 ? static_cast<std::size_t>(
                                                        std::min(solo_rounded, 1e9))
                                                  : 0;
    const float m = params_[mix] / 100.0f;
    const float output_factor = std::pow(10.0f, params_[output] / 20.0f);
    const float t = params_[time] / 100.0f;

    std::array<Band, max_bands> b{};
    for (std::size_t k = 0; k < bands; ++k) {
        const float* p = &params_[first_band + band_params * k];
        b[k].attack = smoothing(p[attack], t, rate_);
        b[k].release = smoothing(p[release], t, rate_);
        // A slope is the gain change per dB past the threshold: ratio 4 gives -0.75, so 10 dB over
        // costs 7.5 dB. Ratios below 1 act as 1 and leave the level alone.
        b[k].compress_slope = 1.0f / std::max(p[ratio], 1.0f) - 1.0f;
        b[k].lift_slope = 1.0f / std::max(p[up], 1.0f) - 1.0f;
        b[k].threshold = p[thresh];
        b[k].lift_threshold = p[below];
        b[k].gain_db = p[gain];
        b[k].bypass = p[bypass] >= 0.5f;
    }

    const std::size_t n = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto split_left = crossovers_.split(0, bands, left[i]);
        const auto split_right = crossovers_.split(1, bands, right[i]);
        double sum_left = 0.0;
        double sum_right = 0.0;
        for (std::size_t k = 0; k < bands; ++k) {
            Band& band = b[k];
            // The louder channel drives the envelope, and both channels get the same gain, so the
            // stereo balance within a band does not shift.
            const float v = std::max(std::fabs(static_cast<float>(split_left[k])),
                                     std::fabs(static_cast<float>(split_right[k])));
            float& e = envelopes_[k];
            e += (v - e) * (v > e ? band.attack : band.release);
            const float level = to_db(e);

            float total = 0.0f;
            if (!band.bypass) {
                const float compression = knee_curve(level - band.threshold, band.compress_slope);
                // The operands are swapped so that the curve grows as the level falls below the
                // threshold. It comes out negative and is negated to raise the level: with a
                // threshold of -40, a ratio of 2 and a level of -50, the lift is 5 dB.
                const float lift_curve = knee_curve(band.lift_threshold - level, band.lift_slope);
                // Faded out between -60 and -80 dBFS so that noise is never raised.
                const float lift = std::min(-lift_curve, 24.0f) *
                                   std::clamp((level + 80.0f) / 20.0f, 0.0f, 1.0f);
                total = compression + lift + band.gain_db;
            }
            // Keeps the strongest gain of the block with its sign, for the meter.
            if (std::fabs(total) > std::fabs(band.extreme_db)) {
                band.extreme_db = total;
            }
            // The skip comes after the envelope and meter updates, so silenced bands keep tracking
            // and can return without a stale level.
            if (soloed >= 1 && soloed <= max_bands && soloed != k + 1) {
                continue;
            }
            // Dry and wet are mixed as a gain on the split band, not against the raw input, so
            // both have the same crossover phase. A gain of 0.5 at 50 % mix gives a weight of
            // 0.75.
            const float weight = 1.0f + m * (std::pow(10.0f, total / 20.0f) - 1.0f);
            sum_left += static_cast<double>(weight) * split_left[k];
            sum_right += static_cast<double>(weight) * split_right[k];
        }
        left[i] = static_cast<float>(sum_left * static_cast<double>(output_factor));
        right[i] = static_cast<float>(sum_right * static_cast<double>(output_factor));
        analyzer_.push(left[i], right[i]);
    }

    for (std::size_t k = 0; k < max_bands; ++k) {
        if (k < bands) {
            gain_db_[k] = b[k].extreme_db;
            level_db_[k] = std::max(to_db(envelopes_[k]), floor_db);
        } else {
            // Bands not in use return to rest, so their meters do not freeze when the band count
            // drops.
            gain_db_[k] = 0.0f;
            level_db_[k] = floor_db;
        }
    }
}

void MbComp::read_meters(std::span<float> out) const noexcept {
    const auto spectrum = analyzer_.bands();
    // The layout is spectrum, four band gains, four band levels. A shorter span receives just the
    // first part.
    const std::size_t n = std::min(out.size(), meter_count);
    for (std::size_t i = 0; i < n; ++i) {
        if (i < spectrum.size()) {
            out[i] = spectrum[i];
        } else if (i < spectrum.size() + 4) {
            out[i] = gain_db_[i - spectrum.size()];
        } else {
            out[i] = level_db_[i - spectrum.size() - 4];
        }
    }
}

} // namespace orvella::dsp
