// The note grid's pointer editing on a windowless document: the hit test,
// the drag gestures rebuilt from their snapshot and committed once, adding
// notes and chords, slicing, auto-scroll, and the area driven through the
// canvas by scripted pointer input.
#include "piano_roll/notes_area.hpp"

#include "orvella/ui/piano_roll/canvas.hpp"
#include "support/menu_popups.hpp"
#include "support/note_editor_fixture.hpp"
#include "support/timeline_pane.hpp"

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint64_t k_beat = 24000; // 120 bpm at 48000 Hz
// 96000 samples, or 960 px at the fixture's zoom, so two bars already reach past the right edge of
// the grid.
constexpr std::uint64_t k_bar = 4 * k_beat;

// The default length is 10 px wide at 100 samples a pixel, too narrow for a start edge, so a press
// near the left end of such a note moves it instead of resizing it.
Note note(std::uint64_t start, std::uint8_t key, std::uint64_t length = 1000) {
    return Note{ .start = start, .length = length, .key = key, .velocity = 100 };
}

// A grid of 1000 × 400 px at the origin: 100 samples a pixel from 0, all
// 128 rows of 10 px, key k's row from (127 − k) × 10.
float y_of(std::uint8_t key) { return static_cast<float>(127 - key) * 10.0f + 5.0f; }
// Holds only while the view is unscrolled at 100 samples a pixel. Tests that scroll or go through
// the real canvas take their positions from note_rect instead.
float x_of(std::uint64_t t) { return static_cast<float>(t) / 100.0f; }

// The tests call the gesture functions directly, without a canvas or input events. After place()
// the history counts one step, so 1 means that a gesture recorded nothing and 2 that it recorded
// one edit.
struct NotesArea : test::NoteEditorFixture {
    /** A whole drag: press, each point in turn, release. */
    void drag(Vec2 from, std::initializer_list<Vec2> path, NoteModifiers mods = {}) {
        // One context serves the whole drag, since the project's notes stay as they were until the
        // gesture ends.
        const NoteEditContext c = context();
        start_note_gesture(view, c, from, mods);
        for (const Vec2 p : path)
            update_note_gesture(view, c, p, mods.ctrl);
        // Only this call writes to the document. The updates before it change the view's state
        // alone.
        end_note_gesture(view);
    }
};

// In pixels the notes span 100 to 110, 105 to 115 and 300 to 330. The end edge reaches 2 px past
// the note, so 116.5 still hits and 117.5 misses.
TEST_F(NotesArea, HitTestFindsTheLaterNoteAndItsZone) {
    place({ note(10000, 60), note(10500, 60), note(30000, 60, 3000) });
    const NoteEditContext c = context();
    struct Case {
        float x;
        std::optional<NoteHit> hit;
    };
    const Case cases[] = {
        { 100.5f, NoteHit{ 0, NoteZone::Body } },       // a 10 px note has no start edge
        { 106.0f, NoteHit{ 1, NoteZone::Body } },       // overlapping: the later wins
        { 114.0f, NoteHit{ 1, NoteZone::EndEdge } },    // within the right 2.5 px
        { 116.5f, NoteHit{ 1, NoteZone::EndEdge } },    // the 2 px margin
        { 117.5f, std::nullopt },
        { 301.0f, NoteHit{ 2, NoteZone::StartEdge } },  // 30 px wide: a 7 px start edge
        { 310.0f, NoteHit{ 2, NoteZone::Body } },
    };
    for (const Case& k : cases)
        EXPECT_EQ(hit_test_note(view, c.notes, { k.x, y_of(60) }), k.hit) << k.x;
    // The x lies on the first note but the y is one row higher, so time alone does not make a hit.
    EXPECT_EQ(hit_test_note(view, c.notes, { 101.0f, y_of(61) }), std::nullopt);
}

