/*
 * Pushes pointer and wheel input into the timeline pane and checks what its frames leave behind in
 * the view, the settings and the document, or draw. Input is queued first and takes effect in the
 * frame that follows. Tests that aim at something on the pane usually run a plain frame
 * beforehand, because `timeline_ui` itself writes the layout, such as the clip area and the row
 * tops, that positions are resolved against. The expected numbers rest on the fixed pane size and
 * on the view's starting values: rows of 72 px, 400 samples per pixel and a header column of 240
 * px.
 */
#include "orvella/ui/timeline/timeline.hpp"
#include "timeline/navigation.hpp"

#include "support/document_fixture.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"

#include "orvella/editors_testing/harness.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using editors::InputEvent;
using editors::Modifiers;
using editors::Rect;
using editors::Vec2;
using editors::testing::Harness;

// A 1000 × 600 pane: the tool bar row takes 32 px, the ruler 34, so the
// clip area runs from (240, 66) to (1000, 574), 760 px wide.
constexpr Rect k_pane{ { 0, 0 }, { 1000, 600 } };
// Holds only while the header column has its starting width; a test that changes `header_width`
// has to read `clip_area` instead.
constexpr float k_clip_left = 240.0f;
constexpr float k_clip_top = 66.0f;

// Track ids are fixed at 100, 101 and so on, so tests can name them. Heights are factors of the
// view's `track_height`, so 2.0 gives a first row of 144 px. The tracks hold no clips.
Project tracks_project(std::size_t count, float first_height = 1.0f) {
    Project p = Project::create("Canvas", 48000);
    for (std::size_t i = 0; i < count; ++i) {
        Track t;
        t.id = 100 + i;
        t.height = i == 0 ? first_height : 1.0f;
        p.tracks.emplace_back(std::move(t));
    }
    return p;
}

struct Canvas {
    // The order of the members matters: the document is created from the rig's environment and the
    // view from the document.
    test::Rig rig;
    std::shared_ptr<Document> document;
    TimelineView view;
    TimelineSettings settings;
    Harness harness{ { 1000, 600 } };

    explicit Canvas(Project project)
        : document(std::make_shared<Document>(
              Document::create(std::move(project), std::nullopt, AppFolders{}, false, rig.env()))),
          view(TimelineView::create(document)) {}

    // The same view and settings go into each frame, so scroll, zoom and requests carry over from
    // one to the next as they would in a running program.
    void frame() {
        harness.frame([&](editors::Ui& ui) { timeline_ui(view, ui, k_pane, settings); });
    }
    /** One frame with the pointer at `at`, the modifiers held and one wheel turn. */
    void wheel(Vec2 at, Modifiers held, Vec2 delta) {
        // The events are queued in the order position, modifiers, wheel, so that the turn already
        // finds the pointer at `at` and the keys held.
        auto& ui = harness.ui();
        InputEvent move;
        move.kind = InputEvent::Kind::PointerMoved;
        move.pos = at;
        ui.push_event(move);
        InputEvent mods;
        mods.kind = InputEvent::Kind::Modifiers;
        mods.modifiers = held;
        ui.push_event(mods);
        InputEvent turn;
        turn.kind = InputEvent::Kind::Wheel;
        turn.delta = delta;
        turn.modifiers = held;
        ui.push_event(turn);
        frame();
    }
    // The timeline position under a pane x. With nothing scrolled, x = 500 is 260 px into the clip
    // area, or 104000 samples at 400 per pixel.
    double time_at(float x) const { return view.scroll_samples + (x - k_clip_left) * view.samples_per_pixel; }
};

// `command` follows `ctrl`, so code that asks for either of them sees the key as held.
Modifiers held(bool ctrl, bool alt, bool shift) {
    Modifiers m;
    m.ctrl = ctrl;
    m.command = ctrl;
    m.alt = alt;
    m.shift = shift;
    return m;
}

