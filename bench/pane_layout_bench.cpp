// The central area's tile layout, one idle frame each, 1600 × 1000 points.
//
// BM_Layout/0 is the Classic arrangement, BM_Layout/1 a grid of eight tab
// groups; each pane's body is a titled stand-in. The peer, BM_PeerLayout,
// draws the same tab groups on the same rectangles with the toolkit's own
// tab bars inside child windows, the same titles centred in them. Read
// ours ÷ peer; the goal is at most 1.5.
//
// BM_ClassicFrame draws the Classic arrangement over a project of 100
// tracks of 20 clips each: the Timeline through the timeline canvas, the
// other panes by their bodies. Each frame is rendered with Mesa's software
// OpenGL on a private X server and read back; the goal is at most 8 ms CPU
// a frame.
//
// BM_TileRowFrame draws the same project through a saved layout of 10 000
// panes in one row, the eight kinds in turn, each with a share, opened as a
// start opens it: every tile gets its 32 points, so the row runs far past
// the window's edge. Read it ÷ BM_ClassicFrame in the same run; the goal is
// at most 10.

#include "interface_frame.hpp"
#include "quiet_engine.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/panes/opening_layout.hpp>
#include <orvella/ui/panes/pane_ui.hpp>
#include <orvella/ui/panes/show_panes.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <variant>

namespace {

using namespace orvella;

constexpr float k_width = 1600.0f;
constexpr float k_height = 1000.0f;
constexpr ui::TileRect k_area{ 0, 0, k_width, k_height };

ui::LayoutTree eight_cell_grid() {
    ui::LayoutTree tree;
    tree.root = 1;
    ui::GridTile grid;
    ui::TileId next = 2;
    for (ui::Pane pane :
         { ui::Pane::Timeline, ui::Pane::Mixer, ui::Pane::Browser, ui::Pane::Inspector,
           ui::Pane::Markers, ui::Pane::PianoRoll, ui::Pane::Rack, ui::Pane::Strip }) {
        const ui::TileId group = next++;
        const ui::TileId leaf = next++;
        tree.tiles.emplace_back(leaf, pane);
        tree.tiles.emplace_back(group, ui::TabsTile{ { leaf }, leaf });
        grid.children.emplace_back(group);
    }
    tree.tiles.emplace_back(1, std::move(grid));
    tree.next_tile_id = next;
    ui::simplify_layout(tree);
    return tree;
}

ui::LayoutTree layout_of(std::int64_t which) {
    return which == 0 ? ui::classic_layout_tree() : eight_cell_grid();
}

void stand_in(editors::Ui& ui, ui::Pane pane, ui::TileRect area) {
    ui::titled_stand_in(ui, pane, area);
}

void BM_Layout(benchmark::State& state) {
    std::unique_ptr<editors::Ui> ui(bench::dark_ui_pointing_at({ 5, 5 }));
    ui::LayoutTree tree = layout_of(state.range(0));
    for (auto _ : state)
        bench::run_frame(*ui, k_width, k_height, [&] {
            benchmark::DoNotOptimize(
                ui::show_panes(tree, k_area, [&](ui::Pane pane, ui::TileRect area) {
                    stand_in(*ui, pane, area);
                }));
        });
}
BENCHMARK(BM_Layout)->Arg(0)->Arg(1);

/** The peer: every tab group of the same placement as a child window with
    the toolkit's tab bar, the shown pane's title centred below it. */
void BM_PeerLayout(benchmark::State& state) {
    std::unique_ptr<editors::Ui> ui(bench::dark_ui_pointing_at({ 5, 5 }));
    ui::LayoutTree tree = layout_of(state.range(0));
    ui::simplify_layout(tree);
    struct Group {
        ui::TileRect rect;
        std::vector<ui::Pane> panes;
    };
    std::vector<Group> groups;
    for (const auto& [id, rect] : ui::place_tiles(tree, k_area))
        for (const auto& [tile_id, tile] : tree.tiles)
            if (tile_id == id)
                if (const auto* tabs = std::get_if<ui::TabsTile>(&tile)) {
                    Group g{ rect, {} };
                    for (ui::TileId child : tabs->children)
                        for (const auto& [leaf_id, leaf] : tree.tiles)
                            if (leaf_id == child)
                                if (const auto* pane = std::get_if<ui::Pane>(&leaf))
                                    g.panes.push_back(*pane);
                    groups.push_back(std::move(g));
                }
    for (auto _ : state)
        bench::run_frame(*ui, k_width, k_height, [&] {
            int n = 0;
            for (const Group& g : groups) {
                ImGui::SetCursorScreenPos({ g.rect.x, g.rect.y });
                ImGui::PushID(n++);
                ImGui::BeginChild("group", { g.rect.width, g.rect.height });
                if (ImGui::BeginTabBar("tabs")) {
                    for (std::size_t i = 0; i < g.panes.size(); ++i) {
                        const std::string title(ui::pane_title(g.panes[i]));
                        if (ImGui::BeginTabItem(title.c_str())) {
                            const ImVec2 size = ImGui::CalcTextSize(title.c_str());
                            ImGui::GetWindowDrawList()->AddText(
                                { g.rect.x + (g.rect.width - size.x) * 0.5f,
                                  g.rect.y + (g.rect.height - size.y) * 0.5f },
                                ImGui::GetColorU32(ImGuiCol_TextDisabled), title.c_str());
                            ImGui::EndTabItem();
                        }
                    }
                    ImGui::EndTabBar();
                }
                ImGui::EndChild();
                ImGui::PopID();
            }
        });
}
BENCHMARK(BM_PeerLayout)->Arg(0)->Arg(1);

Project hundred_tracks() {
    Project p = Project::create("Classic", 48000);
    for (int t = 0; t < 100; ++t) {
        const std::uint64_t id = p.add_track("Track " + std::to_string(t + 1));
        Track& track = *p.track_mut(id);
        for (int c = 0; c < 20; ++c) {
            Clip clip;
            clip.id = p.alloc_id();
            clip.name = "Clip " + std::to_string(c + 1);
            clip.start = static_cast<std::uint64_t>(c) * 96000;
            clip.length = 90000;
            if (c % 4 == 3)
                clip.notes = Shared<NoteList>();
            track.clips.push_back(std::move(clip));
        }
    }
    return p;
}

struct ClassicFixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ { k_width, k_height } };
    std::shared_ptr<ui::Document> document;
    ui::TabView view;
    ui::TimelineSettings settings;
    ui::FloatingNoteEditor editor;
    ui::PaneState rack;
    ui::LayoutTree tree = ui::classic_layout_tree();

    ClassicFixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        ui::DocumentEnv env = ui::DocumentEnv::system();
        env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
        document = std::make_shared<ui::Document>(
            ui::Document::create(hundred_tracks(), std::nullopt, ui::AppFolders{}, false, env));
        document->selected_tracks = { 3 };
        view.timeline = ui::TimelineView::create(document);
    }
};