// The press at 103 px grabs the first note, and the release 100 px right and two rows up means
// 10000 samples later and two keys higher. The point between must leave no trace: each update
// starts again from the notes at the press, so offsets do not add up.
TEST_F(NotesArea, MoveDragsTheSelectionAndRecordsOneStep) {
    struct Case {
        const char* name;
        std::vector<std::size_t> selection;
        NoteModifiers mods;
        std::vector<std::pair<std::uint64_t, int>> after; // start, key
        std::size_t selected;
    };
    const Case cases[] = {
        { "a selected note moves every selected one", { 0, 1 }, {}, { { 20000, 62 }, { 40000, 66 }, { 60000, 60 } }, 2 },
        { "an unselected one moves alone", { 1, 2 }, {}, { { 20000, 62 }, { 30000, 64 }, { 60000, 60 } }, 1 },
        { "Shift adds it to the selection", { 1 }, { .shift = true }, { { 20000, 62 }, { 40000, 66 }, { 60000, 60 } }, 2 },
    };
    for (const Case& k : cases) {
        place({ note(10000, 60), note(30000, 64), note(60000, 60) });
        view.selection = k.selection;
        drag({ 103.0f, y_of(60) }, { { 150.0f, y_of(61) }, { 203.0f, y_of(62) } }, k.mods);
        std::vector<std::pair<std::uint64_t, int>> got;
        for (const Note& n : notes())
            got.emplace_back(n.start, n.key);
        EXPECT_EQ(got, k.after) << k.name;
        // One step from place() and one from the drag, however many updates the drag had.
        EXPECT_EQ(steps(), 2u) << k.name;
        EXPECT_EQ(newest(), "Move notes") << k.name;
        EXPECT_EQ(view.selection.size(), k.selected) << k.name;
        // Both must be cleared at the release, or the canvas would go on treating the drag as
        // running.
        EXPECT_FALSE(view.canvas.gesture) << k.name;
        EXPECT_FALSE(view.canvas.gesture_result) << k.name;
    }
}

TEST_F(NotesArea, GestureResultIsLiveAndTheProjectWaits) {
    place({ note(10000, 60) });
    const NoteEditContext c = context();
    start_note_gesture(view, c, { 103.0f, y_of(60) }, {});
    update_note_gesture(view, c, { 303.0f, y_of(60) }, false);
    ASSERT_TRUE(view.canvas.gesture_result);
    // 200 px at 100 samples a pixel is 20000 samples, added to the start at 10000.
    EXPECT_EQ(view.canvas.gesture_result->notes.at(0).start, 30000u);
    EXPECT_EQ(notes().at(0).start, 10000u);
    // Back where it began: nothing is recorded.
    update_note_gesture(view, c, { 103.0f, y_of(60) }, false);
    end_note_gesture(view);
    EXPECT_EQ(steps(), 1u);
}

TEST_F(NotesArea, AltDragCopiesKeysClampAndScaleSnaps) {
    place({ note(10000, 60), note(10000, 64), note(10000, 67) });
    view.selection = { 0, 1, 2 };
    drag({ 103.0f, y_of(60) }, { { 303.0f, y_of(60) } }, { .alt = true });
    EXPECT_EQ(notes().size(), 6u);
    EXPECT_EQ(newest(), "Copy notes");
    // The selection passes to the copies, so its indexes must point at notes starting at 30000
    // while the originals stay at 10000.
    ASSERT_EQ(view.selection.size(), 3u);
    for (const std::size_t i : view.selection)
        EXPECT_EQ(notes().at(i).start, 30000u);
    EXPECT_EQ(notes().front().start, 10000u);

    place({ note(10000, 125), note(20000, 120) });
    view.selection = { 0, 1 };
    // The pointer climbs ten rows, but the grabbed key 125 has only two left. The limited offset
    // of 2 applies to every selected note, so 120 goes to 122 and the interval between them is
    // kept.
    drag({ 103.0f, y_of(125) }, { { 103.0f, y_of(125) - 100.0f } });
    EXPECT_EQ(notes().at(0).key, 127) << "the anchor stops at the top row";
    EXPECT_EQ(notes().at(1).key, 122);

    // C major: 62 + 1 = 63 lands on 62 (down first), 64 + 1 = 65 stays.
    place({ note(10000, 62), note(20000, 64) });
    view.scale = { true, 0, 0 };
    view.keep_in_scale = true;
    view.selection = { 0, 1 };
    // Each note snaps by itself after the shift, so the interval can change: 62 and 64 end as 62
    // and 65.
    drag({ 103.0f, y_of(62) }, { { 103.0f, y_of(63) } });
    EXPECT_EQ(notes().at(0).key, 62);
    EXPECT_EQ(notes().at(1).key, 65);
}

