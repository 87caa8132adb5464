// One frame of the Express Mix's Tracks list with 200 ready rows in eight
// buses (a header and 25 indented rows each, every row with its switch,
// mute, solo and instrument picker), rendered on the test renderer
// (llvmpipe under its own X server). Beside it, a bare list of 200 toolkit
// selectables in the same window, the floor of any list of that length.
// Goal: at most 4 ms of CPU a frame for the list.

#include "popup_frame.hpp"
#include "windows/prepare_window/track_rows.hpp"

#include "orvella/core/history.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>

namespace {

using namespace orvella;

constexpr std::size_t k_rows = 200;
constexpr std::size_t k_buses = 8;

struct ListFixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer = std::make_unique<editors::testing::PixelRenderer>();
    editors::testing::Harness harness{ { 360, 880 } };
    History history{};
    std::vector<ui::ExpressMixRow> rows;
    std::vector<ui::PlannedBus> groups;
    std::vector<std::string> order{ ui::k_express_mix_family_keys.begin(), ui::k_express_mix_family_keys.end() };
    std::vector<std::uint64_t> grouped;
    std::vector<std::string> names;

    ListFixture() {
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        Project p = Project::create("Tracks", 48000);
        for (std::size_t b = 0; b < k_buses; ++b)
            groups.push_back(ui::PlannedBus{ std::string(ui::k_express_mix_family_keys[b]), {} });
        for (std::size_t i = 0; i < k_rows; ++i) {
            const std::uint64_t id = p.add_track("Track " + std::to_string(i + 1));
            ui::ExpressMixRow row;
            row.track_id = id;
            row.name = "Track " + std::to_string(i + 1);
            row.colour = editors::Rgba::rgb(80, 140, 200);
            row.status = ui::RowStatus::Ready;
            row.proposal = ui::TrackProposal{};
            row.proposal->found_by = i % 7 == 0 ? ui::FoundBy::NotFound : ui::FoundBy::Name;
            row.proposal->stem_kind = static_cast<std::uint8_t>(i % 24);
            rows.push_back(std::move(row));
            groups[i % k_buses].members.push_back(id);
            grouped.push_back(id);
            names.push_back(rows.back().name);
        }
        for (std::size_t b = 0; b < k_buses; ++b) {
            ui::ExpressMixRow bus;
            bus.track_id = 1000 + b;
            bus.name = groups[b].family_key;
            bus.bus_key = groups[b].family_key;
            bus.status = ui::RowStatus::Ready;
            rows.push_back(std::move(bus));
        }
        history = History(std::move(p));
    }
};

ListFixture& fixture() {
    static ListFixture f;
    return f;
}

editors::testing::Harness::Body in_window(const std::function<void(editors::Ui&)>& content) {
    return [content](editors::Ui& ui) {
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize({ 340, 860 });
        ImGui::Begin("tracks-list-bench", nullptr, ImGuiWindowFlags_NoDecoration);
        content(ui);
        ImGui::End();
    };
}

void BM_TracksList(benchmark::State& state) {
    ListFixture& f = fixture();
    bench::time_frames(state, *f.renderer, f.harness, in_window([&f](editors::Ui& ui) {
        (void)ui::tracks_list(ui, f.rows, f.groups, f.order, f.grouped, ui::ExpressMixView{}, editors::ui_palette(ui),
                              f.history, ui::ExpressMixMode::Both, ui::ExpressMixSettings{});
    }));
}
BENCHMARK(BM_TracksList)->Unit(benchmark::kMillisecond);

void BM_PeerSelectables(benchmark::State& state) {
    ListFixture& f = fixture();
    bench::time_frames(state, *f.renderer, f.harness, in_window([&f](editors::Ui&) {
        for (std::size_t i = 0; i < f.names.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            ImGui::Selectable(f.names[i].c_str());
            ImGui::PopID();
        }
    }));
}
BENCHMARK(BM_PeerSelectables)->Unit(benchmark::kMillisecond);

} // namespace
