// The timeline's selection, ruler, tool and drop gestures, driven through a
// whole pane with scripted pointer and key input.
#include "frame/window_events.hpp"
#include "orvella/ui/effect_windows/drums/rhythm_library.hpp"
#include "orvella/ui/timeline/gestures/gestures.hpp"

#include "support/timeline_pane.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using namespace timeline_test;
using Pane = TimelinePane;
using editors::Key;

using Ids = std::vector<std::uint64_t>;

// The ruler's strip ends where the track rows begin, so a height measured up from k_ruler_bottom
// stays in the ruler's lowest part and never falls on row A.
constexpr float k_ruler_top = 32.0f;
constexpr float k_ruler_bottom = k_top;

/** Three audio tracks A, B, C (ids 1, 2, 3) with a clip of three beats at
    the start of each of the first three bars. Clip ids are track × 10 + bar. */
Project three_rows() {
    // Each clip is three beats long in a bar of four, so every bar ends with one beat of empty
    // row, 60 points wide at the 400 samples per point used here. Gestures that must start on
    // empty space start in that gap. Many expected ids and counts below depend on this layout.
    std::vector<Track> tracks;
    for (std::uint64_t t = 1; t <= 3; ++t) {
        Track tr = track(t, std::string(1, static_cast<char>('A' + t - 1)));
        for (std::uint64_t bar = 0; bar < 3; ++bar)
            tr.clips.push_back(audio(t * 10 + bar, bar * k_bar, 3 * k_beat));
        tracks.push_back(std::move(tr));
    }
    return project_of(std::move(tracks));
}

/** Tracks 1 and 2 in an active edit group. */
Project grouped_rows() {
    // Tracks 1 and 2 are rows A and B. Row C stays outside the group, so a test can tell spreading
    // to partners from spreading to all rows.
    Project p = three_rows();
    group_for_editing(p, { 1, 2 });
    return p;
}

// The pointer is moved to the spot before the button event is sent, so the press arrives where the
// pointer already is.
void secondary(Pane& pane, Vec2 at) {
    pane.move(at);
    InputEvent e;
    e.kind = InputEvent::Kind::Button;
    e.button = editors::PointerButton::Secondary;
    e.pos = at;
    pane.press_and_release(e);
}

void key(Pane& pane, Key k) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = k;
    pane.press_and_release(e);
}

// Sends text as one event and runs a single frame. There is no release to follow it, unlike key(),
// which goes through press_and_release.
void type(Pane& pane, std::string text) {
    InputEvent e;
    e.kind = InputEvent::Kind::Text;
    e.text = std::move(text);
    pane.push(e);
    pane.frame();
}

// Reads the engine's transport, so a test that checks it proves that the seek reached the engine
// and not just the view.
std::uint64_t playhead(const Pane& pane) { return pane.rig.engine->transport.position; }

// ---------------------------------------------------------------------------
// Rubber band and time range

TEST(TimelineSelection, MarqueeEitherWaySelectsTheSameClipsAndTouchingIsNotOverlapping) {
    // From the gap at the end of bar 1 on row A to the gap at the end of
    // bar 2 on row B: the clips of bar 2 on A and B.
    const Vec2 a{ x_of(k_bar - k_beat / 2), y_in(0, 30) };
    // In samples the band runs from 84000 to 180000. Bar 1's clips end at 72000, bar 2's cover
    // 96000 to 168000 and bar 3's start at 192000, so bar 2 alone is inside; row C lies below the
    // band.
    const Vec2 b{ x_of(k_bar + 3 * k_beat + k_beat / 2), y_in(1, 30) };
    for (const bool reversed : { false, true }) {
        SCOPED_TRACE(reversed);
        Pane pane(three_rows());
        // Both directions must give the same ids in the same order, so the band's corners have to
        // be sorted before clips are tested against it.
        pane.drag(reversed ? b : a, { reversed ? a : b });
        EXPECT_EQ(pane.view.selected_clips, (Ids{ 11, 21 }));
        EXPECT_EQ(pane.steps(), 0u);
        EXPECT_FALSE(pane.view.gesture);
    }
    // A band whose left edge lies exactly on the end of bar 1's clips takes
    // only the clips after it.
    Pane pane(three_rows());
    // The left edge is at sample 72000, the exact end of clips 10, 20 and 30. A clip's end is
    // therefore exclusive: sharing that one position is not an overlap.
    pane.drag({ x_of(3 * k_beat), y_in(0, 30) }, { { x_of(k_bar) + 20.0f, y_in(2, 30) } });
    EXPECT_EQ(pane.view.selected_clips, (Ids{ 11, 21, 31 }));
}

TEST(TimelineSelection, MarqueeWidensToGroupPartnersUnlessCtrlIsHeld) {
    // The arguments of keys() are Ctrl, Alt and Shift, in that order, here and in the tests below.
    for (const bool ctrl : { false, true }) {
        SCOPED_TRACE(ctrl);
        Pane pane(grouped_rows());
        // From the empty space past the clips up into bar 3 of row A.
        pane.drag({ x_of(3 * k_bar) + 20.0f, y_in(0, 30) }, { { x_of(2 * k_bar) + 20.0f, y_in(0, 40) } },
                  keys(ctrl, false));
        // The band covers samples 200000 to 296000 on row A and so touches clip 12 alone (192000
        // to 264000). Clip 22 can only come from the edit group, which Ctrl sets aside.
        EXPECT_EQ(pane.view.selected_clips, ctrl ? (Ids{ 12 }) : (Ids{ 12, 22 }));
    }
}

