// The audio editor's canvas on a headless timeline pane, drawn on its own
// over a 1000 × 500 rectangle: bands, levels, badges and hits as painted,
// the view's wheel and zoom tool, the ruler's menu, and the debugging
// variables that script it.

#include "timeline/audio_editor/canvas.hpp"
#include "timeline/audio_editor/canvas_input.hpp"
#include "timeline/audio_editor/hit_zones.hpp"
#include "timeline/audio_editor/tools.hpp"

#include "orvella/ui/document/document.hpp"
#include "support/engine_stream.hpp"
#include "support/scoped_env.hpp"
#include "timeline/draw/colors.hpp"
#include "support/timeline_pane.hpp"
#include "orvella/editors_testing/harness.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/io/dummy_backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using test::ScopedEnv;
using timeline_test::TimelinePane;

// The left edge is at 0, so with a scroll of 0 a canvas x is simply sample / zoom. The tests' y of
// 50 falls in the ruler at the top, and 300 in the waveform.
constexpr Rect k_canvas{ { 0, 40 }, { 1000, 540 } };
constexpr float k_body_top = 40.0f + k_audio_ruler_height;

/** Track 1 "Vox" with clip 50 (ten seconds of source 7) and track 2 "Bass". */
Project song() {
    Project p = Project::create("Song", 48000);
    // Ten seconds are 480000 samples. At the tests' 480 samples a pixel they fill the 1000 px
    // exactly, which makes one pixel 10 ms.
    p.sources[7] = Source{ FilePath("/media/vox.wav"), 1, 48000, 480000 };
    Track t = timeline_test::track(1, "Vox");
    t.color = { 200, 100, 50 };
    Clip a = timeline_test::audio(50, 0, 480000);
    a.source = 7;
    t.clips = { a };
    p.tracks.emplace_back(std::move(t));
    p.tracks.emplace_back(timeline_test::track(2, "Bass"));
    p.next_id = 100;
    return p;
}

/** Level frames of 100 samples: quiet everywhere, with the clicks given. */
std::shared_ptr<const ClipAnalysis> analysis(std::vector<dsp::SampleRange> clicks = {}) {
    // 4800 frames with a hop of 100 cover the clip's 480000 samples. The per-frame lists are kept
    // at one length, so that a frame index is valid in each of them.
    auto a = std::make_shared<ClipAnalysis>();
    a->frames.levels_db.assign(4800, -70.0f);
    a->frames.periodicity.assign(4800, 0.0f);
    a->frames.flatness.assign(4800, 1.0f);
    a->frames.centroid_hz.assign(4800, 0.0f);
    a->frames.high_share.assign(4800, 0.0f);
    a->frames.hop = 100;
    a->frames.length = 480000;
    a->frames.rate = 48000;
    a->clicks = std::move(clicks);
    a->peak = 0.5f;
    return a;
}

AudioEdits::Entry gain(std::vector<AudioEdits::Region> regions, float db) {
    return { true, AudioEdits::Gain{ std::move(regions), db } };
}

struct CanvasPane : TimelinePane {
    ToolView drawn{};
    bool pending_delete = false;

    explicit CanvasPane(Project p = song()) : TimelinePane(std::move(p)) {
        // The scripting variables AE_DO and AE_DRAG act by a count of frames that outlives a pane.
        // Starting it anew here keeps a test's frame numbers free of the tests that ran before it.
        reset_audio_editor_frame_count();
        open_audio_editor(view, 50);
        // 480 samples a pixel from 0: x = sample / 480.
        editor().fitted = true;
        // `fitted` is set before this so that the first frame keeps the zoom. A fit would make it
        // 480000 × 1.04 / 1000 = 499.2, and the pixel positions in the tests would no longer hit
        // their samples.
        editor().zoom = 480.0;
    }
    AudioEditor& editor() { return *view.audio_editor; }
    // Stores a ready result together with the clip it belongs to, as if the analysis had just
    // finished, so no test waits for one.
    void analysed(std::shared_ptr<const ClipAnalysis> a = analysis()) {
        editor().analysis_result = std::move(a);
        editor().analysed_clip = 50;
    }
    // Draws one frame of the canvas alone. Project and clip are copied first because the canvas
    // may edit the document while it draws. The editor is moved out of the view for the call, as
    // the canvas takes both the view and the editor, and is put back afterwards; in between
    // `view.audio_editor` is empty. A pending Delete is used up by one frame.
    void canvas(editors::Ui& ui) {
        document->poll();
        const Project project = document->project();
        const Clip clip = *project.clip(50);
        AudioEditor e = std::move(*view.audio_editor);
        view.audio_editor.reset();
        drawn = audio_editor_canvas(view, ui, *document, project, clip, e, k_canvas, settings,
                                    std::exchange(pending_delete, false));
        view.audio_editor = std::move(e);
    }
    void canvas_frame() {
        harness.frame([&](editors::Ui& ui) { canvas(ui); });
    }
    PaintRecording canvas_record() {
        return harness.record([&](editors::Ui& ui) { canvas(ui); });
    }
    // Modifiers and pointer are in place before the wheel event, so the frame that takes it sees
    // both. The second frame runs with the keys released, leaving none held for the next gesture.
    void wheel(Vec2 at, Vec2 delta, editors::Modifiers held = {}) {
        hold(held);
        move(at);
        InputEvent e;
        e.kind = InputEvent::Kind::Wheel;
        e.delta = delta;
        push(e);
        canvas_frame();
        hold({});
        canvas_frame();
    }
    // A frame with the pointer in place comes before the press, so that the hover is known, and
    // press and release get a frame each. The one-second frame at the end keeps a following click
    // from counting as the second half of a double-click; the usual time step is then restored.
    void click_at(Vec2 at, editors::Modifiers held = {}, editors::PointerButton b = editors::PointerButton::Primary) {
        hold(held);
        move(at);
        canvas_frame();
        timeline_test::push_button(harness.ui(), at, true, b);
        canvas_frame();
        timeline_test::push_button(harness.ui(), at, false, b);
        canvas_frame();
        hold({});
        harness.time_step(1.0f);
        canvas_frame();
        harness.time_step(1.0f / 60.0f);
    }
};

std::size_t count_fills(const PaintRecording& rec, Rgba fill) {
    return static_cast<std::size_t>(std::count_if(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.fill == fill;
    }));
}

using editors::testing::text_shape;

TEST(AudioEditorCanvas, WithoutAnAnalysisOnlyTheGainAndSelectionBandsAreDrawn) {
    CanvasPane pane;
    // Four detector chips are on, yet without an analysis they contribute nothing. The gain band
    // comes from the held list and the selection band from the editor, and neither needs one.
    pane.editor().shown = { ChipKind::Phrases, ChipKind::Background, ChipKind::Clicks, ChipKind::Hits };
    pane.view.pending_edits = PendingEdits{ 50, { gain({ { 48000, 96000 } }, -6.0f) } };
    pane.editor().selection = SampleRange{ 192000, 240000 };
    const ScopedEnv hover("AE_HOVER", "threshold");
    const PaintRecording rec = pane.canvas_record();
    ASSERT_EQ(pane.drawn.bands.size(), 2u);
    EXPECT_EQ(pane.drawn.bands[0].origin, BandOrigin::Entry);
    EXPECT_EQ(pane.drawn.bands[1].origin, BandOrigin::Selection);
    EXPECT_TRUE(pane.drawn.badges.empty());
    // With nothing analysed the threshold reads its fallback of -50 dB, and hovering it through
    // AE_HOVER must not bring up its view.
    EXPECT_EQ(pane.drawn.threshold_db, -50.0f);
    EXPECT_FALSE(pane.drawn.threshold_visible);
    EXPECT_EQ(count_fills(rec, Rgba{ 0, 0, 0, 110 }), 0u) << "no threshold view";
    EXPECT_EQ(count_fills(rec, timeline::scaled(Rgba{ 230, 130, 190, 255 }, 0.12f)), 1u) << "the gain band";
    EXPECT_TRUE(timeline_test::has_text(rec, "-6.0 dB"));

    // With the analysis the detector bands come first and the threshold shows.
    pane.analysed();
    const PaintRecording analysed = pane.canvas_record();
    // The Phrases and Background chips add a band apiece in front of the two from before. Clicks
    // and Hits add none: they are drawn as badges and markers. Anything that addresses a band by
    // index depends on this order.
    ASSERT_EQ(pane.drawn.bands.size(), 4u);
    EXPECT_EQ(pane.drawn.bands[0].kind, ChipKind::Phrases);
    EXPECT_EQ(pane.drawn.bands[1].kind, ChipKind::Background);
    EXPECT_TRUE(pane.drawn.threshold_visible);
    EXPECT_EQ(count_fills(analysed, Rgba{ 0, 0, 0, 110 }), 1u) << "AE_HOVER=threshold shows the threshold view";
    EXPECT_NE(text_shape(analysed, "Threshold " + std::to_string(std::lround(pane.drawn.threshold_db)) + " dB"),
              nullptr);
}

