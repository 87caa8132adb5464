/*
 * Runs one effect pedal of the rig, whose kind and three knobs can change from block to block. The
 * first pass turns the controls into effect settings, then processes the mono signal ahead of the
 * amp; the second pass runs delays and reverb on the stereo signal behind the cabinet. The second
 * pass takes the kind from the cache that the first pass fills, so the first must come before it
 * in a block. Rate-dependent constants are worked out separately and handed in, which spares
 * configure that work on a knob change.
 */
#include <orvella/dsp/pedal.hpp>

#include "tone_sections.hpp"

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
constexpr float pi = std::numbers::pi_v<float>;

// A kind counts as a drive exactly when it has a voicing, the same test configure uses, so the
// drive stage is run only for kinds it can be set up for.
bool is_drive(PedalKind kind) noexcept {
    return drive_stage_voicing(static_cast<std::uint32_t>(kind)).has_value();
}

/** The shelf of "Clean Boost" and "Capture": y = shelf(level × x).  [audio] */
void level_and_shelf(std::span<float> buffer, float level, const Biquad& shelf,
                     BiquadState& state) noexcept {
    for (float& x : buffer) {
        x = static_cast<float>(shelf.step(state, static_cast<double>(level * x)));
    }
}

/** A raw knob as the tremolo reads it. A NaN would stay in the phase for
    good (reset keeps the phase), so it counts as 0 like a knob position. */
float raw_knob(float knob) noexcept {
    return std::isnan(knob) ? 0.0f : knob;
}

} // namespace

PedalKind pedal_kind_from_value(float value) noexcept {
    const std::uint32_t k = round_to_u32(static_cast<double>(value));
    // Values above the last kind are held at the last kind, so the cast stays within the
    // enumerators' range.
    return static_cast<PedalKind>(std::min<std::uint32_t>(k, pedal_kind_count - 1));
}

float pedal_knob_position(float knob) noexcept {
    // Tested first because std::min and std::max, with the arguments in this order, would hand a
    // NaN straight through. Otherwise 0 to 10 maps to 0 to 1, and a knob at 12 gives 1.
    if (std::isnan(knob)) {
        return 0.0f;
    }
    return std::min(std::max(knob / 10.0f, 0.0f), 1.0f);
}

// These are the kinds that process_before_amp skips and process_after_cabinet handles; the three
// places must agree, or a pedal runs twice or not at all.
bool pedal_runs_after_cabinet(PedalKind kind) noexcept {
    return kind == PedalKind::tape_delay || kind == PedalKind::analog_delay ||
           kind == PedalKind::reverb;
}

PedalBlockConstants PedalBlockConstants::for_rate(std::uint32_t rate) noexcept {
    const double r = static_cast<double>(std::max<std::uint32_t>(rate, 1));
    PedalBlockConstants c;
    c.rate = static_cast<std::uint32_t>(r);
    // One-pole coefficients, the share of the old value kept per sample, for time constants of 4
    // ms, 120 ms and 10 ms. At 48000 Hz the first spans 192 samples.
    c.wah_attack = static_cast<float>(std::exp(-1.0 / (0.004 * r)));
    c.wah_release = static_cast<float>(std::exp(-1.0 / (0.12 * r)));
    c.wah_smoothing = static_cast<float>(std::exp(-1.0 / (0.01 * r)));
    // The shelf sits at 1800 Hz, held below half the sample rate when the rate is very low.
    c.shelf_w = 2.0 * std::numbers::pi * std::min(0.49 * r, 1800.0) / r;
    c.shelf_cos = std::cos(c.shelf_w);
    // This is sin(w) / (2Q) with a Q of 0.7.
    c.shelf_alpha = std::sin(c.shelf_w) / 1.4;
    return c;
}

float Wah::centre_hz(float s) noexcept {
    return 350.0f * std::pow(44.0f / 7.0f, s);
}

