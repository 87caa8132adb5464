// The Pattern tab's step grid in a window of its own on a private X server,
// driven by scripted pointer events: clicks, paint drags and velocity drags
// with their undo steps, the bars of the variation shown, the clip chosen,
// the voice played from a row's name, the step menu, and the owners that
// show nothing.

#include "orvella/ui/effect_windows/drums/pattern_tab.hpp"

#include "effect_windows/drums/drum_test_notes.hpp"
#include "support/document_fixture.hpp"
#include "support/host_window_test.hpp"
#include "support/session_input.hpp"
#include "support/test_window.hpp"

#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>

namespace orvella::ui::drums {
namespace {

using namespace test;
using editors::InputEvent;
using editors::PointerButton;
using editors::Vec2;

// Draws pattern_tab in a test window and judges it by the shapes it paints, the MIDI it sends and
// what it does to a Document. open() builds the project, draws it and lets locate_grid() find the
// rows; cell() then turns a pad and a column into a point for the pointer. Results are read back
// with at(), undo_steps() and label(), or from the recorded shapes. The tab's state, owner and
// insert are fixture members read again at each draw, so a test can change them between frames.
// The step menu tests build on the same fixture and find buttons by their text.
constexpr std::uint64_t k_track = 1;
constexpr std::uint64_t k_drums = 10;
constexpr std::uint64_t k_clip = 20;
constexpr std::uint64_t k_master_drums = 30;
constexpr std::uint64_t k_clip_drums = 31;
constexpr Vec2 k_size{ 1000, 600 };
// These are pad indexes, not grid rows: drum_pad_rows gives the row of a pad, and drum_row_order
// the pad of a row.
constexpr std::size_t k_kick_pad = 0, k_snare_pad = 2, k_clap_pad = 3;

/** A clip of `steps` steps at the project's start, with `values` stored. */
Clip pattern_clip(std::uint64_t id, NoteList notes, std::vector<std::uint8_t> values, std::uint64_t steps,
                  std::uint64_t start = 0) {
    // A step is 6000 long, so 16 steps make 96000, and a 20-step clip ends at 120000, a quarter of
    // the way into its second bar.
    Clip clip{ .id = id, .start = start, .length = steps * 6000 };
    clip.notes = Shared<NoteList>(std::move(notes));
    clip.variations = std::move(values);
    return clip;
}

// open() has to run before a test uses doc, session or a point from cell(). The tests then
// alternate pointer events with reads of the document, drawing extra frames where a change made
// directly to a member has to reach the tab first.
class PatternTabWindow : public ::orvella::ui::test::PointerWindowTest {
protected:
    ::orvella::ui::test::Rig rig;
    // Empty until open() fills it with a document created from rig.env(). It is declared after
    // rig, so it is destroyed first.
    std::optional<Document> doc;
    SequencerState state;
    std::uint64_t selected_pad = 0;
    // Owner and insert belong together: the host lookup in open() is dereferenced unchecked, so
    // the pair has to name an insert that exists in that chain. Change both before the next frame.
    ChainOwner owner = ChainOwner::track(k_track);
    std::uint64_t insert = k_drums;
    // A placeholder at the origin; locate_grid() replaces it with the position the rows were
    // really drawn at.
    GridGeometry g = grid_geometry({ 0, 0 }, k_size.x);

