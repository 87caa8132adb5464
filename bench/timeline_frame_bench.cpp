// One whole frame of the timeline's clip area and overview strip: 100 tracks
// of 20 clips each, waveforms from the pool's peaks, a crossfade between
// every two neighbours, against the toolkit drawing the same clip bodies,
// outlines, waveform columns, crossfade lines and overview bars with its own
// calls in the same frame set-up (goal: at most 8 ms of CPU per frame).

#include "interface_frame.hpp"

#include "orvella/media/wav_writer.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/overview.hpp"
#include "orvella/ui/timeline/track_area.hpp"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

using namespace orvella;

constexpr std::uint32_t k_rate = 48000;
constexpr int k_tracks = 100;
constexpr int k_clips = 20;
constexpr std::uint64_t k_clip_frames = 2 * k_rate;     // each clip 2 s
// 96000 - 4800 = 91200 frames from one clip's start to the next.
constexpr std::uint64_t k_step = k_clip_frames - 4800;  // neighbours overlap by 0.1 s
constexpr float k_width = 1920.0f;
constexpr float k_height = 1080.0f;
// The ruler ends where this area begins and the overview strip starts where it ends. The area is
// 1680 px wide and 988 px high, room for about 25 of the 100 tracks at 40 px each.
constexpr editors::Rect k_area{ { 240.0f, 66.0f }, { k_width, k_height - 26.0f } };
constexpr editors::Rect k_ruler{ { 240.0f, 32.0f }, { k_width, 66.0f } };
constexpr editors::Rect k_strip{ { 240.0f, k_height - 26.0f }, { k_width, k_height } };
constexpr float k_row = 40.0f;

