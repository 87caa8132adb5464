// One frame of the large automation editor, 1920 × 1080 and rendered on the
// test renderer (llvmpipe under its own X server): 16 selected tracks, each
// with 20 waveform clips of one loaded file and a volume curve of 5,000
// points. Beside it, the toolkit drawing the same polylines it is handed
// ready-made (every visible row's curve sampled every 2 px and one line per
// waveform column), and the editor's frame built without rendering it.
// Goal: at most 8 ms of CPU a frame.

#include "quiet_engine.hpp"
#include "rendered_frame.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/media/wav_writer.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/timeline/automation/automation_editor.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace orvella;

// Measures the editor's frame three ways over a single EditorFixture, which is built on first use
// and kept for the rest of the run. The fixture writes a sound file, builds a project whose clips
// all point to it, loads both into a document and opens the automation editor on its selected
// tracks. The benchmarks hand a frame body to the fixture's harness, either through
// bench::time_renders or directly, so view state carries over from one to the next. The peer
// benchmark prepares its polylines before timing starts, so its body does nothing but draw.
constexpr float k_width = 1920.0f;
constexpr float k_height = 1080.0f;
constexpr int k_tracks = 16;
constexpr int k_clips = 20;
constexpr int k_points = 5000;
// At 48 kHz a clip of 90,000 samples lasts 1.875 s, which leaves a gap of 6,000 samples before the
// next one starts.
constexpr std::uint64_t k_clip_step = 96000; // 2 s apart
constexpr std::uint64_t k_clip_length = 90000;

// The slow sine shapes the fast one into swells about 10,500 samples long, so a clip holds some
// eight or nine of them and its waveform varies in height rather than being a solid block.
std::filesystem::path write_file(const std::filesystem::path& folder) {
    std::vector<float> samples(k_clip_length);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.6f * std::sin(0.01f * static_cast<float>(i)) * std::sin(0.0003f * static_cast<float>(i));
    const std::filesystem::path file = folder / "loop.wav";
    (void)media::write_wav_f32(file, media::AudioData::create({ std::move(samples) }, 48000));
    return file;
}

Project editor_project(const std::filesystem::path& file) {
    Project p = Project::create("Editor", 48000);
    // The key 1 is what every clip's source field refers to, and the length must match the number
    // of samples write_file produces.
    p.sources[1] = Source{ FilePath(file.string()), 1, 48000, k_clip_length };
    for (int t = 0; t < k_tracks; ++t) {
        const std::uint64_t id = p.add_track("Track " + std::to_string(t + 1));
        Track& track = *p.track_mut(id);
        for (int c = 0; c < k_clips; ++c) {
            Clip clip;
            clip.id = p.alloc_id();
            clip.source = 1;
            clip.name = "Clip " + std::to_string(c + 1);
            clip.start = static_cast<std::uint64_t>(c) * k_clip_step;
            clip.length = k_clip_length;
            track.clips.push_back(std::move(clip));
        }
        AutomationLane lane;
        lane.visible = true;
        // The points cover the clips' whole span of 1,920,000 samples. Multiplying before dividing
        // keeps the times exact: they fall 384 samples apart, from 0 to 1,919,616. Values stay
        // between -35 and -5, and the track number shifts the phase so that no two tracks have the
        // same curve.
        const std::uint64_t span = k_clip_step * k_clips;
        for (int i = 0; i < k_points; ++i)
            lane.points.push_back({ span * static_cast<std::uint64_t>(i) / k_points,
                                    -20.0f + 15.0f * std::sin(0.02f * static_cast<float>(i) + static_cast<float>(t)),
                                    static_cast<CurveShape>(i % 3), 0.0f });
        // Assigning the list replaces any lanes the new track already had, so each track ends up
        // with exactly this one.
        track.automation = { std::move(lane) };
    }
    return p;
}

/** A folder of its own for the one file, gone with the fixture. */
struct BenchFolder {
    // The process id keeps benchmark runs going on at the same time out of each other's folder.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("orvella-automation-editor-bench-" + std::to_string(::getpid()));
    BenchFolder() { std::filesystem::create_directories(path); }
    ~BenchFolder() {
        // The error_code overload reports failure without throwing, because an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Member order matters here: members are destroyed in reverse, so the folder goes last, after the
// document that uses its file, and the harness goes before the renderer. The harness is also
// constructed before the renderer, which is null until the constructor body creates it.
struct EditorFixture {
    BenchFolder dir;
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ { k_width, k_height } };
    std::shared_ptr<ui::Document> document;
    ui::TimelineView view;
    ui::TimelineSettings settings;

    EditorFixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        ui::DocumentEnv env = ui::DocumentEnv::system();
        env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
        document = std::make_shared<ui::Document>(
            ui::Document::create(editor_project(write_file(dir.path)), std::nullopt, ui::AppFolders{}, false, env));
        // Waits up to 60 seconds for the document's work to finish, so that loading the file does
        // not spill into the timed frames.
        document->sync_media_pool();
        (void)ui::run_document_until_idle(*document, std::chrono::seconds(60));
        for (int t = 0; t < k_tracks; ++t)
            document->selected_tracks.push_back(document->project().tracks[static_cast<std::size_t>(t)].get().id);
        view = ui::TimelineView::create(document);
        view.automation_editor = ui::AutomationEditorView{};
        // Set once for the whole fixture and not again for each benchmark or frame.
        view.automation_editor->fit_request = true;
    }
};

