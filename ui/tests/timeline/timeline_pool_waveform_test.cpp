/*
 * Checks waveform and clip drawing against real decoded audio rather than hand-made peaks. The
 * fixture writes square-wave WAV files, builds a project with one clip per file and runs the
 * loader jobs on the test thread until none are left, so peaks are ready before a test paints. The
 * waveform tests then paint into a recorded shape list and count or measure shapes, or call the
 * gain fit on the loaded peaks. The last test needs no pool: it renders a clip to pixels and
 * compares colours with a blend worked out by hand.
 */
#include "timeline/draw/clip.hpp"
#include "timeline/draw/colors.hpp"
#include "orvella/ui/timeline/draw/waveform.hpp"

#include "support/document_fixture.hpp"

#include "orvella/editors_testing/harness.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/engine/media/media_loader.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui::timeline {
namespace {

using editors::PaintRecording;
using editors::Painter;
using editors::Rect;
using editors::Shape;

constexpr Rgba k_color = Rgba::rgb(90, 200, 120);

/** A document whose sources are real WAV files, all loaded by the pool. */
struct Pool {
    // Members are destroyed in reverse order, so the document goes before the directory holding
    // its files and the rig whose environment it was created with. Keep it declared last.
    test::Rig rig;
    orvella::testing::TempDir dir;
    std::optional<Document> doc;

    /** One track with one clip per file: (file name, channels, rate, frames, level). */
    struct File {
        // Rate and frames describe the file itself; the clip length is derived from them in
        // project samples.
        std::string name;
        std::size_t channels;
        std::uint32_t rate;
        std::size_t frames;
        float level;
    };
    // Files, sources and clips must all be in place before the document is created, because the
    // project is moved into it. When the constructor returns, the job queue is empty and the last
    // results have been polled.
    explicit Pool(const std::vector<File>& files) {
        Project p = Project::create("Waves", 48000);
        Track track;
        track.id = 1;
        std::uint64_t id = 1;
        for (const File& f : files) {
            const auto path = dir / f.name;
            // Indexed by channel, then frame. The wave flips sign every 10 frames, so a peak taken
            // over 20 or more frames spans the full range from minus the level to plus the level.
            std::vector<std::vector<float>> data(f.channels, std::vector<float>(f.frames));
            for (std::size_t c = 0; c < f.channels; ++c)
                for (std::size_t i = 0; i < f.frames; ++i)
                    data[c][i] = (i / 10) % 2 == 0 ? f.level : -f.level;  // a square wave at the level
            // A constructor cannot use the ASSERT macros, which return from the function, so a
            // failed write is recorded and set-up carries on.
            EXPECT_TRUE(media::write_wav_f32(path, media::AudioData::create(std::move(data), f.rate)));
            p.sources[id] = Source{ FilePath(path.string()), static_cast<std::uint16_t>(f.channels), f.rate,
                                    f.frames };
            // Length is in project samples at 48 kHz: 9600 frames at 96 kHz give 9600 * 48000 /
            // 96000 = 4800. Multiplying first matters, since the integer division 9600 / 96000
            // would give 0. Clip ids start at 101, apart from the source ids that start at 1.
            track.clips.push_back(Clip{ .id = 100 + id, .source = id, .name = f.name, .start = 0, .offset = 0,
                                        .length = f.frames * 48000 / f.rate });
            ++id;
        }
        p.tracks.emplace_back(std::move(track));
        // Above the ids handed out here, so a later allocation cannot collide with a clip or
        // source.
        p.next_id = 1000;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        doc->poll();
        // The inner loop drains the queue and the poll after it lets the document take the
        // results. That poll may queue further jobs, hence the outer loop, which ends once a poll
        // leaves the queue empty.
        while (!rig.jobs->empty()) {
            while (!rig.jobs->empty()) {
                engine::LoaderJob job = std::move(rig.jobs->front());
                rig.jobs->pop_front();
                engine::run_media_load(std::move(job));
            }
            doc->poll();
        }
    }
    const Clip& clip(std::size_t i) const { return doc->project().tracks[0]->clips[i]; }

