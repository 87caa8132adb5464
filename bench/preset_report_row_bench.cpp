// One row of the factory preset report: the measurements of a preset's sound
// render (4 s of sound and its 8 s tail) and tone render (4 s), against the
// peer: analyze_audio_report alone over the same two renders, the heavy
// loudness and spectrum analysis a row cannot do without.
// Goal: ours ÷ peer at most 2.
#include "preset_report/report_row.hpp"
#include "preset_report/test_sounds.hpp"
#include "orvella/dsp/audio_report.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace orvella {
namespace {

struct Renders {
    app::StereoBuffer source;
    app::PresetRender sound;
    app::StereoBuffer tone = app::test_tone();
    app::StereoBuffer tone_render;

    Renders() {
        for (std::size_t i = 0; i < 192000; ++i) {
            const double t = static_cast<double>(i) / 48000.0;
            const double env = 0.6 + 0.4 * std::sin(2.0 * M_PI * 2.0 * t);
            source.left.push_back(static_cast<float>(env * (0.3 * std::sin(2 * M_PI * 110 * t) +
                                                            0.1 * std::sin(2 * M_PI * 2500 * t))));
            source.right.push_back(static_cast<float>(env * 0.3 * std::sin(2 * M_PI * 165 * t)));
        }
        sound.audio = source;
        for (float& x : sound.audio.left)
            x = std::tanh(2.0f * x) * 0.5f;
        sound.audio.left.resize(192000 + 384000, 0.0f);
        sound.audio.right.resize(192000 + 384000, 0.0f);
        tone_render = tone;
        for (float& x : tone_render.left)
            x = std::tanh(3.0f * x) / 3.0f;
    }
};

const Renders& renders() {
    static const Renders r;
    return r;
}

void ours(benchmark::State& state) {
    const Renders& r = renders();
    for (auto _ : state) {
        std::string row = app::report_row_text("Drive: Warm", "mix", r.source, r.sound, r.tone, r.tone_render);
        benchmark::DoNotOptimize(row.data());
    }
}

void peer_analyze_two_renders(benchmark::State& state) {
    const Renders& r = renders();
    for (auto _ : state) {
        auto sound = dsp::analyze_audio_report(r.sound.audio.left, r.sound.audio.right, 48000);
        auto tone = dsp::analyze_audio_report(r.tone_render.left, r.tone_render.right, 48000);
        benchmark::DoNotOptimize(sound);
        benchmark::DoNotOptimize(tone);
    }
}

BENCHMARK(ours)->Unit(benchmark::kMillisecond);
BENCHMARK(peer_analyze_two_renders)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
