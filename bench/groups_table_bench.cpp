// The mixer's groups table: 100 groups of 10 members each (1,000 tracks),
// every group row drawn in one frame of the headless interface harness.
// The peer draws the same cells (colour dot, name field, eleven checkboxes,
// members text, three small buttons) with the toolkit's own table and
// widgets, without the project reads and undo checks. Read ours ÷ peer; the
// goal is at most 1.5.

#include "quiet_engine.hpp"

#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/mixer/groups_panel.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace orvella;

constexpr int k_groups = 100;
constexpr int k_members = 10;

Project grouped_tracks() {
    Project p = Project::create("Groups", 48000);
    for (int g = 0; g < k_groups; ++g) {
        TrackGroup group;
        group.name = "Group " + std::to_string(g + 1);
        // The red value wraps at 256: group 7 gives 259, stored as 3. As 37 is odd, the 100 groups
        // still get 100 different reds.
        group.color = { static_cast<std::uint8_t>(g * 37), 120, 200 };
        group.active = true;
        group.gain = group.mute = group.solo = true;
        // Numbers run on across groups: g = 2, m = 3 gives "Track 24". Each track is added here
        // once, so it belongs to one group only.
        for (int m = 0; m < k_members; ++m)
            group.tracks.push_back(p.add_track("Track " + std::to_string(g * k_members + m + 1)));
        p.groups.push_back(std::move(group));
    }
    return p;
}

// Built once and shared by both benchmarks, so the panel and the peer draw the same groups.
struct Fixture {
    // 4200 points of height come to 42 a group, less what the heading takes. ImGui skips much of
    // the work for items outside the clip rectangle, so more groups or taller rows need a taller
    // frame.
    editors::testing::Harness harness{ { 1100, 4200 } };
    std::shared_ptr<ui::Document> document;
    std::vector<std::string> members;

    Fixture() {
        ui::DocumentEnv env = ui::DocumentEnv::system();
        // Set before the document is created, since `create` receives this environment.
        env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
        document = std::make_shared<ui::Document>(
            ui::Document::create(grouped_tracks(), std::nullopt, ui::AppFolders{}, false, env));
        // One text per group, in group order: the peer reads `members[i]` beside `groups[i]`, so
        // the groups must not change afterwards.
        for (const TrackGroup& g : document->project().groups)
            members.push_back(ui::group_members_text(document->project(), g.tracks).text);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_GroupsPanel(benchmark::State& state) {
    // The first call builds the project and the document, ahead of the loop and so outside the
    // measured time.
    Fixture& f = fixture();
    const auto body = [&](editors::Ui& ui) { ui::groups_panel(ui, *f.document); };
    for (auto _ : state)
        benchmark::DoNotOptimize(f.harness.frame(body));
}

/** The peer: the same cells through the toolkit's table and widgets. */
void peer_table(const Fixture& f) {
    ImGui::Dummy({ 760, 0 });
    ImGui::Button("Group selected tracks");
    ImGui::SameLine();
    ImGui::TextUnformatted("0 track(s) selected");
    // Pushed before the table begins and popped after the `if`, so the style stack balances even
    // when `BeginTable` returns false.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, { 6.0f, 6.0f });
    // 15 columns: dot, name, eleven checkboxes, members and buttons.
    if (ImGui::BeginTable("peer", 15, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
        static constexpr std::array<const char*, 15> titles{ "", "Name", "On", "Level", "Pan", "Sends", "Mute",
                                                             "Solo", "Arm", "FX", "Auto", "\xC3\x98", "Edit",
                                                             "Members", "" };
        for (const char* title : titles) {
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(title);
        }
        const auto& groups = f.document->project().groups;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const TrackGroup& g = groups[i];
            // The row's index keeps "##name", "##link" and the button labels apart between rows,
            // where they repeat.
            ImGui::PushID(static_cast<int>(i));
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            // Read before the `Dummy`, which moves the cursor on. The circle's centre at +6, +6
            // with radius 6 fills the 12-point square.
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImGui::Dummy({ 12, 12 });
            ImGui::GetWindowDrawList()->AddCircleFilled({ at.x + 6, at.y + 6 }, 6.0f,
                                                        IM_COL32(g.color.r, g.color.g, g.color.b, 255));
            ImGui::TableNextColumn();
            // A fresh copy each frame, cut to 63 characters and a terminator; typed text never
            // reaches the project.
            char name[64];
            std::snprintf(name, sizeof name, "%s", g.name.c_str());
            ImGui::SetNextItemWidth(90);
            ImGui::InputText("##name", name, sizeof name);
            // Copies in the order of the titles: `links[k]` stands under `titles[k + 2]`, so
            // `links[0]` is "On". A click changes only the copy.
            bool links[11] = { g.active, g.gain, g.pan, g.sends, g.mute, g.solo, g.arm, g.fx, g.automation,
                               g.polarity, g.edit };
            for (int k = 0; k < 11; ++k) {
                ImGui::TableNextColumn();
                ImGui::PushID(k);
                ImGui::Checkbox("##link", &links[k]);
                ImGui::PopID();
            }
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(f.members[i].c_str());
            ImGui::TableNextColumn();
            ImGui::SmallButton("Select");
            ImGui::SameLine();
            ImGui::SmallButton("Add selected");
            ImGui::SameLine();
            ImGui::SmallButton("Delete");
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

void BM_ImGuiPeer(benchmark::State& state) {
    Fixture& f = fixture();
    const auto body = [&](editors::Ui&) { peer_table(f); };
    for (auto _ : state)
        benchmark::DoNotOptimize(f.harness.frame(body));
}

} // namespace

// Both report milliseconds, so the two times divide directly.
BENCHMARK(BM_GroupsPanel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImGuiPeer)->Unit(benchmark::kMillisecond);
