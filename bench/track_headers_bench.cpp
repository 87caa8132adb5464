// The track header column of a 1,000-track project (two automation lanes and
// three takes on every track, none shown), 300 × 1080 points, one frame each:
// scrolled to the top and to the middle. Each frame is rendered with Mesa's
// software OpenGL on a private X server and read back. The peer draws the
// same shapes for the same visible rows (gradient, strip, separator, name,
// icon, switches, meter, line-2 label) with the toolkit's own draw-list
// calls through the same renderer. Read ours ÷ peer; the goal is at most
// 8 ms CPU a frame for ours, top and middle alike.

#include "header_column.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>

namespace {

using namespace orvella;

Project thousand_tracks() {
    Project p = Project::create("Headers", 48000);
    p.next_id = 1;
    for (int t = 0; t < 1000; ++t) {
        Track track;
        track.id = p.alloc_id();
        track.name = "Track " + std::to_string(t + 1) + (t % 7 == 0 ? " with a rather long name to cut" : "");
        track.color = k_track_palette[static_cast<std::size_t>(t) % k_track_palette.size()];
        track.kind = t % 50 == 0 ? TrackKind::Bus : TrackKind::Audio;
        track.stereo = t % 2 == 0;
        track.input = static_cast<std::uint16_t>(t % 8);
        track.mute = t % 5 == 0;
        track.armed = t % 9 == 0;
        for (auto target : { AutomationTarget::gain(), AutomationTarget::pan() }) {
            AutomationLane lane{ .target = target };
            lane.points.push_back({ .time = 0, .value = 0.5f });
            track.automation.push_back(std::move(lane));
        }
        for (int take = 0; take < 3; ++take)
            track.takes.push_back(Playlist{ "Take " + std::to_string(take + 1), {} });
        p.tracks.emplace_back(std::move(track));
    }
    return p;
}

struct Fixture : bench::HeaderColumn {
    std::unique_ptr<editors::testing::PixelRenderer> renderer = std::make_unique<editors::testing::PixelRenderer>();

    Fixture() : HeaderColumn(thousand_tracks()) {
        for (std::uint64_t id = 1; id <= 1000; ++id) {
            ui::MeterReading& meter = document->track_meters[id];
            meter.level_db = { -12.0f - static_cast<float>(id % 30), -14.0f };
            meter.peak_db = { -6.0f, -3.0f };
            meter.clip = id % 11 == 0;
        }
        document->selected_tracks = { 3, 4, 501, 502 };
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void scroll_to(Fixture& f, bool middle) { f.view.scroll_y = middle ? f.view.content_height / 2.0f : 0.0f; }

void BM_HeaderColumn(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.renderer->ready()) {
        state.SkipWithError(f.renderer->error().c_str());
        return;
    }
    scroll_to(f, state.range(0) != 0);
    const auto body = [&](editors::Ui& ui) { f.draw(ui); };
    for (auto _ : state)
        f.renderer->render(f.harness, body);
}

/** The peer: the same shapes of the same visible rows, drawn straight. */
void peer_rows(const Fixture& f) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImU32 panel = IM_COL32(30, 33, 38, 255);
    const ImU32 panel_top = IM_COL32(37, 40, 45, 255);
    const ImU32 weak = IM_COL32(134, 142, 156, 255);
    const ImU32 text = IM_COL32(222, 226, 233, 255);
    list->AddRectFilled(bench::k_header_column.min, bench::k_header_column.max, panel);
    const float right = bench::k_header_column.max.x;
    for (std::size_t i = 0; i < f.view.rows.size(); ++i) {
        const float top = f.view.row_tops[i] - f.view.scroll_y;
        const float h = f.view.row_heights[i];
        if (top > bench::k_header_height || top + h < 0.0f)
            continue;
        const Track& t = *f.frame_project.tracks[f.view.rows[i].track_index];
        const float bottom = top + h;
        const ImU32 color = IM_COL32(t.color.r, t.color.g, t.color.b, 255);
        list->AddRectFilledMultiColor({ 0, top }, { right, bottom }, panel_top, panel_top, panel, panel);
        list->AddRectFilled({ 1, top + 3 }, { 5, bottom - 3 }, color, 2.0f);
        list->AddLine({ 0, bottom - 0.5f }, { right, bottom - 0.5f }, IM_COL32(0, 0, 0, 120));
        const float y1 = top + 24.0f;
        list->AddRect({ 11, y1 - 9 }, { 29, y1 + 9 }, color, 3.0f);
        list->AddText({ 17, y1 - 6 }, color, "A");
        list->AddText({ 36, y1 - 7 }, text, t.name.c_str());
        for (const float cx : { right - 77.0f, right - 53.0f, right - 29.0f }) {
            list->AddRect({ cx - 11, y1 - 9 }, { cx + 11, y1 + 9 }, weak, 4.0f);
            list->AddText({ cx - 4, y1 - 6 }, weak, "M");
            list->AddRect({ cx - 11, y1 + 15 }, { cx + 11, y1 + 33 }, weak, 4.0f);
            list->AddText({ cx - 4, y1 + 18 }, weak, "+");
        }
        list->AddText({ 36, y1 + 17 }, weak, "In 1-2 \xe2\x96\xbe");
        list->AddRectFilled({ right - 10, top + 4 }, { right - 3, top + 7 }, IM_COL32(20, 22, 26, 255), 1.0f);
        for (const float x : { right - 10.0f, right - 6.5f }) {
            list->AddRectFilled({ x, top + 8 }, { x + 3, bottom - 4 }, IM_COL32(20, 22, 26, 255), 1.0f);
            list->AddRectFilledMultiColor({ x, top + 30 }, { x + 3, bottom - 4 }, IM_COL32(200, 210, 80, 255),
                                          IM_COL32(200, 210, 80, 255), IM_COL32(40, 150, 90, 255),
                                          IM_COL32(40, 150, 90, 255));
            list->AddLine({ x, top + 20 }, { x + 3, top + 20 }, IM_COL32(236, 200, 70, 255));
        }
    }
}

void BM_ImGuiPeer(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.renderer->ready()) {
        state.SkipWithError(f.renderer->error().c_str());
        return;
    }
    scroll_to(f, state.range(0) != 0);
    const auto body = [&](editors::Ui&) { peer_rows(f); };
    for (auto _ : state)
        f.renderer->render(f.harness, body);
}

} // namespace

BENCHMARK(BM_HeaderColumn)->Arg(0)->Arg(1)->ArgName("middle")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImGuiPeer)->Arg(0)->Arg(1)->ArgName("middle")->Unit(benchmark::kMillisecond);
