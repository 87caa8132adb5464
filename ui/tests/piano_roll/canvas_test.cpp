// The note editor's canvas on a windowless document, driven through the
// toolkit harness: framing, zoom and scroll with their limits, the open
// clips following the selection, key rows and folding, the grid's steps and
// lines, the ruler's seek and bar numbers, the playhead and the keys.
#include "orvella/ui/piano_roll/canvas.hpp"

#include "support/document_fixture.hpp"
#include "support/key_events.hpp"
#include "support/timeline_pane.hpp"

#include <cmath>

namespace orvella::ui {
namespace {

using editors::Key;
using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using timeline_test::keys;

constexpr std::uint64_t k_beat = 24000; // 120 bpm at 48000 Hz
// A bar is 96000 samples: the test project runs in 4/4, so `k_bar` holds only for clips in that
// default project. The 6/8 case further down writes its bar out as 3 * k_beat instead.
constexpr std::uint64_t k_bar = 4 * k_beat;

// A 1000 × 600 editor: tool row 34, chord strip 34..52, ruler 52..74, the
// grid 74..474 (400 px) from x 74 to 1000 (926 px), the lane 480..600.
constexpr Rect k_area{ { 0, 0 }, { 1000, 600 } };
// Written out by hand rather than read from the canvas. The first test compares it with
// `grid_rect`, so a change of layout fails there first, and every pointer position and expected x
// below has to move with it.
constexpr Rect k_grid{ { 74, 74 }, { 1000, 474 } };
constexpr float k_ruler_y = 63.0f;

// At the 100 samples a pixel that place_key_60 sets, this length draws 10 px wide; tests that need
// a label or a wide body set the length themselves.
Note note(std::uint64_t start, std::uint8_t key) { return Note{ .start = start, .length = 1000, .key = key, .velocity = 100 }; }

// Runs the canvas without a window. A test changes `view`, `shown` or the queued input, and
// nothing comes of it until the next frame() or record(), which both run the same body. `shown` is
// the list of clips handed to the canvas; what the canvas made of it is read back from
// `view.open_clips` and `view.active_clip`.
struct Canvas : ::testing::Test {
    test::Rig rig;
    std::shared_ptr<Document> doc = std::make_shared<Document>(
        Document::create(Project::create("Song", 48000), std::nullopt, AppFolders{}, false, rig.env()));
    PianoRollView view;
    editors::testing::Harness harness{ { 1000, 600 } };
    std::uint64_t track = 0;
    std::vector<std::uint64_t> shown{};

    // Adds the clip as one history edit and returns its id, which is filled in inside the
    // callback. A `track` of 0 means none exists yet, so the first call also creates it and later
    // calls put their clips on that same track.
    std::uint64_t add_clip(std::uint64_t start, std::uint64_t length, NoteList notes = {}) {
        std::uint64_t id = 0;
        doc->history.edit("Clip", std::nullopt, [&](Project& p) {
            if (track == 0)
                track = p.add_track("Keys");
            id = *p.add_midi_clip(track, start, length, std::move(notes));
        });
        return id;
    }
    void SetUp() override { view.document = doc; }