TEST(AudioEditorCanvas, AnUnderTrackThatIsGoneKeepsTheSplitButDrawsNoStripAndNoMagnets) {
    CanvasPane pane;
    // The song has tracks 1 and 2, so 77 stands for a track deleted while it was chosen. The
    // waveform keeps its 64 % of the height below the ruler, so the layout does not jump.
    pane.editor().under_track = 77;
    const PaintRecording rec = pane.canvas_record();
    EXPECT_FLOAT_EQ(pane.drawn.split, k_body_top + 0.64f * (k_canvas.max.y - k_body_top));
    EXPECT_TRUE(pane.drawn.magnets.empty());
    EXPECT_FALSE(timeline_test::has_text(rec, "Bass"));

    pane.editor().under_track = 2;
    EXPECT_TRUE(timeline_test::has_text(pane.canvas_record(), "Bass")) << "the strip names its track";
}

TEST(AudioEditorCanvas, LevelsSitOnTheirScaleAndNarrowRegionsLoseLabelThenHandle) {
    // The scale runs from +18 dB at the top to -60 dB at the bottom and holds values beyond either
    // end. It is not linear: 0 dB lies 28 % down, where an even spread of the 78 dB would put it
    // at 23 %, and -48 dB is already about 96 % down.
    EXPECT_FLOAT_EQ(level_y(-60.0f, 100.0f, 200.0f), 200.0f);
    EXPECT_FLOAT_EQ(level_y(-75.0f, 100.0f, 200.0f), 200.0f);
    EXPECT_FLOAT_EQ(level_y(18.0f, 100.0f, 200.0f), 100.0f);
    EXPECT_FLOAT_EQ(level_y(30.0f, 100.0f, 200.0f), 100.0f);
    EXPECT_FLOAT_EQ(level_y(0.0f, 100.0f, 200.0f), 128.0f);
    EXPECT_NEAR(level_y(-48.0f, 100.0f, 200.0f), 195.68f, 1e-3);

    // Regions 60, 40 and 10 px wide (480 samples a pixel), each at a level.
    struct Case {
        std::uint64_t start, end;
        float db;
        const char* label;
        bool labelled, handle;
    };
    const Case cases[] = {
        { 0, 28800, -70.0f, "Removed", true, true },
        { 48000, 67200, 4.0f, "+4.0 dB", false, true },
        { 96000, 100800, 18.0f, "+18.0 dB", false, false },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        CanvasPane pane;
        pane.view.pending_edits = PendingEdits{ 50, { gain({ { c.start, c.end } }, c.db) } };
        // Names band 0, region 0, the one region in the held list. The handle is looked for with
        // its line hovered, so its absence on the 10 px region comes from the width and not from a
        // missing hover.
        const ScopedEnv hover("AE_HOVER", "line:0:0");
        const PaintRecording rec = pane.canvas_record();
        EXPECT_EQ(timeline_test::has_text(rec, c.label), c.labelled);
        // The handle is recognised in the recording as a circle of radius 4, which the shape keeps
        // in `rounding`.
        const bool disc = std::any_of(rec.begin(), rec.end(), [](const Shape& s) {
            return s.kind == Shape::Kind::Circle && s.rounding == 4.0f;
        });
        EXPECT_EQ(disc, c.handle);
        // Indexed by band and then by region, as in the AE_HOVER text. The levels at or beyond the
        // ends of the scale must touch the inner edges exactly.
        const float y = pane.drawn.level_ys[0][0];
        if (c.db <= -60.0f) {
            EXPECT_FLOAT_EQ(y, pane.drawn.inner.max.y) << "at the inner bottom";
        }
        if (c.db >= 18.0f) {
            EXPECT_FLOAT_EQ(y, pane.drawn.inner.min.y) << "at the top";
        }
    }
}

TEST(AudioEditorCanvas, ClicksCloserThanFourteenPixelsShareOneBadge) {
    struct Case {
        float apart_px;
        std::vector<std::uint64_t> counts;
    };
    const Case cases[] = { { 10.0f, { 2 } }, { 20.0f, { 1, 1 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apart_px);
        CanvasPane pane;
        // The pixel distance becomes samples at 480 a pixel: 10 px put the second click at 52800,
        // which joins the first, and 20 px at 57600, which does not.
        const auto second = static_cast<std::uint64_t>(48000 + c.apart_px * 480.0f);
        pane.analysed(analysis({ { 48000, 48010 }, { second, second + 10 } }));
        pane.editor().shown = { ChipKind::Clicks };
        const PaintRecording rec = pane.canvas_record();
        std::vector<std::uint64_t> counts;
        for (const CanvasBadge& b : pane.drawn.badges)
            counts.push_back(b.count);
        EXPECT_EQ(counts, c.counts);
        const bool pill = std::any_of(rec.begin(), rec.end(), [](const Shape& s) {
            return s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 16.0f;
        });
        EXPECT_EQ(pill, c.counts.size() == 1) << "a count of 2 or more is a pill";
    }
}

TEST(AudioEditorCanvas, ManyHitsDrawOnlyTheHoveredAndTheMovedOnes) {
    CanvasPane pane(song());
    pane.analysed();
    auto hits = std::make_shared<std::vector<std::uint64_t>>();
    // Hits 230 samples apart are less than half a pixel from each other, so drawing a marker for
    // each would cover the waveform.
    for (std::uint64_t i = 0; i < 2000; ++i)
        hits->push_back(1000 + i * 230);
    pane.editor().hits = hits;
    // Marks the hits as found at the present sensitivity. Otherwise they would count as out of
    // date and the canvas would not keep to the list given here.
    pane.editor().hits_sensitivity_cached = pane.editor().hits_sensitivity;
    pane.editor().shown = { ChipKind::Hits };
    // Hit 40, at 10200, moves by 96 samples (2 ms). Within 10 ms, or 480 samples, lie the two hits
    // before it and the two after it, at 230 and 460. Those four fold into the moved one, which
    // leaves 1996.
    pane.view.pending_edits =
        PendingEdits{ 50, { { true, AudioEdits::Moves{ { { 1000 + 40 * 230, 1000 + 40 * 230 + 96 } } } } } };
    const ScopedEnv hover("AE_HOVER", "attack:5");
    const PaintRecording rec = pane.canvas_record();
    // The few within 10 ms of the moved one fold into it.
    ASSERT_GE(pane.drawn.hits.size(), 1990u);
    // A marker is recognised as a path of three points, a triangle.
    const std::size_t markers = static_cast<std::size_t>(std::count_if(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Path && s.points.size() == 3;
    }));
    EXPECT_EQ(markers, 2u) << "the hovered and the moved hit";
}

TEST(AudioEditorCanvas, AltWheelScalesOnlyTheWaveformAndCtrlWheelZoomsAboutThePointer) {
    CanvasPane pane;
    pane.canvas_frame();
    const double zoom = pane.editor().zoom;
    const double scroll = pane.editor().scroll;
    // Far more wheel than the range needs, so the result is the bound itself. Zoom and scroll must
    // stay untouched, since with Alt the wheel belongs to the height of the waveform.
    pane.wheel({ 500, 300 }, { 0, 1000 }, timeline_test::keys(false, true));
    EXPECT_FLOAT_EQ(pane.editor().amp_zoom, 16.0f) << "within 0.25 ... 16";
    EXPECT_EQ(pane.editor().zoom, zoom);
    EXPECT_EQ(pane.editor().scroll, scroll);
    pane.wheel({ 500, 300 }, { 0, -2000 }, timeline_test::keys(false, true));
    EXPECT_FLOAT_EQ(pane.editor().amp_zoom, 0.25f);

    pane.editor().scroll = 96000.0;
    // 96000 + 400 × 480 = 288000 is the sample under the pointer. It must still be there after the
    // zoom, so zoom and scroll have to change together.
    const double under = pane.editor().sample_at(400.0f, 0.0f);
    pane.wheel({ 400, 300 }, { 0, 100 }, timeline_test::keys(true, false));
    EXPECT_LT(pane.editor().zoom, zoom) << "spread: fewer samples a pixel";
    EXPECT_NEAR(pane.editor().sample_at(400.0f, 0.0f), under, 1e-6);
}

