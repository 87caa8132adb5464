// One frame of the timeline's clip area with the Strip Silence dialog open
// and its analysis current: 200 clips (20 tracks of 10) previewed with 2,000
// sound spans in all, the dialog's window drawn over them. BM_PreviewFrame
// is that frame; BM_PlainFrame the same clip area with the dialog closed,
// the peer the preview's cost is read against. Budget: 8 ms of the
// interface thread's CPU per frame (draw lists built; the rasteriser's work
// is not counted here).

#include "interface_frame.hpp"

#include "timeline/processing/processing_dialogs.hpp"

#include "orvella/media/wav_writer.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"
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
constexpr int k_tracks = 20;
constexpr int k_clips = 10;
constexpr int k_spans = 10;
// Four seconds, 192,000 frames. The unsigned 64-bit type carries over into the position sums
// below.
constexpr std::uint64_t k_clip_frames = 4 * k_rate;
constexpr float k_width = 1920.0f;
constexpr float k_height = 1080.0f;
// The clip area measures 1680 by 1014 and starts at y = 66, exactly where the ruler ends.
constexpr editors::Rect k_area{ { 240.0f, 66.0f }, { k_width, k_height } };
constexpr editors::Rect k_ruler{ { 240.0f, 32.0f }, { k_width, 66.0f } };

