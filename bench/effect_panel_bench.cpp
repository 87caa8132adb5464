// The effect browser panel's frame with the picker closed, as it runs every
// frame for both the Mixer and the Track strip pane (also hidden): 64 tracks
// of eight effects, no preset step queued, no dialog open. Each frame is
// rendered with Mesa's software OpenGL on a private X server and read back,
// and also built headless. The peer is the same frame without the panel.
// The goal is at most 0.2 ms of CPU for the panel; ours − peer is its cost.

#include "engine_document.hpp"
#include "strip_grid.hpp"

#include "mixer/effect_panel.hpp"
#include "orvella/ui/document/document.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

namespace {

using namespace orvella;

constexpr std::array<const char*, 8> k_effects = { "eq", "compressor", "filter", "delay",
                                                   "reverb", "utility", "chorus", "tape" };

Project mixer_tracks() {
    Project p = Project::create("Panel", 48000);
    for (int i = 0; i < 64; ++i) {
        const ChainOwner owner = ChainOwner::track(p.add_track("Track " + std::to_string(i + 1)));
        for (const char* effect : k_effects)
            p.add_insert(owner, effect, {});
    }
    return p;
}

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ { 1280, 800 } };
    ui::PaneState mixer = ui::mixer_windows(nullptr);
    ui::PaneState strip = ui::mixer_windows(nullptr);
    ui::FavoritesCell favorites{ std::nullopt };
    ui::EffectPanelPlaces places{};

    Fixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        mixer.document = std::make_shared<ui::Document>(bench::engine_document(mixer_tracks()));
        strip.document = mixer.document;
        strip.strip_view = true;
        places.presets.favorites = &favorites;
        places.picker.favorites = &favorites;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void ours(Fixture& f, editors::Ui& ui) {
    ui::effect_browser(f.mixer, ui, f.places);
    ui::effect_browser(f.strip, ui, f.places);
}

void peer(Fixture&, editors::Ui&) {}

void run(benchmark::State& state, void (*body)(Fixture&, editors::Ui&), bool rendered) {
    Fixture& f = fixture();
    bench::run_strip_frames(state, *f.renderer, f.harness, [&](editors::Ui& ui) { body(f, ui); }, rendered);
}

void BM_EffectPanel(benchmark::State& state) { run(state, ours, true); }
void BM_EffectPanelPeer(benchmark::State& state) { run(state, peer, true); }
void BM_EffectPanelHeadless(benchmark::State& state) { run(state, ours, false); }
void BM_EffectPanelHeadlessPeer(benchmark::State& state) { run(state, peer, false); }

} // namespace

BENCHMARK(BM_EffectPanel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectPanelPeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectPanelHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectPanelHeadlessPeer)->Unit(benchmark::kMicrosecond);
