/*
 * A stereo phaser: each channel runs through a chain of first-order all-pass sections whose corner
 * frequency follows a cosine sweep. Settings are read once per process() call. The channels keep
 * separate sections and feedback but share one phase, which the right channel reads with an
 * offset.
 */
#include <orvella/dsp/phaser.hpp>

#include <orvella/dsp/tempo_sync.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

constexpr std::array<float, Phaser::param_count> k_defaults{
    0.4f, 80, 250, 3500, 40, 1, 90, 50, 0, 12,
};
constexpr std::array<std::size_t, 4> k_stage_counts{ 4, 6, 8, 12 };
constexpr float pi = std::numbers::pi_v<float>;

} // namespace

Phaser::Phaser() : params_(k_defaults) {
    (void)sync_note_beats(0.0f); // builds the shared note list off the audio thread
}

void Phaser::prepare(std::uint32_t sample_rate_hz, std::size_t) {
    sample_rate_ = static_cast<float>(sample_rate_hz);
    reset();
}

void Phaser::set_param(std::size_t index, float value) noexcept {
    if (index < param_count) {
        params_[index] = value;
    }
}

// Clears the audio memory but leaves phase_, so the sweep carries on where it was.
void Phaser::reset() noexcept {
    left_.fill({});
    right_.fill({});
    feedback_left_ = 0.0f;
    feedback_right_ = 0.0f;
}

std::size_t Phaser::stage_count() const noexcept {
    // The parameter is an index: 1 means 6 stages, and values above 3 use 12.
    return k_stage_counts[std::min(round_to_u32(static_cast<double>(params_[stages])), 3u)];
}

void Phaser::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t frames = std::min(left.size(), right.size());
    const float r = sample_rate_;
    // The 10 ms floor limits a synced sweep to 100 cycles per second.
    const double hz = params_[sync] >= 0.5f
                          ? 1.0 / std::max(sync_note_seconds(params_[note], tempo_), 0.01)
                          : static_cast<double>(params_[rate]);
    const float increment = static_cast<float>(hz) / r;
    // Accepts the limits in either order. The top stays at or under 0.45 of the rate, short of the
    // pole of the tangent at half the rate.
    const float lo = std::min(params_[low], params_[high]);
    const float hi = std::min(std::max(params_[low], params_[high]), 0.45f * r);
    // Depth scales the sweep in octaves: from 250 to 3500 Hz, a depth of 50 tops out near 935 Hz.
    const float span = params_[depth] * std::log(hi / lo) / 100.0f;
    const std::size_t count = stage_count();
    const float g = params_[feedback] / 100.0f;
    const float wet = params_[mix] / 100.0f;
    const float offset = params_[stereo] / 360.0f;

    const auto channel = [&](std::array<Section, max_stages>& sections, float& feedback, float psi,
                             float x) noexcept {
        const float fc = lo * std::exp((0.5f - 0.5f * std::cos(2.0f * pi * psi)) * span);
        const float t = std::tan(pi * fc / r);
        // A corner at a quarter of the rate gives t = 1 and a = 0.
        const float a = (t - 1.0f) / (t + 1.0f);
        float v = feedback * g + x;
        for (std::size_t i = 0; i < count; ++i) {
            Section& s = sections[i];
            const float y = a * v + s.x1 - a * s.y1;
            s.x1 = v;
            s.y1 = y;
            v = y;
        }
        // The limit keeps strong feedback from growing without bound.
        feedback = std::clamp(v, -4.0f, 4.0f);
        // Mixing shifted and plain signal in equal parts cuts the frequencies where they oppose.
        return (v + x) * 0.5f * wet + x * (1.0f - wet);
    };

    for (std::size_t f = 0; f < frames; ++f) {
        left[f] = channel(left_, feedback_left_, phase_, left[f]);
        right[f] = channel(right_, feedback_right_, phase_ + offset, right[f]);
        const float next = phase_ + increment;
        phase_ = next - std::trunc(next);
    }
}

} // namespace orvella::dsp
