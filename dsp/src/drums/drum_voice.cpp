/*
 * Turns a note into a sounding pad and computes that pad's output one sample at a time.
 * Drums::trigger_pad reads the pad's parameters once, resets its DrumVoice and stores ready-made
 * gains, per-sample factors and filters, for either a loaded sample or a synthesized recipe.
 * DrumVoice::render then only advances this state and clears active when the sound has ended.
 * Parameter changes therefore reach a pad's voice at its next hit. The random state is shared
 * between the variation of hits and the noise of all voices.
 */
#include <orvella/dsp/drums.hpp>

#include "drum_params.hpp"
#include "drum_recipes.hpp"

#include "band_limited_step.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace orvella::dsp {
namespace dp = drum_param;
namespace dr = drum_recipes;

namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

// Xorshift generator scaled to -1 to 1. The state must not be zero, since the shifts would keep it
// there and every draw would return -1; a nonzero state never becomes zero.
float draw(std::uint32_t& s) noexcept {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s) * 2.3283064365386963e-10f * 2.0f - 1.0f;
}

/** The per-sample factor of a level falling 60 dB over `seconds`. */
float decay_factor(float seconds, float rate) noexcept {
    // exp(-6.9) is about 0.001, which is -60 dB. For 0.55 s at 48 kHz the fall is spread over
    // 26400 samples, a factor of about 0.99974 each.
    return std::exp(-6.9f / (seconds * rate));
}

// The floor makes negative values wrap upwards too: -0.25 gives 0.75.
float frac(float x) noexcept {
    return x - std::floor(x);
}

} // namespace

// Takes the resonance as Q, the inverse of the damping k. A recipe without noise or metal passes a
// Q of 0 here, but render steps those filters only when their layer has a level.
DrumSvf DrumSvf::design(float hz, float q, float rate_hz) noexcept {
    return design_k(hz, 1.0f / q, rate_hz);
}

// Computes the coefficients of a trapezoidal state-variable filter.
DrumSvf DrumSvf::design_k(float hz, float k, float rate_hz) noexcept {
    // The tangent below grows without bound towards half the sample rate, so the frequency stops
    // at 0.45 of the rate, 21600 Hz at 48 kHz.
    const float f = std::min(std::max(hz, 10.0f), 0.45f * rate_hz);
    const float g = std::tan(std::numbers::pi_v<float> * f / rate_hz);
    DrumSvf s;
    s.k = k;
    s.a1 = 1.0f / (1.0f + g * (g + s.k));
    s.a2 = g * s.a1;
    s.a3 = g * s.a2;
    return s;
}

// Advances the filter by one sample, so it may be called only once per sample. The mode merely
// picks which output is returned; the two states update the same way for each.
float DrumSvf::step(float x, std::uint8_t mode) noexcept {
    const float t = x - ic2;
    const float band = a1 * ic1 + a2 * t;
    const float low = ic2 + a2 * ic1 + a3 * t;
    // Both outputs were computed from the old states, so the states may be replaced only now.
    ic1 = 2.0f * band - ic1;
    ic2 = 2.0f * low - ic2;
    switch (mode) {
    case 0:
        return low;
    case 1:
        return band;
    default:
        return x - k * band - low;
    }
}

// Maps General MIDI percussion notes to pads. Several notes can share a pad, such as 41, 43 and 45
// on the low tom, and notes without a pad give -1, which the caller must check before indexing.
int drum_pad_for_note(std::uint8_t note) noexcept {
    switch (note) {
    case 35:
        return 12;
    case 36:
        return 0;
    case 37:
        return 1;
    case 38:
        return 2;
    case 39:
        return 3;
    case 40:
        return 13;
    case 41:
    case 43:
    case 45:
        return 6;
    case 42:
    case 44:
        return 4;
    case 46:
        return 5;
    case 47:
    case 48:
        return 7;
    case 49:
    case 52:
    case 55:
    case 57:
        return 9;
    case 50:
        return 8;
    case 51:
    case 53:
    case 59:
        return 14;
    case 54:
    case 69:
    case 70:
    case 82:
        return 15;
    case 56:
        return 10;
    case 75:
    case 76:
    case 77:
        return 11;
    default:
        return -1;
    }
}