// An envelope follower moves the centre of a state-variable filter. State is worked on in locals
// and written back at the end, so a sweep continues smoothly over block borders. q must not be
// zero; configure keeps it between 2 and 10.
void Wah::process(std::span<float> buffer) noexcept {
    const float k = 1.0f / q;
    const float band_gain = 1.0f + 0.4f * q;
    float e = envelope;
    float s = position;
    float z1 = ic1;
    float z2 = ic2;
    for (float& x : buffer) {
        const float v = std::fabs(x);
        const float c = v <= e ? release : attack;
        e = v + (e - v) * c;
        // The envelope's push is full from a level of 1/6 upwards, and the sum with the resting
        // position stops at 1, the top of the sweep.
        const float t = std::min(base + amount * std::min(6.0f * e, 1.0f), 1.0f);
        s = t + (s - t) * smoothing;
        const float g = std::tan(pi * centre_hz(s) / rate);
        // Solves the filter's feedback loop in closed form, without a one-sample delay, which
        // keeps it well behaved while g changes with each sample.
        const float hp = (x - (k + g) * z1 - z2) / (1.0f + g * (g + k));
        const float bp = g * hp + z1;
        const float lp = g * bp + z2;
        z1 = g * hp + bp;
        z2 = g * bp + lp;
        x = band_gain * bp + 0.1f * lp;
    }
    envelope = e;
    position = s;
    ic1 = z1;
    ic2 = z2;
}

Pedal::Pedal() {
    // Nothing reads a pedal delay's spectrum (the rig has no such meter), so
    // its display analysis, a third of the delay's cost, stays off.
    delay.set_display(false);
}

void Pedal::prepare(std::uint32_t rate, std::size_t max_block_frames) {
    compressor.prepare(rate, max_block_frames);
    chorus.prepare(rate, max_block_frames);
    phaser.prepare(rate, max_block_frames);
    flanger.prepare(rate, max_block_frames);
    delay.prepare(rate, max_block_frames);
    reverb.rate = static_cast<float>(rate);
    reverb.prepare();
    if (capture_set) {
        capture_set->prepare(rate, max_block_frames);
    }
    // The block constants are not part of configure's comparison, so the cache is dropped here to
    // have rate-dependent settings worked out again.
    cache = PedalCache{};
}

// Clears signal memory but keeps settings, cache, tremolo phase and the wah's smoothed position.
void Pedal::reset() noexcept {
    compressor.reset();
    chorus.reset();
    flanger.reset();
    phaser.reset();
    delay.reset();
    reverb.clear();
    drive.reset();
    wah.envelope = 0.0f;
    wah.ic1 = 0.0f;
    wah.ic2 = 0.0f;
    shelf_state = BiquadState{};
}

PedalKind Pedal::configured_kind() const noexcept {
    // A NaN kind in the cache means not configured yet, and such a pedal passes the signal
    // through.
    return std::isnan(cache.kind) ? PedalKind::empty : pedal_kind_from_value(cache.kind);
}