EditorFixture& fixture() {
    static EditorFixture f;
    return f;
}

const editors::Rect k_area{ { 0, 0 }, { k_width, k_height } };

void BM_AutomationEditorFrame(benchmark::State& state) {
    EditorFixture& f = fixture();
    if (bench::renderer_missing(state, *f.renderer))
        return;
    const auto body = [&](editors::Ui& ui) {
        const Project project = f.document->project();
        ui::automation_editor_ui(f.view, ui, *f.document, project, f.settings, k_area);
    };
    bench::time_renders(state, *f.renderer, f.harness, body, 3);
}
BENCHMARK(BM_AutomationEditorFrame)->Unit(benchmark::kMillisecond);

/** The same frame built but not rendered: the editor's own share. */
void BM_AutomationEditorFrameUnrendered(benchmark::State& state) {
    EditorFixture& f = fixture();
    const auto body = [&](editors::Ui& ui) {
        // The copy is taken inside the body, so its cost counts towards every frame. It also keeps
        // the project being drawn unchanged should the editor edit the document meanwhile.
        const Project project = f.document->project();
        ui::automation_editor_ui(f.view, ui, *f.document, project, f.settings, k_area);
    };
    for (auto _ : state)
        f.harness.frame(body);
}
BENCHMARK(BM_AutomationEditorFrameUnrendered)->Unit(benchmark::kMillisecond);

/** The rows the editor shows at its fitted zoom: the visible rows' curves
    every 2 px and a line per waveform column of every clip in them. */
struct PeerLines {
    std::vector<std::vector<ImVec2>> curves;
    std::vector<std::vector<ImVec2>> columns;
};

PeerLines peer_lines() {
    PeerLines out;
    const float left = ui::k_automation_column_width;
    const float rows_top = 32.0f + 34.0f;
    const float row_height = 200.0f;
    // (1080 - 66) / 200 is 5.07, rounded up to 6 rows. The sixth starts at y = 1066, so only its
    // top 14 px are in view.
    const int visible = static_cast<int>(std::ceil((k_height - rows_top) / row_height));
    // Samples per pixel: 1,920,000 / 1,720 is about 1,116, which makes a clip roughly 81 px wide
    // and starts one every 86 px.
    const double z = static_cast<double>(k_clip_step * k_clips) / (k_width - 200.0);
    for (int r = 0; r < visible && r < k_tracks; ++r) {
        const float top = rows_top + static_cast<float>(r) * row_height;
        std::vector<ImVec2> curve;
        for (float x = left; x <= k_width; x += 2.0f)
            curve.push_back({ x, top + 100.0f + 60.0f * std::sin(0.02f * x + static_cast<float>(r)) });
        out.curves.push_back(std::move(curve));
        for (int c = 0; c < k_clips; ++c) {
            const float x0 = left + static_cast<float>(static_cast<double>(c * k_clip_step) / z);
            const float x1 = x0 + static_cast<float>(static_cast<double>(k_clip_length) / z);
            std::vector<ImVec2> column;
            for (float x = x0; x < x1; x += 1.0f) {
                const float h = 80.0f * std::abs(std::sin(0.1f * x));
                // Each column adds its top and then its bottom half a pixel further right, so a
                // whole clip becomes one zigzag polyline of about 160 points instead of 80
                // separate lines.
                column.push_back({ x, top + 100.0f - h });
                column.push_back({ x + 0.5f, top + 100.0f + h });
            }
            out.columns.push_back(std::move(column));
        }
    }
    return out;
}

void BM_ToolkitPolylines(benchmark::State& state) {
    EditorFixture& f = fixture();
    if (bench::renderer_missing(state, *f.renderer))
        return;
    const PeerLines lines = peer_lines();
    const auto body = [&](editors::Ui&) {
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize({ k_width, k_height });
        // Without decoration or background the window adds no drawing of its own to the figure.
        // Its position and size have to be set before Begin to apply to it.
        ImGui::Begin("##peer", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImDrawList* list = ImGui::GetWindowDrawList();
        for (const auto& column : lines.columns)
            list->AddPolyline(column.data(), static_cast<int>(column.size()), IM_COL32(200, 80, 40, 107),
                              ImDrawFlags_None, 1.0f);
        // Drawn after the columns so that the curves lie on top. Each curve is stroked twice, a
        // wide faint line first and the narrow opaque one over it.
        for (const auto& curve : lines.curves) {
            list->AddPolyline(curve.data(), static_cast<int>(curve.size()), IM_COL32(90, 160, 255, 46),
                              ImDrawFlags_None, 4.5f);
            list->AddPolyline(curve.data(), static_cast<int>(curve.size()), IM_COL32(90, 160, 255, 255),
                              ImDrawFlags_None, 1.8f);
        }
        ImGui::End();
    };
    bench::time_renders(state, *f.renderer, f.harness, body);
}
BENCHMARK(BM_ToolkitPolylines)->Unit(benchmark::kMillisecond);

} // namespace
