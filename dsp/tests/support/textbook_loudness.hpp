#pragma once
// A plain loudness meter written the slow, obvious way in double precision,
// the yardstick of the meter's and the loudness processors' tests and the
// peer of the benchmarks that measure loudness:
// K-weighting as two bilinear biquads in direct form I, 100 ms energy blocks
// giving the 400 ms momentary and 3 s short-term windows, every 400 ms gating
// block kept and gated at the end (absolute -70 LUFS, relative -10 LU), the
// loudness range from the short-term loudness every 100 ms from 3 s on, and
// true peak through a 4x, 48-tap Hann-windowed sinc interpolator. Nothing is
// shared with the meter under test but the published constants.

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace orvella::dsp::test_signals {

/** One biquad's coefficients, a0 normalised to 1. */
struct Biquad {
    double b0, b1, b2, a1, a2;

    /** |H(e^jw)|^2 at `hz`. */
    double power_gain(double hz, double rate) const {
        const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
        const std::complex<double> z2 = z1 * z1;
        return std::norm((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
    }
};

/** The K-weighting high shelf at `rate`, from its analogue design values. */
inline Biquad k_shelf(double rate) {
    const double k = std::tan(std::numbers::pi * 1681.974450955533 / rate);
    const double q = 0.7071752369554196, vh = 1.5848647011308556, vb = 1.2587209302325617;
    const double d = 1.0 + k / q + k * k;
    return { (vh + vb * k / q + k * k) / d, 2.0 * (k * k - vh) / d, (vh - vb * k / q + k * k) / d,
             2.0 * (k * k - 1.0) / d, (1.0 - k / q + k * k) / d };
}

/** The K-weighting high-pass at `rate`. */
inline Biquad k_high_pass(double rate) {
    const double k = std::tan(std::numbers::pi * 38.13547087602444 / rate);
    const double q = 0.5003270373238773;
    const double d = 1.0 + k / q + k * k;
    return { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / d, (1.0 - k / q + k * k) / d };
}

/** The power gain of the whole K-weighting at `hz`. */
inline double k_power_gain(double hz, double rate) {
    return k_shelf(rate).power_gain(hz, rate) * k_high_pass(rate).power_gain(hz, rate);
}

/** The loudness of steady sines of these amplitudes and frequencies, one per channel. */
inline double sine_lufs(double amp_left, double hz_left, double amp_right, double hz_right, double rate) {
    const double power = 0.5 * amp_left * amp_left * k_power_gain(hz_left, rate) +
                         0.5 * amp_right * amp_right * k_power_gain(hz_right, rate);
    return -0.691 + 10.0 * std::log10(power);
}

/** `Peak` is the true peak interpolator's working type: double for the
    tests' yardstick, float for the benchmarks' peer, as a float meter would
    run it. */
template <typename Peak>
class BasicTextbookMeter {
public:
    explicit BasicTextbookMeter(std::uint32_t rate)
        : shelf_(k_shelf(rate)), high_pass_(k_high_pass(rate)), sub_block_(rate / 10) {
        for (int p = 0; p < 4; ++p)
            for (int j = 0; j < 12; ++j) {
                const double t = j - 6 + p * 0.25;
                const double sinc = t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
                const double hann = 0.5 + 0.5 * std::cos(std::numbers::pi * t / 7.0);
                phase_[p][j] = static_cast<Peak>(sinc * hann);
            }
    }

    void add(const std::vector<float>& left, const std::vector<float>& right) {
        add(left.data(), right.data(), left.size());
    }

    void add(const float* left, const float* right, std::size_t frames) {
        for (std::size_t i = 0; i < frames; ++i) {
            const double x[2] = { left[i], right[i] };
            double energy = 0.0;
            for (int c = 0; c < 2; ++c) {
                const double y = filter(high_pass_, hp_[c], filter(shelf_, sh_[c], x[c]));
                energy += y * y;
                history_[c][at_] = static_cast<Peak>(x[c]);
                for (int p = 0; p < 4; ++p) {
                    Peak v = 0;
                    for (int j = 0; j < 12; ++j)
                        v += phase_[p][j] * history_[c][(at_ + 12 - j) % 12];
                    true_peak_ = std::max(true_peak_, std::fabs(v));
                }
            }
            at_ = (at_ + 1) % 12;
            sum_ += energy;
            if (++count_ == sub_block_) {
                subs_.push_back(sum_ / count_);
                sum_ = 0.0;
                count_ = 0;
                if (subs_.size() >= 4)
                    gating_blocks_.push_back(mean_of_newest(4));
                if (subs_.size() >= 30)
                    short_terms_.push_back(lufs(mean_of_newest(30)));
            }
        }
    }

    double momentary() const { return lufs(mean_of_newest(std::min<std::size_t>(subs_.size(), 4))); }
    double short_term() const { return lufs(mean_of_newest(std::min<std::size_t>(subs_.size(), 30))); }

    double integrated() const {
        const double gate = gated_mean(-70.0);
        return gate > 0.0 ? lufs(gated_mean(lufs(gate) - 10.0)) : -120.0;
    }

    double true_peak_db() const { return 20.0 * std::log10(std::max<double>(true_peak_, 1e-10)); }

    /** Short-term values above -70 LUFS, gated 20 LU below their energy mean, 95th less 10th percentile. */
    double range() const {
        std::vector<double> kept;
        double sum = 0.0;
        for (double v : short_terms_)
            if (v > -70.0) {
                kept.push_back(v);
                sum += std::pow(10.0, (v + 0.691) / 10.0);
            }
        if (kept.empty())
            return 0.0;
        const double gate = lufs(sum / static_cast<double>(kept.size())) - 20.0;
        std::erase_if(kept, [gate](double v) { return v <= gate; });
        if (kept.size() < 10)
            return 0.0;
        std::sort(kept.begin(), kept.end());
        const auto at = [&](double p) {
            return kept[static_cast<std::size_t>(std::lround(p * static_cast<double>(kept.size() - 1)))];
        };
        return at(0.95) - at(0.10);
    }

private:
    struct State {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    static double lufs(double z) { return z > 0.0 ? -0.691 + 10.0 * std::log10(z) : -120.0; }
    static double filter(const Biquad& k, State& s, double x) {
        const double y = k.b0 * x + k.b1 * s.x1 + k.b2 * s.x2 - k.a1 * s.y1 - k.a2 * s.y2;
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
        for (std::size_t i = subs_.size() - n; i < subs_.size(); ++i)
            sum += subs_[i];
        return sum / static_cast<double>(n);
    }
    // The mean energy of the gating blocks louder than `gate_lufs`; 0 for none.
    double gated_mean(double gate_lufs) const {
        double sum = 0.0;
        std::size_t n = 0;
        for (double z : gating_blocks_)
            if (lufs(z) > -70.0 && lufs(z) > gate_lufs) {
                sum += z;
                ++n;
            }
        return n == 0 ? 0.0 : sum / static_cast<double>(n);
    }

    Biquad shelf_, high_pass_;
    State sh_[2], hp_[2];
    std::array<std::array<Peak, 12>, 4> phase_ {};
    std::array<std::array<Peak, 12>, 2> history_ {};
    std::size_t at_ = 0;
    Peak true_peak_ = 0;
    std::uint32_t sub_block_;
    std::uint32_t count_ = 0;
    double sum_ = 0.0;
    std::vector<double> subs_;
    std::vector<double> gating_blocks_;
    std::vector<double> short_terms_;
};

using TextbookMeter = BasicTextbookMeter<double>;

} // namespace orvella::dsp::test_signals
