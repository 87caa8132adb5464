/*
 * Samples go in through add() in chunks of any length, and the readers may be called between
 * chunks because they only work on stored results. Each stereo frame runs through both filters,
 * and its squared output, summed over the channels, builds the mean energy of one sub-block.
 * Finished sub-blocks enter a ring of 30, from which the longer windows are averaged and kept for
 * integrated() and range(). True peak takes its own path from the unfiltered samples, so it moves
 * with every frame, while the loudness figures move only when a sub-block fills.
 */
#pragma once
// A plain textbook loudness meter, the peer of the benchmarks that measure
// loudness: K-weighting biquads in direct form I, 100 ms sub-blocks giving
// 400 ms momentary and 3 s short-term windows, every 400 ms gating block kept
// and gated at the end (absolute -70 LUFS, relative -10 LU), the loudness
// range from the short-term loudness every 100 ms from 3 s on, 4x true peak
// through a 48-tap windowed-sinc polyphase interpolator.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace orvella::bench {

class TextbookMeter {
public:
    explicit TextbookMeter(std::uint32_t fs) : sub_block_(fs / 10) {
        // K-weighting stage 1 (high shelf) and stage 2 (high-pass), bilinear.
        const double k1 = std::tan(std::numbers::pi * 1681.974450955533 / fs);
        const double q1 = 0.7071752369554196, vh = 1.5848647011308556, vb = 1.2587209302325617;
        const double d1 = 1.0 + k1 / q1 + k1 * k1;
        // Dividing by d1 makes the leading feedback coefficient 1, which filter() assumes. The
        // gain is 1 at DC and vh, about +4 dB, at the Nyquist frequency.
        shelf_ = { (vh + vb * k1 / q1 + k1 * k1) / d1, 2.0 * (k1 * k1 - vh) / d1, (vh - vb * k1 / q1 + k1 * k1) / d1,
                   2.0 * (k1 * k1 - 1.0) / d1, (1.0 - k1 / q1 + k1 * k1) / d1 };
        const double k2 = std::tan(std::numbers::pi * 38.13547087602444 / fs);
        const double q2 = 0.5003270373238773;
        const double d2 = 1.0 + k2 / q2 + k2 * k2;
        // The numerator sums to zero, so a constant offset adds no loudness once the filter
        // settles.
        high_pass_ = { 1.0, -2.0, 1.0, 2.0 * (k2 * k2 - 1.0) / d2, (1.0 - k2 / q2 + k2 * k2) / d2 };
        // 4x interpolation: a 48-tap windowed sinc (Hann), split into 4 phases.
        for (int p = 0; p < 4; ++p)
            for (int j = 0; j < 12; ++j) {
                // t runs from -6 to 5.75, inside the window's zeros at ±7. Phase 0 lands on whole
                // numbers, so it returns practically the sample from six frames ago, and plain
                // sample peaks count too.
                const double t = j - 6 + p * 0.25;
                const double sinc = t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
                const double hann = 0.5 + 0.5 * std::cos(std::numbers::pi * t / 7.0);
                phase_[p][j] = static_cast<float>(sinc * hann);
            }
    }

