// One frame of the effect window header with its preset browser open over
// 400 presets (every frame groups them and lower-cases every name), drawn
// through OpenGL on the private X server (Mesa's llvmpipe where there is no
// GPU), against the header's frame with the browser closed. Read the
// browser frame's CPU time; the goal is at most 2 ms.
#include <orvella/editors/frame/effect_header.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/editors_testing/quiet_window_host.hpp>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace orvella;
using namespace orvella::editors;

class BenchHost : public testing::QuietWindowHost {
public:
    std::map<std::string, float> params{{"gain", 0.5f}};

    std::map<std::string, float> current_params() const override { return params; }
    EffectSettings current_settings() override { return {std::nullopt, params}; }
    std::vector<Preset> preset_list() override {
        std::vector<Preset> list;
        for (int i = 0; i < 400; ++i) {
            list.push_back(Preset{"Group " + std::to_string(i % 8) + ": Preset " + std::to_string(i),
                                  {{"gain", static_cast<float>(i)}}, std::nullopt,
                                  i < 300 ? PresetSource::Factory : PresetSource::User});
        }
        return list;
    }
    std::set<std::string> favorite_presets() override { return {"Group 1: Preset 9", "Group 2: Preset 10"}; }
};

constexpr float width = 1200.0f;
constexpr float height = 600.0f;

const EffectHeaderInfo& info() {
    static const EffectHeaderInfo made{"Kesto-EQ", "Track 1", Rgba::rgb(82, 160, 255), PluginWindowKind::NotPlugin,
                                       false, true, true};
    return made;
}

testing::PixelRenderer* renderer() {
    static testing::PixelRenderer* made = new testing::PixelRenderer();
    return made;
}

void run(benchmark::State& state, bool open) {
    if (!renderer()->ready()) {
        state.SkipWithError(renderer()->error().c_str());
        return;
    }
    testing::Harness harness({width, height});
    harness.ui().set_visuals(apply_visuals(dark_palette()));
    BenchHost host;
    EffectFrameState frame;
    frame.loaded_name = "Group 3: Preset 11";
    if (open) {
        PresetBrowserState browser;
        browser.highlighted = frame.loaded_name;
        browser.applied = frame.loaded_name;
        frame.browser = browser; // the filter shows all 400
    }
    const auto body = [&](Ui& ui) {
        effect_top_panel(ui, {}, host, frame, info());
    };
    for (auto _ : state) {
        renderer()->render(harness, body);
    }
    state.counters["open"] = frame.browser ? 1 : 0;
    state.SetLabel(renderer()->renderer_name());
}

void BM_PresetBrowserRendered(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_PresetBrowserRendered)->MeasureProcessCPUTime();

void BM_EffectHeaderClosedRendered(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_EffectHeaderClosedRendered)->MeasureProcessCPUTime();

} // namespace