TEST(AudioEditorCanvas, TheZoomToolFillsTheViewWithADraggedSpanAndClicksHalveOrDouble) {
    CanvasPane pane;
    pane.editor().tool = 5;
    pane.editor().scroll = 48000.0;
    pane.canvas_frame();
    const double zoom = pane.editor().zoom;
    pane.hold({});
    pane.move({ 100, 300 });
    pane.canvas_frame();
    pane.button({ 100, 300 }, true);
    pane.canvas_frame();
    // The pointer travels in steps with a frame after each, so the canvas sees a drag under way
    // and not a single jump.
    for (const float x : { 200.0f, 300.0f, 400.0f }) {
        pane.move({ x, 300 });
        pane.canvas_frame();
    }
    pane.button({ 400, 300 }, false);
    pane.canvas_frame();
    // From x 100 to 400 is 300 of the 1000 px, so that span fills the view at 0.3 of the zoom, 144
    // samples a pixel. Its start is sample 48000 + 100 × 480 = 96000, which becomes the scroll.
    EXPECT_NEAR(pane.editor().zoom, zoom * 0.3, 1e-9);
    EXPECT_EQ(pane.editor().scroll, 48000.0 + 100 * zoom) << "the span's start at the left edge";
    EXPECT_TRUE(pane.editor().hint);

    pane.editor().zoom = 480.0;
    pane.editor().scroll = 0.0;
    // Sample 240000 lies under x 500. At 240 samples a pixel the scroll must be 240000 - 120000 =
    // 120000 to keep it there. With Alt the same click doubles the zoom again.
    pane.click_at({ 500, 300 });
    EXPECT_DOUBLE_EQ(pane.editor().zoom, 240.0);
    EXPECT_DOUBLE_EQ(pane.editor().scroll, 500 * 480.0 - 500 * 240.0) << "about the x";
    pane.click_at({ 500, 300 }, timeline_test::keys(false, true));
    EXPECT_DOUBLE_EQ(pane.editor().zoom, 480.0);
}

TEST(AudioEditorCanvas, FitShowsTheClipWithFourPercentToSpare) {
    CanvasPane pane;
    // `refit` asks for a fit although the view already counts as fitted. It is cleared by the
    // frame that carries it out, so later zooming is not undone.
    pane.editor().refit = true;
    pane.canvas_frame();
    EXPECT_DOUBLE_EQ(pane.editor().zoom, 480000.0 * 1.04 / 1000.0);
    EXPECT_FALSE(pane.editor().refit);
}

TEST(AudioEditorCanvas, TheRulerMenuOnlyWithALoopOrASelectionAndRemoveLoopIsAStep) {
    CanvasPane pane;
    pane.click_at({ 300, 50 }, {}, editors::PointerButton::Secondary);
    EXPECT_FALSE(timeline_test::has_text(pane.canvas_record(), "Remove loop")) << "no loop, no selection";

    // The loop is made through the history, as an edit of the project, so that removing it from
    // the menu can be checked as a further step.
    pane.document->history.edit("Set loop", std::nullopt, [](Project& p) { p.loop_range = SampleRange{ 0, 48000 }; });
    pane.click_at({ 300, 50 }, {}, editors::PointerButton::Secondary);
    const PaintRecording rec = pane.canvas_record();
    // The menu's row is found by where it was painted, and clicked there. The step it records is
    // labelled "Clear loop", which differs from the row's text.
    const Shape* row = text_shape(rec, "Remove loop");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(timeline_test::has_text(rec, "Deselect"));
    pane.click_at(row->rect.center());
    EXPECT_EQ(pane.last_label(), "Clear loop");
    EXPECT_FALSE(pane.project().loop_range);
}

TEST(AudioEditorCanvas, ThePressedRulerPlaysWhileHeldOrJumpsAndSmallDragsDoNotSeek) {
    CanvasPane pane;
    // Replaces the pane's document by one with a working engine link, since the test reads the
    // engine's position and playing state. The view has to be made again from the new document,
    // and with it the editor's record, so clip, `fitted` and zoom are set once more as in the
    // constructor.
    DocumentEnv env = pane.rig.env();
    env.make_engine = make_engine_link;
    pane.document = std::make_shared<Document>(Document::create(song(), std::nullopt, AppFolders{}, false, env));
    pane.view = TimelineView::create(pane.document);
    open_audio_editor(pane.view, 50);
    pane.editor().fitted = true;
    pane.editor().zoom = 480.0;
    test::EngineSource source(*pane.document);
    io::DummyBackend backend;
    io::StreamConfig config;
    config.sample_rate = 48000;
    config.buffer_size = 256;
    auto opened = backend.open(config, source);
    ASSERT_TRUE(opened) << opened.error().message();
    std::unique_ptr<io::Stream> stream = std::move(*opened);
    pane.canvas_frame();
    engine::Engine* engine = pane.document->engine->handle();
    ASSERT_NE(engine, nullptr);

    // Stopped: plays from the press while held, stops at the release.
    pane.move({ 500, 50 });
    pane.canvas_frame();
    // Pressing at x 500 starts playback at sample 500 × 480 = 240000. `audition` tells the two
    // kinds of press apart: 0 for a press that started playback and must stop it again, 1 for a
    // jump during playback, 2 for none.
    pane.button({ 500, 50 }, true);
    pane.canvas_frame();
    EXPECT_EQ(engine->position, 240000u);
    EXPECT_TRUE(engine->playing);
    EXPECT_EQ(pane.editor().audition, 0);
    pane.canvas_frame();
    pane.button({ 500, 50 }, false);
    pane.canvas_frame();
    EXPECT_FALSE(engine->playing) << "stopped at the release";
    EXPECT_EQ(pane.editor().audition, 2);

    // Playing: the press jumps and playback goes on.
    pane.document->engine->set_playing(true);
    pane.document->engine->send_transport(TransportCommand::Play);
    // A second passes before the next press, so that it does not pair with the earlier one as a
    // double-click.
    pane.harness.time_step(1.0f);
    pane.move({ 200, 50 });
    pane.canvas_frame();
    pane.harness.time_step(1.0f / 60.0f);
    pane.button({ 200, 50 }, true);
    pane.canvas_frame();
    // 200 × 480 = 96000. The playback was running before the press, so the release may not stop
    // it.
    EXPECT_EQ(engine->position, 96000u);
    EXPECT_EQ(pane.editor().audition, 1);
    pane.button({ 200, 50 }, false);
    pane.canvas_frame();
    EXPECT_TRUE(engine->playing) << "plays on after the release";
    stream.reset();
}

TEST(AudioEditorCanvas, ARulerDragUnderAFiftiethOfASecondDoesNotSeekAgain) {
    CanvasPane pane;
    DocumentEnv env = pane.rig.env();
    env.make_engine = make_engine_link;
    pane.document = std::make_shared<Document>(Document::create(song(), std::nullopt, AppFolders{}, false, env));
    pane.view = TimelineView::create(pane.document);
    open_audio_editor(pane.view, 50);
    pane.editor().fitted = true;
    pane.editor().zoom = 480.0;
    pane.canvas_frame();
    engine::Engine* engine = pane.document->engine->handle();
    ASSERT_NE(engine, nullptr);
    pane.move({ 300, 50 });
    pane.canvas_frame();
    pane.button({ 300, 50 }, true);
    pane.canvas_frame();
    ASSERT_EQ(engine->position, 144000u);
    // 3 px are 1,440 samples, under 1/25 s (1,920): no seek.
    pane.move({ 303, 50 });
    pane.canvas_frame();
    EXPECT_EQ(engine->position, 144000u);
    // 310 × 480 = 148800 is 4800 samples from the last seek at 144000, beyond the limit of 1920.
    // The playhead goes to the pointer itself and not by steps of the limit.
    pane.move({ 310, 50 });
    pane.canvas_frame();
    EXPECT_EQ(engine->position, 148800u) << "past 1/25 s the playhead follows";
    pane.button({ 310, 50 }, false);
    pane.canvas_frame();
}