    void body(editors::Ui& ui) { piano_roll_canvas(view, ui, k_area, shown); }
    void frame() {
        harness.frame([&](editors::Ui& ui) { body(ui); });
    }
    // Runs the body as frame() does, so pending input, clamping and following the playhead also
    // take effect here, not just the drawing.
    PaintRecording record() {
        return harness.record([&](editors::Ui& ui) { body(ui); });
    }
    void push(editors::InputEvent e) { harness.ui().push_event(std::move(e)); }
    // The modifiers stay down over later frames until the next call; hold({}) releases them.
    void hold(editors::Modifiers m) { timeline_test::push_modifiers(harness.ui(), m); }
    void move(Vec2 at) { timeline_test::push_move(harness.ui(), at); }
    // The event is given no position, so the pointer must already have been placed with move(). A
    // negative `dy` scrolls down, or forward in time with Shift.
    void wheel(float dy) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Wheel;
        e.delta = { 0.0f, dy };
        push(e);
        frame();
    }
    // Press and release go into separate frames, so the canvas sees the button held for one frame.
    // Two calls in a row with no time step between them count as a double click.
    void click(Vec2 at) {
        move(at);
        timeline_test::push_button(harness.ui(), at, true);
        frame();
        timeline_test::push_button(harness.ui(), at, false);
        frame();
    }
    /** The key rows between the grid's top and bottom. */
    std::pair<int, int> visible_keys() const {
        // Rows run from the highest key down, so the first index gives the top key.
        const PianoRollCanvasState& c = view.canvas;
        const auto first = static_cast<std::size_t>(c.scroll_y / c.row_height);
        // The small subtraction keeps a row that starts exactly at the bottom edge from counting
        // as visible: with rows of 20 px and no scroll, 400 / 20 gives 20, but the last row seen
        // is 19.
        const auto last = static_cast<std::size_t>((c.scroll_y + k_grid.height()) / c.row_height - 1e-3f);
        return { c.key_rows.at(first), c.key_rows.at(std::min(last, c.key_rows.size() - 1)) };
    }
};

TEST_F(Canvas, ANewViewFramesTheClipAndItsNotes) {
    shown = { add_clip(2 * k_bar, 4 * k_bar) };
    frame();
    EXPECT_EQ(view.canvas.grid_rect, k_grid);
    EXPECT_EQ(view.open_clips, shown);
    EXPECT_EQ(view.active_clip, shown.front());
    // The clip and 4 % of it before; keys 55..72 with two rows to spare.
    const double span = 4.0 * k_bar;
    // The span is 384000 samples and the factor 1.08 leaves 4 % on either side of the clip, about
    // 448 samples a pixel. The view then starts at 192000 - 15360 = 176640.
    EXPECT_DOUBLE_EQ(view.canvas.samples_per_pixel, 1.08 * span / 926.0);
    EXPECT_DOUBLE_EQ(view.canvas.scroll_x, 2.0 * k_bar - 0.04 * span);
    // The clip has no notes, so the default range is framed: 72 + 2 at the top and 55 - 2 at the
    // bottom, 22 rows in 400 px.
    const auto [top, bottom] = visible_keys();
    EXPECT_EQ(top, 74);
    EXPECT_EQ(bottom, 53);

    // Notes far apart frame around their median key.
    NoteList spread;
    // The median is 61. Fitting 20 to 110 would take 91 rows of little more than 4 px, so the two
    // outliers must stay out of view while the middle keys keep six rows around them and rows stay
    // at least 11 px high.
    for (std::uint8_t key : { 20, 60, 61, 62, 110 })
        spread.push_back(note(0, key));
    shown = { add_clip(0, k_bar, spread) };
    frame();
    const auto [high, low] = visible_keys();
    EXPECT_GE(high, 62 + 6);
    EXPECT_LE(low, 60 - 6);
    EXPECT_LT(high, 110);
    EXPECT_GT(low, 20);
    EXPECT_GE(view.canvas.row_height, 11.0f);
}

// Calls frame_notes directly, with no frame in between. The zoom is 1.08 * length / width, then
// limited: 1.08 / 800 is raised to 0.5, 108000 / 100 gives 1080, and 1.08e9 / 800 is cut to 50000.
// The margin of 4 % before the clip is dropped where it would start before sample 0.
TEST_F(Canvas, FramingTakesAtLeastOneSampleAndAHundredPixels) {
    struct Case {
        const char* name;
        ClipSpan clip;
        Vec2 grid;
        double samples_per_pixel;
        double scroll_x;
    } cases[] = {
        { "an empty clip spans one sample", { 5000, 0 }, { 800, 400 }, 0.5, 5000 - 0.04 },
        { "a narrow grid counts as 100 px", { 0, 100000 }, { 40, 400 }, 1080.0, 0.0 },
        { "a long clip stops at the widest zoom", { 0, 1'000'000'000 }, { 800, 400 }, 50000.0, 0.0 },
    };
    for (const Case& c : cases) {
        // A fresh state for each case, so that no zoom or scroll carries over from the one before.
        PianoRollCanvasState state;
        const ClipSpan clips[] = { c.clip };
        frame_notes(state, {}, clips, c.grid);
        EXPECT_DOUBLE_EQ(state.samples_per_pixel, c.samples_per_pixel) << c.name;
        EXPECT_DOUBLE_EQ(state.scroll_x, c.scroll_x) << c.name;
    }
}

TEST_F(Canvas, CtrlWheelAndAltWheelStopAtTheirLimitsAroundThePointer) {
    shown = { add_clip(0, 64 * k_bar) };
    frame();
    const Vec2 at{ 500, 300 };
    move(at);
    frame();
    // The sample under the pointer must stay the same through a zoom. That works only while
    // `scroll_x` is not clamped: the pointer is 426 px into the grid, which at the widest zoom is
    // 21.3 million samples, hence the far start at 1e8.
    const auto sample_under = [&] { return canvas_mapping(view).sample_at(at.x); };
    const auto row_under = [&] { return (view.canvas.scroll_y + (at.y - k_grid.min.y)) / view.canvas.row_height; };

    hold(keys(true, false));
    for (const float turn : { 400.0f, -400.0f }) {
        // Far enough into the song that zooming out about the pointer
        // never reaches the song's start.
        view.canvas.scroll_x = 1e8;
        double last = view.canvas.samples_per_pixel;
        for (int i = 0; i < 40; ++i) {
            const double before = sample_under();
            wheel(turn);
            // The tolerance is relative, about 100 samples at 1e8, because the scroll position is
            // recomputed on each turn.
            EXPECT_NEAR(sample_under(), before, 1e-6 * std::max(before, 1.0));
            if (turn > 0)
                EXPECT_LE(view.canvas.samples_per_pixel, last);
            else
                EXPECT_GE(view.canvas.samples_per_pixel, last);
            last = view.canvas.samples_per_pixel;
        }
        // Compared exactly: after 40 turns the zoom must rest on the limit itself, not merely near
        // it. Once it is there, further turns leave it equal, which is why the checks above allow
        // equality.
        EXPECT_EQ(last, turn > 0 ? 0.5 : 50000.0);
    }

    // Rows grow and shrink about the row under the pointer.
    hold(keys(false, true));
    // Starts well down the list. With 6 px rows the pointer, 226 px below the grid's top, covers
    // row 37.7 even at scroll 0, so a row nearer the top could not be held under it.
    view.canvas.scroll_y = 500.0f;
    frame();
    for (const float turn : { 60.0f, -60.0f }) {
        for (int i = 0; i < 20; ++i) {
            const float before = row_under();
            wheel(turn);
            EXPECT_NEAR(row_under(), before, 1e-3f);
        }
        EXPECT_EQ(view.canvas.row_height, turn > 0 ? 40.0f : 6.0f);
    }

    // Plain turns scroll the rows; Shift moves both axes through time.
    hold({});
    const float y = view.canvas.scroll_y;
    wheel(-30.0f);
    EXPECT_FLOAT_EQ(view.canvas.scroll_y, y + 30.0f);
    hold(keys(false, false, true));
    // The zoom is still at the 50000 limit left by the Ctrl turns, so ten pixels here are 500000
    // samples.
    const double x = view.canvas.scroll_x;
    wheel(-10.0f);
    EXPECT_DOUBLE_EQ(view.canvas.scroll_x, x + 10.0 * view.canvas.samples_per_pixel);
}

// Writes straight into the state, past the input code, to show that the limits are applied by the
// frame itself. The lowest position leaves the last of the 128 rows at the grid's bottom edge.
TEST_F(Canvas, ScrollValuesAreClampedEveryFrame) {
    shown = { add_clip(0, k_bar) };
    frame();
    view.canvas.scroll_x = -500.0;
    view.canvas.scroll_y = -20.0f;
    frame();
    EXPECT_EQ(view.canvas.scroll_x, 0.0);
    EXPECT_EQ(view.canvas.scroll_y, 0.0f);
    view.canvas.scroll_y = 1e6f;
    frame();
    EXPECT_FLOAT_EQ(view.canvas.scroll_y, 128.0f * view.canvas.row_height - k_grid.height());
}

TEST_F(Canvas, OpenClipsFollowTheSelectionOnceAGestureEnds) {
    const std::uint64_t a = add_clip(0, k_bar);
    const std::uint64_t b = add_clip(2 * k_bar, k_bar);
    const std::uint64_t c = add_clip(4 * k_bar, k_bar);
    shown = { a };
    frame();
    view.selection = { 0 };
    // A default gesture is enough to stand for a drag in progress: the canvas holds back the new
    // clip list for as long as one is set.
    view.canvas.gesture = NoteGesture{};
    shown = { b };
    frame();
    EXPECT_EQ(view.open_clips, std::vector<std::uint64_t>{ a }) << "the gesture keeps its clips";
    // Moved away from the expected value first, so that the framing of clip b, 192000 - 3840 =
    // 188160, can be told from a scroll that was left alone.
    view.canvas.scroll_x = 0.0;
    view.canvas.gesture.reset();
    frame();
    EXPECT_EQ(view.open_clips, std::vector<std::uint64_t>{ b });
    EXPECT_EQ(view.active_clip, b);
    EXPECT_DOUBLE_EQ(view.canvas.scroll_x, 2.0 * k_bar - 0.04 * k_bar) << "a clip not shown before is framed";

    // A list that still holds the active clip keeps it, clears the
    // selection and does not frame again.
    view.selection = { 0 };
    view.canvas.scroll_x = 1234.0;
    // Clip c is new and comes first, yet b stays active because it is still in the list. Only a
    // change of the active clip frames the view; the selection is cleared whenever the list
    // changes.
    shown = { c, b };
    frame();
    EXPECT_EQ(view.active_clip, b);
    EXPECT_TRUE(view.selection.empty());
    EXPECT_EQ(view.canvas.scroll_x, 1234.0);

    shown = {};
    frame();
    EXPECT_FALSE(view.active_clip);
}

TEST_F(Canvas, WithoutAClipTheEditorSaysHowToGetOne) {
    const PaintRecording shapes = record();
    EXPECT_TRUE(timeline_test::has_text(shapes, "Select a MIDI clip to edit its notes."));
}

TEST(KeyRows, ScaleSnappingAndFolding) {
    struct Snap {
        std::uint64_t scale;
        std::uint8_t root;
        std::uint8_t key;
        std::int32_t steps;
        std::uint8_t expected;
    } snaps[] = {
        { 0, 0, 61, 0, 60 }, { 0, 0, 61, 1, 62 }, { 0, 0, 127, 1, 127 }, { 6, 9, 60, 0, 60 },
        { 6, 9, 61, 0, 60 }, { 9, 9, 61, 0, 60 },
    };
    for (const Snap& s : snaps)
        EXPECT_EQ(step_in_scale(s.scale, s.root, s.key, s.steps), s.expected) << int(s.key) << " " << s.steps;
    EXPECT_EQ(scale_row(9).name, "Blues");

    // Folding with the scale switched off and no notes leaves nothing to show, and the result is
    // an empty list rather than all keys.
    EXPECT_TRUE(key_rows_for(true, {}, {}).empty());
    const ScaleSetting c_major{ true, 0, 0 };
    const std::vector<std::uint8_t> scale_rows = key_rows_for(true, c_major, {});
    EXPECT_EQ(scale_rows.front(), 108);
    EXPECT_EQ(scale_rows.back(), 24);
    // Keys 24 to 108 span seven octaves of seven scale keys, plus the C at the top: 7 * 7 + 1.
    EXPECT_EQ(scale_rows.size(), 50u);
    // Both keys lie outside C major, and 121 is also above the usual top row of 108. A note must
    // keep its row when folded, or it could not be seen or edited.
    const Note outside[] = { note(0, 121), note(0, 61) };
    const std::vector<std::uint8_t> with_notes = key_rows_for(true, c_major, outside);
    EXPECT_EQ(with_notes.front(), 121);
    EXPECT_NE(std::find(with_notes.begin(), with_notes.end(), 61), with_notes.end());
    EXPECT_TRUE(std::is_sorted(with_notes.rbegin(), with_notes.rend()));
    EXPECT_EQ(key_rows_for(false, c_major, outside).size(), 128u);
}

TEST_F(Canvas, FoldingKeepsTheNotesAverageKeyOnItsScreenRow) {
    shown = { add_clip(0, k_bar, { note(0, 55), note(100, 60), note(200, 65) }) };
    frame();
    // Expects the key to be in the list; one that is missing would be measured as the row after
    // the last.
    const auto screen_y = [&](std::uint8_t key) {
        const auto& rows = view.canvas.key_rows;
        const auto i = static_cast<float>(std::find(rows.begin(), rows.end(), key) - rows.begin());
        return i * view.canvas.row_height - view.canvas.scroll_y;
    };
    view.canvas.scroll_y = 900.0f;
    frame();
    // The notes average (55 + 60 + 65) / 3 = 60. Folding moves that key from row 67 of 128 to row
    // 28 of the scale's rows, so `scroll_y` has to shift by the difference to hold it in place.
    const float before = screen_y(60);
    view.fold_to_scale = true;
    view.scale = { true, 0, 0 };
    frame();
    EXPECT_LT(view.canvas.key_rows.size(), 128u);
    EXPECT_FLOAT_EQ(screen_y(60), before);
    // The same list again touches nothing.
    view.canvas.scroll_y = 10.0f;
    frame();
    EXPECT_EQ(view.canvas.scroll_y, 10.0f);
}

TEST(GridSteps, StepsLinesAndBarNumbers) {
    const TempoMap fast({ TempoPoint{ 0.0, 1000.0 } }, {});
    // A beat of 480 samples: 1/16 T is 80; at 1000 Hz it would be 10.
    EXPECT_EQ(grid_step_length(8, fast, 8000, 0), 80u);
    // A triplet sixteenth would be 10 samples here, and a step is never shorter than 16. The same
    // floor catches a rate of 0, where a beat has no length.
    EXPECT_EQ(grid_step_length(8, fast, 1000, 0), 16u);
    EXPECT_EQ(grid_step_length(8, fast, 1000, 123456), 16u);
    EXPECT_EQ(grid_step_length(8, fast, 0, 0), 16u);
    const TempoMap six_eight = TempoMap::constant(6, 8, 120.0);
    // Six eighths are three quarter-note beats, so the bar is 72000 samples.
    EXPECT_EQ(grid_step_length(0, six_eight, 48000, 0), 3 * k_beat);
    EXPECT_EQ(grid_step_length(0, TempoMap{}, 48000, k_bar), k_bar);
    EXPECT_EQ(grid_step_length(4, TempoMap{}, 48000, 0), k_beat / 4);
    EXPECT_EQ(grid_snap(0).kind, SnapGrid::Kind::Bar);
    EXPECT_EQ(grid_snap(2).beats, 1.0);

    struct Line {
        std::uint8_t grid;
        double pixels_per_beat;
        double step;
    } lines[] = { { 4, 40.0, 0.25 }, { 4, 10.0, 1.0 }, { 4, 3.0, 4.0 }, { 4, 0.5, 4.0 }, { 6, 20.0, 2.0 / 3.0 },
                  { 0, 8.0, 1.0 } };
    // The step doubles while its lines are too close. At 10 px a beat, 0.25 and 0.5 give 2.5 and 5
    // px, and 1 gives 10. At 3 px a beat, 6 px is still too tight and the step becomes 4, which is
    // also the ceiling: at 0.5 px a beat the lines stay 2 px apart.
    for (const Line& l : lines)
        EXPECT_DOUBLE_EQ(grid_line_step(l.grid, l.pixels_per_beat), l.step) << int(l.grid) << " " << l.pixels_per_beat;

    for (std::uint32_t bar = 1; bar <= 12; ++bar) {
        EXPECT_EQ(bar_numbered(bar, 20.0f), bar % 4 == 1) << bar;
        EXPECT_TRUE(bar_numbered(bar, 61.0f)) << bar;
    }
    EXPECT_EQ(grid_division_name(7), "1/8 T");
    EXPECT_EQ(grid_division_name(0), "1 bar");
}

TEST_F(Canvas, RulerNumbersBarsAndGridLinesThinOut) {
    shown = { add_clip(0, 64 * k_bar) };
    frame();
    view.grid_division = 4; // 1/16
    // 20 px for four beats: 4800 samples a pixel.
    view.canvas.samples_per_pixel = 4.0 * k_beat / 20.0;
    view.canvas.scroll_x = 0.0;
    const PaintRecording far = record();
    EXPECT_TRUE(timeline_test::has_text(far, "1"));
    EXPECT_TRUE(timeline_test::has_text(far, "5"));
    EXPECT_TRUE(timeline_test::has_text(far, "9"));
    EXPECT_FALSE(timeline_test::has_text(far, "2"));
    EXPECT_FALSE(timeline_test::has_text(far, "1.2"));
    // Matches lines running exactly from the grid's top to its bottom. The playhead spans 52 to
    // 600 and is left out, so it can't upset the spacing measured below.
    const auto grid_lines = [](const PaintRecording& shapes) {
        std::vector<float> xs;
        for (const Shape& s : shapes)
            if (s.kind == Shape::Kind::Line && s.points.size() == 2 && s.points[0].y == k_grid.min.y &&
                s.points[1].y == k_grid.max.y)
                xs.push_back(s.points[0].x);
        return xs;
    };
    // Five pixels a beat: quarter beats double to every second beat.
    const std::vector<float> sparse = grid_lines(far);
    ASSERT_GE(sparse.size(), 10u);
    EXPECT_FLOAT_EQ(sparse[1] - sparse[0], 10.0f);
    // The tool row still names the chosen division, although the lines drawn are coarser.
    EXPECT_TRUE(timeline_test::has_text(far, "1/16"));

    // Zoomed in to 80 px a beat: bar.beat labels, a line every 1/4 beat.
    view.canvas.samples_per_pixel = k_beat / 80.0;
    const PaintRecording near = record();
    EXPECT_TRUE(timeline_test::has_text(near, "1.2"));
    EXPECT_TRUE(timeline_test::has_text(near, "2"));
    const std::vector<float> dense = grid_lines(near);
    ASSERT_GE(dense.size(), 10u);
    EXPECT_FLOAT_EQ(dense[1] - dense[0], 20.0f);
}

TEST_F(Canvas, RulerClicksSeekToTheGridOrExactlyWithCtrl) {
    shown = { add_clip(0, 16 * k_bar) };
    frame();
    view.snap = true;
    view.grid_division = 2; // 1/4
    view.canvas.samples_per_pixel = 400.0; // 60 px a beat
    view.canvas.scroll_x = 0.0;
    frame();
    // 1.4 beats after the grid's left edge: the nearest beat is 1.
    click({ k_grid.min.x + 84.0f, k_ruler_y });
    // 84 px at 400 samples is 33600, or 1.4 beats of 24000, which snaps to beat 1.
    ASSERT_FALSE(rig.engine->commands.empty());
    EXPECT_EQ(rig.engine->commands.back(), "Seek " + std::to_string(k_beat));
    EXPECT_EQ(doc->transport.position, k_beat) << "the kept playhead follows";
    // Lets a second pass so that the next click, on the same spot, is not taken for a double
    // click; the usual frame time is then restored.
    harness.time_step(1.0f);
    frame();
    harness.time_step(1.0f / 60.0f);
    hold(keys(true, false));
    click({ k_grid.min.x + 84.0f, k_ruler_y });
    EXPECT_EQ(rig.engine->commands.back(), "Seek " + std::to_string(84 * 400));
}

TEST_F(Canvas, ThePlayheadIsFollowedWhilePlayingAndGreen) {
    shown = { add_clip(0, 64 * k_bar) };
    frame();
    view.canvas.samples_per_pixel = 100.0;
    view.canvas.scroll_x = 0.0;
    rig.engine->transport = { true, 926 * 100, 0 };
    frame();
    // At scroll 0 the position lies exactly on the grid's right edge. The view then jumps so that
    // the playhead stands 5 % in: 92600 - 4630 = 87970.
    EXPECT_DOUBLE_EQ(view.canvas.scroll_x, 926.0 * 100 - 0.05 * 926.0 * 100.0);
    EXPECT_TRUE(harness.ui().repaint_wanted());
    const auto playhead_colours = [](const PaintRecording& shapes, float x) {
        std::vector<Rgba> colours;
        for (const Shape& s : shapes)
            if (s.kind == Shape::Kind::Line && s.points.size() == 2 && std::abs(s.points[0].x - x) < 0.01f &&
                s.points[0].y == 52.0f && s.points[1].y == 600.0f)
                colours.push_back(s.stroke.color);
        return colours;
    };
    const float x = k_grid.min.x + 0.05f * 926.0f;
    EXPECT_EQ(playhead_colours(record(), x), std::vector<Rgba>{ Rgba::rgb(86, 196, 110) });

    // Not while notes are dragged.
    view.canvas.gesture = NoteGesture{};
    const double held = view.canvas.scroll_x;
    // Far outside the view, so without the gesture this frame would have to scroll.
    rig.engine->transport.position = 4 * 926 * 100;
    frame();
    EXPECT_EQ(view.canvas.scroll_x, held);
    view.canvas.gesture.reset();
    // Back to the earlier position: the scroll was held, so the stopped playhead is again at `x`
    // and only its colour differs.
    rig.engine->transport = { false, 926 * 100, 0 };
    EXPECT_EQ(playhead_colours(record(), x), std::vector<Rgba>{ editors::at_opacity(editors::ui_palette(harness.ui()).text, 0.7f) });
}

TEST_F(Canvas, DigitsChooseToolsInThePaneOnly) {
    shown = { add_clip(0, k_bar) };
    frame();
    // The canvas takes digits only once it has focus, which a click on the grid gives it.
    click({ 500, 300 });
    ASSERT_TRUE(view.focused);
    bool left_over = true;
    const auto press_three = [&] {
        for (const auto& e : test::key_stroke(Key::Num3))
            push(e);
        harness.frame([&](editors::Ui& ui) {
            body(ui);
            // Looked up after the body has run in the same frame, when a consumed key press is
            // already gone from the events.
            left_over = std::any_of(ui.input().events.begin(), ui.input().events.end(),
                                    [](const editors::InputEvent& e) { return e.kind == editors::InputEvent::Kind::Key && e.pressed; });
        });
        frame();
    };
    press_three();
    EXPECT_EQ(view.canvas.tool, NoteTool::Brush);
    EXPECT_FALSE(left_over) << "the press is consumed";

    view.canvas.tool = NoteTool::Selection;
    view.canvas.full_window = true;
    press_three();
    EXPECT_EQ(view.canvas.tool, NoteTool::Selection);
    EXPECT_TRUE(left_over);
}

// ---- the keyboard column and the notes -----------------------------------

/** Puts key 60's row top at y 174 with rows of `h` px, 100 samples a pixel
    from sample 0. */
void place_key_60(PianoRollView& view, float h) {
    view.canvas.samples_per_pixel = 100.0;
    view.canvas.scroll_x = 0.0;
    view.canvas.row_height = h;
    const auto& rows = view.canvas.key_rows;
    const auto row = static_cast<float>(std::find(rows.begin(), rows.end(), 60) - rows.begin());
    view.canvas.scroll_y = row * h - 100.0f;
}

// Takes only texts left of the grid that lie wholly within its height, so a label cut off by
// scrolling is not counted. The clip test drops texts that are not confined to the key column's
// own area.
std::vector<std::string> key_labels(const PaintRecording& shapes) {
    std::vector<std::string> out;
    for (const Shape& s : shapes)
        if (s.kind == Shape::Kind::Text && s.rect.max.x <= k_grid.min.x && s.rect.min.y >= k_grid.min.y &&
            s.rect.max.y <= k_grid.max.y + 0.5f && s.clip.min.y >= k_grid.min.y - 0.5f)
            out.push_back(s.text);
    return out;
}

TEST_F(Canvas, KeyboardLabelsFollowTheRowHeight) {
    shown = { add_clip(0, k_bar) };
    frame();
    move({ 900, 590 }); // over the lane: no hovered row
    struct Case {
        const char* name;
        float row_height;
        bool folded;
        bool only_c;
    };
    const Case cases[] = { { "14 px: the C rows", 14.0f, false, true },
                           { "18 px: every row", 18.0f, false, false },
                           { "folded 8 px: every row", 8.0f, true, false } };
    for (const Case& c : cases) {
        view.fold_to_scale = c.folded;
        view.scale = ScaleSetting{ c.folded, 0, 0 };
        frame();
        place_key_60(view, c.row_height);
        const std::vector<std::string> labels = key_labels(record());
        ASSERT_GE(labels.size(), 2u) << c.name;
        // Counts natural C rows only: "C4" matches and "C#4" does not.
        const auto c_rows = std::count_if(labels.begin(), labels.end(), [](const std::string& l) {
            return l[0] == 'C' && l[1] != '#';
        });
        if (c.only_c)
            EXPECT_EQ(static_cast<std::size_t>(c_rows), labels.size()) << c.name;
        else
            EXPECT_LT(static_cast<std::size_t>(c_rows), labels.size()) << c.name;
    }
}

TEST_F(Canvas, TheKeyUnderThePointerLightsUpOverTheGridAndScaleRootsGetLargeDots) {
    shown = { add_clip(0, k_bar) };
    frame();
    view.scale = ScaleSetting{ true, 1, 2 }; // D Dorian
    place_key_60(view, 14.0f);
    move({ 500, 174 + 14 + 7 }); // over the grid, key 59's row
    const PaintRecording shapes = record();
    const Rgba accent = editors::ui_palette(harness.ui()).accent;
    const bool lit = std::any_of(shapes.begin(), shapes.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.rect.min.x == 0.0f && s.rect.max.x == k_grid.min.x &&
               s.rect.min.y == 188.0f && s.fill == editors::scale_opacity(accent, 0.25f);
    });
    EXPECT_TRUE(lit);
    const std::vector<std::string> labels = key_labels(shapes);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "B3"), labels.end()) << "the hovered row is named";
    // Dots at L − 5: large on D rows only.
    for (const Shape& s : shapes) {
        if (s.kind != Shape::Kind::Circle || std::abs(s.rect.center().x - (k_grid.min.x - 5.0f)) > 0.01f)
            continue;
        // Works back from the dot's height to its row and key, using the 14 px rows set above.
        const auto row = static_cast<std::size_t>((s.rect.center().y - k_grid.min.y + view.canvas.scroll_y) / 14.0f);
        const std::uint8_t key = view.canvas.key_rows.at(row);
        EXPECT_EQ(s.rounding == 2.6f, key % 12 == 2) << int(key);
        EXPECT_TRUE(key_in_scale(1, 2, key)) << int(key);
    }
}

