// The picture of an eq window at 2 pixels per point (2080 × 1600) written as
// the effect screenshot file (RGB out of RGBA, header, one write) against
// one fwrite of the picture's own bytes into a file of the same folder. Read
// ours ÷ peer; the goal is at most 3. Run it with TMPDIR on a memory file
// system (TMPDIR=/dev/shm) so the disk's write-back does not fall on either.
#include "effect_windows/effect_shot.hpp"

#include "scratch_dir.hpp"
#include "window_picture.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace orvella;

constexpr int k_width = 2080;
constexpr int k_height = 1600;

const editors::RgbaPicture& window_picture() {
    static const editors::RgbaPicture picture = bench::window_picture(k_width, k_height);
    return picture;
}

void BM_EffectScreenshot(benchmark::State& state) {
    bench::ScratchDir dir;
    const ui::EffectShotRequest request{ (dir.path / "eq.ppm").string(), { { 0, 0 }, { 1040, 800 } }, 2.0f };
    for (auto _ : state)
        if (!ui::write_effect_screenshot(request, window_picture()).ok()) {
            state.SkipWithError("cannot write the picture");
            return;
        }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * k_width * k_height * 4);
}
BENCHMARK(BM_EffectScreenshot)->Unit(benchmark::kMillisecond);

void BM_FwriteOfThePicturesBytes(benchmark::State& state) {
    bench::ScratchDir dir;
    const auto file = dir.path / "peer.bin";
    const auto& pixels = window_picture().pixels;
    for (auto _ : state) {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr) {
            state.SkipWithError("cannot create the peer's file");
            return;
        }
        std::fwrite(pixels.data(), 1, pixels.size(), out);
        std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * k_width * k_height * 4);
}
BENCHMARK(BM_FwriteOfThePicturesBytes)->Unit(benchmark::kMillisecond);

} // namespace