TEST(TimelineCanvas, FrameLaysOutThePane) {
    Canvas c(tracks_project(2));
    c.frame();
    EXPECT_EQ(c.view.clip_area, (Rect{ { k_clip_left, k_clip_top }, { 1000, 574 } }));
    EXPECT_EQ(c.view.ruler_rect, (Rect{ { k_clip_left, 32 }, { 1000, 66 } }));
    EXPECT_EQ(c.view.clip_area_width, 760.0f);
    EXPECT_EQ(c.view.row_tops, (std::vector<float>{ 0, 72 }));
    // The flag moves the layout only in the next frame. The strip between the tool bar and the
    // clips then grows from 34 to 139 px.
    c.view.show_master_lanes = true;
    c.frame();
    EXPECT_EQ(c.view.clip_area.min.y, 32 + 139);
}

TEST(TimelineCanvas, CtrlWheelZoomKeepsTheTimeUnderThePointer) {
    Canvas c(tracks_project(1));
    c.frame();
    // Far enough from 0 that the scroll position never hits its lower limit. At the widest zoom
    // the 260 px left of the pointer cover 260 x 200000 = 52 million samples, well below 1e9; near
    // 0 the anchor could not hold.
    c.view.scroll_samples = 1e9;
    const Vec2 at{ 500, 300 };
    const double pointed = c.time_at(at.x);
    for (const float dy : { 120.0f, -120.0f }) {
        SCOPED_TRACE(dy);
        // Turning up zooms in to 0.05 samples per pixel, turning down zooms out to 200000. The
        // second pass starts where the first one ended, so it crosses the whole range.
        const double limit = dy > 0 ? 0.05 : 200000.0;
        for (int i = 0; i < 60; ++i) {
            const double before = c.view.samples_per_pixel;
            c.wheel(at, held(true, false, false), { 0, dy });
            // The tolerance is relative: at about 1e9 samples it allows roughly a thousandth of a
            // sample, which leaves room for rounding in doubles but not for drift over 60 turns.
            EXPECT_NEAR(c.time_at(at.x), pointed, pointed * 1e-12);
            EXPECT_EQ(c.view.scroll_y, 0.0f);
            // Once the limit is reached, further turns must leave the zoom exactly there.
            if (before == limit) {
                EXPECT_EQ(c.view.samples_per_pixel, limit);
            }
        }
        EXPECT_EQ(c.view.samples_per_pixel, limit);
    }
}

TEST(TimelineCanvas, ZoomWithoutAPointerAnchorsTheMiddle) {
    // `apply_wheel` gets by with the view's own fields here, so there is neither a document nor a
    // frame, and the clip area is set by hand.
    TimelineView v = TimelineView::create(nullptr);
    v.clip_area = { { 100, 0 }, { 900, 500 } };
    v.scroll_samples = 50000;
    // The area is 800 px wide, so its middle is 400 px in: 50000 + 400 x 400 = 210000. Zooming by
    // 2 halves the samples per pixel to 200, and the scroll position must become 130000 to keep
    // 210000 there.
    const double middle = v.scroll_samples + 400 * v.samples_per_pixel;
    WheelInput in;
    in.zoom = 2.0;
    apply_wheel(v, in);
    EXPECT_EQ(v.samples_per_pixel, 200.0);
    EXPECT_EQ(v.scroll_samples + 400 * v.samples_per_pixel, middle);
}

TEST(TimelineCanvas, AltWheelScalesRowsAroundThePointedRow) {
    Canvas c(tracks_project(3, 2.0f)); // rows of 144, 72 and 72 px
    c.frame();
    // 30 px into the second row.
    const Vec2 at{ 600, k_clip_top + 174 };
    c.wheel(at, held(false, true, false), { 0, 50 });
    // A wheel turn of 50 scales by exp(50 / 100), about 1.65, so a row grows from 72 to about
    // 118.7 px, inside the limits of 40 and 600. `r` is taken after the limits, because the scroll
    // position has to follow the scale that was really applied.
    const float r = std::clamp(72.0f * std::exp(0.5f), 40.0f, 600.0f) / 72.0f;
    EXPECT_FLOAT_EQ(c.view.track_height, 72.0f * r);
    // The pointed spot lies 174 px down the rows and moves to 174 x r when they grow. Scrolling by
    // the difference, about 113 px, keeps it under the pointer.
    EXPECT_FLOAT_EQ(c.view.scroll_y, 174.0f * r - 174.0f);
    EXPECT_EQ(c.view.scroll_samples, 0.0);
    EXPECT_EQ(c.view.samples_per_pixel, 400.0);
    // Lays the rows out at their new height, so that `track_at_y` does not search the old row
    // tops.
    c.frame();
    const Project& p = c.document->project();
    const auto hit = c.view.track_at_y(p.tracks, at.y - k_clip_top);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->track, 101u);
    EXPECT_NEAR(hit->offset, 30.0f * r, 1e-3);

    for (int i = 0; i < 20; ++i)
        c.wheel(at, held(false, true, false), { 0, 100 });
    EXPECT_EQ(c.view.track_height, 600.0f);
    for (int i = 0; i < 20; ++i)
        c.wheel(at, held(false, true, false), { 0, -100 });
    EXPECT_EQ(c.view.track_height, 40.0f);
    EXPECT_EQ(c.view.waveform_zoom, 1.0f);
}

