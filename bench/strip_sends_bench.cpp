// The sends areas of 64 mixer strips with 8 sends each (half of them
// pre-fader, every fourth muted, one level automated per strip), all drawn
// in one frame of the headless interface harness. The goal is at most 2 ms
// of CPU per frame. The peer draws the same rows with the toolkit's own
// selectables and texts, without the project reads: read ours ÷ peer.

#include "quiet_engine.hpp"

#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/mixer/strip_sends.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvella;

constexpr int k_strips = 64;
constexpr int k_sends = 8;
// This comes to 160 units of height, 20 for each of eight sends. The 8 is written out, so a change
// to k_sends does not carry over to it.
constexpr float k_area = 8 * 20.0f;

// One project and one harness serve both benchmarks, so they draw the same tracks at the same
// frame size. The frame is 6400 wide, 100 for each strip.
struct Fixture {
    editors::testing::Harness harness{ { 64 * 100, 400 } };
    std::shared_ptr<ui::Document> document;
    ui::PaneState view;
    std::vector<std::uint64_t> strips;
    std::vector<std::uint64_t> buses;

    Fixture() {
        Project p = Project::create("Sends", 48000);
        // The buses come first because each send below needs the id of an existing bus as its
        // target.
        for (int b = 0; b < k_sends; ++b) {
            buses.push_back(p.add_track("Bus " + std::to_string(b + 1)));
            p.track_mut(buses.back())->kind = TrackKind::Bus;
        }
        for (int s = 0; s < k_strips; ++s) {
            const std::uint64_t id = p.add_track("Track " + std::to_string(s + 1));
            strips.push_back(id);
            for (int b = 0; b < k_sends; ++b) {
                p.add_send(id, buses[b]);
                // The send just added is taken to be the last in the list. With b = 3 it gets -9
                // dB, post-fader and muted; with b = 4, -12 dB, pre-fader and audible.
                TrackSend& send = p.track_mut(id)->sends.back();
                send.gain_db = -3.0f * static_cast<float>(b);
                send.pre_fader = b % 2 == 0;
                send.mute = b % 4 == 3;
            }
            // The first send's level rises from -12 dB at frame 0 to 0 dB at frame 2,880,000, one
            // minute in at 48 kHz.
            p.track_mut(id)->automation_lane_or_add(AutomationTarget::send(buses[0])).points = {
                { 0, -12.0f }, { 48000 * 60, 0.0f }
            };
        }
        ui::DocumentEnv env = ui::DocumentEnv::system();
        // The replacement must be in place before the document is created from this environment.
        env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
        document = std::make_shared<ui::Document>(
            ui::Document::create(std::move(p), std::nullopt, ui::AppFolders{}, false, env));
        view = ui::mixer_windows(document);
    }
};

Fixture& fixture() {
    // Built on the first call and kept until exit, so later runs reuse the document and its view
    // state, and setup stays outside the timed loops.
    static Fixture f;
    return f;
}

void BM_StripSends(benchmark::State& state) {
    Fixture& f = fixture();
    const auto body = [&](editors::Ui& ui) {
        for (const std::uint64_t id : f.strips) {
            // Every child window is named "strip"; the track id on the ID stack keeps them apart.
            ImGui::PushID(static_cast<int>(id));
            ImGui::BeginGroup();
            ImGui::PushItemWidth(96.0f);
            ImGui::BeginChild("strip", { 96.0f, k_area + 8.0f });
            ui::strip_sends_scroll(f.view, ui, *f.document, f.document->project(), *f.document->project().track(id),
                                   k_area);
            // ImGui requires EndChild whatever BeginChild returned, so the result is not tested.
            ImGui::EndChild();
            ImGui::PopItemWidth();
            ImGui::EndGroup();
            ImGui::PopID();
            ImGui::SameLine();
        }
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(f.harness.frame(body));
}

/** The peer: the toolkit's selectables with the name and level texts. */
void BM_ImGuiPeer(benchmark::State& state) {
    Fixture& f = fixture();
    const auto body = [&](editors::Ui&) {
        for (const std::uint64_t id : f.strips) {
            ImGui::PushID(static_cast<int>(id));
            ImGui::BeginChild("strip", { 96.0f, k_area + 8.0f });
            for (const TrackSend& send : f.document->project().track(id)->sends) {
                // The "##row" label repeats within a strip. The target tells the rows apart, since
                // each send of a strip goes to a different bus.
                ImGui::PushID(static_cast<int>(send.target));
                char level[16];
                std::snprintf(level, sizeof level, "%.1f", static_cast<double>(send.gain_db));
                ImGui::Selectable("##row", false, 0, { 92.0f, 18.0f });
                // Moves back onto the selectable's line, so the name and level lie over the row
                // instead of below it.
                ImGui::SameLine(7.0f);
                ImGui::TextUnformatted(f.document->project().track(send.target)->name.c_str());
                ImGui::SameLine(60.0f);
                ImGui::TextUnformatted(level);
                ImGui::PopID();
            }
            ImGui::EndChild();
            ImGui::PopID();
            ImGui::SameLine();
        }
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(f.harness.frame(body));
}

} // namespace

BENCHMARK(BM_StripSends)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImGuiPeer)->Unit(benchmark::kMillisecond);
