/*
 * Filters two channels through four equaliser sections, then a tanh stage at four times the rate,
 * a DC blocker and an output gain. set_param writes only target_; process moves current_ towards
 * it once per sub-block and rebuilds the sections until settled_ is true again. response_db uses
 * the same section design as the audio path, so a drawn curve follows the filters, without the
 * tanh stage or the output gain.
 */
#include <orvella/dsp/vintage_eq.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

using enum VintageEq::Param;

constexpr std::array<float, VintageEq::param_count> k_defaults{ 2, 3, 2, 4, 2, 5, 2, 0, 25, 0 };
constexpr std::array<double, 4> k_low_hz{ 20, 30, 60, 100 };
constexpr std::array<double, 7> k_high_hz{ 3000, 4000, 5000, 8000, 10000, 12000, 16000 };
constexpr std::array<double, 3> k_cut_hz{ 5000, 10000, 20000 };

// How close a gliding setting must come before it snaps; choices jump.
constexpr std::array<float, VintageEq::param_count> k_snap{
    0, 0.001f, 0.001f, 0, 0.001f, 0.001f, 0, 0.001f, 0.01f, 0.0024f
};

bool is_choice(std::size_t i) noexcept {
    return i == low_freq || i == high_freq || i == cut_freq;
}

// Rounds a setting to a table index and caps it at the last entry: 9 with the four low frequencies
// gives index 3, 100 Hz.
std::size_t choice(float value, std::size_t count) noexcept {
    return std::min<std::size_t>(round_to_u32(static_cast<double>(value)), count - 1);
}

} // namespace

VintageEq::VintageEq() {
    target_ = k_defaults;
    current_ = k_defaults;
    sections_ = update(current_, param_count, rate_);
    for (auto& o : oversamplers_) {
        o = design_oversampling_filter();
    }
}

std::array<Biquad, 4> VintageEq::update(std::span<const float> params, std::size_t count,
                                        double rate) noexcept {
    // A setting beyond count or beyond the span takes its default, so a short list still yields a
    // full set of sections.
    const auto at = [&](std::size_t i) {
        return static_cast<double>(i < count && i < params.size() ? params[i] : k_defaults[i]);
    };
    const auto pick = [&](std::size_t i) { return static_cast<float>(at(i)); };
    const double fl = k_low_hz[choice(pick(low_freq), k_low_hz.size())];
    const double fh = k_high_hz[choice(pick(high_freq), k_high_hz.size())];
    const double fa = k_cut_hz[choice(pick(cut_freq), k_cut_hz.size())];
    // The settings scale to decibels: a low boost of 10 gives +13.5 dB, a low cut of 10 gives
    // -17.5 dB. The cut sits at 1.5 times the boost's frequency, 90 Hz against 60 Hz, so using
    // both shapes the bass instead of merely cancelling. The peak's third argument runs from 2.8
    // at bandwidth 0 down to 0.3 at bandwidth 10.
    return {
        Biquad::design_matched(FilterKind::low_shelf, fl, 1.0, at(low_boost) * 13.5 / 10.0, rate),
        Biquad::design_matched(FilterKind::low_shelf, 1.5 * fl, 0.5, at(low_cut) * -17.5 / 10.0,
                               rate),
        Biquad::design_matched(FilterKind::peak, fh, (10.0 - at(bandwidth)) * 0.25 + 0.3,
                               at(high_boost) * 18.0 / 10.0, rate),
        Biquad::design_matched(FilterKind::high_shelf, fa, 0.6, at(high_cut) * -16.0 / 10.0, rate),
    };
}

float VintageEq::response_db(std::span<const float> params, std::size_t count, float rate,
                             float freq) noexcept {
    double sum = 0.0;
    for (const Biquad& s : update(params, count, static_cast<double>(rate))) {
        sum += Biquad::magnitude_db(s, static_cast<double>(freq), static_cast<double>(rate));
    }
    return static_cast<float>(sum);
}

