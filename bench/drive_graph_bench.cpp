// One frame of the drive graph (two spectra of 128 bands and the drive and
// tone curves, 402 response evaluations from the processor's sections)
// against the same painting with both curves worked out beforehand, as if
// the section magnitudes were kept. Read graph ÷ precomputed; the goal is
// at most 2.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/paint/graph_painters.hpp>

#include "default_param_access.hpp"
#include "effects/drive/drive_graph.hpp"
#include "effects/kit/spectrum_points.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1000.0f;
constexpr float height = 400.0f;

// The Ui is made on the first call and then shared by both benchmarks. The pointer at 5000, 5000
// lies far outside the 1000 by 400 frame, so no hover drawing enters the timing.
Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

// Two runs of 128 levels in one vector. The slope restarts at the second run through i % 128,
// while the sine goes on with i, so the runs differ: m[0] is -30, m[128] about -30 + 3.9 = -26.1.
std::vector<float> moving_spectra() {
    std::vector<float> m(256);
    for (std::size_t i = 0; i < m.size(); ++i) {
        m[i] = -30.0f - 0.3f * static_cast<float>(i % 128) + 6.0f * std::sin(0.3f * static_cast<float>(i));
    }
    return m;
}

void BM_DriveGraph(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(*dsp::find_descriptor("drive"));
    const std::vector<float> meters = moving_spectra();
    // Lives outside the loop, so what drive_graph keeps in it carries over from frame to frame.
    DriveView view;
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { drive_graph(ui, access, meters, view); });
    }
}
BENCHMARK(BM_DriveGraph);

void BM_DriveGraphPrecomputed(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(*dsp::find_descriptor("drive"));
    const std::vector<float> meters = moving_spectra();
    DriveCurves curves;
    // Defaults in descriptor order, read by index without a bounds check: the descriptor must list
    // at least 13 parameters.
    std::array<float, 13> defaults{};
    const auto& params = access.info().params;
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        defaults[i] = params[i].default_value;
    }
    // The curves are points inside P, which is known only once allocate has run within a frame.
    // The first frame therefore lays them out and later ones reuse them, which holds because the
    // frame size, and so P, stays the same.
    bool laid_out = false;
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            const Response r = ui.allocate({std::max(ui.available_width(), 520.0f), 280.0f}, Sense::ClickAndDrag);
            const Rect R = r.rect;
            const Rect P{{R.min.x + 48.0f, R.min.y + 50.0f}, {R.max.x - 44.0f, R.max.y - 26.0f}};
            if (!laid_out) {
                // 48000 matches the rate that access reports.
                drive_curves(curves, dsp::drive_voicing(48000.0f, defaults), drive_amount_db(0.0f, 35.0f), P);
                laid_out = true;
            }
            const Palette pal = ui_palette(ui);
            Painter p = ui.painter();
            paint_graph_background(p, R, pal);
            constexpr std::array<float, 8> grid{50, 100, 200, 500, 1000, 2000, 5000, 10000};
            paint_freq_grid(p, P, pal, grid, P.min.x, P.width());
            // The second run of 128 is drawn first, so the line of the other spectrum lies over
            // its fill. A spectrum that yields no points is skipped.
            if (const auto out = spectrum_points(std::span(meters).subspan(128), P.min.x, P.width(), P.min.y, P.max.y)) {
                paint_filled_curve(p, *out, Rgba::rgb(72, 196, 222), P.max.y, 0.3f);
                p.path(*out, false, transparent, {1.2f, Rgba{43, 118, 133, 153}});
            }
            if (const auto in = spectrum_points(meters, P.min.x, P.width(), P.min.y, P.max.y)) {
                p.path(*in, false, transparent, {1.2f, Rgba{86, 88, 92, 102}});
            }
            paint_filled_curve(p, curves.drive, drive_orange, P.max.y, 0.22f);
            p.path(curves.drive, false, transparent, {2.2f, drive_orange});
            p.path(curves.tone, false, transparent, {2.0f, pal.text});
            // The scales, header and legend as the graph paints them.
            const FontId mono{"monospace", 9.5f};
            for (const float d : {-24.0f, 0.0f, 24.0f, 48.0f}) {
                // The left scale spans 90 dB from -30 at the bottom to 60 at the top. P is 280 -
                // 50 - 26 = 204 high, so 0 dB sits 30 / 90 * 204 = 68 above the bottom.
                const float y = P.max.y - (d + 30.0f) / 90.0f * P.height();
                p.line_segment({P.min.x, y}, {P.max.x, y}, {1.0f, pal.line});
                p.text({P.min.x - 8.0f, y}, {Align::Max, Align::Center}, d == 0.0f ? "0" : "+24", mono, pal.text_weak);
            }
            for (const float d : {-12.0f, 0.0f, 12.0f}) {
                // This scale has 0 at mid-height and 36 dB over the whole height, so 12 lies 68
                // above the centre.
                p.text({P.max.x + 8.0f, P.center().y - d / 36.0f * P.height()}, {Align::Min, Align::Center}, "+12", mono,
                       pal.text_weak);
            }
            for (float x = P.min.x; x < P.max.x; x += 8.0f) {
                // Dashes of 3 with gaps of 5; min keeps the last one from running past the plot's
                // right edge.
                p.line_segment({x, P.center().y}, {std::min(x + 3.0f, P.max.x), P.center().y}, {1.0f, pal.line});
            }
            p.text({R.min.x + 16.0f, R.min.y + 12.0f}, left_top, "Overdrive", {"inter-semibold", 11.5f}, pal.text_weak);
            p.text({R.min.x + 16.0f, R.min.y + 30.0f}, left_top, "Drive 35 % · +1.2 dB", {"monospace", 12.0f}, pal.text);
            float right = R.max.x - 16.0f;
            // Laid out from the right edge leftwards, so the list runs in reverse and reads Input,
            // Output, Drive, Tone on screen. Each text's returned rectangle places its 14 wide
            // line sample and the right edge of the next entry.
            for (const char* entry : {"Tone", "Drive", "Output", "Input"}) {
                const Rect t = p.text({right, R.min.y + 18.0f}, {Align::Max, Align::Center}, entry,
                                      {"proportional", 10.5f}, pal.text_weak);
                p.line_segment({t.min.x - 20.0f, R.min.y + 18.0f}, {t.min.x - 6.0f, R.min.y + 18.0f}, {2.5f, drive_orange});
                right = t.min.x - 34.0f;
            }
            for (std::size_t i = 0; i < 6; ++i) {
                // The lamps sit on the drive curve at points 0, 30 and so on to 150, so the curve
                // must hold at least 151 points.
                paint_led(p, drive_orange, false, pal.well, curves.drive[i * 30].x, curves.drive[i * 30].y);
            }
        });
    }
}
BENCHMARK(BM_DriveGraphPrecomputed);

} // namespace
