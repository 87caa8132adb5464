/*
 * Turns the synthesizer's smoothed parameters and its sounding voices into one stereo block.
 * render_voices has setup_block condense the parameters into a Block, with global_modulation
 * supplying the routes that act on the whole instrument, and then lets render_voice add each
 * sounding voice to the cleared output. Within a voice, the control values for a short stretch of
 * samples are computed first; oscillators, filter and output gain read them afterwards. Envelopes,
 * phases, pitch and filter memory live in the voice and carry over between blocks. setup_block
 * also advances the free-running LFO phases, so it must run once per block.
 */
#include <orvella/dsp/synth.hpp>

#include <orvella/dsp/tempo_sync.hpp>

#include <orvella/core/numeric.hpp>

#include "synth_params.hpp"

#include "band_limited_step.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace p = synth_param;

namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

std::size_t round_plus(float value) noexcept {
    return round_to_u32(static_cast<double>(value));
}

int round_int(float value) noexcept {
    // A value past int's range would overflow the conversion; every caller
    // clamps the result to a far smaller range anyway.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(std::round(value), -1.0e9f, 1.0e9f));
}

/** fmod(x, 1) moved into [0, 1); the common case needs no division. */
float wrap_unit(float x) noexcept {
    if (x >= 0.0f && x < 1.0f) {
        return x;
    }
    // fmod keeps the sign of its argument, so a phase that modulation pushes below zero needs one
    // more cycle: -0.25 becomes 0.75.
    const float p = std::fmod(x, 1.0f);
    return p < 0.0f ? p + 1.0f : p;
}

float frac(float x) noexcept {
    return x - std::trunc(x);
}

/** The soft clipper of the drive stage and the ladder. */
float soft_clip(float y) noexcept {
    // At the limits the fraction is exactly 1: 3 * (27 + 9) / (27 + 81). Beyond them it would grow
    // again, so the clamp is what bounds the output to -1..1.
    const float z = std::clamp(y, -3.0f, 3.0f);
    return z * (27.0f + z * z) / (27.0f + 9.0f * z * z);
}

// One modulation slot in decoded form. The amount is the percentage divided by 100. In list B the
// target is stored as 0 to 2, an index into the depths rather than the parameter's target number.
struct Route {
    std::size_t source = 0;
    std::size_t target = 0;
    float amount = 0.0f;
};

enum Wave : std::size_t { saw, square, sine, triangle, table };

/** Samples per stretch of the two-pass voice loop. */
constexpr std::size_t k_stretch = 32;

} // namespace

// Values that are the same for all voices during one block, worked out once so that render_voice
// need not repeat their powers and square roots. Steps and increments are per sample, and pairs
// hold oscillator 1 then 2, or LFO 1 then 2.
struct Synth::Block {
    std::array<float, k_synth_targets> g{};
    float attack_step = 0, decay_step = 0, release_step = 0, sustain = 0;
    float env2_attack_step = 0, env2_decay_step = 0, env2_release_step = 0, env2_sustain = 0;
    float filter_env = 0;
    std::size_t filter_type = 0;
    float resonance = 0, drive = 1, key_track = 0, volume = 0;
    std::array<std::size_t, 2> wave{}, unison{};
    std::array<float, 2> level{}, position{};
    float ring = 0, fm = 0;
    bool sync = false;
    bool osc2_modulates = false;
    float sub_ratio = 0.5f, glide = 0, drift_cents = 0;
    std::array<float, 3> depth{};
    std::array<float, 4> macro{};
    std::array<float, 16> bend{};
    std::array<std::array<float, 16>, 2> ratio{}, gain_left{}, gain_right{};
    std::array<std::size_t, 2> lfo_shape{};
    std::array<float, 2> lfo_increment{};
    std::array<Route, 16> list_a{}, list_b{};
    std::size_t count_a = 0, count_b = 0;
    std::array<const Wavetable*, 2> tables{};
};

// Sums the routes with targets 15 to 24. These have one value for the whole instrument, so only
// sources that belong to no single voice count: the mod wheel, taken from the channel where it is
// highest, and the four macros. Several slots on one target add up; a macro at 50 with an amount
// of 40 contributes 0.5 * 0.4 = 0.2.
std::array<float, k_synth_targets> Synth::global_modulation() const noexcept {
    std::array<float, k_synth_targets> g{};
    float wheel = 0.0f;
    for (const auto& ch : channels_) {
        wheel = std::max(wheel, ch.mod_wheel);
    }
    for (std::size_t slot = 0; slot < 16; ++slot) {
        const std::size_t b = p::mod_slot(slot);
        const std::size_t s = round_plus(smoothed_[b]);
        const std::size_t t = round_plus(smoothed_[b + 1]);
        const float a = smoothed_[b + 2] / 100.0f;
        if (t < 15 || t > 24) {
            continue;
        }
        if (s == p::source_mod_wheel) {
            g[t] += wheel * a;
        } else if (s >= p::source_macro1 && s <= p::source_macro4) {
            g[t] += smoothed_[p::macro1 + (s - p::source_macro1)] / 100.0f * a;
        }
    }
    return g;
}