void VintageEq::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    (void)max_block_frames;
    rate_ = static_cast<float>(sample_rate_hz);
    // Jumps to the targets, so playback starts with the chosen sound and not with a glide; the
    // sections are rebuilt because they depend on the rate.
    current_ = target_;
    settled_ = true;
    sections_ = update(current_, param_count, rate_);
    reset();
}

void VintageEq::set_param(std::size_t index, float value) noexcept {
    if (index < param_count) {
        target_[index] = value;
        settled_ = false;
    }
}

void VintageEq::reset() noexcept {
    states_ = {};
    for (auto& o : oversamplers_) {
        o.clear();
    }
    dc_in_ = dc_out_ = {};
}

std::uint32_t VintageEq::latency() const noexcept {
    // Counts taps_length - 1 samples at the fourfold rate as whole frames, rounded up: 63 taps
    // would give (62 + 3) / 4 = 16.
    return static_cast<std::uint32_t>((Oversampler::taps_length - 1 + 3) / 4);
}

void VintageEq::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t frames = std::min(left.size(), right.size());
    const float r = 1.0f - 25.0f / rate_;
    const double step_factor = std::exp(-1.0 / (0.025 * static_cast<double>(rate_)));
    const std::array<std::span<float>, 2> io{ left, right };

    for (std::size_t at = 0; at < frames; at += sub_block) {
        const std::size_t n = std::min(sub_block, frames - at);
        if (!settled_) {
            // The share of the distance covered in n frames with a 25 ms time constant. Raising
            // the per-frame factor to n keeps the glide speed the same for a short last sub-block;
            // 32 frames at 48000 Hz would cover about 2.6 %.
            const auto k = static_cast<float>(1.0 - std::pow(step_factor, static_cast<double>(n)));
            bool all = true;
            for (std::size_t i = 0; i < param_count; ++i) {
                float& c = current_[i];
                const float t = target_[i];
                if (is_choice(i)) {
                    // A choice picks a table entry, so there is nothing to glide through, and it
                    // does not hold back settling.
                    c = t;
                    continue;
                }
                c += k * (t - c);
                if (std::fabs(t - c) <= k_snap[i]) {
                    c = t;
                }
                // NaN targets never settle, like any other unreachable one.
                all = all && c == t;
            }
            settled_ = all;
            sections_ = update(current_, param_count, rate_);
        }
        const float gain = std::pow(10.0f, current_[output] / 20.0f);
        const float w = current_[warmth] / 100.0f;
        const float drive = 1.0f + 2.5f * w;
        const float bias = 0.1f * w;
        // The curve's value at zero input; subtracting it below keeps silence at zero in spite of
        // the bias.
        const float bias_tanh = std::tanh(bias);

        for (std::size_t c = 0; c < 2; ++c) {
            auto& os = oversamplers_[c];
            auto& st = states_[c];
            for (float& x : io[c].subspan(at, n)) {
                double y = static_cast<double>(x);
                for (std::size_t s = 0; s < 4; ++s) {
                    y = sections_[s].step(st[s], y);
                }
                std::array<float, 4> u = os.upsample(static_cast<float>(y));
                for (float& v : u) {
                    // Blends from the plain sample at w = 0 to the full curve at w = 1, where
                    // drive is 3.5 and bias 0.1. Dividing by drive keeps quiet signals near their
                    // level. At w = 0 the sample still goes through both resampling steps, so the
                    // delay does not change with warmth.
                    v = v + w * ((std::tanh(drive * v + bias) - bias_tanh) / drive - v);
                }
                const float z = os.downsample(u);
                // The bias makes the curve lopsided, which turns loud signals into a DC offset;
                // this one-pole blocker takes it out before the gain.
                const float d = z - dc_in_[c] + r * dc_out_[c];
                dc_in_[c] = z;
                dc_out_[c] = d;
                x = d * gain;
            }
        }
    }
}

} // namespace orvella::dsp