TEST(AudioEditorCanvas, DebuggingVariablesParseWhatTheyTakeAndSkipTheRest) {
    EXPECT_EQ(view_of_variable("2,4"), (std::pair{ 2.0, 4.0 }));
    // The pieces that are not numbers, "x" and the empty one, drop out, and the two that remain
    // make the pair. Values that are not finite drop out likewise, so "nan,inf" leaves nothing.
    EXPECT_EQ(view_of_variable("x,2,,4"), (std::pair{ 2.0, 4.0 })) << "bad pieces skipped";
    EXPECT_FALSE(view_of_variable("2"));
    EXPECT_FALSE(view_of_variable("nan,inf"));

    struct ViewCase {
        std::pair<double, double> asked;
        float width;
        double zoom;
    };
    // The pair is start and length in seconds. 4 s are 192000 samples, over 1000 px 192 a pixel. A
    // length of 0 or less ends at the lower bound, and a width of 0, which would divide by zero,
    // at the upper one.
    const ViewCase views[] = { { { 2, 4 }, 1000.0f, 192.0 },
                               { { 0, 0 }, 1000.0f, k_editor_min_zoom },
                               { { 1, -3 }, 1000.0f, k_editor_min_zoom },
                               { { 1, 3 }, 0.0f, k_editor_max_zoom } };
    for (const ViewCase& c : views) {
        SCOPED_TRACE(c.asked.second);
        AudioEditor editor;
        apply_view_variable(editor, c.asked, 48000, c.width);
        EXPECT_DOUBLE_EQ(editor.zoom, c.zoom);
        EXPECT_DOUBLE_EQ(editor.scroll, c.asked.first * 48000.0);
    }

    EXPECT_EQ(hover_of_variable("line:1:2", 0), (Zone{ editor_zone::LevelHandle{ 1, 2 } }));
    EXPECT_EQ(hover_of_variable("region:+3:x", 0), (Zone{ editor_zone::Inside{ 3, 0 } })) << "no number counts as 0";
    // The second argument is the index that counting starts from: attack 2 counted from hit 10 is
    // hit 12. The other zones ignore it or are given 0 here.
    EXPECT_EQ(hover_of_variable("attack:2", 10), (Zone{ editor_zone::Hit{ 12 } }));
    EXPECT_EQ(hover_of_variable("threshold", 0), (Zone{ editor_zone::ThresholdLine{} }));
    EXPECT_FALSE(hover_of_variable("line:1", 0)) << "too few numbers";
    EXPECT_FALSE(hover_of_variable("elsewhere", 0));

    // An unknown name keeps its place in the list as an empty item, so the items after it do not
    // move up in the script. A value that is no number, as in "shorten=x", counts as 0.
    const auto items = requests_of_variable("snap=0,bogus=3,background=-12.5,shorten=x");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (EditorRequest{ ChipKind::Hits, 5, 0.0f }));
    EXPECT_FALSE(items[1]);
    EXPECT_EQ(items[2], (EditorRequest{ ChipKind::Background, 0, -12.5f }));
    EXPECT_EQ(items[3], (EditorRequest{ ChipKind::Background, 3, 0.0f }));
}

TEST(AudioEditorCanvas, AeViewSetsTheShownSpanOnEveryFrame) {
    CanvasPane pane;
    const ScopedEnv view("AE_VIEW", "2,4");
    // The first frame already shows the span from 2 s, sample 96000, with 4 s across the width.
    // The right edge is therefore at 6 s.
    pane.canvas_frame();
    EXPECT_DOUBLE_EQ(pane.editor().scroll, 96000.0);
    EXPECT_DOUBLE_EQ(pane.editor().sample_at(k_canvas.max.x, k_canvas.min.x), 6.0 * 48000.0);
}

TEST(AudioEditorCanvas, AeDoAsksOnTheFortyFirstCountedFrameAndEveryTwentyFiveAfter) {
    // The pane is here for its constructor, which starts the frame count anew. The loop then calls
    // `scripted_frame` on an editor of its own, without drawing a canvas.
    CanvasPane pane;
    pane.analysed();
    const ScopedEnv script("AE_DO", "snap=0,grid=0");
    std::vector<std::pair<std::uint64_t, std::int32_t>> asked;
    AudioEditor editor;
    ToolView tv;
    for (std::uint64_t frame = 0; frame < 120; ++frame) {
        // Emptied before each call, so that a request left from an earlier frame is not counted
        // again; an action of -1 means that nothing was asked. The loop runs past frames 90 and
        // 115 to show that the two items are not repeated.
        editor.request = {};
        scripted_frame(editor, tv, 0);
        if (editor.request.action != -1)
            asked.emplace_back(frame, editor.request.action);
    }
    EXPECT_EQ(asked, (std::vector<std::pair<std::uint64_t, std::int32_t>>{ { 40, 5 }, { 65, 6 } }));
}

TEST(AudioEditorCanvas, AeDragPutsALevelOrAHitDragInProgressFromFrameFortyOne) {
    CanvasPane pane;
    pane.analysed();
    auto hits = std::make_shared<std::vector<std::uint64_t>>(std::vector<std::uint64_t>{ 24000, 72000, 120000 });
    pane.editor().hits = hits;
    pane.editor().hits_sensitivity_cached = pane.editor().hits_sensitivity;
    pane.editor().shown = { ChipKind::Phrases, ChipKind::Background, ChipKind::Hits };
    // The left edge at 48000 hides the hit at 24000. "hit:0" counts from the edge and so means
    // 72000, and 12 ms at 48 kHz are 576 samples.
    pane.editor().scroll = 48000.0;
    {
        const ScopedEnv drag("AE_DRAG", "hit:0:12");
        for (int i = 0; i < 41; ++i)
            pane.canvas_frame();
        EXPECT_TRUE(std::holds_alternative<std::monostate>(pane.editor().drag)) << "not before frame 41";
        const PaintRecording rec = pane.canvas_record();
        const auto* hit = std::get_if<editor_drag::Hit>(&pane.editor().drag);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->at, 72000u) << "the first hit right of the left edge";
        EXPECT_EQ(hit->to, 72000u + 576u);
        // The new place, 72576, is 24576 samples right of the edge and is drawn at x = 24576 / 480
        // = 51.2.
        const float x = pane.drawn.x_of(static_cast<double>(72000 + 576));
        const bool line = std::any_of(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Line && s.points.size() == 2 && std::abs(s.points[0].x - x) < 0.01f &&
                   s.points[0].y == k_body_top;
        });
        EXPECT_TRUE(line) << "drawn at its new place";
    }
    // A scripted drag stays in the editor when the variable goes away. Clearing it lets the next
    // checks start from no drag; the frame count is already past 41, so a single frame is enough
    // for them.
    pane.editor().drag = {};
    {
        // A band index beyond the bands drawn is ignored, so the drag can never refer to a band
        // that is not there.
        const ScopedEnv drag("AE_DRAG", "9:0:-6");
        pane.canvas_frame();
        EXPECT_TRUE(std::holds_alternative<std::monostate>(pane.editor().drag)) << "only 3 bands";
    }
    {
        const ScopedEnv drag("AE_DRAG", "1:x:0:-6");
        pane.canvas_frame();
        EXPECT_EQ(pane.editor().drag, (EditorDrag{ editor_drag::Level{ 1, 0, -6.0f, false } })) << "x skipped";
    }
}

// ---- the tools ---------------------------------------------------------------

/** The clip retouched by a gain entry over 48000 ... 96000 (x 100 ... 200) at -6 dB. */
CanvasPane with_gain() {
    CanvasPane pane;
    // Retouched through the history, so the pane starts with one step and not with none. Tests
    // that count steps therefore compare with a number taken beforehand.
    pane.document->history.edit("Retouch", std::nullopt, [](Project& p) {
        p.set_clip_edits(50, AudioEdits{ { gain({ { 48000, 96000 } }, -6.0f) } });
    });
    // This frame fills `drawn`. Without it a test reading the region's line from
    // `level_ys.at(0).at(0)` would find no band and throw.
    pane.canvas_frame();
    return pane;
}

bool seeks_to(const CanvasPane& pane, std::uint64_t at) {
    const auto& commands = pane.rig.engine->commands;
    // Searches the engine's whole log of commands, so it tells that a seek happened at some point,
    // not that it was the last command.
    return std::find(commands.begin(), commands.end(), "Seek " + std::to_string(at)) != commands.end();
}

TEST(AudioEditorTools, AHandClickOnTheWaveformDeselectsAndSeeksButNotOnAHandle) {
    CanvasPane pane = with_gain();
    const float line = pane.drawn.level_ys.at(0).at(0);
    pane.editor().selection = SampleRange{ 384000, 432000 };
    // x 150 is the middle of the region, at the height of its level line, which is where the
    // handle sits. The click belongs to the handle: the selection stays and no command reaches the
    // engine.
    pane.click_at({ 150, line });
    EXPECT_TRUE(pane.editor().selection) << "a handle keeps the selection";
    EXPECT_TRUE(pane.rig.engine->commands.empty());

    // Nothing but waveform lies at x 600, so the click both deselects and seeks, to 600 × 480 =
    // 288000.
    pane.click_at({ 600, 300 });
    EXPECT_FALSE(pane.editor().selection);
    EXPECT_TRUE(seeks_to(pane, 288000));
}

