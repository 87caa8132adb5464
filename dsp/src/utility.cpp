/*
 * Runs a stereo pair through DC removal, delay, phase rotation, a 2x2 gain matrix and bass
 * narrowing, in that order, and meters the result. set_param stores settings and redesigns the
 * coefficients that depend on them, while process carries the filter states, the gliding delays
 * and the previous block's matrix from one call to the next. prepare comes before processing at a
 * new rate, since the delay lengths, filters and smoothing all depend on rate_.
 */
#include <orvella/dsp/utility.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

using enum Utility::Param;

// Each sample closes 0.2 % of the remaining distance to the target delay, a time constant of about
// 500 samples.
constexpr float glide = 0.002f;
constexpr float snap_samples = 0.001f;

bool switch_on(float value) noexcept {
    return value >= 0.5f;
}

} // namespace

Utility::Utility() {
    lines_.resize(48000);
}

// The phase lag of a first-order all-pass at frequency f is 2 * atan(f / fc), so the corner that
// gives the wanted angle at rotation_hz_ is rotation_hz_ / tan(angle / 2). At 90 degrees the
// divisor is 1 and the corner is rotation_hz_ itself.
void Utility::design_rotation() noexcept {
    rotation_on_ = rotation_deg_ > 0.0f;
    if (!rotation_on_) {
        return;
    }
    const double pi = std::numbers::pi;
    const double rate = static_cast<double>(rate_);
    // 180° would put the corner at 0 Hz: it acts as 179°.
    const double d =
        std::tan(static_cast<double>(std::min(rotation_deg_, 179.0f)) * 0.5 * pi / 180.0);
    // Below 0.49 of the rate the tangent that follows stays finite and positive. The 5 Hz floor
    // acts at steep angles: 20 Hz at 179 degrees would ask for about 0.17 Hz.
    const double fc = std::min(0.49 * rate, std::max(5.0, static_cast<double>(rotation_hz_) / d));
    const double t = std::tan(pi * fc / rate);
    all_pass_a_ = static_cast<float>((t - 1.0) / (t + 1.0));
}

void Utility::design_bass_mono() noexcept {
    // The setting goes down to 20 Hz, so the bottom of its range, up to 21 Hz, switches the filter
    // off.
    bass_mono_on_ = bass_mono_hz_ > 21.0f;
    if (!bass_mono_on_) {
        return;
    }
    const double rate = static_cast<double>(rate_);
    const double fc = std::min(0.49 * rate, std::max(1.0, static_cast<double>(bass_mono_hz_)));
    const double w = 2.0 * std::numbers::pi * fc / rate;
    // sin(w) / (2 * Q) with Q = 1 / sqrt(2), a Butterworth high-pass. process runs it twice in
    // series, which makes the slope 24 dB per octave and the level at the corner -6 dB.
    const double alpha = std::sin(w) / std::numbers::sqrt2;
    const double a0 = 1.0 + alpha;
    const double cw = std::cos(w);
    bass_mono_hp_.a1 = -2.0 * cw / a0;
    bass_mono_hp_.a2 = (1.0 - alpha) / a0;
    bass_mono_hp_.b0 = bass_mono_hp_.b2 = (1.0 + cw) / 2.0 / a0;
    bass_mono_hp_.b1 = -(1.0 + cw) / a0;
}

void Utility::convert_delays() noexcept {
    for (std::size_t c = 0; c < 2; ++c) {
        // In double: 20 ms at 48000 Hz is exactly 960 samples.
        delay_target_[c] =
            static_cast<float>(static_cast<double>(std::clamp(delay_ms_[c], 0.0f, 20.0f)) * 0.001 *
                               static_cast<double>(rate_));
    }
}

void Utility::clear_states() noexcept {
    lines_.left.clear();
    lines_.right.clear();
    // The delays start at their targets, so the first block after a clear does not glide.
    // convert_delays must therefore have run before this when the rate changes.
    delay_ = delay_target_;
    p_lr_ = p_ll_ = p_rr_ = 0.0f;
    rot_x1_ = rot_y1_ = dc_x1_ = dc_y1_ = {};
    bass_mono_states_ = {};
}

void Utility::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    (void)max_block_frames;
    rate_ = static_cast<float>(sample_rate_hz);
    lines_.resize(sample_rate_hz);
    design_rotation();
    design_bass_mono();
    // The settings are kept in milliseconds, so a new rate keeps the times.
    convert_delays();
    clear_states();
    // With no earlier matrix to ramp from, the first block uses its own matrix throughout.
    ramp_from_previous_ = false;
}

void Utility::set_param(std::size_t index, float value) noexcept {
    switch (index) {
    case gain:
        gain_ = std::pow(10.0f, value / 20.0f);
        break;
    case width:
        width_ = value / 100.0f;
        break;
    case mono:
        mono_ = switch_on(value);
        break;
    case invert_left:
        invert_left_ = switch_on(value);
        break;
    case invert_right:
        invert_right_ = switch_on(value);
        break;
    case swap:
        swap_ = switch_on(value);
        break;
    case dc:
        dc_ = switch_on(value);
        break;
    case balance:
        balance_ = std::clamp(value / 100.0f, -1.0f, 1.0f);
        break;
    case delay_left:
    case delay_right:
        // Relies on delay_right following delay_left directly in the enumeration, so that the
        // difference is the channel, 0 or 1.
        delay_ms_[index - delay_left] = value;
        convert_delays();
        break;
    case rotation:
        rotation_deg_ = std::clamp(value, 0.0f, 180.0f);
        design_rotation();
        break;
    case rotation_freq:
        rotation_hz_ = std::clamp(value, 20.0f, 2000.0f);
        design_rotation();
        break;
    case bass_mono:
        bass_mono_hz_ = std::clamp(value, 20.0f, 500.0f);
        design_bass_mono();
        break;
    default:
        break;
    }
}

