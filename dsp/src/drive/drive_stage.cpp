/*
 * The drive section of the pedals: a table maps a pedal kind to a voicing, and DriveStage turns
 * that voicing and three knob values into filters and gains. configure must run before process,
 * which filters, distorts and adds clean signal at four times the rate, then applies tone and
 * output gain at the normal rate. configure leaves the filter states alone, so knobs can move
 * during playback, while reset clears the signal and keeps the settings.
 */
#include <orvella/dsp/drive_stage.hpp>

#include "tone_sections.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

using Tone = DriveVoicing::Tone;

// Indexed by pedal kind; the others hold no drive.
struct KindVoicing {
    std::uint32_t kind;
    DriveVoicing voicing;
};

// clang-format off
constexpr std::array<KindVoicing, 10> k_voicings { {
    { 2, { Tone::sweep, 500, 3500, 720, 0, 0, 12, 41, 2, 6000, 0 } },
    { 3, { Tone::blend, 700, 1800, 90, 500, -3, 18, 46, 0, 20000, 2 } },
    { 4, { Tone::tilt, 2500, 4, 30, 0, 0, 16, 46, 0, 20000, 3 } },
    { 13, { Tone::tilt, 1500, 9, 300, 1000, 2, 6, 36, 0.8f, 20000, 3 } },
    { 14, { Tone::tilt, 1800, 10, 100, 0, 0, 10, 42, 0, 20000, 1 } },
    { 15, { Tone::sweep, 475, 16000, 60, 0, 0, 12, 60, 0, 3500, 2 } },
    { 16, { Tone::blend, 500, 1200, 100, 0, 0, 14, 40, 0, 20000, 4 } },
    { 17, { Tone::blend, 400, 2200, 150, 900, 6, 20, 46, 0, 20000, 4 } },
    { 18, { Tone::tilt, 3000, 6, 1200, 0, 0, 6, 26, 0.15f, 20000, 3 } },
    { 21, { Tone::sweep, 800, 7000, 720, 0, 0, 14, 44, 1, 20000, 1 } },
} };
// clang-format on

/** Butterworth sections as the pedals design them (α = sin w / 1.414). */
Biquad butterworth(bool high, double f, double rate) noexcept {
    const double w = 2.0 * std::numbers::pi * f / rate;
    const double alpha = std::sin(w) / 1.414;
    const double cw = std::cos(w);
    const double a0 = 1.0 + alpha;
    Biquad s;
    // All coefficients are divided by a0, so the recursion needs no a0 of its own. The low-pass
    // has a gain of exactly 1 at DC.
    s.b0 = s.b2 = (high ? (1.0 + cw) : (1.0 - cw)) / 2.0 / a0;
    s.b1 = (high ? -(1.0 + cw) : (1.0 - cw)) / a0;
    s.a1 = -2.0 * cw / a0;
    s.a2 = (1.0 - alpha) / a0;
    return s;
}

} // namespace

std::optional<DriveVoicing> drive_stage_voicing(std::uint32_t kind) noexcept {
    for (const auto& v : k_voicings) {
        if (v.kind == kind) {
            return v.voicing;
        }
    }
    return std::nullopt;
}

float drive_stage_curve(std::uint8_t curve, float v) noexcept {
    switch (curve) {
    case 0:
        return std::tanh(v);
    case 1:
        // The negative half bends earlier and stops at -0.667, but keeps slope 1 at zero, so the
        // halves meet without a kink.
        return v >= 0.0f ? std::tanh(v) : std::tanh(1.5f * v) / 1.5f;
    case 2:
        // The exponents 2.5 and 0.4 multiply to 1, so large inputs approach 1 or -1.
        return v / std::pow(1.0f + std::pow(std::fabs(v), 2.5f), 0.4f);
    case 3:
        // Subtracting tanh(0.25) brings zero back to zero and leaves limits of about 0.755 and
        // -1.245.
        return std::tanh(v + 0.25f) - std::tanh(0.25f);
    default: {
        // Two limiters in a row: w stays within 4 either way, and the result within 4 / cbrt(65),
        // about 0.995.
        const float w = 4.0f * v / std::sqrt(1.0f + v * v);
        return w / std::cbrt(1.0f + std::fabs(w) * w * w);
    }
    }
}