TEST(TimelineSelection, RangeDragEndingAtItsStartLeavesNothing) {
    Pane pane(three_rows());
    pane.view.tool = static_cast<std::uint8_t>(TimelineTool::Range);
    pane.view.selected_clips = { 10 };
    // Sample 48000. Snap is not switched on here, so the 50 points of the drag become exactly
    // 20000 samples and the range ends at 68000.
    const Vec2 from{ x_of(k_bar / 2), y_in(0, 30) };
    pane.drag(from, { { from.x + 50.0f, y_in(1, 30) } });
    ASSERT_TRUE(pane.view.range);
    EXPECT_EQ(pane.view.range->tracks, (Ids{ 1, 2 }));
    EXPECT_EQ(pane.view.range->start, k_bar / 2);
    EXPECT_EQ(pane.view.range->end, k_bar / 2 + 50 * 400);
    EXPECT_TRUE(pane.view.selected_clips.empty());

    // The range is cleared and a clip selected again, so that the second drag has to produce both
    // empty results itself and can't inherit them from the first.
    pane.view.range.reset();
    pane.view.selected_clips = { 10 };
    // The drag goes out 50 points and returns to where it began. A range of no length is dropped,
    // not kept as an empty one, yet the clip selection is still cleared.
    pane.drag(from, { { from.x + 50.0f, from.y }, from });
    EXPECT_FALSE(pane.view.range);
    EXPECT_TRUE(pane.view.selected_clips.empty());
    EXPECT_EQ(pane.steps(), 0u);
}

TEST(TimelineSelection, CtrlKeepsARangeOnOneTrackOfAGroup) {
    for (const bool ctrl : { false, true }) {
        SCOPED_TRACE(ctrl);
        Pane pane(grouped_rows());
        pane.view.tool = static_cast<std::uint8_t>(TimelineTool::Range);
        // The pointer stays within row A from press to release, so track 2 can enter the range
        // only as the group partner of track 1.
        pane.drag({ x_of(k_bar / 2), y_in(0, 30) }, { { x_of(k_bar), y_in(0, 40) } }, keys(ctrl, false));
        ASSERT_TRUE(pane.view.range);
        EXPECT_EQ(pane.view.range->tracks, ctrl ? (Ids{ 1 }) : (Ids{ 1, 2 }));
    }
}

TEST(TimelineSelection, DragNearARangeEdgeMovesThatEdge) {
    Pane pane(three_rows());
    pane.view.range = TimeRange{ { 1 }, k_bar, 2 * k_bar };
    pane.frame();
    // The press is 3 points inside the range's end and the release 60 points beyond it. The edge
    // lands at the pointer, 192000 + 24000 = 216000; adding the 63 points travelled to the old end
    // would give 217200 instead.
    pane.drag({ x_of(2 * k_bar) - 3.0f, y_in(0, 50) }, { { x_of(2 * k_bar) + 60.0f, y_in(0, 50) } });
    ASSERT_TRUE(pane.view.range);
    EXPECT_EQ(pane.view.range->start, k_bar);
    EXPECT_EQ(pane.view.range->end, 2 * k_bar + 60 * 400);
    EXPECT_EQ(pane.view.range->tracks, (Ids{ 1 }));
}

// ---------------------------------------------------------------------------
// Clicks

TEST(TimelineSelection, CtrlClickTakesAClipOutAndPutsItBackAtTheEnd) {
    Pane pane(three_rows());
    pane.view.selected_clips = { 10, 11, 12 };
    const Vec2 on11{ x_of(k_bar + k_bar / 2), y_in(0, 50) };
    pane.click(on11, keys(true, false));
    EXPECT_EQ(pane.view.selected_clips, (Ids{ 10, 12 }));
    // The anchor moves to the clicked clip even when the click takes that clip out of the
    // selection. Code that reads the anchor can't assume that it is selected.
    EXPECT_EQ(pane.view.selection_anchor, 11u);
    // Two clicks on one spot without a pause count as a double click, which other tests here rely
    // on. The pause keeps these two apart.
    pane.pause();
    pane.click(on11, keys(true, false));
    // The list keeps the order of selecting, not the order in time, so clip 11 comes back behind
    // 12.
    EXPECT_EQ(pane.view.selected_clips, (Ids{ 10, 12, 11 }));
    EXPECT_EQ(pane.document->selected_tracks, (Ids{ 1 }));
}

TEST(TimelineSelection, ClickBelowTheRowsClearsBothSelectionsAndSeeks) {
    Pane pane(three_rows());
    pane.settings.snap = true; // to the beat
    pane.view.selected_clips = { 10, 21 };
    pane.document->selected_tracks = { 1, 2 };
    // Row index 3 is the first one below the three tracks. The click is at 24000 + 20 × 400 =
    // 32000, which snaps back to the beat at 24000.
    pane.click({ x_of(k_beat) + 20.0f, y_in(3, 40) });
    EXPECT_TRUE(pane.view.selected_clips.empty());
    EXPECT_TRUE(pane.document->selected_tracks.empty());
    EXPECT_EQ(playhead(pane), k_beat);
    EXPECT_EQ(pane.rig.engine->commands.back(), "Seek 24000");
}

