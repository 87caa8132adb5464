// Sixteen Rack modules of four knobs each, one frame: a 4 × 4 grid of
// plates with a compressor, tape, delay or reverb face (header, groove,
// four knob cells with their dots and value wells, A/B pair and Edit
// button), rendered with Mesa's software OpenGL on a private X server and
// read back, and also built headless without rendering. The peer paints the same plates and toolkit knobs with names
// and value texts made beforehand, without the document: no descriptor
// lookups, no parameter host, no undo or automation checks. The goal is at
// most 4 ms of CPU a frame; ours ÷ peer says what the face's own work costs.

#include "quiet_engine.hpp"
#include "strip_grid.hpp"

#include "mixer/rack/face_params.hpp"
#include "mixer/rack/rack_face.hpp"
#include "mixer/rack/rack_painters.hpp"

#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvella;

constexpr int k_columns = 4;
constexpr float k_width = 240.0f;
constexpr float k_height = 170.0f;
constexpr std::array<const char*, 4> k_effects{ "compressor", "tape", "delay", "reverb" };
constexpr editors::Rgba k_category = editors::Rgba::rgb(90, 150, 230);

editors::Rect plate_of(int i) {
    const float x = static_cast<float>(i % k_columns) * (k_width + 12.0f) + 8.0f;
    const float y = static_cast<float>(i / k_columns) * (k_height + 12.0f) + 8.0f;
    return editors::Rect::from_min_size({ x, y }, { k_width, k_height });
}

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ { k_columns * (k_width + 12.0f) + 8.0f, 4 * (k_height + 12.0f) + 8.0f } };
    std::shared_ptr<ui::Document> document;
    ui::PaneState view;
    ChainOwner owner;
    std::vector<std::uint64_t> inserts;
    // The peer's names and texts, one list per effect.
    std::array<std::vector<std::string>, 4> names, texts;

    Fixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        Project p = Project::create("Rack", 48000);
        const std::uint64_t track = p.add_track("Bus");
        owner = ChainOwner::track(track);
        for (int i = 0; i < 16; ++i)
            inserts.push_back(*p.add_insert(owner, k_effects[static_cast<std::size_t>(i % 4)], {}));
        ui::DocumentEnv env = ui::DocumentEnv::system();
        env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
        document = std::make_shared<ui::Document>(
            ui::Document::create(std::move(p), std::nullopt, ui::AppFolders{}, false, env));
        for (std::size_t e = 0; e < 4; ++e) {
            const dsp::ProcessorDescriptor* d = dsp::find_descriptor(k_effects[e]);
            for (const std::size_t i : ui::builtin_face_params(*d)) {
                names[e].push_back(d->params[i].name);
                texts[e].push_back(editors::format_param_value(d->params[i], d->params[i].default_value));
            }
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void ours(Fixture& f, editors::Ui& ui) {
    for (int i = 0; i < 16; ++i) {
        const editors::Rect plate = plate_of(i);
        ui::paint_rack_plate(ui, plate, k_category, true, false);
        ui::RackFaceItem item;
        item.insert = f.document->project().insert(f.owner, f.inserts[static_cast<std::size_t>(i)]);
        item.owner = f.owner;
        item.category = k_category;
        item.display_name = k_effects[static_cast<std::size_t>(i % 4)];
        item.area = plate.shrink(14.0f);
        ui::rack_face(ui, *f.document, f.view, item);
        benchmark::DoNotOptimize(ui::rack_remove_button(ui, plate, item.insert->id));
    }
}

void peer(Fixture& f, editors::Ui& ui) {
    for (int i = 0; i < 16; ++i) {
        const editors::Rect plate = plate_of(i);
        ui::paint_rack_plate(ui, plate, k_category, true, false);
        const editors::Rect area = plate.shrink(14.0f);
        const std::size_t e = static_cast<std::size_t>(i % 4);
        ImGui::PushID(i);
        ImGui::SetCursorScreenPos(area.min);
        benchmark::DoNotOptimize(ui::rack_power_button(ui, true));
        editors::Painter p = ui.painter();
        p.text({ area.min.x + 24.0f, area.min.y + 3.0f }, editors::left_top, k_effects[e],
               editors::FontId{ editors::proportional_family, 13.0f }, editors::ui_palette(ui).text);
        const editors::Rect body{ { area.min.x, area.min.y + 26.0f }, { area.max.x, area.max.y - 30.0f } };
        const auto cells = ui::face_knob_grid(body, f.names[e].size());
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const float cx = cells[c].center().x;
            ui::paint_fitted_label(p, f.names[e][c], editors::ui_palette(ui).text_weak, cx, cells[c].min.y, 50.0f,
                                   10.0f);
            ImGui::SetCursorScreenPos({ cx - 17.0f, cells[c].min.y + 14.0f });
            ImGui::PushID(static_cast<int>(c));
            benchmark::DoNotOptimize(editors::knob_core(ui, false, k_category, 0.5f, 0.0f, 1.0f, 0.5f, 34.0f));
            ImGui::PopID();
            ui::paint_fitted_label(p, f.texts[e][c], k_category, cx, cells[c].min.y + 54.0f, 50.0f, 10.0f);
        }
        ImGui::PopID();
    }
}

// Rendered and read back, or (headless) only the frame built.
void run(benchmark::State& state, void (*faces)(Fixture&, editors::Ui&), bool rendered) {
    Fixture& f = fixture();
    bench::run_strip_frames(state, *f.renderer, f.harness, [&](editors::Ui& ui) { faces(f, ui); }, rendered);
}

void BM_RackFaces(benchmark::State& state) { run(state, ours, true); }
void BM_RackFacesPeer(benchmark::State& state) { run(state, peer, true); }
void BM_RackFacesHeadless(benchmark::State& state) { run(state, ours, false); }
void BM_RackFacesHeadlessPeer(benchmark::State& state) { run(state, peer, false); }

} // namespace

BENCHMARK(BM_RackFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RackFacesPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RackFacesHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RackFacesHeadlessPeer)->Unit(benchmark::kMillisecond);