TEST_F(NotesArea, ResizeKeepsSixteenSamples) {
    place({ note(10000, 60, 3000) });
    // The press falls on the end edge of a note from 100 to 130 px, and the pointer then passes
    // its start. The length stops at 16 samples instead of reaching zero or wrapping below it.
    drag({ 129.5f, y_of(60) }, { { 0.0f, y_of(60) } });
    EXPECT_EQ(notes().at(0).length, 16u);
    EXPECT_EQ(newest(), "Resize notes");
    // The length is remembered for the next note that a click adds.
    EXPECT_EQ(view.canvas.last_length, 16u);

    place({ note(10000, 60, 3000) });
    // From the start edge the end stays fixed at 13000, so the start can go no further than 13000
    // - 16 = 12984.
    drag({ 100.5f, y_of(60) }, { { 900.0f, y_of(60) } });
    EXPECT_EQ(notes().at(0).start, 12984u);
    EXPECT_EQ(notes().at(0).length, 16u);
}

TEST_F(NotesArea, PencilBrushAndEraserStrokes) {
    view.canvas.tool = NoteTool::Pencil;
    // With Ctrl held the grid step is no lower limit, and a drag to the left shrinks the new note
    // to the 16 samples that resizing also keeps.
    drag({ 120.0f, y_of(60) }, { { 0.0f, y_of(60) } }, { .ctrl = true });
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes().at(0).length, 16u);
    EXPECT_EQ(newest(), "Add note");

    place({});
    view.grid_division = 2; // 1/4: a beat
    view.canvas.tool = NoteTool::Pencil;
    drag({ 100.0f, y_of(60) }, { { 100.0f, y_of(60) } }); // ends where it began
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes().at(0).length, k_beat) << "never shorter than a grid step";

    // Two bars long: the next click gives two bars.
    place({});
    view.snap = true;
    view.canvas.tool = NoteTool::Pencil;
    // The press at 10 px is sample 1000, yet the length is a full two bars because the start falls
    // back to the grid line at 0.
    drag({ 10.0f, y_of(60) }, { { x_of(2 * k_bar), y_of(60) } });
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes().at(0).length, 2 * k_bar);
    add_note_at(view, 0.0, context(), false, { x_of(3 * k_bar) + 10.0f, y_of(64) });
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_EQ(notes().at(1).length, 2 * k_bar);
    EXPECT_EQ(notes().at(1).start, 3 * k_bar);

    place({});
    view.snap = true;
    view.canvas.tool = NoteTool::Brush;
    // The points lie 240 px apart, one beat each, and the last returns to a beat already painted.
    // That adds no second note there, so five points give four notes.
    drag({ 10.0f, y_of(60) }, { { 10.0f, y_of(60) }, { 250.0f, y_of(60) }, { 490.0f, y_of(60) },
                                { 730.0f, y_of(60) }, { 250.0f, y_of(60) } });
    EXPECT_EQ(notes().size(), 4u);
    EXPECT_EQ(newest(), "Paint notes");

    place({ note(10000, 60, 400), note(30000, 60, 400), note(50000, 60, 1000), note(50000, 61, 1000) });
    view.canvas.tool = NoteTool::Eraser;
    // A single update jumps from 0 to 900 px, so the notes between are met only by the line from
    // the previous point to this one. The note on key 61 is crossed in time but lies a row higher,
    // and stays.
    drag({ 0.0f, y_of(60) }, { { 900.0f, y_of(60) } });
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes().at(0).key, 61);
    EXPECT_EQ(newest(), "Erase notes");
}

