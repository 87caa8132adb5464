// One frame with the Track menu and its Add submenu open, the pointer
// resting on "Add": BM_TrackMenu draws the menu with the window's menu rows
// (translated labels, the first binding's shortcut looked up in the default
// keymap, painted texts), BM_PeerTrackMenu the same rows, separators,
// caption and submenus as the toolkit's own `MenuItem`s and `BeginMenu`s
// with their texts made once. Both open from the same bare menu-bar title.
// Read ours ÷ peer; the goal is at most 1.5.

#include "menu_frame.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/ui/actions/action.hpp>
#include <orvella/ui/menus/menu_bar.hpp>
#include <orvella/ui/prefs/keymap.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace orvella;
using A = ui::Action;

using bench::fresh_menu_ui;

const ui::Keymap& keymap() { return bench::default_keymap(); }

template <typename Body>
void title_frame(editors::Ui& ui, Body&& body) {
    bench::title_frame(ui, "Track", body);
}

// The menu opened, its first row ("Add") opened beside it.
template <typename Body>
bool open_menu_and_submenu(editors::Ui& ui, Body&& body) {
    return bench::open_menu_and_submenu(ui, "Track", 0, body);
}

void BM_TrackMenu(benchmark::State& state) {
    static editors::Ui& ui = fresh_menu_ui();
    const ui::MenuKeys keys{ keymap().bindings, false };
    std::vector<ui::Action> chosen;
    const auto body = [&] { ui::menu_track(ui, keys, chosen); };
    if (!open_menu_and_submenu(ui, body)) {
        state.SkipWithError("the menus did not open");
        return;
    }
    for (auto _ : state)
        title_frame(ui, body);
    benchmark::DoNotOptimize(chosen.data());
}
BENCHMARK(BM_TrackMenu);

// The peer's rows: a label and its shortcut, made before the frames.
struct PeerRow {
    std::string label;
    std::string shortcut;
};

PeerRow peer_row(A a) {
    return { std::string(editors::tr(ui::action_label(a))), ui::action_shortcut_text(keymap(), a) };
}

std::vector<PeerRow> peer_rows(std::initializer_list<A> actions) {
    std::vector<PeerRow> out;
    for (A a : actions)
        out.push_back(peer_row(a));
    return out;
}

void peer_items(const std::vector<PeerRow>& rows) {
    for (const PeerRow& r : rows)
        ImGui::MenuItem(r.label.c_str(), r.shortcut.empty() ? nullptr : r.shortcut.c_str());
}

void peer_submenu(const char* title, const std::vector<PeerRow>& rows) {
    if (!ImGui::BeginMenu(title))
        return;
    peer_items(rows);
    ImGui::EndMenu();
}

void BM_PeerTrackMenu(benchmark::State& state) {
    static editors::Ui& ui = fresh_menu_ui();
    const auto add = peer_rows({ A::AddTrack, A::AddStereoTrack, A::AddInstrumentTrack, A::AddDrumTrack, A::AddBus, A::AddVca });
    const auto add_many = peer_rows({ A::AddTracks });
    const auto first = peer_rows({ A::DuplicateTracks, A::DeleteTracks, A::RouteToNewBus, A::GroupTracks });
    const auto express = peer_rows({ A::CleanUpTracks, A::BringOutTracks, A::PrepareTracks, A::RemovePreparation });
    const auto switches = peer_rows({ A::MuteTracks, A::SoloTracks, A::ArmTracks });
    const auto move = peer_rows({ A::MoveTrackUp, A::MoveTrackDown, A::SelectPreviousTrack, A::SelectNextTrack });
    const auto playlists = peer_rows({ A::NewPlaylist, A::NextPlaylist });
    const auto groups = peer_rows({ A::ToggleGroups });
    const auto body = [&] {
        if (ImGui::BeginMenu("Add")) {
            peer_items(add);
            ImGui::Separator();
            peer_items(add_many);
            ImGui::EndMenu();
        }
        ImGui::Separator();
        ImGui::TextDisabled("Selected tracks");
        peer_items(first);
        peer_submenu("Express Mix", express);
        peer_items(switches);
        peer_submenu("Move and select", move);
        peer_submenu("Playlists", playlists);
        ImGui::Separator();
        peer_items(groups);
    };
    if (!open_menu_and_submenu(ui, body)) {
        state.SkipWithError("the menus did not open");
        return;
    }
    for (auto _ : state)
        title_frame(ui, body);
}
BENCHMARK(BM_PeerTrackMenu);

} // namespace
