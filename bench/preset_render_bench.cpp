// The preset report's block driver: render_through of a 10 s stereo sound
// through the built-in utility at its defaults (a pass-through), against
// the peer: a bare loop of 256-frame `process` calls of the same processor
// on the same buffers, in place. The driver's own cost is the copy of the
// source with its padding and the cut of the latency frames. The render
// goes into one buffer kept across iterations, as the report keeps one for
// its whole run.
// Goal: ours ÷ peer at most 1.2.
#include "preset_report/preset_render.hpp"
#include "orvella/dsp/processor_factory.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace orvella {
namespace {

constexpr std::size_t k_frames = 480000;

const app::StereoBuffer& sound() {
    static const app::StereoBuffer buffer = [] {
        app::StereoBuffer b;
        b.left.resize(k_frames);
        b.right.resize(k_frames);
        for (std::size_t i = 0; i < k_frames; ++i) {
            b.left[i] = 0.3f * std::sin(static_cast<float>(i) * 0.0575f);
            b.right[i] = 0.3f * std::sin(static_cast<float>(i) * 0.0421f);
        }
        return b;
    }();
    return buffer;
}

std::unique_ptr<dsp::Processor> pass_through() {
    auto processor = dsp::create_processor("utility");
    processor->prepare(app::k_render_rate, app::k_render_block);
    return processor;
}

void ours(benchmark::State& state) {
    auto processor = pass_through();
    const app::RenderBlock block = [&](std::span<float> l, std::span<float> r, std::size_t) { processor->process(l, r); };
    app::StereoBuffer out;
    for (auto _ : state) {
        app::render_through(sound(), 0, 0, block, out);
        benchmark::DoNotOptimize(out.left.data());
    }
}

void peer_bare_blocks(benchmark::State& state) {
    auto processor = pass_through();
    app::StereoBuffer work = sound();
    for (auto _ : state) {
        for (std::size_t p = 0; p < k_frames; p += app::k_render_block) {
            const std::size_t n = std::min(app::k_render_block, k_frames - p);
            processor->process(std::span(work.left).subspan(p, n), std::span(work.right).subspan(p, n));
        }
        benchmark::DoNotOptimize(work.left.data());
    }
}

BENCHMARK(ours)->Unit(benchmark::kMillisecond);
BENCHMARK(peer_bare_blocks)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