    void open(std::vector<Clip> clips) {
        Project p = Project::create("Pattern", 48000);
        Track track;
        track.id = k_track;
        track.inserts.push_back(Insert{ .id = k_drums, .effect = "drums" });
        for (Clip& c : clips) {
            // The extra insert goes to the clip with the id k_clip alone, so its fixed id occurs
            // once however many clips are passed. It has to be added before the clip is moved into
            // the track.
            if (c.id == k_clip)
                c.inserts.push_back(Insert{ .id = k_clip_drums, .effect = "drums" });
            track.clips.push_back(std::move(c));
        }
        p.tracks.emplace_back(std::move(track));
        p.master.inserts.push_back(Insert{ .id = k_master_drums, .effect = "drums" });
        // Lies above the ids handed out by the tests, the highest of which is 40.
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        session = ::orvella::ui::test::open_test_window(k_size);
        ASSERT_TRUE(session);
        // The host is looked up afresh at each draw, so a changed owner or insert, or an edited
        // document, is seen by the next frame without opening the window again.
        app.body = [this](editors::Ui& ui) {
            InsertParamHost host = *InsertParamHost::of(*doc, owner, insert);
            pattern_tab(ui, host, state, selected_pad, {});
        };
        // The position of the grid is taken from drawn shapes, so frames have to come before the
        // search for it.
        frame(2);
        locate_grid();
    }
    void open(NoteList notes, std::vector<std::uint8_t> values, std::uint64_t steps) {
        open({ pattern_clip(k_clip, std::move(notes), std::move(values), steps) });
    }
    /** The grid lies below the chain row: found by its rows' panel. */
    void locate_grid() {
        // The panel is recognised by its fill and rounding alone, so this test has to follow a
        // change of either. It starts at the first row, below the beat numbers, hence the height
        // of the numbers is taken off to get the grid's origin.
        for (const editors::Shape& s : recorded())
            if (s.kind == editors::Shape::Kind::Rect && s.fill == editors::Rgba::rgb(16, 19, 25) && s.rounding == 8.0f) {
                g = grid_geometry({ 0, s.rect.min.y - k_grid_numbers_height }, k_size.x);
                return;
            }
        ADD_FAILURE() << "no step grid drawn";
    }
    // The centre of a cell, moved down by dy; rows are 21 high, so 10.5 is the middle. Here step
    // is a column of the shown bar, 0 to 15, whereas at() counts from the start of the clip: with
    // bar 1 shown, column 2 here is step 18 there.
    Vec2 cell(std::size_t pad, std::uint64_t step, float dy = 0.0f) const {
        return { g.column_left(step) + g.pitch / 2.0f, g.row_top(drum_pad_rows[pad]) + 10.5f + dy };
    }
    /** Presses at `from`, passes through each point, lets go at the last. */
    void drag(Vec2 from, std::initializer_list<Vec2> through) {
        // Each point gets a move of its own, since a paint drag is expected to change the cells it
        // is led through. With no points the release falls on the press, which makes a click.
        press(from);
        Vec2 last = from;
        for (const Vec2 p : through) {
            move(p);
            last = p;
        }
        release(last);
    }