TEST(AudioEditorTools, AnEraserClickSetsARegionAsideOrSeeksOnEmptyWaveform) {
    CanvasPane pane = with_gain();
    pane.editor().tool = 4;
    const float line = pane.drawn.level_ys.at(0).at(0);
    // The same spot that the hand tool reads as a handle now stands for the whole region. Off the
    // regions the eraser's click falls back to a seek, like the hand's.
    pane.click_at({ 150, line });
    EXPECT_EQ(pane.last_label(), "Set a region aside");
    pane.click_at({ 600, 300 });
    EXPECT_TRUE(seeks_to(pane, 288000));
}

TEST(AudioEditorTools, ThePointerAndTheHintSayWhatAGestureWillDo) {
    CanvasPane pane = with_gain();
    const float line = pane.drawn.level_ys.at(0).at(0);
    pane.move({ 150, line });
    pane.canvas_frame();
    EXPECT_EQ(pane.harness.ui().cursor(), editors::CursorIcon::ResizeVertical);
    pane.canvas_frame();
    EXPECT_EQ(pane.editor().hint, "Pull: its level \u00b7 double-click: back to 0 dB");
    pane.editor().tool = 4;
    pane.move({ 600, 300 });
    pane.canvas_frame();
    EXPECT_EQ(pane.harness.ui().cursor(), editors::CursorIcon::Crosshair);

    // The hint over a Background detection's handle speaks of them all.
    ToolView tv;
    Band pauses;
    pauses.origin = BandOrigin::Detection;
    pauses.kind = ChipKind::Background;
    tv.bands = { pauses };
    EXPECT_EQ(tool_hint(tv, 1, editor_zone::LevelHandle{ 0, 0 }),
              "Pull: the level of them all \u00b7 Alt: this one alone \u00b7 double-click: back to 0 dB");
    EXPECT_EQ(tool_cursor(1, editor_zone::Hit{ 0 }, false, false), editors::CursorIcon::Grab);
    EXPECT_EQ(tool_cursor(1, editor_zone::Hit{ 0 }, false, true), editors::CursorIcon::Text);
}

TEST(AudioEditorTools, ALevelPullAndAnEraserDragAreOneStepEach) {
    CanvasPane pane = with_gain();
    const float line = pane.drawn.level_ys.at(0).at(0);
    // Smaller y is louder, so the path pulls the level up, over three frames. These frames must
    // not record steps of their own; the one step is made at the release.
    const std::vector<Vec2> path{ { 150, line - 10 }, { 150, line - 30 }, { 150, line - 60 } };
    pane.hold({});
    pane.move({ 150, line });
    pane.canvas_frame();
    pane.button({ 150, line }, true);
    pane.canvas_frame();
    PaintRecording last;
    for (const Vec2 at : path) {
        pane.move(at);
        // Keeps the last frame's painting while the button is still down, since the label is drawn
        // only as long as the drag lasts.
        last = pane.canvas_record();
    }
    const auto* level = std::get_if<editor_drag::Level>(&pane.editor().drag);
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(timeline_test::has_text(last, drag_label(pane.drawn, pane.editor().drag)));
    pane.button(path.back(), false);
    pane.canvas_frame();
    EXPECT_EQ(pane.last_label(), "Set a level");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(pane.editor().drag));
    const std::size_t steps = pane.steps();

    pane.editor().tool = 4;
    // One long frame between the two gestures, so that the press that follows is a new one and not
    // half of a double-click.
    pane.harness.time_step(1.0f);
    pane.move({ 600, 300 });
    pane.canvas_frame();
    pane.harness.time_step(1.0f / 60.0f);
    pane.button({ 600, 300 }, true);
    pane.canvas_frame();
    for (const float x : { 620.0f, 660.0f, 700.0f }) {
        pane.move({ x, 300 });
        pane.canvas_frame();
    }
    pane.button({ 700, 300 }, false);
    pane.canvas_frame();
    EXPECT_EQ(pane.steps(), steps + 1);
    EXPECT_EQ(pane.last_label(), "Erase a noise");
}

TEST(AudioEditorTools, DeleteWithASelectionErasesItWhateverLiesUnderThePointer) {
    CanvasPane pane = with_gain();
    pane.editor().selection = SampleRange{ 384000, 432000 };
    const float line = pane.drawn.level_ys.at(0).at(0);
    // The pointer rests on the gain region's handle, which Delete would otherwise act on. The
    // selection lies elsewhere, at x 800 ... 900, and takes precedence.
    pane.move({ 150, line });
    pane.canvas_frame();
    pane.pending_delete = true;
    pane.canvas_frame();
    EXPECT_EQ(pane.last_label(), "Erase a noise");

    // Without a selection, over nothing: nothing.
    pane.editor().selection.reset();
    const std::size_t steps = pane.steps();
    pane.move({ 700, 300 });
    pane.canvas_frame();
    pane.pending_delete = true;
    pane.canvas_frame();
    EXPECT_EQ(pane.steps(), steps);
}

TEST(AudioEditorTools, DragLabelsReadTheirValues) {
    // Without bands, index 3 points at nothing, as when a band disappears in the middle of a drag;
    // the label then falls back to "This part". The rates must be set, since pauses and hits are
    // turned into time by them: 12000 / 48000 = 0.25 s, and 576 samples are 12 ms.
    ToolView tv;
    tv.source_rate = 48000;
    tv.project_rate = 48000;
    EXPECT_EQ(drag_label(tv, editor_drag::Level{ 3, 0, 2.5f, true }), "This part \u00b7 +2.5 dB") << "a band gone";
    EXPECT_EQ(drag_label(tv, editor_drag::Level{ 3, 0, -60.1f, true }), "This part \u00b7 Removed");
    EXPECT_EQ(drag_label(tv, editor_drag::Pause{ 0, 12000, 0, false }), "Every pause: 0.25 s");
    EXPECT_EQ(drag_label(tv, editor_drag::Threshold{ -42.0f }), "Threshold -42 dB");
    EXPECT_EQ(drag_label(tv, editor_drag::Hit{ 48000, 48576, 0, false }), "+12 ms");
}

