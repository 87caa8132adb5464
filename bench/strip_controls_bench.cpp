// A frame of 64 mixer strips (gain fader with its scale, pan knob, peak
// meter) against as many of Dear ImGui's own vertical sliders, sliders and
// two progress bars per strip for the same values. Read ours ÷ peer; the
// goal is at most 2.
#include <orvella/editors/fader.hpp>
#include <orvella/editors/meters.hpp>
#include <orvella/editors/style.hpp>
#include <orvella/editors/ui.hpp>

#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <array>

namespace {

using namespace orvella::editors;

constexpr int strips = 64;
constexpr float strip_width = 80.0f;

struct Strip {
    float gain_db = 0.0f;
    float pan = 0.0f;
    StereoMeter meter;
};

std::array<Strip, strips> make_strips() {
    std::array<Strip, strips> out;
    for (int i = 0; i < strips; ++i) {
        Strip& s = out[static_cast<std::size_t>(i)];
        s.gain_db = -static_cast<float>(i % 24);
        s.pan = static_cast<float>(i % 9 - 4) / 4.0f;
        s.meter.level_db = {-static_cast<float>(i % 40), -static_cast<float>((i * 7) % 40)};
        s.meter.peak_db = {s.meter.level_db[0] + 3.0f, s.meter.level_db[1] + 3.0f};
        s.meter.clip = i % 5 == 0;
    }
    return out;
}

Ui& bench_ui() {
    static Ui* ui = orvella::bench::dark_ui_pointing_at({11, 150});  // hovers one fader
    return *ui;
}

ImVec2 origin(int i) { return {static_cast<float>(i % 32) * strip_width, static_cast<float>(i / 32) * 300.0f}; }

void BM_StripControls(benchmark::State& state) {
    Ui& ui = bench_ui();
    auto all = make_strips();
    for (auto _ : state) {
        orvella::bench::run_frame(ui, 2600, 700, [&] {
            for (int i = 0; i < strips; ++i) {
                Strip& s = all[static_cast<std::size_t>(i)];
                const ImVec2 o = origin(i);
                ImGui::PushID(i);
                ImGui::SetCursorScreenPos(o);
                s.pan = pan_knob(ui, false, s.pan, 32.0f).value;
                ImGui::SetCursorScreenPos({o.x, o.y + 40.0f});
                s.gain_db = gain_fader(ui, true, false, s.gain_db, 216.0f).value;
                ImGui::SetCursorScreenPos({o.x + 42.0f, o.y + 40.0f});
                peak_meter(ui, s.meter, 216.0f);
                ImGui::PopID();
            }
        });
    }
}
BENCHMARK(BM_StripControls);

void BM_ToolkitStripWidgets(benchmark::State& state) {
    Ui& ui = bench_ui();
    auto all = make_strips();
    for (auto _ : state) {
        orvella::bench::run_frame(ui, 2600, 700, [&] {
            for (int i = 0; i < strips; ++i) {
                Strip& s = all[static_cast<std::size_t>(i)];
                const ImVec2 o = origin(i);
                ImGui::PushID(i);
                ImGui::SetCursorScreenPos(o);
                ImGui::SetNextItemWidth(70.0f);
                ImGui::SliderFloat("##pan", &s.pan, -1.0f, 1.0f, "%.2f");
                ImGui::SetCursorScreenPos({o.x, o.y + 40.0f});
                ImGui::VSliderFloat("##gain", {40.0f, 216.0f}, &s.gain_db, -60.0f, 12.0f, "%.1f");
                ImGui::SetCursorScreenPos({o.x + 42.0f, o.y + 40.0f});
                ImGui::ProgressBar(fader_position(s.meter.level_db[0]), {7.0f, 216.0f}, "");
                ImGui::SetCursorScreenPos({o.x + 51.0f, o.y + 40.0f});
                ImGui::ProgressBar(fader_position(s.meter.level_db[1]), {7.0f, 216.0f}, "");
                ImGui::PopID();
            }
        });
    }
}
BENCHMARK(BM_ToolkitStripWidgets);

} // namespace
