/*
 * Thickens a stereo signal by mixing it with up to three copies read from delay lines at slowly
 * swinging distances. process() turns the parameters into constants for the block, with sweep()
 * and lfo_hz() supplying the distances and the speed, then runs each frame as read, tone filter,
 * feedback write and mix. Left and right have their own line and filter state but share one LFO
 * phase, which carries over from block to block. prepare() sizes the lines and has to come before
 * process() at a new sample rate.
 */
#include <orvella/dsp/chorus.hpp>

#include <orvella/dsp/tempo_sync.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

constexpr std::array<float, Chorus::param_count> k_defaults{
    0.8f, 40, 12, 0, 50, 0, 11, 0, 90, 20000,
};
// Base distances of the voices relative to the first.
constexpr std::array<float, 3> k_voice_spread{ 1.0f, 1.15f, 1.3f };

float frac(float x) noexcept {
    return x - std::trunc(x);
}

} // namespace

Chorus::Chorus() : params_(k_defaults) {
    (void)sync_note_beats(0.0f); // builds the shared note list off the audio thread
    prepare(48000, 0);
}

void Chorus::prepare(std::uint32_t sample_rate_hz, std::size_t) {
    sample_rate_ = static_cast<float>(sample_rate_hz);
    // The line outlasts the longest sweep: it asks for 2164 slots at 48 kHz, while sweep() stops
    // at 2158 samples.
    const auto slots =
        static_cast<std::size_t>(std::trunc(0.045 * static_cast<double>(sample_rate_hz))) + 4;
    left_.allocate(slots);
    right_.allocate(slots);
}

void Chorus::set_param(std::size_t index, float value) noexcept {
    if (index < param_count) {
        params_[index] = value;
    }
}

void Chorus::reset() noexcept {
    left_.clear();
    right_.clear();
    tone_left_ = 0.0f;
    tone_right_ = 0.0f;
}

std::uint32_t Chorus::voice_count() const noexcept {
    return std::min(round_to_u32(static_cast<double>(params_[voices])), 2u) + 1;
}

double Chorus::lfo_hz() const noexcept {
    if (params_[sync] >= 0.5f) {
        return 1.0 / std::max(sync_note_seconds(params_[note], tempo_), 0.01);
    }
    return static_cast<double>(params_[rate]);
}

// Scales the swing by 0.9 of the smaller of base and the room above the widest voice, so at full
// depth the first voice still stays above zero. At 48 kHz with a 12 ms delay and 40% depth, base
// is 576, room about 1409 and depth about 207 samples.
Chorus::Sweep Chorus::sweep() const noexcept {
    Sweep s;
    s.max_distance = 0.045f * sample_rate_ - 2.0f;
    s.base = params_[delay] * 0.001f * sample_rate_;
    float room = s.max_distance - 1.3f * s.base;
    if (std::isnan(room)) {
        room = s.base;
    }
    s.depth = params_[depth] / 100.0f * std::min(s.base, room) * 0.9f;
    return s;
}

void Chorus::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t frames = std::min(left.size(), right.size());
    const float r = sample_rate_;
    const float increment = static_cast<float>(lfo_hz()) / r;
    const std::uint32_t n = voice_count();
    const float root_n = std::sqrt(static_cast<float>(n));
    const float pole = std::exp(-two_pi * params_[tone] / r);
    const Sweep s = sweep();
    const float wet = params_[mix] / 100.0f;
    // Even a fully wet mix keeps half the dry signal: 50% gives 0.5 wet and 0.75 dry, 100% gives 1
    // and 0.5.
    const float dry = 1.0f - wet / 2.0f;
    const float g = params_[feedback] / 100.0f;
    const float right_offset = params_[stereo] / 360.0f;
    const auto ring_top = static_cast<float>(left_.size() - 1);
    std::array<float, 3> base{};
    std::array<float, 3> voice_phase{};
    for (std::uint32_t j = 0; j < n; ++j) {
        base[j] = k_voice_spread[j] * s.base;
        voice_phase[j] = static_cast<float>(j) / static_cast<float>(n);
    }

    const auto voices_at = [&](const DelayLine& line, float u) noexcept {
        float sum = 0.0f;
        for (std::uint32_t j = 0; j < n; ++j) {
            const float swing = s.depth * std::sin(two_pi * (u + voice_phase[j]));
            const float d =
                std::clamp(std::clamp(base[j] + swing, 1.0f, s.max_distance), 1.0f, ring_top);
            sum += line.read(d);
        }
        // Voices at different phases add up roughly in power, so the square root of their count
        // keeps the level about even.
        return sum / root_n;
    };

    for (std::size_t f = 0; f < frames; ++f) {
        const float x_l = left[f];
        const float x_r = right[f];
        const float s_l = voices_at(left_, phase_);
        // The filter sits inside the feedback loop, so each repeat loses more treble.
        tone_left_ = s_l + (tone_left_ - s_l) * pole;
        left_.write(x_l + g * tone_left_);
        const float s_r = voices_at(right_, phase_ + right_offset);
        tone_right_ = s_r + (tone_right_ - s_r) * pole;
        right_.write(x_r + g * tone_right_);
        left[f] = wet * tone_left_ + x_l * dry;
        right[f] = wet * tone_right_ + x_r * dry;
        phase_ = frac(phase_ + increment);
    }
}

} // namespace orvella::dsp
