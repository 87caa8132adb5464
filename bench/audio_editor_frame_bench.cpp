// One frame of the audio editor at 1920 × 1080, rendered on the test
// renderer (llvmpipe under its own X server): a 10-minute clip of one
// loaded file with all seven kinds shown, 2,000 phrases, 2,000 pauses, 500
// breaths, 300 clicks, 300 clipped peaks and 2,000 hits. Beside it, the
// toolkit painting the same frame's shapes handed ready-made (recorded
// once, replayed as they are). Goal: the editor at most 2 times the peer.
// Then a frame of a level pull on the Background band (its 2,000 pauses
// redrawn at the pulled level) next to one whole-clip waveform painted at a
// changed gain in the same window. Goal: at most 2 times that. Beside them
// the same editor frame without the pull, and an empty frame.

#include "quiet_engine.hpp"
#include "rendered_frame.hpp"

#include "timeline/audio_editor/frame.hpp"
#include "timeline/draw/clip.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/media/wav_writer.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

using namespace orvella;
using editors::PaintRecording;
using editors::Painter;
using editors::Shape;

constexpr float k_width = 1920.0f;
constexpr float k_height = 1080.0f;
constexpr std::uint32_t k_file_rate = 16000;
constexpr std::uint64_t k_frames = 600ull * k_file_rate;
constexpr std::uint64_t k_length = 600ull * 48000;

std::filesystem::path write_file(const std::filesystem::path& folder) {
    std::vector<float> samples(k_frames);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * std::sin(0.02f * static_cast<float>(i)) * std::sin(0.00007f * static_cast<float>(i));
    const std::filesystem::path file = folder / "long.wav";
    (void)media::write_wav_f32(file, media::AudioData::create({ std::move(samples) }, k_file_rate));
    return file;
}

Project editor_project(const std::filesystem::path& file) {
    Project p = Project::create("Retouch", 48000);
    p.sources[1] = Source{ FilePath(file.string()), 1, k_file_rate, k_frames };
    const std::uint64_t id = p.add_track("Vox");
    Clip clip;
    clip.id = p.alloc_id();
    clip.source = 1;
    clip.name = "Take";
    clip.length = k_length;
    p.track_mut(id)->clips.push_back(clip);
    return p;
}

/** `count` spans of `share` of their slot each, across the file. */
std::vector<ui::EditorSpan> spans(std::uint64_t count, double share, double phase) {
    std::vector<ui::EditorSpan> out;
    const double slot = static_cast<double>(k_frames) / static_cast<double>(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const double start = (static_cast<double>(i) + phase) * slot;
        out.push_back({ static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(start + share * slot) });
    }
    return out;
}

std::shared_ptr<const ui::ClipAnalysis> analysis() {
    auto a = std::make_shared<ui::ClipAnalysis>();
    const std::size_t n = k_frames / 160;
    a->frames.levels_db.assign(n, -40.0f);
    a->frames.periodicity.assign(n, 0.0f);
    a->frames.flatness.assign(n, 1.0f);
    a->frames.centroid_hz.assign(n, 0.0f);
    a->frames.high_share.assign(n, 0.0f);
    a->frames.hop = 160;
    a->frames.length = k_frames;
    a->frames.rate = k_file_rate;
    for (const ui::EditorSpan& s : spans(300, 0.001, 0.3))
        a->clicks.push_back({ s.start, s.end });
    for (const ui::EditorSpan& s : spans(300, 0.001, 0.7))
        a->clipped.push_back({ s.start, s.end });
    a->peak = 0.5f;
    return a;
}

struct BenchFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("orvella-audio-editor-bench-" + std::to_string(::getpid()));
    BenchFolder() { std::filesystem::create_directories(path); }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

struct EditorFixture {
    BenchFolder dir;
    std::unique_ptr<editors::testing::PixelRenderer> renderer;
    editors::testing::Harness harness{ { k_width, k_height } };
    std::shared_ptr<ui::Document> document;
    ui::TimelineView view;
    ui::TimelineSettings settings;
    std::uint64_t clip = 0;

    EditorFixture() {
        renderer = std::make_unique<editors::testing::PixelRenderer>();
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        ui::DocumentEnv env = ui::DocumentEnv::system();
        env.make_engine = [] { return std::make_unique<bench::QuietEngine>(); };
        document = std::make_shared<ui::Document>(
            ui::Document::create(editor_project(write_file(dir.path)), std::nullopt, ui::AppFolders{}, false, env));
        document->sync_media_pool();
        (void)ui::run_document_until_idle(*document, std::chrono::seconds(120));
        clip = document->project().tracks[0]->clips[0].id;
        view = ui::TimelineView::create(document);
        ui::AudioEditor& e = view.audio_editor.emplace();
        e.clip = clip;
        e.shown.assign(ui::k_chip_kinds.begin(), ui::k_chip_kinds.end());
        e.analysis_result = analysis();
        e.analysed_clip = clip;
        e.threshold_db = -50.0f;
        e.detections = ui::Detections{ spans(2000, 0.6, 0.0), spans(2000, 0.3, 0.65), spans(500, 0.02, 0.6), -50.0f };
        e.detections_threshold_db = -50.0f;
        auto hits = std::make_shared<std::vector<std::uint64_t>>();
        for (const ui::EditorSpan& s : spans(2000, 0.0, 0.1))
            hits->push_back(s.start);
        e.hits = hits;
        e.hits_sensitivity_cached = e.hits_sensitivity;
    }
    void body(editors::Ui& ui) {
        const Project project = document->project();
        const Clip& c = *project.clip(clip);
        ui::audio_editor_frame(view, *document, project, c, *view.audio_editor, settings, ui,
                               { { 0, 0 }, { k_width, k_height } });
    }
};