TEST(AudioEditorTools, TheMenuOffersWhatLiesUnderTheRightClick) {
    CanvasPane pane = with_gain();
    ToolView tv = pane.drawn;
    // Replaces the drawn hits by one in place and one moved by 480 samples, because the menu
    // offers "Back in place" only for the moved one.
    tv.hits = { { 240000, 240000 }, { 300000, 300480 } };
    const std::vector<std::string> selection_rows{ "Bring up to the voice's level", "Normalize to -1 dB peak",
                                                   "Lower by 6 dB", "Remove", "Deselect" };
    struct Case {
        const char* name;
        MenuTarget target;
        bool selected, loop;
        const char* under;
        std::vector<std::string> texts;
    };
    // The last number of a target is the sample clicked. At 60000 it lies within the selection
    // 48000 ... 96000, whose rows then win over the handle and the loop. At 300000 it lies
    // outside, so the selection that exists does not count and the general rows appear.
    const Case cases[] = {
        { "inside the selection, over a handle", { editor_zone::LevelHandle{ 0, 0 }, false, 0, 0, 60000 }, true, true,
          "Bass", selection_rows },
        { "empty waveform with a loop", { Zone{}, false, 0, 0, 300000 }, true, true, nullptr,
          { "Drag across the waveform to select a part first", "Remove loop" } },
        { "a hit in place without an Under track", { editor_zone::Hit{ 0 }, false, 0, 0, 240000 }, false, false,
          nullptr, { "Slide this hit sideways to move it in time" } },
        { "a moved hit with an Under track", { editor_zone::Hit{ 1 }, false, 0, 0, 300000 }, false, false, "Bass",
          { "Onto the nearest hit of Bass", "Back in place" } },
        { "an entry's handle", { editor_zone::LevelHandle{ 0, 0 }, false, 0, 0, 60000 }, false, false, nullptr,
          { "Back to its own level", "Remove this one", "Set it aside" } },
        { "a band gone since the right-click", { editor_zone::Inside{ 7, 0 }, false, 0, 0, 60000 }, false, false,
          nullptr, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolMenuArgs args;
        args.target = c.target;
        if (c.selected)
            args.selection = SampleRange{ 48000, 96000 };
        args.has_loop = c.loop;
        args.tv = &tv;
        if (c.under != nullptr)
            args.under_name = std::string(c.under);
        // Draws the menu on its own, without a canvas, so the texts recorded are exactly its rows.
        // The choice returned is of no interest here.
        const PaintRecording rec = pane.harness.record([&](editors::Ui& ui) { (void)tool_menu(ui, args); });
        EXPECT_EQ(timeline_test::texts(rec), c.texts);
    }
}

TEST(AudioEditorTools, AMenuRowChosenActsInThatFrame) {
    CanvasPane pane = with_gain();
    pane.editor().selection = SampleRange{ 384000, 432000 };
    // x 850 is sample 408000, within the selection, so the menu is the selection's.
    pane.click_at({ 850, 300 }, {}, editors::PointerButton::Secondary);
    const PaintRecording rec = pane.canvas_record();
    const Shape* remove = text_shape(rec, "Remove");
    ASSERT_NE(remove, nullptr);
    const std::size_t steps = pane.steps();
    pane.click_at(remove->rect.center());
    EXPECT_EQ(pane.steps(), steps + 1);
    EXPECT_EQ(pane.last_label(), "Erase a noise");
    // The row lies over the canvas. Had the click gone through to the waveform, it would have sent
    // a seek.
    EXPECT_TRUE(pane.rig.engine->commands.empty()) << "no click reached the waveform";
}

// ---- the drags ----------------------------------------------------------------

/** Presses at `from` with `held` and moves along `path`, the button kept down. */
void press_and_move(CanvasPane& pane, Vec2 from, const std::vector<Vec2>& path, editors::Modifiers held = {}) {
    // A second passes first, so that the press is not taken for half of a double-click, and the
    // usual step returns before it. The button stays down so that a test can look at the drag in
    // progress; `release` has to follow to finish it.
    pane.harness.time_step(1.0f);
    pane.hold(held);
    pane.move(from);
    pane.canvas_frame();
    pane.harness.time_step(1.0f / 60.0f);
    pane.button(from, true);
    pane.canvas_frame();
    for (const Vec2 at : path) {
        pane.move(at);
        pane.canvas_frame();
    }
}

void release(CanvasPane& pane, Vec2 at) {
    // The modifiers are still held in the frame that takes the release, and are let go in the one
    // after. The end of the gesture thus sees the same keys as its course.
    pane.button(at, false);
    pane.canvas_frame();
    pane.hold({});
    pane.canvas_frame();
}

/** The editor showing `kinds` from cached detections at -50 dB. */
void detected(CanvasPane& pane, std::vector<ChipKind> kinds, Detections found) {
    pane.analysed();
    pane.editor().shown = std::move(kinds);
    // The editor's threshold, the one inside the detections and the one they are cached under must
    // agree. Only then are the given detections current and used as they are. The threshold a
    // caller puts into `found` is overwritten here.
    pane.editor().threshold_db = -50.0f;
    found.threshold_db = -50.0f;
    pane.editor().detections = found;
    pane.editor().detections_threshold_db = -50.0f;
    pane.canvas_frame();
}

TEST(AudioEditorDrags, LevelLinesStopAtTheirCeilingAndTheBottomRemoves) {
    struct Case {
        const char* name;
        bool breaths;
        float to_y;
        float db;
        const char* label;
    };
    const Case cases[] = {
        { "breaths stop at 0 dB", true, 80.0f, 0.0f, "Breaths: all \u00b7 0 dB" },
        { "a gain line at +18", false, 80.0f, 18.0f, "This part \u00b7 +18.0 dB" },
        { "the bottom removes", false, 539.0f, -60.1f, "This part \u00b7 Removed" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasPane pane = with_gain();
        if (c.breaths) {
            // An empty held list hides the stored gain entry, so the breaths detection becomes
            // band 0 and its line is the one read below.
            pane.view.pending_edits = PendingEdits{ 50, {} };
            detected(pane, { ChipKind::Breaths }, { {}, {}, { { 48000, 96000 } }, 0.0f });
        }
        const float line = pane.drawn.level_ys.at(0).at(0);
        // y 80 is well above the top of the scale and 539 is at the canvas's bottom, so both pulls
        // overshoot. The level stops at the ceiling of its kind, 0 dB for breaths and +18 dB for a
        // gain; at the bottom it becomes -60.1, just under the limit, which reads as "Removed".
        press_and_move(pane, { 150, line }, { { 150, line - 5 }, { 150, c.to_y } });
        const auto* level = std::get_if<editor_drag::Level>(&pane.editor().drag);
        ASSERT_NE(level, nullptr);
        EXPECT_NEAR(level->db, c.db, 1e-3);
        EXPECT_EQ(drag_label(pane.drawn, pane.editor().drag), c.label);
        release(pane, { 150, c.to_y });
    }
}

TEST(AudioEditorDrags, APauseKeepsEightyMillisecondsAtLeast) {
    for (const auto& [length, name] : { std::pair{ 48000ull, "1 s" }, std::pair{ 2400ull, "50 ms" } }) {
        SCOPED_TRACE(name);
        CanvasPane pane;
        detected(pane, { ChipKind::Background }, { {}, { { 96000, 96000 + length } }, {}, 0.0f });
        const float middle = pane.drawn.x_of(96000.0 + static_cast<double>(length) / 2.0);
        // The pause's handle sits at the middle of the pause near the bottom. 400 px are far more
        // than either pause is wide, so what remains is the minimum: 80 ms, or 3840 samples. The
        // second pause, 2400 samples long, gets the same value although it was shorter to begin
        // with.
        press_and_move(pane, { middle, 530 }, { { middle + 10, 530 }, { middle + 400, 530 } });
        const auto* pause = std::get_if<editor_drag::Pause>(&pane.editor().drag);
        ASSERT_NE(pause, nullptr);
        EXPECT_EQ(pause->keep, 3840u);
        EXPECT_EQ(drag_label(pane.drawn, pane.editor().drag), "Every pause: 0.08 s");
        release(pane, { middle + 400, 530 });
        EXPECT_EQ(pane.last_label(), "Shorten the pauses");
    }
}

TEST(AudioEditorDrags, TheThresholdStaysInRangeAndIsStoredRounded) {
    for (const bool retouched : { true, false }) {
        SCOPED_TRACE(retouched);
        CanvasPane pane;
        if (retouched)
            pane.document->history.edit("Retouch", std::nullopt, [](Project& p) {
                AudioEdits edits;
                // An entry that carries its own threshold of -50 dB. The round without it has a
                // detection but nothing stored to write a new threshold to.
                edits.entries.push_back({ true, AudioEdits::Background{ { { 96000, 144000 } }, -12.0f, -50.0f } });
                p.set_clip_edits(50, std::move(edits));
            });
        detected(pane, { ChipKind::Background }, { {}, { { 96000, 144000 } }, {}, 0.0f });
        ASSERT_TRUE(pane.drawn.threshold_line);
        const Vec2 box = pane.drawn.threshold_line->center();
        // Both directions go far beyond the canvas, so the values seen are the bounds themselves,
        // -6 dB above and -90 dB below.
        press_and_move(pane, box, { { box.x, box.y - 10 }, { box.x, box.y - 2000 } });
        EXPECT_EQ(pane.editor().drag, (EditorDrag{ editor_drag::Threshold{ -6.0f } }));
        pane.move({ box.x, box.y + 4000 });
        pane.canvas_frame();
        EXPECT_EQ(pane.editor().drag, (EditorDrag{ editor_drag::Threshold{ -90.0f } }));
        const std::size_t steps = pane.steps();
        // Puts a value with a half in place by hand, since a pointer position would hardly give
        // one. The release then has to round it, to -43.
        pane.editor().drag = editor_drag::Threshold{ -42.5f };
        release(pane, { box.x, box.y + 4000 });
        EXPECT_EQ(pane.editor().threshold_db, -43.0f);
        // The editor takes the new threshold in both rounds. A step is recorded only where an
        // entry stores it, because otherwise the project has not changed.
        EXPECT_EQ(pane.steps(), steps + (retouched ? 1 : 0));
        if (retouched) {
            EXPECT_EQ(pane.last_label(), "Set the threshold");
            const auto& entry = std::get<AudioEdits::Background>((**pane.clip(50)->edits).entries.at(0).repair);
            EXPECT_EQ(entry.threshold_db, -43.0f);
        }
    }
}

TEST(AudioEditorDrags, AHitSnapsToItsOwnPlaceAndKeepsItsDistanceFromItsNeighbours) {
    CanvasPane pane;
    pane.analysed();
    pane.editor().hits = std::make_shared<std::vector<std::uint64_t>>(std::vector<std::uint64_t>{ 48000, 96000, 144000 });
    pane.editor().hits_sensitivity_cached = pane.editor().hits_sensitivity;
    pane.editor().shown = { ChipKind::Hits };
    pane.canvas_frame();
    // x 200 is the hit at 96000. 7 px are 3360 samples, less than the magnet's 8 px or 3840, so
    // the hit stays on its own place and the release has nothing to record.
    press_and_move(pane, { 200, 300 }, { { 203, 300 }, { 207, 300 } });
    EXPECT_EQ(pane.editor().drag, (EditorDrag{ editor_drag::Hit{ 96000, 96000, 0, false } })) << "within 8 px of its place";
    EXPECT_EQ(pane.harness.ui().cursor(), editors::CursorIcon::Grabbing);
    EXPECT_EQ(drag_label(pane.drawn, pane.editor().drag), "+0 ms");
    release(pane, { 207, 300 });
    EXPECT_EQ(pane.steps(), 0u) << "unmoved: no step";

    press_and_move(pane, { 200, 300 }, { { 203, 300 }, { 207, 300 } }, timeline_test::keys(true, false));
    EXPECT_EQ(pane.editor().drag, (EditorDrag{ editor_drag::Hit{ 96000, 99360, 0, false } })) << "Ctrl: no magnet";
    // The pointer goes to sample 192000, beyond the next hit at 144000. The hit stops short of it
    // by half the gap of 48000 plus one sample, at 119999, so the order of the hits is kept.
    pane.move({ 400, 300 });
    pane.canvas_frame();
    EXPECT_EQ(std::get<editor_drag::Hit>(pane.editor().drag).to, 144000u - 24001u) << "half the gap plus one";
    release(pane, { 400, 300 });
    EXPECT_EQ(pane.last_label(), "Move a hit");

    // Shift+drag on a hit selects.
    press_and_move(pane, { 100, 300 }, { { 110, 300 }, { 150, 300 } }, timeline_test::keys(false, false, true));
    release(pane, { 150, 300 });
    EXPECT_EQ(pane.editor().selection, (SampleRange{ 48000, 72000 }));
}

TEST(AudioEditorDrags, AltDragMovesTheClipAndAnEmptyEraseRecordsNothing) {
    CanvasPane pane = with_gain();
    const float line = pane.drawn.level_ys.at(0).at(0);
    // Alt means two things: on a handle it pulls that region alone, on bare waveform it moves the
    // clip. Here the handle comes first, so the clip's start must still be 0 after the release.
    press_and_move(pane, { 150, line }, { { 150, line - 10 }, { 150, line - 40 } }, timeline_test::keys(false, true));
    const auto* level = std::get_if<editor_drag::Level>(&pane.editor().drag);
    ASSERT_NE(level, nullptr) << "Alt on a handle pulls that region alone";
    EXPECT_TRUE(level->alone);
    release(pane, { 150, line - 40 });
    EXPECT_EQ(pane.clip(50)->start, 0u);

    // 50 px are 24000 samples, or 500 ms at 48 kHz. Neither an Under track nor a magnet is there
    // to change that.
    press_and_move(pane, { 600, 300 }, { { 610, 300 }, { 650, 300 } }, timeline_test::keys(false, true));
    EXPECT_EQ(drag_label(pane.drawn, pane.editor().drag), "+500 ms");
    release(pane, { 650, 300 });
    EXPECT_EQ(pane.last_label(), "Move clips");
    EXPECT_EQ(pane.clip(50)->start, 24000u);

    const std::size_t steps = pane.steps();
    pane.editor().tool = 4;
    pane.canvas_frame();
    // The pointer goes out and comes back to where it was pressed, so the span has no length at
    // the release.
    press_and_move(pane, { 700, 300 }, { { 720, 300 }, { 700, 300 } });
    release(pane, { 700, 300 });
    EXPECT_EQ(pane.steps(), steps) << "an erase span of nothing";
}

/** The song with a second clip of the same take on "Vox" (51, from
    500,000) and a clip of "/media/bass.wav" on "Bass" (52, from 0), whose
    hits the view already knows: the take's at 48,000, the bass's `magnets`
    (file frames, at the project's rate). */
CanvasPane with_hits(std::vector<std::uint64_t> magnets) {
    Project p = song();
    p.sources[8] = Source{ FilePath("/media/bass.wav"), 1, 48000, 960000 };
    Clip again = timeline_test::audio(51, 500000, 480000);
    again.source = 7;
    p.track_mut(1)->clips.push_back(again);
    Clip bass = timeline_test::audio(52, 0, 960000);
    bass.source = 8;
    p.track_mut(2)->clips = { bass };
    CanvasPane pane(std::move(p));
    const Project& project = pane.document->project();
    const auto known = [&](std::uint64_t clip, std::vector<std::uint64_t> hits) {
        // The cache is keyed by the media's path and not by the clip. Clip 51 plays the same
        // source as 50, so the one entry serves both, which is how the neighbour comes to have a
        // hit of its own. The assertion below leaves this lambda alone, not the function around
        // it.
        const auto key = engine::clip_media_path(project, pane.document->path, *project.clip(clip));
        ASSERT_TRUE(key);
        OnsetAnalysis entry;
        // Copied here, because the next line moves `hits` away; in the other order this list would
        // be built from a vector already emptied.
        entry.onsets = std::make_shared<const std::vector<std::uint64_t>>(hits);
        entry.hits = std::make_shared<const std::vector<std::uint64_t>>(std::move(hits));
        entry.rate = 48000;
        pane.view.onset_cache.insert_or_assign(*key, std::move(entry));
    };
    known(50, { 48000 });
    known(52, std::move(magnets));
    pane.editor().under_track = 2;
    pane.canvas_frame();
    return pane;
}

TEST(AudioEditorDrags, AnAltDragMovesTheClipWithItsOwnHitsSnappedOntoTheNearestMagnet) {
    // Dragged 50 px (24,000 samples), the clip's hit lands at 72,000. The
    // snap reaches 8 px (3,840 samples), not further; the clip's own hit
    // counts, not the one its neighbour on the track brings at 548,000 +
    // 24,000, for all that a magnet lies closer to that one.
    struct Case { std::vector<std::uint64_t> magnets; std::uint64_t start; const char* label; };
    // With 75000 the hit needs 3000 more than the pointer gave, so the clip starts at 27000, which
    // is 562.5 ms and reads +563. Of 71000 and 75000 the first is nearer to 72000 and gives 23000.
    // 3839 samples away still snaps; 3840 does not, so the reach is exclusive. In the fifth case
    // 573000 is only 1000 from the neighbour's hit and must be passed over.
    const Case cases[] = {
        { { 75000 }, 27000, "+563 ms" },
        { { 72000 - 3839 }, 24000 - 3839, "+420 ms" },
        { { 71000, 75000 }, 23000, "+479 ms" },
        { { 72000 + 3840 }, 24000, "+500 ms" },
        { { 75000, 573000 }, 27000, "+563 ms" },
        { {}, 24000, "+500 ms" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        CanvasPane pane = with_hits(c.magnets);
        // The bass clip starts at 0 and its file has the project's rate, so its file frames are
        // project samples and appear as magnets unchanged.
        ASSERT_EQ(pane.drawn.magnets, c.magnets);
        // Makes sure that y 300 lies in the waveform and not in the Under track's strip, or the
        // drag below would start in the wrong part.
        ASSERT_GT(pane.drawn.split, 300.0f);
        press_and_move(pane, { 600, 300 }, { { 610, 300 }, { 650, 300 } }, timeline_test::keys(false, true));
        ASSERT_TRUE(std::holds_alternative<editor_drag::Shift>(pane.editor().drag));
        EXPECT_EQ(drag_label(pane.drawn, pane.editor().drag), c.label);
        release(pane, { 650, 300 });
        EXPECT_EQ(pane.last_label(), "Move clips");
        EXPECT_EQ(pane.clip(50)->start, c.start);
        EXPECT_EQ(pane.clip(51)->start, 500000u) << "only the edited clip moves";
    }
}

TEST(AudioEditorDrags, AnEdgeOnTheSelectionMovesOnlyItAndOnADetectionMakesAnEntry) {
    CanvasPane pane;
    detected(pane, { ChipKind::Breaths }, { {}, {}, { { 48000, 96000 } }, 0.0f });
    pane.editor().selection = SampleRange{ 240000, 288000 };
    pane.canvas_frame();
    // Band 0 is the breaths detection and band 1 the selection. x 600 is the selection's end,
    // 288000, and the `false` in the zone marks the end edge as opposed to the start.
    EXPECT_EQ(hit_test_zone(pane.drawn, 600, 300), (Zone{ editor_zone::Edge{ 1, 0, false } }));
    press_and_move(pane, { 600, 300 }, { { 610, 300 }, { 650, 300 } });
    release(pane, { 650, 300 });
    // 650 × 480 = 312000. A selection belongs to the editor and not to the project, so moving its
    // edge records no step.
    EXPECT_EQ(pane.editor().selection, (SampleRange{ 240000, 312000 }));
    EXPECT_EQ(pane.steps(), 0u);

    pane.editor().selection.reset();
    pane.canvas_frame();
    // Takes the detection's end from 96000 to 120000. A detection is found and not stored, so the
    // changed region has to become an entry of the clip, and that is a step.
    press_and_move(pane, { 200, 300 }, { { 210, 300 }, { 250, 300 } });
    release(pane, { 250, 300 });
    EXPECT_EQ(pane.last_label(), "Retouch a region");
    const auto& entries = (**pane.clip(50)->edits).entries;
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(entries.front().on);
    const auto& breaths = std::get<AudioEdits::Breaths>(entries.front().repair);
    EXPECT_EQ(breaths.regions.at(0).end, 120000u);
}

TEST(AudioEditorDrags, ASingleBadgeRepairsThenUndoesAndAGroupZoomsOntoIt) {
    CanvasPane pane;
    // At 480 samples a pixel the clicks lie at x 50, 100, 105, about 110 and 250. The middle three
    // are close enough to share a badge, so five clicks make three badges.
    pane.analysed(analysis({ { 24000, 24010 }, { 48000, 48010 }, { 50400, 50410 }, { 52790, 52800 }, { 120000, 120010 } }));
    pane.editor().shown = { ChipKind::Clicks };
    pane.canvas_frame();
    ASSERT_EQ(pane.drawn.badges.size(), 3u);
    const float first = pane.drawn.badges[0].x0;
    const float last = pane.drawn.badges[2].x0;
    pane.click_at({ first, k_body_top + 9.0f });
    pane.click_at({ last, k_body_top + 9.0f });
    // The third click hits the first badge again and takes its repair out. Adding and taking out
    // are each a step, which makes three.
    pane.click_at({ first, k_body_top + 9.0f });
    ASSERT_EQ(pane.steps(), 3u);
    EXPECT_EQ(pane.last_label(), "Repair the audio");
    ASSERT_TRUE(pane.clip(50)->edits);
    const auto& entries = (**pane.clip(50)->edits).entries;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].on);
    const auto& regions = std::get<AudioEdits::Clicks>(entries[0].repair).regions;
    ASSERT_EQ(regions.size(), 1u) << "the first added, then taken out again";
    EXPECT_EQ(regions[0].start, 120000u);

    // Copied, because the click below runs frames that fill `drawn` anew.
    const CanvasBadge group = pane.drawn.badges[1];
    EXPECT_EQ(group.count, 3u);
    pane.click_at({ 0.5f * (group.x0 + group.x1), k_body_top + 9.0f });
    // The group reaches from 48000 to 52800, 4800 samples. The view takes three times that, with
    // one such length before it and one after: 14400 / 1000 = 14.4 samples a pixel, from 48000 -
    // 4800 = 43200.
    EXPECT_NEAR(pane.editor().zoom, 4800.0 * 3.0 / 1000.0, 1e-9);
    EXPECT_NEAR(pane.editor().scroll, 43200.0, 1e-6);
}

TEST(AudioEditorDrags, AnIssueOverTwoRegionsTakesOutTheFirstAndNoAnalysisDoesNothing) {
    CanvasPane pane;
    pane.document->history.edit("Retouch", std::nullopt, [](Project& p) {
        AudioEdits edits;
        // Two regions with a gap of one sample between them; the click at 24000 ... 24010 reaches
        // into both.
        edits.entries.push_back({ true, AudioEdits::Clicks{ { { 23990, 24004 }, { 24005, 24020 } } } });
        p.set_clip_edits(50, std::move(edits));
    });
    pane.editor().shown = { ChipKind::Clicks };
    pane.canvas_frame();
    ToolView tv = pane.drawn;
    // Without an analysis there is no list of clicks for index 0 to point into, so the call must
    // leave the project alone. The one step counted is the retouch above.
    toggle_repair(pane.view, *pane.document, *pane.clip(50), pane.editor(), tv, ChipKind::Clicks, 0);
    EXPECT_EQ(pane.steps(), 1u) << "no analysis: nothing";

    pane.analysed(analysis({ { 24000, 24010 } }));
    pane.canvas_frame();
    // The view is taken again after a frame with the analysis, as the copy from before knows
    // nothing of the click.
    tv = pane.drawn;
    toggle_repair(pane.view, *pane.document, *pane.clip(50), pane.editor(), tv, ChipKind::Clicks, 0);
    EXPECT_EQ(pane.last_label(), "Repair the audio");
    const auto& regions = std::get<AudioEdits::Clicks>((**pane.clip(50)->edits).entries.at(0).repair).regions;
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].start, 24005u) << "the second stays";
}