// Owns the project both benchmarks draw, along with the temporary folder that holds its sound
// file. The process id in the folder's name keeps runs going on at the same time apart.
struct Arrangement {
    Arrangement()
        : dir(std::filesystem::temp_directory_path() / ("orvella-timeline-frame-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
        std::vector<float> tone(k_clip_frames);
        // The slow sine swells about three times over the clip, so the waveform's height varies
        // along it instead of forming a solid block.
        for (std::uint64_t i = 0; i < k_clip_frames; ++i)
            tone[i] = 0.6f * static_cast<float>(std::sin(0.02 * static_cast<double>(i)) *
                                                std::sin(0.0001 * static_cast<double>(i)));
        const std::filesystem::path file = dir / "tone.wav";
        (void)media::write_wav_f32(file, media::AudioData::create({ tone }, k_rate));
        Project p = Project::create("bench", k_rate);
        // The source takes id 1 by hand, so next_id moves past it before alloc_id() numbers the
        // tracks and clips.
        p.sources[1] = Source{ FilePath(file.string()), 1, k_rate, k_clip_frames };
        p.next_id = 2;
        for (int t = 0; t < k_tracks; ++t) {
            Track track;
            track.id = p.alloc_id();
            track.name = "T" + std::to_string(t);
            track.color = k_track_palette[static_cast<std::size_t>(t) % k_track_palette.size()];
            for (int c = 0; c < k_clips; ++c)
                track.clips.push_back(Clip{ .id = p.alloc_id(), .source = 1, .name = "c",
                                            .start = static_cast<std::uint64_t>(c) * k_step, .offset = 0,
                                            .length = k_clip_frames });
            p.tracks.emplace_back(std::move(track));
        }
        p.loop_range = SampleRange{ 0, 4 * k_step };
        // p is moved from here on; the project is read back through the document.
        document = std::make_shared<ui::Document>(
            ui::Document::create(std::move(p), std::nullopt, ui::AppFolders{}, false));
        (void)ui::run_document_until_idle(*document, std::chrono::seconds(120));
        // The view's sizes are set before lay_out_rows() so that the rows are laid out for them.
        view.emplace(ui::TimelineView::create(document));
        view->track_height = k_row;
        view->clip_area_width = k_area.width();
        // The last clip ends at 19 * 91200 + 96000 = 1828800 frames, which is also 20 steps plus
        // one overlap. Over 1680 px that is about 1088.6 frames per pixel, so all 20 clips fit the
        // width exactly, each about 88 px wide.
        view->samples_per_pixel = static_cast<double>(k_clips * k_step + 4800) / k_area.width();
        ui::lay_out_rows(*view, document->project());
    }
    // The view was made from the document and the document's source file lies in the folder, so
    // they are released in that order before the folder goes. Members would otherwise outlive this
    // body. A failed removal is ignored.
    ~Arrangement() {
        view.reset();
        document.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Puts sample 0 at the area's left edge, with no scroll offset. The second clip starts at
    // frame 91200, about 83.8 px in, so at x = 323.8.
    float x_of(std::uint64_t t) const {
        return k_area.min.x + static_cast<float>(static_cast<double>(t) / view->samples_per_pixel);
    }

    std::filesystem::path dir;
    std::shared_ptr<ui::Document> document;
    std::optional<ui::TimelineView> view;
};

// Built on the first call and shared until the process ends, so the costly set-up happens once and
// both benchmarks draw the same clips.
Arrangement& arrangement() {
    static Arrangement a;
    return a;
}

/** The last frame's vertices, to tell apart the cost of what is drawn from
    the cost of how much. */
void vertex_count(benchmark::State& state) {
    // Dear ImGui keeps this data only until the next frame begins, so it is read right after the
    // timed loop.
    const ImDrawData* data = ImGui::GetDrawData();
    state.counters["vertices"] = data != nullptr ? data->TotalVtxCount : 0;
}

void BM_TimelineFrame(benchmark::State& state) {
    Arrangement& a = arrangement();
    // Static because the library may call this function several times while it settles the number
    // of iterations. The point lies outside the picture, so nothing is drawn as hovered.
    static editors::Ui* ui = bench::dark_ui_pointing_at({ -100, -100 });
    const Project& project = a.document->project();
    for (auto _ : state) {
        bench::run_frame(*ui, k_width, k_height, [&] {
            // Made anew each frame around the current window's draw list. Its clip covers the
            // whole picture because the overview strip lies outside k_area.
            editors::Painter painter(ImGui::GetWindowDrawList(), &ui->fonts(), { { 0, 0 }, { k_width, k_height } });
            ui::paint_track_area(*a.view, painter, *a.document, project, { k_area, k_ruler, 48000, std::nullopt },
                                 ui->style().visuals);
            // The overview's geometry is worked out inside the loop, so its cost counts towards
            // the frame.
            ui::paint_overview(painter, ui::overview_geometry(*a.view, k_strip, project.end()), *a.view, project,
                               48000, ui::overview_colors(std::nullopt, true), false);
        });
    }
    vertex_count(state);
}

/** The toolkit's own calls for the same picture: per visible clip a body, an
    outline and one line per waveform column; per overlap a band and two
    polylines; per row its background; per clip a bar in the overview. */
void BM_PeerToolkitCalls(benchmark::State& state) {
    Arrangement& a = arrangement();
    static editors::Ui* ui = bench::dark_ui_pointing_at({ -100, -100 });
    const Project& project = a.document->project();
    for (auto _ : state) {
        bench::run_frame(*ui, k_width, k_height, [&] {
            ImDrawList* list = ImGui::GetWindowDrawList();
            list->PushClipRect({ k_area.min.x, k_area.min.y }, { k_area.max.x, k_area.max.y }, true);
            for (std::size_t i = 0; i < a.view->rows.size(); ++i) {
                const float top = k_area.min.y + a.view->row_tops[i];
                // Stopping at the first row below the area relies on row_tops rising. With tops 40
                // px apart from 0, row 24 at y = 1026 is drawn and row 25 at 1066 ends the loop.
                if (top > k_area.max.y)
                    break;
                const float bottom = top + k_row;
                list->AddRectFilled({ k_area.min.x, top }, { k_area.max.x, bottom }, IM_COL32(30, 33, 38, 255));
                const Track& track = project.tracks[a.view->rows[i].track_index].get();
                for (const Clip& clip : track.clips) {
                    const float x0 = a.x_of(clip.start);
                    const float x1 = a.x_of(clip.start + clip.length);
                    list->AddRectFilled({ x0, top + 2 }, { x1, bottom - 2 }, IM_COL32(80, 120, 160, 255), 5.0f);
                    list->AddRect({ x0, top + 2 }, { x1, bottom - 2 }, IM_COL32(40, 60, 80, 255), 5.0f);
                    const float mid = (top + bottom) / 2.0f;
                    // About 89 lines for each clip. Their heights come from a sine and not from
                    // the sound's peaks, so the peer pays for drawing but not for looking up
                    // peaks. At 12 px either way they stay inside the 36 px body.
                    for (float x = x0; x < x1; x += 1.0f) {
                        const float h = 12.0f * std::abs(std::sin((x - x0) * 0.05f));
                        list->AddLine({ x, mid - h }, { x, mid + h }, IM_COL32(160, 220, 255, 255));
                    }
                }
                // Starts at 1 because each clip is paired with the one before it. The overlap runs
                // from this clip's start to the previous clip's end, about 4.4 px.
                for (std::size_t c = 1; c < track.clips.size(); ++c) {
                    const float x0 = a.x_of(track.clips[c].start);
                    const float x1 = a.x_of(track.clips[c - 1].start + k_clip_frames);
                    list->AddRectFilled({ x0, top + 2 }, { x1, bottom - 2 }, IM_COL32(0, 0, 0, 50));
                    ImVec2 out[33];
                    ImVec2 in[33];
                    for (int k = 0; k < 33; ++k) {
                        // f goes from 0 to exactly 1, so both lines span the body's full height,
                        // one falling and one rising. The points lie on a straight line, yet each
                        // polyline still costs 32 segments.
                        const float f = static_cast<float>(k) / 32.0f;
                        out[k] = { x0 + f * (x1 - x0), top + 2 + f * (k_row - 4) };
                        in[k] = { x0 + f * (x1 - x0), bottom - 2 - f * (k_row - 4) };
                    }
                    list->AddPolyline(out, 33, IM_COL32(240, 170, 90, 255), 0, 1.5f);
                    list->AddPolyline(in, 33, IM_COL32(120, 200, 240, 255), 0, 1.5f);
                }
            }
            // The strip lies below k_area, so it would be cut away if this clip were still in
            // force.
            list->PopClipRect();
            list->AddRectFilled({ k_strip.min.x, k_strip.min.y }, { k_strip.max.x, k_strip.max.y },
                                IM_COL32(20, 22, 26, 255));
            // The extra 5% leaves room at the right: the last clip ends 1600 px into the 1680 px
            // strip.
            const double total = static_cast<double>(project.end()) * 1.05;
            const float bar = 1.0f;
            for (std::size_t i = 0; i < project.tracks.size(); ++i) {
                // All 100 tracks get bars here, not just the visible rows. At 0.2 px apart the 1
                // px bars overlap, and the last one ends 23.8 px down the 26 px strip.
                const float y = k_strip.min.y + 3.0f + static_cast<float>(i) * 0.2f;
                for (const Clip& clip : project.tracks[i]->clips) {
                    const float x0 = k_strip.min.x + static_cast<float>(clip.start / total * k_strip.width());
                    const float x1 = k_strip.min.x +
                                     static_cast<float>((clip.start + clip.length) / total * k_strip.width());
                    list->AddRectFilled({ x0, y }, { x1, y + bar }, IM_COL32(120, 150, 200, 217));
                }
            }
        });
    }
    vertex_count(state);
}

// Whichever benchmark runs first builds the arrangement, before its timed loop starts.
BENCHMARK(BM_TimelineFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerToolkitCalls)->Unit(benchmark::kMillisecond);

} // namespace