    void add(const float* left, const float* right, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const float x[2] = { left[i], right[i] };
            double energy = 0.0;
            for (int c = 0; c < 2; ++c) {
                energy += square(filter(high_pass_, hp_[c], filter(shelf_, sh_[c], x[c])));
                history_[c][at_] = x[c];
                for (int p = 0; p < 4; ++p) {
                    float y = 0.0f;
                    for (int j = 0; j < 12; ++j)
                        y += phase_[p][j] * history_[c][(at_ + 12 - j) % 12];
                    true_peak_ = std::max(true_peak_, std::fabs(y));
                }
            }
            // Advances once per frame, after both channels have written and read the same slot.
            at_ = (at_ + 1) % 12;
            sum_ += energy;
            if (++count_ == sub_block_) {
                // The slot is written and sub_at_ moved on before any mean is taken, because
                // mean_of_newest() counts back from sub_at_.
                subs_[sub_at_] = sum_ / count_;
                sub_at_ = (sub_at_ + 1) % 30;
                ++subs_done_;
                sum_ = 0.0;
                count_ = 0;
                // Blocks overlap by three sub-blocks: one second of sound gives 10 sub-blocks and
                // 7 gating blocks.
                if (subs_done_ >= 4)
                    gating_blocks_.push_back(mean_of_newest(4));
                if (subs_done_ >= 30)
                    short_terms_.push_back(lufs(mean_of_newest(30)));
            }
        }
    }

    // Before 400 ms have passed this averages the sub-blocks there are; with none it gives -120.
    double momentary() const { return lufs(mean_of_newest(std::min<std::size_t>(subs_done_, 4))); }
    double short_term() const { return lufs(mean_of_newest(std::min<std::size_t>(subs_done_, 30))); }
    double integrated() const {
        double sum = 0.0;
        std::size_t n = 0;
        for (double z : gating_blocks_)
            if (lufs(z) > -70.0) {
                sum += z;
                ++n;
            }
        if (n == 0)
            return -120.0;
        // The mean is taken over energies, not decibels. Equal numbers of blocks at -20 and -50
        // average to about -23, so the gate is -33 and the result -20.
        const double gate = lufs(sum / n) - 10.0;
        sum = 0.0;
        n = 0;
        for (double z : gating_blocks_)
            if (lufs(z) > -70.0 && lufs(z) > gate) {
                sum += z;
                ++n;
            }
        return n == 0 ? -120.0 : lufs(sum / n);
    }
    double true_peak_db() const { return 20.0 * std::log10(std::max(true_peak_, 1e-10f)); }
    // Short-term values above -70 LUFS, gated 20 LU below their energy mean,
    // then the 95th percentile less the 10th.
    double range() const {
        std::vector<double> kept;
        double sum = 0.0;
        for (double v : short_terms_)
            if (v > -70.0) {
                kept.push_back(v);
                // Undoes lufs() to get back to energy.
                sum += std::pow(10.0, (v + 0.691) / 10.0);
            }
        if (kept.empty())
            return 0.0;
        const double gate = lufs(sum / static_cast<double>(kept.size())) - 20.0;
        std::erase_if(kept, [gate](double v) { return v <= gate; });
        // Ten values need at least 3.9 s of sound.
        if (kept.size() < 10)
            return 0.0;
        std::sort(kept.begin(), kept.end());
        // Picks the nearest rank without interpolating: of 21 values, indexes 19 and 2.
        const auto at = [&](double p) { return kept[static_cast<std::size_t>(std::lround(p * static_cast<double>(kept.size() - 1)))]; };
        return at(0.95) - at(0.10);
    }

private:
    struct Coefficients { double b0, b1, b2, a1, a2; };
    struct State { double x1 = 0, x2 = 0, y1 = 0, y2 = 0; };
    static double square(double x) { return x * x; }
    static double lufs(double z) { return z > 0.0 ? -0.691 + 10.0 * std::log10(z) : -120.0; }
    static double filter(const Coefficients& k, State& s, double x) {
        const double y = k.b0 * x + k.b1 * s.x1 + k.b2 * s.x2 - k.a1 * s.y1 - k.a2 * s.y2;
        // The older value must be shifted before the newer one is overwritten.
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }
    double mean_of_newest(std::size_t n) const {
        if (n == 0)
            return 0.0;
        double sum = 0.0;
        // Adding 30 keeps the unsigned index from wrapping below zero: with sub_at_ at 2, the
        // newest four are slots 1, 0, 29 and 28. n must not exceed 30.
        for (std::size_t i = 1; i <= n; ++i)
            sum += subs_[(sub_at_ + 30 - i) % 30];
        return sum / static_cast<double>(n);
    }

    Coefficients shelf_ {}, high_pass_ {};
    State sh_[2], hp_[2];
    std::array<std::array<float, 12>, 4> phase_ {};
    std::array<std::array<float, 12>, 2> history_ {};
    std::size_t at_ = 0;
    float true_peak_ = 0.0f;
    std::uint32_t sub_block_;
    std::uint32_t count_ = 0;
    double sum_ = 0.0;
    std::array<double, 30> subs_ {};
    std::size_t sub_at_ = 0, subs_done_ = 0;
    // Energies, unlike short_terms_, which holds LUFS values.
    std::vector<double> gating_blocks_;
    std::vector<double> short_terms_;
};

} // namespace orvella::bench
