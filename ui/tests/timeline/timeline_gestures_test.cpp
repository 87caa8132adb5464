/*
 * Drives the timeline's mouse gestures, partly through a simulated pane and partly by calling the
 * gesture functions directly, and checks which zone or cursor a point yields, what is painted and
 * what ends up in the project. A pane case builds a small project, hands it to a TimelinePane,
 * drags or clicks at points computed with x_of and y_in, then reads the clips, the number of
 * history steps and the last label. The numbers rest on 400 samples per point and 24000 samples
 * per beat at 48 kHz, so 60 points of travel are one beat or half a second. Selection, tool,
 * snapping and edit mode live in the pane's view and settings, so a case sets them before the
 * press. A finished drag is expected to leave one history step, or none when the project ends up
 * as it was.
 */
#include "timeline/gestures/edit_functions.hpp"
#include "orvella/ui/timeline/gestures/gestures.hpp"
#include "orvella/ui/timeline/timeline.hpp"

#include "support/document_fixture.hpp"
#include "support/timeline_pane.hpp"

#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using namespace timeline_test;
using Pane = TimelinePane;

// ---------------------------------------------------------------------------
// Hit zones

TEST(TimelineGestureZones, ZoneTable) {
    // Only the lengths of these clips matter here. The rectangles below are passed in by hand and
    // need not match the clips' starts: clip 11 starts at 100000, yet its rectangle begins at x
    // 300.
    Track t = track(1, "One");
    Clip faded = audio(10, 0, 48000);      // 120 points wide
    faded.fade_in = 8000;                  // 20 points
    faded.fade_out = 6000;                 // 15 points: no shape handle
    faded.fade_shape = FadeShape::Linear;
    Clip narrow = audio(11, 100000, 16000); // 40 points wide
    Clip sliver = audio(12, 200000, 4000);  // 10 points wide
    Clip midi = audio(13, 300000, 48000);
    // An empty note list is enough to make this a MIDI clip; the zone code asks whether notes are
    // present, not whether there are any in the list.
    midi.notes = Shared<NoteList>(NoteList{});
    t.clips = { faded, narrow, sliver, midi };
    const Project p = project_of({ std::move(t) });

    // The widths follow from the lengths at 400 samples per point: 48000 gives 120, 16000 gives 40
    // and 4000 gives 10. The low rectangle is the same clip at 29 points high, one less than the
    // shape handles need.
    const Rect tall{ { 100, 0 }, { 220, 60 } };
    const Rect low{ { 100, 0 }, { 220, 29 } };
    const Rect nar{ { 300, 0 }, { 340, 60 } };
    const Rect sli{ { 400, 0 }, { 410, 60 } };
    const Rect mid{ { 500, 0 }, { 620, 60 } };
    // The first member stands for Alt and the second for Ctrl, as the cases that use them show.
    // The pane tests use keys(ctrl, alt), where the order is the other way round.
    const GestureKeys none{}, alt{ true, false, false }, ctrl{ false, true, false }, both{ true, true, false };
    using K = GestureKind;
    struct Case {
        const char* what;
        std::uint64_t clip;
        Rect rect;
        GestureKeys keys;
        Vec2 at;
        // Held as an int because the result is either a GestureKind or k_no_hit, which the last
        // case expects for a clip id the project lacks.
        int kind;
        // Tells variants of one kind apart: 1 with MoveClips means copy, and 1 with FadeShapeDrag
        // is what the handle of the fade-in gives.
        int flag;
    };
    // Each point is chosen so that one rule decides it. The fade-in handle, for example, lies
    // halfway along the 20-point fade at x 110, and a Linear fade is at half level there, so y is
    // 60 - 0.5 * 60 = 30. On the low clip the same relative point falls through to the body.
    const Case cases[] = {
        { "top-left corner fades in, not trims", 10, tall, none, { 101, 1 }, int(K::FadeIn), 0 },
        { "left edge below the band trims", 10, tall, none, { 102, 40 }, int(K::TrimStart), 0 },
        { "fade-in shape handle", 10, tall, none, { 110, 60 - 0.5f * 60 }, int(K::FadeShapeDrag), 1 },
        { "no handle on a clip under 30 points", 10, low, none, { 110, 29 - 0.5f * 29 }, int(K::MoveClips), 0 },
        { "no handle on a fade under 16 points", 10, tall, none, { 212.5f, 60 - 0.707f * 60 }, int(K::MoveClips), 0 },
        { "top right fades out", 10, tall, none, { 200, 5 }, int(K::FadeOut), 0 },
        { "top centre gain handle", 10, tall, none, { 165, 5 }, int(K::ClipGain), 0 },
        { "no gain handle under 48 points", 11, nar, none, { 320, 5 }, int(K::MoveClips), 0 },
        { "right edge trims", 10, tall, none, { 218, 40 }, int(K::TrimEnd), 0 },
        { "Alt on an audio right edge stretches", 10, tall, alt, { 218, 40 }, int(K::Stretch), 0 },
        { "Alt on a MIDI right edge trims", 13, mid, alt, { 618, 40 }, int(K::TrimEnd), 0 },
        { "body moves", 10, tall, none, { 160, 40 }, int(K::MoveClips), 0 },
        { "Alt on the body copies", 10, tall, alt, { 160, 40 }, int(K::MoveClips), 1 },
        { "Ctrl on the body drags gain", 10, tall, ctrl, { 160, 40 }, int(K::ClipGain), 0 },
        { "Ctrl+Alt slips the content", 10, tall, both, { 160, 40 }, int(K::SlipContent), 0 },
        { "no body under 12 points", 12, sli, none, { 405, 40 }, int(K::TrimStart), 0 },
        { "a clip the project does not hold", 99, tall, none, { 160, 40 }, k_no_hit, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClipZone z = clip_hit_zone(HoveredClip{ c.clip, 1, c.rect }, p, 400.0, c.keys, c.at);
        EXPECT_EQ(z.kind, c.kind);
        EXPECT_EQ(z.flag, c.flag);
    }
    // With no clip under the pointer the answer must be no hit, whatever the point and keys are.
    EXPECT_FALSE(clip_hit_zone(std::nullopt, p, 400.0, none, { 0, 0 }).hit());
}

// A point in an overlap names both clips, earlier one first, even though only the later one is
// hovered. The left clip ends at 48000 and the right one starts at 40000, so the overlap is 8000
// samples; with the view's left edge at 100 that is x 100 + 100 = 200 to 100 + 120 = 220.
TEST(TimelineGestureZones, OverlapsAnswerOnlyTheSmartTool) {
    Track t = track(1, "One");
    t.clips = { audio(10, 0, 48000), audio(11, 40000, 48000) }; // overlap 20 points: x 200..220
    const Project p = project_of({ std::move(t) });
    const ViewMapping m{ 0.0, 400.0, 100.0f };
    const HoveredClip hovered{ 11, 1, { { 200, 0 }, { 320, 60 } } };
    const CrossfadeHit top = crossfade_hit(hovered, TimelineTool::Smart, p, m, { 210, 5 });
    // The top of the overlap, at y 5, and the part below it, at y 40, are different hits, told
    // apart by the first number. Here the last number is the overlap's length, 48000 - 40000 =
    // 8000.
    EXPECT_EQ(top, (CrossfadeHit{ 16, 10, 11, 8000 }));
    const CrossfadeHit inside = crossfade_hit(hovered, TimelineTool::Smart, p, m, { 210, 40 });
    EXPECT_EQ(inside, (CrossfadeHit{ 17, 10, 11, 48000 }));
    // The same point that hits with the Smart tool gives nothing with Split, so a split inside an
    // overlap is not swallowed by the crossfade.
    EXPECT_FALSE(crossfade_hit(hovered, TimelineTool::Split, p, m, { 210, 40 }).hit());
    EXPECT_FALSE(crossfade_hit(hovered, TimelineTool::Smart, p, m, { 201.5f, 40 }).hit()); // within 2 of the start
}

// Clip 10 runs from 192000 to 240000 and clip 11 starts 8000 samples before that end, so the cases
// can point at a body, an edge and a 20-point overlap in one row.
TEST(TimelineGestureZones, CursorsFollowTheZone) {
    Track a = track(1, "One");
    a.clips = { audio(10, 2 * k_bar, 2 * k_beat), audio(11, 2 * k_bar + 2 * k_beat - 8000, 2 * k_beat) };
    Pane pane(project_of({ std::move(a), track(2, "Two") }));
    // 30000 samples are 75 points into the clip: past the gain handle at its centre, 60 points in,
    // and short of the overlap, which begins 100 points in. Only the body rules can answer here.
    const float body = x_of(2 * k_bar + 30000);
    struct Case {
        const char* what;
        Vec2 at;
        Modifiers held;
        CursorIcon cursor;
    };
    // Height matters as much as x: the same body point gives Grab at 60 points down the row but
    // Text at 20, because the upper half of a tall clip acts as a place for the text cursor.
    // Ctrl+Alt over the overlap gives the slip cursor, so these keys are looked at before the
    // crossfade.
    const Case cases[] = {
        { "body", { body, y_in(0, 60) }, {}, CursorIcon::Grab },
        { "body with Alt", { body, y_in(0, 60) }, keys(false, true), CursorIcon::Copy },
        { "upper half of a tall clip", { body, y_in(0, 20) }, {}, CursorIcon::Text },
        { "left edge", { x_of(2 * k_bar) + 2, y_in(0, 60) }, {}, CursorIcon::ResizeHorizontal },
        // The trim zone is the clip's first 6 points: x < start + 6.
        { "5 points into the clip trims", { x_of(2 * k_bar) + 5, y_in(0, 60) }, {}, CursorIcon::ResizeHorizontal },
        { "6 points into the clip moves", { x_of(2 * k_bar) + 6, y_in(0, 60) }, {}, CursorIcon::Grab },
        { "7 points into the clip moves", { x_of(2 * k_bar) + 7, y_in(0, 60) }, {}, CursorIcon::Grab },
        { "gain handle", { x_of(2 * k_bar + k_beat) - 2, y_in(0, 5) }, {}, CursorIcon::ResizeVertical },
        { "inside the overlap", { x_of(2 * k_bar + 2 * k_beat - 4000), y_in(0, 60) }, {}, CursorIcon::Move },
        { "Ctrl+Alt over the overlap hits no overlap", { x_of(2 * k_bar + 2 * k_beat - 4000), y_in(0, 60) },
          keys(true, true), CursorIcon::AllScroll },
        { "empty row", { 300, y_in(1, 30) }, {}, CursorIcon::Text },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pane.hover(c.at, c.held), c.cursor);
    }
    // The view stores the tool as a plain byte, hence the cast. With Erase the body no longer
    // offers a move, whatever the height in the row.
    pane.view.tool = static_cast<std::uint8_t>(TimelineTool::Erase);
    EXPECT_EQ(pane.hover({ body, y_in(0, 60) }), CursorIcon::PointingHand);
}