TEST(TimelineCanvas, AltShiftWheelZoomsOnlyTheWaveforms) {
    Canvas c(tracks_project(2));
    c.frame();
    const Vec2 at{ 600, 200 };
    c.wheel(at, held(false, true, true), { 0, 100 });
    // A turn of 100 multiplies the zoom by e. Five such turns pass the upper limit of 64, so the
    // ten in each loop below are more than enough to reach either end of the range 1 to 64.
    EXPECT_FLOAT_EQ(c.view.waveform_zoom, std::exp(1.0f));
    for (int i = 0; i < 10; ++i)
        c.wheel(at, held(false, true, true), { 0, 100 });
    EXPECT_EQ(c.view.waveform_zoom, 64.0f);
    for (int i = 0; i < 10; ++i)
        c.wheel(at, held(false, true, true), { 0, -100 });
    EXPECT_EQ(c.view.waveform_zoom, 1.0f);
    EXPECT_EQ(c.view.track_height, 72.0f);
    EXPECT_EQ(c.view.scroll_samples, 0.0);
    EXPECT_EQ(c.view.scroll_y, 0.0f);
}

TEST(TimelineCanvas, WheelScrollsTimeAndRows) {
    struct Case {
        const char* what;
        std::size_t tracks;
        Modifiers mods;
        Vec2 at, delta;
        // Time starts at 8000 and a pixel is 400 samples, so a turn of -10 adds 4000 and one of -5
        // sideways adds 2000. A turn of 100 would go back 40000 and stops at 0. The row limit is
        // 720 + 40 - 508 = 252; for two rows that sum is negative, so they cannot scroll at all.
        double scroll_samples;
        float scroll_y;
    };
    // Ten rows are 720 px in a 508 px area: the last row may rise to 40 px
    // above the bottom, so scroll_y stops at 252.
    const Case cases[] = {
        { "shift scrolls time", 10, held(false, false, true), { 600, 200 }, { 0, -10 }, 4000 + 8000, 0 },
        { "shift back stops at 0", 10, held(false, false, true), { 600, 200 }, { 0, 100 }, 0, 0 },
        { "plain wheel scrolls rows", 10, held(false, false, false), { 600, 200 }, { 0, -100 }, 8000, 100 },
        { "down to 40 px above the bottom", 10, held(false, false, false), { 600, 200 }, { 0, -1000 }, 8000, 252 },
        { "sideways wheel scrolls time", 10, held(false, false, false), { 600, 200 }, { -5, 0 }, 8000 + 2000, 0 },
        { "a short project stays put", 2, held(false, false, false), { 600, 200 }, { 0, -1000 }, 8000, 0 },
        { "outside the pane nothing moves", 10, held(false, false, true), { 600, 700 }, { 0, -10 }, 8000, 0 },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas c(tracks_project(k.tracks));
        c.frame();
        // Set after the first frame, so that only the wheel can move the view away from 8000, in
        // either direction.
        c.view.scroll_samples = 8000;
        c.wheel(k.at, k.mods, k.delta);
        EXPECT_EQ(c.view.scroll_samples, k.scroll_samples);
        EXPECT_EQ(c.view.scroll_y, k.scroll_y);
        EXPECT_EQ(c.view.samples_per_pixel, 400.0);
    }
}