    // Looked up again on each call, so a read after an edit or an undo sees the present project.
    // It needs a clip with the id k_clip, as does at().
    const Clip& clip() const { return *doc->project().clip(k_clip); }
    // Reads with the swing the tab itself holds, so that a delayed off-beat is still found on its
    // step. An empty step gives no value.
    std::optional<StepCell> at(std::size_t pad, std::uint64_t step) const {
        return read_step(**clip().notes, step_grid(doc->project(), clip()), pad, step, state.swing);
    }
    std::size_t undo_steps() const { return doc->history.undo_stack.size(); }
    // The empty case is taken out first because back() must not be called on an empty stack.
    std::string label() const { return undo_steps() == 0 ? std::string() : doc->history.undo_stack.back().label; }
};

TEST_F(PatternTabWindow, AShortLastBarShowsItsStepsAndLeavesTheRestInert) {
    // 20 steps, bar 1 plays B: steps 16 to 19 are shown in columns 0 to 3.
    open(NoteList{ hit(k_kick, 17) }, { VARIATION_A, VARIATION_B }, 20);
    state.shown_variation = VARIATION_B;
    frame(2);
    const auto rec = recorded();
    // Counts cells by their drawn box, which begins 2.5 below the row's top and is 16 high. The
    // comparison is exact, and shapes in the name column are left out by their x.
    const auto cells_in_row = [&](std::size_t row) {
        std::size_t n = 0;
        for (const editors::Shape& s : rec)
            if (s.kind == editors::Shape::Kind::Rect && s.rect.min.y == g.row_top(row) + 2.5f && s.rect.height() == 16.0f &&
                s.rect.min.x > g.column_left(0))
                ++n;
        return n;
    };
    EXPECT_EQ(cells_in_row(drum_pad_rows[k_snare_pad]), 4u) << "four empty cells";
    EXPECT_TRUE(at(k_kick_pad, 17));

    // With the shown bar starting at step 16, columns 8 and 15 would be steps 24 and 31, past the
    // 20 the clip has.
    click(cell(k_snare_pad, 8));
    click(cell(k_snare_pad, 15));
    EXPECT_EQ(undo_steps(), 0u) << "columns 4 to 15 ignore presses";
    click(cell(k_snare_pad, 2));
    EXPECT_TRUE(at(k_snare_pad, 18));
    EXPECT_FALSE(at(k_snare_pad, 2)) << "bar 0 plays A";
    // Column 1 is step 16 + 1 = 17, which holds the kick, so this click clears where the one
    // before it set.
    click(cell(k_kick_pad, 1));
    EXPECT_FALSE(at(k_kick_pad, 17));
    EXPECT_EQ(undo_steps(), 2u);
}

// One pattern holds a case of each marking, on different pads and steps, so that a shape found
// inside a cell's box can belong to that cell alone. The later part presses the loud kick to check
// the text shown during a velocity drag.
TEST_F(PatternTabWindow, CellsShowTheirVelocityAccentRollFlamChanceAndThePlayingStep) {
    const StepGrid grid = grid_of(16);
    NoteList notes{ hit(k_kick, 0, 120) };
    Note soft = hit(k_snare, 1, 60);
    soft.probability = 50;
    notes.push_back(soft);
    notes = set_step(notes, grid, 4, 2, 50, StepCell{ .hits = 3, .key = k_closed, .velocity = 100 });
    notes = set_step(notes, grid, 1, 6, 50, StepCell{ .hits = 1, .key = 37, .velocity = 100, .flam = true });
    open(notes, { VARIATION_A }, 16);
    // 10 past the start of step 5: 30010 / 6000 rounds down to 5, and the clip starts at 0, so
    // column 5 is the playing one.
    rig.engine->transport.position = 5 * 6000 + 10;
    frame();
    const auto rec = recorded();
    // The box of a cell: the column less 1.5 on either side, and from 2.5 to 18.5 below the row's
    // top. It has to agree with what the tab draws, as the searches below look inside it.
    const auto box = [&](std::size_t pad, std::uint64_t i) {
        const float top = g.row_top(drum_pad_rows[pad]);
        return editors::Rect{ { g.column_left(i) + 1.5f, top + 2.5f }, { g.column_left(i) + g.pitch - 1.5f, top + 18.5f } };
    };
    // Both corners have to lie inside, which keeps out larger shapes such as the row panel or the
    // playing column that merely pass through the cell.
    const auto rects_in = [&](editors::Rect in, editors::Rgba fill) {
        std::vector<editors::Rect> out;
        for (const editors::Shape& s : rec)
            if (s.kind == editors::Shape::Kind::Rect && s.fill == fill && in.contains(s.rect.min) &&
                in.contains(s.rect.max))
                out.push_back(s.rect);
        return out;
    };

    // Velocity 120: a bar of (120 × 0.7 / 127 + 0.3) × 16 and the accent line.
    const editors::Rgba kick = drum_pad_colour(k_kick_pad);
    const auto kick_bars = rects_in(box(k_kick_pad, 0), kick);
    ASSERT_EQ(kick_bars.size(), 1u);
    // 120 × 0.7 / 127 + 0.3 is about 0.961, so the bar is about 15.38 high. Velocity 127 would
    // fill the 16, and the 0.3 keeps a very soft step visible.
    EXPECT_NEAR(kick_bars[0].height(), (120.0f * 0.7f / 127.0f + 0.3f) * 16.0f, 0.01f);
    EXPECT_EQ(rects_in(box(k_kick_pad, 0), editors::Rgba::white_alpha(200)).size(), 1u);
    // Velocity 60 under 70: the dimmed colour, no accent; chance 50 as text.
    EXPECT_EQ(rects_in(box(k_snare_pad, 1), editors::scale_opacity(drum_pad_colour(k_snare_pad), 0.6f)).size(), 1u);
    EXPECT_TRUE(rects_in(box(k_snare_pad, 1), editors::Rgba::white_alpha(200)).empty());
    const editors::Shape* chance = editors::testing::text_shape(rec, "50%");
    ASSERT_TRUE(chance);
    EXPECT_TRUE(box(k_snare_pad, 1).contains(chance->rect.center()));
    // A roll of three: two dividing lines.
    std::size_t lines = 0;
    // A line counts when its first point lies in the cell. A roll of n hits is divided by n − 1
    // lines.
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Line && box(4, 2).contains(s.points[0]))
            ++lines;
    EXPECT_EQ(lines, 2u);
    // The flam's white bar on the rim's left edge.
    const auto flam = rects_in(box(1, 6), editors::white);
    ASSERT_EQ(flam.size(), 1u);
    EXPECT_FLOAT_EQ(flam[0].width(), 3.0f);
    // The playing step: its column over the rows and the marker above it.
    const editors::Rect column{ { g.column_left(5), g.row_top(0) }, { g.column_left(5) + g.pitch, g.area.max.y } };
    EXPECT_EQ(rects_in(column, editors::Rgba::white_alpha(12)).size(), 1u);
    EXPECT_FALSE(editors::testing::shapes_of_kind(rec, editors::Shape::Kind::Path).empty());
    // Names: the selected pad white, a row with steps lighter than an empty one.
    EXPECT_EQ(editors::testing::text_shape(rec, "Kick")->fill, editors::white);
    EXPECT_EQ(editors::testing::text_shape(rec, "Snare")->fill, editors::Rgba::rgb(190, 198, 212));
    EXPECT_EQ(editors::testing::text_shape(rec, "Clap")->fill, editors::Rgba::rgb(120, 130, 146));
    for (const char* beat : { "1", "2", "3", "4" })
        EXPECT_TRUE(editors::testing::text_shape(rec, beat)) << beat;

