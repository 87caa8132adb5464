/*
 * Delays each channel by a time swept by a triangle oscillator, feeds the delayed signal back into
 * its line and blends it with the dry signal. sweep() turns the parameters into a lowest and
 * highest delay in samples; process() takes them once a block, then runs both channels from one
 * shared phase_. In through-zero mode the dry signal is delayed as well, so the swept path can
 * come out ahead of it or behind it, and latency() reports that dry delay.
 */
#include <orvella/dsp/flanger.hpp>

#include <orvella/dsp/tempo_sync.hpp>

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>

namespace orvella::dsp {
namespace {

constexpr std::array<float, Flanger::param_count> k_defaults{
    0.25f, 70, 1, 60, 90, 50, 0, 0, 12, 0,
};

} // namespace

Flanger::Flanger() : params_(k_defaults) {
    (void)sync_note_beats(0.0f); // builds the shared note list off the audio thread
    // process() subtracts one from the line sizes, so the lines need storage even when a block
    // comes before prepare().
    resize();
}

void Flanger::resize() {
    const double r = static_cast<double>(sample_rate_);
    main_left_.allocate(static_cast<std::size_t>(std::trunc(0.02 * r)) + 4);
    main_right_.allocate(static_cast<std::size_t>(std::trunc(0.02 * r)) + 4);
    reference_left_.allocate(static_cast<std::size_t>(std::trunc(0.005 * r)) + 4);
    reference_right_.allocate(static_cast<std::size_t>(std::trunc(0.005 * r)) + 4);
}

void Flanger::prepare(std::uint32_t sample_rate_hz, std::size_t) {
    sample_rate_ = static_cast<float>(sample_rate_hz);
    resize();
}

void Flanger::set_param(std::size_t index, float value) noexcept {
    if (index < param_count) {
        params_[index] = value;
    }
}

void Flanger::reset() noexcept {
    main_left_.clear();
    main_right_.clear();
    reference_left_.clear();
    reference_right_.clear();
}

std::uint32_t Flanger::latency() const noexcept {
    // The same expression as effect_latency, so the two always agree.
    if (params_[through_zero] < 0.5f) {
        return 0;
    }
    return round_to_u32(static_cast<double>(sample_rate_ * 0.005f));
}

Flanger::Sweep Flanger::sweep() const noexcept {
    const float t = sample_rate_ / 1000.0f;
    if (params_[through_zero] >= 0.5f) {
        // The sweep is centred on the 5 ms by which the dry path lags. At 48 kHz and depth 60, m
        // is 138.24, so the delay runs from 101.76 to 378.24 samples and passes 240 on the way.
        const float m = params_[depth] / 100.0f * 4.8f * t;
        const float c = 5.0f * t - m;
        return { c, c + 2.0f * m };
    }
    const float c = params_[delay] * t;
    // At depth 100 the sweep covers half the way from the set delay to 12 ms. Delay 1 with depth
    // 60 at 48 kHz gives 48 to 206.4 samples; a delay of 12 or more leaves no sweep.
    const float s = std::max(12.0f - params_[delay], 0.0f) * params_[depth] / 100.0f * t * 0.5f;
    return { c, c + s };
}

void Flanger::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t frames = std::min(left.size(), right.size());
    const float r = sample_rate_;
    const bool zero = params_[through_zero] >= 0.5f;
    const Sweep range = sweep();
    const float c = range.lowest;
    const float s = range.highest - range.lowest;
    const double hz = params_[sync] >= 0.5f
                          ? 1.0 / std::max(sync_note_seconds(params_[note], tempo_), 0.01)
                          : static_cast<double>(params_[rate]);
    const float increment = static_cast<float>(hz) / r;
    const float fb = params_[feedback] / 100.0f;
    const float offset = params_[stereo] / 360.0f;
    const float wet = params_[mix] / 100.0f;
    const float gain = std::pow(10.0f, params_[output] / 20.0f);
    const float normaliser = 1.0f + std::fabs(fb) / 2.0f;
    const auto top = static_cast<float>(main_left_.size() - 1);
    // The dry path is read before its write at the whole latency, so that it
    // lags exactly what latency() reports and the swept path meets it at
    // the same distance.
    const std::size_t reference = std::clamp<std::size_t>(latency(), 1, reference_left_.size() - 1);

    const auto channel = [&](DelayLine& main, DelayLine& ref, float psi, float x) noexcept {
        // The stereo offset can push the phase out of the range 0 to 1, so it is wrapped again
        // before the triangle, which maps 0, 0.5 and 0.75 to 0, 1 and 0.5.
        float u = psi - std::trunc(psi);
        if (u < 0.0f) {
            u += 1.0f;
        }
        const float tau = u < 0.5f ? 2.0f * u : 2.0f - 2.0f * u;
        const float d = std::min(std::max(tau * s + c, 1.0f), top);
        const float w = main.read(d);
        main.write(std::clamp(fb * w + x, -4.0f, 4.0f));
        float y = x;
        if (zero) {
            y = ref.at(reference);
            ref.write(x);
        }
        return ((w + y) / normaliser * wet + y * (1.0f - wet)) * gain;
    };

    for (std::size_t f = 0; f < frames; ++f) {
        left[f] = channel(main_left_, reference_left_, phase_, left[f]);
        right[f] = channel(main_right_, reference_right_, phase_ + offset, right[f]);
        const float next = phase_ + increment;
        phase_ = next - std::trunc(next);
    }
}

} // namespace orvella::dsp
