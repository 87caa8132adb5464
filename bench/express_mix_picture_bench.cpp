// The treatment picture of one Express Mix row: a 512-point measured
// spectrum and 12 active steps (filters, strip EQ bands, resonance cuts, a
// compressor), the strip and the equalizer built afresh and the whole
// picture painted in a headless frame. Beside it, the floor: the strip's
// and the equalizer's responses alone at the same 512 points, from a strip
// and a parameter set made once with the same steps.
// Goal: the picture at most 1.5 times the floor.

#include "windows/prepare_window/treatment_picture.hpp"

#include "orvella/dsp/channel.hpp"
#include "orvella/dsp/eq_bands.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/ui/windows/prepare_window/track_plan.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace orvella;

constexpr std::size_t k_points = 512;

ui::TrackProposal proposal() {
    ui::TrackProposal p;
    dsp::TrackAnalysis analysis;
    for (std::size_t i = 0; i < k_points; ++i) {
        const float hz = 20.0f * std::pow(1000.0f, static_cast<float>(i) / (k_points - 1));
        analysis.report.spectrum_curve.push_back({ hz, -20.0f - 6.0f * std::log10(hz / 100.0f) });
    }
    p.analysis = std::move(analysis);
    const auto add = [&](dsp::MixMove m) { p.moves.push_back(ui::ProposedMove{ std::move(m), 0.5f, true }); };
    add({ dsp::FiltersMove{ .slope = 1, .hp_on = true, .hp_hz = 80, .lp_on = true, .lp_hz = 16000 } });
    const dsp::StripBand bands[] = { dsp::StripBand::low, dsp::StripBand::low_mid, dsp::StripBand::high_mid,
                                     dsp::StripBand::high };
    const float freqs[] = { 90, 350, 2800, 9000 };
    for (int i = 0; i < 4; ++i)
        add({ dsp::EqBandMove{ .bell = i % 3 != 0, .freq_hz = freqs[i], .gain_db = i % 2 ? -2.0f : 2.5f, .q = 1.0f,
                               .band = bands[i], .label = "Presence" } });
    for (int i = 0; i < 6; ++i) {
        dsp::ResonanceMove r;
        r.dynamic = i % 2 == 0;
        r.threshold_db = -30.0f;
        r.freq_hz = 200.0f * static_cast<float>(i + 1);
        r.gain_db = -3.0f;
        add({ r });
    }
    add({ dsp::CompressorMove{} });
    return p;
}

void BM_TreatmentPicture(benchmark::State& state) {
    editors::testing::Harness h({ 800, 300 });
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    const ui::TrackProposal p = proposal();
    for (auto _ : state)
        h.frame([&](editors::Ui& ui) { ui::treatment_picture(ui, editors::dark_palette(), p); });
}
BENCHMARK(BM_TreatmentPicture)->Unit(benchmark::kMicrosecond);

void BM_PeerResponsesAlone(benchmark::State& state) {
    const ui::TrackProposal p = proposal();
    const dsp::MixMoves steps = ui::active_moves(p.moves);
    dsp::Channel strip;
    strip.prepare(48000, 64);
    const dsp::ProcessorDescriptor* channel = dsp::find_descriptor("channel");
    const dsp::ProcessorDescriptor* eq = dsp::find_descriptor("eq");
    for (const dsp::MixMove& step : steps)
        for (const auto& [name, value] : step.strip_params())
            strip.set_param(*dsp::find_param(*channel, name), value);
    std::vector<float> values;
    for (const dsp::ParamSpec& spec : eq->params)
        values.push_back(spec.default_value);
    for (const ui::StepInsert& insert : ui::step_inserts(steps))
        if (insert.effect == "eq")
            for (const auto& [name, value] : insert.params)
                values[*dsp::find_param(*eq, name.view())] = value;
    const auto& curve = p.analysis.get().report.spectrum_curve;
    for (auto _ : state) {
        double sum = 0.0;
        for (const auto& [hz, db] : curve)
            sum += db + strip.response_db(hz) + dsp::eq_response_db(values, {}, hz, 48000.0).total_db;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PeerResponsesAlone)->Unit(benchmark::kMicrosecond);

} // namespace