TEST_F(NotesArea, RectangleSelectsWhatItMeets) {
    place({ note(10000, 60), note(30000, 64), note(60000, 70) });
    const NoteEditContext c = context();
    view.selection = { 2 };
    // Shift keeps the note already selected and puts it first. The rectangle covers 50 to 350 px
    // and keys 58 to 66, which takes in notes 0 and 1 but not the one on key 70 at 600 px.
    start_note_gesture(view, c, { 50.0f, y_of(66) }, { .shift = true });
    update_note_gesture(view, c, { 350.0f, y_of(58) }, false);
    EXPECT_EQ(view.selection, (std::vector<std::size_t>{ 2, 0, 1 }));
    // Selecting changes no notes, so there is no result to commit and the release records no step.
    EXPECT_FALSE(view.canvas.gesture_result);
    end_note_gesture(view);
    EXPECT_EQ(steps(), 1u);
}

TEST_F(NotesArea, AutoScrollAtTheEdges) {
    place({ note(10000, 60) });
    start_note_gesture(view, context(), { 500.0f, 200.0f }, {});
    // A frame of 0.1 s counts as 0.05 s, so a slow frame cannot make the view leap: 0.05 × 720 is
    // 36 px, or 3600 samples.
    auto_scroll_gesture(view, { 1200.0f, 200.0f }, 0.1f);
    EXPECT_NEAR(view.canvas.scroll_x, 0.05 * 720.0 * 100.0, 0.01);
    // The gesture's origin moves left with the content, so the distance dragged includes what was
    // scrolled.
    EXPECT_NEAR(view.canvas.gesture->origin.x, 500.0f - 36.0f, 0.001f);
    auto_scroll_gesture(view, { -500.0f, 200.0f }, 0.05f);
    EXPECT_NEAR(view.canvas.scroll_x, 0.0, 0.01);
}

// Named kinds ignore the size: a 9 has five notes though the size is 3. Open lifts its second key
// from 64 to 76, and spread turns 60 67 72 into 60 79 84. The chord from the scale uses the size,
// and without a scale it gives a major triad on the key.
TEST_F(NotesArea, ChordNotes) {
    struct Case {
        const char* name;
        bool chord;
        std::uint8_t kind;
        std::uint64_t size;
        std::uint64_t inversion;
        std::uint8_t voicing;
        bool scale;
        std::uint8_t key;
        std::vector<int> keys;
    };
    const Case cases[] = {
        { "one note, snapped into C major downwards", false, 0, 3, 0, 0, true, 61, { 60 } },
        { "maj7, first inversion", true, 10, 3, 0 + 1, 0, false, 60, { 64, 67, 71, 72 } },
        { "9, open", true, 15, 3, 0, 1, false, 60, { 60, 67, 70, 74, 76 } },
        { "5, spread", true, 6, 3, 0, 3, false, 60, { 60, 79, 84 } },
        { "the scale's seventh on D", true, k_chord_from_scale, 4, 0, 0, true, 62, { 62, 65, 69, 72 } },
        { "the scale's chord without a scale", true, k_chord_from_scale, 3, 0, 0, false, 62, { 62, 66, 69 } },
        { "7 near the top loses 130", true, 9, 3, 0, 0, false, 120, { 120, 124, 127 } },
    };
    for (const Case& k : cases) {
        // A fresh view for each case keeps settings from leaking into the next one.
        PianoRollView v;
        v.chord_switch = k.chord;
        v.chord = { .kind = k.kind, .size = k.size, .inversion = k.inversion, .voicing = k.voicing };
        v.scale = { k.scale, 0, 0 };
        v.keep_in_scale = k.scale;
        std::vector<int> got;
        for (const Note& n : chord_notes(v, 100, 50, k.key, 90)) {
            got.push_back(n.key);
            EXPECT_EQ(n.start, 100u);
            EXPECT_EQ(n.length, 50u);
            EXPECT_EQ(n.velocity, 90);
        }
        EXPECT_EQ(got, k.keys) << k.name;
    }
}

