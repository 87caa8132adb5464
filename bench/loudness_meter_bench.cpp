// The loudness meter with true peak on 60 s of stereo audio, against the plain
// textbook meter the loudness tests measure against (K-weighting biquads in direct form
// I, 100 ms sub-blocks giving 400 ms momentary and 3 s short-term windows,
// every 400 ms gating block kept and gated at the end (absolute -70 LUFS,
// relative -10 LU), the loudness range from the short-term loudness every
// 100 ms from 3 s on, 4x true peak through a 48-tap windowed-sinc polyphase
// interpolator, here with a float true peak; dsp/tests/support/), and against
// a plain pass over the samples as the floor.
// Both read the same five measurements: momentary, short-term, integrated,
// range and true peak.
// Goal: ours at most 0.5 x the textbook meter's time. BM_MeterRounds times
// both in interleaved rounds and reports the ratio of the medians: /0 with
// the widest vectors the processor allows (what a user gets), /1 with ours
// held to four lanes, the form processors without 256-bit vectors run.

#include "orvella/dsp/loudness_meter.hpp"
#include "orvella/dsp/loudness_range.hpp"

#include "support/textbook_loudness.hpp"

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
    orvella::dsp::test_signals::BasicTextbookMeter<float> m(rate);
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