    // Shapes go to the recording, so no window or renderer is needed and tests can inspect exact
    // coordinates and colours.
    PaintRecording paint(const WaveView& view, Rect rect, std::size_t clip_index) const {
        PaintRecording rec;
        Painter painter(nullptr, nullptr, rect, &rec);
        paint_waveform(view, painter, rect, *doc, doc->project(), clip(clip_index), k_color, true);
        return rec;
    }
    // Looks the clip up under the same media path the engine derives for it. The result is null
    // when there is no such path, so tests assert on it before dereferencing.
    std::shared_ptr<const media::Peaks> peaks(std::size_t clip_index) const {
        const auto key = engine::clip_media_path(doc->project(), doc->path, clip(clip_index));
        return key ? doc->media_pool->peaks(*key) : nullptr;
    }
};

// Colours are compared exactly, which lets a test tell line roles apart by their scale of the
// track colour: 0.12 for zero lines, 0.18 for the lane separator.
long lines_of(const PaintRecording& rec, Rgba c) {
    return std::count_if(rec.begin(), rec.end(),
                         [&](const Shape& s) { return s.kind == Shape::Kind::Line && s.stroke.color == c; });
}

// At 400 samples per pixel the 240 px width covers 96000 samples, the whole clip. The two heights
// sit on either side of the limit where stereo splits into lanes.
TEST(TimelinePoolWaveform, StereoLanesFromTheLoadedPeaks) {
    const Pool pool({ { "stereo.wav", 2, 48000, 96000, 0.5f } });
    ASSERT_NE(pool.peaks(0), nullptr);
    // 47 points give one merged lane (one zero line, no separator), 48 two.
    PaintRecording rec = pool.paint({ 400.0 }, { { 0, 0 }, { 240, 47 } }, 0);
    EXPECT_EQ(lines_of(rec, scaled(k_color, 0.12f)), 1);
    EXPECT_EQ(lines_of(rec, scaled(k_color, 0.18f)), 0);
    ASSERT_FALSE(rec.empty());
    rec = pool.paint({ 400.0 }, { { 0, 0 }, { 240, 48 } }, 0);
    EXPECT_EQ(lines_of(rec, scaled(k_color, 0.12f)), 2);
    EXPECT_EQ(lines_of(rec, scaled(k_color, 0.18f)), 1);
}

TEST(TimelinePoolWaveform, FitRaisesTheLoudestPeakAndLeavesSilenceAlone) {
    const Pool pool({ { "half.wav", 1, 48000, 48000, 0.5f }, { "silent.wav", 1, 48000, 48000, 0.0f } });
    const auto half = pool.peaks(0);
    const auto silent = pool.peaks(1);
    ASSERT_NE(half, nullptr);
    ASSERT_NE(silent, nullptr);
    // The peak of 0.5 times 1.9 reaches 0.95, just under full scale. Silence has no peak to raise,
    // so the gain passed in comes back; 3 is used there so that a result of 1 could not pass by
    // accident.
    EXPECT_FLOAT_EQ(fit_gain(*half, 0.0, 48000.0, 1.0f), 1.9f);
    EXPECT_FLOAT_EQ(fit_gain(*silent, 0.0, 48000.0, 3.0f), 3.0f);
}

TEST(TimelinePoolWaveform, AFileAtTwiceTheProjectRateReadsTwoFramesPerSample) {
    // At 0.1 project samples per pixel a 48 kHz file is read at 0.1 frames
    // per pixel (dots, a point every 10 px); a 96 kHz file at 0.2 (no dots,
    // a point every 5 px).
    const Pool pool({ { "same.wav", 1, 48000, 4800, 0.5f }, { "double.wav", 1, 96000, 9600, 0.5f } });
    // Spacing is the expected distance in pixels between neighbouring path points, one per frame:
    // 1 / 0.1 = 10 and 1 / 0.2 = 5.
    struct Case {
        std::size_t clip;
        bool dots;
        float spacing;
    };
    for (const Case c : { Case{ 0, true, 10.0f }, Case{ 1, false, 5.0f } }) {
        const PaintRecording rec = pool.paint({ 0.1 }, { { 0, 0 }, { 60, 30 } }, c.clip);
        EXPECT_EQ(std::any_of(rec.begin(), rec.end(), [](const Shape& s) { return s.kind == Shape::Kind::Circle; }),
                  c.dots)
            << c.clip;
        const auto path =
            std::find_if(rec.begin(), rec.end(), [](const Shape& s) { return s.kind == Shape::Kind::Path; });
        // Both assertions guard what follows: the iterator is dereferenced and the first two
        // points are indexed.
        ASSERT_NE(path, rec.end()) << c.clip;
        ASSERT_GT(path->points.size(), 2u);
        EXPECT_FLOAT_EQ(path->points[1].x - path->points[0].x, c.spacing) << c.clip;
    }
}

TEST(TimelineClipPixels, SelectedBodyMixesWellAndTrackColour) {
    editors::testing::PixelRenderer renderer;
    ASSERT_TRUE(renderer.ready()) << renderer.error();
    editors::testing::Harness h({ 240, 120 });
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    const editors::Visuals visuals = h.ui().style().visuals;
    // The well colour is optional in the visuals, so the same fallback is needed here to arrive at
    // the expected body colour.
    const Rgba well = visuals.text_edit_bg.value_or(visuals.extreme_bg);
    const Rgba track = Rgba::rgb(200, 80, 40);
    Clip clip;
    clip.id = 1;
    clip.length = 48000;
    clip.notes = Shared<NoteList>(NoteList{});  // no waveform over the body
    const Project project;
    renderer.render(h, [&](editors::Ui& ui) {
        Painter painter = ui.painter();
        ClipPaint view;
        view.samples_per_pixel = 400.0;
        paint_clip(view, painter, { { 20, 10 }, { 220, 110 } }, nullptr, project, track, clip, true, visuals);
    });
    // The body is the well and the track colour mixed at 0.42, under the
    // clip's vertical shade: straight white at alpha 14 at the top to black
    // at alpha 70 at the bottom, interpolated down the 100 px.
    const Rgba body = lerp_color(well, track, 0.42f);
    // The middle row of a clip drawn from y 10 to 110. Sampling at the pixel centre gives t = 50.5
    // / 100 = 0.505, so shade is about 126 and alpha about 0.166. A base channel of 200 is then
    // expected near 188.
    const int y = 60;
    const float t = (static_cast<float>(y) + 0.5f - 10.0f) / 100.0f;
    const float shade = 255.0f * (1.0f - t);
    const float alpha = (14.0f * (1.0f - t) + 70.0f * t) / 255.0f;
    const Rgba p = renderer.pixel(120, y);
    for (const auto& [got, base] : { std::pair{ p.r, body.r }, std::pair{ p.g, body.g }, std::pair{ p.b, body.b } }) {
        const float expected = static_cast<float>(base) * (1.0f - alpha) + shade * alpha;
        // Three levels of slack absorb rounding in the blend and in the rendered gradient.
        EXPECT_NEAR(got, expected, 3.0f) << int(base);
    }
    // Unselected, the mix is at 0.3: a different, darker body.
    renderer.render(h, [&](editors::Ui& ui) {
        Painter painter = ui.painter();
        ClipPaint view;
        paint_clip(view, painter, { { 20, 10 }, { 220, 110 } }, nullptr, project, track, clip, false, visuals);
    });
    // Rectangle and row are unchanged, so the shade and alpha from above still apply and only the
    // mix differs.
    const Rgba plain = lerp_color(well, track, 0.3f);
    EXPECT_NEAR(renderer.pixel(120, y).r,
                static_cast<float>(plain.r) * (1.0f - alpha) + shade * alpha, 3.0f);
}

} // namespace
} // namespace orvella::ui::timeline