    // While a velocity drag lasts, the step shows its velocity.
    press(cell(k_kick_pad, 0));
    // 10 points up at 0.8 a point would make 120 + 8 = 128, one more than a MIDI velocity can
    // hold.
    move(cell(k_kick_pad, 0, -10.0f));
    frame();
    EXPECT_TRUE(editors::testing::text_shape(recorded(), "128") == nullptr);
    EXPECT_TRUE(editors::testing::text_shape(recorded(), "127")) << "clamped to 127";
    release(cell(k_kick_pad, 0, -10.0f));
    EXPECT_FALSE(editors::testing::text_shape(recorded(), "127"));
}

// The step under the press decides for the whole drag: set means clear, empty means set. Steps
// already in the wanted state are left as they are, which is why the snare at velocity 60 survives
// a drag that sets its neighbours.
TEST_F(PatternTabWindow, DragsPaintTheWayThePressedStepWasAndEachGestureIsOneStep) {
    NoteList notes{ hit(k_kick, 0), hit(k_kick, 1), hit(k_kick, 3), hit(k_snare, 2, 60) };
    open(notes, { VARIATION_A }, 16);

    // From a set step: every step crossed is cleared, empty ones stay empty.
    drag(cell(k_kick_pad, 0), { cell(k_kick_pad, 1), cell(k_kick_pad, 2), cell(k_kick_pad, 3) });
    for (std::uint64_t s = 0; s < 4; ++s)
        EXPECT_FALSE(at(k_kick_pad, s)) << s;
    ASSERT_EQ(undo_steps(), 1u);
    EXPECT_EQ(label(), "Steps");

    // From an empty step: steps are set at velocity 100, a set one keeps 60.
    drag(cell(k_snare_pad, 0), { cell(k_snare_pad, 1), cell(k_snare_pad, 2), cell(k_snare_pad, 3) });
    for (std::uint64_t s : { 0u, 1u, 3u }) {
        // Stops the test here if the step is missing, since the next lines dereference the result.
        ASSERT_TRUE(at(k_snare_pad, s)) << s;
        EXPECT_EQ(at(k_snare_pad, s)->velocity, 100) << s;
        EXPECT_EQ(at(k_snare_pad, s)->key, k_snare);
    }
    EXPECT_EQ(at(k_snare_pad, 2)->velocity, 60);
    EXPECT_EQ(undo_steps(), 2u) << "the second drag is a step of its own";

    // Two clicks, two steps; undo takes back one.
    click(cell(k_kick_pad, 8));
    click(cell(k_kick_pad, 9));
    EXPECT_EQ(undo_steps(), 4u);
    doc->history.undo();
    frame(2);
    EXPECT_TRUE(at(k_kick_pad, 8));
    EXPECT_FALSE(at(k_kick_pad, 9));
}

// A press on a set step stays undecided until the pointer has gone far enough: 2 points up still
// counts as a click, 4 points up as a velocity drag. On an empty step the same vertical movement
// paints.
TEST_F(PatternTabWindow, AVerticalDragFromASetStepChangesItsVelocity) {
    open(NoteList{ hit(k_kick, 0), hit(k_kick, 4) }, { VARIATION_A }, 16);

    // 2 points is no drag: a click, which clears the step.
    press(cell(k_kick_pad, 0));
    move(cell(k_kick_pad, 0, -2.0f));
    release(cell(k_kick_pad, 0, -2.0f));
    EXPECT_FALSE(at(k_kick_pad, 0));
    EXPECT_EQ(undo_steps(), 1u);

    // 4 points up: 100 + 3.2, truncated; then 10 down goes below the start.
    press(cell(k_kick_pad, 4));
    move(cell(k_kick_pad, 4, -4.0f));
    frame();
    ASSERT_TRUE(at(k_kick_pad, 4));
    EXPECT_EQ(at(k_kick_pad, 4)->velocity, 103);
    // The distance is measured from the press, not from the last move: 100 − 10 × 0.8 = 92, where
    // counting from 103 would give 95. Both moves end up in one undo step.
    move(cell(k_kick_pad, 4, 10.0f));
    release(cell(k_kick_pad, 4, 10.0f));
    ASSERT_TRUE(at(k_kick_pad, 4)) << "a velocity drag does not clear";
    EXPECT_EQ(at(k_kick_pad, 4)->velocity, 92);
    EXPECT_EQ(undo_steps(), 2u);
    EXPECT_EQ(label(), "Velocity");

    // From an empty step, going down the column paints.
    press(cell(k_snare_pad, 6));
    move(cell(k_snare_pad, 6, 5.0f));
    // From the middle of a cell, 30 points down is 40.5 below its row's top, and 40.5 / 21 is
    // between 1 and 2: the next row. The move of 5 before it stays inside the pressed cell.
    move(cell(k_snare_pad, 6, 30.0f));
    release(cell(k_snare_pad, 6, 30.0f));
    ASSERT_TRUE(at(k_snare_pad, 6));
    EXPECT_EQ(at(k_snare_pad, 6)->velocity, 100);
    // Goes from pad to row, one row down, and back to a pad, because neighbouring rows need not be
    // neighbouring pads.
    const std::size_t below = drum_row_order[drum_pad_rows[k_snare_pad] + 1];
    ASSERT_TRUE(at(below, 6)) << "the cell below is painted too";
    EXPECT_EQ(at(below, 6)->velocity, 100);
}

TEST_F(PatternTabWindow, EditsGoIntoEveryBarOfTheShownVariation) {
    NoteList notes;
    for (std::uint64_t bar = 0; bar < 4; ++bar)
        notes.push_back(hit(k_kick, static_cast<double>(16 * bar)));
    // Gives the B bar a note that the A bars lack.
    notes.push_back(hit(k_ride, 32 + 2));
    open(notes, { VARIATION_A, VARIATION_A, VARIATION_B, VARIATION_A }, 64);
    // One click on column 5 writes steps 5, 21 and 53, the A bars 0, 1 and 3, and counts as a
    // single undo step. Step 37 lies in the B bar.
    click(cell(k_snare_pad, 5));
    for (std::uint64_t bar : { 0u, 1u, 3u })
        EXPECT_TRUE(at(k_snare_pad, 16 * bar + 5)) << bar;
    EXPECT_FALSE(at(k_snare_pad, 32 + 5)) << "the B bar is left alone";
    EXPECT_EQ(undo_steps(), 1u);

    // Shown B: its one bar.
    state.shown_variation = VARIATION_B;
    frame(2);
    // B starts at step 32, so column 7 is now step 39. The A bars have to stay free of it.
    click(cell(k_snare_pad, 7));
    EXPECT_TRUE(at(k_snare_pad, 32 + 7));
    EXPECT_FALSE(at(k_snare_pad, 7));
}

TEST_F(PatternTabWindow, ASwungPatternReadsItsOffBeatsOnTheirSteps) {
    // Swing 58 puts odd steps 0.16 step late (58 − 50 of 25 of half a step).
    NoteList notes;
    for (int s = 0; s < 16; ++s)
        notes.push_back(hit(k_closed, s + (s % 2 == 1 ? 0.16 : 0.0)));
    open(notes, { VARIATION_A }, 16);
    // The test leaves state.swing alone: the tab works the value out from how late the notes on
    // odd steps lie.
    EXPECT_NEAR(state.swing, 58.0f, 0.5f);
    const std::size_t hat = 4;
    click(cell(hat, 3));
    EXPECT_FALSE(at(hat, 3)) << "the late hat reads on step 3 and is cleared";
    // 15 of 16 left shows that the click removed one note and did not touch the other hats.
    EXPECT_EQ(starts_of(**clip().notes, k_closed).size(), 15u);
    // Set again, it is written as late as the others.
    click(cell(hat, 3));
    const auto starts = starts_of(**clip().notes, k_closed);
    // 0.16 × 6000 = 960, so step 3 is written at 18960. The count of 1 also rules out a second
    // note in the same place, and the next line a note on the straight position.
    EXPECT_EQ(std::count(starts.begin(), starts.end(), 3u * 6000u + 960u), 1);
    EXPECT_EQ(std::count(starts.begin(), starts.end(), 3u * 6000u), 0);
}

// The first bar's kick is there but belongs to B. With no bar for A the tab draws 16 empty cells,
// yet there is nowhere to write, so neither a click nor a right click may set a step or open the
// menu.
TEST_F(PatternTabWindow, AVariationNoBarPlaysShowsEmptyCellsAndIgnoresPresses) {
    // The stored values name B only; A is shown and no bar plays it.
    open(NoteList{ hit(k_kick, 0) }, { VARIATION_B }, 16);
    const auto rec = recorded();
    const editors::Rgba kick = drum_pad_colour(k_kick_pad);
    for (const editors::Shape& s : rec)
        EXPECT_FALSE(s.kind == editors::Shape::Kind::Rect && s.fill == kick && s.rect.min.x > g.column_left(0))
            << "no set cell is drawn";
    click(cell(k_kick_pad, 0));
    click(cell(k_snare_pad, 3));
    click(cell(k_snare_pad, 3), PointerButton::Secondary);
    EXPECT_EQ(undo_steps(), 0u);
    EXPECT_FALSE(state.step_menu);
    EXPECT_TRUE(at(k_kick_pad, 0));
}

// Each stage sets up a stronger claim while the weaker ones still point elsewhere, so the order of
// the changes matters. None of the clips has the id k_clip, which is why this test reads
// state.shown_clip and does not use clip() or at().
TEST_F(PatternTabWindow, TheClipShownIsSelectedThenUnderThePlayheadThenTheLastShownThenTheFirst) {
    Clip audio{ .id = 40, .start = 0, .length = 16 * 6000 };
    // The audio clip comes first and overlaps clip 21, so it would win if clips without notes
    // counted. The MIDI clips are one bar long and start at bars 0, 2 and 4, which leaves bar 1
    // free for a playhead over none of them.
    open({ audio, pattern_clip(21, {}, { 0 }, 16, 0), pattern_clip(22, {}, { 0 }, 16, 2 * k_bar),
           pattern_clip(23, {}, { 0 }, 16, 4 * k_bar) });
    EXPECT_EQ(state.shown_clip, 21u) << "the first MIDI clip";
    state.shown_clip = 23;
    rig.engine->transport.position = k_bar + 10; // between clips
    frame();
    EXPECT_EQ(state.shown_clip, 23u) << "the one shown before";
    rig.engine->transport.position = 2 * k_bar + 10;
    frame();
    EXPECT_EQ(state.shown_clip, 22u) << "under the playhead";
    // The playhead is still over clip 22, so this shows that the selection wins over it.
    doc->selected_clip = 21;
    frame();
    EXPECT_EQ(state.shown_clip, 21u) << "selected on the timeline";
    // With the audio clip selected the choice falls through to the playhead, which is back to 22
    // and does not stay on 21.
    doc->selected_clip = 40;
    frame();
    EXPECT_EQ(state.shown_clip, 22u) << "an audio clip is no candidate";
    doc->history.edit("Remove", std::nullopt, [](Project& p) {
        Track& t = track_make_mut(p.tracks[0]);
        std::erase_if(t.clips, [](const Clip& c) { return c.is_midi(); });
    });
    frame();
    // The id has to be dropped, as it would otherwise name a clip that is no longer in the
    // project.
    EXPECT_FALSE(state.shown_clip) << "no MIDI clip left";
}

TEST_F(PatternTabWindow, ARowNamePlaysItsVoiceAndSelectsItsPad) {
    open(NoteList{ hit(k_kick, 0) }, { VARIATION_A }, 16);
    // A copy, not a reference, so that the comparison at the end is against the state before the
    // click.
    const Clip before = clip();
    click({ 40.0f, g.row_top(drum_pad_rows[k_clap_pad]) + 10.0f });
    using Sent = std::pair<std::uint64_t, std::uint32_t>;
    // A message is packed with its status in the low byte, then key and velocity. 0x99 is a
    // note-on and 0x89 a note-off, both on MIDI channel 10; here the key is 39 and the note-on has
    // velocity 100.
    EXPECT_EQ(rig.engine->midi, (std::vector<Sent>{ { k_track, 0x99u | (39u << 8) | (100u << 16) },
                                                    { k_track, 0x89u | (39u << 8) } }));
    EXPECT_EQ(selected_pad, k_clap_pad);
    EXPECT_EQ(undo_steps(), 0u);
    EXPECT_EQ(**clip().notes, **before.notes);
}

TEST_F(PatternTabWindow, OnTheMasterOrAClipChainTheTabIsEmpty) {
    // Opened on the track first, because that is where a grid is drawn for locate_grid() to find.
    // The presses below then go to the places where cells and names were.
    open(NoteList{ hit(k_kick, 0) }, { VARIATION_A }, 16);
    for (const auto& [chain, id] : { std::pair{ ChainOwner::master(), k_master_drums },
                                     std::pair{ ChainOwner::clip(k_clip), k_clip_drums } }) {
        owner = chain;
        insert = id;
        EXPECT_TRUE(recorded().empty());
        click(cell(k_kick_pad, 0));
        click(cell(k_snare_pad, 1), PointerButton::Secondary);
        click({ 40.0f, g.row_top(0) + 10.0f });
        EXPECT_EQ(undo_steps(), 0u);
        EXPECT_TRUE(rig.engine->midi.empty());
    }
}

// ---- the step menu ---------------------------------------------------------

/** Where the menu's button `text` is, and whether it shows selected. */
struct MenuButton {
    Vec2 centre{};
    bool selected = false;
};

// Looks for the text first and then for a rectangle in the selection colour around its centre. No
// value means the button is not drawn, which is different from drawn but not selected.
std::optional<MenuButton> menu_button(const editors::PaintRecording& rec, std::string_view text,
                                      editors::Rgba selection) {
    const editors::Shape* t = editors::testing::text_shape(rec, text);
    if (t == nullptr)
        return std::nullopt;
    MenuButton b{ t->rect.center(), false };
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.fill == selection && s.rect.contains(b.centre))
            b.selected = true;
    return b;
}