TEST(TimelineSelection, ClickOnAGroupedClipListsTheAddedTracksFirst) {
    Pane pane(grouped_rows());
    pane.document->master_selected = true;
    pane.click({ x_of(k_bar / 2), y_in(1, 20) });
    // The two lists are ordered differently: among the clips the clicked one comes first and its
    // partner follows, while among the tracks the clicked track 2 comes last.
    EXPECT_EQ(pane.view.selected_clips, (Ids{ 20, 10 }));
    EXPECT_EQ(pane.document->selected_tracks, (Ids{ 1, 2 }));
    // Selecting tracks drops the master's selection, so the two are not selected together after
    // this click.
    EXPECT_FALSE(pane.document->master_selected);
}

TEST(TimelineSelection, ShiftClickMovesTheNearerRangeEdgeAndTheEndFromTheMiddle) {
    struct Case {
        const char* what;
        std::uint64_t at;
        std::uint64_t start;
        std::uint64_t end;
    };
    // The range runs from 96000 to 192000. A click at 120000 is 24000 from the start and 72000
    // from the end, so the start moves. At 144000 both edges are 48000 away, and the tie goes to
    // the end. Outside the range the edge on that side moves out to the click.
    const Case cases[] = {
        { "before", k_beat, k_beat, 2 * k_bar },
        { "after", 2 * k_bar + k_beat, k_bar, 2 * k_bar + k_beat },
        { "near the start", k_bar + k_beat, k_bar + k_beat, 2 * k_bar },
        { "middle", k_bar + 2 * k_beat, k_bar, k_bar + 2 * k_beat },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pane pane(three_rows());
        pane.settings.snap = true;
        pane.view.range = TimeRange{ { 1 }, k_bar, 2 * k_bar };
        pane.frame();
        // The 2 extra points put the click 800 samples past the grid line, so the expected values
        // hold only if the time is snapped. The click is on row C, which widens the range from
        // track 1 to all three tracks.
        pane.click({ x_of(c.at) + 2.0f, y_in(2, 30) }, keys(false, false, true));
        ASSERT_TRUE(pane.view.range);
        EXPECT_EQ(pane.view.range->start, c.start);
        EXPECT_EQ(pane.view.range->end, c.end);
        EXPECT_EQ(pane.view.range->tracks, (Ids{ 1, 2, 3 }));
    }
}

TEST(TimelineSelection, ShiftClickWithoutARangeSpansFromTheAnchor) {
    Pane pane(three_rows());
    pane.click({ x_of(k_bar / 2), y_in(0, 50) }); // clip 10 and its anchor
    // The span is the time from the start of clip 10 to the end of clip 31, over the rows from A
    // to C. Bar 3's clips start after it and stay out.
    pane.click({ x_of(k_bar + k_bar / 2), y_in(2, 50) }, keys(false, false, true));
    EXPECT_EQ(pane.view.selected_clips, (Ids{ 10, 11, 20, 21, 30, 31 }));
    // The anchor stays on the first clip, so a further Shift-click would measure from clip 10
    // again and not from the last one clicked.
    EXPECT_EQ(pane.view.selection_anchor, 10u);
    EXPECT_EQ(pane.document->selected_tracks, (Ids{ 1, 2, 3 }));
}

TEST(TimelineSelection, ShiftSelectClips) {
    // A at 0..2 s, C at 5..6 s, B with clips inside and outside 0..6 s.
    const std::uint64_t s = 48000;
    Track a = track(1, "A");
    a.clips = { audio(10, 0, 2 * s), audio(11, 7 * s, s) };
    Track b = track(2, "B");
    b.clips = { audio(20, 3 * s, s), audio(21, 6 * s, s) };
    Track c = track(3, "C");
    c.clips = { audio(30, 4 * s, s), audio(31, 5 * s, s) };
    Pane pane(project_of({ a, b, c }));
    const auto& tracks = pane.project().tracks;

    pane.view.selection_anchor = 10;
    // The span is 0 to 6 s on tracks 1 to 3. Clip 11 starts at 7 s and is outside; clip 21 starts
    // at exactly 6 s, where clip 31 ends, and touching does not count.
    EXPECT_EQ(shift_select_clips(pane.view, tracks, 31), (Ids{ 10, 20, 30, 31 }));
    // No anchor: the first selected clip; nothing selected: the clicked one.
    pane.view.selection_anchor.reset();
    // Clip 31 is listed first and so stands in for the anchor. The clicked clip 10 now lies before
    // it, and the span must come out the same when worked out backwards.
    pane.view.selected_clips = { 31, 10 };
    EXPECT_EQ(shift_select_clips(pane.view, tracks, 10), (Ids{ 10, 20, 30, 31 }));
    pane.view.selected_clips.clear();
    EXPECT_EQ(shift_select_clips(pane.view, tracks, 20), (Ids{ 20 }));
    // The anchor deleted meanwhile: the clicked clip alone.
    pane.view.selection_anchor = 99;
    EXPECT_EQ(shift_select_clips(pane.view, tracks, 31), (Ids{ 31 }));
}

