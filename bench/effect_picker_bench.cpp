// One frame of the effect picker window with 400 items, 1000 × 680 points:
// built-ins, plug-ins of two formats and saved chains across the families,
// one in seven a favourite, the first selected, with a scan strip running.
// Each frame is rendered with Mesa's software OpenGL on a private X server
// and read back, and also built headless, the interface thread's own work.
// The peer draws only the cards the grid shows, at the grid's place and
// width, without header, tabs, footer, filters, counts or keyboard. The goal
// is at most 5 ms of CPU a frame; ours ÷ peer says what the window around
// the visible cards costs.

#include "strip_grid.hpp"

#include "orvella/ui/browser/effect_picker.hpp"
#include "orvella/ui/browser/item_card.hpp"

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
using editors::Rect;
using editors::Vec2;

constexpr int k_items = 400;
constexpr Vec2 k_window{ 1000.0f, 680.0f };
// The grid's place in that window: right of the 210-point tabs and 14 of
// margin, below the 58-point header, 10 of margin, the 24-point title line
// and 8 of space; two columns over 762 points.
constexpr Vec2 k_grid_origin{ 224.0f, 100.0f };
constexpr float k_card_width = 376.0f;
constexpr int k_visible_rows = 5;

constexpr std::array<std::string_view, 8> k_families = { "Dynamics", "EQ & Filter", "Space", "Modulation",
                                                          "Color",    "Stereo",      "Utility", "Amp & Cab" };

std::vector<ui::EffectItem> picker_items() {
    std::vector<ui::EffectItem> items;
    for (int i = 0; i < k_items; ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string_view family = k_families[static_cast<std::size_t>(i) % k_families.size()];
        const std::string description = "Shapes the sound with care, number " + n;
        switch (i % 4) {
        case 0:
            items.push_back({ "builtin" + n, "Effect " + n, description, "Orvella",
                              ui::fold_search_text("Effect " + n + " " + std::string(family)), family, "Orvella",
                              false, false });
            break;
        case 1:
            items.push_back({ "clap:acme." + n, "Acme Processor " + n, description, "Acme Audio",
                              ui::fold_search_text("Acme Processor " + n), family, "CLAP", false, true });
            break;
        case 2:
            items.push_back({ "lv2:other." + n, "Other Works Plug-in " + n, description, "Other Works",
                              ui::fold_search_text("Other Works Plug-in " + n), family, "LV2", false, true });
            break;
        default:
            items.push_back({ "chain:Chain " + n, "Chain " + n, "3 effects", "", ui::fold_search_text("Chain " + n),
                              "Chains", "", true, false });
        }
    }
    return items;
}

struct Fixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ k_window };
    ui::PickerCell cell{};
    ui::FavoritesCell favourites{ std::nullopt };
    ui::PickerPlaces places{ &favourites, std::nullopt, std::nullopt, std::nullopt };
    std::vector<ui::EffectItem> items = picker_items();

    Fixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        editors::set_theme(editors::dark_palette());
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        for (std::size_t i = 0; i < items.size(); i += 7)
            favourites.load().effects.insert(items[i].key);
        auto state = cell.try_borrow();
        state->target = ui::PickerTarget{ ChainOwner::track(1), false };
        state->items = items;
        state->selected = items.front().key;
        state->scan = ui::ScanStatus{ ui::ScanStatus::Kind::Counted, 40, 120, "Scanning plugins: 40 of 120",
                                      "acme.clap" };
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void ours(Fixture& f, editors::Ui& ui) {
    editors::SecondaryFrame frame(ui, Rect{ { 0, 0 }, k_window }, false, false, std::nullopt);
    ui::effect_browser_viewport(f.cell, frame, f.places);
}

void peer(Fixture& f, editors::Ui& ui) {
    for (int i = 0; i < k_visible_rows * 2; ++i) {
        ImGui::SetCursorScreenPos({ k_grid_origin.x + static_cast<float>(i % 2) * (k_card_width + 10.0f),
                                    k_grid_origin.y + static_cast<float>(i / 2) * (ui::k_item_card_height + 10.0f) });
        benchmark::DoNotOptimize(
            ui::item_card(ui, f.items[static_cast<std::size_t>(i)], i == 0, k_card_width, f.favourites));
    }
}

void run(benchmark::State& state, void (*body)(Fixture&, editors::Ui&), bool rendered) {
    Fixture& f = fixture();
    bench::run_strip_frames(state, *f.renderer, f.harness, [&](editors::Ui& ui) { body(f, ui); }, rendered);
}

void BM_EffectPicker(benchmark::State& state) { run(state, ours, true); }
void BM_EffectPickerPeer(benchmark::State& state) { run(state, peer, true); }
void BM_EffectPickerHeadless(benchmark::State& state) { run(state, ours, false); }
void BM_EffectPickerHeadlessPeer(benchmark::State& state) { run(state, peer, false); }

} // namespace

BENCHMARK(BM_EffectPicker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectPickerPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectPickerHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectPickerHeadlessPeer)->Unit(benchmark::kMillisecond);