TEST(TimelineCanvas, FirstFitWaitsForTheMediaAndNeverFitsAnEmptyEnd) {
    testing::TempDir dir;
    const fs::path wav = test::write_tone(dir / "tone.wav", 1, 48000, 4800);
    Project p = tracks_project(1);
    const std::uint64_t source = p.alloc_id();
    p.sources[source] = Source{ FilePath(wav), 1, 48000, 4800 };
    Clip clip;
    clip.id = p.alloc_id();
    clip.source = source;
    clip.start = 720000;
    clip.length = 4800;
    p.tracks[0].make_mut().clips.push_back(clip);
    // This canvas gets a project without clips, so its end is 0. Fitting that would give a zoom of
    // 0 samples per pixel, so the view must stay unfitted and wait.
    Canvas c(tracks_project(1));
    c.frame();
    EXPECT_FALSE(c.view.fitted); // end 0

    Canvas loaded(p);
    // Asks for the file without running the load job, so the next frame meets a project that has
    // an end but whose media is not ready yet.
    loaded.document->sync_media_pool();
    loaded.frame();
    EXPECT_FALSE(loaded.view.fitted);
    EXPECT_EQ(loaded.view.samples_per_pixel, 400.0);
    loaded.rig.load_all();
    loaded.document->poll();
    loaded.frame();
    ASSERT_TRUE(loaded.view.fitted);
    // The clip ends at 720000 + 4800 = 724800. With 5 % of room after it, spread over 760 px, that
    // makes about 1001.4 samples per pixel.
    EXPECT_EQ(loaded.view.samples_per_pixel, 724800.0 * 1.05 / 760.0);
    EXPECT_EQ(loaded.view.scroll_samples, 0.0);
    // Once only.
    loaded.view.samples_per_pixel = 10;
    loaded.frame();
    EXPECT_EQ(loaded.view.samples_per_pixel, 10.0);
}

TEST(TimelineCanvas, PlayheadFollowJumpsByPages) {
    // 760 px at 400 samples a pixel: 304000 samples in view, 95 % is 288800.
    struct Case {
        const char* what;
        bool playing;
        std::uint64_t position;
        std::uint32_t stream_rate;
        bool gesture;
        bool request;
        // A jump puts the playhead 5 % into the view, 304000 x 0.05 = 15200 samples after its left
        // edge. With a stream rate of 96000 the position 800000 is first converted to 400000
        // project samples; a rate of 0 leaves the position as it is.
        double scroll;
    };
    const Case cases[] = {
        { "inside 95 %", true, 288800, 0, false, false, 0 },
        { "past 95 % puts it at 5 %", true, 288801, 0, false, false, 288801 - 15200 },
        { "at the stream's rate", true, 2 * 400000, 96000, false, false, 400000 - 15200 },
        { "not during a gesture", true, 400000, 0, true, false, 0 },
        { "stopped and unmoved stays", false, 0, 0, false, false, 0 },
        { "unless asked", false, 0, 0, false, true, 0 },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas c(tracks_project(1));
        c.frame();
        c.rig.engine->transport = TransportView{ k.playing, k.position, k.stream_rate };
        c.view.gesture_active = k.gesture;
        c.view.follow_request = k.request;
        c.frame();
        EXPECT_EQ(c.view.scroll_samples, k.scroll);
        // The request is used up even when the playhead is already in view and nothing scrolls;
        // otherwise it could pull the view back in a later frame.
        EXPECT_FALSE(c.view.follow_request);
    }
    // Asked for while the playhead sits before the view.
    Canvas c(tracks_project(1));
    c.frame();
    // The playhead at 0 is now left of the view. Putting it at 5 % would ask for a scroll of
    // -15200, which is limited to 0.
    c.view.scroll_samples = 500000;
    c.view.follow_request = true;
    c.frame();
    EXPECT_EQ(c.view.scroll_samples, 0.0);
}