// Starts a pad from the beginning, cutting off its previous hit, as there is one voice per pad.
// Everything that depends on the sample rate is worked out here, which is why prepare clears the
// voices.
void Drums::trigger_pad(std::size_t pad, std::uint8_t velocity) noexcept {
    pad = std::min<std::size_t>(pad, k_drum_pads - 1);
    const float fs = sample_rate_;
    const auto& P = params_;
    if (pad == 4) {
        voices_[5].active = false; // the closed hat chokes the open one
    }

    const float a = P[dp::analog] / 100.0f;
    float level_loss = 0.0f, detune = 0.0f, decay_scale = 1.0f, tone_loss = 0.0f;
    // At a setting of 100 a hit loses up to 8 % level and 0.05 tone, is detuned by up to 0.08
    // semitones and has its decay changed by up to 6 %. At 0 no numbers are drawn, so the shared
    // random sequence is left alone.
    if (a > 0.0f) {
        const float u1 = draw(rng_);
        const float u2 = draw(rng_);
        const float u3 = draw(rng_);
        const float u4 = draw(rng_);
        level_loss = std::abs(u1 * a) * 0.08f;
        detune = u2 * a * 0.08f;
        decay_scale = 1.0f + u3 * a * 0.06f;
        tone_loss = std::abs(u4 * a) * 0.05f;
    }
    const float level = (1.0f - level_loss) * P[dp::pad_value(pad, dp::level)] / 100.0f;
    // Semitones to a frequency ratio: 12 gives 2, -12 gives 0.5.
    const float r = std::exp2((P[dp::pad_value(pad, dp::tune)] + detune) / 12.0f);
    const float d = P[dp::pad_value(pad, dp::decay)] / 100.0f * decay_scale;
    const float tone = std::clamp(P[dp::pad_value(pad, dp::tone)] / 100.0f - tone_loss, 0.0f, 1.0f);
    // The index is chosen by comparison because casting a NaN or negative float to an unsigned
    // integer is undefined. Values above 2 also end at 2, so the table lookups stay in range.
    const float rounded = std::round(P[dp::character(pad)]);
    const std::size_t character = rounded >= 2.0f   ? 2
                                  : rounded >= 1.0f ? 1
                                                    : 0; // NaN and negatives give "808"
    const float accent = P[dp::accent] / 100.0f;
    const float vel = static_cast<float>(velocity) / 127.0f;
    // Accent sets how much velocity matters: at 0 each hit is full, at 100 the gain equals the
    // velocity share. With 50 and velocity 64 it is 0.5 + 0.5 * 0.504, about 0.75.
    const float vg = (1.0f - accent) + accent * vel;
    const float p = std::clamp(P[dp::pan(pad)] / 100.0f, -1.0f, 1.0f);
    // Constant-power panning: the angle runs from 0 at the left to a quarter turn at the right.
    // The factor of root two below makes both gains 1 in the centre and 1.414 against 0 at the
    // ends.
    const float theta = (p + 1.0f) * std::numbers::pi_v<float> / 4.0f;

    DrumVoice& v = voices_[pad];
    // Clears phases, envelopes, age and filter memory of the last hit; the settings below must
    // follow it.
    v = DrumVoice{};
    v.active = true;
    v.pan_left = std::numbers::sqrt2_v<float> * std::cos(theta);
    v.pan_right = std::numbers::sqrt2_v<float> * std::sin(theta);

    const PadSample& sample = pads_[pad];
    if (sample.frames) {
        v.kind = DrumVoiceKind::sample;
        const float rate = sample.sample_rate_hz;
        // File frames per output sample: an untuned 44100 Hz file at 48000 Hz advances 0.91875
        // frames.
        v.step = static_cast<double>(r) * static_cast<double>(rate) / static_cast<double>(fs);
        v.gain = vg * level * level * 1.4f;
        // Tone is a tilt around the middle. Below 0.45 a low-pass closes from 20 kHz down to 800
        // Hz, above 0.55 a high-pass opens from 20 Hz up to 2 kHz, and between them 255 tells
        // render to use no filter.
        if (tone < 0.45f) {
            v.tone_filter = DrumSvf::design(800.0f * std::pow(25.0f, tone / 0.45f), 0.7f, fs);
            v.tone_mode = 0;
        } else if (tone > 0.55f) {
            v.tone_filter =
                DrumSvf::design(20.0f * std::pow(100.0f, (tone - 0.55f) / 0.45f), 0.7f, fs);
            v.tone_mode = 2;
        } else {
            v.tone_mode = 255;
        }
        // Playing time in seconds at this tuning, before the pitch envelope.
        const float duration = static_cast<float>(sample.frames->size()) / rate / r;
        // A shortened sample holds for 60 % of its reduced time and then falls 60 dB within 25 %
        // of it: 2 s at a decay of 50 % hold for 0.6 s and fade over 0.25 s. From 100 % upwards it
        // simply plays to its end.
        if (d < 1.0f) {
            v.hold = 0.6f * duration * d * fs;
            v.release_coef = std::exp(-6.9f / (std::max(0.25f * duration * d, 0.0005f) * fs));
        } else {
            v.hold = std::numeric_limits<float>::max();
            v.release_coef = 1.0f;
        }
    } else {
        const std::size_t sound = dr::k_pad_sound[pad];
        const dr::Recipe& rec = dr::k_recipes[sound][character];
        // Common factor for the filter cutoffs: tone alone halves it at 0 and doubles it at 1, and
        // velocity moves it between 0.85 and 1.15.
        const float brightness = (0.85f + 0.3f * vel) * std::exp2(2.0f * tone - 1.0f);
        const float sqrt_r = std::sqrt(r);
        v.kind = DrumVoiceKind::synthesized;
        v.gain = vg * level * level * 1.4f * rec.gain * dr::k_character_gain[pad][character];

        // The tom recipes have a frequency of 0 and take it from the table. The subtraction relies
        // on the toms sitting on pads 6 to 8 in k_pad_sound.
        const float body_freq = sound == dr::tom ? dr::k_tom_freq[character][pad - 6] : rec.freq;
        v.freq = body_freq * r;
        v.sweep = rec.sweep;
        v.sweep_samples = rec.sweep_time * fs;
        v.ratio2 = rec.ratio2;
        v.ratio3 = rec.ratio3;
        v.a1_env = rec.level1 * (1.25f - 0.5f * tone);
        v.a2_env = rec.level2;
        v.a3_env = rec.level3;
        v.a1_coef = decay_factor(std::max(rec.decay1 * d, 0.0005f), fs);
        v.a2_coef = decay_factor(std::max(rec.decay2 * d, 0.0005f), fs);
        v.a3_coef = decay_factor(std::max(rec.decay3 * d, 0.0005f), fs);

        // Two copies on purpose: noise_level stays fixed as the height of the bursts, while
        // noise_env decays as the tail.
        v.noise_level = v.noise_env = rec.noise_level * (0.5f + tone);
        v.noise_coef = decay_factor(
            std::max(rec.noise_decay * (rec.noise_sqrt_decay ? std::sqrt(d) : d), 0.0005f), fs);
        v.noise_filter = DrumSvf::design(rec.noise_cutoff * brightness * sqrt_r, rec.noise_q, fs);
        v.noise_mode = rec.noise_mode;
        if (rec.noise_lowpass > 0.0f) {
            v.noise_lowpass_on = true;
            v.noise_lowpass = DrumSvf::design(rec.noise_lowpass * brightness, 0.7f, fs);
        }
        v.bursts = rec.bursts;
        v.burst_samples = rec.burst_spacing * fs;

        v.click_env = rec.click_level * (0.5f + tone);
        v.click_coef = rec.click_level > 0.0f ? decay_factor(rec.click_decay, fs) : 0.0f;
        v.click_filter = DrumSvf::design(2500.0f * brightness, 0.7f, fs);

        v.metal_env = rec.metal_level;
        v.metal_coef = decay_factor(std::max(rec.metal_decay * d, 0.0005f), fs);
        // The recipes number the oscillators from 1.
        const std::uint32_t first = rec.metal_first > 0 ? rec.metal_first - 1u : 0u;
        v.metal_first = first;
        // Keeps first plus count within the six oscillators that render indexes.
        v.metal_count = std::min<std::uint32_t>(rec.metal_count, 6u - first);
        for (std::size_t j = 0; j < 6; ++j) {
            // Increments are in cycles per sample, so the phases run from 0 to 1.
            v.metal_increment[j] = dr::k_metal_freqs[j] * rec.metal_scale * r / fs;
        }
        v.metal_filter = DrumSvf::design(rec.metal_cutoff * brightness * sqrt_r, rec.metal_q, fs);
        v.metal_mode = rec.metal_mode;
        v.metal_sine = rec.metal_sine;
        v.drive = rec.drive;
    }

    v.attack_samples = P[dp::shaping(pad, dp::attack)] / 1000.0f * fs;
    v.pitch_amount = P[dp::shaping(pad, dp::pitch)];
    v.pitch_coef =
        std::exp(-6.9f / (std::max(P[dp::shaping(pad, dp::pitch_decay)] / 1000.0f, 0.0005f) * fs));
    v.pitch_env = 1.0f;
    const float low_cut = P[dp::shaping(pad, dp::low_cut)];
    const float high_cut = P[dp::shaping(pad, dp::high_cut)];
    // A low cut near the bottom or a high cut near the top would change little, so the filter is
    // left out and its cost saved.
    if (low_cut > 21.0f) {
        v.low_cut_on = true;
        v.low_cut = DrumSvf::design_k(low_cut, std::numbers::sqrt2_v<float>, fs);
    }
    if (high_cut < 19900.0f) {
        v.high_cut_on = true;
        v.high_cut = DrumSvf::design_k(high_cut, std::numbers::sqrt2_v<float>, fs);
    }
    v.delay_send = P[dp::shaping(pad, dp::delay_send)] / 100.0f;
    v.reverb_send = P[dp::shaping(pad, dp::reverb_send)] / 100.0f;
}

