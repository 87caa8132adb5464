/*
 * A stereo feedback delay with one digital and two coloured models, filters in the loop, freeze,
 * ping-pong and ducking. For each frame, process works out the read distance, reads both lines,
 * colours and filters the taps, writes them back with the input and mixes the echoes with the dry
 * signal. The digital model crossfades between two fixed distances when the time changes, while
 * the others glide to the new distance and can wobble around it. prepare and the constructor go
 * through resize, which allocates the lines before clear_state derives a distance from their size.
 */
#include <orvella/dsp/delay.hpp>

#include <orvella/dsp/tempo_sync.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

// Positional, one value per parameter index. A value left out at the end would silently become
// zero.
constexpr std::array<float, Delay::param_count> k_defaults{
    375, 35, 0, 100, 8000, 30, 0, 6, 0, 25, 30, 0, 0, 0,
};

float level_db(float x) noexcept {
    return 20.0f * std::log10(std::max(x, 1e-10f));
}

} // namespace

Delay::Delay() : analyzer_(std::make_unique<SpectrumAnalyzer>()), params_(k_defaults) {
    (void)sync_note_beats(0.0f); // builds the shared note list off the audio thread
    resize();
}

// Values that round above 2 are held at the last model, so the cast stays in the range the code
// handles.
Delay::Model Delay::current_model() const noexcept {
    return static_cast<Model>(std::min(round_to_u32(static_cast<double>(params_[model])), 2u));
}

double Delay::delay_seconds() const noexcept {
    if (params_[sync] >= 0.5f) {
        return sync_note_seconds(params_[note], tempo_);
    }
    return static_cast<double>(params_[time]) * 0.001;
}

// Distance in samples: 375 ms at 48 kHz is 18000. The subtraction is unsigned, so the lines must
// already be allocated when this is called.
float Delay::current_distance() const noexcept {
    const auto top = static_cast<float>(left_.size() - 2);
    return std::clamp(static_cast<float>(delay_seconds()) * sample_rate_, 1.0f, top);
}

void Delay::clear_state() noexcept {
    // All three distances start on the target with the crossfade finished, so playback begins at
    // the right time with no audible slide or fade.
    glide_ = start_ = target_ = current_distance();
    crossfade_ = 1.0f;
    duck_env_ = 0.0f;
    tone_.fill(0.0f);
    high_cut_state_.fill(0.0f);
    low_cut_state_.fill(0.0f);
    meter_input_ = 0.0f;
    meter_echoes_ = 0.0f;
}

void Delay::resize() {
    // Asks for eight seconds plus two slots, 384002 at 48 kHz; the upper limit for distances is
    // the line's size less two.
    const auto slots =
        static_cast<std::size_t>(std::trunc(8.0 * static_cast<double>(sample_rate_))) + 2;
    left_.allocate(slots);
    right_.allocate(slots);
    smooth_coef_ = std::exp(-1.0f / (0.05f * sample_rate_));
    meter_decay_ = std::exp(-1.0f / (0.06f * sample_rate_));
    clear_state();
}

void Delay::prepare(std::uint32_t sample_rate_hz, std::size_t) {
    sample_rate_ = static_cast<float>(sample_rate_hz);
    analyzer_->prepare(sample_rate_);
    resize();
}

// Just stores the value. process reads the parameters once per call, and the smoothing of the
// distance is done there.
void Delay::set_param(std::size_t index, float value) noexcept {
    if (index < param_count) {
        params_[index] = value;
    }
}

void Delay::reset() noexcept {
    left_.clear();
    right_.clear();
    clear_state();
    analyzer_->reset();
}

