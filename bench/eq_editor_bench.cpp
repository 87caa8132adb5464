// One frame of the Kesto-EQ's editor with all sixteen bands in use (every
// curve point designs its band afresh: about 7,700 designs a frame) against
// the same 241 points × 17 curves evaluated from sections designed once
// beforehand, in the same run. Read the editor's CPU time per frame (goal:
// at most 8 ms on llvmpipe) and editor ÷ precomputed.
#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/eq_bands.hpp>
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/eq/eq_editor.hpp>

#include "default_param_access.hpp"
#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

constexpr float width = 1000.0f;
constexpr float height = 900.0f;
constexpr std::size_t points = 241;

// The defaults, with every band in use: the types in turn, spread over the
// spectrum, a few boosted or cut.
class SixteenBands : public bench::DefaultParamAccess {
public:
    explicit SixteenBands(const dsp::ProcessorDescriptor& d) : DefaultParamAccess(d) {
        for (std::size_t b = 0; b < dsp::k_eq_bands; ++b) {
            const auto at = [&](std::string_view f) { return dsp::eq_band_param_id(b, f); };
            values_[at("used")] = 1.0f;
            values_[at("type")] = static_cast<float>(b % 8);
            values_[at("freq")] = 30.0f * std::pow(600.0f, static_cast<float>(b) / 15.0f);
            values_[at("gain")] = b % 3 == 0 ? 4.0f : b % 3 == 1 ? -3.0f : 1.5f;
            values_[at("slope")] = static_cast<float>(b % 6);
        }
    }
    float get(std::string_view id) const override {
        const auto it = values_.find(std::string(id));
        return it != values_.end() ? it->second : DefaultParamAccess::get(id);
    }

private:
    std::map<std::string, float> values_;
};

std::vector<float> meter_values() {
    std::vector<float> m(272, -50.0f);
    for (std::size_t i = 0; i < 128; ++i) {
        m[i] = -30.0f - 0.2f * static_cast<float>(i);
        m[144 + i] = -28.0f - 0.2f * static_cast<float>(i);
    }
    return m;
}

void BM_EqEditorFrame(benchmark::State& state) {
    static Ui* ui = bench::dark_ui_pointing_at({420, 180});
    SixteenBands access(*dsp::find_descriptor("eq"));
    const std::vector<float> meters = meter_values();
    EqEditorState editor_state;
    editor_state.hold.emplace();
    for (auto _ : state) {
        bench::run_frame(*ui, width, height, [&] { show_eq_editor(*ui, access, meters, editor_state); });
    }
}
BENCHMARK(BM_EqEditorFrame)->Unit(benchmark::kMillisecond);

// The peer: the same curves from sections designed once.
void BM_PrecomputedSections(benchmark::State& state) {
    SixteenBands access(*dsp::find_descriptor("eq"));
    std::vector<float> values;
    for (const dsp::ParamSpec& p : access.info().params) {
        values.push_back(access.get(p.id));
    }
    std::array<dsp::EqSections, dsp::k_eq_bands> designed{};
    for (std::size_t b = 0; b < dsp::k_eq_bands; ++b) {
        const dsp::EqBand band = *dsp::eq_band(values, b);
        designed[b] = dsp::design_eq_band(band, band.gain_db, 48000.0);
    }
    const auto band_db = [&](std::size_t b, double f) {
        double db = 0.0;
        for (std::size_t s = 0; s < designed[b].count; ++s) {
            db += dsp::Biquad::magnitude_db(designed[b].sections[s], f, 48000.0);
        }
        return db;
    };
    for (auto _ : state) {
        double sum = 0.0;
        for (std::size_t j = 0; j < points; ++j) {
            const double f = j + 1 == points ? 20000.0 : 20.0 * std::pow(1000.0, static_cast<double>(j) / 240.0);
            double total = 0.0;
            for (std::size_t b = 0; b < dsp::k_eq_bands; ++b) {
                sum += band_db(b, f);  // the band's own curve
                total += band_db(b, f);  // its share of the total
            }
            sum += total;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PrecomputedSections)->Unit(benchmark::kMillisecond);

} // namespace