// The ruler has two strips: at y 50 markers and range edges answer, while at y 36 the same x over
// the marker gives the default cursor. A marker is hit over its name too, here 20 points after its
// position.
TEST(TimelineGestureZones, RulerCursors) {
    Project p = project_of({ track(1, "One") });
    p.markers.push_back({ 50, k_bar, "Verse" });
    Pane pane(std::move(p));
    // The range covers track 1 only, from 192000 to 288000. Its edges can be grabbed in the ruler
    // and also in the row of that track, which the last case uses.
    pane.view.range = TimeRange{ { 1 }, 2 * k_bar, 3 * k_bar };
    struct Case {
        const char* what;
        Vec2 at;
        Modifiers held;
        CursorIcon cursor;
    };
    // The range edges are hit a few points inside the range, 4 after the start and 5 before the
    // end; 30 points inside is no longer an edge.
    const Case cases[] = {
        { "marker flag", { x_of(k_bar) + 5, 50 }, {}, CursorIcon::PointingHand },
        { "marker name", { x_of(k_bar) + 20, 50 }, {}, CursorIcon::PointingHand },
        { "marker with Alt", { x_of(k_bar) + 5, 50 }, keys(false, true), CursorIcon::Default },
        { "upper ruler", { x_of(k_bar) + 5, 36 }, {}, CursorIcon::Default },
        { "range start", { x_of(2 * k_bar) + 4, 50 }, {}, CursorIcon::ResizeHorizontal },
        { "range end", { x_of(3 * k_bar) - 5, 50 }, {}, CursorIcon::ResizeHorizontal },
        { "inside the range", { x_of(2 * k_bar) + 30, 50 }, {}, CursorIcon::Default },
        { "range edge on its track", { x_of(2 * k_bar) + 2, y_in(0, 30) }, {}, CursorIcon::ResizeHorizontal },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pane.hover(c.at, c.held), c.cursor);
    }
}

// ---------------------------------------------------------------------------
// Moving and copying

/** Three tracks, the middle one a bus; a clip at bar 3 on the first. */
Project move_project() {
    // Rows are counted from 0 in the order given, so the clip's track is row 0, the bus row 1 and
    // the last track row 2. The bus in between lets a drag cross a row that does not take the
    // clip.
    Track a = track(1, "Drums");
    a.clips = { audio(10, 2 * k_bar, 2 * k_beat) };
    Track bus = track(2, "Bus", TrackKind::Bus);
    Track c = track(3, "Bass");
    return project_of({ std::move(a), std::move(bus), std::move(c) });
}

constexpr float k_body_x = k_left + 2 * k_bar / 400.0f + 60.0f; // the middle of the clip

// Hovering alone, without a press, must paint what a click would do. The position label counts
// bars and beats from 1: 216000 is the tenth beat of the song, that is bar 3, beat 2, shown as
// 3.2.000.
TEST(TimelineGestureZones, HoverPreviewsOfTheTools) {
    Pane pane(move_project());
    pane.settings.snap = true;
    // 790 points: 220000 samples, on the grid the beat at 216000 (x 780).
    const Vec2 at{ 790, y_in(0, 50) };
    // Matches a line by colour, width and both end points, exactly. The ends tell a split of one
    // clip, which spans a single row, from a split through all rows, which runs on down to 574.
    auto line_at = [](const PaintRecording& shapes, float x, float top, float bottom) {
        return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Line && s.stroke.color == editors::white && s.stroke.width == 1.5f &&
                   s.points.size() == 2 && s.points[0] == Vec2{ x, top } && s.points[1] == Vec2{ x, bottom };
        });
    };
    // Ctrl+Alt makes the Smart tool split this one clip.
    PaintRecording shapes = pane.hover_record(at, keys(true, true));
    EXPECT_TRUE(line_at(shapes, 780, k_top, k_top + k_row));
    EXPECT_TRUE(has_text(shapes, "3.2.000"));
    // The Split tool itself with Alt: across every track.
    pane.view.tool = static_cast<std::uint8_t>(TimelineTool::Split);
    shapes = pane.hover_record(at, keys(false, true));
    EXPECT_TRUE(line_at(shapes, 780, k_top, 574));
    EXPECT_EQ(pane.harness.ui().cursor(), CursorIcon::Crosshair);

    struct Case {
        TimelineTool tool;
        Rgba fill;
    };
    // Both tools paint over the whole clip and differ only in the fill. The rectangle must equal
    // the clip's bounds, x 720 to 840 across the full row, so a preview that covers only part of
    // the clip does not count.
    for (const Case c : { Case{ TimelineTool::Erase, Rgba{ 63, 16, 16, 70 } }, Case{ TimelineTool::Mute, Rgba{ 0, 0, 0, 90 } } }) {
        SCOPED_TRACE(static_cast<int>(c.tool));
        pane.view.tool = static_cast<std::uint8_t>(c.tool);
        shapes = pane.hover_record(at);
        const Rect clip{ { x_of(2 * k_bar), k_top }, { x_of(2 * k_bar + 2 * k_beat), k_top + k_row } };
        EXPECT_TRUE(std::any_of(shapes.begin(), shapes.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Rect && s.fill == c.fill && s.rect == clip && s.rounding == 3.0f;
        }));
    }
}

// The offset is measured from the press, not from the point where the drag was recognised: 60
// points are 24000 samples, so the clip goes from 192000 to 216000. The label shows the new start,
// 3.2.000, and the shift, 24000 / 48000 = 0.500 s.
TEST(TimelineGestureMove, DragShowsPositionAndRecordsOneStep) {
    Pane pane(move_project());
    const Vec2 from{ k_body_x, y_in(0, 50) };
    const PaintRecording last = pane.drag(from, { { from.x + 20, from.y }, { from.x + 60, from.y } });
    EXPECT_TRUE(has_text(last, "3.2.000   +0.500 s")) << ::testing::PrintToString(texts(last));
    ASSERT_EQ(pane.steps(), 1u);
    EXPECT_EQ(pane.last_label(), "Move clips");
    EXPECT_EQ(pane.clip(10)->start, 2 * k_bar + k_beat);
    // Both are state of a running gesture. If either stayed set after the release, the pane would
    // go on showing the preview in place of the recorded project.
    EXPECT_FALSE(pane.view.preview_project.has_value());
    EXPECT_FALSE(pane.view.gesture.has_value());
}

// What counts is the result at the release, not that the clip was moved on the way. The path
// leaves both the start position and the row before it returns.
TEST(TimelineGestureMove, BackToTheStartRecordsNothing) {
    Pane pane(move_project());
    const Vec2 from{ k_body_x, y_in(0, 50) };
    pane.drag(from, { { from.x + 40, from.y }, { from.x + 80, from.y + 80 }, from });
    EXPECT_EQ(pane.steps(), 0u);
    EXPECT_EQ(pane.clip(10)->start, 2 * k_bar);
}

