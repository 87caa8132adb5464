// A frame of 300 parameter knobs (caption, knob, value text, tooltip text,
// report to the access), ten editors of 30 parameters, against as many of
// Dear ImGui's own sliders for the same values. Read ours ÷ peer; the goal is
// at most 2.
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include "interface_frame.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <array>
#include <optional>
#include <string>

namespace {

using namespace orvella::editors;

// Must stay a multiple of per_editor: the editor arrays hold knobs / per_editor entries (300 / 30
// = 10), and a remainder would make the last i / per_editor index past their end.
constexpr int knobs = 300;
constexpr int per_editor = 30;
// 300 cells in 20 columns give 15 rows; at 80 by 90 points a cell that is 1600 by 1350, which fits
// the 1600 by 1400 frame.
constexpr int columns = 20;

// Parameter store held in memory: a spec and its value share one position, and the id carries that
// position, so no lookup table is needed.
class BenchAccess : public ParamAccess {
public:
    BenchAccess() {
        const char* units[] = {"Hz", "dB", "ms", "%", ""};
        for (int i = 0; i < per_editor; ++i) {
            orvella::dsp::ParamSpec s;
            s.id = "p" + std::to_string(i);
            s.name = "Parameter " + std::to_string(i);
            s.unit = units[i % 5];
            // Units repeat every five parameters, so 0, 5, 10 and so on get the wide frequency
            // range and the rest get -24 to 24.
            s.min = s.unit == "Hz" ? 20.0f : -24.0f;
            s.max = s.unit == "Hz" ? 20000.0f : 24.0f;
            s.default_value = s.unit == "Hz" ? 1000.0f : 0.0f;
            values_[static_cast<std::size_t>(i)] = s.default_value;
            descriptor_.params.push_back(std::move(s));
        }
    }
    const orvella::dsp::ProcessorDescriptor& info() const override { return descriptor_; }
    float get(std::string_view id) const override { return values_[index(id)]; }
    // An empty value leaves the stored one as it was.
    void set(std::string_view id, std::optional<float> value, const Response&) override {
        if (value) {
            values_[index(id)] = *value;
        }
    }
    void edit_widget(std::string_view id, std::optional<float> value, const Response& response,
                     const ExtraMenu&) override {
        set(id, value, response);
    }
    void edit_done() override {}
    std::uint64_t id() const override { return 1; }
    void touch(std::string_view) override {}
    void set_many(std::string_view, const ParamValues&) override {}
    void set_live(std::string_view, std::optional<float>) override {}
    std::uint32_t sample_rate() const override { return 0; }
    double tempo() const override { return 120.0; }
    void notify(std::string) override {}
    // Returns a reference into the descriptor, so the timed loop builds no id strings here.
    const std::string& id_of(int i) const { return descriptor_.params[static_cast<std::size_t>(i)].id; }
    float* value(int i) { return &values_[static_cast<std::size_t>(i)]; }

private:
    // Reads the position out of the id: "p17" drops its first letter and gives 17. The id must
    // come from the constructor's specs, since std::stoi throws without digits and the position is
    // not range-checked.
    static std::size_t index(std::string_view id) { return static_cast<std::size_t>(std::stoi(std::string(id.substr(1)))); }
    orvella::dsp::ProcessorDescriptor descriptor_;
    std::array<float, per_editor> values_{};
};

Ui& bench_ui() {
    // Created once and used by both benchmarks, so they run with the same pointer position, inside
    // cell 0.
    static Ui* ui = orvella::bench::dark_ui_pointing_at({70, 40});  // hovers one knob
    return *ui;
}

// Row-major placement; the integer division picks the row before the cast. Cell 47 is column 7,
// row 2, at (560, 180).
ImVec2 cell(int i) { return {static_cast<float>(i % columns) * 80.0f, static_cast<float>(i / columns) * 90.0f}; }

void BM_ParamKnobs(benchmark::State& state) {
    Ui& ui = bench_ui();
    // Built before the loop, so making the specs is not timed.
    std::array<BenchAccess, knobs / per_editor> editors;
    for (auto _ : state) {
        orvella::bench::run_frame(ui, 1600, 1400, [&] {
            for (int i = 0; i < knobs; ++i) {
                ImGui::SetCursorScreenPos(cell(i));
                // Parameter ids repeat from editor to editor; the editor's number on the ID stack
                // keeps them apart.
                ImGui::PushID(i / per_editor);
                BenchAccess& access = editors[static_cast<std::size_t>(i / per_editor)];
                param_knob(ui, access, access.id_of(i % per_editor), "CAPTION", 40.0f, Rgba::rgb(82, 160, 255));
                ImGui::PopID();
            }
        });
    }
}
BENCHMARK(BM_ParamKnobs);

void BM_ToolkitSliders(benchmark::State& state) {
    Ui& ui = bench_ui();
    std::array<BenchAccess, knobs / per_editor> editors;
    for (auto _ : state) {
        orvella::bench::run_frame(ui, 1600, 1400, [&] {
            for (int i = 0; i < knobs; ++i) {
                ImGui::SetCursorScreenPos(cell(i));
                // Every slider has the same hidden label, so each needs its own number here.
                ImGui::PushID(i);
                ImGui::SetNextItemWidth(70.0f);
                // Slider 65 edits value 5 of editor 2 in place, without going through get or set.
                float* value = editors[static_cast<std::size_t>(i / per_editor)].value(i % per_editor);
                ImGui::SliderFloat("##k", value, -24.0f, 24.0f, "%.1f dB");
                ImGui::PopID();
            }
        });
    }
}
BENCHMARK(BM_ToolkitSliders);

} // namespace