// Returns the next mono sample before panning and advances the voice. It expects an active voice
// and must run once per output sample.
float DrumVoice::render(const PadSample& sample, std::uint32_t& rng, float fs) noexcept {
    // Drawn even when a sample plays, so each call uses one random number; noise and click share
    // it.
    const float w = draw(rng);
    const float c = static_cast<float>(age);
    float pitch = 1.0f;
    if (pitch_amount != 0.0f) {
        pitch = std::exp2(pitch_amount * pitch_env / 12.0f);
        pitch_env *= pitch_coef;
    }
    float s = 0.0f;
    if (kind == DrumVoiceKind::sample) {
        const std::size_t i = position > 0.0 ? static_cast<std::size_t>(position) : 0;
        // Interpolation needs the frame after the current one, so the voice ends when there is
        // none.
        if (!sample.frames || i + 1 >= sample.frames->size()) {
            active = false;
            return 0.0f;
        }
        const auto& x = *sample.frames;
        s = x[i] + (x[i + 1] - x[i]) * static_cast<float>(position - static_cast<double>(i));
        if (tone_mode != 255) {
            s = tone_filter.step(s, tone_mode);
        }
        position += static_cast<double>(pitch) * step;
        // The age stops at its maximum rather than wrapping to 0, which would restart the attack
        // and undo the hold.
        age = age == std::numeric_limits<std::uint32_t>::max() ? age : age + 1;
        if (c > hold) {
            // A release_env of 0 means the release has not begun, so it starts from 1; read_meters
            // relies on the same convention.
            release_env = (release_env != 0.0f ? release_env : 1.0f) * release_coef;
            if (release_env < 0.0001f) {
                active = false; // this sample still sounds
            }
            s *= release_env;
        }
        s *= gain;
    } else {
        age = age == std::numeric_limits<std::uint32_t>::max() ? age : age + 1;
        if (freq > 0.0f) {
            const float f =
                freq * (1.0f + sweep * std::exp(-c / std::max(sweep_samples, 1.0f))) * pitch;
            // Wrapping each sample keeps the phase small, so a float does not lose precision over
            // a long sound.
            phase[0] = frac(phase[0] + f / fs);
            s = a1_env * std::sin(two_pi * phase[0]);
            if (a2_env > 0.0f) {
                phase[1] = frac(phase[1] + ratio2 * f / fs);
                s += a2_env * std::sin(two_pi * phase[1]);
            }
            if (a3_env > 0.0f) {
                phase[2] = frac(phase[2] + ratio3 * f / fs);
                s += a3_env * std::sin(two_pi * phase[2]);
            }
        }
        const bool bursting = bursts > 0 && c < static_cast<float>(bursts) * burst_samples;
        if (noise_level > 0.0f) {
            float n = noise_filter.step(w, noise_mode);
            if (noise_lowpass_on) {
                n = noise_lowpass.step(n, 0);
            }
            // Each burst starts at 1.6 times the noise level and falls with a time constant of 4
            // ms. With a spacing of 528 samples at 48 kHz, sample 600 is 72 samples into the
            // second burst, giving exp(-72 / 192), about 0.69 of its start.
            const float amplitude =
                bursting ? noise_level * 1.6f *
                               std::exp(-(c - std::floor(c / burst_samples) * burst_samples) /
                                        (0.004f * fs))
                         : noise_env;
            s += n * amplitude;
        }
        if (click_env > 0.0f) {
            s += click_filter.step(w, 2) * click_env;
        }
        if (metal_env > 0.0f) {
            float sum = 0.0f;
            for (std::uint32_t j = metal_first; j < metal_first + metal_count; ++j) {
                const float dt = metal_increment[j] * pitch;
                metal_phase[j] = frac(metal_phase[j] + dt);
                const float t = metal_phase[j];
                // The square jumps at phase 0 and 0.5; one band-limited correction at each jump
                // reduces aliasing.
                sum += metal_sine
                           ? std::sin(two_pi * t)
                           : (t < 0.5f ? 1.0f : -1.0f) + blep(t, dt) - blep(frac(t + 0.5f), dt);
            }
            // The average keeps the level independent of how many oscillators play.
            sum /= static_cast<float>(std::max<std::uint32_t>(metal_count, 1));
            s += metal_filter.step(sum, metal_mode) * metal_env;
        }
        if (drive > 0.0f) {
            // Dividing by the curve's value at 1 keeps an input of 1 at 1, so drive adds
            // saturation without raising the peak.
            s = std::tanh(s * (4.0f * drive + 1.0f)) / std::tanh(4.0f * drive + 1.0f);
        }
        // The tail waits at full level until the bursts are over.
        if (!bursting) {
            noise_env *= noise_coef;
        }
        a1_env *= a1_coef;
        a2_env *= a2_coef;
        a3_env *= a3_coef;
        click_env *= click_coef;
        metal_env *= metal_coef;
        const float loudest = std::max({ a1_env, a2_env, a3_env, noise_env, click_env, metal_env });
        // The voice ends once every layer is below -80 dB, or at once if the signal is no longer
        // finite, so a bad value does not reach the mix.
        if (!std::isfinite(s) || (!bursting && loudest < 0.0001f)) {
            active = false;
            return 0.0f;
        }
        // The gain follows the saturation, so level and velocity do not change the amount of
        // distortion.
        s *= gain;
    }
    if (attack_samples > 0.0f && static_cast<float>(age) < attack_samples) {
        // The age was already raised above, so the ramp starts at 1 / attack_samples and not at
        // silence.
        s *= static_cast<float>(age) / attack_samples;
    }
    if (low_cut_on) {
        s = low_cut.step(s, 2);
    }
    if (high_cut_on) {
        s = high_cut.step(s, 0);
    }
    return s;
}

} // namespace orvella::dsp
