// One frame of the channel strip's editor (every section on, the meters
// read, the host built as the window builds it each frame) against 27 bare
// compact knobs over the same host in the same frame size: the strip's
// own layout, captions, bars and choices must cost little beside its knobs.
// Read strip ÷ knobs; the goal is at most 1.5.
// Then the whole channel editor of the insert window (response view with
// its curve, both spectra and four bars, the console header, the knob
// sections) against the knob sections alone, both drawn through OpenGL on
// a private X server (Mesa's llvmpipe without a GPU): read editor ÷
// sections, the goal is at most 2.
#include "interface_frame.hpp"
#include "quiet_engine.hpp"
#include "rendered_frame.hpp"

#include "orvella/editors/controls/knob.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/channel_editor.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

namespace orvella {
namespace {

constexpr std::uint64_t k_strip = 10;
constexpr float width = 1000.0f;
constexpr float height = 400.0f;
const std::vector<float> meters{ -12.0f, -6.0f, -18.0f, -20.0f };

// The strip's knobs, and four more for its slope, character and Bell
// controls: 27 controls.
constexpr std::string_view knobs[] = {
    "hpf", "lpf", "gate_threshold", "gate_range", "gate_attack", "gate_release", "comp_threshold",
    "comp_ratio", "comp_makeup", "comp_attack", "comp_release", "comp_mix", "low_gain", "lmf_gain",
    "hmf_gain", "high_gain", "low_freq", "lmf_freq", "lmf_q", "hmf_freq", "hmf_q", "high_freq",
    "drive_amount", "output", "comp_threshold", "gate_threshold", "hpf",
};

struct Strip {
    ui::Document doc;
    ChainOwner owner = ChainOwner::track(1);

    Strip()
        : doc([] {
              Project p = Project::create("Strip", 48000);
              Track track;
              track.id = 1;
              Insert strip{ .id = k_strip, .effect = "channel" };
              for (const char* section : { "filters", "gate", "comp", "eq", "drive" })
                  strip.params[section] = 1.0f;
              track.inserts.push_back(std::move(strip));
              p.tracks.emplace_back(std::move(track));
              p.next_id = 100;
              return bench::quiet_document(std::move(p));
          }()) {}
};

editors::Ui& bench_ui() {
    static editors::Ui* ui = bench::dark_ui_pointing_at({ 5000, 5000 });
    return *ui;
}

void BM_ChannelStripFrame(benchmark::State& state) {
    editors::Ui& ui = bench_ui();
    Strip s;
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            ui::InsertParamHost host = *ui::InsertParamHost::of(s.doc, s.owner, k_strip);
            ui::channel_strip_editor(ui, host, meters);
        });
    }
}
BENCHMARK(BM_ChannelStripFrame);

void BM_BareCompactKnobs(benchmark::State& state) {
    editors::Ui& ui = bench_ui();
    Strip s;
    for (auto _ : state) {
        bench::run_frame(ui, width, height, [&] {
            ui::InsertParamHost host = *ui::InsertParamHost::of(s.doc, s.owner, k_strip);
            for (std::size_t i = 0; i < std::size(knobs); ++i) {
                ImGui::SetCursorScreenPos({ 8.0f + static_cast<float>(i % 14) * 64.0f,
                                            66.0f + static_cast<float>(i / 14) * 84.0f });
                editors::param_knob_compact(ui, host, knobs[i], " ", 38.0f, editors::Rgba::rgb(236, 152, 64));
            }
        });
    }
}
BENCHMARK(BM_BareCompactKnobs);

// The meters of a strip that hears music: gate, reduction, levels, then
// two sloping spectra.
std::vector<float> full_meters() {
    std::vector<float> m{ -12.0f, -6.0f, -18.0f, -20.0f };
    for (int spectrum = 0; spectrum < 2; ++spectrum)
        for (int i = 0; i < 128; ++i)
            m.push_back(-20.0f - 0.3f * static_cast<float>(i) - 6.0f * std::sin(0.2f * static_cast<float>(i)));
    return m;
}

template <class Body>
void rendered(benchmark::State& state, Body body) {
    Strip s;
    const std::vector<float> m = full_meters();
    bench::rendered_frames(state, { width, 600.0f }, [&](editors::Ui& ui) {
        ui::InsertParamHost host = *ui::InsertParamHost::of(s.doc, s.owner, k_strip);
        body(ui, host, m);
    });
}

void BM_ChannelEditorRendered(benchmark::State& state) {
    rendered(state, [](editors::Ui& ui, ui::InsertParamHost& host, const std::vector<float>& m) {
        ui::channel_editor(ui, host, m);
    });
}
BENCHMARK(BM_ChannelEditorRendered)->MeasureProcessCPUTime();

void BM_ChannelSectionsRendered(benchmark::State& state) {
    rendered(state, [](editors::Ui& ui, ui::InsertParamHost& host, const std::vector<float>& m) {
        ui::channel_strip_editor(ui, host, m);
    });
}
BENCHMARK(BM_ChannelSectionsRendered)->MeasureProcessCPUTime();

} // namespace
} // namespace orvella