void double_click(CanvasPane& pane, Vec2 at) {
    // The long frame parts this from an earlier press. The two clicks then follow within four
    // frames of 1/60 s, near enough in time and place to count as one double-click.
    pane.harness.time_step(1.0f);
    pane.move(at);
    pane.canvas_frame();
    pane.harness.time_step(1.0f / 60.0f);
    for (int i = 0; i < 2; ++i) {
        pane.button(at, true);
        pane.canvas_frame();
        pane.button(at, false);
        pane.canvas_frame();
    }
}

TEST(AudioEditorTools, DoubleClicksPutAHitBackSelectAPhraseOrDoNothingOnAnEntrylessHandle) {
    CanvasPane pane;
    pane.document->history.edit("Moved", std::nullopt, [](Project& p) {
        AudioEdits edits;
        edits.entries.push_back({ true, AudioEdits::Moves{ { { 96000, 96960 } } } });
        p.set_clip_edits(50, std::move(edits));
    });
    detected(pane, { ChipKind::Phrases, ChipKind::Hits }, { { { 24000, 72000 } }, {}, {}, 0.0f });
    pane.editor().hits = std::make_shared<std::vector<std::uint64_t>>(std::vector<std::uint64_t>{ 48000, 96000, 144000 });
    pane.editor().hits_sensitivity_cached = pane.editor().hits_sensitivity;
    pane.canvas_frame();
    ASSERT_EQ(pane.drawn.hits.size(), 3u);
    ASSERT_EQ(pane.drawn.hits[1].to, 96960u);

    // An unmoved hit: the phrase under it, where it sounds under the moves.
    double_click(pane, { 101, 300 });
    const PositionMapping& mapping = pane.drawn.mapping;
    EXPECT_EQ(pane.editor().selection, (SampleRange{ mapping.project_sample(24000), mapping.project_sample(72000) }));

    // A moved one goes back.
    const std::size_t steps = pane.steps();
    // The moved hit is found at its target, 96960 or x 202, and not at the 96000 where it was
    // detected.
    double_click(pane, { pane.drawn.x_of(96960.0) + 1.0f, 300 });
    EXPECT_EQ(pane.steps(), steps + 1);
    EXPECT_EQ(pane.last_label(), "Move a hit");

    // The Phrases detection has no entry: its handle's double-click does nothing.
    pane.editor().shown = { ChipKind::Phrases };
    pane.editor().selection.reset();
    pane.canvas_frame();
    const float line = pane.drawn.level_ys.at(0).at(0);
    const std::size_t before = pane.steps();
    // x 100 is the middle of the phrase, which spans x 50 ... 150. The handle takes the
    // double-click, so the phrase is not selected either, even though there is no entry whose
    // level could be reset.
    double_click(pane, { 100, line });
    EXPECT_EQ(pane.steps(), before);
    EXPECT_FALSE(pane.editor().selection);
}

