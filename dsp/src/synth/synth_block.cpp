/*
 * Renders audio in short chunks: parameters are smoothed, voices are rendered, directly or through
 * the arpeggiator's clock, and the three effects then run in place one after another. Modulation
 * is added to the effect mixes once per chunk. read_meters reports the recent waveform and the
 * state of the newest sounding voice without changing anything.
 */
#include <orvella/dsp/synth.hpp>

#include "synth_params.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace p = synth_param;

namespace {

constexpr std::size_t k_chunk = 32;

} // namespace

void Synth::smooth(std::size_t frames) noexcept {
    // One-pole smoothing with a 12 ms time constant. At 48 kHz a chunk of 32 frames covers 5.4 %
    // of the remaining distance; using the frame count makes two chunks of 16 move as far as one
    // of 32.
    const float a = 1.0f - std::exp(-static_cast<float>(frames) / (0.012f * sample_rate_));
    for (std::size_t i = 0; i < k_synth_params; ++i) {
        const float t = targets_[i];
        float v = smoothed_[i];
        if (t == v) {
            continue;
        }
        if (jumps_[i]) {
            v = t;
        } else if (i == p::cutoff && t > 0.0f && v > 0.0f) {
            // Cutoff moves by ratio, so octaves pass evenly: from 1000 towards 4000 the first such
            // chunk reaches about 1078. This needs both values above zero.
            v = v * std::pow(t / v, a);
        } else {
            v = v + (t - v) * a;
        }
        // The approach alone would only creep closer. Landing exactly lets later calls skip the
        // parameter and lets an effect mix reach a true 0, where run_effects stops processing it.
        if (std::abs(t - v) < snap_[i]) {
            v = t;
        }
        smoothed_[i] = v;
    }
}

void Synth::process(std::span<float> left, std::span<float> right) noexcept {
    // Both sides cover the same frames; a shorter right side limits the block
    // rather than being overrun.
    const std::size_t frames = std::min(left.size(), right.size());
    for (std::size_t s = 0; s < frames; s += k_chunk) {
        const std::size_t n = std::min(k_chunk, frames - s);
        const auto l = left.subspan(s, n);
        const auto r = right.subspan(s, n);
        smooth(n);
        if (target_on(p::arp)) {
            arp_clock(l, r);
        } else {
            render_voices(l, r);
        }
        run_effects(l, r);
    }
}

void Synth::run_effects(std::span<float> left, std::span<float> right) noexcept {
    const auto g = global_modulation();
    // Modulation counts in hundredths of the mix: 30 with a modulation of 0.5 becomes 80.
    const float mixes[3] = {
        std::clamp(smoothed_[p::fx_chorus] + 100.0f * g[p::target_chorus], 0.0f, 100.0f),
        std::clamp(smoothed_[p::fx_delay] + 100.0f * g[p::target_delay], 0.0f, 100.0f),
        std::clamp(smoothed_[p::fx_reverb] + 100.0f * g[p::target_reverb], 0.0f, 100.0f),
    };
    for (std::size_t e = 0; e < 3; ++e) {
        const float m = mixes[e];
        if (m != fx_mix_[e]) {
            // A silent effect starts again from clean lines.
            if (fx_mix_[e] <= 0.0f) {
                effects_[e]->reset();
            }
            fx_mix_[e] = m;
            set_param_by_id(*effects_[e], *fx_descriptors_[e], "mix", m);
        }
        // At a mix of 0 the effect is not run, so its buffers still hold old sound; that is why
        // the reset above comes before the mix rises again.
        if (m > 0.0f) {
            effects_[e]->process(left, right);
        }
    }
}

// Writes 256 waveform points first, then single values from 256 to 264, then the modulation values
// from 265. A span that is too short is left untouched.
void Synth::read_meters(std::span<float> out) const noexcept {
    if (out.size() < k_synth_meters) {
        return;
    }
    constexpr std::size_t ring = 2048;
    const auto at = [&](std::size_t back_from_write) {
        return display_[(display_pos_ + ring - back_from_write % ring) % ring];
    };
    std::size_t r = 512;
    // Looks for the latest upward zero crossing so that the picture stands still. Starting 513
    // samples back leaves room for the 256 points, two samples apart, before the write position;
    // without a crossing, 512 is used.
    for (std::size_t c = 513; c <= 2046; ++c) {
        if (at(c + 1) < 0.0f && 0.0f <= at(c)) {
            r = c;
            break;
        }
    }
    for (std::size_t k = 0; k < 256; ++k) {
        out[k] = display_[(display_pos_ + ring - r + 2 * k) % ring];
    }
    const SynthVoice* shown = nullptr;
    float sounding = 0.0f;
    for (const auto& v : voices_) {
        if (!v.sounding()) {
            continue;
        }
        sounding += 1.0f;
        // Ages grow with each note, so the highest is the newest voice.
        if (!shown || v.age >= shown->age) {
            shown = &v;
        }
    }
    out[264] = sounding;
    if (!shown) {
        out[256] = free_lfo_phase_[0];
        out[257] = free_lfo_phase_[1];
        std::fill(out.begin() + 258, out.begin() + 290, 0.0f);
        return;
    }
    const std::size_t shapes[2] = { p::lfo1_shape, p::lfo2_shape };
    for (std::size_t j = 0; j < 2; ++j) {
        const float phase = shown->lfo_phase[j];
        const float rounded =
            std::isfinite(targets_[shapes[j]]) ? std::round(targets_[shapes[j]]) : 0.0f;
        const std::size_t shape =
            rounded > 0.0f ? std::min<std::size_t>(static_cast<std::size_t>(rounded), 5) : 0;
        // Kept as it is for shape 5, which has no case of its own.
        float value = shown->lfo_random[j];
        switch (shape) {
        case 0:
            value = std::sin(2.0f * std::numbers::pi_v<float> * phase);
            break;
        case 1:
            value = 1.0f - 4.0f * std::abs(phase - 0.5f);
            break;
        case 2:
            value = 2.0f * phase - 1.0f;
            break;
        case 3:
            value = 1.0f - 2.0f * phase;
            break;
        case 4:
            value = phase < 0.5f ? 1.0f : -1.0f;
            break;
        default:
            break;
        }
        out[256 + j] = phase;
        out[258 + j] = value;
    }
    out[260] = shown->env1;
    out[261] = static_cast<float>(static_cast<std::uint8_t>(shown->env1_stage));
    out[262] = shown->env2;
    out[263] = shown->cutoff_hz;
    std::copy(shown->modulation.begin(), shown->modulation.end(), out.begin() + 265);
}

} // namespace orvella::dsp
