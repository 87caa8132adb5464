/*
 * A drive effect with seven curves, run at four times the sample rate. drive_voicing turns the
 * parameters into eight filter sections: 0 to 2 shape the signal before the curve, 3 and 4 apply
 * the opposite gains after it, and 5 to 7 set the final tone. process smooths the gains, shapes
 * each channel, removes DC and mixes the result with a dry signal delayed to match. set_param
 * redesigns the sections at once, while the input gain, level and mix glide to their targets
 * inside process.
 */
#include <orvella/dsp/drive.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace orvella::dsp {
namespace {

using enum Drive::Param;
enum Mode : std::uint32_t { overdrive, distortion, fuzz, tube, tape, transformer, rectifier };

// The value of tanh(0.2), so the overdrive curve passes through zero. Dividing by 1 + tanh_02 puts
// its lower limit at exactly -1 and its upper one near 0.67.
constexpr float tanh_02 = 0.19737533f;

std::uint32_t mode_of(float value) noexcept {
    return std::min<std::uint32_t>(round_to_u32(static_cast<double>(value)), rectifier);
}

float curve(std::uint32_t m, float u) noexcept {
    switch (m) {
    case overdrive:
        return (std::tanh(u + 0.2f) - tanh_02) / (1.0f + tanh_02);
    case distortion:
        return 0.1f * std::tanh(2.0f * u) + 0.9f * std::clamp(u, -1.0f, 1.0f);
    case fuzz:
        return std::clamp(1.5f * std::tanh(2.5f * u), -0.8f, 1.0f);
    case tube:
        // Both halves have slope 1 at zero and so join smoothly, but they level off at 1 and
        // -0.625, and this asymmetry adds even harmonics.
        return u >= 0.0f ? 1.0f - std::exp(-u) : (std::exp(1.6f * u) - 1.0f) / 1.6f;
    case tape:
        return u / std::sqrt(u * u + 1.0f);
    case transformer: {
        const float h = std::tanh(1.2f * u);
        return 0.15f * h * h + 0.85f * h;
    }
    // Reached for rectifier, since the mode is clamped before it gets here. The negative half is
    // folded upwards: h = 1 gives 1.3 and h = -1 gives 0.3.
    default: {
        const float h = std::tanh(1.5f * u);
        return 0.8f * std::fabs(h) + 0.5f * h;
    }
    }
}

} // namespace

// Bias moves the working point along the curve, 50 % by 0.3. Subtracting the curve's value at that
// point makes silence in give silence out in each mode.
float drive_shape(std::uint32_t m, float bias_percent, float v) noexcept {
    const float c = bias_percent / 100.0f * 0.6f;
    const std::uint32_t k = std::min<std::uint32_t>(m, rectifier);
    return curve(k, v + c) - curve(k, c);
}

DriveFilters drive_voicing(float rate_hz, std::span<const float> p) noexcept {
    const double r = static_cast<double>(rate_hz);
    const auto at = [&](std::size_t i) { return static_cast<double>(i < p.size() ? p[i] : 0.0f); };
    const double top = 0.49 * r;
    // Keeps design frequencies between 1 Hz and just under Nyquist.
    const auto held = [top](double f) { return std::min(top, std::max(1.0, f)); };
    DriveFilters f;
    auto& s = f.sections;
    // Settings at the neutral end leave their section at its default: a low cut up to 21 Hz, a
    // tone from 19500 Hz, and gains within 0.01 dB of zero.
    if (at(low_cut) > 21.0) {
        s[0] = Biquad::design(FilterKind::high_pass, held(at(low_cut)), 0.707, 0.0, r);
    }
    if (std::fabs(at(focus)) > 0.01) {
        // The focus band is raised before the curve and lowered by the same gain after it, so it
        // changes which frequencies distort more than it changes the overall tone.
        s[1] = Biquad::design(FilterKind::peak, held(at(focus_freq)), 0.9, at(focus), r);
        s[4] = Biquad::design(FilterKind::peak, held(at(focus_freq)), 0.9, -at(focus), r);
    }
    const std::uint32_t m = mode_of(static_cast<float>(at(mode)));
    // The same pairing for two modes: tape drives the highs above 3 kHz harder by 8 dB,
    // transformer the lows below 120 Hz by 9 dB.
    if (m == tape || m == transformer) {
        const FilterKind kind = m == tape ? FilterKind::high_shelf : FilterKind::low_shelf;
        const double hz = std::min(top, m == tape ? 3000.0 : 120.0);
        const double gain = m == tape ? 8.0 : 9.0;
        s[2] = Biquad::design(kind, hz, 0.707, gain, r);
        s[3] = Biquad::design(kind, hz, 0.707, -gain, r);
    }
    if (at(tone) < 19500.0) {
        s[5] =
            Biquad::design(FilterKind::low_pass, held(std::min(at(tone), 0.45 * r)), 0.707, 0.0, r);
    }
    if (std::fabs(at(bass)) > 0.01) {
        s[6] = Biquad::design(FilterKind::low_shelf, std::min(top, 100.0), 0.707, at(bass), r);
    }
    if (std::fabs(at(mid)) > 0.01) {
        s[7] = Biquad::design(FilterKind::peak, held(at(mid_freq)), 0.8, at(mid), r);
    }
    return f;
}

