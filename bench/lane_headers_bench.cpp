// The track header column of 100 tracks that each show 4 automation lanes
// and 3 take lanes, 300 × 1080 points, one frame scrolled to the middle,
// rendered with Mesa's software OpenGL on a private X server and read back.
// The peer: the toolkit drawing the same frame's shapes and texts handed
// ready-made (recorded once from ours, then drawn straight with the draw
// list's own calls) through the same renderer. Read ours ÷ peer; the goal is
// at most 2.

#include "header_column.hpp"
#include "rendered_frame.hpp"

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>

namespace {

using namespace orvella;

// Each track takes four ids from the project, one for itself and one for the clip of each take, so
// clips and tracks never share an id.
Project hundred_tracks() {
    Project p = Project::create("Lanes", 48000);
    p.next_id = 1;
    for (int t = 0; t < 100; ++t) {
        Track track;
        track.id = p.alloc_id();
        track.name = "Track " + std::to_string(t + 1);
        // The index wraps around the palette, so a hundred tracks can be coloured from fewer
        // entries.
        track.color = k_track_palette[static_cast<std::size_t>(t) % k_track_palette.size()];
        track.show_automation = true;
        track.show_takes = true;
        // The order matters: the fixture names the lanes by their index, so gain must stay first,
        // then pan, mute and send.
        for (auto target : { AutomationTarget::gain(), AutomationTarget::pan(), AutomationTarget::mute(),
                             AutomationTarget::send(1) }) {
            AutomationLane lane{ .target = target };
            lane.points.push_back({ .time = 0, .value = 0.5f });
            track.automation.push_back(std::move(lane));
        }
        for (std::uint32_t take = 1; take <= 3; ++take) {
            Clip clip;
            clip.id = p.alloc_id();
            clip.length = 48000;
            // Take 1 starts at 48000, take 2 at 96000 and take 3 at 144000. With a length of 48000
            // each clip ends where the next begins, though each sits in a playlist of its own.
            clip.start = 48000 * take;
            clip.take = TakeInfo{ take, std::nullopt, static_cast<std::uint8_t>(take % 4), take == 2 ? 3u : 0u, {} };
            track.takes.push_back(Playlist{ "Take " + std::to_string(take), { clip } });
        }
        p.tracks.emplace_back(std::move(track));
    }
    return p;
}

/** The recorded frame drawn straight with the draw list's calls. */
void draw_shapes(const editors::PaintRecording& shapes, const editors::FontTable& fonts) {
    // The list belongs to the current window, so this must run between that window's Begin and
    // End.
    ImDrawList* list = ImGui::GetWindowDrawList();
    const auto col = [](editors::Rgba c) { return IM_COL32(c.r, c.g, c.b, c.a); };
    for (const editors::Shape& s : shapes) {
        switch (s.kind) {
        case editors::Shape::Kind::Rect:
            // A fully transparent fill and a stroke of no width are skipped, so neither adds a
            // draw call for something invisible.
            if (s.fill.a != 0)
                list->AddRectFilled(s.rect.min, s.rect.max, col(s.fill), s.rounding);
            if (s.stroke.width > 0.0f)
                list->AddRect(s.rect.min, s.rect.max, col(s.stroke.color), s.rounding, 0, s.stroke.width);
            break;
        case editors::Shape::Kind::Circle:
            // For a circle the recording carries the radius in the rounding field and the centre
            // as the middle of the rectangle.
            list->AddCircleFilled(s.rect.center(), s.rounding, col(s.fill));
            break;
        case editors::Shape::Kind::Line:
        case editors::Shape::Kind::Path:
            // Starting at 1 joins each point to the one before: four points give three lines, and
            // an empty or single-point shape draws nothing.
            for (std::size_t i = 1; i < s.points.size(); ++i)
                list->AddLine(s.points[i - 1], s.points[i], col(s.stroke.color), s.stroke.width);
            break;
        case editors::Shape::Kind::Mesh:
            // Three indices make one triangle, filled in its first vertex's colour. Testing i + 2
            // rather than subtracting from the unsigned size keeps an empty mesh out of the loop
            // and drops an incomplete last triangle: 7 indices draw two.
            for (std::size_t i = 0; i + 2 < s.mesh.indices.size(); i += 3)
                list->AddTriangleFilled(s.mesh.vertices[s.mesh.indices[i]].pos, s.mesh.vertices[s.mesh.indices[i + 1]].pos,
                                        s.mesh.vertices[s.mesh.indices[i + 2]].pos,
                                        col(s.mesh.vertices[s.mesh.indices[i]].color));
            break;
        case editors::Shape::Kind::Text:
            list->AddText(fonts.find(s.font), s.font.size, s.rect.min, col(s.fill), s.text.c_str());
            break;
        }
    }
}

// The base is constructed first, so the document, the view and its laid-out rows exist before this
// constructor scrolls, labels and records.
struct Fixture : bench::HeaderColumn {
    editors::PaintRecording recorded;

    Fixture() : HeaderColumn(hundred_tracks()) {
        view.scroll_y = view.content_height / 2.0f;
        for (const auto& t : frame_project.tracks)
            for (std::size_t i = 0; i < t->automation.size(); ++i) {
                // Labels are keyed by track id and lane index and written here by hand. The value
                // texts are fixed strings, not derived from the 0.5 stored in each lane's point.
                ui::AutomationTargetInfo& info = view.lane_labels[{ t->id, i }];
                info.name = i == 0 ? "Volume" : i == 1 ? "Pan" : i == 2 ? "Mute" : "Send → Bus";
                info.value_text = i == 0 ? "-6.0 dB" : "0.5";
            }
        // Recording comes last, since it captures the column as it stands: recorded before the
        // scroll or the labels, the peer would replay a different frame from the one ours draws.
        recorded = harness.record([&](editors::Ui& ui) { draw(ui); });
    }
};

// Built once, on first use, and shared by both benchmarks, so the peer's shapes come from the very
// view that ours draws.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_LaneHeaderColumn(benchmark::State& state) {
    Fixture& f = fixture();
    editors::testing::PixelRenderer& renderer = bench::pixel_renderer();
    // Leaves before any frame is timed when the renderer is reported missing.
    if (bench::renderer_missing(state, renderer))
        return;
    const auto body = [&](editors::Ui& ui) { f.draw(ui); };
    bench::time_renders(state, renderer, f.harness, body, 3);
}
BENCHMARK(BM_LaneHeaderColumn)->Unit(benchmark::kMillisecond);

void BM_ReadyMadeShapes(benchmark::State& state) {
    Fixture& f = fixture();
    editors::testing::PixelRenderer& renderer = bench::pixel_renderer();
    if (bench::renderer_missing(state, renderer))
        return;
    // Replays the stored shapes without touching the view or the project; only the fonts are
    // looked up, in the Ui of the frame being drawn.
    const auto body = [&](editors::Ui& ui) { draw_shapes(f.recorded, ui.fonts()); };
    bench::time_renders(state, renderer, f.harness, body, 3);
}
BENCHMARK(BM_ReadyMadeShapes)->Unit(benchmark::kMillisecond);

} // namespace