TEST_F(Canvas, DoubleClickingAKeySelectsItsNotesOrNone) {
    shown = { add_clip(0, k_bar, { note(0, 60), note(500, 62), note(900, 60) }) };
    frame();
    place_key_60(view, 14.0f);
    view.selection = { 1 };
    const auto double_click = [&](Vec2 at) {
        click(at);
        click(at);
    };
    // The middle of key 60's row, 174 + 7. The notes found replace the earlier selection of note 1
    // and are not added to it.
    double_click({ 20, 181 });
    EXPECT_EQ(view.selection, (std::vector<std::size_t>{ 0, 2 }));
    double_click({ 20, 181 - 14 }); // key 61: no notes
    EXPECT_TRUE(view.selection.empty());
}

// Finds the first filled rectangle with this top left corner; outlines without a fill are skipped.
// The pointer leads into the recording, so it must not be used once that is replaced or gone.
const Shape* rect_at(const PaintRecording& shapes, float x0, float y0) {
    for (const Shape& s : shapes)
        if (s.kind == Shape::Kind::Rect && s.fill.a > 0 && std::abs(s.rect.min.x - x0) < 0.01f &&
            std::abs(s.rect.min.y - y0) < 0.01f)
            return &s;
    return nullptr;
}

/** A text on the grid (not the keyboard's). */
bool has_label(const PaintRecording& shapes, std::string_view text) {
    return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.text == text && s.rect.min.x >= k_grid.min.x;
    });
}