TEST_F(NotesArea, AddNoteAtPlacesOnTheLineBeforeThePointer) {
    view.snap = true;
    view.grid_division = 2; // 1/4: a beat
    view.scale = { true, 0, 0 };
    view.keep_in_scale = true;
    // The pointer is at sample 44000, nearer to the beat at 48000, but the note starts at 24000,
    // the line before it.
    add_note_at(view, 5.0, context(), false, { x_of(k_beat + 20000), y_of(61) });
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes().at(0).start, k_beat);
    EXPECT_EQ(notes().at(0).key, 60);
    EXPECT_EQ(notes().at(0).length, k_beat);
    EXPECT_EQ(newest(), "Add note");
    EXPECT_EQ(view.selection, (std::vector<std::size_t>{ 0 }));
    ASSERT_TRUE(view.canvas.note_preview);
    EXPECT_EQ(view.canvas.note_preview->key, 60);
    // The preview sounds for 0.3 s from the time passed in, here 5.0.
    EXPECT_DOUBLE_EQ(view.canvas.note_preview->until, 5.3);

    view.chord_switch = true;
    view.chord.kind = 0;
    // The chord's three notes join the one already there and count as a single step.
    add_note_at(view, 0.0, context(), false, { x_of(3 * k_bar), y_of(60) });
    EXPECT_EQ(notes().size(), 4u);
    EXPECT_EQ(newest(), "Add chord");

    // Folded away to nothing: no key, no note.
    view.canvas.key_rows.clear();
    const std::size_t before = steps();
    add_note_at(view, 0.0, context(), false, { 10.0f, 10.0f });
    EXPECT_EQ(steps(), before);
}

TEST_F(NotesArea, ScissorsSliceOnTheGrid) {
    view.grid_division = 3; // 1/8
    place({ note(k_beat, 60, k_beat) });
    view.grid_division = 3;
    view.snap = true;
    // The cut at 36300 moves to the nearest eighth, 36000, and leaves two parts of 12000 samples.
    slice_notes(view, context(), 0, x_of(k_beat + k_beat / 2 + 300), false);
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_EQ(notes().at(0).length, k_beat / 2);
    EXPECT_EQ(notes().at(1).start, k_beat + k_beat / 2);
    EXPECT_EQ(notes().at(1).length, k_beat / 2);
    EXPECT_EQ(newest(), "Slice notes");

    place({ note(k_beat, 60, k_beat) });
    // A cut ten samples after the start leaves the note whole and adds no step to the one from
    // place().
    slice_notes(view, context(), 0, x_of(k_beat + 10), false);
    EXPECT_EQ(notes().size(), 1u);
    EXPECT_EQ(steps(), 1u);
}

// Through the canvas: scripted pointer input on the real area.
struct NotesAreaCanvas : NotesArea {
    editors::testing::Harness harness{ { 1000, 600 } };
    void frame() {
        // Pushed input takes effect only when the canvas is drawn, so each helper below pushes one
        // event and then draws one frame.
        harness.frame([&](editors::Ui& ui) { piano_roll_canvas(view, ui, { { 0, 0 }, { 1000, 600 } }, view.open_clips); });
    }
    void move(Vec2 at) {
        timeline_test::push_move(harness.ui(), at);
        frame();
    }
    void button(Vec2 at, bool down, editors::PointerButton b = editors::PointerButton::Primary) {
        timeline_test::push_button(harness.ui(), at, down, b);
        frame();
    }
    Vec2 centre(const Note& n) {
        const auto r = note_rect(view, n);
        // A note without a rectangle gives a point outside the canvas.
        return r ? r->center() : Vec2{ -1, -1 };
    }
};