ClassicFixture& classic_fixture() {
    static ClassicFixture f;
    return f;
}

/** Frames of the project's panes in `layout`, each rendered. */
void layout_frames(benchmark::State& state, const ui::LayoutTree& layout) {
    ClassicFixture& f = classic_fixture();
    if (!f.renderer->ready()) {
        state.SkipWithError(f.renderer->error().c_str());
        return;
    }
    f.tree = layout;
    ui::PaneViews views{ f.view, f.settings, f.editor, f.rack };
    const auto body = [&](editors::Ui& ui) {
        benchmark::DoNotOptimize(
            ui::show_panes(f.tree, k_area, [&](ui::Pane pane, ui::TileRect area) {
                ui::pane_ui(views, ui, pane, area);
            }));
    };
    // The first frames fit the project and settle the layout.
    for (int i = 0; i < 3; ++i)
        f.renderer->render(f.harness, body);
    for (auto _ : state)
        f.renderer->render(f.harness, body);
}

void BM_ClassicFrame(benchmark::State& state) {
    layout_frames(state, ui::classic_layout_tree());
}
BENCHMARK(BM_ClassicFrame)->Unit(benchmark::kMillisecond);

/** The saved text of a row of `count` panes, the eight kinds in turn, each
    with a share of 1. */
std::string tile_row_text(std::size_t count) {
    constexpr std::array<const char*, 8> names{ "Timeline", "Mixer",     "Browser", "Inspector",
                                                "Markers",  "PianoRoll", "Rack",    "Strip" };
    std::string children;
    std::string shares;
    std::string panes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id = std::to_string(i + 2);
        const char* comma = i == 0 ? "" : ",";
        children += comma + id;
        shares += comma + ('"' + id + "\":1.0");
        panes += ",\"" + id + "\":{\"Pane\":\"" + names[i % names.size()] + "\"}";
    }
    return "{\"id\":930655963774524433,\"root\":1,\"tiles\":{\"next_tile_id\":" +
           std::to_string(count + 2) +
           ",\"tiles\":{\"1\":{\"Container\":{\"Linear\":{\"children\":[" + children +
           "],\"dir\":\"Horizontal\",\"shares\":{\"shares\":{" + shares + "}}}}}" + panes +
           "},\"invisible\":[]},\"height\":null,\"width\":null}";
}

void BM_TileRowFrame(benchmark::State& state) {
    ui::UiPrefs prefs;
    prefs.layout = tile_row_text(10000);
    prefs.layout_version = 3;
    layout_frames(state, ui::restore_pane_layout(prefs));
}
BENCHMARK(BM_TileRowFrame)->Unit(benchmark::kMillisecond);

} // namespace
