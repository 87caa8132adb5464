// One frame of the note editor's canvas while Humanize is previewed over a
// ten-minute clip of 20,000 notes (the transformation computed on copies of
// every note, its result drawn, the settings panel shown), next to the same
// frame without a preview, both drawn through OpenGL on a private X server
// (Mesa's llvmpipe without a GPU). Goal: the preview frame takes at most
// twice as long as the plain one; the ratio is printed as
// `preview_over_plain`, from the medians of the two timings, taken in turn
// in the same run.

#include "long_clip_editor.hpp"

#include <orvella/core/freed_memory.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using namespace orvella;

constexpr int k_rounds = 41;

/** Humanize on every note, as the Transform menu starts it with nothing selected. */
ui::TransformPreview humanize_all(const ui::PianoRollView& view) {
    const std::optional<ui::NoteEditContext> context = ui::note_edit_context(view);
    ui::TransformPreview preview;
    preview.notes = context->notes;
    preview.clip_indexes = context->clip_indexes;
    preview.targets.resize(preview.notes.size());
    std::iota(preview.targets.begin(), preview.targets.end(), std::size_t{ 0 });
    preview.params = ui::HumanizeFields{};
    return preview;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_HumanizePreviewFrameOverPlainFrame(benchmark::State& state) {
    (void)keep_freed_memory_for_reuse();
    static editors::testing::PixelRenderer* renderer = new editors::testing::PixelRenderer();
    if (!renderer->ready()) {
        state.SkipWithError(renderer->error().c_str());
        return;
    }
    bench::LongClipEditor s;
    editors::testing::Harness harness({ bench::k_editor_width, bench::k_editor_height });
    harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    const auto frame = [&] {
        s.view.canvas.samples_per_pixel = 100.0;
        s.view.canvas.scroll_x = 60.0 * bench::k_editor_rate;
        renderer->render(harness, [&](editors::Ui& ui) { ui::piano_roll_canvas(s.view, ui, bench::k_editor_area, s.ids); });
    };
    frame(); // frames the clip and builds the note cache
    frame();
    const ui::TransformPreview preview = humanize_all(s.view);
    const auto timed = [&](bool previewing) {
        if (previewing)
            s.view.transform_preview = preview;
        else
            s.view.transform_preview.reset();
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    double ratio = 0.0;
    for (auto _ : state) {
        std::vector<double> plain, previewed;
        for (int i = 0; i < k_rounds; ++i) {
            plain.push_back(timed(false));
            previewed.push_back(timed(true));
        }
        ratio = median(previewed) / median(plain);
        state.counters["plain_ms"] = median(plain);
        state.counters["preview_ms"] = median(previewed);
    }
    state.counters["preview_over_plain"] = ratio;
    state.SetLabel(renderer->renderer_name() + (ratio <= 2.0 ? ", within goal (at most 2)" : ", over goal (at most 2)"));
}

BENCHMARK(BM_HumanizePreviewFrameOverPlainFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
