// One frame of the EQ's band panel (a dynamic bell selected: all four
// cards, every knob) against the fallback editor of the same descriptor in
// the same frame size. Read panel ÷ fallback; the goal is at most 2.
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/effects/eq/eq_band_panel.hpp>
#include <orvella/editors/theme/palette.hpp>

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1000.0f;
constexpr float height = 800.0f;
const std::vector<float> meters(272, -40.0f);

// The defaults, but band 1 in use as a dynamic bell.
class BandAccess : public bench::DefaultParamAccess {
public:
    using DefaultParamAccess::DefaultParamAccess;
    float get(std::string_view id) const override {
        return id == "b1_used" || id == "b1_dyn" ? 1.0f : DefaultParamAccess::get(id);
    }
};

Ui& bench_ui() {
    static Ui* ui = bench::dark_ui_pointing_at({5000, 5000});
    return *ui;
}

void BM_EqBandPanel(benchmark::State& state) {
    Ui& ui = bench_ui();
    BandAccess access(*dsp::find_descriptor("eq"));
    EqEditorState editor_state;
    const Palette pal = dark_palette();
    const std::span<const float> gains(meters.data() + 128, 16);
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            const EqUsedBands used = eq_used_bands(eq_param_values(access));
            fix_eq_selection(editor_state, used);
            eq_band_panel(ui, used, editor_state, access, gains, pal.text_weak, pal.accent);
        });
    }
}
BENCHMARK(BM_EqBandPanel);

void BM_FallbackEditor(benchmark::State& state) {
    Ui& ui = bench_ui();
    bench::DefaultParamAccess access(*dsp::find_descriptor("eq"));
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] { fallback_editor(ui, access, meters); });
    }
}
BENCHMARK(BM_FallbackEditor);

} // namespace
