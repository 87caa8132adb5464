// The parameter host that every built-in editor's window builds each frame,
// over a drum machine insert of 221 parameters, reading every value through
// it, next to its peer: a copy of the insert's parameter map, which a window
// holding its own snapshot would take instead. Read host ÷ copy; the goal is
// at most 2: finding the insert, asking automation and filling the values
// must cost about what copying the stored values does.
#include "quiet_engine.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace orvella {
namespace {

constexpr std::uint64_t k_drums = 500;

struct Drums {
    const dsp::ProcessorDescriptor& descriptor = *dsp::find_descriptor("drums");
    ui::Document doc;
    ChainOwner owner{};

    Drums()
        : doc([this] {
              Project p = Project::create("Drums", 48000);
              for (int t = 0; t < 16; ++t)
                  p.add_track("Track " + std::to_string(t));
              Track& track = *p.track_mut(p.tracks.back()->id);
              Insert drums{ .id = k_drums, .effect = "drums" };
              // Every parameter stored, as after a preset was loaded.
              for (const dsp::ParamSpec& spec : descriptor.params)
                  drums.params[spec.id] = spec.default_value;
              track.inserts.push_back(std::move(drums));
              AutomationLane gain{ .target = AutomationTarget::gain() };
              gain.points.push_back({ .time = 0, .value = -6.0f });
              track.automation.push_back(std::move(gain));
              ui::DocumentEnv env = ui::DocumentEnv::system();
              env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
              return ui::Document::create(std::move(p), std::nullopt, ui::AppFolders{}, false, env);
          }()),
          owner(ChainOwner::track(doc.project().tracks.back()->id)) {}
};

void BM_CopyParameterMap(benchmark::State& state) {
    Drums d;
    for (auto _ : state) {
        const Insert* insert = d.doc.project().insert(d.owner, k_drums);
        std::map<std::string, float> copy = insert->params;
        float sum = 0.0f;
        for (const auto& [name, value] : copy)
            sum += value;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CopyParameterMap)->Unit(benchmark::kMicrosecond);

void BM_InsertParamHostReadsEveryValue(benchmark::State& state) {
    Drums d;
    state.counters["parameters"] = static_cast<double>(d.descriptor.params.size());
    for (auto _ : state) {
        ui::InsertParamHost host(d.doc, d.owner, k_drums, d.descriptor);
        float sum = 0.0f;
        for (const float value : host.values())
            sum += value;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_InsertParamHostReadsEveryValue)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