void Synth::setup_block(Block& b, std::size_t frames) noexcept {
    const auto& P = smoothed_;
    const float sr = sample_rate_;
    // Milliseconds per sample, so dividing by a time gives an envelope step. At 48 kHz a 10 ms
    // attack steps by 0.0208 / 10 = 0.00208 and needs about 480 samples from 0 to 1.
    const float ms = 1000.0f / sr;
    b.g = global_modulation();
    const auto& g = b.g;
    // Modulation scales the times exponentially: a sum of 0.5 multiplies the attack by 100^0.5 =
    // 10. The clamps keep the divisors below away from zero.
    const float attack = std::clamp(P[p::attack] * std::pow(100.0f, g[19]), 0.5f, 8000.0f);
    const float decay = std::clamp(P[p::decay] * std::pow(30.0f, g[20]), 1.0f, 8000.0f);
    const float release = std::clamp(P[p::release] * std::pow(30.0f, g[21]), 1.0f, 12000.0f);
    b.sustain = P[p::sustain] / 100.0f;
    b.attack_step = ms / attack;
    // The step shrinks with the distance from 1 to the sustain level, so the decay takes its set
    // time: at a sustain of 0.75 it is a quarter of ms / decay. The release step has no such
    // factor, so a voice released at 0.5 fades in half the time.
    b.decay_step = (ms / decay) * std::max(1.0f - b.sustain, 0.001f);
    b.release_step = ms / release;
    b.env2_sustain = P[p::env2_sustain] / 100.0f;
    b.env2_attack_step = ms / P[p::env2_attack];
    b.env2_decay_step = (ms / P[p::env2_decay]) * std::max(1.0f - b.env2_sustain, 0.001f);
    b.env2_release_step = ms / P[p::env2_release];
    b.filter_env = 4.0f * std::clamp(P[p::env_amount] / 100.0f + g[22], 0.0f, 1.0f);
    b.filter_type = std::min<std::size_t>(round_plus(P[p::filter_type]), 5);
    b.resonance = P[p::resonance] / 95.0f;
    b.drive = 1.0f + 7.0f * P[p::drive] / 100.0f;
    b.key_track = P[p::key_track] / 100.0f;
    b.volume = std::pow(10.0f, P[p::volume] / 20.0f) * 0.5f;
    const float detune[2] = { std::clamp(P[p::detune] + 50.0f * g[18], 0.0f, 100.0f),
                              std::clamp(P[p::osc2_detune] + 50.0f * g[18], 0.0f, 100.0f) };
    const float spread = P[p::spread] / 100.0f;
    const std::size_t wave_index[2] = { p::wave, p::osc2_wave };
    const std::size_t voices_index[2] = { p::osc1_voices, p::osc2_voices };
    const std::size_t octave_index[2] = { p::osc1_octave, p::osc2_octave };
    const std::size_t level_index[2] = { p::osc1_level, p::osc2_level };
    for (std::size_t o = 0; o < 2; ++o) {
        b.wave[o] = static_cast<std::size_t>(std::clamp(round_int(P[wave_index[o]]), 0, 4));
        const std::size_t n =
            static_cast<std::size_t>(std::clamp(round_int(P[voices_index[o]]), 1, 16));
        b.unison[o] = n;
        // Octave, semitone and fine tuning are read from three consecutive indices that start at
        // the octave.
        const float semi = 12.0f * static_cast<float>(round_int(P[octave_index[o]])) +
                           static_cast<float>(round_int(P[octave_index[o] + 1])) +
                           P[octave_index[o] + 2] / 100.0f;
        b.level[o] = P[level_index[o]] / 100.0f;
        for (std::size_t u = 0; u < n; ++u) {
            // Unison positions run evenly from -1 to 1, for three voices -1, 0 and 1. A single
            // voice sits at 0, which also avoids dividing by n - 1 = 0.
            const float pos =
                n == 1 ? 0.0f : 2.0f * static_cast<float>(u) / static_cast<float>(n - 1) - 1.0f;
            b.ratio[o][u] = std::exp2((semi + pos * detune[o] / 100.0f) / 12.0f);
            // Equal-power panning scaled by sqrt(2): a centred voice has theta = pi / 4 and gain 1
            // on both sides, while the outermost voice at full spread gets 0 on one side and 1.414
            // on the other.
            const float theta = (pos * spread + 1.0f) * std::numbers::pi_v<float> / 4.0f;
            b.gain_left[o][u] = std::numbers::sqrt2_v<float> * std::cos(theta);
            b.gain_right[o][u] = std::numbers::sqrt2_v<float> * std::sin(theta);
        }
    }
    // The ring signal bypasses level1, which carries oscillator 1's unison scaling, so the 1 /
    // sqrt(n) is folded in here.
    b.ring = P[p::ring] / 100.0f / std::sqrt(static_cast<float>(b.unison[0]));
    b.fm = P[p::fm] / 100.0f;
    b.sync = P[p::sync] >= 0.5f;
    const int sub = round_int(P[p::sub_octave]);
    b.sub_ratio = sub == 1 ? 0.25f : sub == 2 ? 1.0f : 0.5f;
    // Share of the pitch distance that remains after one sample. The time constant is a quarter of
    // the glide time, so after the full time e^-4, about 2 %, is left. Zero makes the pitch jump
    // to its target.
    b.glide = P[p::glide] > 0.5f ? std::exp(-1.0f / (0.25f * P[p::glide] * 0.001f * sr)) : 0.0f;
    b.drift_cents = 3.0f * P[p::drift] / 100.0f;
    b.position = { P[p::osc1_position] / 100.0f, P[p::osc2_position] / 100.0f };
    b.depth = { P[p::lfo1_depth] / 100.0f, P[p::lfo2_depth] / 100.0f, P[p::env2_depth] / 100.0f };
    for (std::size_t m = 0; m < 4; ++m) {
        b.macro[m] = P[p::macro1 + m] / 100.0f;
    }
    const float range = targets_[p::bend_range];
    const bool mpe = targets_[p::mpe] >= 0.5f;
    for (std::size_t ch = 0; ch < 16; ++ch) {
        // With MPE, channel 0 is the master: its bend moves all channels by the set range, and the
        // other channels add their own bend at 48 semitones.
        b.bend[ch] = !mpe      ? channels_[ch].bend * range
                     : ch == 0 ? channels_[0].bend * range
                               : channels_[ch].bend * 48.0f + channels_[0].bend * range;
    }
    const std::size_t shape_index[2] = { p::lfo1_shape, p::lfo2_shape };
    for (std::size_t j = 0; j < 2; ++j) {
        const std::size_t base = shape_index[j];
        b.lfo_shape[j] = std::min<std::size_t>(round_plus(P[base]), 5);
        const float mod = std::exp2(3.0f * g[23 + j]);
        const float f =
            P[base + 2] >= 0.5f
                ? mod / std::max(static_cast<float>(sync_note_seconds(P[base + 3], tempo_)), 0.01f)
                : P[base + 1] * mod;
        // At most a quarter cycle per sample, so a phase below 1 wraps no more than once per step,
        // which the single test in render_voice relies on.
        b.lfo_increment[j] = std::min(f / sr, 0.25f);
        free_lfo_phase_[j] =
            frac(free_lfo_phase_[j] + static_cast<float>(frames) * b.lfo_increment[j]);
    }
    b.count_a = b.count_b = 0;
    b.osc2_modulates = b.sync || b.ring > 0.0f || b.fm > 0.0f;
    for (std::size_t slot = 0; slot < 16; ++slot) {
        const std::size_t base = p::mod_slot(slot);
        const float a = P[base + 2] / 100.0f;
        const std::size_t s = round_plus(P[base]);
        const std::size_t t = round_plus(P[base + 1]);
        // Target 14 adds to the FM depth in render_voice, so a route to it can call for oscillator
        // 2's samples even while the FM parameter is zero and the oscillator's own level is down.
        if (P[base] >= 0.5f && t == 14 && P[base + 2] != 0.0f) {
            b.osc2_modulates = true;
        }
        // Targets 15 to 24 are already part of b.g, which render_voice takes as its starting
        // point. Letting them through would count them twice, and t - 25 below would underflow.
        if (a == 0.0f || s < 1 || s > 10 || t < 1 || t > 27 || (t >= 15 && t <= 24)) {
            continue;
        }
        if (t <= 14) {
            b.list_a[b.count_a++] = { s, t, a };
        } else {
            b.list_b[b.count_b++] = { s, t - 25, a };
        }
    }
    b.tables = { tables_[0].get(), tables_[1].get() };
}