TEST(TimelineCanvas, EmptyProjectShowsTheDropHint) {
    Canvas c(Project::create("Empty", 48000));
    // `record` returns the shapes that the frame drew, so the text can be checked for wording,
    // font, colour and place.
    const auto shapes = c.harness.record([&](editors::Ui& ui) { timeline_ui(c.view, ui, k_pane, c.settings); });
    const editors::Palette palette = editors::theme_palette(true);
    int hints = 0;
    for (const auto& s : shapes) {
        if (s.kind != editors::Shape::Kind::Text || s.text != "Drop audio files here, or use File › Import audio")
            continue;
        ++hints;
        EXPECT_EQ(s.font.size, 15.0f);
        EXPECT_EQ(s.fill, palette.text_weak);
        // The hint is centred on the clip area, at (620, 320), not on the whole pane. One pixel of
        // tolerance covers the measured size of the text.
        EXPECT_NEAR(s.rect.center().x, (k_clip_left + 1000) / 2, 1.0);
        EXPECT_NEAR(s.rect.center().y, (k_clip_top + 574) / 2, 1.0);
    }
    EXPECT_EQ(hints, 1);

    // A single track without clips is enough to make the hint go away.
    Canvas full(tracks_project(1));
    for (const auto& s : full.harness.record([&](editors::Ui& ui) { timeline_ui(full.view, ui, k_pane, full.settings); }))
        EXPECT_NE(s.text, "Drop audio files here, or use File › Import audio");
}

TEST(TimelineCanvas, NewMidiClipRequestActsOnceOnTheNextFrame) {
    Canvas c(tracks_project(1));
    c.view.new_midi_clip_request = TrackPosition{ 100, 48000 };
    c.frame();
    // The frame clears the request as it acts on it. The second frame shows that no further clip
    // is added, which the size check on the lane confirms.
    EXPECT_FALSE(c.view.new_midi_clip_request);
    c.frame();
    EXPECT_FALSE(c.view.new_midi_clip_request);
    const auto& lane = c.document->project().tracks.at(0)->clips;
    ASSERT_EQ(lane.size(), 1u);
    EXPECT_TRUE(lane[0].is_midi());
    EXPECT_EQ(lane[0].start, 0u) << "1 s lies in the first bar";
    // A bar is 96000 samples, 2 s at 48000. The requested position 48000 falls inside the first
    // one, so the clip starts at the bar line and fills the bar.
    EXPECT_EQ(lane[0].length, 96000u);
    EXPECT_EQ(c.view.selected_clips, std::vector<std::uint64_t>{ lane[0].id });
    EXPECT_EQ(c.document->history.undo_stack.size(), 1u);
}

} // namespace
} // namespace orvella::ui

