// The compressor, the gate and the channel strip (every section on), each
// over one second of stereo at 48 kHz at its defaults, against a textbook
// peer in the same run: a plain feed-forward compressor (per-sample peak
// level, hard knee, one-pole smoothing in dB, no look-ahead, link, hold or
// oversampling). Read Compressor_Clean / TextbookCompressor.
// Flush-to-zero is set as on the engine's threads.

#include "orvella/dsp/channel.hpp"
#include "orvella/dsp/compressor.hpp"
#include "orvella/dsp/gate.hpp"
#include "orvella/engine/realtime.hpp"

#include "stereo_fixture.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace orvella::dsp;

using orvella::bench::block;
using orvella::bench::frames;
using orvella::bench::rate;
using orvella::bench::StereoAudio;

// Phrases that rise above and fall below the default thresholds.
const StereoAudio& audio() {
    static const StereoAudio a = orvella::bench::phrases(0.05f, 0.45f);
    return a;
}

void run(benchmark::State& state, Processor& p) {
    orvella::bench::process_fresh(state, audio(), p);
}

void BM_Compressor_Clean(benchmark::State& state) {
    Compressor c;
    c.prepare(rate, block);
    run(state, c);
}
BENCHMARK(BM_Compressor_Clean)->Unit(benchmark::kMicrosecond);

void BM_Compressor_Bus(benchmark::State& state) {
    Compressor c;
    c.set_param(0, 1.0f);
    c.prepare(rate, block);
    run(state, c);
}
BENCHMARK(BM_Compressor_Bus)->Unit(benchmark::kMicrosecond);

void BM_Gate(benchmark::State& state) {
    Gate g;
    g.prepare(rate, block);
    run(state, g);
}
BENCHMARK(BM_Gate)->Unit(benchmark::kMicrosecond);

void BM_ChannelStrip_AllSections(benchmark::State& state) {
    auto strip = Channel::with_analyzers();
    for (const std::size_t section : { 0u, 4u, 9u, 17u, 29u }) {
        strip->set_param(section, 1.0f);
    }
    strip->set_param(19, 3.0f);  // low gain
    strip->set_param(24, -2.0f); // high-mid gain
    strip->prepare(rate, block);
    run(state, *strip);
}
BENCHMARK(BM_ChannelStrip_AllSections)->Unit(benchmark::kMicrosecond);

class TextbookCompressor final : public Processor {
public:
    void prepare(std::uint32_t, std::size_t) override {}
    void set_param(std::size_t, float) noexcept override {}
    void reset() noexcept override {}
    void process(std::span<float> left, std::span<float> right) noexcept override {
        const float attack = std::exp(-1.0f / (0.010f * rate));
        const float release = std::exp(-1.0f / (0.150f * rate));
        for (std::size_t i = 0; i < left.size(); ++i) {
            const float level = std::max(std::fabs(left[i]), std::fabs(right[i]));
            const float over = 20.0f * std::log10(std::max(level, 1e-10f)) + 18.0f;
            const float target = over > 0.0f ? over * (1.0f / 4.0f - 1.0f) : 0.0f;
            gain_db_ = target + (gain_db_ - target) * (target < gain_db_ ? attack : release);
            const float g = std::pow(10.0f, gain_db_ / 20.0f);
            left[i] *= g;
            right[i] *= g;
        }
    }

private:
    float gain_db_ = 0.0f;
};

void BM_TextbookCompressor(benchmark::State& state) {
    TextbookCompressor c;
    run(state, c);
}
BENCHMARK(BM_TextbookCompressor)->Unit(benchmark::kMicrosecond);

} // namespace