// Owns the temporary folder, the document that uses the audio file in it, and the view on that
// document. Both benchmarks share one instance, so whatever one changes in the view it must put
// back.
struct Arrangement {
    // The process id in the folder name keeps simultaneous runs from writing to, or deleting, each
    // other's files.
    Arrangement()
        : dir(std::filesystem::temp_directory_path() / ("orvella-strip-frame-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
        std::vector<float> tone(k_clip_frames);
        // Half a second of sine alternates with half a second of silence: frames 0 to 23,999
        // sound, 24,000 to 47,999 are zero, giving four bursts per clip.
        for (std::uint64_t i = 0; i < k_clip_frames; ++i)
            tone[i] = (i / 24000) % 2 == 0 ? 0.5f * static_cast<float>(std::sin(0.03 * static_cast<double>(i))) : 0.0f;
        const std::filesystem::path file = dir / "bursts.wav";
        (void)media::write_wav_f32(file, media::AudioData::create({ tone }, k_rate));
        Project p = Project::create("bench", k_rate);
        p.sources[1] = Source{ FilePath(file.string()), 1, k_rate, k_clip_frames };
        // Id 1 is taken by the source entered by hand above, so allocation has to begin after it.
        p.next_id = 2;
        std::vector<std::uint64_t> clips;
        for (int t = 0; t < k_tracks; ++t) {
            Track track;
            track.id = p.alloc_id();
            track.name = "T" + std::to_string(t);
            for (int c = 0; c < k_clips; ++c) {
                // Clips lie end to end, and all play the same file from its start; clip 3 starts
                // at frame 576,000.
                track.clips.push_back(Clip{ .id = p.alloc_id(), .source = 1, .name = "c",
                                            .start = static_cast<std::uint64_t>(c) * k_clip_frames, .offset = 0,
                                            .length = k_clip_frames });
                clips.push_back(track.clips.back().id);
            }
            p.tracks.emplace_back(std::move(track));
        }
        document = std::make_shared<ui::Document>(
            ui::Document::create(std::move(p), std::nullopt, ui::AppFolders{}, false));
        (void)ui::run_document_until_idle(*document, std::chrono::seconds(120));
        view.emplace(ui::TimelineView::create(document));
        // (1014 - 4) / 20 gives rows 50.5 high, so all twenty tracks fit in the area.
        view->track_height = (k_area.height() - 4.0f) / static_cast<float>(k_tracks);
        view->clip_area_width = k_area.width();
        // 1,920,000 frames over 1680 pixels is about 1143 per pixel, which fits all ten clips of a
        // track into the width.
        view->samples_per_pixel = static_cast<double>(k_clips * k_clip_frames) / k_area.width();
        ui::lay_out_rows(*view, document->project());

        // The dialog open on every clip with a current analysis of ten
        // spans each, so no worker is ever started.
        ui::StripSilenceState& s = view->processing.strip_silence;
        s.job = ui::StripSilenceState::Job::Idle;
        s.clip_ids = clips;
        for (const std::uint64_t id : clips) {
            const Clip* clip = document->project().clip(id);
            ui::SoundRanges spans;
            for (int k = 0; k < k_spans; ++k) {
                // Spans are in timeline frames, hence the clip's start. They begin 19,200 frames
                // apart and last 9,600, so they never touch: in a clip starting at 0, the second
                // runs from 19,200 to 28,800. They are made up here, not measured from the tone.
                const std::uint64_t from = clip->start + static_cast<std::uint64_t>(k) * (k_clip_frames / k_spans);
                spans.emplace_back(from, from + k_clip_frames / (2 * k_spans));
            }
            s.results.emplace_back(id, std::move(spans));
        }
        // The settings and clips recorded here mark the results as current. They are taken last,
        // from the finished state, and must be renewed if the setup above changes, or the analysis
        // could count as stale and reach never_started, which aborts.
        s.analysed_settings = s.settings;
        s.analysed_clips = ui::listed_clips(document->project(), clips);
    }
    // The view and document are released before their folder is deleted. The error code overload
    // reports a failed removal without throwing, which would end the program in a destructor.
    ~Arrangement() {
        view.reset();
        document.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path dir;
    std::shared_ptr<ui::Document> document;
    std::optional<ui::TimelineView> view;
};

Arrangement& arrangement() {
    static Arrangement a;
    return a;
}

ui::OneShotReceiver<ui::ClipSoundRanges> never_started(std::vector<ui::SilenceJob>) {
    std::abort(); // the analysis is current: starting one would be a fault
}

// Draws into the current ImGui window's list, so it must be called inside a running frame. Both
// benchmarks use it, which leaves the dialog as their only difference.
void paint_area(editors::Ui& ui, Arrangement& a) {
    editors::Painter painter(ImGui::GetWindowDrawList(), &ui.fonts(), { { 0, 0 }, { k_width, k_height } });
    ui::paint_track_area(*a.view, painter, *a.document, a.document->project(),
                         { k_area, k_ruler, 0, std::nullopt }, ui.style().visuals);
}

void BM_PreviewFrame(benchmark::State& state) {
    Arrangement& a = arrangement();
    // The pointer lies outside the frame, so nothing is hovered. Being static, the interface is
    // set up once even though the library may call this function several times.
    static editors::Ui* ui = bench::dark_ui_pointing_at({ -100, -100 });
    const ui::SilenceStarter start = never_started;
    for (auto _ : state) {
        bench::run_frame(*ui, k_width, k_height, [&] {
            paint_area(*ui, a);
            ui::processing_dialogs(*a.view, *ui, *a.document, start);
        });
    }
    // Prints the budget beside the measured time; nothing compares the two.
    state.counters["budget_ms"] = 8.0;
}

void BM_PlainFrame(benchmark::State& state) {
    Arrangement& a = arrangement();
    static editors::Ui* ui = bench::dark_ui_pointing_at({ -100, -100 });
    // The dialog's prepared state is set aside and a default one put in its place for the timed
    // frames. It has to be moved back after the loop, because the arrangement is shared and a
    // later preview run would otherwise find no open dialog.
    ui::StripSilenceState open = std::move(a.view->processing.strip_silence);
    a.view->processing.strip_silence = ui::StripSilenceState{};
    for (auto _ : state)
        bench::run_frame(*ui, k_width, k_height, [&] { paint_area(*ui, a); });
    a.view->processing.strip_silence = std::move(open);
}

BENCHMARK(BM_PreviewFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMillisecond);

} // namespace