namespace orvella::ui {
namespace {

TEST(TimelineCanvas, TheRowsScrollBarScrollsTheRowsAndTouchesNoClip) {
    struct Case {
        const char* what;
        std::size_t tracks;
        Vec2 from, to;
        float scroll_y;
    };
    // Ten rows (720 px) scroll by up to 252 px in the 508 px area; the thumb
    // is 508 x 508 / 760 px long and travels what is left of the trough.
    const float travel = 508.0f - 508.0f * 508.0f / 760.0f;
    // The thumb is about 339.6 px long and has about 168.4 px to travel, so half of that scrolls
    // half of 252. Unscrolled it reaches from y = 66 to about 406; the press at 560 is below it
    // and would carry it past the end, so it stops at 252.
    const Case cases[] = {
        { "the thumb dragged halfway", 10, { 995, 100 }, { 995, 100 + travel / 2 }, 126 },
        { "a press below the thumb takes it there", 10, { 995, 560 }, { 995, 560 }, 252 },
        { "no bar while the rows fit", 2, { 995, 100 }, { 995, 300 }, 0 },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas c(tracks_project(k.tracks));
        c.frame();
        // `drag` only queues the pointer events. `frames_until_idle` then runs frames until they
        // have been used up, so the result can be read only after it.
        c.harness.drag(k.from, k.to, 4);
        c.harness.frames_until_idle([&](editors::Ui& ui) { timeline_ui(c.view, ui, k_pane, c.settings); });
        EXPECT_NEAR(c.view.scroll_y, k.scroll_y, 0.5f);
        // With two rows there is no bar at this place, so the same drag lands on the clip area and
        // may well start a range there.
        if (k.tracks == 10) {
            EXPECT_FALSE(c.view.range) << "the press on the bar is not a gesture on the clips";
        }
    }
}

TEST(TimelineCanvas, HeaderColumnEdgeResizesTheHeaders) {
    // The edge at 240 is gripped at 237, and that distance of 3 px is kept: dragging to 287 gives
    // 290. The limits apply after it is added, so 903 becomes 420 and 13 becomes 150.
    struct Case { const char* what; float to_x; float width; };
    const Case cases[] = {
        { "wider", 287, 290 }, { "narrower", 187, 190 }, { "at most 420", 900, 420 }, { "at least 150", 10, 150 },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas c(tracks_project(2));
        c.frame();
        c.harness.drag({ 237, 300 }, { k.to_x, 300 }, 5);
        c.harness.frames_until_idle([&](editors::Ui& ui) { timeline_ui(c.view, ui, k_pane, c.settings); });
        EXPECT_EQ(c.view.header_width, k.width);
        EXPECT_TRUE(c.view.header_width_changed);
        // The drag changes the width, and a further frame lays out the clip area from it.
        c.frame();
        EXPECT_EQ(c.view.clip_area.min.x, k.width);
    }
    Canvas c(tracks_project(2));
    c.view.header_width = 300;
    c.frame();
    // With a width of 300 the edge is gripped at 297. A double click there goes back to the
    // standard width instead of starting a drag.
    c.harness.double_click({ 297, 300 });
    c.harness.frames_until_idle([&](editors::Ui& ui) { timeline_ui(c.view, ui, k_pane, c.settings); });
    EXPECT_EQ(c.view.header_width, 240.0f);
    EXPECT_TRUE(c.view.header_width_changed);
}

TEST(TimelineCanvas, CornerBoxCompactsAndQueuesTheMasterTrack) {
    Canvas c(tracks_project(2));
    c.view.track_height = 130;
    c.frame();
    auto click = [&](Vec2 at) {
        c.harness.click(at);
        c.harness.frames_until_idle([&](editors::Ui& ui) { timeline_ui(c.view, ui, k_pane, c.settings); });
    };
    // The first click stores the current height of 130 and sets the rows to 40. The second puts
    // the stored height back and empties `compact_saved_height`, whose presence marks the compact
    // state.
    click({ 61, 49 });
    EXPECT_EQ(c.view.track_height, 40.0f);
    EXPECT_EQ(c.view.compact_saved_height, 130.0f);
    click({ 61, 49 });
    EXPECT_EQ(c.view.track_height, 130.0f);
    EXPECT_FALSE(c.view.compact_saved_height);
    EXPECT_TRUE(c.view.pending_actions.empty());
    // This button changes nothing in the view by itself. It queues an action for whoever empties
    // `pending_actions`.
    click({ 183, 49 });
    EXPECT_EQ(c.view.pending_actions, std::vector<Action>{ Action::MasterTrack });
}

TEST(TimelineCanvas, TheToolBarAboveTheCanvasSetsToolAndModeAndQueuesItsCommands) {
    Canvas c(tracks_project(2));
    c.frame();
    auto click = [&](Vec2 at) {
        c.harness.click(at);
        c.harness.frames_until_idle([&](editors::Ui& ui) { timeline_ui(c.view, ui, k_pane, c.settings); });
    };
    click({ 6 + 30 + 14, 16 });  // the Range tool
    // The click positions are sums of the tool bar's spacings: x = 50 and 248 here, and 980 for
    // the button at the right end. y = 16 is the middle of the 32 px row.
    click({ 6 + 148 + 13 + 54 + 27, 16 }); // the Shuffle segment
    EXPECT_EQ(c.view.tool, 1);
    EXPECT_EQ(c.settings.edit_mode, EditMode::Shuffle);
    // Tool and mode are written straight to the view and the settings; only commands go through
    // the queue.
    EXPECT_TRUE(c.view.pending_actions.empty());
    click({ 1000 - 6 - 14, 16 }); // Zoom to the selection, at the right end
    EXPECT_EQ(c.view.pending_actions, std::vector<Action>{ Action::ZoomToSelection });
}

} // namespace
} // namespace orvella::ui

