// The loudness meter with true peak on 60 s of stereo audio, against a plain
// textbook meter of our own written here (K-weighting biquads in direct form
// I, 100 ms sub-blocks giving 400 ms momentary and 3 s short-term windows,
// every 400 ms gating block kept and gated at the end (absolute -70 LUFS,
// relative -10 LU), the loudness range from the short-term loudness every
// 100 ms from 3 s on, 4x true peak through a 48-tap windowed-sinc polyphase
// interpolator), and against a plain pass over the samples as the floor.
// Both read the same five measurements: momentary, short-term, integrated,
// range and true peak.
// Goal: ours at most 0.5 x the textbook meter's time. BM_MeterRounds times
// both in interleaved rounds and reports the ratio of the medians: /0 with
// the widest vectors the processor allows (what a user gets), /1 with ours
// held to four lanes, the form processors without 256-bit vectors run.

#include "orvella/dsp/loudness_meter.hpp"
#include "orvella/dsp/loudness_range.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>
#include <cstdint>
#include <vector>

// The switch the tests use to run the four-lane form anywhere.
namespace orvella::dsp::detail {
void narrow_lanes(bool narrow) noexcept;
}

namespace {

constexpr std::uint32_t rate = 48000;
constexpr std::size_t frames = 60 * rate;
constexpr std::size_t block = 512;

struct Audio {
    std::vector<float> left, right, interleaved;
    Audio() : left(frames), right(frames), interleaved(2 * frames) {
        std::uint32_t state = 1;
        for (std::size_t i = 0; i < frames; ++i) {
            state = state * 1664525u + 1013904223u;
            const float n = static_cast<float>((state >> 8) * (1.0 / 8388608.0) - 1.0);
            left[i] = 0.3f * std::sin(0.057f * static_cast<float>(i % 10000)) + 0.1f * n;
            right[i] = 0.25f * std::sin(0.031f * static_cast<float>(i % 12000)) - 0.1f * n;
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
    }
};

const Audio& audio() {
    static const Audio a;
    return a;
}

void BM_Orvella_LoudnessMeter(benchmark::State& state) {
    const Audio& a = audio();
    for (auto _ : state) {
        orvella::dsp::LoudnessMeter m(rate);
        for (std::size_t at = 0; at < frames; at += block)
            m.push_block(std::span(a.left).subspan(at, block),
                         std::span(a.right).subspan(at, block));
        benchmark::DoNotOptimize(m.integrated());
        benchmark::DoNotOptimize(m.true_peak_db());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(BM_Orvella_LoudnessMeter)->Unit(benchmark::kMillisecond);

// The textbook meter.
class TextbookMeter {
public:
    explicit TextbookMeter(std::uint32_t fs) : sub_block_(fs / 10) {
        // K-weighting stage 1 (high shelf) and stage 2 (high-pass), bilinear.
        const double k1 = std::tan(std::numbers::pi * 1681.974450955533 / fs);
        const double q1 = 0.7071752369554196, vh = 1.5848647011308556, vb = 1.2587209302325617;
        const double d1 = 1.0 + k1 / q1 + k1 * k1;
        shelf_ = { (vh + vb * k1 / q1 + k1 * k1) / d1, 2.0 * (k1 * k1 - vh) / d1, (vh - vb * k1 / q1 + k1 * k1) / d1,
                   2.0 * (k1 * k1 - 1.0) / d1, (1.0 - k1 / q1 + k1 * k1) / d1 };
        const double k2 = std::tan(std::numbers::pi * 38.13547087602444 / fs);
        const double q2 = 0.5003270373238773;
        const double d2 = 1.0 + k2 / q2 + k2 * k2;
        high_pass_ = { 1.0, -2.0, 1.0, 2.0 * (k2 * k2 - 1.0) / d2, (1.0 - k2 / q2 + k2 * k2) / d2 };
        // 4x interpolation: a 48-tap windowed sinc (Hann), split into 4 phases.
        for (int p = 0; p < 4; ++p)
            for (int j = 0; j < 12; ++j) {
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
            at_ = (at_ + 1) % 12;
            sum_ += energy;
            if (++count_ == sub_block_) {
                subs_[sub_at_] = sum_ / count_;
                sub_at_ = (sub_at_ + 1) % 30;
                ++subs_done_;
                sum_ = 0.0;
                count_ = 0;
                if (subs_done_ >= 4)
                    gating_blocks_.push_back(mean_of_newest(4));
                if (subs_done_ >= 30)
                    short_terms_.push_back(lufs(mean_of_newest(30)));
            }
        }
    }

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
                sum += std::pow(10.0, (v + 0.691) / 10.0);
            }
        if (kept.empty())
            return 0.0;
        const double gate = lufs(sum / static_cast<double>(kept.size())) - 20.0;
        std::erase_if(kept, [gate](double v) { return v <= gate; });
        if (kept.size() < 10)
            return 0.0;
        std::sort(kept.begin(), kept.end());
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
    std::vector<double> gating_blocks_;
    std::vector<double> short_terms_;
};

struct Readings {
    double integrated, range;
};

// Blocks of `block` frames, cut where a 100 ms energy block closes so that
// the short-term loudness is read there, as the offline analysis reads it.
Readings run_ours(const Audio& a) {
    orvella::dsp::LoudnessMeter m(rate);
    std::vector<float> short_terms;
    short_terms.reserve(frames / m.block_frames() + 1);
    const std::size_t closes = m.block_frames();
    for (std::size_t at = 0; at < frames;) {
        const std::size_t end = std::min({ at + block, (at / closes + 1) * closes, frames });
        m.push_block(std::span(a.left).subspan(at, end - at), std::span(a.right).subspan(at, end - at));
        at = end;
        if (at % closes == 0 && at >= 3 * rate)
            short_terms.push_back(m.short_term());
    }
    benchmark::DoNotOptimize(m.momentary());
    benchmark::DoNotOptimize(m.short_term());
    benchmark::DoNotOptimize(m.true_peak_db());
    return { m.integrated(), orvella::dsp::loudness_range_lu(short_terms).value_or(0.0f) };
}

Readings run_textbook(const Audio& a) {
    TextbookMeter m(rate);
    for (std::size_t at = 0; at < frames; at += block)
        m.add(a.left.data() + at, a.right.data() + at, block);
    benchmark::DoNotOptimize(m.momentary());
    benchmark::DoNotOptimize(m.short_term());
    benchmark::DoNotOptimize(m.true_peak_db());
    return { m.integrated(), m.range() };
}

void BM_Textbook_LoudnessMeter(benchmark::State& state) {
    const Audio& a = audio();
    for (auto _ : state)
        benchmark::DoNotOptimize(run_textbook(a).integrated);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(BM_Textbook_LoudnessMeter)->Unit(benchmark::kMillisecond);

// Ours and the textbook meter alternating, 15 rounds; the counters are the
// medians and their ratio, the two integrated readings and the two ranges.
void BM_MeterRounds(benchmark::State& state) {
    const Audio& a = audio();
    orvella::dsp::detail::narrow_lanes(state.range(0) != 0);
    std::vector<double> ours, textbook;
    Readings ours_readings {}, textbook_readings {};
    for (auto _ : state) {
        for (int round = 0; round < 15; ++round) {
            for (int k = 0; k < 2; ++k) {
                const bool first = ((round + k) % 2) == 0;
                const auto t0 = std::chrono::steady_clock::now();
                if (first)
                    ours_readings = run_ours(a);
                else
                    textbook_readings = run_textbook(a);
                (first ? ours : textbook).push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            }
        }
    }
    std::sort(ours.begin(), ours.end());
    std::sort(textbook.begin(), textbook.end());
    state.counters["ours_ms"] = ours[ours.size() / 2] * 1e3;
    state.counters["textbook_ms"] = textbook[textbook.size() / 2] * 1e3;
    state.counters["ours/textbook"] = ours[ours.size() / 2] / textbook[textbook.size() / 2];
    state.counters["ours_lufs"] = ours_readings.integrated;
    state.counters["textbook_lufs"] = textbook_readings.integrated;
    state.counters["ours_lu"] = ours_readings.range;
    state.counters["textbook_lu"] = textbook_readings.range;
    orvella::dsp::detail::narrow_lanes(false);
}
BENCHMARK(BM_MeterRounds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor: one pass over both channels that reads every sample.
void BM_Floor_PeakScan(benchmark::State& state) {
    const Audio& a = audio();
    for (auto _ : state) {
        float peak = 0;
        for (std::size_t i = 0; i < frames; ++i)
            peak = std::fmax(peak, std::fmax(std::fabs(a.left[i]), std::fabs(a.right[i])));
        benchmark::DoNotOptimize(peak);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(BM_Floor_PeakScan)->Unit(benchmark::kMillisecond);

} // namespace