// Returns true when the kind or a knob differs from the last call. Comparing raw values first
// spares the powers and parameter updates on blocks where nothing moved.
bool Pedal::configure(PedalKind kind, float knob1, float knob2, float knob3,
                      const PedalBlockConstants& block) noexcept {
    const auto kind_value = static_cast<float>(static_cast<std::uint8_t>(kind));
    if (kind_value == cache.kind && knob1 == cache.knob1 && knob2 == cache.knob2 &&
        knob3 == cache.knob3) {
        return false;
    }
    cache = PedalCache{ kind_value, knob1, knob2, knob3 };
    const float u1 = pedal_knob_position(knob1);
    const float u2 = pedal_knob_position(knob2);
    const float u3 = pedal_knob_position(knob3);

    switch (kind) {
    case PedalKind::clean_boost:
        // Gain from 1 to 10, so 0 to 20 dB; the shelf is neutral with knob 2 at 5.
        level = std::pow(10.0f, u1);
        shelf = tone_sections::high_shelf_on(block.shelf_cos, block.shelf_alpha,
                                             (static_cast<double>(u2) - 0.5) * 12.0);
        break;
    case PedalKind::capture:
        // Runs from -18 to +12 dB, with unity at knob 3 on 6. Knob 1 is not used here: processing
        // passes it raw to the capture set.
        level = std::pow(10.0f, (30.0f * u3 - 18.0f) / 20.0f);
        shelf = tone_sections::high_shelf_on(block.shelf_cos, block.shelf_alpha,
                                             (static_cast<double>(u2) - 0.5) * 16.0);
        break;
    case PedalKind::compressor:
        compressor.set_param(PedalCompressor::threshold, -40.0f * u1);
        compressor.set_param(PedalCompressor::attack, 1.0f + 49.0f * u2);
        compressor.set_param(PedalCompressor::makeup, 18.0f * u3);
        compressor.set_param(PedalCompressor::ratio, 4.0f);
        compressor.set_param(PedalCompressor::release, 150.0f);
        compressor.set_param(PedalCompressor::mix, 100.0f);
        break;
    case PedalKind::chorus:
        // Squaring the knob gives finer control at slow rates: halfway is 1.35, not 2.6.
        chorus.set_param(Chorus::rate, 0.1f + 5.0f * u1 * u1);
        chorus.set_param(Chorus::depth, 100.0f * u2);
        chorus.set_param(Chorus::mix, 100.0f * u3);
        break;
    case PedalKind::phaser:
        phaser.set_param(Phaser::rate, 0.05f + 6.0f * u1 * u1);
        phaser.set_param(Phaser::depth, 100.0f * u2);
        phaser.set_param(Phaser::feedback, 90.0f * u3);
        phaser.set_param(Phaser::mix, 50.0f);
        break;
    case PedalKind::flanger:
        flanger.set_param(Flanger::rate, 0.05f + 3.0f * u1 * u1);
        flanger.set_param(Flanger::depth, 100.0f * u2);
        // Feedback goes from -90 to +90, with none at the middle of the knob.
        flanger.set_param(Flanger::feedback, (2.0f * u3 - 1.0f) * 90.0f);
        break;
    case PedalKind::tape_delay:
    case PedalKind::analog_delay: {
        const bool tape = kind == PedalKind::tape_delay;
        delay.set_param(Delay::time, 60.0f + 940.0f * u1);
        delay.set_param(Delay::feedback, 90.0f * u2);
        delay.set_param(Delay::mix, 60.0f * u3);
        delay.set_param(Delay::model, tape ? 1.0f : 2.0f);
        delay.set_param(Delay::wow, tape ? 25.0f : 10.0f);
        delay.set_param(Delay::drive, 30.0f);
        break;
    }
    case PedalKind::reverb:
        // Maps the knob to about 20.4 through 100.
        reverb.decay = (0.2f + 0.78f * u1) / 0.98f * 100.0f;
        reverb.damping = 2000.0f + 14000.0f * u2;
        reverb.mix = 60.0f * u3;
        reverb.predelay = 15.0f;
        break;
    case PedalKind::wah:
        wah.base = u1;
        wah.amount = u2;
        wah.q = 2.0f + 8.0f * u3;
        wah.attack = block.wah_attack;
        wah.release = block.wah_release;
        wah.smoothing = block.wah_smoothing;
        wah.rate = static_cast<float>(block.rate);
        break;
    // The tremolo needs no setup, as it reads the cached raw knobs while processing.
    case PedalKind::empty:
    case PedalKind::tremolo:
        break;
    default:
        if (const auto voicing = drive_stage_voicing(static_cast<std::uint32_t>(kind))) {
            // This kind's tone knob turns the other way.
            const float tone = kind == PedalKind::black_dist ? 1.0f - u2 : u2;
            drive.configure(*voicing, u1, tone, u3, static_cast<float>(block.rate));
        }
        break;
    }
    return true;
}