TEST_F(Canvas, NotesShowTheirNameChanceAndSelection) {
    Note chance = note(10000, 60);
    chance.length = 6100; // 61 px
    chance.probability = 50;
    Note tiny = note(50000, 62);
    tiny.length = 1;
    shown = { add_clip(0, 4 * k_bar, { chance, tiny }) };
    frame();
    place_key_60(view, 14.0f);
    move({ 900, 590 });
    PaintRecording shapes = record();
    // Starts at 74 + 10000 / 100, and half a pixel below the row's top. At 61 px there is room for
    // the chance after the name; the 60 px note below shows the name alone.
    const Shape* wide = rect_at(shapes, 174.0f, 174.5f);
    ASSERT_NE(wide, nullptr);
    EXPECT_FLOAT_EQ(wide->rect.max.x, 235.0f);
    EXPECT_TRUE(has_label(shapes, "C4  50%"));
    const auto dashes = std::count_if(shapes.begin(), shapes.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Line && s.points.size() == 2 && s.points[0].y == 174.5f &&
               s.points[0].x >= 174.0f && s.points[1].x <= 235.0f;
    });
    EXPECT_GT(dashes, 5) << "a chance below 100 % dashes the outline";
    // One sample is a hundredth of a pixel, so the body is widened to 3 px to stay visible. Key 62
    // lies two 14 px rows above key 60.
    const Shape* one_sample = rect_at(shapes, 574.0f, 174.5f - 28.0f);
    ASSERT_NE(one_sample, nullptr);
    EXPECT_FLOAT_EQ(one_sample->rect.width(), 3.0f);

    // 60 px wide: the name alone.
    doc->history.edit("Shorter", std::nullopt, [&](Project& p) {
        Note n = chance;
        n.length = 6000;
        p.clip_mut(shown.front())->notes = Shared<NoteList>(NoteList{ n, tiny });
    });
    frame();
    shapes = record();
    EXPECT_TRUE(has_label(shapes, "C4"));
    EXPECT_FALSE(has_label(shapes, "C4  50%"));
}