DriveStage::DriveStage() noexcept {
    oversampler.design_short();
}

void DriveStage::configure(const DriveVoicing& v, float u1, float u2, float u3,
                           float rate_hz) noexcept {
    const double r = static_cast<double>(rate_hz);
    const double r4 = 4.0 * r;
    // Filters inside the oversampled loop are designed for the fourfold rate, the tone filters for
    // the normal one. Mixing up the two would shift their corners by a factor of four.
    const auto fast = [r4](double f) { return std::clamp(f, 1.0, 0.49 * r4); };
    const auto slow = [r](double f) { return std::clamp(f, 1.0, 0.49 * r); };
    drive_gain =
        std::pow(10.0f, (v.drive_low_db + (v.drive_high_db - v.drive_low_db) * u1) / 20.0f);
    pre = butterworth(true, fast(v.pre_hz), r4);
    mid = v.mid_db == 0.0 ? Biquad{} : tone_sections::peaking(fast(v.mid_hz), v.mid_db, 0.8, r4);
    const double cut =
        20000.0 - (20000.0 - static_cast<double>(v.top_cut_hz)) * static_cast<double>(u1);
    top_cut = butterworth(false, fast(cut), r4);
    curve = v.curve;
    clean = v.clean_blend;
    blend_mode = false;
    const double tone = static_cast<double>(u2);
    switch (v.tone) {
    case DriveVoicing::Tone::sweep:
        // Sweeps the corner by equal ratios: between 500 and 3500 Hz the middle of the knob is
        // about 1323 Hz.
        tone1 = butterworth(false, slow(v.t0 * std::pow(v.t1 / v.t0, tone)), r);
        tone2 = Biquad{};
        break;
    case DriveVoicing::Tone::tilt:
        // The shelf is flat at the middle of the knob and reaches plus or minus t1 dB at its ends.
        tone1 = tone_sections::high_shelf(slow(v.t0), (tone - 0.5) * 2.0 * v.t1, r);
        tone2 = butterworth(false, slow(9000.0), r);
        break;
    case DriveVoicing::Tone::blend:
        tone1 = butterworth(false, slow(v.t0), r);
        tone2 = butterworth(true, slow(v.t1), r);
        tone_blend = u2;
        blend_mode = true;
        break;
    }
    // Estimates the output for a 0.3 peak, so curve, clean and drive_gain must be set first. The
    // output gain brings that peak to about 0.4, with the level knob adding up to 15 dB either
    // way; the 0.05 floor caps the correction at 8.
    const float y0 = drive_stage_curve(curve, 0.3f * drive_gain);
    output_gain = std::pow(10.0f, (u3 - 0.5f) * 30.0f / 20.0f) * 0.4f /
                  std::max(std::fabs(y0) + 0.3f * clean, 0.05f);
}

void DriveStage::process(std::span<float> buffer) noexcept {
    for (float& x : buffer) {
        std::array<float, 4> up = oversampler.upsample_short(x);
        for (float& u : up) {
            const double v = mid.step(mid_state, pre.step(pre_state, static_cast<double>(u)));
            const float s = drive_stage_curve(curve, static_cast<float>(v) * drive_gain);
            const double t = top_cut.step(top_cut_state, static_cast<double>(s));
            // The u on the right is still the sample from before the filters and the curve. Adding
            // it ahead of the downsampler gives both parts the same resampling delay.
            u = static_cast<float>(t) + clean * u;
        }
        const double y = static_cast<double>(oversampler.downsample_short(up));
        double out;
        if (blend_mode) {
            // Here the two tone filters run side by side on the same input and the knob fades
            // between them; in the other types they run in series.
            out = (1.0 - static_cast<double>(tone_blend)) * tone1.step(tone1_state, y) +
                  static_cast<double>(tone_blend) * tone2.step(tone2_state, y);
        } else {
            out = tone2.step(tone2_state, tone1.step(tone1_state, y));
        }
        x = static_cast<float>(out) * output_gain;
    }
}

void DriveStage::reset() noexcept {
    pre_state = mid_state = tone1_state = tone2_state = top_cut_state = {};
    oversampler.clear();
}

} // namespace orvella::dsp
