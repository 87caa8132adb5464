// One frame with the View menu open and its "Panels" (argument 0) or
// "Layout" (argument 1) submenu open beside it, the pointer resting on that
// title. BM_ViewMenu draws the menu with `menu_view`: translated labels, the
// shortcuts looked up in the default keymap, the check marks worked out
// from the frame's state, the monitors counted once for the frame.
// BM_PeerViewMenu draws the same rows, marks, separators and submenus as
// the toolkit's own `MenuItem`s and `BeginMenu`s with their texts made
// once. Both count the monitors through the same function, once a frame,
// answered without a server (the listing itself is timed by screens_bench).
// Read ours ÷ peer per argument; the goal is at most 1.5.

#include "menu_frame.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/ui/actions/action.hpp>
#include <orvella/ui/menus/menu_bodies.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace orvella;
using A = ui::Action;

// A Ui of its own for each benchmark and argument, so each opens its own
// submenu once.
editors::Ui& menu_ui(int which) {
    static editors::Ui* made[4] = {};
    if (made[which] == nullptr)
        made[which] = &bench::fresh_menu_ui();
    ImGui::SetCurrentContext(made[which]->context());
    return *made[which];
}

std::size_t two_monitors() {
    static std::size_t n = 2;
    benchmark::DoNotOptimize(n);
    return n;
}

// The piano roll in its own window, the mixer compact, every pane but the
// rack in the layout: a few rows of each submenu ticked.
ui::ViewMenuState frame_state() {
    ui::ViewMenuState s;
    s.in_layout.fill(true);
    s.in_layout[static_cast<std::size_t>(ui::Pane::Rack)] = false;
    s.detached = { ui::Pane::PianoRoll };
    s.compact_mixer = true;
    s.transport_at_bottom = true;
    return s;
}

void BM_ViewMenu(benchmark::State& state) {
    editors::Ui& ui = menu_ui(static_cast<int>(state.range(0)));
    const ui::MenuKeys keys{ bench::default_keymap().bindings, false };
    const ui::ViewMenuState view = frame_state();
    std::vector<ui::Action> chosen;
    const auto body = [&] {
        ui::FrameMonitorCount monitors(two_monitors);
        ui::menu_view(ui, keys, chosen, view, monitors);
    };
    if (!bench::open_menu_and_submenu(ui, "View", static_cast<int>(state.range(0)), body)) {
        state.SkipWithError("the menus did not open");
        return;
    }
    for (auto _ : state)
        bench::title_frame(ui, "View", body);
    benchmark::DoNotOptimize(chosen.data());
}
BENCHMARK(BM_ViewMenu)->Arg(0)->Arg(1);

// The peer's rows: a label and its shortcut, made before the frames.
struct PeerRow {
    A action;
    std::string label;
    std::string shortcut;
};

PeerRow peer_row(A a, std::string_view text = {}) {
    return { a, std::string(editors::tr(text.empty() ? ui::action_label(a) : text)),
             ui::action_shortcut_text(bench::default_keymap(), a) };
}

bool peer_item(const PeerRow& r, bool selected = false, bool enabled = true) {
    return ImGui::MenuItem(r.label.c_str(), r.shortcut.empty() ? nullptr : r.shortcut.c_str(), selected, enabled);
}

template <typename Body>
void peer_submenu(const std::string& title, Body&& body) {
    if (!ImGui::BeginMenu(title.c_str()))
        return;
    body();
    ImGui::EndMenu();
}

bool holds(const std::vector<ui::Pane>& panes, ui::Pane p) {
    return std::find(panes.begin(), panes.end(), p) != panes.end();
}

void BM_PeerViewMenu(benchmark::State& state) {
    editors::Ui& ui = menu_ui(2 + static_cast<int>(state.range(0)));
    const ui::ViewMenuState view = frame_state();
    const auto title = [](const char* t) { return std::string(editors::tr(t)); };
    const std::string panels = title("Panels"), layout = title("Layout"), mixer = title("Mixer"),
                      transport = title("Transport"), zoom = title("Zoom"), height = title("Track height"),
                      waveforms = title("Waveforms");
    std::vector<std::pair<PeerRow, ui::Pane>> panes;
    for (A a : { A::ShowTimeline, A::ShowMixer, A::ShowPianoRoll, A::ShowRack, A::ShowStrip, A::ShowBrowser,
                 A::ShowInspector, A::ShowMarkers })
        panes.emplace_back(peer_row(a), static_cast<ui::Pane>(static_cast<int>(a) - static_cast<int>(A::ShowTimeline)));
    const std::vector<PeerRow> layouts = { peer_row(A::LayoutClassic, "Classic"),
                                           peer_row(A::LayoutStrip, "Strip at the left"),
                                           peer_row(A::LayoutUncluttered, "Uncluttered") };
    const PeerRow two_screens = peer_row(A::LayoutTwoScreens, "Mixer on the second screen");
    const PeerRow roll = peer_row(A::DetachPianoRoll), master = peer_row(A::MasterTrack),
                  full = peer_row(A::ToggleFullscreen), palette = peer_row(A::CommandPalette);
    const PeerRow own = peer_row(A::DetachMixer, "In its own window"), compact = peer_row(A::CompactMixer, "Compact"),
                  left = peer_row(A::MasterOnLeft, "Master on the left");
    const PeerRow bottom = peer_row(A::TransportAtBottom, "At the bottom"), large = peer_row(A::LargeTransport, "Large");
    const std::vector<PeerRow> zooms = { peer_row(A::ZoomIn), peer_row(A::ZoomOut), peer_row(A::ZoomToSelection),
                                         peer_row(A::ZoomToFit) };
    const std::vector<PeerRow> heights = { peer_row(A::TallerTracks), peer_row(A::ShorterTracks) };
    const std::vector<PeerRow> waves = { peer_row(A::WaveformZoomIn), peer_row(A::WaveformZoomOut),
                                         peer_row(A::WaveformZoomReset) };
    const auto items = [](const std::vector<PeerRow>& rows) {
        for (const PeerRow& r : rows)
            peer_item(r);
    };
    const auto body = [&] {
        const std::size_t monitors = two_monitors();
        peer_submenu(panels, [&] {
            for (const auto& [row, pane] : panes)
                peer_item(row, view.in_layout[static_cast<std::size_t>(pane)] || holds(view.detached, pane));
        });
        peer_submenu(layout, [&] {
            items(layouts);
            ImGui::Separator();
            peer_item(two_screens, false, monitors >= 2);
        });
        peer_item(roll, holds(view.detached, ui::Pane::PianoRoll));
        ImGui::Separator();
        peer_submenu(mixer, [&] {
            peer_item(own, holds(view.detached, ui::Pane::Mixer));
            peer_item(compact, view.compact_mixer);
            peer_item(left, view.master_left);
        });
        peer_submenu(transport, [&] {
            peer_item(bottom, view.transport_at_bottom);
            peer_item(large, view.transport_large);
        });
        peer_item(master, view.master_track);
        peer_item(full, view.fullscreen);
        ImGui::Separator();
        peer_submenu(zoom, [&] { items(zooms); });
        peer_submenu(height, [&] { items(heights); });
        peer_submenu(waveforms, [&] { items(waves); });
        ImGui::Separator();
        peer_item(palette);
    };
    if (!bench::open_menu_and_submenu(ui, "View", static_cast<int>(state.range(0)), body)) {
        state.SkipWithError("the menus did not open");
        return;
    }
    for (auto _ : state)
        bench::title_frame(ui, "View", body);
}
BENCHMARK(BM_PeerViewMenu)->Arg(0)->Arg(1);

} // namespace