TEST_F(Canvas, ASelectedNoteOfAnInactivePartIsFullStrengthWithAWhiteOutline) {
    const std::uint64_t a = add_clip(0, k_bar, { note(10000, 60) });
    const std::uint64_t b = add_clip(k_bar, k_bar, { note(10000, 60) });
    shown = { a, b };
    frame();
    view.active_clip = b;
    place_key_60(view, 14.0f);
    move({ 900, 590 });
    // Records anew on each call, so a change of selection shows up in the next one. It looks for
    // the outline alone, a rectangle without fill, and gives a default stroke if there is none.
    const auto stroke_of = [&](float x0) {
        const PaintRecording shapes = record();
        for (const Shape& s : shapes)
            if (s.kind == Shape::Kind::Rect && s.fill.a == 0 && std::abs(s.rect.min.x - x0) < 0.01f &&
                s.rect.min.y == 174.5f)
                return s.stroke;
        return editors::Stroke{};
    };
    EXPECT_EQ(stroke_of(174.0f).color.a, static_cast<std::uint8_t>(0.45f * 255.0f * 0.4f)) << "faded";
    // Index 0 reaches the note of clip a although b is active, so the selection is not limited to
    // the active clip.
    view.selection = { 0 };
    EXPECT_EQ(stroke_of(174.0f), (editors::Stroke{ 1.5f, editors::white }));
}