TEST(AudioEditorDrags, AltOnAPauseSqueezesThatOneAlone) {
    CanvasPane pane;
    detected(pane, { ChipKind::Background }, { {}, { { 48000, 96000 }, { 144000, 192000 } }, {}, 0.0f });
    // The second pause spans x 300 ... 400 with its handle at 350. A pull of 30 px takes 14400
    // samples from both sides, so 48000 - 28800 = 19200 remain, or 0.40 s.
    press_and_move(pane, { 350, 530 }, { { 360, 530 }, { 380, 530 } }, timeline_test::keys(false, true));
    const auto* pause = std::get_if<editor_drag::Pause>(&pane.editor().drag);
    ASSERT_NE(pause, nullptr) << "Alt on a pause handle squeezes, not the clip";
    EXPECT_TRUE(pause->alone);
    EXPECT_EQ(drag_label(pane.drawn, pane.editor().drag), "This pause: 0.40 s");
    release(pane, { 380, 530 });
    EXPECT_EQ(pane.last_label(), "Shorten the pauses");
    const auto& shorten = std::get<AudioEdits::Shorten>((**pane.clip(50)->edits).entries.at(0).repair);
    ASSERT_EQ(shorten.regions.size(), 2u);
    // One entry holds both pauses. Its common `keep` is their full length of 48000, so the first
    // stays as it was, and the second carries a `keep` of its own that overrides it.
    EXPECT_EQ(shorten.keep, 48000u) << "the others keep their length";
    EXPECT_FALSE(shorten.regions[0].keep);
    EXPECT_EQ(shorten.regions[1].keep, 19200u);
}

} // namespace
} // namespace orvella::ui