TEST(TimelineSelection, DoubleClickOnAnEmptyAudioRowMakesAMidiClipNextFrame) {
    Track bus = track(4, "Bus", TrackKind::Bus);
    Project p = three_rows();
    p.tracks.emplace_back(std::move(bus));
    Pane pane(std::move(p));
    // Sample 88000, in the gap between the end of clip 20 at 72000 and the end of bar 1.
    const Vec2 empty{ x_of(k_bar) - 20.0f, y_in(1, 30) };
    pane.click(empty);
    pane.click(empty);
    // Bar 1's clip lay under the new one.
    const auto& clips = pane.project().track(2)->clips;
    // The count is still three because the new clip fills the whole bar from 0 to 96000 and takes
    // the place of clip 20.
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_TRUE(clips[0].is_midi());
    EXPECT_EQ(clips[0].start, 0u);
    EXPECT_EQ(clips[0].length, k_bar);
    EXPECT_EQ(pane.last_label(), "New MIDI clip");

    const Vec2 on_bus{ x_of(k_bar) - 20.0f, y_in(3, 30) };
    // The count is taken after the MIDI clip was made, so the comparison shows that the double
    // click on the bus row adds no step of its own.
    const std::size_t steps = pane.steps();
    pane.click(on_bus);
    pane.click(on_bus);
    EXPECT_EQ(pane.steps(), steps);
    EXPECT_TRUE(pane.project().track(4)->clips.empty());
}

TEST(TimelineSelection, SecondaryClickRecordsTheMenuTarget) {
    Track t = track(1, "A");
    Clip faded = audio(10, k_bar, k_bar);
    // The clip ends at 192000, so the fade-out covers 168000 to 192000. The first click below, at
    // 136000, is before the fade; the second, at 184000, is within it.
    faded.fade_out = k_beat; // 60 points
    t.clips = { faded };
    Pane pane(project_of({ t, track(2, "B") }));
    secondary(pane, { x_of(k_bar) + 100.0f, y_in(0, 50) });
    // The target holds the time of the click as well as the clip, here 96000 + 40000 = 136000 with
    // no snapping.
    EXPECT_EQ(pane.view.context_target, ContextTarget(context_target::Clip{ 10, k_bar + 100 * 400 }));
    EXPECT_EQ(pane.document->selected_tracks, (Ids{ 1 }));
    // The fade-out's area below its handle still names the fade.
    secondary(pane, { x_of(2 * k_bar) - 20.0f, y_in(0, 60) });
    // The flag tells the two fades of a clip apart; false stands for the fade-out.
    EXPECT_EQ(pane.view.context_target, ContextTarget(context_target::Fade{ 10, false }));
    secondary(pane, { x_of(3 * k_bar), y_in(1, 30) });
    EXPECT_EQ(pane.view.context_target, ContextTarget(context_target::Canvas{ 2, 3 * k_bar }));
    // With two tracks, row index 4 is below the rows. The target keeps the time but names no
    // track.
    secondary(pane, { x_of(3 * k_bar), y_in(4, 30) });
    EXPECT_EQ(pane.view.context_target, ContextTarget(context_target::Canvas{ std::nullopt, 3 * k_bar }));
    // The range covers the spot that named clip 10 at the start of the test. The same click now
    // gives the range, so a range takes precedence over the clip under it.
    pane.view.range = TimeRange{ { 1 }, 0, 3 * k_bar };
    secondary(pane, { x_of(k_bar) + 100.0f, y_in(0, 50) });
    EXPECT_EQ(pane.view.context_target, ContextTarget(context_target::Range{}));
}

// ---------------------------------------------------------------------------
// Ruler

Project ruler_project() {
    Project p = three_rows();
    p.loop_range = SampleRange{ k_bar, 2 * k_bar };
    // Marker 1 is just 1000 samples, or 2.5 points, after the loop's start. Clicks near that place
    // tell marker and loop apart by their height in the ruler.
    p.markers = { Marker{ 1, k_bar + 1000, "Verse" }, Marker{ 2, 2 * k_bar + 2 * k_beat, "Chorus" } };
    return p;
}

float ruler_y(float from_top) { return k_ruler_top + from_top; }

TEST(TimelineRuler, LowStripDragFromNearTheLoopEndMovesTheEnd) {
    Project p = ruler_project();
    // The loop starts switched off, so that the test can show that dragging an edge of it also
    // switches it on.
    p.loop_off = true;
    Pane pane(std::move(p));
    pane.drag({ x_of(2 * k_bar) - 3.0f, k_ruler_bottom - 4.0f }, { { x_of(2 * k_bar) + 57.0f, k_ruler_bottom - 4.0f } });
    const Project& now = pane.project();
    ASSERT_TRUE(now.loop_range);
    EXPECT_EQ(now.loop_range->first, k_bar);
    // As with a range's edge, the loop's end goes to the pointer: 57 points past the old end,
    // although the pointer travelled 60.
    EXPECT_EQ(now.loop_range->second, 2 * k_bar + 57 * 400);
    EXPECT_FALSE(now.loop_off);
    EXPECT_EQ(pane.last_label(), "Set loop");
}