double drive_response_db(double freq_hz, const DriveFilters& filters, double rate_hz,
                         std::array<std::size_t, 3> sections) noexcept {
    // Evaluates each transfer function on the unit circle at this frequency and adds the results
    // in dB, as for filters in series. std::norm is the squared magnitude, hence the square root
    // below; the floors stop a perfect null at -240 dB.
    const double w = 2.0 * std::numbers::pi * freq_hz / rate_hz;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    double sum = 0.0;
    for (const std::size_t i : sections) {
        const Biquad& s = filters.sections[std::min<std::size_t>(i, 7)];
        const double num = std::abs(s.b0 + s.b1 * z1 + s.b2 * z2);
        const double den = std::max(std::norm(1.0 + s.a1 * z1 + s.a2 * z2), 1e-30);
        sum += 20.0 * std::log10(std::max(num / std::sqrt(den), 1e-12));
    }
    return sum;
}

Drive::Drive() {
    const auto& params = find_descriptor("drive")->params;
    for (std::size_t i = 0; i < param_count; ++i) {
        params_[i] = params[i].default_value;
    }
    for (auto& o : oversamplers_) {
        o = design_oversampling_filter();
    }
    filters_ = drive_voicing(rate_, params_);
}

float Drive::input_gain_target() const noexcept {
    const float d = std::clamp(params_[drive], 0.0f, 100.0f);
    const float trim = mode_of(params_[mode]) == fuzz ? 11.5f : 0.0f;
    // From -24 dB at 0 to +48 dB at 100; a drive of 50 gives 12 dB, a factor of about 4. Fuzz gets
    // 11.5 dB less.
    return std::pow(10.0f, (0.72f * d - 24.0f - trim) / 20.0f);
}

void Drive::clear_signal() noexcept {
    for (auto& o : oversamplers_) {
        o.clear();
    }
    channels_ = {};
    dry_index_ = 0;
    dry_power_ = wet_power_ = 0.0f;
    input_spectrum_.reset();
    output_spectrum_.reset();
}

void Drive::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    (void)max_block_frames;
    rate_ = static_cast<float>(sample_rate_hz);
    // The smoothed gains start on their targets, so the first samples do not fade in from old
    // values.
    input_gain_ = input_gain_target();
    level_gain_ = std::pow(10.0f, params_[level] / 20.0f);
    mix_ = params_[mix] / 100.0f;
    filters_ = drive_voicing(rate_, params_);
    input_spectrum_.prepare(rate_);
    output_spectrum_.prepare(rate_);
    clear_signal();
}

void Drive::set_param(std::size_t index, float value) noexcept {
    if (index < param_count) {
        params_[index] = value;
        filters_ = drive_voicing(rate_, params_);
    }
}

void Drive::reset() noexcept {
    // The section and DC blocker states go too: after a non-finite sample
    // they would hold NaN, and the engine's reset of the insert would leave
    // it silent for good.
    clear_signal();
}