void Synth::render_voices(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t frames = std::min(left.size(), right.size());
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    Block b;
    setup_block(b, frames);
    for (auto& v : voices_) {
        if (v.sounding()) {
            render_voice(v, b, left.data(), right.data(), frames);
        }
    }
    for (std::size_t i = 0; i < frames; ++i) {
        // The display ring holds the mono average. After each write display_pos_ points at the
        // oldest entry, the next to be replaced.
        display_[display_pos_] = (left[i] + right[i]) / 2.0f;
        display_pos_ = (display_pos_ + 1) % display_.size();
    }
}

namespace {

// Advances a linear envelope by one sample. A level that reaches or passes its goal is set to it
// and the stage changes, so the next stage starts with the following sample. Sustain and idle
// leave the level as it is.
void step_envelope(EnvStage& stage, float& level, float attack, float decay, float sustain,
                   float release) noexcept {
    switch (stage) {
    case EnvStage::attack:
        level += attack;
        if (level >= 1.0f) {
            level = 1.0f;
            stage = EnvStage::decay;
        }
        break;
    case EnvStage::decay:
        level -= decay;
        if (level <= sustain) {
            level = sustain;
            stage = EnvStage::sustain;
        }
        break;
    case EnvStage::release:
        level -= release;
        if (level <= 0.0f) {
            level = 0.0f;
            stage = EnvStage::idle;
        }
        break;
    default:
        break;
    }
}

// Maps a phase in [0, 1) to a value from -1 to 1. The triangle starts at -1 and peaks at phase
// 0.5; past shape 4 the result is the random value held since the phase last wrapped.
float lfo_value(std::size_t shape, float phase, float held) noexcept {
    switch (shape) {
    case 0:
        return std::sin(two_pi * phase);
    case 1:
        return 1.0f - 4.0f * std::abs(phase - 0.5f);
    case 2:
        return 2.0f * phase - 1.0f;
    case 3:
        return 1.0f - 2.0f * phase;
    case 4:
        return phase < 0.5f ? 1.0f : -1.0f;
    default:
        return held;
    }
}

float table_read(const Wavetable& t, float phase, float position, float inc) noexcept {
    // h counts the harmonics that fit below half the sample rate. An increment of 0.01 allows 50,
    // and ceil(log2(1024 / 50)) = 5 gives 1024 / 2^5 = 32, which stays under that; rounding down
    // would give 64.
    const float h = std::max(0.5f / std::max(inc, 1e-9f), 1.0f);
    const int level = std::clamp(static_cast<int>(std::ceil(std::log2(1024.0f / h))), 0, 8);
    const std::size_t nf = t.frames();
    // Position 0..1 spans the frames, of which there must be at least one. With 5 frames, 0.6
    // gives q = 2.4 and mixes frames 2 and 3 with a weight of 0.4. The last frame has no successor
    // and is read alone.
    const float q = position * static_cast<float>(nf - 1);
    const std::size_t f0 = std::min(static_cast<std::size_t>(q), nf - 1);
    const float fq = frac(q);
    const std::size_t f1 = std::min(f0 + 1, nf - 1);
    const float z = phase * 2048.0f;
    const std::size_t i0 = static_cast<std::size_t>(z) % 2048;
    const std::size_t i1 = (i0 + 1) % 2048;
    const float fz = frac(z);
    const float* data = t.level_data(static_cast<std::size_t>(level));
    const auto read = [&](std::size_t f) {
        const float* x = data + f * 2048;
        return x[i0] + (x[i1] - x[i0]) * fz;
    };
    const float y0 = read(f0);
    if (fq != 0.0f && f1 != f0) {
        return y0 + fq * (read(f1) - y0);
    }
    return y0;
}

/** Calls `body` with the wave's reader as a distinct type per wave, so that
    the oscillator loops are compiled once per wave.  [audio] */
template <class Body>
inline void run_oscillator(std::size_t wave, Body&& body) noexcept {
    switch (wave) {
    case saw:
        body([](float p, float inc, const Wavetable*, float) {
            return 2.0f * p - 1.0f - blep(p, inc);
        });
        break;
    case square:
        body([](float p, float inc, const Wavetable*, float) {
            // The square jumps up at phase 0 and down at 0.5. Each jump gets its own correction,
            // the second by shifting the phase half a cycle.
            return (p < 0.5f ? 1.0f : -1.0f) + blep(p, inc) - blep(std::fmod(p + 0.5f, 1.0f), inc);
        });
        break;
    case sine:
        body([](float p, float, const Wavetable*, float) { return std::sin(two_pi * p); });
        break;
    case triangle:
        body([](float p, float, const Wavetable*, float) {
            return 1.0f - 4.0f * std::abs(p - 0.5f);
        });
        break;
    default:
        body([](float p, float inc, const Wavetable* table, float position) {
            return table_read(*table, p, position, inc);
        });
        break;
    }
}

/** The coefficients of one trapezoidal state-variable section. */
struct SvfDesign {
    float a1 = 0, a2 = 0, a3 = 0;