TEST(TimelineRuler, ShiftDragSetsThePunchAndOneEndingAtItsStartClearsIt) {
    Project p = ruler_project();
    p.punch_range = SampleRange{ 0, k_bar };
    Pane pane(std::move(p));
    const Vec2 from{ x_of(k_bar / 2), ruler_y(14) };
    pane.drag(from, { { from.x + 100.0f, from.y } }, keys(false, false, true));
    ASSERT_TRUE(pane.project().punch_range);
    // Samples 48000 to 88000. The old punch range from 0 to 96000 is replaced, not extended, and
    // the loop is left as it was.
    EXPECT_EQ(*pane.project().punch_range, (SampleRange{ k_bar / 2, k_bar / 2 + 100 * 400 }));
    EXPECT_EQ(*pane.project().loop_range, (SampleRange{ k_bar, 2 * k_bar }));
    EXPECT_EQ(pane.last_label(), "Set punch range");
    // Coming back to the start removes the punch range that the first drag set; it does not
    // restore that range as a cancelled gesture would.
    pane.drag(from, { { from.x + 100.0f, from.y }, from }, keys(false, false, true));
    EXPECT_FALSE(pane.project().punch_range);
}

TEST(TimelineRuler, UpperRulerDragSelectsARangeOverEveryRow) {
    Pane pane(ruler_project());
    pane.view.selected_clips = { 10 };
    pane.drag({ x_of(k_beat), ruler_y(14) }, { { x_of(3 * k_beat), ruler_y(14) } });
    ASSERT_TRUE(pane.view.range);
    EXPECT_EQ(*pane.view.range, (TimeRange{ { 1, 2, 3 }, k_beat, 3 * k_beat }));
    EXPECT_TRUE(pane.view.selected_clips.empty());
    // A time range belongs to the view and not to the project, so selecting one leaves nothing to
    // undo.
    EXPECT_EQ(pane.steps(), 0u);
}

TEST(TimelineRuler, MarkerDraggedPastTheNextComesAfterIt) {
    Pane pane(ruler_project());
    const float mx = x_of(k_bar + 1000);
    // The marker keeps its distance from the pointer: grabbed 2 points to its right and released
    // 402 points to its right, it moves by 400. That is 97000 + 160000 = 257000, past marker 2 at
    // 240000, and the list is then in order of position again.
    pane.drag({ mx + 2.0f, ruler_y(20) }, { { mx + 402.0f, ruler_y(20) } });
    const auto& markers = pane.project().markers;
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].id, 2u);
    EXPECT_EQ(markers[1].id, 1u);
    EXPECT_EQ(markers[1].position, k_bar + 1000 + 400 * 400);
    EXPECT_EQ(pane.last_label(), "Move marker");
}

TEST(TimelineRuler, ClickSeeksExactlyToAMarkerElseToTheSnappedTime) {
    Pane pane(ruler_project());
    pane.settings.snap = true;
    // The click is 2000 samples right of the marker. Although snap is on, the seek goes to 97000,
    // the marker's own position, which is on no beat.
    pane.click({ x_of(k_bar + 1000) + 5.0f, ruler_y(20) });
    EXPECT_EQ(playhead(pane), k_bar + 1000);
    // No marker is near, so the time 24000 + 2800 = 26800 is snapped to the beat at 24000.
    pane.click({ x_of(k_beat) + 7.0f, ruler_y(5) });
    EXPECT_EQ(playhead(pane), k_beat);
}

TEST(TimelineRuler, DoubleClicksSwitchTheLoopAndThePunch) {
    Project p = ruler_project();
    p.punch_range = SampleRange{ 0, k_bar };
    Pane pane(std::move(p));
    const Vec2 away{ x_of(k_beat), ruler_y(5) };
    pane.click(away);
    pane.click(away);
    EXPECT_TRUE(pane.project().loop_off);
    EXPECT_EQ(pane.last_label(), "Loop off");
    // Without the pause, the next two clicks could be counted together with the pair before them.
    pane.pause();
    pane.click(away);
    pane.click(away);
    EXPECT_FALSE(pane.project().loop_off);
    EXPECT_EQ(pane.last_label(), "Loop on");
    pane.pause();
    pane.click(away, keys(false, false, true));
    pane.click(away, keys(false, false, true));
    // The two ranges are switched off in different ways: the loop keeps its range and sets a flag,
    // so it can come back, while the punch range itself is removed.
    EXPECT_FALSE(pane.project().punch_range);
    EXPECT_EQ(pane.last_label(), "Punch off");
    // Without a loop range and without Shift nothing is recorded.
    pane.document->history.change_without_step([](Project& q) { q.loop_range.reset(); });
    const std::size_t steps = pane.steps();
    pane.pause();
    pane.click(away);
    pane.click(away);
    EXPECT_EQ(pane.steps(), steps);
}