// The horizontal travel is 0, so the start must not change and only the row choice is seen.
TEST(TimelineGestureMove, RowsUnderThePointer) {
    struct Case {
        const char* what;
        float y;
        std::uint64_t track;
    };
    // A bus cannot hold the clip, so over row 1 the clip stays on the track it came from and is
    // not passed on to the next one. Below the rows the last track is taken.
    const Case cases[] = {
        { "below the last row lands on the last track", 560.0f, 3 },
        { "over a bus row it stays", y_in(1, 30), 1 },
        { "on the last row", y_in(2, 30), 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pane pane(move_project());
        const Vec2 from{ k_body_x, y_in(0, 50) };
        pane.drag(from, { { from.x, from.y + 10 }, { from.x, c.y } });
        EXPECT_EQ(pane.project().track_of_clip(10), c.track);
        EXPECT_EQ(pane.clip(10)->start, 2 * k_bar);
    }
}

// The original keeps its id and place while the copy gets a fresh id and takes the travel, 192000
// + 24000 = 216000. The label during the drag is that of a move; only the name of the history step
// differs.
TEST(TimelineGestureMove, AltCopiesAndTheCopyMoves) {
    Pane pane(move_project());
    const Vec2 from{ k_body_x, y_in(0, 50) };
    const PaintRecording last = pane.drag(from, { { from.x + 30, from.y }, { from.x + 60, from.y } }, keys(false, true));
    EXPECT_TRUE(has_text(last, "3.2.000   +0.500 s")) << ::testing::PrintToString(texts(last));
    ASSERT_EQ(pane.steps(), 1u);
    EXPECT_EQ(pane.last_label(), "Copy clips");
    const auto& clips = pane.project().tracks[0]->clips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].id, 10u);
    EXPECT_EQ(clips[0].start, 2 * k_bar);
    EXPECT_NE(clips[1].id, 10u);
    EXPECT_EQ(clips[1].start, 2 * k_bar + k_beat);
}

// Unlike a move that returns to its start, this records a step: the copy has a new id and covers
// the original completely, so the original goes and one clip with the same start and length
// remains.
TEST(TimelineGestureMove, CopyDroppedOnItsOriginalReplacesIt) {
    Pane pane(move_project());
    const Vec2 from{ k_body_x, y_in(0, 50) };
    pane.drag(from, { { from.x + 30, from.y }, from }, keys(false, true));
    ASSERT_EQ(pane.steps(), 1u);
    EXPECT_EQ(pane.last_label(), "Copy clips");
    const auto& clips = pane.project().tracks[0]->clips;
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_NE(clips[0].id, 10u);
    EXPECT_EQ(clips[0].start, 2 * k_bar);
    EXPECT_EQ(clips[0].length, 2 * k_beat);
}

/** Two edit-linked tracks with overlapping clips. */
Project grouped_project() {
    // Both clips span the same 96000 samples, so whatever the group passes on to the partner shows
    // up as an equal change of clip 20.
    Track a = track(1, "Kick");
    a.clips = { audio(10, 0, k_bar) };
    Track b = track(2, "Snare");
    b.clips = { audio(20, 0, k_bar) };
    Project p = project_of({ std::move(a), std::move(b) });
    group_for_editing(p, { 1, 2 });
    return p;
}

// A trim of one clip is passed on to the clip of the linked track unless Ctrl is held at the
// press. The end moves by 60 points, so a trimmed clip is five beats long and an untouched one
// stays at four.
TEST(TimelineGestureMove, CtrlAtThePressLeavesGroupPartnersInPlace) {
    const Vec2 edge{ x_of(k_bar) - 2, y_in(0, 50) };
    for (const bool ctrl : { false, true }) {
        SCOPED_TRACE(ctrl);
        Pane pane(grouped_project());
        // The first argument of keys is Ctrl and the second Alt. On the edge Ctrl does not change
        // the kind of gesture, only which clips take part in it.
        pane.drag(edge, { { edge.x + 30, edge.y }, { edge.x + 60, edge.y } }, keys(ctrl, false));
        EXPECT_EQ(pane.clip(10)->length, k_bar + k_beat);
        EXPECT_EQ(pane.clip(20)->length, ctrl ? k_bar : k_bar + k_beat);
    }
    // Ctrl on the body drags the gain of the pressed clip alone.
    Pane pane(grouped_project());
    const Vec2 body{ x_of(k_bar / 2), y_in(0, 50) };
    pane.drag(body, { { body.x, body.y - 10 }, { body.x, body.y - 20 } }, keys(true, false));
    // One point of upward travel adds 0.1 dB, so 20 points up give 2.0 dB.
    EXPECT_FLOAT_EQ(pane.clip(10)->gain_db, 2.0f);
    EXPECT_EQ(pane.clip(20)->gain_db, 0.0f);
    EXPECT_EQ(pane.last_label(), "Clip gain");
}

// Calls drag_frame directly, because a real pane cannot deliver travel such as 1e30 points. The
// offset is dx times samples per pixel, turned into whole samples.
TEST(TimelineGestureMove, OffsetsTruncateTowardZeroAndSaturate) {
    TimelineGesture g;
    g.kind = GestureKind::MoveClips;
    g.anchor = 10;
    // A frame is computed from the project as it was at the press and not from the previous frame,
    // so rounding does not add up over a long drag.
    g.origin = move_project();
    // Default settings do not snap. With snapping on, offsets as small as 2 samples could not be
    // seen.
    const TimelineSettings off;
    struct Case {
        float dx;
        double samples_per_pixel;
        std::uint64_t start;
    };
    constexpr std::uint64_t from = 2 * k_bar;
    // Truncation keeps small travel to the left and right alike: 2.5 gives +2 and -2.5 gives -2,
    // where rounding down would give -3. Huge travel is limited to the range of a signed 64-bit
    // offset before it is added, and a result below 0 becomes 0. The start is unsigned, so 192000
    // plus the largest signed offset still fits.
    const Case cases[] = {
        { 0.9f, 1.0, from },                     // 0.9 samples: none
        { -0.9f, 1.0, from },                    // toward zero, not down
        { 2.5f, 1.0, from + 2 },
        { -2.5f, 1.0, from - 2 },
        { -1e6f, 400.0, 0 },                     // stops at 0
        { 1e30f, 400.0, from + 9223372036854775807ull }, // the largest signed offset
        { -1e30f, 400.0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        // Made anew for each case because it takes the zoom, which the cases vary.
        SnapContext snap(off, g.origin, 0, {}, c.samples_per_pixel);
        const Project p = drag_frame(g, { 10 }, c.samples_per_pixel, c.dx, 0.0f, 0, EditMode::Slip, snap);
        EXPECT_EQ(p.clip(10)->start, c.start);
    }
}

// Snap targets have to come from the project at the press. The preview of the running drag holds
// edges that the drag itself made, and snapping to those would make the clip stick to its own last
// position.
TEST(TimelineGestureMove, EdgesCutByTheLastFrameDoNotAttract) {
    // Dropped inside a longer clip, the dragged clip splits it; in the last
    // frame's preview the pieces end and start where the dragged clip lay a
    // frame ago, which must not pull it back there.
    Track t = track(1, "One");
    t.clips = { audio(10, 0, k_beat), audio(11, 2 * k_bar, 2 * k_bar) };
    Pane pane(project_of({ std::move(t) }));
    pane.settings.snap = true;
    // With the grid off only real edges can attract, so any pull seen here would have to come from
    // a clip edge.
    pane.settings.grid = false;
    const Vec2 from{ x_of(k_beat / 2), y_in(0, 50) };
    // The travel is 222000 / 400 = 555 points, so the first frame puts the clip at 222000, 75
    // points into the long clip. The second frame goes 5 points further, to 224000, well within
    // reach of the cut that the first frame left at 222000.
    const float first = (2 * k_bar + 30000) / 400.0f; // no edge within nine points
    pane.drag(from, { { from.x + first, from.y }, { from.x + first + 5, from.y } });
    EXPECT_EQ(pane.clip(10)->start, 2 * k_bar + 32000);
    const auto& clips = pane.project().tracks[0]->clips;
    // The long clip becomes two pieces around the dropped one. The left piece ends at 224000 and
    // the right one begins a beat later, at 248000.
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].end(), 2 * k_bar + 32000);
    EXPECT_EQ(clips[2].start, 2 * k_bar + 32000 + k_beat);
}

// Three points are too few to turn a press into a drag. Otherwise a click with a slightly unsteady
// hand would move the clip by 1200 samples.
TEST(TimelineGestureMove, PressWithoutTheThresholdIsNoGesture) {
    Pane pane(move_project());
    const Vec2 at{ k_body_x, y_in(0, 50) };
    pane.drag(at, { { at.x + 3, at.y } });
    EXPECT_EQ(pane.steps(), 0u);
    EXPECT_EQ(pane.clip(10)->start, 2 * k_bar);
}

// ---------------------------------------------------------------------------
// Trims, stretch, slip and gain

TEST(TimelineGestureTrim, SelectedStartsMoveTogetherAndStopAtZero) {
    Track a = track(1, "A");
    // The last argument is the offset into the source. A whole bar of material before the start
    // lets the clip be extended to the left, so here only position 0 can stop it.
    a.clips = { audio(10, k_bar, k_bar, k_bar) };
    Track b = track(2, "B");
    b.clips = { audio(20, 12000, k_bar, k_bar) };
    Track c = track(3, "C");
    c.clips = { audio(30, 2 * k_bar, k_bar, k_bar) };
    Pane pane(project_of({ std::move(a), std::move(b), std::move(c) }));
    pane.view.selected_clips = { 10, 20, 30 };
    const Vec2 edge{ x_of(k_bar) + 2, y_in(0, 50) };
    const PaintRecording last = pane.drag(edge, { { edge.x - 30, edge.y }, { edge.x - 60, edge.y } });
    // The label describes the pressed clip: the start 72000 is bar 1, beat 4, and the length of
    // 120000 samples is 2.500 s.
    EXPECT_TRUE(has_text(last, "1.4.000   length 2.500 s")) << ::testing::PrintToString(texts(last));
    ASSERT_EQ(pane.steps(), 1u);
    EXPECT_EQ(pane.last_label(), "Trim clip");
    EXPECT_EQ(pane.clip(10)->start, k_bar - k_beat);
    EXPECT_EQ(pane.clip(20)->start, 0u);
    EXPECT_EQ(pane.clip(30)->start, 2 * k_bar - k_beat);
    for (const std::uint64_t id : { 10u, 30u })
        EXPECT_EQ(pane.clip(id)->length, k_bar + k_beat);
    // A start trim keeps the end in place also when it is cut short: the start drops by 12000 and
    // the length grows by the same amount.
    EXPECT_EQ(pane.clip(20)->end(), 12000 + k_bar);
}