void Delay::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t frames = std::min(left.size(), right.size());
    const float r = sample_rate_;
    const auto m_max = static_cast<float>(left_.size() - 2);
    const float t = static_cast<float>(delay_seconds());
    const float d_target = std::clamp(t * r, 1.0f, m_max);
    const float fb = params_[feedback] / 100.0f;
    const float wet = params_[mix] / 100.0f;
    const float dry = 1.0f - wet;
    const float duck_amount = params_[duck] / 100.0f;
    const float p_high = std::exp(-two_pi * params_[high_cut] / r);
    const float p_low = std::exp(-two_pi * params_[low_cut] / r);
    const float o = params_[offset] * 0.001f * r;
    const bool frozen = params_[freeze] >= 0.5f;
    const bool ping_pong = params_[pingpong] >= 0.5f;

    const Model mdl = current_model();
    const bool digital = mdl == Model::digital;
    float tone_coefficient = 1.0f;
    float drive_gain = 1.0f;
    float wow_rate = 0.0f;
    float flutter_mix = 0.0f;
    float depth = 0.0f;
    if (!digital) {
        const float tone_hz =
            mdl == Model::tape
                ? 6000.0f
                : std::clamp(2500.0f * std::sqrt(0.4f / std::max(t, 0.02f)), 1200.0f, 7000.0f);
        tone_coefficient = 1.0f - std::exp(-two_pi * std::min(tone_hz, 0.45f * r) / r);
        // Runs from 0.5 at 0 % to 3.5 at 100 %. It must not reach zero, because the saturator
        // divides by it.
        drive_gain = params_[drive] / 100.0f * 3.0f + 0.5f;
        wow_rate = mdl == Model::tape ? 0.55f : 0.3f;
        flutter_mix = mdl == Model::tape ? 0.25f : 0.0f;
        // Depth is a fraction of the distance. At full wow on tape the swing peaks at 1.25 *
        // 0.004, half a percent, or 90 samples at a distance of 18000.
        depth = params_[wow] / 100.0f * (mdl == Model::tape ? 0.004f : 0.002f);
    }
    const bool modulated = !digital && !frozen && depth != 0.0f;
    const float wow_step = two_pi * wow_rate / r;
    const float flutter_step = two_pi * 6.1f / r;
    const float crossfade_step = 1.0f / (0.04f * r);
    const float duck_attack = 1.0f - std::exp(-1.0f / (0.005f * r));
    const float duck_release = 1.0f - std::exp(-1.0f / (0.25f * r));

    for (std::size_t f = 0; f < frames; ++f) {
        const float d_l = left[f];
        const float d_r = right[f];

        float a = start_;
        float b = target_;
        float x = 1.0f;
        if (digital) {
            // A new distance is taken up when no fade is running, so a change during a fade waits
            // for its end. Differences of up to half a sample start no fade.
            if (crossfade_ >= 1.0f && std::fabs(d_target - start_) > 0.5f) {
                target_ = d_target;
                crossfade_ = 0.0f;
            }
            if (crossfade_ < 1.0f) {
                crossfade_ = std::min(crossfade_ + crossfade_step, 1.0f);
                // The finished fade makes its target the new start, so the next comparison is made
                // against the distance now heard.
                if (crossfade_ >= 1.0f) {
                    start_ = target_;
                }
            }
            a = start_;
            b = target_;
            x = crossfade_;
        } else {
            // The distance approaches the target with a 50 ms time constant; while it moves, the
            // pitch of the echoes bends as on a tape machine.
            glide_ = (glide_ - d_target) * smooth_coef_ + d_target;
            float distance = glide_;
            if (modulated) {
                wow_phase_ = std::fmod(wow_phase_ + wow_step, two_pi);
                flutter_phase_ = std::fmod(flutter_phase_ + flutter_step, two_pi);
                const float swing = std::sin(wow_phase_) + flutter_mix * std::sin(flutter_phase_);
                distance = std::clamp((1.0f + swing * depth) * glide_, 1.0f, m_max);
            }
            a = b = distance;
        }

        const float tap_l = left_.read_crossfade(0.0f, m_max, a, b, x);
        const float tap_r = right_.read_crossfade(o, m_max, a, b, x);

        float y_l = tap_l;
        float y_r = tap_r;
        if (!digital) {
            tone_[0] += (tap_l - tone_[0]) * tone_coefficient;
            tone_[1] += (tap_r - tone_[1]) * tone_coefficient;
            // Dividing by the gain again keeps quiet signals at unity slope and limits the output
            // to 1 / drive_gain, about 0.71 at a gain of 1.4.
            y_l = std::tanh(drive_gain * tone_[0]) / drive_gain;
            y_r = std::tanh(drive_gain * tone_[1]) / drive_gain;
        }

        float e_l = 0.0f;
        float e_r = 0.0f;
        if (frozen) {
            e_l = tap_l;
            e_r = tap_r;
            // Frozen lines get their own unfiltered taps back, with no input and no feedback gain,
            // so the loop neither takes in new sound nor fades through the feedback setting.
            left_.write(tap_l);
            right_.write(tap_r);
        } else {
            const std::array<float, 2> y{ y_l, y_r };
            std::array<float, 2> e{};
            for (std::size_t ch = 0; ch < 2; ++ch) {
                // The first one-pole smooths away the highs. The second follows the lows of that
                // result, and subtracting it leaves a high-pass.
                high_cut_state_[ch] = y[ch] + (high_cut_state_[ch] - y[ch]) * p_high;
                low_cut_state_[ch] =
                    high_cut_state_[ch] + (low_cut_state_[ch] - high_cut_state_[ch]) * p_low;
                e[ch] = high_cut_state_[ch] - low_cut_state_[ch];
            }
            e_l = e[0];
            e_r = e[1];
            if (ping_pong) {
                // The dry signal enters on the left only; each repeat changes side.
                left_.write((d_l + d_r) / 2.0f + fb * e_r);
                right_.write(fb * e_l);
            } else {
                left_.write(d_l + fb * e_l);
                right_.write(d_r + fb * e_r);
            }
        }

        if (display_) {
            analyzer_->push(e_l, e_r);
        }
        const float p = std::max(std::fabs(d_l), std::fabs(d_r));
        meter_input_ = std::max(p, meter_input_ * meter_decay_);
        meter_echoes_ =
            std::max(std::max(std::fabs(e_l), std::fabs(e_r)), meter_echoes_ * meter_decay_);
        // The ducking envelope follows the dry peak, with 5 ms up and 250 ms down. It reaches full
        // effect at 0.25; at 0.1 with 50 % ducking the echoes are scaled by 1 - 0.4 * 0.5 = 0.8.
        duck_env_ += (p - duck_env_) * (p > duck_env_ ? duck_attack : duck_release);
        const float g = (1.0f - std::min(4.0f * duck_env_, 1.0f) * duck_amount) * wet;
        left[f] = e_l * g + d_l * dry;
        right[f] = e_r * g + d_r * dry;
    }
}

void Delay::read_meters(std::span<float> out) const noexcept {
    const std::size_t n = std::min(out.size(), meter_count);
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0) {
            out[i] = level_db(meter_input_);
        } else if (i == 1) {
            out[i] = level_db(meter_echoes_);
        } else {
            // Bands follow the two level slots, hence the shift by two.
            out[i] = analyzer_->bands()[i - 2];
        }
    }
}

} // namespace orvella::dsp