TEST(TimelineRuler, MarkerRenameEscapeKeepsTheNameAndTheSameTextRecordsNothing) {
    const Vec2 on_marker{ x_of(k_bar + 1000) + 5.0f, ruler_y(20) };
    {
        Pane pane(ruler_project());
        // With an audio editor open as well, Escape has more than one thing it might close; the
        // rename must be the one that receives it.
        pane.view.audio_editor = AudioEditor{ 10 };
        pane.click(on_marker);
        pane.click(on_marker);
        ASSERT_TRUE(pane.view.marker_rename);
        // A frame passes between the double click and the typing, so the name field has been built
        // by the time the text arrives.
        pane.frame();
        type(pane, "Bridge");
        key(pane, Key::Escape);
        EXPECT_FALSE(pane.view.marker_rename);
        EXPECT_EQ(pane.project().markers[0].name, "Verse");
        EXPECT_EQ(pane.steps(), 0u);
    }
    {
        Pane pane(ruler_project());
        pane.click(on_marker);
        pane.click(on_marker);
        pane.frame();
        // Enter is pressed with the name unchanged. The rename closes, but an equal name is not
        // recorded as a step.
        key(pane, Key::Enter);
        EXPECT_FALSE(pane.view.marker_rename);
        EXPECT_EQ(pane.steps(), 0u);
    }
    Pane pane(ruler_project());
    pane.click(on_marker);
    pane.click(on_marker);
    pane.frame();
    type(pane, "Bridge"); // the field's text is selected when it opens
    key(pane, Key::Enter);
    EXPECT_EQ(pane.project().markers[0].name, "Bridge");
    EXPECT_EQ(pane.last_label(), "Rename marker");
}

// ---------------------------------------------------------------------------
// Tools

TEST(TimelineTools, SplitWithAltCutsEveryTrackAtTheGridTime) {
    Pane pane(three_rows());
    pane.view.tool = static_cast<std::uint8_t>(TimelineTool::Split);
    pane.settings.snap = true;
    // The click at 124000 snaps to 120000. Clips 11, 21 and 31 all run from 96000 to 168000, so
    // the one cut goes through a clip on each row and makes four clips out of three.
    pane.click({ x_of(k_bar + k_beat) + 10.0f, y_in(0, 40) }, keys(false, true));
    EXPECT_EQ(pane.last_label(), "Split clips");
    for (const std::uint64_t t : { 1u, 2u, 3u }) {
        const auto& clips = pane.project().track(t)->clips;
        ASSERT_EQ(clips.size(), 4u);
        EXPECT_EQ(clips[1].end(), k_bar + k_beat);
        EXPECT_EQ(clips[2].start, k_bar + k_beat);
    }
}

TEST(TimelineTools, CtrlAltWithSmartSplitsTheClickedClipAndItsGroup) {
    Pane pane(grouped_rows());
    pane.settings.snap = true;
    // The tool is left as it is and the keys alone ask for the split. Unlike the Split tool with
    // Alt, this cut stays within the edit group, so row C keeps its three clips.
    pane.click({ x_of(k_bar + k_beat) + 10.0f, y_in(0, 40) }, keys(true, true));
    EXPECT_EQ(pane.project().track(1)->clips.size(), 4u);
    EXPECT_EQ(pane.project().track(2)->clips.size(), 4u);
    EXPECT_EQ(pane.project().track(3)->clips.size(), 3u);
    ASSERT_EQ(pane.view.selected_clips.size(), 2u);
    // The selection ends up on the right-hand pieces, which start at the cut. Their ids are new,
    // while the ids of the project's own clips end at 32.
    for (const std::uint64_t id : pane.view.selected_clips) {
        ASSERT_NE(pane.clip(id), nullptr);
        EXPECT_EQ(pane.clip(id)->start, k_bar + k_beat);
        EXPECT_GE(id, 1000u); // fresh ids
    }
}

TEST(TimelineTools, EraseInShufflePullsLaterClipsLeft) {
    for (const EditMode mode : { EditMode::Shuffle, EditMode::Slip }) {
        Pane pane(three_rows());
        pane.view.tool = static_cast<std::uint8_t>(TimelineTool::Erase);
        pane.settings.edit_mode = mode;
        // Clip 11 is selected too but not clicked. Erasing removes the clicked clip alone, and 11
        // stays both in the project and in the selection.
        pane.view.selected_clips = { 10, 11 };
        pane.click({ x_of(k_bar / 2), y_in(0, 40) });
        EXPECT_EQ(pane.last_label(), "Delete clips");
        const auto& clips = pane.project().track(1)->clips;
        ASSERT_EQ(clips.size(), 2u);
        // In Shuffle, clip 11 moves left by the 72000 samples of the erased clip, from 96000 to
        // 24000, and keeps the gap that was before it. In Slip it stays at 96000.
        EXPECT_EQ(clips[0].start, mode == EditMode::Shuffle ? k_bar - 3 * k_beat : k_bar);
        EXPECT_EQ(pane.view.selected_clips, (Ids{ 11 }));
    }
}