TEST_F(Canvas, SmallRowsDropLabelsAndOtherTracksStayOutOfTheFullWindow) {
    Note wide = note(10000, 60);
    // 100 px wide, more than the name needs, so a missing label can only come from the 8 px rows.
    wide.length = 10000;
    shown = { add_clip(0, k_bar, { wide }) };
    std::uint64_t other_track = 0;
    doc->history.edit("Other", std::nullopt, [&](Project& p) {
        other_track = p.add_track("Bass");
        p.add_midi_clip(other_track, 0, k_bar, { note(30000, 60) });
    });
    frame();
    place_key_60(view, 8.0f);
    move({ 900, 590 });
    const auto other_drawn = [&](const PaintRecording& shapes) {
        // The mapping is read after the recording has been made, so positions match the view as
        // that frame left it, in the pane as well as in the full window.
        const CanvasMapping map = canvas_mapping(view);
        const auto& rows = view.canvas.key_rows;
        const auto row = static_cast<std::size_t>(std::find(rows.begin(), rows.end(), 60) - rows.begin());
        return rect_at(shapes, map.x_of(30000.0), map.row_top(row) + 0.5f) != nullptr;
    };
    PaintRecording shapes = record();
    EXPECT_FALSE(has_label(shapes, "C4"));
    const bool highlight = std::any_of(shapes.begin(), shapes.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Line && s.points.size() == 2 && s.points[0].y == 175.5f && s.points[0].x > 174.0f;
    });
    EXPECT_FALSE(highlight);
    EXPECT_TRUE(other_drawn(shapes));
    view.canvas.full_window = true;
    frame();
    // Set again after the frame, so that the row of the other track's note is in view and its
    // absence is not just a matter of scrolling.
    place_key_60(view, 8.0f);
    EXPECT_FALSE(other_drawn(record()));
}

} // namespace
} // namespace orvella::ui