/** A roll button's text: the multiplication sign and the count. */
std::string times(int count) { return "\xC3\x97" + std::to_string(count); }

class StepMenuWindow : public PatternTabWindow {
protected:
    // Read from the running session's style, so it can be used after open() and follows a change
    // of theme.
    editors::Rgba selection() { return session->ui().style().visuals.selection_fill; }
    /** The buttons selected among `texts`, read from a frame. */
    std::vector<std::string> selected_of(std::initializer_list<std::string_view> texts) {
        const auto rec = recorded();
        std::vector<std::string> out;
        for (const std::string_view t : texts) {
            const auto b = menu_button(rec, t, selection());
            EXPECT_TRUE(b) << t;
            if (b && b->selected)
                out.emplace_back(t);
        }
        return out;
    }
    // Finds the button anew for each click. False means it was not there to click, so callers
    // assert on it to tell a closed menu from a choice without effect.
    bool choose(std::string_view text) {
        const auto b = menu_button(recorded(), text, selection());
        if (!b)
            return false;
        click(b->centre);
        return true;
    }
};

// Column 2 stands for steps 2 and 34 in the two A bars, and step 18 lies in the B bar. Each choice
// that changes something adds one undo step for both bars together: the step itself, the roll, the
// flam and the chance make 4, the removal 5.
TEST_F(StepMenuWindow, ARightClickOnAnEmptyStepSetsItAndTheMenuEditsItInEveryBar) {
    open(NoteList{}, { VARIATION_A, VARIATION_B, VARIATION_A }, 48);
    click(cell(k_kick_pad, 2), PointerButton::Secondary);
    ASSERT_TRUE(state.step_menu);
    EXPECT_EQ(*state.step_menu, (StepRef{ k_kick_pad, 2 }));
    for (std::uint64_t n : { 2u, 34u }) {
        ASSERT_TRUE(at(k_kick_pad, n)) << n;
        EXPECT_EQ(*at(k_kick_pad, n), (StepCell{ .hits = 1, .key = k_kick, .velocity = 100, .chance = 100 }));
    }
    EXPECT_FALSE(at(k_kick_pad, 18)) << "bar 1 plays B";
    ASSERT_EQ(undo_steps(), 1u);
    EXPECT_EQ(label(), "Steps");
    // The title counts steps from 1, while StepRef holds the column counted from 0.
    EXPECT_TRUE(editors::testing::text_shape(recorded(), "Kick: step 3"));
    // What a newly set step has: one hit, no flam, chance 100, and velocity 100, which the Normal
    // button stands for.
    const std::vector<std::string> all{ times(1), "Off", "100 %", "Normal" };
    EXPECT_EQ(selected_of({ times(1), times(2), "Off", "On", "100 %", "50 %", "Ghost", "Normal", "Accent" }),
              all);

    ASSERT_TRUE(choose(times(3)));
    for (std::uint64_t n : { 2u, 34u })
        EXPECT_EQ(at(k_kick_pad, n)->hits, 3u) << n;
    EXPECT_EQ(undo_steps(), 2u);
    ASSERT_TRUE(choose(times(3))) << "the menu stays open";
    EXPECT_EQ(undo_steps(), 2u) << "the value already chosen writes nothing";
    ASSERT_TRUE(choose("On"));
    EXPECT_TRUE(at(k_kick_pad, 34)->flam);
    ASSERT_TRUE(choose("50 %"));
    EXPECT_EQ(at(k_kick_pad, 2)->chance, 50);
    EXPECT_EQ(undo_steps(), 4u);

    ASSERT_TRUE(choose("Remove the step"));
    EXPECT_FALSE(at(k_kick_pad, 2));
    EXPECT_FALSE(at(k_kick_pad, 34));
    EXPECT_FALSE(state.step_menu);
    EXPECT_EQ(undo_steps(), 5u);
    EXPECT_EQ(label(), "Steps");
    EXPECT_FALSE(editors::testing::text_shape(recorded(), "Remove the step")) << "the menu closed";
}