namespace orvella::ui {
namespace {

TEST(TimelineCanvas, PublishesASingleSelectedClip) {
    struct Case { std::vector<std::uint64_t> selected; std::optional<std::uint64_t> published; };
    const Case cases[] = { { { 7 }, 7 }, { { 7, 8 }, std::nullopt }, { {}, std::nullopt } };
    // One canvas serves all cases in order, so the case with two clips also shows that the 7
    // published before is cleared. The project holds no clips, so what counts is the size of the
    // selection.
    Canvas c(tracks_project(1));
    for (const auto& k : cases) {
        c.view.selected_clips = k.selected;
        c.frame();
        EXPECT_EQ(c.document->selected_clip, k.published);
    }
}

TEST(TimelineCanvas, LabelsTheShownAutomationLanes) {
    Project p = tracks_project(2);
    {
        Track& t = p.tracks[0].make_mut();
        t.name = "Bus";
        Track& u = p.tracks[1].make_mut();
        u.show_automation = true;
        AutomationLane pan;
        pan.target.kind = AutomationTarget::Kind::Pan;
        pan.visible = true;
        AutomationLane hidden = pan;
        hidden.visible = false;
        AutomationLane send;
        send.target.kind = AutomationTarget::Kind::Send;
        send.target.id = 100;
        send.visible = true;
        AutomationLane gone = send;
        gone.target.id = 999;
        Insert eq;
        eq.id = 500;
        eq.effect = "eq";
        u.inserts = { eq };
        AutomationLane gain;
        gain.target = AutomationTarget::param_of(500, "output");
        gain.visible = true;
        // The order matters, because labels are filed under the lane's index in this list. The
        // hidden lane at index 1 gets no label but still takes its number.
        u.automation = { pan, hidden, send, gone, gain };
    }
    Canvas c(p);
    c.frame();
    // A send is labelled with the name of its target track, or "?" when that track does not exist,
    // as with 999. A parameter lane joins the shown names of the effect and of the parameter.
    const std::map<std::pair<std::uint64_t, std::size_t>, std::string> expected = {
        { { 101, 0 }, "Pan" }, { { 101, 2 }, "Send → Bus" }, { { 101, 3 }, "Send → ?" },
        { { 101, 4 }, "Kesto-EQ: Output" },
    };
    EXPECT_EQ(c.view.lane_labels, expected);
    EXPECT_EQ(c.view.row_tops, (std::vector<float>{ 0, 72 }));
    // Only the four visible lanes add height, 84 px each, for 480 in all. They hang below the
    // second track, so its row top stays at 72.
    EXPECT_EQ(c.view.content_height, 72 + 72 + 4 * 84);
}

TEST(TimelineCanvas, EachFrameMovesTheHeadersMetersFromTheEnginesCells) {
    // The engine itself, so that its tracks have level cells.
    auto document = std::make_shared<Document>(
        Document::create(tracks_project(2), std::nullopt, AppFolders{}, false, DocumentEnv::system()));
    // The engine builds its tracks once a processor exists.
    const auto processor = document->build_processor(48000, 128);
    document->poll();
    engine::Engine* engine = document->engine->handle();
    ASSERT_NE(engine, nullptr);
    TimelineView view = TimelineView::create(document);
    Harness harness{ { 1000, 600 } };
    TimelineSettings settings;
    // Raises one channel of track 101 only. The peak 0.5 is about -6.02 dB, while track 100 gets
    // no signal and has to rest at the meter's floor of -60.
    engine::raise_peak(engine->tracks.at(101).strip.cells.levels[0], 0.5f);
    harness.frame([&](editors::Ui& ui) { timeline_ui(view, ui, k_pane, settings); });
    ASSERT_TRUE(document->track_meters.contains(101));
    EXPECT_NEAR(document->track_meters.at(101).level_db[0], 20.0f * std::log10(0.5f), 1e-4f);
    EXPECT_EQ(document->track_meters.at(100).level_db[0], -60.0f);
}

} // namespace
} // namespace orvella::ui