EditorFixture& fixture() {
    static EditorFixture f;
    return f;
}

void BM_AudioEditorFrame(benchmark::State& state) {
    EditorFixture& f = fixture();
    if (bench::renderer_missing(state, *f.renderer))
        return;
    const auto body = [&](editors::Ui& ui) { f.body(ui); };
    bench::time_renders(state, *f.renderer, f.harness, body, 3);
}
BENCHMARK(BM_AudioEditorFrame)->Unit(benchmark::kMillisecond);

void replay(Painter& p, const Shape& s) {
    switch (s.kind) {
    case Shape::Kind::Rect: p.rect(s.rect, s.rounding, s.corners, s.fill, s.stroke); break;
    case Shape::Kind::Circle:
        if (s.fill.a > 0)
            p.circle_filled(s.rect.center(), s.rounding, s.fill);
        else
            p.circle_stroke(s.rect.center(), s.rounding, s.stroke);
        break;
    case Shape::Kind::Line: p.line_segment(s.points[0], s.points[1], s.stroke); break;
    case Shape::Kind::Path: p.path(s.points, s.closed, s.fill, s.stroke); break;
    case Shape::Kind::Mesh: p.mesh(s.mesh); break;
    case Shape::Kind::Text: p.text(s.rect.min, editors::left_top, s.text, s.font, s.fill); break;
    }
}

/** The peer: the same frame's shapes, recorded once, painted as they are. */
void BM_ToolkitShapes(benchmark::State& state) {
    EditorFixture& f = fixture();
    if (bench::renderer_missing(state, *f.renderer))
        return;
    const PaintRecording shapes = f.harness.record([&](editors::Ui& ui) { f.body(ui); });
    const auto body = [&](editors::Ui& ui) {
        Painter p = ui.painter();
        for (const Shape& s : shapes)
            replay(p, s);
    };
    bench::time_renders(state, *f.renderer, f.harness, body, 3);
    state.counters["shapes"] = static_cast<double>(shapes.size());
}
BENCHMARK(BM_ToolkitShapes)->Unit(benchmark::kMillisecond);

/** The editor showing only the Background band, its 2,000 pauses 0.55 px
    wide each (60 % of the clip together), wide enough to be drawn again;
    with `drag`, a level pull on it at a new level every frame, as a pull
    moves, so that no picture of an earlier frame serves again. */
void background_frame(benchmark::State& state, bool drag) {
    EditorFixture& f = fixture();
    if (bench::renderer_missing(state, *f.renderer))
        return;
    ui::AudioEditor& e = *f.view.audio_editor;
    const std::vector<ui::ChipKind> shown = e.shown;
    const ui::Detections kept = *e.detections;
    e.detections->pauses = spans(2000, 0.6, 0.3);
    e.shown = { ui::ChipKind::Background };
    int frame = 0;
    const auto body = [&](editors::Ui& ui) {
        if (drag)
            e.drag = ui::editor_drag::Level{ 0, 0, -12.0f + 0.001f * static_cast<float>(frame++ % 6000), false };
        f.body(ui);
    };
    bench::time_renders(state, *f.renderer, f.harness, body, 3);
    e.drag = {};
    e.shown = shown;
    e.detections = kept;
}

void BM_LevelDragFrame(benchmark::State& state) { background_frame(state, true); }
BENCHMARK(BM_LevelDragFrame)->Unit(benchmark::kMillisecond);

/** The same frame without the pull: what the preview adds is the difference. */
void BM_BackgroundFrame(benchmark::State& state) { background_frame(state, false); }
BENCHMARK(BM_BackgroundFrame)->Unit(benchmark::kMillisecond);

/** The peer: the whole clip's waveform over the canvas, at a gain that
    changes every frame as the pulled one does. */
void BM_WholeClipWaveform(benchmark::State& state) {
    EditorFixture& f = fixture();
    if (bench::renderer_missing(state, *f.renderer))
        return;
    Clip louder = *f.document->project().clip(f.clip);
    const float base = louder.gain_db - 12.0f;
    ui::timeline::WaveView wave = ui::timeline::clip_paint_of(f.view).wave;
    wave.samples_per_pixel = static_cast<double>(louder.length) / static_cast<double>(k_width);
    int frame = 0;
    const auto body = [&](editors::Ui& ui) {
        Painter p = ui.painter();
        const Project project = f.document->project();
        louder.gain_db = base + 0.001f * static_cast<float>(frame++ % 6000);
        ui::timeline::paint_waveform(wave, p, { { 0, 200 }, { k_width, 1000 } }, *f.document, project, louder,
                                     editors::Rgba::rgb(200, 100, 50), true);
    };
    bench::time_renders(state, *f.renderer, f.harness, body, 3);
}
BENCHMARK(BM_WholeClipWaveform)->Unit(benchmark::kMillisecond);

/** An empty frame of the same window: what every rendered frame costs. */
void BM_EmptyFrame(benchmark::State& state) {
    EditorFixture& f = fixture();
    if (bench::renderer_missing(state, *f.renderer))
        return;
    const auto body = [](editors::Ui&) {};
    bench::time_renders(state, *f.renderer, f.harness, body, 3);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

} // namespace
