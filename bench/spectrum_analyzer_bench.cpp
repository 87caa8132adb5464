// The analyzer's refresh (window, 4096-point FFT, magnitudes, 128 bands) on
// its own, against FFTW's cached real-to-complex plan of the same size with
// the same windowing and magnitudes as the peer. Also the cost per pushed
// frame averaged over hops. Read refresh / FFTW.

#include "orvella/dsp/spectrum_analyzer.hpp"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

std::vector<float> signal(std::size_t n) {
    std::vector<float> x(n);
    std::uint32_t state = 3;
    for (auto& v : x) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>((state >> 8) * (1.0 / 8388608.0) - 1.0) * 0.5f;
    }
    return x;
}

void BM_Orvella_AnalyzerRefresh(benchmark::State& state) {
    orvella::dsp::SpectrumAnalyzer a;
    const auto x = signal(4096);
    a.push_block(x, x); // fill the ring
    for (auto _ : state) {
        a.refresh();
        benchmark::DoNotOptimize(a.bands().data());
    }
}
BENCHMARK(BM_Orvella_AnalyzerRefresh);

void BM_Fftw_WindowedMagnitudes(benchmark::State& state) {
    constexpr int n = 4096;
    const auto x = signal(n);
    std::vector<float> window(n), in(n), mag(n / 2);
    for (int i = 0; i < n; ++i)
        window[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * 6.2831855f / n);
    fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in.data(), out, FFTW_MEASURE);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            in[i] = x[i] * window[i];
        fftwf_execute(plan);
        for (int k = 0; k < n / 2; ++k)
            mag[k] = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]) / 1024.0f;
        benchmark::DoNotOptimize(mag.data());
    }
    fftwf_destroy_plan(plan);
    fftwf_free(out);
}
BENCHMARK(BM_Fftw_WindowedMagnitudes);

void BM_Orvella_AnalyzerPushPerFrame(benchmark::State& state) {
    orvella::dsp::SpectrumAnalyzer a;
    const auto x = signal(48000);
    for (auto _ : state) {
        a.push_block(x, x);
        benchmark::DoNotOptimize(a.bands().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * x.size()));
}
BENCHMARK(BM_Orvella_AnalyzerPushPerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