// In Shuffle mode lengthening a clip by a beat pushes the later clip of its track from 192000 to
// 216000. When clips on several tracks are trimmed together, the later clips stay where they are.
TEST(TimelineGestureTrim, ShuffleEndTrimShiftsLaterClipsOfASingleClip) {
    for (const bool several : { false, true }) {
        SCOPED_TRACE(several);
        Track a = track(1, "A");
        // There is a bar of space between the clips, so the longer clip 10, which ends at 120000,
        // does not reach clip 11 even when nothing is shifted.
        a.clips = { audio(10, 0, k_bar), audio(11, 2 * k_bar, k_bar) };
        Track b = track(2, "B");
        b.clips = { audio(20, 0, k_bar) };
        Pane pane(project_of({ std::move(a), std::move(b) }));
        pane.settings.edit_mode = EditMode::Shuffle;
        if (several)
            pane.view.selected_clips = { 10, 20 };
        const Vec2 edge{ x_of(k_bar) - 2, y_in(0, 50) };
        pane.drag(edge, { { edge.x + 30, edge.y }, { edge.x + 60, edge.y } });
        EXPECT_EQ(pane.clip(10)->end(), k_bar + k_beat);
        EXPECT_EQ(pane.clip(11)->start, several ? 2 * k_bar : 2 * k_bar + k_beat);
        EXPECT_EQ(pane.clip(20)->end(), several ? k_bar + k_beat : k_bar);
    }
}

// The same drag without Alt would uncover more material; with Alt the material is stretched to
// fill the new length. From 48000 to 72000 samples is a factor of 1.5, shown as 150.0 %.
TEST(TimelineGestureTrim, AltOnAnAudioRightEdgeStretches) {
    Pane pane(move_project());
    const Vec2 edge{ x_of(2 * k_bar + 2 * k_beat) - 2, y_in(0, 50) };
    const PaintRecording last = pane.drag(edge, { { edge.x + 30, edge.y }, { edge.x + 60, edge.y } }, keys(false, true));
    EXPECT_TRUE(has_text(last, "150.0 %")) << ::testing::PrintToString(texts(last));
    EXPECT_EQ(pane.last_label(), "Stretch clip");
    EXPECT_DOUBLE_EQ(pane.clip(10)->stretch, 1.5);
    EXPECT_EQ(pane.clip(10)->length, 3 * k_beat);
}