TEST(TimelineTools, MuteSweepFromAMutedClipUnmutesEachClipOnce) {
    Project p = three_rows();
    for (auto& c : track_make_mut(p.tracks[0]).clips)
        c.muted = true;
    Pane pane(std::move(p));
    pane.view.tool = static_cast<std::uint8_t>(TimelineTool::Mute);
    const float y = y_in(0, 40);
    // The first clip pressed decides what the sweep does: clip 10 is muted, so the sweep unmutes.
    // It crosses 10 and 11 twice, and toggling at each crossing would leave both muted again. The
    // whole sweep is one undo step.
    pane.drag({ x_of(k_bar / 2), y },
              { { x_of(k_bar + 10), y }, { x_of(k_bar / 2), y }, { x_of(k_bar + k_bar / 2), y } });
    EXPECT_EQ(pane.steps(), 1u);
    EXPECT_EQ(pane.last_label(), "Mute clips");
    EXPECT_FALSE(pane.clip(10)->muted);
    EXPECT_FALSE(pane.clip(11)->muted);
    // The sweep ends within bar 2, so clip 12 is never reached and keeps its mute.
    EXPECT_TRUE(pane.clip(12)->muted);
    // From empty space the sweep mutes; below the rows it touches nothing.
    pane.drag({ x_of(k_bar) - 20.0f, y_in(1, 40) },
              { { x_of(2 * k_bar + 10), y_in(1, 40) }, { x_of(k_bar / 2), y_in(3, 40) } });
    EXPECT_TRUE(pane.clip(22)->muted);
    EXPECT_FALSE(pane.clip(10)->muted);
}

/** Track 1 showing one take lane with a clip over bar 2. */
Project take_project() {
    Project p = three_rows();
    Track& t = track_make_mut(p.tracks[0]);
    Playlist take;
    take.name = "Take 1";
    // The take's clip fills all of bar 2, from 96000 to 192000, while clip 11 on the track ends at
    // 168000.
    take.clips = { audio(90, k_bar, k_bar, 5000) };
    t.takes = { take };
    t.show_takes = true;
    return p;
}

TEST(TimelineTools, TakeLaneCompsByDragAndByClick) {
    Pane pane(take_project());
    const float lane_y = y_in(1, 18); // the take lane lies under row A
    const Project before = pane.project();
    // The drag returns to its starting point, so the stretch to comp has no length. The project
    // must then equal the copy taken before, and no step may be recorded.
    pane.drag({ x_of(k_bar) + 20.0f, lane_y }, { { x_of(k_bar) + 80.0f, lane_y }, { x_of(k_bar) + 20.0f, lane_y } });
    EXPECT_EQ(pane.steps(), 0u);
    EXPECT_FALSE(pane.view.comp_selection.active);
    EXPECT_TRUE(pane.project() == before);

    // This is at 296000, well after the take's clip ends at 192000, so there is nothing to comp.
    pane.click({ x_of(3 * k_bar) + 20.0f, lane_y }); // an empty stretch
    EXPECT_EQ(pane.steps(), 0u);
    pane.click({ x_of(k_bar) + 20.0f, lane_y });
    EXPECT_EQ(pane.last_label(), "Comp take");
    EXPECT_FALSE(pane.project() == before);
}

// ---------------------------------------------------------------------------
// Drops and the effect button

Project four_tracks() {
    Project p = project_of({ track(1, "A"), track(2, "B"), track(3, "C"), track(4, "D") });
    // The "drums" insert is what makes track 2 count as a drum track. Its audio clip runs from bar
    // 3 for six bars, longer than a four-bar rhythm, so a drop there leaves a tail to check.
    p.add_insert(ChainOwner::track(2), "drums", {});
    track_make_mut(p.tracks[1]).clips = { audio(20, 2 * k_bar, 6 * k_bar) };
    return p;
}