// 95 is close to the 100 of Normal but not equal to it, and a button shows selected on an exact
// match alone.
TEST_F(StepMenuWindow, AVelocityNoButtonCarriesSelectsNoneAndAccentWrites127) {
    open(NoteList{ hit(k_snare, 4, 95) }, { VARIATION_A }, 16);
    click(cell(k_snare_pad, 4), PointerButton::Secondary);
    EXPECT_EQ(undo_steps(), 0u) << "opening on a set step writes nothing";
    EXPECT_EQ(selected_of({ "Ghost", "Normal", "Accent" }), std::vector<std::string>{});
    EXPECT_TRUE(editors::testing::text_shape(recorded(), "Snare: step 5"));
    ASSERT_TRUE(choose("Accent"));
    EXPECT_EQ(at(k_snare_pad, 4)->velocity, 127);
    EXPECT_EQ(selected_of({ "Accent" }), std::vector<std::string>{ "Accent" });
}

// Column 10 is step 10 in bar 0 and would be step 42 in bar 2, past the 40 there are. The edit has
// to reach the first without writing the second or lengthening the clip.
TEST_F(StepMenuWindow, AStepPastTheGridInSomeBarIsSkippedThereOnly) {
    // 3 bars, A on 0 and 2, but only 40 steps: bar 2 has steps 32 to 39.
    open(NoteList{}, { VARIATION_A, VARIATION_B, VARIATION_A }, 40);
    click(cell(k_snare_pad, 10), PointerButton::Secondary);
    EXPECT_TRUE(at(k_snare_pad, 10));
    EXPECT_EQ(clip().length, 40u * 6000u) << "the clip does not grow";
    ASSERT_TRUE(choose("Accent"));
    EXPECT_EQ(at(k_snare_pad, 10)->velocity, 127);
    // Looks at all notes rather than at step 42, so a note written anywhere past the end, at
    // 240000 or later, is caught.
    for (const Note& n : **clip().notes)
        EXPECT_LT(n.start, 40u * 6000u);
}

TEST_F(StepMenuWindow, ARightClickOffTheStepsClearsTheMenu) {
    open(NoteList{ hit(k_kick, 0) }, { VARIATION_A }, 16);
    click(cell(k_kick_pad, 0), PointerButton::Secondary);
    ASSERT_TRUE(state.step_menu);
    EXPECT_EQ(selected_pad, k_kick_pad);
    // x = 40 is in the name column, where a point has a row but no step, so there is nothing for
    // the menu to refer to.
    click({ 40.0f, g.row_top(3) + 10.0f }, PointerButton::Secondary);
    frame(2);
    EXPECT_FALSE(state.step_menu);
    EXPECT_EQ(undo_steps(), 0u);
}

} // namespace
} // namespace orvella::ui::drums