void Utility::reset() noexcept {
    clear_states();
}

Utility::Matrix Utility::matrix() const noexcept {
    const float w = mono_ ? 0.0f : width_;
    const float p = (1.0f + w) / 2.0f;
    const float q = (1.0f - w) / 2.0f;
    const float gl = (invert_left_ ? -gain_ : gain_) * std::min(1.0f - balance_, 1.0f);
    const float gr = (invert_right_ ? -gain_ : gain_) * std::min(1.0f + balance_, 1.0f);
    return swap_ ? Matrix{ gl * q, gl * p, gr * p, gr * q }
                 : Matrix{ gl * p, gl * q, gr * q, gr * p };
}

void Utility::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    const Matrix m = matrix();
    const Matrix from = ramp_from_previous_ ? previous_ : m;
    ramp_from_previous_ = true;
    previous_ = m;
    const bool ramping = from != m;
    const float frames = static_cast<float>(std::max<std::size_t>(n, 1));

    // With both delays settled at exactly zero the lines are bypassed. The snap in the loop is
    // what lets a glide down to zero reach that exact value.
    const bool delays = delay_target_[0] != 0.0f || delay_target_[1] != 0.0f || delay_[0] != 0.0f ||
                        delay_[1] != 0.0f;
    // Smooths the meter powers with a time constant of 0.3 seconds.
    const float k = 1.0f - std::exp(-1.0f / (0.3f * rate_));
    // Puts the DC blocker's corner near 25 / (2 * pi), about 4 Hz, at the usual rates.
    const float dc_pole = 1.0f - 25.0f / rate_;
    const float a = all_pass_a_;
    std::array<DelayLine*, 2> lines{ &lines_.left, &lines_.right };

    for (std::size_t i = 0; i < n; ++i) {
        std::array<float, 2> x{ left[i], right[i] };
        for (std::size_t c = 0; c < 2; ++c) {
            if (dc_) {
                const float y = x[c] - dc_x1_[c] + dc_pole * dc_y1_[c];
                dc_x1_[c] = x[c];
                dc_y1_[c] = y;
                x[c] = y;
            }
            if (delays) {
                float& s = delay_[c];
                const float next = s + (delay_target_[c] - s) * glide;
                // In f32 the step vanishes about 0.015 samples short of a
                // 960-sample target, before the snap distance: a glide that
                // stops moving has arrived too.
                s = std::fabs(delay_target_[c] - next) < snap_samples || next == s
                        ? delay_target_[c]
                        : next;
                lines[c]->write(x[c]);
                x[c] = lines[c]->read(s + 1.0f);
            }
            if (rotation_on_) {
                const float y = a * x[c] + rot_x1_[c] - a * rot_y1_[c];
                rot_x1_[c] = x[c];
                rot_y1_[c] = y;
                x[c] = y;
            }
        }

        // The matrix moves in a straight line over the block, and the last frame takes m itself,
        // so rounding leaves no residue.
        Matrix g = m;
        if (ramping && i + 1 < n) {
            const float t = static_cast<float>(i + 1) / frames;
            for (std::size_t j = 0; j < 4; ++j) {
                g[j] = from[j] + (m[j] - from[j]) * t;
            }
        }
        float l = g[0] * x[0] + g[1] * x[1];
        float r = g[2] * x[0] + g[3] * x[1];

        // Only the side signal is high-passed. Below the corner it fades out and both outputs
        // approach mid, which itself is unfiltered.
        if (bass_mono_on_) {
            const double side = static_cast<double>((l - r) * 0.5f);
            const auto s = static_cast<float>(bass_mono_hp_.step(
                bass_mono_states_[1], bass_mono_hp_.step(bass_mono_states_[0], side)));
            const float mid = (l + r) * 0.5f;
            l = mid + s;
            r = mid - s;
        }

        left[i] = l;
        right[i] = r;
        p_lr_ += (l * r - p_lr_) * k;
        p_ll_ += (l * l - p_ll_) * k;
        p_rr_ += (r * r - p_rr_) * k;
    }
}

void Utility::read_meters(std::span<float> out) const noexcept {
    // A side counts as silent below -120 dB. Only when both are silent do
    // the readings rest (correlation 1, balance 0): with one side silent,
    // as a full balance leaves it, the sides share nothing and the other
    // side is the louder by more than the scale shows.
    constexpr float quiet = 1e-12f;
    const bool left_heard = p_ll_ > quiet;
    const bool right_heard = p_rr_ > quiet;
    const float norm = std::sqrt(p_ll_ * p_rr_);
    float correlation = 1.0f;
    if (norm > quiet)
        correlation = std::clamp(p_lr_ / norm, -1.0f, 1.0f);
    else if (left_heard || right_heard)
        correlation = 0.0f;
    // Positive means the right side is louder: four times the left's power reads about +6 dB.
    float balance_db = 0.0f;
    if (left_heard && right_heard)
        balance_db = std::clamp(10.0f * std::log10(p_rr_ / p_ll_), -24.0f, 24.0f);
    else if (left_heard != right_heard)
        balance_db = right_heard ? 24.0f : -24.0f;
    const std::array<float, 2> all{ correlation, balance_db };
    std::copy_n(all.begin(), std::min(out.size(), all.size()), out.begin());
}

} // namespace orvella::dsp