void Pedal::process_before_amp(std::span<float> mono, std::span<float> second, bool normalize,
                               const PedalBlockConstants& block) noexcept {
    const PedalKind kind = configured_kind();
    // Runs a stereo effect on a mono signal: copies it into the scratch span, processes the pair
    // and averages both sides back. The contents of second are overwritten.
    const auto fold = [&](Processor& p) noexcept {
        const std::size_t n = std::min(mono.size(), second.size());
        const auto a = mono.first(n);
        const auto b = second.first(n);
        std::copy(a.begin(), a.end(), b.begin());
        p.process(a, b);
        for (std::size_t i = 0; i < n; ++i) {
            a[i] = (a[i] + b[i]) * 0.5f;
        }
    };

    switch (kind) {
    case PedalKind::empty:
    case PedalKind::tape_delay:
    case PedalKind::analog_delay:
    case PedalKind::reverb:
        return;
    case PedalKind::clean_boost:
        level_and_shelf(mono, level, shelf, shelf_state);
        return;
    case PedalKind::compressor:
        fold(compressor);
        return;
    case PedalKind::chorus:
        fold(chorus);
        return;
    case PedalKind::phaser:
        fold(phaser);
        return;
    case PedalKind::flanger:
        fold(flanger);
        return;
    case PedalKind::tremolo: {
        // For knobs from 0 to 10, the rate is 1 to 12 Hz, the depth 0 to 0.5 and the shape 1 to 9;
        // a higher shape squares off the sine.
        const float rate_hz = 1.0f + 1.1f * raw_knob(cache.knob1);
        const float depth = 0.05f * raw_knob(cache.knob2);
        const float shape = 1.0f + 0.8f * raw_knob(cache.knob3);
        const float step = rate_hz / static_cast<float>(block.rate);
        const float norm = std::tanh(shape);
        float phase = tremolo_phase;
        for (float& x : mono) {
            phase += step;
            phase -= std::trunc(phase);
            // Dividing by norm brings the peaks back to ±1 for any shape. The gain then moves
            // between 1 - 2 × depth and 1, so a depth of 0.5 reaches silence.
            const float v = std::tanh(shape * std::sin(two_pi * phase)) / norm;
            x *= 1.0f - depth * (1.0f - v);
        }
        tremolo_phase = phase;
        return;
    }
    case PedalKind::capture:
        // Without a loaded set, the pedal still applies its level and shelf.
        if (capture_set) {
            capture_set->select(cache.knob1);
            capture_set->process(mono, normalize);
        }
        level_and_shelf(mono, level, shelf, shelf_state);
        return;
    case PedalKind::wah:
        wah.process(mono);
        return;
    default:
        if (is_drive(kind)) {
            drive.process(mono);
        }
        return;
    }
}

void Pedal::process_after_cabinet(std::span<float> left, std::span<float> right) noexcept {
    switch (configured_kind()) {
    case PedalKind::tape_delay:
    case PedalKind::analog_delay:
        delay.process(left, right);
        return;
    case PedalKind::reverb:
        reverb.process(left, right);
        return;
    default:
        return;
    }
}

bool Pedal::first_pass(const PedalControls& controls, std::span<float> mono,
                       std::span<float> second, bool normalize,
                       const PedalBlockConstants& block) noexcept {
    // Configured even while switched off, so the cache follows the controls and the change is
    // reported whether or not the pedal sounds.
    const bool changed = configure(pedal_kind_from_value(controls.kind), controls.knob1,
                                   controls.knob2, controls.knob3, block);
    if (controls.on >= 0.5f) {
        process_before_amp(mono, second, normalize, block);
    }
    return changed;
}

void Pedal::second_pass(const PedalControls& controls, std::span<float> left,
                        std::span<float> right) noexcept {
    if (controls.on >= 0.5f) {
        process_after_cabinet(left, right);
    }
}

} // namespace orvella::dsp