TEST(TimelineDrops, RhythmOnADrumTrackOrOnANewOne) {
    struct Case {
        const char* what;
        std::optional<std::uint64_t> track;
        std::uint32_t index;
        std::size_t tracks;
    };
    // Track 2 takes the rhythm itself, so the project keeps four tracks; the other targets add a
    // fifth. Index 92 still names a rhythm, and 93 is the first that does not.
    const Case cases[] = {
        { "drum track", 2, 0, 4 },
        { "other track", 1, 5, 5 },
        { "below the rows", std::nullopt, 92, 5 },
        { "past the table", 1, 93, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pane pane(four_tracks());
        // The drop time is 240700, more than half a bar into bar 3. The clip still starts at
        // 192000, so the time is rounded down to its bar and not to the nearest one.
        drop_rhythm(pane.document->history, c.track, 2 * k_bar + k_bar / 2 + 700, c.index);
        EXPECT_EQ(pane.last_label(), "Rhythm");
        const Project& p = pane.project();
        ASSERT_EQ(p.tracks.size(), c.tracks);
        const Track& target = c.tracks == 4 ? *p.track(2) : p.tracks.back().get();
        if (c.tracks == 5) {
            EXPECT_EQ(target.name, "Drums 5");
            ASSERT_EQ(target.inserts.size(), 1u);
            EXPECT_EQ(target.inserts[0].effect, "drums");
        }
        // An index past the table still makes the new drum track and its step, but puts no clip on
        // it.
        if (c.index == 93) {
            EXPECT_TRUE(target.clips.empty());
            continue;
        }
        // Track 2 can hold a piece of its audio clip beside the new one, so the rhythm is found by
        // its kind and not by its place in the list.
        const auto made = std::find_if(target.clips.begin(), target.clips.end(), [](const Clip& k) { return k.is_midi(); });
        ASSERT_NE(made, target.clips.end());
        EXPECT_EQ(made->start, 2 * k_bar);
        EXPECT_EQ(made->length, 384000u);
        // Four bars of the rhythm itself, named after it.
        const drums::RhythmNotes rhythm = drums::rhythm_notes(drums::RHYTHMS[c.index], 4, 6000.0);
        EXPECT_EQ(made->variations, rhythm.variations);
        EXPECT_EQ(**made->notes, rhythm.notes);
        EXPECT_EQ(made->name, drums::RHYTHMS[c.index].name);
    }
    // What lay under the rhythm on the drum track was cut away.
    Pane pane(four_tracks());
    drop_rhythm(pane.document->history, 2, 2 * k_bar + 10, 0);
    const auto& clips = pane.project().track(2)->clips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_TRUE(clips[0].is_midi());
    // The rhythm covers 192000 to 576000, and the audio clip covered 192000 to 768000. Its first
    // four bars are cut off, and the rest starts at 576000.
    EXPECT_EQ(clips[1].start, 2 * k_bar + 384000);
}

TEST(TimelineDrops, MediaOnABusRowGoesOnNoTrack) {
    Project p = three_rows();
    p.tracks.emplace_back(track(4, "Bus", TrackKind::Bus));
    Pane pane(std::move(p));
    // A bus row can't take the media, but the time under the pointer is kept, so the new tracks
    // start at the same bar as a drop on an audio row would.
    const ImportPlacement on_bus = drop_placement(Vec2{ x_of(k_bar), y_in(3, 30) }, pane.view, pane.project(), {});
    EXPECT_EQ(on_bus, ImportPlacement::new_tracks_at(k_bar));
    const ImportPlacement on_audio = drop_placement(Vec2{ x_of(k_bar), y_in(1, 30) }, pane.view, pane.project(), {});
    EXPECT_EQ(on_audio, ImportPlacement::on_track(2, k_bar));
}

TEST(TimelineDrops, EffectButtonOnWideAudioClipsOnly) {
    Clip clip = audio(1, 0, k_bar);
    // Both limits are inclusive: 60 wide and 18 high is just enough. One point less in either
    // direction hides the button, however large the other side is.
    EXPECT_TRUE(shows_fx_button(clip, Rect{ { 0, 0 }, { 60, 18 } }));
    EXPECT_FALSE(shows_fx_button(clip, Rect{ { 0, 0 }, { 59, 40 } }));
    EXPECT_FALSE(shows_fx_button(clip, Rect{ { 0, 0 }, { 100, 17 } }));
    // Having a note list, even an empty one, makes this a MIDI clip, and such a clip shows no
    // button at any size.
    clip.notes = Shared<NoteList>(NoteList{});
    EXPECT_FALSE(shows_fx_button(clip, Rect{ { 0, 0 }, { 200, 40 } }));
    EXPECT_EQ(fx_button_tip(0), "Add an effect to this clip");
    EXPECT_EQ(fx_button_tip(1), "Open the clip's effect");
    EXPECT_EQ(fx_button_tip(2), "Open the clip's effects");
}

TEST(TimelineDrops, EffectButtonClickRequestsTheEffectsAndSelectsTheClipAlone) {
    Pane pane(grouped_rows());
    pane.view.selected_clips = { 11, 21 };
    const Vec2 button{ x_of(0) + 22.0f, y_in(0, 2 + 2 + 5) };
    // The pointer rests on the spot for a frame before the click, so the clip is already hovered
    // when the press arrives.
    pane.move(button);
    pane.frame();
    pane.click(button);
    EXPECT_EQ(pane.view.clip_effects_request, (std::pair<std::uint64_t, bool>{ 10, false }));
    // The old selection is replaced, and clip 20 is not added although its track is grouped with
    // this one. A click on the clip's body would have selected both.
    EXPECT_EQ(pane.view.selected_clips, (Ids{ 10 }));
}

TEST(TimelineDrops, PointerOverTheButtonAndTheNameLabel) {
    Pane pane(three_rows());
    EXPECT_EQ(pane.hover({ x_of(0) + 22.0f, y_in(0, 8) }), CursorIcon::PointingHand);
    // At the same height but further right, the pointer is past the button and over the name
    // label. Alt changes the cursor there to Copy, and lower down the clip's body shows Grab.
    EXPECT_EQ(pane.hover({ x_of(0) + 45.0f, y_in(0, 8) }), CursorIcon::Default);
    EXPECT_EQ(pane.hover({ x_of(0) + 45.0f, y_in(0, 8) }, keys(false, true)), CursorIcon::Copy);
    EXPECT_EQ(pane.hover({ x_of(0) + 45.0f, y_in(0, 50) }), CursorIcon::Grab);
}

TEST(TimelineSelection, MarqueeIsOutlinedWhileDragged) {
    Pane pane(three_rows());
    // The drag goes right and down, so its start is the rectangle's smallest corner and its end
    // the largest. They are compared exactly, so the outline must use the pointer's positions
    // without rounding.
    const Vec2 from{ x_of(k_bar - k_beat / 2), y_in(0, 30) };
    const Vec2 to{ x_of(k_bar + k_beat), y_in(1, 30) };
    const PaintRecording shapes = pane.drag(from, { to });
    const bool outlined = std::any_of(shapes.begin(), shapes.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.fill == editors::transparent && s.stroke.width == 1.0f &&
               s.rect.min == from && s.rect.max == to;
    });
    EXPECT_TRUE(outlined);
}

} // namespace
} // namespace orvella::ui
