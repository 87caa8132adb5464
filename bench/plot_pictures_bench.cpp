// The largest picture for assistants, the 360 × 160 spectrogram, drawn and
// encoded, against libpng writing a blank canvas of the same size in the
// same run. Goal: the picture at most 3 × the blank canvas written by
// libpng's own simple writer.
#include "orvella/editors/window/window_icon.hpp"
#include "orvella/ui/plots/plots.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace orvella;

namespace {

/** A grid shaped like music: a falling slope with moving partials. */
ui::SpectrogramGrid music_like_grid() {
    ui::SpectrogramGrid grid{ {}, 360, 160, 30.0f, 16000.0f };
    grid.values.reserve(grid.columns * grid.rows);
    for (std::size_t r = 0; r < grid.rows; ++r)
        for (std::size_t c = 0; c < grid.columns; ++c) {
            const double slope = -0.3 * static_cast<double>(r);
            const double partials = 12.0 * std::sin(0.37 * static_cast<double>(r) + 0.05 * static_cast<double>(c));
            grid.values.push_back(static_cast<float>(std::min(0.0, slope + partials - 6.0)));
        }
    return grid;
}

void BM_SpectrogramPicture(benchmark::State& state) {
    const auto grid = music_like_grid();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = ui::plot_spectrogram("Lead vocal", grid, "0.0 s to 180.0 s", 0.0, 180.0);
        bytes = png.size();
        benchmark::DoNotOptimize(png);
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SpectrogramPicture)->Unit(benchmark::kMillisecond);

void BM_BlankCanvasLibpngPeer(benchmark::State& state) {
    editors::RgbaPicture blank;
    blank.width = ui::PlotCanvas::width;
    blank.height = ui::PlotCanvas::height;
    blank.pixels.resize(static_cast<std::size_t>(blank.width) * blank.height * 4);
    for (std::size_t i = 0; i < blank.pixels.size(); i += 4) {
        blank.pixels[i] = 20;
        blank.pixels[i + 1] = 25;
        blank.pixels[i + 2] = 32;
        blank.pixels[i + 3] = 255;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = editors::encode_png(blank);
        bytes = png ? png->size() : 0;
        benchmark::DoNotOptimize(png);
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BlankCanvasLibpngPeer)->Unit(benchmark::kMillisecond);

// The same blank canvas through the pictures' own encoder settings: what
// of the picture's time is the encoder's floor.
void BM_BlankCanvasOwnEncoder(benchmark::State& state) {
    const ui::PlotCanvas canvas;
    for (auto _ : state) {
        auto png = canvas.encode_png();
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_BlankCanvasOwnEncoder)->Unit(benchmark::kMillisecond);

} // namespace