TEST(TimelineGestureTrim, GainHandleLabels) {
    struct Case {
        float start_db;
        // Positive is downward, as y is on the screen, and so lowers the gain.
        float down_points;
        const char* label;
        float expect_db;
    };
    // At 0.1 dB per point, 5 points up give +0.5 dB. In the second case -140 - 5 = -145 lies below
    // the lowest gain, so the value stops at -144, which is shown as -inf.
    const Case cases[] = { { 0.0f, -5.0f, "+0.5 dB", 0.5f }, { -140.0f, 50.0f, "-inf dB", -144.0f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Project p = move_project();
        track_make_mut(p.tracks[0]).clips[0].gain_db = c.start_db;
        Pane pane(std::move(p));
        const Vec2 handle{ k_body_x, y_in(0, 5) };
        const PaintRecording last =
            pane.drag(handle, { { handle.x, handle.y + (c.down_points < 0 ? -12.0f : 12.0f) },
                                { handle.x, handle.y + c.down_points } });
        EXPECT_TRUE(has_text(last, c.label)) << ::testing::PrintToString(texts(last));
        EXPECT_FLOAT_EQ(pane.clip(10)->gain_db, c.expect_db);
        EXPECT_EQ(pane.last_label(), "Clip gain");
    }
}

// Alt-click and double-click on the gain handle do the same: the gain of the selected clips goes
// to 0 dB, whether it was above or below, in one step. That step carries the label Fade, not Clip
// gain.
TEST(TimelineGestureTrim, GainHandleResetIsOneFadeStep) {
    for (const bool alt : { false, true }) {
        SCOPED_TRACE(alt);
        Project p = move_project();
        // Tracks are held as Shared<Track> and are changed through track_make_mut. The reference
        // points into p, so these changes are made before p is moved into the pane.
        Track& t = track_make_mut(p.tracks[2]);
        t.clips = { audio(30, 0, k_bar) };
        track_make_mut(p.tracks[0]).clips[0].gain_db = 6.0f;
        t.clips[0].gain_db = -3.0f;
        Pane pane(std::move(p));
        pane.view.selected_clips = { 10, 30 };
        const Vec2 handle{ k_body_x, y_in(0, 5) };
        if (alt) {
            pane.click(handle, keys(false, true));
        } else {
            // The first click selects the clip alone; the double-click
            // then finds both selected.
            pane.click(handle);
            // A single plain click on the handle must not record anything. If it did, a
            // double-click would leave two steps to undo.
            EXPECT_EQ(pane.steps(), 0u);
            pane.view.selected_clips = { 10, 30 };
            pane.click(handle);
        }
        ASSERT_EQ(pane.steps(), 1u);
        EXPECT_EQ(pane.last_label(), "Fade");
        EXPECT_EQ(pane.clip(10)->gain_db, 0.0f);
        EXPECT_EQ(pane.clip(30)->gain_db, 0.0f);
    }
}

// Slipping moves the content under a clip that stays in place. Dragging to the right brings
// earlier material into view, so the offset goes down while the label shows a positive shift: 30
// points are 12000 samples, 0.250 s, and the offset falls from 96000 to 84000.
TEST(TimelineGestureTrim, SlipShowsTheContentShift) {
    Project p = move_project();
    // The clip needs material before its start, or there would be nothing to slip to the right
    // into.
    track_make_mut(p.tracks[0]).clips[0].offset = k_bar;
    Pane pane(std::move(p));
    const Vec2 from{ k_body_x, y_in(0, 50) };
    const PaintRecording last = pane.drag(from, { { from.x + 15, from.y }, { from.x + 30, from.y } }, keys(true, true));
    EXPECT_TRUE(has_text(last, "Content +0.250 s")) << ::testing::PrintToString(texts(last));
    EXPECT_EQ(pane.last_label(), "Slip content");
    EXPECT_EQ(pane.clip(10)->offset, k_bar - 12000);
    EXPECT_EQ(pane.clip(10)->start, 2 * k_bar);
}

// A drum clip has one variation per bar, and trimming it past its pattern adds bars. The travel of
// 360 points is 144000 samples, so one bar becomes two and a half, which needs three variations.
TEST(TimelineGestureTrim, DrumClipTrimmedPastItsPatternIsRebuilt) {
    Track t = track(1, "Drums");
    Clip drums = audio(10, 0, k_bar);
    NoteList hits;
    // One hit on each beat with its own key, 36 to 39, so that the repeats below can be checked
    // for order as well as for position.
    for (std::uint64_t beat = 0; beat < 4; ++beat)
        hits.push_back({ beat * k_beat, 1000, static_cast<std::uint8_t>(36 + beat), 100 });
    drums.notes = Shared<NoteList>(hits);
    drums.variations = { 0 };
    t.clips = { drums };
    Pane pane(project_of({ std::move(t) }));
    const Vec2 edge{ x_of(k_bar) - 2, y_in(0, 50) };
    pane.drag(edge, { { edge.x + 100, edge.y }, { edge.x + 360, edge.y } });
    const Clip& c = *pane.clip(10);
    EXPECT_EQ(c.length, 2 * k_bar + k_bar / 2);
    EXPECT_EQ(c.variations, (std::vector<std::uint8_t>{ 0, 0, 0 }));
    // The third bar is built whole although the clip ends in its middle: three bars of four hits
    // make 12, and the last two lie at or after the clip's end at 240000.
    ASSERT_EQ((*c.notes)->size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ((**c.notes)[i].start, i * k_beat);
        EXPECT_EQ((**c.notes)[i].key, 36 + i % 4);
    }
    // The rebuilt notes belong to the trim, so a single undo takes back both the length and the
    // pattern.
    EXPECT_EQ(pane.steps(), 1u);
}

// A named target such as a marker can win over the grid and is then shown by name. The edge would
// land at 96000 + 134 * 400 = 149600, one point short of the marker, and is pulled to 150000.
TEST(TimelineGestureTrim, SnapIndicatorNamesAMagneticTarget) {
    Track t = track(1, "One");
    t.clips = { audio(10, 0, k_bar) };
    Project p = project_of({ std::move(t) });
    p.markers.push_back({ 50, 150000, "Verse" });
    Pane pane(std::move(p));
    pane.settings.snap = true;
    const Vec2 edge{ x_of(k_bar) - 2, y_in(0, 50) };
    // 134 points on: 149600, within nine points of the marker.
    PaintRecording last = pane.drag(edge, { { edge.x + 60, edge.y }, { edge.x + 134, edge.y } });
    // The line is drawn at the target and not at the pointer, which sits a few points away from
    // it.
    EXPECT_TRUE(has_snap_line(last, x_of(150000)));
    EXPECT_TRUE(has_text(last, "Marker"));
    EXPECT_EQ(pane.clip(10)->end(), 150000u);

    // Far from the marker the grid snaps the edge, a line without a name:
    // 218000 goes to the ninth beat.
    last = pane.drag({ x_of(150000) - 2, edge.y }, { { x_of(150000) + 60, edge.y }, { x_of(150000) + 170, edge.y } });
    EXPECT_EQ(pane.clip(10)->end(), 9 * k_beat);
    EXPECT_TRUE(has_snap_line(last, x_of(9 * k_beat)));
    // The grid is the only kind of target without a name, so none of the other names may appear
    // beside the line.
    for (const char* name : { "Marker", "Clip edge", "Playhead" })
        EXPECT_FALSE(has_text(last, name)) << name;
}

// ---------------------------------------------------------------------------
// Undo, redo and the engine

TEST(TimelineGestureSteps, EachStepUndoesAndRedoesExactly) {
    struct Case {
        const char* label;
        Vec2 from;
        Vec2 to;
        Modifiers held;
    };
    const float y = y_in(0, 50);
    const float left = x_of(2 * k_bar) + 2;
    const float right = x_of(2 * k_bar + 2 * k_beat) - 2;
    const Case cases[] = {
        { "Move clips", { k_body_x, y }, { k_body_x + 45, y_in(2, 30) }, {} },
        { "Copy clips", { k_body_x, y }, { k_body_x - 50, y }, keys(false, true) },
        { "Trim clip", { left, y }, { left + 25, y }, {} },
        { "Trim clip", { right, y }, { right - 40, y }, {} },
        { "Stretch clip", { right, y }, { right + 70, y }, keys(false, true) },
        { "Slip content", { k_body_x, y }, { k_body_x - 33, y }, keys(true, true) },
        { "Clip gain", { k_body_x, y }, { k_body_x, y - 37 }, keys(true, false) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Project p = move_project();
        Track& other = track_make_mut(p.tracks[2]);
        // This clip runs from 202000 to 298000 on the last track. The move case drops clip 10
        // there at 192000 + 45 * 400 = 210000, inside it, so undo also has to put back a clip that
        // the gesture did not drag.
        other.clips = { audio(30, 2 * k_bar + 10000, k_bar, 20000) };
        track_make_mut(p.tracks[0]).clips[0].offset = 30000;
        Pane pane(std::move(p));
        // A copy, because the pane's own project changes with the drag and could not be compared
        // with itself afterwards.
        const Project before = pane.project();
        const int updates = pane.rig.engine->updates;
        const Vec2 mid{ (c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2 };
        // The callback runs while the drag is still open and checks that previews do not reach the
        // engine. The one update comes with the release.
        pane.drag(c.from, { mid, c.to }, c.held, [&] { EXPECT_EQ(pane.rig.engine->updates, updates); });
        ASSERT_EQ(pane.steps(), 1u);
        EXPECT_EQ(pane.last_label(), c.label);
        EXPECT_EQ(pane.rig.engine->updates, updates + 1);
        const Project after = pane.project();
        EXPECT_FALSE(after == before);
        pane.document->history.undo();
        EXPECT_TRUE(pane.project() == before);
        pane.document->history.redo();
        EXPECT_TRUE(pane.project() == after);
    }
}

// ---------------------------------------------------------------------------
// Edit functions

TEST(TimelineGestureFunctions, FadeShapeFromLevel) {
    // A level picks the shape whose value halfway along the fade is nearest. For 0.6 the distances
    // are 0.1 to Linear and about 0.107 to Equal power, so Linear wins. 0.3125 lies exactly
    // between Slow at 0.125 and Linear at 0.5, and the tie goes to Slow.
    struct Case {
        float v;
        FadeShape shape;
    };
    const Case cases[] = { { 0.3125f, FadeShape::Slow }, { 0.6f, FadeShape::Linear }, { 0.75f, FadeShape::EqualPower },
                           { 0.8f, FadeShape::Fast },    { 0.95f, FadeShape::Fast },  { 0.0f, FadeShape::Slow } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(fade_shape_from_level(c.v), c.shape);
    }
}

TEST(TimelineGestureFunctions, FadeCurvePointsRunEdgeToEdge) {
    // The width of 64 points in 32 steps gives 2 points per step, which floats hold exactly, so
    // the x values at both ends can be compared without a tolerance.
    const Rect r{ { 10, 20 }, { 74, 60 } };
    for (const FadeShape shape : { FadeShape::EqualPower, FadeShape::Linear, FadeShape::Fast, FadeShape::Slow,
                                   FadeShape::SCurve }) {
        SCOPED_TRACE(static_cast<int>(shape));
        for (const bool in : { true, false }) {
            const auto points = fade_curve_points(shape, in, r, 0, 32);
            // The last index is included, so 0 to 32 makes 33 points.
            ASSERT_EQ(points.size(), 33u);
            EXPECT_EQ(points.front().x, 10.0f);
            EXPECT_EQ(points.back().x, 74.0f);
            EXPECT_NEAR(points.front().y, in ? 60.0f : 20.0f, 1e-4f);
            EXPECT_NEAR(points.back().y, in ? 20.0f : 60.0f, 1e-4f);
            // A fade-in and a fade-out of one shape cross the middle at the same height, since one
            // mirrors the other. This is also the height at which the shape handle sits.
            EXPECT_NEAR(points[16].y, 60.0f - fade_midpoint(shape) * 40.0f, 1e-4f);
        }
    }
    // A first index beyond the last is an empty span and not an error.
    EXPECT_TRUE(fade_curve_points(FadeShape::Linear, true, r, 5, 4).empty());
}

// The change of the trimmed clip's end, taken from the two track lists, is added to the clips of
// the same track that began at or after its old end. Track 2 has a clip at 10000 as well and must
// not move.
TEST(TimelineGestureFunctions, RippleAfterTrimMovesLaterClipsOfTheTrack) {
    auto tracks_with = [](std::uint64_t trimmed_length) {
        Track a = track(1, "A");
        // The clips are not in order of their starts: 12 at 10000 comes before 13 at 2000. Which
        // clips follow has to be decided by their starts and not by their place in the list.
        a.clips = { audio(10, 0, trimmed_length), audio(11, 500, 100), audio(12, 10000, 100), audio(13, 2000, 100) };
        Track b = track(2, "B");
        b.clips = { audio(20, 10000, 100) };
        std::vector<Shared<Track>> out;
        out.emplace_back(std::move(a));
        out.emplace_back(std::move(b));
        return out;
    };
    // later_start is compared with clip 13 and early_start with clip 12. An end moved from 1500 to
    // 500 takes 1000 off both, so 2000 becomes 1000 and 10000 becomes 9000.
    struct Case {
        std::uint64_t after;
        std::uint64_t later_start;
        std::uint64_t early_start;
    };
    // The clip ends at 1500 at the press; clip 13 (at 2000) follows it, clip
    // 11 (at 500) began before its end and stays.
    const Case cases[] = { { 500, 1000, 9000 }, { 2500, 3000, 11000 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        const auto before = tracks_with(1500);
        auto now = tracks_with(c.after);
        ripple_after_trim(now, before, 10);
        EXPECT_EQ(now[0]->clips[1].start, 500u);
        EXPECT_EQ(now[0]->clips[2].start, c.early_start);
        EXPECT_EQ(now[0]->clips[3].start, c.later_start);
        EXPECT_EQ(now[1]->clips[0].start, 10000u);
        EXPECT_EQ(now[0]->clips[0].length, c.after);
    }
    // Shortened by more than a later clip's start: it stops at 0.
    Track a = track(1, "A");
    a.clips = { audio(10, 0, 3000), audio(11, 3000, 100) };
    std::vector<Shared<Track>> before;
    // Stores a copy of the track, so the two changes that follow only reach the list now.
    before.emplace_back(a);
    a.clips[0].length = 1000;
    a.clips[1].start = 1500; // moved meanwhile: 1500 - 2000 stops at 0
    std::vector<Shared<Track>> now;
    now.emplace_back(a);
    ripple_after_trim(now, before, 10);
    // Clip 11 counts as later because of its start in the old list, 3000, but it is shifted from
    // its present start, 1500. Starts are unsigned, so without the stop at 0 the result would wrap
    // round to a huge position.
    EXPECT_EQ(now[0]->clips[1].start, 0u);
    // A clip missing on either side moves nothing.
    ripple_after_trim(now, before, 99);
    EXPECT_EQ(now[0]->clips[1].start, 0u);
}

// The tracks come in the order in which the ids first name them, not in project order, and each
// appears once however many of its clips are listed. Ids that no track holds are passed over.
TEST(TimelineGestureFunctions, TracksOfClips) {
    Track a = track(1, "A");
    a.clips = { audio(10, 0, 10), audio(11, 20, 10), audio(12, 40, 10) };
    Track b = track(2, "B");
    b.clips = { audio(20, 0, 10) };
    std::vector<Shared<Track>> tracks;
    tracks.emplace_back(std::move(a));
    tracks.emplace_back(std::move(b));
    // 20 comes first and lies on track 2, then three clips of track 1 follow, which gives 2, 1; 99
    // adds nothing.
    const std::vector<std::uint64_t> ids{ 20, 10, 11, 12, 99 };
    EXPECT_EQ(tracks_of_clips(tracks, ids), (std::vector<std::uint64_t>{ 2, 1 }));
    EXPECT_TRUE(tracks_of_clips({}, ids).empty());
    const std::vector<std::uint64_t> unknown{ 98, 99 };
    EXPECT_TRUE(tracks_of_clips(tracks, unknown).empty());
}

// One path is returned per clip that has a file, in the order of the clips, so two clips with the
// same source give the same path twice. A source id missing from the project and a MIDI clip give
// none.
TEST(TimelineGestureFunctions, ClipMediaPathsSkipClipsWithoutAFile) {
    Project p = project_of({ track(1, "A") });
    p.sources[5] = Source{ .path = "Audio Files/b.wav", .channels = 2, .sample_rate = 48000, .frames = 48000 };
    Clip a = audio(10, 0, 1000);
    a.source = 5;
    Clip orphan = audio(11, 0, 1000);
    orphan.source = 99;
    Clip midi = audio(12, 0, 1000);
    midi.notes = Shared<NoteList>(NoteList{});
    Clip again = a;
    again.id = 13;
    const std::vector<Clip> clips{ a, orphan, midi, again };
    test::Rig rig;
    Document document = Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    EXPECT_EQ(clip_media_paths(document, clips), (std::vector<std::string>{ "Audio Files/b.wav", "Audio Files/b.wav" }));
    // Source paths are kept relative to the project. Without a document path they come back as
    // they are; once there is one, its folder is put in front.
    document.path = "/songs/first/song.kesto";
    EXPECT_EQ(clip_media_paths(document, clips),
              (std::vector<std::string>{ "/songs/first/Audio Files/b.wav", "/songs/first/Audio Files/b.wav" }));
}

// ---------------------------------------------------------------------------
// Fades and crossfades

constexpr std::uint64_t k_clip_start = 2 * k_bar; // x 720; clips 2 beats (120 points) long
// With the left edge of the rows at 240 this is 240 + 480 = 720. The fade tests below give their x
// positions relative to it.
constexpr float k_clip_x = k_left + k_clip_start / 400.0f;
constexpr float k_clip_bottom = k_top + k_row;

// The clip always starts at k_clip_start, so its corners lie at the same x on either track unless
// the length is changed.
Clip faded(std::uint64_t id, std::uint64_t fade_in, std::uint64_t fade_out, std::uint64_t length = 2 * k_beat) {
    Clip c = audio(id, k_clip_start, length);
    c.fade_in = fade_in;
    c.fade_out = fade_out;
    return c;
}

/** One clip on each of two tracks. */
Project fade_project(Clip first, Clip second) {
    Track a = track(1, "One");
    a.clips = { std::move(first) };
    Track b = track(2, "Two");
    b.clips = { std::move(second) };
    return project_of({ std::move(a), std::move(b) });
}

/** Two clips of the first track overlapping by 8960 samples (22.4 points,
    x 817.6 to 840); the right one has 20000 samples of material before its
    start. A marker sits at the overlap's end, in snapping reach. */
Project overlap_project() {
    Track a = track(1, "One");
    // The left clip ends at 240000 and the right one starts at 231040. The fades are as long as
    // the overlap, 8960 samples, so the pair forms a complete crossfade and not just two clips
    // that overlap.
    Clip left = audio(10, k_clip_start, 2 * k_beat);
    Clip right = audio(11, k_clip_start + 2 * k_beat - 8960, 2 * k_beat, 20000);
    left.fade_out = 8960;
    right.fade_in = 8960;
    a.clips = { left, right };
    Project p = project_of({ std::move(a), track(2, "Two") });
    p.markers.push_back({ 50, k_clip_start + 2 * k_beat, "Drop" });
    return p;
}
// The middle of the overlap, 11.2 points before the left clip's end: x 828.8.
constexpr float k_overlap_mid = k_clip_x + 120.0f - 11.2f;

// Looks only at the colour, so it finds a snap line at any position. The tests use it to show that
// none was drawn.
bool any_snap_line(const PaintRecording& shapes) {
    return std::any_of(shapes.begin(), shapes.end(),
                       [](const Shape& s) { return s.kind == Shape::Kind::Line && s.stroke.color == k_snap_line; });
}

// A growing fade-in takes room from the fade-out, but stops at the clip's length. The travel is
// 80000: clip 10 would reach 88000, stops at 48000 and loses its fade-out. Clip 20 is 96000 long
// and reaches 80000, which leaves room for its 12000.
TEST(TimelineFadeDrag, FadeInStopsAtTheClipLengthAndEmptiesTheFadeOut) {
    // The second clip is selected too and keeps its own values at the press.
    Project p = fade_project(faded(10, 8000, 12000), faded(20, 0, 12000, 4 * k_beat));
    // The marker sits on the clip's end, right where the fade-in stops. Fades do not snap, so no
    // snap line may appear even with snapping on.
    p.markers.push_back({ 50, k_clip_start + 2 * k_beat, "End" });
    Pane pane(std::move(p));
    pane.settings.snap = true;
    pane.view.selected_clips = { 10, 20 };
    const Vec2 corner{ k_clip_x + 2, y_in(0, 4) };
    const PaintRecording last = pane.drag(corner, { { corner.x + 10, corner.y }, { corner.x + 200, corner.y } });
    EXPECT_TRUE(has_text(last, "Fade in 1000 ms, Equal power")) << ::testing::PrintToString(texts(last));
    EXPECT_FALSE(any_snap_line(last));
    ASSERT_EQ(pane.steps(), 1u);
    EXPECT_EQ(pane.last_label(), "Fade");
    EXPECT_EQ(pane.clip(10)->fade_in, 2 * k_beat);
    EXPECT_EQ(pane.clip(10)->fade_out, 0u);
    EXPECT_EQ(pane.clip(20)->fade_in, 80000u);
    EXPECT_EQ(pane.clip(20)->fade_out, 12000u);
    // A fade drag changes only the fades; the corner lies close to the trim zone, and a trim would
    // show up here.
    EXPECT_EQ(pane.clip(10)->start, k_clip_start);
    EXPECT_EQ(pane.clip(10)->length, 2 * k_beat);
}

TEST(TimelineFadeDrag, LabelsNameTheLengthAndTheShapeOfTheDraggedSide) {
    struct Case {
        const char* label;
        bool fade_in;
        FadeShape shape;
        // Without a value the fade-out uses the shape of the fade-in, so the third case shows Slow
        // and the fourth, with its own shape, Fast.
        std::optional<FadeShape> out_shape;
        float travel; // points, away from the clip's edge
        std::uint64_t length;
    };
    // 1.2 points are 480 samples or 10 ms, and 30 points are 12000 samples or 250 ms.
    const Case cases[] = {
        { "Fade in 10 ms, Equal power", true, FadeShape::EqualPower, std::nullopt, 1.2f, 480 },
        { "Fade in 250 ms, Linear", true, FadeShape::Linear, FadeShape::Fast, 30.0f, 12000 },
        { "Fade out 10 ms, Slow", false, FadeShape::Slow, std::nullopt, 1.2f, 480 },
        { "Fade out 10 ms, Fast", false, FadeShape::Slow, FadeShape::Fast, 1.2f, 480 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Clip clip = faded(10, 0, 0);
        clip.fade_shape = c.shape;
        clip.fade_out_shape = c.out_shape;
        Pane pane(fade_project(clip, faded(20, 0, 0)));
        // A fade-out grows when the pointer goes left, away from the right edge, so its travel is
        // mirrored.
        const float sign = c.fade_in ? 1.0f : -1.0f;
        const Vec2 corner{ c.fade_in ? k_clip_x + 2 : k_clip_x + 118, y_in(0, 4) };
        const PaintRecording last =
            pane.drag(corner, { { corner.x + sign * 10, corner.y }, { corner.x + sign * c.travel, corner.y } });
        EXPECT_TRUE(has_text(last, c.label)) << ::testing::PrintToString(texts(last));
        EXPECT_EQ(c.fade_in ? pane.clip(10)->fade_in : pane.clip(10)->fade_out, c.length);
    }
}

// A fade-out gives way to the fade-in, unlike a fade-in, which pushes the fade-out back. Clip 20
// is already all fade-in, so it has no room and keeps its values, while clip 10 grows from 12000
// to 32000.
TEST(TimelineFadeDrag, AClipFadedInWholeGrowsNoFadeOut) {
    Pane pane(fade_project(faded(10, 8000, 12000), faded(20, 2 * k_beat, 0)));
    pane.view.selected_clips = { 10, 20 };
    const Vec2 corner{ k_clip_x + 118, y_in(0, 4) };
    pane.drag(corner, { { corner.x - 20, corner.y }, { corner.x - 50, corner.y } });
    EXPECT_EQ(pane.clip(10)->fade_out, 32000u);
    EXPECT_EQ(pane.clip(10)->fade_in, 8000u);
    EXPECT_EQ(pane.clip(20)->fade_in, 2 * k_beat);
    EXPECT_EQ(pane.clip(20)->fade_out, 0u);
    // Past the fade-in the fade-out stops where the fade-in begins.
    pane.drag(corner, { { corner.x - 20, corner.y }, { corner.x - 300, corner.y } });
    // The travel would add 120000 samples, but after the fade-in of 8000 only 40000 of the 48000
    // samples are left.
    EXPECT_EQ(pane.clip(10)->fade_out, 2 * k_beat - 8000);
}

// The pointer's height above the clip's bottom, divided by the row height, is the level that picks
// the shape; above the clip it stays at the top level. 22.5 points of 72 are 0.3125, the tie that
// goes to Slow.
TEST(TimelineFadeDrag, ShapeHandleHeightPicksTheNearestShape) {
    // 40-point fades on a 72-point row: the handles sit 0.70710677 of the
    // way up (Equal power), 20 points in from each end.
    struct Case {
        const char* what;
        bool fade_in;
        float y;
        FadeShape shape;
    };
    const Case cases[] = {
        { "top", true, k_top, FadeShape::Fast },
        { "above the clip", true, k_top - 30, FadeShape::Fast },
        { "middle", true, k_top + 36, FadeShape::Linear },
        { "bottom", true, k_clip_bottom, FadeShape::Slow },
        { "f = 0.3125, as far from Slow as from Linear", true, k_clip_bottom - 22.5f, FadeShape::Slow },
        { "fade-out top", false, k_top, FadeShape::Fast },
        { "fade-out middle", false, k_top + 36, FadeShape::Linear },
        { "fade-out bottom", false, k_clip_bottom, FadeShape::Slow },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pane pane(fade_project(faded(10, 16000, 16000), faded(20, 0, 0)));
        const Vec2 handle{ c.fade_in ? k_clip_x + 20 : k_clip_x + 100, k_clip_bottom - 0.70710677f * k_row };
        // The first move goes down by 10 points to start the drag, so the case that ends at the
        // top also shows that only the last height counts.
        const PaintRecording last = pane.drag(handle, { { handle.x, handle.y + 10 }, { handle.x, c.y } });
        const std::string name(fade_shape_name(c.shape));
        EXPECT_TRUE(has_text(last, name)) << ::testing::PrintToString(texts(last));
        ASSERT_EQ(pane.steps(), 1u);
        EXPECT_EQ(pane.last_label(), "Fade shape");
        const Clip& clip = *pane.clip(10);
        // Only the shape of the dragged side may change. A fade-in drag must leave the fade-out
        // without a shape of its own, and a fade-out drag must leave the fade-in at Equal power.
        EXPECT_EQ(clip.fade_shape, c.fade_in ? c.shape : FadeShape::EqualPower);
        EXPECT_EQ(clip.fade_out_shape, c.fade_in ? std::nullopt : std::optional<FadeShape>(c.shape));
        EXPECT_EQ(clip.fade_in, 16000u);
        EXPECT_EQ(clip.fade_out, 16000u);
    }
}

// Both clips give or take the travel, so the overlap changes by double: 10 points to the left are
// 4000 samples per side, and 8960 - 8000 = 960, which is 20 ms. With 12 points the result would be
// -640 and stops at 0.
TEST(TimelineFadeDrag, CrossfadeHandleChangesTheOverlapByTwiceTheTravel) {
    struct Case {
        float travel;
        std::uint64_t overlap;
        const char* label;
    };
    // The junction's centre stays at 235520.
    const Case cases[] = {
        { -10.0f, 960, "Crossfade 20 ms" },
        { -12.0f, 0, "Crossfade 0 ms" }, // more than half the overlap
        { 5.0f, 12960, "Crossfade 270 ms" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Pane pane(overlap_project());
        // The marker at the overlap's end is close enough to attract an edge, but a crossfade drag
        // must ignore it; otherwise the two sides would no longer change by the same amount.
        pane.settings.snap = true;
        const Vec2 top{ k_overlap_mid, y_in(0, 4) };
        const float first = c.travel < 0 ? -8.0f : 8.0f;
        const PaintRecording last = pane.drag(top, { { top.x + first, top.y }, { top.x + c.travel, top.y } });
        EXPECT_TRUE(has_text(last, c.label)) << ::testing::PrintToString(texts(last));
        EXPECT_FALSE(any_snap_line(last));
        ASSERT_EQ(pane.steps(), 1u);
        EXPECT_EQ(pane.last_label(), "Crossfade");
        const Clip& left = *pane.clip(10);
        const Clip& right = *pane.clip(11);
        // The end of the left clip takes the larger half of an odd overlap, so that the two parts
        // always add up to the whole. For 960 the left clip ends at 236000 and the right one
        // starts at 235040.
        EXPECT_EQ(left.end(), 235520 + (c.overlap - c.overlap / 2));
        EXPECT_EQ(right.start, 235520 - c.overlap / 2);
        EXPECT_EQ(left.fade_out, c.overlap);
        EXPECT_EQ(right.fade_in, c.overlap);
        // Dragging the handle belongs to the pair of clips and must not select either of them.
        EXPECT_TRUE(pane.view.selected_clips.empty());
    }
}

// The fade gestures get the same check as the moves and trims: one step per drag, and undo and
// redo that restore equal projects.
TEST(TimelineFadeDrag, EachStepUndoesAndRedoesExactly) {
    struct Case {
        const char* label;
        Vec2 from;
        Vec2 to;
    };
    const float band = y_in(0, 4);
    // The second case starts 90 points into the clip, just left of the overlap, which begins at
    // 97.6. Further right the press would take the crossfade and not the fade-out.
    const Case cases[] = {
        { "Fade", { k_clip_x + 2, band }, { k_clip_x + 40, band } },
        { "Fade", { k_clip_x + 90, band }, { k_clip_x + 50, band } },
        { "Fade shape", { k_clip_x + 20, k_clip_bottom - 0.70710677f * k_row }, { k_clip_x + 20, k_top } },
        { "Crossfade", { k_overlap_mid, band }, { k_overlap_mid - 9, band } },
        { "Move crossfade", { k_overlap_mid, y_in(0, 50) }, { k_overlap_mid + 10, y_in(0, 50) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Project p = overlap_project();
        // A fade-in of 16000 samples is 40 points long, which puts its shape handle 20 points in,
        // where the third case presses.
        track_make_mut(p.tracks[0]).clips[0].fade_in = 16000;
        Pane pane(std::move(p));
        const Project before = pane.project();
        const Vec2 mid{ (c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2 };
        const PaintRecording last = pane.drag(c.from, { mid, c.to });
        if (std::string_view(c.label) == "Move crossfade") {
            const auto shown = texts(last);
            // Moving a crossfade paints no length label. The search leaves out the first letter so
            // that it finds the word with a capital or a small c.
            EXPECT_TRUE(std::none_of(shown.begin(), shown.end(),
                                     [](const std::string& t) { return t.find("rossfade") != std::string::npos; }))
                << ::testing::PrintToString(shown);
        }
        ASSERT_EQ(pane.steps(), 1u);
        EXPECT_EQ(pane.last_label(), c.label);
        const Project after = pane.project();
        EXPECT_FALSE(after == before);
        pane.document->history.undo();
        EXPECT_TRUE(pane.project() == before);
        pane.document->history.redo();
        EXPECT_TRUE(pane.project() == after);
    }
}

// An Alt-click on a fade corner goes to the next shape and wraps round after the last, so five
// clicks come back to Equal power. Each click is a step of its own and leaves the fade length
// alone.
TEST(TimelineFadeClicks, AltClicksStepTheShapeRoundToTheFirst) {
    Clip clip = faded(10, 8000, 8000);
    clip.fade_shape = FadeShape::EqualPower;
    Pane pane(fade_project(clip, faded(20, 0, 0)));
    const Project before = pane.project();
    const Vec2 corner{ k_clip_x + 2, y_in(0, 4) };
    const FadeShape order[] = { FadeShape::Linear, FadeShape::Fast, FadeShape::Slow, FadeShape::SCurve,
                                FadeShape::EqualPower };
    for (std::size_t i = 0; i < std::size(order); ++i) {
        SCOPED_TRACE(i);
        pane.click(corner, keys(false, true));
        EXPECT_EQ(pane.clip(10)->fade_shape, order[i]);
        // The fade-out has no shape of its own and follows the fade-in; stepping the fade-in must
        // not give it one.
        EXPECT_EQ(pane.clip(10)->fade_out_shape, std::nullopt);
        EXPECT_EQ(pane.steps(), i + 1);
        EXPECT_EQ(pane.last_label(), "Fade");
    }
    EXPECT_EQ(pane.clip(10)->fade_in, 8000u);

    // The fade-out side starts from the fade-in's shape when it has none.
    pane.click({ k_clip_x + 118, y_in(0, 4) }, keys(false, true));
    // The step starts from the inherited Equal power and goes to Linear. The result is stored on
    // the fade-out only, and undo takes it back to having no shape rather than to Equal power.
    EXPECT_EQ(pane.clip(10)->fade_out_shape, FadeShape::Linear);
    EXPECT_EQ(pane.clip(10)->fade_shape, FadeShape::EqualPower);
    ASSERT_EQ(pane.steps(), 6u);
    pane.document->history.undo();
    EXPECT_EQ(pane.clip(10)->fade_out_shape, std::nullopt);
    for (int i = 0; i < 5; ++i)
        pane.document->history.undo();
    EXPECT_TRUE(pane.project() == before);
}

// A double-click on a corner or on a shape handle sets the fade of that side to 0 for the clicked
// clip and the clips selected with it, in one step. The fade of the other side stays.
TEST(TimelineFadeClicks, DoubleClickEmptiesTheFadeOfTheClickedSide) {
    struct Case {
        const char* what;
        Vec2 at;
        std::uint64_t fade_in;
        std::uint64_t fade_out;
    };
    const Case cases[] = {
        { "fade-in corner", { k_clip_x + 2, y_in(0, 4) }, 0, 16000 },
        { "fade-out corner", { k_clip_x + 118, y_in(0, 4) }, 16000, 0 },
        { "fade-in shape handle", { k_clip_x + 20, k_clip_bottom - 0.70710677f * k_row }, 0, 16000 },
        { "fade-out shape handle", { k_clip_x + 100, k_clip_bottom - 0.70710677f * k_row }, 16000, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pane pane(fade_project(faded(10, 16000, 16000), faded(20, 16000, 16000)));
        pane.view.selected_clips = { 10, 20 };
        const Project before = pane.project();
        pane.click(c.at);
        EXPECT_EQ(pane.steps(), 0u);
        pane.view.selected_clips = { 10, 20 }; // the first click selected the clip alone
        pane.click(c.at);
        ASSERT_EQ(pane.steps(), 1u);
        EXPECT_EQ(pane.last_label(), "Fade");
        for (const std::uint64_t id : { 10u, 20u }) {
            EXPECT_EQ(pane.clip(id)->fade_in, c.fade_in);
            EXPECT_EQ(pane.clip(id)->fade_out, c.fade_out);
        }
        pane.document->history.undo();
        EXPECT_TRUE(pane.project() == before);
    }
    // A clip that is not selected is changed alone.
    Pane pane(fade_project(faded(10, 16000, 16000), faded(20, 16000, 16000)));
    // The clicked clip decides: the selection takes part only when that clip belongs to it, so
    // clip 20 keeps its fade although it was selected.
    pane.view.selected_clips = { 20 };
    pane.click({ k_clip_x + 2, y_in(0, 4) });
    pane.click({ k_clip_x + 2, y_in(0, 4) });
    EXPECT_EQ(pane.clip(10)->fade_in, 0u);
    EXPECT_EQ(pane.clip(20)->fade_in, 16000u);
}

// Removing the crossfade makes the clips meet at the overlap's centre, (231040 + 240000) / 2 =
// 235520, and sets the two fades to 0. No gap is left and neither clip covers the other.
TEST(TimelineFadeClicks, DoubleClickOnAnOverlapRemovesTheCrossfade) {
    Pane pane(overlap_project());
    const Project before = pane.project();
    const Vec2 top{ k_overlap_mid, y_in(0, 4) };
    pane.click(top, keys(false, true)); // Alt does nothing here
    EXPECT_EQ(pane.steps(), 0u);
    pane.click(top);
    pane.click(top);
    ASSERT_EQ(pane.steps(), 1u);
    EXPECT_EQ(pane.last_label(), "Crossfade");
    EXPECT_EQ(pane.clip(10)->end(), 235520u);
    EXPECT_EQ(pane.clip(11)->start, 235520u);
    EXPECT_EQ(pane.clip(10)->fade_out, 0u);
    EXPECT_EQ(pane.clip(11)->fade_in, 0u);
    pane.document->history.undo();
    EXPECT_TRUE(pane.project() == before);

    // Clips that only touch have no crossfade to remove: nothing is recorded.
    Track t = track(1, "One");
    // The left clip ends at 240000, exactly where the right one starts, so the overlap is 0
    // samples long.
    t.clips = { audio(10, k_clip_start, 2 * k_beat), audio(11, k_clip_start + 2 * k_beat, 2 * k_beat) };
    Pane touching(project_of({ std::move(t) }));
    const Vec2 junction{ k_clip_x + 120, y_in(0, 4) };
    touching.click(junction);
    touching.click(junction);
    EXPECT_EQ(touching.steps(), 0u);
}

/** The shapes of a fade picture centred on `at`, when painted. */
struct PictureShapes {
    // These point into the recording that was searched, so that recording has to outlive the
    // result. A pointer stays null when its shape was not painted.
    const Shape* box = nullptr;
    const Shape* outline = nullptr;
    const Shape* curve = nullptr;
};

PictureShapes picture_at(const PaintRecording& shapes, Vec2 at) {
    PictureShapes out;
    // The box is 22 by 18 points around the pointer, and the curve runs in the 14 by 12 points
    // that remain inside its margins.
    const Rect box{ { at.x - 11, at.y - 9 }, { at.x + 11, at.y + 9 } };
    const Rect inside{ { box.min.x + 4, box.min.y + 3 }, { box.max.x - 4, box.max.y - 3 } };
    for (const Shape& s : shapes) {
        if (s.kind == Shape::Kind::Rect && s.rect == box && s.rounding == 3.0f) {
            // The picture paints the same rectangle twice, once filled and once as a frame, and
            // only the fill tells the two apart.
            if (s.fill != editors::transparent)
                out.box = &s;
            else
                out.outline = &s;
        }
        // A curve is recognised by where it begins and ends: its first and last points must lie
        // exactly on the left and right sides of the inner area.
        if (s.kind == Shape::Kind::Path && !s.points.empty() && s.points.front().x == inside.min.x &&
            s.points.back().x == inside.max.x)
            out.curve = &s;
    }
    return out;
}

// Over a fade corner the pointer is hidden and a small curve of that side's shape takes its place,
// so the two sides are given different shapes here.
TEST(TimelineFadePicture, HoverOverAFadeHandleShowsItsCurveInsteadOfThePointer) {
    // The colours checked below are those of the dark palette. The theme is set outside the pane,
    // so it is fixed before the pane paints.
    editors::set_theme(editors::dark_palette());
    Clip clip = faded(10, 8000, 8000);
    clip.fade_shape = FadeShape::Linear;
    clip.fade_out_shape = FadeShape::Slow;
    Pane pane(fade_project(clip, faded(20, 0, 0)));
    struct Case {
        const char* what;
        Vec2 at;
        bool rising;
        float middle_y; // the curve halfway along
    };
    // Linear passes the centre of the box, so its middle is the pointer's y. Slow is at 0.125
    // halfway along, which is 1.5 points above the bottom of a 12-point area.
    const Case cases[] = {
        { "fade-in", { k_clip_x + 3, y_in(0, 5) }, true, y_in(0, 5) },
        { "fade-out", { k_clip_x + 117, y_in(0, 5) }, false, y_in(0, 5) + 6 - 0.125f * 12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PaintRecording shapes = pane.hover_record(c.at);
        EXPECT_EQ(pane.harness.ui().cursor(), CursorIcon::None);
        const PictureShapes picture = picture_at(shapes, c.at);
        ASSERT_NE(picture.box, nullptr);
        ASSERT_NE(picture.outline, nullptr);
        ASSERT_NE(picture.curve, nullptr);
        EXPECT_EQ(picture.box->fill, (Rgba{ 40, 43, 50, 235 }));
        EXPECT_EQ(picture.outline->stroke, (editors::Stroke{ 1.0f, Rgba{ 155, 158, 163, 179 } }));
        EXPECT_EQ(picture.curve->stroke.color, (Rgba{ 222, 226, 233, 255 }));
        const float top = c.at.y - 6;
        const float bottom = c.at.y + 6;
        // y grows downward, so a rising fade starts at the bottom with the larger y and ends at
        // the top.
        EXPECT_FLOAT_EQ(picture.curve->points.front().y, c.rising ? bottom : top);
        EXPECT_FLOAT_EQ(picture.curve->points.back().y, c.rising ? top : bottom);
        EXPECT_FLOAT_EQ(picture.curve->points[12].y, c.middle_y);
    }

    // Near an edge of the time range the range's cursor shows instead.
    pane.view.range = TimeRange{ { 1 }, k_clip_start, k_clip_start + k_bar };
    const Vec2 near_edge{ k_clip_x + 3, y_in(0, 5) };
    const PaintRecording shapes = pane.hover_record(near_edge);
    EXPECT_EQ(pane.harness.ui().cursor(), CursorIcon::ResizeHorizontal);
    EXPECT_EQ(picture_at(shapes, near_edge).box, nullptr);
}

// The kind of gesture is settled at the press. The pointer leaves the top band on the way, yet the
// drag goes on changing the fade, and the picture follows the pointer to its last position.
TEST(TimelineFadePicture, FollowsTheDraggedFade) {
    editors::set_theme(editors::dark_palette());
    Pane pane(fade_project(faded(10, 8000, 8000), faded(20, 0, 0)));
    const Vec2 corner{ k_clip_x + 2, y_in(0, 4) };
    const Vec2 to{ corner.x + 30, corner.y + 40 }; // far below the top band
    const PaintRecording last = pane.drag(corner, { { corner.x + 10, corner.y }, to });
    const PictureShapes picture = picture_at(last, to);
    ASSERT_NE(picture.box, nullptr);
    ASSERT_NE(picture.curve, nullptr);
    // Only the horizontal travel counts: 30 points are 12000 samples on top of the 8000 at the
    // press.
    EXPECT_EQ(pane.clip(10)->fade_in, 20000u);
}

} // namespace
} // namespace orvella::ui