TEST_F(NotesAreaCanvas, ADragMovesAClickSelectsARightClickOpensTheMenu) {
    place({ note(k_beat, 60, k_beat), note(3 * k_beat, 64, k_beat) });
    // Key 60 has its row 670 px down in the unscrolled grid, so this brings it to 170 px. The
    // frame that follows must come before centre(), which reads the view as last laid out.
    view.canvas.scroll_y = 500.0f; // keys 60 and 64 in sight
    frame();
    const Vec2 a = centre(notes().at(0));
    move(a);
    button(a, true);
    move({ a.x + 30.0f, a.y });
    move({ a.x + 60.0f, a.y });
    EXPECT_TRUE(view.canvas.gesture_result);
    EXPECT_EQ(notes().at(0).start, k_beat) << "untouched until the drag ends";
    button({ a.x + 60.0f, a.y }, false);
    EXPECT_EQ(newest(), "Move notes");
    EXPECT_GT(notes().at(0).start, k_beat);

    // A click on the other note selects it alone and sounds its key.
    const Vec2 b = centre(notes().at(1));
    move(b);
    button(b, true);
    button(b, false);
    ASSERT_EQ(view.selection.size(), 1u);
    // The note is looked up through the selection, so the check does not depend on its index after
    // the move.
    EXPECT_EQ(notes().at(view.selection.front()).key, 64);
    ASSERT_TRUE(view.canvas.note_preview);
    EXPECT_EQ(view.canvas.note_preview->key, 64);

    // A right click on the unselected first note selects only it.
    const Vec2 c = centre(notes().at(0));
    move(c);
    button(c, true, editors::PointerButton::Secondary);
    button(c, false, editors::PointerButton::Secondary);
    EXPECT_NE(test::open_popup(*harness.ui().context(), 0), nullptr) << "the note menu opens";
    // The canvas must consume the request when it opens the menu, or the request would still be
    // pending on later frames.
    EXPECT_FALSE(view.canvas.note_menu) << "its request is taken";
    EXPECT_EQ(view.selection.size(), 1u);
    EXPECT_EQ(notes().at(view.selection.front()).key, 60);

    // Focus: a press 250 px below the grid leaves it, 100 px below keeps it.
    const editors::Rect grid = view.canvas.grid_rect;
    button({ grid.center().x, grid.max.y + 250.0f }, true);
    button({ grid.center().x, grid.max.y + 250.0f }, false);
    EXPECT_FALSE(view.focused);
    // The press before has already dropped the focus, so this one must bring it back, not just
    // leave it alone.
    button({ grid.center().x, grid.max.y + 100.0f }, true);
    button({ grid.center().x, grid.max.y + 100.0f }, false);
    EXPECT_TRUE(view.focused);
}

TEST_F(NotesAreaCanvas, DoubleClicksAddRemoveOrOpenAnotherTracksClip) {
    place({ note(k_beat, 60, k_beat) });
    std::uint64_t other = 0;
    // The new clip is not among the view's open clips, so its note is only a ghost in this grid
    // and notes() does not count it.
    doc->history.edit("Other", std::nullopt, [&](Project& p) {
        other = *p.add_midi_clip(p.add_track("Bass"), 0, 4 * k_bar, { note(3 * k_beat, 62, k_beat) });
    });
    view.canvas.scroll_y = 500.0f;
    frame();
    const auto double_click = [&](Vec2 at) {
        move(at);
        for (int i = 0; i < 2; ++i) {
            button(at, true);
            button(at, false);
        }
    };
    // On the other track's note: its clip is asked for, nothing is added.
    const Vec2 ghost = centre(note(3 * k_beat, 62, k_beat));
    double_click(ghost);
    EXPECT_EQ(doc->note_edit_request, other);
    EXPECT_EQ(notes().size(), 1u);
    // In the full-window editor the ghost notes are not there: a note is added.
    doc->note_edit_request.reset();
    view.canvas.full_window = true;
    // The full-window layout has to be drawn before centre() is asked again, because the grid's
    // rectangle changes with it.
    frame();
    // The view then starts at sample 48000, and the note at 72000 lies one beat inside it.
    view.canvas.scroll_x = 2.0 * k_beat; // the narrower grid keeps the note in sight
    double_click(centre(note(3 * k_beat, 62, k_beat)));
    EXPECT_FALSE(doc->note_edit_request);
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_EQ(newest(), "Add note");
    view.canvas.full_window = false;
    view.canvas.scroll_x = 0.0;
    // Draws the normal layout again, so that the centre of the first note is computed for the grid
    // the clicks will land on.
    frame();
    // On a note of the editor: it goes.
    double_click(centre(notes().at(0)));
    EXPECT_EQ(notes().size(), 1u);
    EXPECT_EQ(newest(), "Delete notes");
}

} // namespace
} // namespace orvella::ui