void Drive::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    const float r = rate_;
    const std::uint32_t m = mode_of(params_[mode]);
    const float t_input = input_gain_target();
    const float t_level = std::pow(10.0f, params_[level] / 20.0f);
    const float t_mix = params_[mix] / 100.0f;
    // The gains move with a 15 ms time constant, the power averages for automatic gain with 400
    // ms.
    const float k = std::exp(-1.0f / (0.015f * r));
    const float a = 1.0f - std::exp(-1.0f / (0.4f * r));
    const bool automatic = params_[auto_gain] >= 0.5f;
    const auto& sec = filters_.sections;
    const std::array<std::span<float>, 2> io{ left, right };

    for (std::size_t i = 0; i < n; ++i) {
        if (display_) {
            input_spectrum_.push(left[i], right[i]);
        }
        input_gain_ = t_input + (input_gain_ - t_input) * k;
        level_gain_ = t_level + (level_gain_ - t_level) * k;
        mix_ = t_mix + (mix_ - t_mix) * k;
        // Bias shrinks with input gains below 1. At drive 0 outside fuzz the gain is about 0.063,
        // so a full bias acts like 6.3 % and a quiet signal is not pushed far up the curve.
        const float be = params_[bias] * std::min(input_gain_, 1.0f);
        const float c = be / 100.0f * 0.6f;
        const float curve_c = curve(m, c);
        const float swing = (std::fabs(drive_shape(m, be, 0.5f * input_gain_)) +
                             std::fabs(drive_shape(m, be, -0.5f * input_gain_))) /
                            2.0f;
        // Makes a peak of 0.5 come out near 0.5 whatever the drive. The swing averages both
        // polarities because the curves are asymmetric, and it is recalculated per sample because
        // the input gain is still gliding.
        const float norm = 0.5f / std::max(swing, 0.000001f);

        std::array<float, 2> wet{}, dry{};
        // Adding 40 modulo 64 is the same as going back 24: index 10 reads slot 50, written 24
        // samples earlier.
        const std::uint32_t older = (dry_index_ + 40) & 63u;
        for (std::size_t ch = 0; ch < 2; ++ch) {
            Channel& st = channels_[ch];
            const float x = io[ch][i];
            double pre = static_cast<double>(x);
            for (std::size_t s = 0; s < 3; ++s) {
                pre = sec[s].step(st.states[s], pre);
            }
            std::array<float, 4> up =
                oversamplers_[ch].upsample(static_cast<float>(pre) * input_gain_);
            for (float& u : up) {
                // Equals drive_shape with the bias be, but with the value at the working point
                // calculated once for all four samples. c has to use the same scaling as in that
                // function.
                u = curve(m, u + c) - curve_c;
            }
            const float y = oversamplers_[ch].downsample(up) * norm;
            double post = static_cast<double>(y);
            post = sec[4].step(st.states[4], sec[3].step(st.states[3], post));
            // A DC blocker with its corner near 38 Hz at 48 kHz. Asymmetric curves create an
            // offset that changes with the signal, which subtracting curve_c cannot remove.
            const float blocked = 0.995f * st.dc_out + (static_cast<float>(post) - st.dc_in);
            st.dc_in = static_cast<float>(post);
            st.dc_out = blocked;
            double out = static_cast<double>(blocked);
            for (std::size_t s = 5; s < 8; ++s) {
                out = sec[s].step(st.states[s], out);
            }
            // One sample more: the oversampling pair delays 23 samples, and
            // the wet path must meet the dry one at 24.
            wet[ch] = st.wet_previous;
            st.wet_previous = static_cast<float>(out);
            st.dry[dry_index_] = x;
            dry[ch] = st.dry[older];
        }
        // Both channels share this index, so it moves on after the channel loop.
        dry_index_ = (dry_index_ + 1) & 63u;

        float wet_gain = level_gain_;
        if (automatic) {
            dry_power_ += ((dry[0] * dry[0] + dry[1] * dry[1]) / 2.0f - dry_power_) * a;
            wet_power_ += ((wet[0] * wet[0] + wet[1] * wet[1]) / 2.0f - wet_power_) * a;
            // In near silence the last gain is held, so noise is not pulled up between phrases.
            // Otherwise the gain heads for the square root of the power ratio: dry 0.04 against
            // wet 0.16 gives 0.5.
            if (dry_power_ > 1e-8f && wet_power_ > 1e-10f) {
                auto_gain_ +=
                    (std::clamp(std::sqrt(dry_power_ / wet_power_), 0.06f, 16.0f) - auto_gain_) * a;
            }
            // Automatic gain replaces the level setting. The wet power is measured before this
            // gain, so the correction does not feed back into itself.
            wet_gain = auto_gain_;
        } else {
            auto_gain_ = 1.0f;
        }
        for (std::size_t ch = 0; ch < 2; ++ch) {
            io[ch][i] = wet[ch] * wet_gain * mix_ + dry[ch] * (1.0f - mix_);
        }
        if (display_) {
            output_spectrum_.push(left[i], right[i]);
        }
    }
}

void Drive::read_meters(std::span<float> out) const noexcept {
    const auto in = input_spectrum_.bands();
    const auto outp = output_spectrum_.bands();
    for (std::size_t i = 0; i < out.size() && i < 256; ++i) {
        // The first 128 slots are the input spectrum, the next 128 the output spectrum.
        out[i] = i < 128 ? in[i] : outp[i - 128];
    }
}

} // namespace orvella::dsp
