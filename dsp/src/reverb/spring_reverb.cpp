/*
 * Simulates a spring tank with two feedback loops of different length, fed by the mono sum through
 * a shared predelay. Each loop passes its signal through a chain of all-pass sections, a low-pass
 * and a high-pass before feeding it back. The two loop outputs become a mid and a side signal,
 * scaled by width, and each channel is then high-passed and low-passed. prepare sizes the rings
 * for the rate and clears all state, so it comes before process at a new rate.
 */
#include <orvella/dsp/reverb_engines.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

} // namespace

SpringReverb::SpringReverb() {
    prepare(48000);
}

void SpringReverb::prepare(std::uint32_t rate_hz) {
    rate_ = static_cast<float>(rate_hz);
    const double r = static_cast<double>(rate_hz);
    predelay_line_.allocate(static_cast<std::size_t>(std::trunc(0.2 * r)) + 4);
    // At 48000 Hz the loops are 1790 and 2068 frames long, so their echoes fall at different
    // times.
    loop_a_ = static_cast<std::uint32_t>(std::trunc(0.0373 * r));
    loop_b_ = static_cast<std::uint32_t>(std::trunc(0.0431 * r));
    a_.ring.allocate(std::size_t{ loop_a_ } + 2);
    b_.ring.allocate(std::size_t{ loop_b_ } + 2);
    clear();
}

void SpringReverb::clear() noexcept {
    predelay_line_.clear();
    for (Loop* loop : { &a_, &b_ }) {
        loop->ring.clear();
        loop->all_pass.fill({});
        loop->low = 0.0f;
        loop->high_x1 = 0.0f;
        loop->high_y1 = 0.0f;
    }
    out_high_x1_.fill(0.0f);
    out_high_y1_.fill(0.0f);
    out_low_.fill(0.0f);
}

void SpringReverb::process(std::span<float> left, std::span<float> right) noexcept {
    const std::size_t frames = std::min(left.size(), right.size());
    const float r = rate_;
    const float t = std::max(decay, 0.05f);
    const float a = diffusion * 0.4f / 100.0f + 0.35f;
    float c_low = 1.0f;
    float c_high = 1.0f;
    float g_a = 1.0f;
    float g_b = 1.0f;
    // Frozen, the loops keep a gain of 1 and filter coefficients of 1, and the input is replaced
    // by zero, so the sound circulates without decay.
    if (!freeze) {
        c_low =
            1.0f - std::exp(-two_pi *
                            std::min((treble - 10.0f) / 90.0f * 6000.0f + 2000.0f, 0.45f * r) / r);
        c_high = std::exp(-two_pi * 120.0f / r);
        // The gain per pass that makes a loop fall 60 dB in t seconds: 1790 frames at 48000 Hz
        // with t = 2 gives about 0.88.
        g_a = std::pow(10.0f, -3.0f * static_cast<float>(loop_a_) / r / t);
        g_b = std::pow(10.0f, -3.0f * static_cast<float>(loop_b_) / r / t);
    }
    const float hp = std::exp(-two_pi * low_cut / r);
    const float lp = 1.0f - std::exp(-two_pi * std::min(high_cut, 0.45f * r) / r);
    const float w = width / 100.0f;
    const float distance = std::max(r * predelay * 0.001f, 1.0f);
    const auto d =
        static_cast<std::uint32_t>(std::min(distance, static_cast<float>(predelay_line_.size())));

    const auto run_loop = [&](Loop& loop, std::uint32_t length, float gain, float p) noexcept {
        float y = loop.ring.at(length);
        for (auto& section : loop.all_pass) {
            // A first-order all-pass delays frequencies by different amounts, and the chain smears
            // each echo further on every pass.
            const float out = a * (y - section.y1) + section.x1;
            section.x1 = y;
            section.y1 = out;
            y = out;
        }
        loop.low += (y - loop.low) * c_low;
        const float h = (loop.high_y1 + loop.low - loop.high_x1) * c_high;
        loop.high_x1 = loop.low;
        loop.high_y1 = h;
        loop.ring.write(p + gain * h);
        return h;
    };

    for (std::size_t f = 0; f < frames; ++f) {
        const float x = freeze ? 0.0f : (left[f] + right[f]) / 2.0f;
        predelay_line_.write(x);
        const float p = predelay_line_.at(d);
        const float y_a = run_loop(a_, loop_a_, g_a, p);
        const float y_b = run_loop(b_, loop_b_, g_b, p);
        const float m = (y_a + y_b) / 2.0f;
        // With w at 1 the channels are exactly y_a and y_b; with w at 0 both are their mean.
        const float q = (y_a - y_b) / 2.0f * w;
        const std::array<float, 2> in{ m + q, m - q };
        std::array<float, 2> out{};
        for (std::size_t ch = 0; ch < 2; ++ch) {
            const float h = (out_high_y1_[ch] + in[ch] - out_high_x1_[ch]) * hp;
            out_high_x1_[ch] = in[ch];
            out_high_y1_[ch] = h;
            out_low_[ch] += (h - out_low_[ch]) * lp;
            out[ch] = out_low_[ch];
        }
        left[f] = out[0];
        right[f] = out[1];
    }
}

} // namespace orvella::dsp