    SvfDesign() = default;
    // The initialisers build on each other, which works because members are initialised in the
    // order of their declaration. g sets the frequency and k the damping, so a smaller k means
    // more resonance.
    SvfDesign(float g, float k) noexcept
        : a1(1.0f / (1.0f + g * (g + k))), a2(g * a1), a3(g * a2) {}
};

/** One trapezoidal state-variable section; returns (band, low). */
inline void svf(float x, const SvfDesign& d, float& i1, float& i2, float& band,
                float& low) noexcept {
    const float a1 = d.a1;
    const float a2 = d.a2;
    const float a3 = d.a3;
    const float t = x - i2;
    band = a1 * i1 + a2 * t;
    low = i2 + a2 * i1 + a3 * t;
    // i1 and i2 are the integrator states. They may change only now, since both outputs are
    // computed from their old values. Callers form the high-pass themselves as x - k * band - low.
    i1 = 2.0f * band - i1;
    i2 = 2.0f * low - i2;
}

} // namespace

// Adds one voice to left and right, which already hold the voices before it. The voice's state
// advances by the whole block or up to the sample on which envelope 1 turns idle; the rest of the
// buffers is then left alone.
void Synth::render_voice(SynthVoice& v, const Block& b, float* left, float* right,
                         std::size_t frames) noexcept {
    const float sr = sample_rate_;
    const auto& ch = channels_[v.channel];
    // With MPE, timbre shifts the cutoff around a neutral 0.5, in octaves: 0.75 gives 1 and
    // doubles it, 0.25 halves it.
    const float tau = targets_[p::mpe] >= 0.5f ? 4.0f * (ch.timbre - 0.5f) : 0.0f;
    const float cutoff_base = smoothed_[p::cutoff] * std::exp2(tau + v.cutoff_offset_octaves) *
                              (1.0f + 3.0f * ch.pressure);
    const float bend = b.bend[v.channel];
    const std::size_t n1 = b.unison[0];
    const std::size_t n2 = b.unison[1];
    const float inv_sqrt[2] = { 1.0f / std::sqrt(static_cast<float>(n1)),
                                1.0f / std::sqrt(static_cast<float>(n2)) };
    // tan(pi * fc / sr) runs off to infinity at half the sample rate, so the cutoff stops short of
    // it, at 21600 Hz for 48 kHz.
    const float max_cutoff = 0.45f * sr;
    const float pi_over_sr = std::numbers::pi_v<float> / sr;
    const bool routed = b.count_a > 0 || b.count_b > 0;
    const bool ladder = b.filter_type == 2;
    // exp2 of an exponent that is exactly 0 is exactly 1: skip the call.
    const auto exp2_or_one = [](float x) { return x == 0.0f ? 1.0f : std::exp2(x); };

    // The samples run in two passes over short stretches: first the control
    // values (envelopes, LFOs, matrix, pitch, filter design), whose library
    // calls do not depend on each other from sample to sample, then the
    // audio. LFO random steps are drawn in the first pass and noise in the
    // second, so while noise may sound the stretch is one sample long and the
    // draws keep their order.
    bool noise_possible = smoothed_[p::noise] > 0.0f;
    for (std::size_t r = 0; r < b.count_a; ++r) {
        noise_possible = noise_possible || b.list_a[r].target == 7;
    }
    const std::size_t stretch = noise_possible ? 1 : k_stretch;

    struct Control {
        float drift_phase, pitch_bend, pitch_mod, cents, inc, position1, position2, fm, level1,
            level2, q1, q2, sub_level, noise, drive, amp, g, k;
        SvfDesign first, second;
    };
    std::array<Control, k_stretch> control;
    // Oscillator 2's output and wraps per unison voice, read by oscillator 1.
    std::array<std::array<float, k_stretch>, 16> s2;
    // Both arrays are written only for samples with osc2_on set, and oscillator 1 tests osc2_on
    // before it reads them.
    std::array<std::array<bool, k_stretch>, 16> wrapped;

    // The cutoff only moves with the envelopes and the matrix: in a sustained
    // note the filter design of the previous sample still holds.
    float designed_fc = -1.0f;
    float designed_g = 0.0f;
    float designed_k = -1.0f;
    SvfDesign first;  // the fixed-damping section of the 24 dB low-pass
    SvfDesign second; // the resonant section

    // The voice's modulation values stay in a local while the samples run:
    // only the last sample's values are ever read.
    std::array<float, k_synth_targets> m;
    bool ended = false;
    for (std::size_t start = 0; start < frames && !ended;) {
        const std::size_t wanted = std::min(stretch, frames - start);
        std::size_t count = 0;
        while (count < wanted) {
            // a. Envelopes.
            step_envelope(v.env1_stage, v.env1, b.attack_step, b.decay_step, b.sustain,
                          b.release_step);
            // Envelope 1 takes envelope 2 along into its release. An envelope 2 that has already
            // run out stays idle.
            if (v.env1_stage == EnvStage::release && v.env1 > 0.0f &&
                v.env2_stage != EnvStage::idle) {
                v.env2_stage = EnvStage::release;
            }
            step_envelope(v.env2_stage, v.env2, b.env2_attack_step, b.env2_decay_step,
                          b.env2_sustain, b.env2_release_step);

            // b. LFOs.
            float lfo[2];
            for (std::size_t j = 0; j < 2; ++j) {
                v.lfo_phase[j] += b.lfo_increment[j];
                if (v.lfo_phase[j] >= 1.0f) {
                    // Each wrap draws a value whatever the LFO's shape or routing, so these do not
                    // alter the sequence of random numbers.
                    v.lfo_random[j] = random();
                }
                v.lfo_phase[j] = frac(v.lfo_phase[j]);
                // Only the matrix hears the LFOs; the meters recompute them.
                lfo[j] = routed ? lfo_value(b.lfo_shape[j], v.lfo_phase[j], v.lfo_random[j]) : 0.0f;
            }

            // c. Modulation: list B moves the depths that list A then sees.
            // Without routes the voice's values are the global ones.
            if (routed) {
                m = b.g;
                // Indexed by source number; entry 0 is a placeholder because setup_block admits
                // sources 1 to 10. Wheel and pressure come from the voice's own channel, unlike
                // the maximum used in global_modulation.
                float source[11] = { 0.0f,        lfo[0],          lfo[1],
                                     v.env2,      v.velocity_gain, ch.mod_wheel,
                                     ch.pressure, b.macro[0],      b.macro[1],
                                     b.macro[2],  b.macro[3] };
                float depth[3] = { b.depth[0], b.depth[1], b.depth[2] };
                for (std::size_t r = 0; r < b.count_b; ++r) {
                    const auto& route = b.list_b[r];
                    const float x = route.amount * source[route.source];
                    depth[route.target] += x;
                    m[25 + route.target] += x;
                }
                for (float& d : depth) {
                    d = std::clamp(d, 0.0f, 2.0f);
                }
                if (b.count_a > 0) {
                    // Scaling happens only now, so list B saw the raw LFOs and envelope 2. With an
                    // LFO 1 depth of 0.5 and a wheel route of 0.5 at full wheel, list A gets the
                    // LFO at a depth of 1.
                    source[1] *= depth[0];
                    source[2] *= depth[1];
                    source[3] *= depth[2];
                    for (std::size_t r = 0; r < b.count_a; ++r) {
                        const auto& route = b.list_a[r];
                        m[route.target] += route.amount * source[route.source];
                    }
                }
            }
            const auto& mv = routed ? m : b.g;

            // d. Pitch.
            auto& c = control[count];
            v.pitch = v.target_pitch + (v.pitch - v.target_pitch) * b.glide;
            v.drift_phase += v.drift_rate_hz * two_pi / sr;
            // The increment is finished below, in loops of their own.
            c.drift_phase = v.drift_phase;
            c.pitch_bend = v.pitch + bend;
            c.pitch_mod = 12.0f * mv[1];
            c.position1 = std::clamp(b.position[0] + mv[12], 0.0f, 1.0f);
            c.position2 = std::clamp(b.position[1] + mv[13], 0.0f, 1.0f);
            c.fm = std::clamp(b.fm + mv[14], 0.0f, 2.0f);
            // The factor 1 / sqrt(n) keeps the power of n detuned voices near that of one: four
            // voices run at half level each. Modulation is added first, so it is scaled alike.
            c.level1 = std::clamp((b.level[0] + mv[4]) * inv_sqrt[0], 0.0f, 2.0f);
            c.level2 = std::clamp((b.level[1] + mv[5]) * inv_sqrt[1], 0.0f, 2.0f);
            c.q1 = exp2_or_one(mv[2]);
            c.q2 = exp2_or_one(mv[3]);
            c.sub_level = std::clamp(smoothed_[p::sub_level] / 100.0f + mv[6], 0.0f, 2.0f);
            c.noise = std::clamp(smoothed_[p::noise] / 100.0f + mv[7], 0.0f, 2.0f);

            // g. Filter design.
            const float fc =
                std::clamp(cutoff_base * exp2_or_one(((v.pitch + 9.0f) / 12.0f) * b.key_track) *
                               (1.0f + b.filter_env * v.env1) * exp2_or_one(5.0f * mv[8]),
                           20.0f, max_cutoff);
            // Key tracking in the cutoff above pivots at pitch -9, nine semitones below 440 Hz,
            // where its factor is 1. At full tracking the cutoff doubles with each octave.
            v.cutoff_hz = fc;
            const float rho = std::clamp(b.resonance + mv[9], 0.0f, 1.0f);
            c.drive = std::max(b.drive + 7.0f * mv[10], 1.0f);
            // The filters count resonance in opposite directions. For the ladder k is feedback,
            // rising from 0 to 4.1 with rho; for the state-variable sections it is damping,
            // falling from 2 to 0.1.
            const float k = ladder ? 4.1f * rho : 2.0f * std::max(1.0f - 0.95f * rho, 0.05f);
            // designed_fc starts at -1 while fc is at least 20, so the first sample of each call
            // designs both sections. A change of k alone reuses designed_g and rebuilds just the
            // resonant section.
            if (fc != designed_fc || k != designed_k) {
                if (fc != designed_fc) {
                    // The ladder runs two passes per sample, hence pi and not 2 pi in its one-pole
                    // coefficient. The tan pre-warps the frequency so that the trapezoidal
                    // sections have their corner at fc.
                    designed_g =
                        ladder ? 1.0f - std::exp(-fc * pi_over_sr) : std::tan(fc * pi_over_sr);
                    first = SvfDesign(designed_g, std::numbers::sqrt2_v<float>);
                }
                designed_fc = fc;
                designed_k = k;
                second = SvfDesign(designed_g, k);
            }
            c.g = designed_g;
            c.k = k;
            c.first = first;
            c.second = second;

            // h. Output gain.
            c.amp = v.env1 * v.velocity_gain * b.volume * std::max(1.0f + mv[11], 0.0f);
            ++count;
            // The sample is already counted, so the audio pass still handles it, with a gain of
            // zero once the release has brought the envelope to 0.
            if (v.env1_stage == EnvStage::idle) {
                ended = true; // the voice stops after this sample
                break;
            }
        }

        // The library calls of the pitch in tight loops of independent
        // samples, where they overlap.
        for (std::size_t i = 0; i < count; ++i) {
            auto& c = control[i];
            c.cents = (b.drift_cents != 0.0f ? std::sin(c.drift_phase) * b.drift_cents : 0.0f) +
                      v.static_detune_cents;
        }
        for (std::size_t i = 0; i < count; ++i) {
            auto& c = control[i];
            // Cycles per sample. Pitch 0 is 440 Hz; pitch 12 is 880 Hz, which at 48 kHz gives
            // 0.0183.
            c.inc =
                440.0f * std::exp2((c.pitch_bend + c.cents / 100.0f + c.pitch_mod) / 12.0f) / sr;
        }

        // e. Oscillators, the modulator first: one unison voice at a time
        // over the stretch. Each sample's sum still receives oscillator 2's
        // voices and then oscillator 1's, in unison order.
        std::array<float, k_stretch> sum_left{};
        std::array<float, k_stretch> sum_right{};
        std::array<bool, k_stretch> osc2_on;
        std::array<bool, k_stretch> osc1_on;
        for (std::size_t i = 0; i < count; ++i) {
            // Oscillator 2 also runs at level 0 when oscillator 1 needs its output or its wraps.
            // The loops skip an oscillator that is off entirely, so its phase stands still
            // meanwhile.
            osc2_on[i] = control[i].level2 > 0.0f || b.osc2_modulates;
            osc1_on[i] = control[i].level1 > 0.0f || b.ring > 0.0f;
        }
        for (std::size_t u = 0; u < n2; ++u) {
            run_oscillator(b.wave[1], [&](auto wave) {
                float ph = v.osc2_phase[u];
                const float ratio = b.ratio[1][u];
                for (std::size_t i = 0; i < count; ++i) {
                    if (!osc2_on[i]) {
                        continue;
                    }
                    const auto& c = control[i];
                    const float inc = ratio * c.inc * c.q2;
                    const float value = wave(wrap_unit(ph), inc, b.tables[1], c.position2);
                    ph += inc;
                    const bool wrap = ph >= 1.0f;
                    if (wrap) {
                        ph -= 1.0f;
                    }
                    s2[u][i] = value;
                    wrapped[u][i] = wrap;
                    const float out = value * c.level2;
                    sum_left[i] += out * b.gain_left[1][u];
                    sum_right[i] += out * b.gain_right[1][u];
                }
                v.osc2_phase[u] = ph;
            });
        }
        // partner = u mod n2, without a division per voice
        for (std::size_t u = 0, partner = 0; u < n1;
             ++u, partner = partner + 1 == n2 ? 0 : partner + 1) {
            run_oscillator(b.wave[0], [&](auto wave) {
                float ph = v.osc1_phase[u];
                const float ratio = b.ratio[0][u];
                for (std::size_t i = 0; i < count; ++i) {
                    if (!osc1_on[i]) {
                        continue;
                    }
                    const auto& c = control[i];
                    const float inc = ratio * c.inc * c.q1;
                    const float mod = osc2_on[i] ? s2[partner][i] : 0.0f;
                    // Hard sync: on the sample where the partner voice completes its cycle,
                    // oscillator 1 restarts at phase 0 before it is read. This is why oscillator 2
                    // has to run first.
                    if (b.sync && osc2_on[i] && wrapped[partner][i]) {
                        ph = 0.0f;
                    }
                    // The modulator shifts only the phase that is read and leaves ph alone, so FM
                    // does not pull the running phase of oscillator 1 off pitch.
                    const float value =
                        wave(wrap_unit(ph + c.fm * mod), inc, b.tables[0], c.position1);
                    ph += inc;
                    if (ph >= 1.0f)
                        ph -= 1.0f;
                    // The ring product is scaled by b.ring and not by level1, so it stays audible
                    // with oscillator 1 turned down; osc1_on allows for that.
                    const float out = value * c.level1 + b.ring * value * mod;
                    sum_left[i] += out * b.gain_left[0][u];
                    sum_right[i] += out * b.gain_right[0][u];
                }
                v.osc1_phase[u] = ph;
            });
        }

        for (std::size_t i = 0; i < count; ++i) {
            const auto& c = control[i];
            const float base_inc = c.inc;

            // f. Sub and noise.
            float sub = 0.0f;
            if (c.sub_level > 0.0f) {
                sub = std::sin(two_pi * v.sub_phase) * c.sub_level;
                // base_inc lacks q1 and q2, so the sub follows the shared pitch but not the routes
                // that bend a single oscillator.
                v.sub_phase = frac(v.sub_phase + base_inc * b.sub_ratio);
            }
            if (c.noise > 0.0f) {
                sum_left[i] += c.noise * 0.5f * random();
                sum_right[i] += c.noise * 0.5f * random();
            }

            // g. Filter, h. output.
            const float drive_norm = c.drive > 1.0f ? 1.0f / std::sqrt(c.drive) : 1.0f;
            const float g = c.g;
            const float k = c.k;
            float* outs[2] = { left + start, right + start };
            const float sums[2] = { sum_left[i], sum_right[i] };
            for (std::size_t side = 0; side < 2; ++side) {
                float x = sums[side];
                if (c.drive > 1.0f) {
                    x = soft_clip(x * c.drive) * drive_norm;
                }
                // Each side has four states. The ladder uses them as its stages, the 24 dB
                // low-pass as two pairs, and the other types need just the first pair.
                float* s = v.filter.data() + 4 * side;
                float y = 0.0f;
                if (ladder) {
                    for (int pass = 0; pass < 2; ++pass) {
                        // Each stage moves toward the one before it, just updated, and the first
                        // toward the input minus k times the last. The clippers bound every step,
                        // so strong feedback saturates instead of growing without limit.
                        s[0] += g * (soft_clip(x - k * s[3]) - soft_clip(s[0]));
                        s[1] += g * (soft_clip(s[0]) - soft_clip(s[1]));
                        s[2] += g * (soft_clip(s[1]) - soft_clip(s[2]));
                        s[3] += g * (soft_clip(s[2]) - soft_clip(s[3]));
                    }
                    // Feedback lowers the passband as k rises. The factor makes up for part of
                    // that and reaches 4.28 at k = 4.1.
                    y = s[3] * (1.0f + 0.8f * k);
                } else {
                    float band = 0.0f;
                    float low = 0.0f;
                    if (b.filter_type == 1) {
                        float band1 = 0.0f;
                        float low1 = 0.0f;
                        svf(x, c.first, s[2], s[3], band1, low1);
                        svf(low1, c.second, s[0], s[1], band, low);
                        y = low;
                    } else {
                        svf(x, c.second, s[0], s[1], band, low);
                        switch (b.filter_type) {
                        case 0:
                            y = low;
                            break;
                        case 3:
                            y = x - k * band - low;
                            break;
                        case 4:
                            // At the centre frequency band reaches x / k, so the factor k holds
                            // the peak at 1 for any resonance.
                            y = k * band;
                            break;
                        default:
                            y = x - k * band;
                            break;
                        }
                    }
                }
                // The sub joins after the filter, so drive, cutoff and resonance do not touch it.
                float out = (y + sub) * c.amp;
                if (!std::isfinite(out)) {
                    // An infinite or NaN state would feed itself into all later samples. Clearing
                    // this side's states costs one silent sample and lets the voice go on.
                    s[0] = s[1] = s[2] = s[3] = 0.0f;
                    out = 0.0f;
                }
                outs[side][i] += out;
            }
        }
        start += count;
    }
    // m is filled only inside the sample loop, so with an empty block there would be nothing valid
    // to copy.
    if (frames > 0) {
        v.modulation = routed ? m : b.g;
    }
}

} // namespace orvella::dsp
