/*
 * Draws the column of track headers over a real document and checks both what is painted and what
 * input does to the project. The Column fixture owns the document, its view and the harness. A
 * frame lays out the rows, copies the project and calls the header code, and queued clicks, keys
 * and text take effect in the frames that follow. Tests aim at positions worked out from the
 * layout: a track row is 72 px by default, its take lanes of 36 px come next and its automation
 * lanes of 84 px after those. Many of them also tell apart two kinds of change: edits that add an
 * undo step, and view-like ones (arming, folding, heights, hiding a lane) that just raise the
 * change counter.
 */
#include "orvella/ui/timeline/headers/track_headers.hpp"

#include "support/document_fixture.hpp"
#include "tracks/track_inputs.hpp"

#include "orvella/editors_testing/harness.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/document/render_jobs.hpp"
#include "orvella/ui/timeline/automation_values.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Modifiers;
using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;

// The column runs 300 px wide from the top-left corner; its right edge R is
// 300, so the switch boxes are centred on x = 223, 247 and 271.
constexpr Rect k_column{ { 0, 0 }, { 300, 700 } };
// Matches the right edge of k_column. Positions of controls are written as offsets from it, such
// as k_r - 77 = 223 for the first switch box.
constexpr float k_r = 300.0f;

// Leaves the height at its default, which is laid out as 72 px; the row positions in the tests (0,
// 72, 144, ...) rest on that.
Track track_of(std::uint64_t id, std::string name, TrackKind kind = TrackKind::Audio) {
    Track t;
    t.id = id;
    t.name = std::move(name);
    t.kind = kind;
    t.color = { 200, 100, 50 };
    return t;
}

Project project_of(std::vector<Track> tracks) {
    Project p = Project::create("Headers", 48000);
    for (Track& t : tracks)
        p.tracks.emplace_back(std::move(t));
    // Lies above the ids the tests hand out themselves (tracks from 1, take clips from 100, the
    // source and clip 500 and 501), so an object made by an edit cannot get an id already in use.
    p.next_id = 1000;
    return p;
}

// One header column with all it needs to run. Tests change the document or the view directly,
// queue input on the harness, and call frame(), run() or record() to let the header code see it.
struct Column {
    // Members are built in this order and destroyed in reverse. The document takes its environment
    // from the rig and the view is made from the document, so the rig has to come first and
    // outlive both.
    test::Rig rig;
    std::shared_ptr<Document> doc;
    TimelineView view;
    Harness harness{ { 400, 700 } };
    /** Set to keep the rows of a test as it laid them out. */
    bool fixed_rows = false;

    explicit Column(Project project)
        : doc(std::make_shared<Document>(Document::create(std::move(project), std::nullopt, AppFolders{}, false,
                                                          rig.env()))),
          view(TimelineView::create(doc)) {}

    /** Rows of the given heights, one per track in list order, depth 0. */
    void rows_of(std::vector<float> heights) {
        // Stops body() from laying out the rows again, which would replace the ones set here.
        fixed_rows = true;
        view.rows.clear();
        view.row_tops.clear();
        view.row_heights.clear();
        // Tops are the running sum of the heights: 52, 51.9 and 50 give tops of 0, 52 and 103.9
        // and a content height of 153.9.
        float top = 0.0f;
        for (std::size_t i = 0; i < heights.size(); ++i) {
            view.rows.push_back({ i, 0 });
            view.row_tops.push_back(top);
            view.row_heights.push_back(heights[i]);
            top += heights[i];
        }
        view.content_height = top;
    }
    // The one path by which the tests draw the column. Rows are laid out at the start of a frame,
    // so a change made during a frame, such as folding a bus, moves the rows in the next one.
    void body(editors::Ui& ui) {
        if (!fixed_rows)
            lay_out_rows(view, doc->project());
        // The header code gets the document to change and this copy to read. An edit in the middle
        // of the frame therefore doesn't alter the tracks still being drawn.
        const Project copy = doc->project();
        track_headers_ui(view, ui, k_column, *doc, copy);
    }
    void frame() {
        harness.frame([&](editors::Ui& ui) { body(ui); });
    }
    PaintRecording record() {
        return harness.record([&](editors::Ui& ui) { body(ui); });
    }
    // Use this after queueing input: it draws frames until nothing is left to do, while frame()
    // draws exactly one.
    void run() { harness.frames_until_idle([&](editors::Ui& ui) { body(ui); }); }
    /** The pointer rests on `pos` for a frame first, as a hand's would, so
        the controls over a row have taken the hover from it. */
    Harness& at(Vec2 pos) {
        harness.move_to(pos).next_frame();
        return harness;
    }
    /** Half a second without input, so the next click starts a new count. */
    void pause() {
        harness.time_step(0.5f);
        frame();
        // Back to 60 frames per second, or later frames would each count as half a second and
        // split the clicks of a double-click.
        harness.time_step(1.0f / 60.0f);
    }
    /** Holds the command modifier (or lets it go) from the next frame on. */
    void ctrl(bool down) {
        Modifiers m;
        m.ctrl = down;
        // Both flags are set, so code that asks for Ctrl and code that asks for the platform's
        // command key see the same thing.
        m.command = down;
        InputEvent e;
        e.kind = InputEvent::Kind::Modifiers;
        e.modifiers = m;
        harness.ui().push_event(e);
    }
    void key(editors::Key k) {
        // Queues the press and then the release, so the key isn't left held for the steps that
        // follow.
        for (const bool down : { true, false }) {
            InputEvent e;
            e.kind = InputEvent::Kind::Key;
            e.key = k;
            e.pressed = down;
            harness.ui().push_event(e);
        }
    }
    void type(std::string text) {
        InputEvent e;
        e.kind = InputEvent::Kind::Text;
        e.text = std::move(text);
        harness.ui().push_event(e);
    }
    // Looks the track up in the current project on each call. The id must exist, since the result
    // is dereferenced at once.
    const Track& track(std::uint64_t id) const { return *doc->project().track(id); }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
    // Needs at least one step: back() on an empty stack is undefined, so tests that expect the
    // first step assert steps() before they ask for the label.
    std::string last_label() const { return doc->history.undo_stack.back().label; }
};

using editors::testing::text_shape;

// Finds the first text in paint order that begins with `start`, which is how a shortened name can
// be found. The pointer leads into `rec` and is valid as long as that recording; it is null when
// nothing matches.
const Shape* text_starting(const PaintRecording& rec, std::string_view start) {
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text.starts_with(start))
            return &s;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Geometry

TEST(TrackHeaderGeometry, LinesIndentFoldAndBoxes) {
    struct Case {
        float height;
        std::uint64_t depth;
        bool fold;
        float line1;               // from the row's top
        std::optional<float> line2; // from the row's top
        float icon_left;
        float name_x;
    };
    const Case cases[] = {
        { 52.0f, 0, false, 16.0f, 40.0f, 11.0f, 36.0f },
        { 51.9f, 0, false, 25.95f, std::nullopt, 11.0f, 36.0f },
        { 72.0f, 0, false, 24.0f, 48.0f, 11.0f, 36.0f },
        { 90.0f, 0, false, 24.0f, 48.0f, 11.0f, 36.0f }, // the extra offset stops at 8
        { 60.0f, 0, false, 18.0f, 42.0f, 11.0f, 36.0f },
        { 40.0f, 2, false, 20.0f, std::nullopt, 35.0f, 60.0f }, // depth 2: 24 px further
        { 72.0f, 0, true, 24.0f, 48.0f, 27.0f, 52.0f },          // a bus holding tracks: 16 px more
        { 72.0f, 1, true, 24.0f, 48.0f, 39.0f, 64.0f },
    };
    // Not zero, so a coordinate computed without the row's top would show up.
    const float top = 100.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.height << " px, depth " << c.depth << (c.fold ? ", fold" : ""));
        const HeaderRowGeometry g = header_row_geometry(0.0f, k_r, top, c.height, c.depth, c.fold);
        EXPECT_FLOAT_EQ(g.line1_y - top, c.line1);
        // Compares presence first, so the optional is dereferenced just when both sides have a
        // value.
        ASSERT_EQ(g.line2_y.has_value(), c.line2.has_value());
        if (c.line2) {
            EXPECT_FLOAT_EQ(*g.line2_y - top, *c.line2);
        }
        EXPECT_EQ(g.icon_box.min.x, c.icon_left);
        EXPECT_EQ(g.icon_box.width(), 18.0f);
        EXPECT_EQ(g.name_x, c.name_x);
        EXPECT_EQ(g.fold_box.has_value(), c.fold);
        EXPECT_EQ(g.box_x, (std::array<float, 3>{ 223.0f, 247.0f, 271.0f }));
        // The meter is 7 px wide, from 10 to 3 px before the right edge, and keeps 4 px from the
        // row's top and bottom.
        EXPECT_EQ(g.meter, (Rect{ { 290, top + 4 }, { 297, top + c.height - 4 } }));
        // The strip for changing the height reaches from 3 px above the row's bottom to 2 px below
        // it, so it covers the first 2 px of the row underneath.
        EXPECT_EQ(g.height_edge, (Rect{ { 0, top + c.height - 3 }, { k_r, top + c.height + 2 } }));
    }
}

TEST(TrackHeaderColumn, SecondLineOnlyFromFiftyTwoPixels) {
    Column c(project_of({ track_of(1, "Tall"), track_of(2, "Short"), track_of(3, "Fifty") }));
    // The middle height lies just under the limit of 52, so the comparison is tested on both
    // sides.
    c.rows_of({ 52.0f, 51.9f, 50.0f });
    const PaintRecording rec = c.record();
    // Only the 52 px row has its input label, "+" and "A".
    std::vector<float> inputs;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text == "In 1 ▾")
            inputs.push_back(s.rect.center().y);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_NEAR(inputs[0], 40.0f, 1.0f);
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(), [](const Shape& s) { return s.text == "+"; }), 1);
    // Every row keeps M, S and its record dot; line 1 of the short rows is centred.
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(), [](const Shape& s) { return s.text == "M"; }), 3);
    const Shape* shorter = text_shape(rec, "Short");
    ASSERT_NE(shorter, nullptr);
    // The second row starts at 52 and is 51.9 px high, so its single line is centred at 52 + 25.95
    // = 77.95.
    EXPECT_NEAR(shorter->rect.center().y, 52.0f + 51.9f / 2.0f, 0.5f);
}

TEST(TrackHeaderColumn, IconsMoveWithDepthAndFoldButtons) {
    // Top: a bus holding a bus that holds a track, an empty bus, a plain track.
    Project p = project_of({ track_of(1, "Outer", TrackKind::Bus), track_of(2, "Inner", TrackKind::Bus),
                             track_of(3, "Deep"), track_of(4, "Empty", TrackKind::Bus), track_of(5, "Plain") });
    // The index counts from 0 and the parent is an id: tracks[1] is track 2, "Inner", which goes
    // into track 1, and "Deep" then goes into track 2.
    p.tracks[1].make_mut().parent = 1;
    p.tracks[2].make_mut().parent = 2;
    Column c(std::move(p));
    const PaintRecording rec = c.record();
    // Finds the icon that belongs to a name by looking for an icon glyph on the same line, within
    // 1 px of height. Icon characters from U+E000 to U+EFFF take three bytes in UTF-8 and begin
    // with 0xEE, which is what tells them from the other texts. Returns -1 when the name or its
    // icon is not there.
    const auto icon_centre = [&](std::string_view name) {
        const Shape* label = text_shape(rec, name);
        EXPECT_NE(label, nullptr) << name;
        if (label == nullptr)
            return -1.0f;
        // The icon is one private-use character of the icon font.
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Text && s.text.size() == 3 && s.text[0] == '\xEE' &&
                std::abs(s.rect.center().y - label->rect.center().y) < 1.0f)
                return s.rect.center().x;
        return -1.0f;
    };
    // An icon at depth 0 starts at 11 and is 18 px wide, so its centre is 11 + 9 = 20. Each depth
    // adds 12 px and a fold button 16 px: "Inner" has both and lands on 48.
    EXPECT_FLOAT_EQ(icon_centre("Plain"), 20.0f);
    EXPECT_FLOAT_EQ(icon_centre("Empty"), 20.0f);       // no fold button without tracks
    EXPECT_FLOAT_EQ(icon_centre("Outer"), 20.0f + 16);  // its fold button first
    EXPECT_FLOAT_EQ(icon_centre("Inner"), 32.0f + 16);  // depth 1, and a fold button
    EXPECT_FLOAT_EQ(icon_centre("Deep"), 20.0f + 24);   // depth 2
}

TEST(TrackHeaderColumn, LongNamesEndInAnEllipsisInsideTheirArea) {
    const std::string long_name = "A very long track name that never fits in a header of this width";
    Column c(project_of({ track_of(1, long_name), track_of(2, "Bass") }));
    c.rows_of({ 72.0f, 72.0f });
    const PaintRecording rec = c.record();
    const Shape* cut = text_starting(rec, "A very");
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->text.ends_with("…"));
    EXPECT_LT(cut->text.size(), long_name.size());
    EXPECT_EQ(cut->rect.min.x, 36.0f);
    // The name may reach to x = 204, which leaves the last 96 px of the header to the switches and
    // the meter.
    EXPECT_LE(cut->rect.max.x, k_r - 96.0f);
    EXPECT_EQ(cut->font, editors::semibold_font(12.5f));
    ASSERT_NE(text_shape(rec, "Bass"), nullptr);

    // The cut keeps whole characters, and a width under 20 still gets 20 px.
    const auto& fonts = *editors::testing::interface_fonts();
    const std::string accented = fit_name(fonts.table, "ééééééééééééééééééééé", 60.0f, editors::semibold_font(12.5f));
    EXPECT_TRUE(accented.ends_with("…"));
    // An é takes two bytes in UTF-8. An odd number of bytes before the ellipsis would mean that
    // the cut went through the middle of a character.
    EXPECT_EQ((accented.size() - std::string_view("…").size()) % 2, 0u);
    EXPECT_EQ(fit_name(fonts.table, "Bass", 200.0f, editors::semibold_font(12.5f)), "Bass");
}

TEST(TrackHeaderColumn, GroupBadgeDimmedWhenOffAndLetterOrG) {
    Project p = project_of({ track_of(1, "Kick"), track_of(2, "Snare"), track_of(3, "Vox") });
    // Three groups with one track each: a named one that is on, one that is off and has no name,
    // and one whose name begins with a two-byte character.
    p.groups.push_back(TrackGroup{ "drums", { 10, 200, 90 }, { 1 }, true });
    p.groups.push_back(TrackGroup{ "", { 10, 200, 90 }, { 2 }, false });
    p.groups.push_back(TrackGroup{ "Ünter", { 250, 250, 250 }, { 3 }, true });
    Column c(std::move(p));
    c.rows_of({ 72.0f, 72.0f, 72.0f });
    const PaintRecording rec = c.record();
    struct Case {
        const char* name;
        const char* letter;
        Rgba fill;
    };
    // The letter is the first character of the group's name with its case kept, not the first
    // byte, or "Ünter" would give half a character. Without a name it is "G".
    const Case cases[] = {
        { "Kick", "d", Rgba::rgb(10, 200, 90) },
        { "Snare", "G", { 4, 80, 36, 102 } }, // 40 % of the group colour, premultiplied
        { "Vox", "Ü", Rgba::rgb(250, 250, 250) },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Shape* name = text_shape(rec, k.name);
        ASSERT_NE(name, nullptr);
        // The badge is found by its size, 14 × 13, and by sharing the line of the track's name,
        // since its colour is one of the things under test.
        const auto badge = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Rect && s.rect.width() == 14.0f && s.rect.height() == 13.0f &&
                   std::abs(s.rect.center().y - name->rect.center().y) < 1.0f;
        });
        ASSERT_NE(badge, rec.end());
        // The badge follows the name: 6 px of space and half its width of 14 put the centre 13 px
        // after the text's end.
        EXPECT_FLOAT_EQ(badge->rect.center().x, name->rect.max.x + 13.0f);
        EXPECT_EQ(badge->fill, k.fill);
        EXPECT_EQ(badge->rounding, 3.0f);
        const Shape* letter = text_shape(rec, k.letter);
        ASSERT_NE(letter, nullptr);
        EXPECT_EQ(letter->fill, editors::black);
    }
}

TEST(TrackHeaderColumn, RowsOutsideTheColumnAndBrokenRowsAreSkipped) {
    Column c(project_of({ track_of(1, "One"), track_of(2, "Two"), track_of(3, "Three") }));
    c.rows_of({ 72.0f, 72.0f, 72.0f });
    // Added after rows_of(), so this row has no entry among the tops and heights either; drawing
    // has to pass over it without reading them.
    c.view.rows.push_back({ 99, 0 }); // no such track
    c.view.scroll_y = 100.0f;          // the first row lies wholly above
    const PaintRecording rec = c.record();
    EXPECT_EQ(text_shape(rec, "One"), nullptr);
    EXPECT_NE(text_shape(rec, "Two"), nullptr);
    EXPECT_NE(text_shape(rec, "Three"), nullptr);
    // The second row's top is cut: its line-1 box (y1 - 9 = -13) would be, so no M for it.
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(), [](const Shape& s) { return s.text == "M"; }), 1);
}

// ---------------------------------------------------------------------------
// Switches

constexpr Vec2 m_at(float row_top) { return { 223.0f, row_top + 24.0f }; }
constexpr Vec2 third_at(float row_top) { return { 271.0f, row_top + 24.0f }; }

// A click on Mute spreads to the tracks of a group that links mute and makes one step for all of
// them. With Ctrl held the link is passed over for that click, and the group itself stays on.
TEST(TrackHeaderSwitches, MuteFollowsGroupLinksAndCtrlMutesOnlyOne) {
    Project p = project_of({ track_of(1, "Kick"), track_of(2, "Snare"), track_of(3, "Vox") });
    TrackGroup drums{ "Drums", { 1, 2, 3 }, { 1, 2 }, true };
    // The link is set for mute explicitly; being in the same enabled group is set apart from what
    // the group shares.
    drums.mute = true;
    p.groups.push_back(drums);
    Column c(std::move(p));
    c.frame();
    const std::size_t before = c.steps();
    c.at(m_at(0)).click(m_at(0));
    c.run();
    EXPECT_TRUE(c.track(1).mute);
    EXPECT_TRUE(c.track(2).mute);
    EXPECT_FALSE(c.track(3).mute);
    ASSERT_EQ(c.steps(), before + 1);
    EXPECT_EQ(c.last_label(), "Mute");
    EXPECT_TRUE(c.doc->selected_tracks.empty()); // the switch took the click, not the row

    // Unmute with Ctrl: only the clicked track, and groups stay on.
    c.ctrl(true);
    c.at(m_at(72)).click(m_at(72));
    c.run();
    // Let go and drawn for a frame, so the key doesn't stay held for what follows.
    c.ctrl(false);
    c.frame();
    EXPECT_TRUE(c.track(1).mute);
    EXPECT_FALSE(c.track(2).mute);
    EXPECT_FALSE(c.doc->project().groups_off);
    EXPECT_EQ(c.steps(), before + 2);

    // Undo gives the snare its mute back.
    c.doc->history.undo();
    EXPECT_TRUE(c.track(2).mute);
}

// Arming changes the project without an undo step, yet the document counts as changed and unsaved.
// The snapshots on the undo stack share tracks with the live project, so the arming has to write
// to a copy of its own.
TEST(TrackHeaderSwitches, ArmingRaisesTheCounterWithoutAStepOrTouchingSnapshots) {
    Column c(project_of({ track_of(1, "Vox"), track_of(2, "Gtr") }));
    c.frame();
    c.at(m_at(72)).click(m_at(72)); // a step first, so a snapshot shares the boxes
    c.run();
    const std::size_t steps = c.steps();
    const std::uint64_t counter = c.doc->history.change_count;
    c.at(third_at(0)).click(third_at(0));
    c.run();
    EXPECT_TRUE(c.track(1).armed);
    EXPECT_EQ(c.steps(), steps);
    EXPECT_EQ(c.doc->history.change_count, counter + 1);
    EXPECT_TRUE(c.doc->unsaved());
    // The snapshot was taken before the arming. A write into the shared track would have armed it
    // there too, and an undo would then no longer return to the earlier state.
    EXPECT_FALSE(c.doc->history.undo_stack.back().snapshot.track(1)->armed);
}

// Draws one track of each sort and checks which controls its second line and third switch have. An
// instrument as first effect turns the input label into "MIDI" and removes the monitor button,
// while a VCA has neither a meter nor a third switch.
TEST(TrackHeaderSwitches, KindsShowTheirOwnControlsAndLabels) {
    Track synth = track_of(1, "Lead");
    synth.inserts.push_back(Insert{});
    synth.inserts.back().effect = "synth";
    Track fx = track_of(2, "Guitar");
    fx.inserts.push_back(Insert{});
    fx.inserts.back().effect = "eq";
    fx.stereo = true;
    Track mono = track_of(3, "Mic");
    // Inputs are counted from 0 and shown from 1, so 3 reads "In 4", and a stereo track at input 0
    // reads "In 1-2".
    mono.input = 3;
    Track bus = track_of(4, "Drums", TrackKind::Bus);
    Track vca = track_of(5, "Group", TrackKind::Vca);
    Track frozen = track_of(6, "Pad");
    frozen.frozen = Frozen{ 1, 0 };
    Column c(project_of({ synth, fx, mono, bus, vca, frozen }));
    c.rows_of({ 72, 72, 72, 72, 72, 72 });
    const PaintRecording rec = c.record();

    struct Case {
        float top;
        const char* label;
        bool monitor;
        bool meter;
    };
    const Case cases[] = {
        { 0, "MIDI", false, true },      { 72, "In 1-2 ▾", true, true }, { 144, "In 4 ▾", true, true },
        { 216, "BUS", false, true },     { 288, "VCA", false, false },   { 360, "Frozen", true, true },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const Shape* label = text_shape(rec, k.label);
        ASSERT_NE(label, nullptr);
        EXPECT_NEAR(label->rect.center().y, k.top + 48.0f, 1.0f);
        EXPECT_EQ(label->rect.min.x, 36.0f);
        const Rect monitor_box{ { k_r - 88, k.top + 39 }, { k_r - 66, k.top + 57 } };
        const bool has_monitor = std::any_of(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind != Shape::Kind::Text && s.rect == monitor_box;
        });
        EXPECT_EQ(has_monitor, k.monitor);
        const bool has_meter = std::any_of(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Rect && s.rect.min.x == k_r - 10 && s.rect.min.y == k.top + 4;
        });
        EXPECT_EQ(has_meter, k.meter);
    }
    EXPECT_EQ(input_label(c.track(2).input, c.track(2).stereo), "In 1-2");
    EXPECT_EQ(input_label(c.track(3).input, c.track(3).stereo), "In 4");
    EXPECT_TRUE(first_insert_is_instrument(*c.doc, c.track(1)));
    EXPECT_FALSE(first_insert_is_instrument(*c.doc, c.track(2)));
    EXPECT_FALSE(first_insert_is_instrument(*c.doc, c.track(3)));
    // The record dot on Audio tracks, the snowflake's three strokes on the bus, neither on the VCA.
    const auto strokes_in = [&](float top) {
        const Rect box{ { 260, top + 15 }, { 282, top + 33 } };
        return std::count_if(rec.begin(), rec.end(), [&](const Shape& s) {
            const Vec2 at = s.kind == Shape::Kind::Line
                                ? Vec2{ (s.points[0].x + s.points[1].x) / 2, (s.points[0].y + s.points[1].y) / 2 }
                                : s.rect.center();
            return (s.kind == Shape::Kind::Line || s.kind == Shape::Kind::Circle) && box.contains(at);
        });
    };
    EXPECT_EQ(strokes_in(216), 3);
    EXPECT_EQ(strokes_in(288), 0);
    EXPECT_GE(strokes_in(144), 1);
}

// Freezing a bus renders it with its tracks as an export job, so it is refused while another
// export runs. The test goes through the refusal, the render, the stored file and the way back.
TEST(TrackHeaderSwitches, BusFreezesUnlessAnExportRuns) {
    orvella::testing::TempDir dir;
    Project p = project_of({ track_of(1, "Drums", TrackKind::Bus), track_of(2, "Kick") });
    // A short tone of 4800 frames, a tenth of a second at 48 kHz, keeps the render quick and its
    // length easy to check.
    const auto file = test::write_tone(dir.path() / "kick.wav", 1, 48000, 4800);
    p.sources[500] = Source{ FilePath(file.string()), 1, 48000, 4800 };
    Track& kick = p.tracks[1].make_mut();
    kick.parent = 1;
    kick.clips.push_back(Clip{ .id = 501, .source = 500, .name = "kick", .start = 0, .offset = 0, .length = 4800 });
    Column c(std::move(p));
    // The document gets a place on disk, because the frozen audio is written to "Audio Files"
    // beside the song and stored by a path relative to it.
    c.doc->path = dir.path() / "song.orv";
    c.rig.load_all();
    c.frame();
    // A running export refuses.
    c.doc->export_job = ExportJob{};
    c.at(third_at(0)).click(third_at(0));
    c.run();
    ASSERT_FALSE(c.doc->notices.empty());
    EXPECT_EQ(c.doc->notices.back().text, "Cannot freeze: wait for the current export to finish");
    // Without one the bus is rendered with its tracks.
    c.doc->export_job.reset();
    c.at(third_at(0)).click(third_at(0));
    c.run();
    ASSERT_TRUE(c.doc->export_job.has_value());
    // A deadline instead of an endless wait: if the render doesn't finish, the loop ends after a
    // minute and the check of the frozen track fails.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (c.doc->export_job && std::chrono::steady_clock::now() < limit) {
        c.rig.load_all();
        // The job's end reaches the document through poll(), so the loop has to call it; sleeping
        // alone would leave export_job set.
        c.doc->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(c.track(1).frozen);
    EXPECT_EQ(c.last_label(), "Freeze track");
    const Source& frozen = c.doc->project().sources.at(c.track(1).frozen->source);
    EXPECT_EQ(frozen.path.str(), "Audio Files/Drums (frozen 1).wav");
    // 4800 + 2 × 48000 = 100800 frames.
    EXPECT_EQ(frozen.frames, 4800u + 2 * 48000); // the kick and two seconds of tail
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Audio Files" / "Drums (frozen 1).wav"));
    // Frozen, the same switch unfreezes as one step.
    c.at(third_at(0)).click(third_at(0));
    c.run();
    EXPECT_FALSE(c.track(1).frozen);
    EXPECT_EQ(c.last_label(), "Unfreeze track");
}

// Folding hides a bus's tracks without an undo step and raises the change counter by one.
TEST(TrackHeaderSwitches, FoldButtonFoldsABusInPlace) {
    Project p = project_of(
        { track_of(1, "Drums", TrackKind::Bus), track_of(2, "Kick"), track_of(3, "Empty bus", TrackKind::Bus) });
    p.tracks[1].make_mut().parent = 1;
    Column c(std::move(p));
    c.frame();
    EXPECT_EQ(c.view.rows.size(), 3u);
    const std::uint64_t counter = c.doc->history.change_count;
    // Asks the geometry function for the button's place, with the values of the first row: top 0,
    // 72 px high, depth 0 and a fold button.
    const HeaderRowGeometry g = header_row_geometry(0, k_r, 0, 72, 0, true);
    c.at(g.fold_box->center()).click(g.fold_box->center());
    c.run();
    EXPECT_TRUE(c.track(1).collapsed);
    EXPECT_EQ(c.steps(), 0u);
    EXPECT_EQ(c.doc->history.change_count, counter + 1);
    // The rows are laid out at the start of a frame, so one more is needed before the hidden track
    // is gone from the view.
    c.frame();
    EXPECT_EQ(c.view.rows.size(), 2u); // the kick is hidden inside its bus
    // The bus without tracks has no fold button.
    const PaintRecording rec = c.record();
    // Compares the whole text, so the arrow at the end of an input label such as "In 1 ▾" is not
    // counted as a fold button.
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(), [](const Shape& s) { return s.text == "▸" || s.text == "▾"; }), 1);
}

// ---------------------------------------------------------------------------
// Meter

MeterReading meter_of(float level_left, float level_right, float peak_left, float peak_right, bool clip) {
    MeterReading m;
    m.level_db = { level_left, level_right };
    m.peak_db = { peak_left, peak_right };
    m.clip = clip;
    return m;
}

TEST(TrackHeaderMeter, PeakColoursTooltipAndNoMeterOnAVca) {
    Column c(project_of({ track_of(1, "A"), track_of(2, "B"), track_of(3, "C") }));
    c.rows_of({ 72, 72, 72 });
    // The first two values lie close on either side of the red limit: -0.05 dB is red and -0.1 dB
    // is still yellow. The right channel stays at -60 so that the left one decides the line that
    // is found.
    const float peaks[] = { -0.05f, -0.1f, -9.0f };
    for (std::uint64_t id = 1; id <= 3; ++id)
        c.doc->track_meters[id] = meter_of(-20.0f, -20.0f, peaks[id - 1], -60.0f, false);
    const PaintRecording rec = c.record();
    const Rgba expected[] = { Rgba::rgb(232, 72, 72), Rgba::rgb(236, 200, 70), Rgba::rgb(80, 200, 120) };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(peaks[i]);
        const float top = 72.0f * static_cast<float>(i);
        // Picks the first line within the meter's width, x from 290, and within this row; that is
        // the peak mark of the left channel.
        const auto line = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Line && s.points[0].x >= k_r - 10 && s.points[0].y > top &&
                   s.points[0].y < top + 72;
        });
        ASSERT_NE(line, rec.end());
        EXPECT_EQ(line->stroke.color, expected[i]);
    }

    // Without a reading both channels show the floor of -60.
    EXPECT_EQ(meter_tooltip(nullptr, false, false), "Peak -60.0 / -60.0 dBFS. Click to clear the clip light");
    // One decimal is shown: -0.04 becomes "-0.0" with its sign kept, and -12.25, a tie that a
    // float holds exactly, becomes "-12.2". The line on the input level needs an armed track whose
    // first effect is not an instrument.
    const MeterReading hot = meter_of(-3, -4, -0.04f, -12.25f, true);
    EXPECT_EQ(meter_tooltip(&hot, true, false),
              "Peak -0.0 / -12.2 dBFS. Click to clear the clip light\nInput level (armed track)");
    EXPECT_EQ(meter_tooltip(&hot, true, true), "Peak -0.0 / -12.2 dBFS. Click to clear the clip light");
}

TEST(TrackHeaderMeter, ArmedEffectFirstTracksNameTheInputLevel) {
    Track fx = track_of(1, "Gtr");
    fx.armed = true;
    fx.inserts.push_back(Insert{});
    fx.inserts.back().effect = "comp";
    // Copied from the armed track with an effect, so the two differ in id and effect and nothing
    // else decides the result.
    Track synth = fx;
    synth.id = 2;
    synth.inserts.back().effect = "synth";
    Track plain = track_of(3, "Vox");
    plain.armed = true;
    Column c(project_of({ fx, synth, plain }));
    for (const Track* t : { &fx, &synth, &plain }) {
        SCOPED_TRACE(t->name);
        const bool led = first_insert_is_instrument(*c.doc, *t);
        // The loop goes over pointers to the three originals, so comparing addresses picks out the
        // synth, the one track whose tip must leave out the input level.
        EXPECT_EQ(meter_tooltip(nullptr, t->armed, led).ends_with("Input level (armed track)"), t != &synth);
    }
}

// Reads real pixels to prove the order within a frame: the release clears the light before the
// meter is painted, so the old light isn't shown for one frame more. It is skipped where no
// renderer can be set up.
TEST(TrackHeaderMeter, AClickClearsTheClipLightInTheSameFrame) {
    editors::testing::PixelRenderer renderer;
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    editors::set_theme(editors::dark_palette());
    Column c(project_of({ track_of(1, "Hot") }));
    c.rows_of({ 72 });
    c.doc->track_meters[1] = meter_of(-3, -3, -0.5f, -0.5f, true);
    const auto draw = [&](editors::Ui& ui) { c.body(ui); };
    renderer.render(c.harness, draw);
    // The meter begins at (290, 4), so this pixel lies in the clip light at its top.
    EXPECT_EQ(renderer.pixel(293, 5), Rgba::rgb(232, 72, 72));
    c.at({ 293, 30 });
    renderer.render(c.harness, draw);
    // Queues a press and a release that take effect in two successive frames, which is why each
    // render below is checked by itself.
    c.harness.click({ 293, 30 });
    renderer.render(c.harness, draw); // the press
    EXPECT_EQ(renderer.pixel(293, 5), Rgba::rgb(232, 72, 72));
    renderer.render(c.harness, draw); // the release clears it before painting
    EXPECT_FALSE(c.doc->track_meters[1].clip);
    EXPECT_EQ(renderer.pixel(293, 5), editors::dark_palette().well);
    EXPECT_EQ(c.steps(), 0u);
}

// ---------------------------------------------------------------------------
// Gestures

TEST(TrackHeaderGestures, HeightEdgeDragsAllSelectedTracksWithoutAStep) {
    Column c(project_of({ track_of(1, "A"), track_of(2, "B"), track_of(3, "C"), track_of(4, "D") }));
    c.frame();
    const std::uint64_t counter = c.doc->history.change_count;
    struct Case {
        std::vector<std::uint64_t> selected;
        float from_y;     // on row A's edge (its bottom is 72)
        float to_y;
        std::vector<float> heights; // factors of A to D afterwards
    };
    // The first drag asks for 72 - 100 = -28 px and stops at 40. The second asks for 1072 px,
    // stops at 600 and takes track C along. In the third the dragged track is not selected, so B
    // and C keep their height and A alone goes to 90 / 72 = 1.25.
    const std::vector<Case> cases = {
        { {}, 72, -28, { 40.0f / 72, 1, 1, 1 } },                    // 72 - 100 → 40
        { { 1, 3 }, 72, 72 + 1000, { 600.0f / 72, 1, 600.0f / 72, 1 } }, // far down stops at 600
        { { 2, 3 }, 72, 72 + 18, { 90.0f / 72, 1, 1, 1 } },          // A itself is not selected
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.to_y);
        // The cases share one document, so the heights are reset straight in the project, without
        // a step. The frame drawn afterwards lays the rows out again, or the edge would not be at
        // y = 72.
        for (std::uint64_t id = 1; id <= 4; ++id)
            c.doc->history.project.tracks[id - 1].make_mut().height = 1.0f;
        c.doc->selected_tracks = k.selected;
        c.frame();
        c.at({ 100, k.from_y }).drag({ 100, k.from_y }, { 100, k.to_y }, 1);
        c.run();
        for (std::uint64_t id = 1; id <= 4; ++id)
            EXPECT_FLOAT_EQ(c.track(id).height, k.heights[id - 1]) << id;
    }
    EXPECT_EQ(c.steps(), 0u);
    EXPECT_GT(c.doc->history.change_count, counter);

    // A double-click on the edge of a selected track: 1.0 on all selected.
    c.doc->selected_tracks = { 1, 3 };
    for (std::uint64_t id : { 1, 3 })
        c.doc->history.project.tracks[id - 1].make_mut().height = 2.0f;
    c.frame();
    // Half a pixel above the next row's top lies inside the strip for the height. The tops come
    // from the view because track A is now 144 px high.
    const float edge = c.view.row_tops[1] - 0.5f;
    c.at({ 100, edge }).double_click({ 100, edge });
    c.run();
    EXPECT_EQ(c.track(1).height, 1.0f);
    EXPECT_EQ(c.track(3).height, 1.0f);
    EXPECT_EQ(c.steps(), 0u);
}

TEST(TrackHeaderGestures, DoubleClickOnTheNameRenamesEscapeKeepsAndTrimmedNamesStore) {
    Column c(project_of({ track_of(1, "Guitar"), track_of(2, "Keys") }));
    c.frame();
    // On a switch: no renaming.
    c.at(m_at(0)).double_click(m_at(0));
    c.run();
    EXPECT_FALSE(c.view.rename_track);
    EXPECT_FALSE(c.track(1).mute); // muted and unmuted
    // The toggles above may have left steps of their own, so later checks count from here.
    const std::size_t base = c.steps();
    // On the name.
    c.pause();
    c.at({ 50, 24 }).double_click({ 50, 24 });
    c.run();
    ASSERT_EQ(c.view.rename_track, std::optional<std::uint64_t>(1));
    ASSERT_EQ(c.view.rename_text, std::optional<std::string>("Guitar"));

    // Escape drops the edit.
    c.type("Nothing");
    c.frame();
    c.key(editors::Key::Escape);
    c.run();
    EXPECT_FALSE(c.view.rename_text);
    EXPECT_EQ(c.track(1).name, "Guitar");
    EXPECT_EQ(c.steps(), base);

    struct Case {
        std::string typed;
        std::string stored;
        std::size_t steps;
    };
    // Outer spaces are removed before the name is stored. A name of nothing but spaces leaves the
    // old one and adds no step, so the total stays at one after both cases.
    const Case cases[] = { { "  Bass  ", "Bass", 1 }, { "   ", "Bass", 1 } };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        c.pause();
        c.at({ 50, 24 }).double_click({ 50, 24 });
        c.run();
        ASSERT_TRUE(c.view.rename_text);
        c.frame(); // the field asks for the focus
        c.frame(); // and takes it, its text selected
        c.type(k.typed); // replaces the selected text
        c.frame();
        c.key(editors::Key::Enter);
        c.run();
        EXPECT_FALSE(c.view.rename_text);
        EXPECT_EQ(c.track(1).name, k.stored);
        EXPECT_EQ(c.steps(), base + k.steps);
    }
    EXPECT_EQ(c.last_label(), "Rename track");
}

// Goes through the ways to select in one sequence, where each step starts from the selection the
// last one left. Plain click: 1. Shift-click on C: 1 to 3. Ctrl-click on B: 1 and 3.
TEST(TrackHeaderGestures, ClicksSelectCtrlTogglesShiftExtendsRightClickKeepsOrReplaces) {
    Column c(project_of({ track_of(1, "A"), track_of(2, "B"), track_of(3, "C"), track_of(4, "D") }));
    c.frame();
    const auto row = [](int i) { return Vec2{ 150, 72.0f * static_cast<float>(i) + 60 }; };
    using Ids = std::vector<std::uint64_t>;

    c.at(row(0)).click(row(0));
    c.run();
    EXPECT_EQ(c.doc->selected_tracks, (Ids{ 1 }));
    c.at(row(2)).shift(true).click(row(2));
    c.run();
    // Released before the next click, which would otherwise extend the range again instead of
    // toggling.
    c.harness.shift(false);
    c.run();
    EXPECT_EQ(c.doc->selected_tracks, (Ids{ 1, 2, 3 }));
    c.at(row(1));
    c.run();
    c.ctrl(true);
    c.harness.click(row(1));
    c.run();
    c.ctrl(false);
    c.frame();
    EXPECT_EQ(c.doc->selected_tracks, (Ids{ 1, 3 }));
    // Right-click on a selected track keeps the selection, on another selects it alone.
    c.at(row(2)).click(row(2), editors::PointerButton::Secondary);
    c.run();
    EXPECT_EQ(c.doc->selected_tracks, (Ids{ 1, 3 }));
    // The track menu reaches over the rows below and right of the pointer;
    // a click left of it closes it and goes no further.
    const Vec2 left_of_menu{ 20, row(3).y };
    c.at(left_of_menu).click(left_of_menu);
    c.run();
    EXPECT_EQ(c.doc->selected_tracks, (Ids{ 1, 3 }));
    c.at(left_of_menu).click(left_of_menu, editors::PointerButton::Secondary);
    c.run();
    EXPECT_EQ(c.doc->selected_tracks, (Ids{ 4 }));
    // Outside the column, which is 300 px wide, so closing the menu here leaves the selection
    // alone.
    c.at({ 390, 690 }).click({ 390, 690 });
    c.run();
    EXPECT_TRUE(c.doc->history.undo_stack.empty()) << "no entry of the menu was chosen";
    // A click on the empty area under the rows clears the selection.
    c.at({ 150, 600 }).click({ 150, 600 });
    c.run();
    EXPECT_TRUE(c.doc->selected_tracks.empty());
}

TEST(TrackHeaderGestures, PlainClicksWidenThroughEditLinkedGroups) {
    Project p = project_of({ track_of(1, "A"), track_of(2, "B"), track_of(3, "C") });
    TrackGroup g{ "G", { 1, 1, 1 }, { 2, 3 }, true };
    // Links editing, which is what carries a selection over to the other tracks of the group.
    g.edit = true;
    p.groups.push_back(g);
    Column c(std::move(p));
    c.frame();
    c.doc->master_selected = true;
    c.at({ 150, 72 + 60 }).click({ 150, 72 + 60 });
    c.run();
    // The click at y = 132 hits B, track 2. The group's other track is put before it, so the
    // clicked track is the last of the list.
    EXPECT_EQ(c.doc->selected_tracks, (std::vector<std::uint64_t>{ 3, 2 }));
    EXPECT_FALSE(c.doc->master_selected);
}

// A drag that starts on a selected track moves the whole selection, keeps its inner order and
// makes one step. Where it lands depends on the row under the pointer and on which half of it is
// hit.
TEST(TrackHeaderGestures, DraggingSelectedTracksMovesThemInOneStep) {
    Column c(project_of({ track_of(1, "A"), track_of(2, "B"), track_of(3, "C"), track_of(4, "D") }));
    c.frame();
    const auto order = [&] {
        std::vector<std::uint64_t> ids;
        for (const auto& t : c.doc->project().tracks)
            ids.push_back(t->id);
        return ids;
    };
    // On one of the dragged tracks: nothing.
    c.doc->selected_tracks = { 1, 2 };
    // Ends on B, which is being moved itself, so there is no place to move to and no step is made.
    c.at({ 150, 60 }).drag({ 150, 60 }, { 150, 72 + 60 }, 4);
    c.run();
    EXPECT_EQ(order(), (std::vector<std::uint64_t>{ 1, 2, 3, 4 }));
    EXPECT_EQ(c.steps(), 0u);
    // On C's lower half: after C.
    c.doc->selected_tracks = { 1, 2 };
    // Ends at y = 204. Row C covers 144 to 216 with its middle at 180, so this is its lower half,
    // and the tracks go in after C.
    c.at({ 150, 60 }).drag({ 150, 60 }, { 150, 144 + 60 }, 4);
    c.run();
    EXPECT_EQ(order(), (std::vector<std::uint64_t>{ 3, 1, 2, 4 }));
    ASSERT_EQ(c.steps(), 1u);
    EXPECT_EQ(c.last_label(), "Move tracks");
}

// ---------------------------------------------------------------------------
// Automation lane headers

AutomationLane lane_of(AutomationTarget target, float height, std::size_t points = 0) {
    AutomationLane l;
    l.target = std::move(target);
    // A factor and not pixels: 1.0 is 84 px, so a test that wants 200 px passes 200 / 84.
    l.height = height;
    l.visible = true;
    for (std::size_t i = 0; i < points; ++i)
        l.points.push_back({ 1000 * i, -6.0f, CurveShape::Linear, 0.0f });
    return l;
}

Track with_lanes(Track t, std::vector<AutomationLane> lanes) {
    // The lanes appear just while the track shows its automation, so the flag is set along with
    // them.
    t.show_automation = true;
    t.automation = std::move(lanes);
    return t;
}

/** The y of the middle of each lane header: its "–" button's centre. */
std::vector<float> lane_middles(const PaintRecording& rec) {
    std::vector<float> out;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text == "–")
            out.push_back(s.rect.center().y);
    return out;
}

// A lane's height is limited to between 40 and 320 px: 0.3 × 84 = 25.2 becomes 40 and 5 × 84 = 420
// becomes 320. Their middles are then 72 + 20 = 92 and 72 + 40 + 160 = 272. Two take lanes of 36
// px push both down by 72.
TEST(AutomationLaneHeaders, HeightsClampAndLanesStartBelowTheTakes) {
    struct Case {
        const char* what;
        bool takes;
        std::vector<float> middles; // each lane's middle; the row is 72 px
    };
    const Case cases[] = {
        { "0.3 gives 40, 5.0 gives 320", false, { 72 + 20, 72 + 40 + 160 } },
        { "two takes shown: 72 px lower", true, { 72 + 72 + 20, 72 + 72 + 40 + 160 } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Track t = with_lanes(track_of(1, "Vox"), { lane_of(AutomationTarget::gain(), 0.3f), lane_of(AutomationTarget::pan(), 5.0f) });
        t.takes = { Playlist{ "Take 1", {} }, Playlist{ "Take 2", {} } };
        t.show_takes = k.takes;
        Column c(project_of({ t }));
        EXPECT_EQ(lane_middles(c.record()), k.middles);
    }
}

// A lane has its own lower edge. A double-click there brings back 84 px, and a drag changes this
// lane without touching its neighbour or the track. Neither makes an undo step.
TEST(AutomationLaneHeaders, EdgeDoubleClickGivesTheUsualHeightAndADragOnlyThatLane) {
    Column c(project_of({ with_lanes(track_of(1, "Vox"), { lane_of(AutomationTarget::gain(), 200.0f / 84.0f),
                                                            lane_of(AutomationTarget::pan(), 1.0f) }) }));
    c.frame();
    const std::uint64_t counter = c.doc->history.change_count;
    const float edge = 72 + 200 - 0.5f;
    c.at({ 100, edge }).double_click({ 100, edge });
    c.run();
    EXPECT_FLOAT_EQ(automation_lane_height(c.track(1).automation[0]), 84.0f);
    EXPECT_EQ(c.steps(), 0u);
    EXPECT_GT(c.doc->history.change_count, counter);

    c.pause();
    // After the double-click the lane ends at 72 + 84 = 156, so the edge has moved up from 272.
    // Dragging it by 30 px gives 114 px.
    const float moved = 72 + 84 - 0.5f;
    c.at({ 100, moved }).drag({ 100, moved }, { 100, moved + 30 }, 1);
    c.run();
    EXPECT_FLOAT_EQ(c.track(1).automation[0].height, 114.0f / 84.0f);
    EXPECT_EQ(c.track(1).automation[1].height, 1.0f) << "the lane under it keeps its height";
    EXPECT_EQ(c.track(1).height, 1.0f) << "and so does the track";
    EXPECT_EQ(c.steps(), 0u);
}

// Compares two buttons of a lane that are easy to mix up. "On" decides whether the lane plays,
// which is an edit with an undo step. The "–" button hides the lane, which just raises the change
// counter and leaves it playing.
TEST(AutomationLaneHeaders, OnPlaysTheLaneAsAStepAndHideTakesNoStep) {
    AutomationLane off = lane_of(AutomationTarget::gain(), 1.0f, 2);
    off.enabled = false;
    Column c(project_of({ with_lanes(track_of(1, "Vox"), { off }) }));
    // The key is the track's id and the lane's index. Names are read from this table of the view,
    // not worked out from the target while drawing.
    c.view.lane_labels[{ 1, 0 }].name = "Volume";
    const Rgba lit = Rgba::rgb(86, 196, 110);
    // The middle of the first lane is 72 + 42 = 114, and its "On" button is centred at x = 223, in
    // line with the first switch of the track row.
    const Rect on_box = HeaderRowGeometry::box_at(k_r - 77, 72 + 42);
    const auto on_lit = [&](const PaintRecording& rec) {
        return std::any_of(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Rect && s.rect == on_box && s.fill == lit;
        });
    };
    PaintRecording rec = c.record();
    const Shape* name = text_shape(rec, "Volume");
    ASSERT_NE(name, nullptr);
    const Rgba weak = c.harness.ui().style().visuals.weak_text;
    EXPECT_EQ(name->fill, weak);
    EXPECT_FALSE(on_lit(rec));

    c.at(on_box.center()).click(on_box.center());
    c.run();
    EXPECT_TRUE(c.track(1).automation[0].enabled);
    ASSERT_EQ(c.steps(), 1u);
    EXPECT_EQ(c.last_label(), "Automation lane");
    rec = c.record();
    EXPECT_TRUE(on_lit(rec));
    // The name changes from the weak colour to a stronger one together with the button.
    EXPECT_NE(text_shape(rec, "Volume")->fill, weak);

    const std::uint64_t counter = c.doc->history.change_count;
    const Vec2 hide = HeaderRowGeometry::box_at(k_r - 101, 72 + 42).center();
    c.at(hide).click(hide);
    c.run();
    EXPECT_FALSE(c.track(1).automation[0].visible);
    EXPECT_TRUE(c.track(1).automation[0].enabled) << "a hidden lane still plays";
    EXPECT_EQ(c.steps(), 1u);
    EXPECT_EQ(c.doc->history.change_count, counter + 1);
    EXPECT_TRUE(lane_middles(c.record()).empty()) << "gone at once";
}

// With a value to show, a lane has two lines around its middle. Three lanes cover a value with a
// ready text, a value that has to be formatted, and a lane without a description.
TEST(AutomationLaneHeaders, AValueRaisesTheNameOverItsSetLine) {
    Column c(project_of({ with_lanes(track_of(1, "Vox"), { lane_of(AutomationTarget::gain(), 1.0f),
                                                            lane_of(AutomationTarget::pan(), 1.0f),
                                                            lane_of(AutomationTarget::mute(), 1.0f) }) }));
    c.view.lane_labels[{ 1, 0 }].name = "Volume";
    c.view.lane_labels[{ 1, 0 }].value_text = "-6.0 dB";
    AutomationTargetInfo pan;
    pan.kind = TargetKind::Pan;
    pan.name = "Pan";
    pan.min = -1.0f;
    pan.value = 0.0f;
    c.view.lane_labels[{ 1, 1 }] = pan;
    const PaintRecording rec = c.record();
    const float m0 = 72 + 42;
    const Shape* volume = text_shape(rec, "Volume");
    const Shape* set = text_shape(rec, "Set: -6.0 dB");
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(set, nullptr);
    // The middle of the first lane is y = 114: the name ends 1 px above it and the value line
    // starts 2 px below.
    EXPECT_FLOAT_EQ(volume->rect.max.y, m0 - 1);
    EXPECT_FLOAT_EQ(set->rect.min.y, m0 + 2);
    EXPECT_EQ(set->rect.min.x, 24.0f);
    EXPECT_EQ(set->font.size, 10.0f);
    ASSERT_NE(text_shape(rec, "Set: " + automation_value_text(pan, 0.0f)), nullptr) << "a value without a text";
    // No description: "?" centred, no value line.
    const Shape* unknown = text_shape(rec, "?");
    ASSERT_NE(unknown, nullptr);
    // The third lane starts at 72 + 2 × 84 = 240, so its middle is at 282.
    EXPECT_NEAR(unknown->rect.center().y, 72 + 84 * 2 + 42, 0.5f);
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(), [](const Shape& s) { return s.text.starts_with("Set: "); }), 2);
}

// The cross asks before it deletes, and the question names the number of points that would be
// lost. The lane to delete is the second one, so that deleting by a wrong index would leave the
// wrong target behind.
TEST(AutomationLaneHeaders, DeleteAsksWithThePointCountAndDeletesAsAStep) {
    Column c(project_of({ with_lanes(track_of(1, "Vox"), { lane_of(AutomationTarget::pan(), 1.0f),
                                                            lane_of(AutomationTarget::gain(), 1.0f, 3) }) }));
    c.frame();
    // The second lane's middle is 72 + 84 + 42 = 198, and the cross is centred at x = 271.
    const Vec2 cross = HeaderRowGeometry::box_at(k_r - 29, 72 + 84 + 42).center();
    c.at(cross).click(cross);
    c.run();
    c.record(); // the question's size is known from its second frame, and its place with it
    const PaintRecording rec = c.record();
    ASSERT_NE(text_shape(rec, "Delete this automation and its 3 point(s)?"), nullptr);
    // Matches the whole text, so this finds the button and not the question, which also begins
    // with "Delete".
    const Shape* del = text_shape(rec, "Delete");
    ASSERT_NE(del, nullptr);
    c.at(del->rect.center()).click(del->rect.center());
    c.run();
    ASSERT_EQ(c.track(1).automation.size(), 1u);
    EXPECT_EQ(c.track(1).automation[0].target, AutomationTarget::pan());
    ASSERT_EQ(c.steps(), 1u);
    EXPECT_EQ(c.last_label(), "Delete automation lane");
}

TEST(AutomationLaneHeaders, TheLanesOfARowScrolledAboveTheColumnStillShow) {
    Column c(project_of({ with_lanes(track_of(1, "Vox"), { lane_of(AutomationTarget::gain(), 1.0f) }) }));
    c.view.scroll_y = 80.0f; // the row ends at -8, its lane from -8 to 76
    const PaintRecording rec = c.record();
    EXPECT_EQ(text_shape(rec, "Vox"), nullptr);
    // The lane's middle is at -8 + 42 = 34. Skipping the row as out of view must not skip the
    // lanes that hang below it.
    EXPECT_EQ(lane_middles(rec), (std::vector<float>{ 34.0f }));
}

// ---------------------------------------------------------------------------
// Take lane headers

Clip take_clip(std::uint64_t id, std::uint32_t number, std::uint8_t rating = 0) {
    Clip clip;
    clip.id = id;
    clip.source = 1;
    // The start follows from the id, so clips with different ids lie at different places, one
    // second long each at 48 kHz.
    clip.start = 48000 * id;
    clip.length = 48000;
    clip.take = TakeInfo{ number, std::nullopt, rating, 0, {} };
    return clip;
}

Track with_takes(Track t, std::size_t count) {
    // Shows the lanes and adds takes named from "Take 1" on, each with one clip whose id starts at
    // 100, away from the track ids.
    t.show_takes = true;
    for (std::size_t i = 0; i < count; ++i)
        t.takes.push_back(Playlist{ "Take " + std::to_string(i + 1), { take_clip(100 + i, static_cast<std::uint32_t>(i + 1)) } });
    return t;
}

// The colour of a lane follows from the take's index and repeats when there are more takes than
// colours. The take from before the recording is grey and doesn't take its colour from the index.
TEST(TakeLaneHeaders, ColoursByIndexAndGreyBeforeRecording) {
    Track t = with_takes(track_of(1, "Vox"), 10);
    t.takes[3].name = "Before recording";
    t.takes[3].clips.clear();
    Column c(project_of({ t }));
    const PaintRecording rec = c.record();
    // Finds the colour strip of take k, 4 px wide at the left edge of its 36 px lane: for k = 3 it
    // starts at 72 + 108 = 180. A missing strip gives an empty colour, which equals none of the
    // expected ones.
    const auto swatch = [&](std::size_t k) {
        const float top = 72 + 36 * static_cast<float>(k);
        const auto s = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Rect && s.rect == Rect{ { 0, top }, { 4, top + 36 } };
        });
        return s != rec.end() ? s->fill : Rgba{};
    };
    EXPECT_EQ(swatch(9), Rgba::rgb(230, 190, 80)) << "take 9 of ten: the second colour";
    EXPECT_EQ(swatch(0), Rgba::rgb(236, 120, 90));
    EXPECT_EQ(swatch(3), Rgba::rgb(150, 150, 150));
    ASSERT_NE(text_shape(rec, "Take 10"), nullptr);
    EXPECT_EQ(text_shape(rec, "Take 10")->rect.min.x, 12.0f);
}

TEST(TakeLaneHeaders, StarsRateAndTheSameStarClears) {
    Track t = with_takes(track_of(1, "Vox"), 1);
    t.takes[0].clips[0].take->rating = 2;
    Column c(project_of({ t }));
    const PaintRecording rec = c.record();
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(), [](const Shape& s) { return s.text == "★"; }), 2);
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(), [](const Shape& s) { return s.text == "☆"; }), 1);
    const float mid = 72 + 18;
    // The stars are 13 px apart from x = 188 on, so their centres are at 194.5, 207.5 and 220.5.
    const auto star = [&](int s) { return Vec2{ k_r - 112 + 13.0f * static_cast<float>(s - 1) + 6.5f, mid }; };
    struct Case {
        int star;
        std::uint8_t rating;
    };
    // The order counts: the take starts with two stars, so a click on the second clears it to 0,
    // and the third then sets 3 from there.
    for (const Case k : { Case{ 2, 0 }, Case{ 3, 3 } }) {
        SCOPED_TRACE(k.star);
        c.at(star(k.star)).click(star(k.star));
        c.run();
        // Keeps the two clicks from being taken as a double-click.
        c.pause();
        EXPECT_EQ(c.track(1).takes[0].clips[0].take->rating, k.rating);
        EXPECT_EQ(c.last_label(), "Rate take");
    }
    EXPECT_EQ(c.steps(), 2u);
}

TEST(TakeLaneHeaders, TheWarningBadgeIsAmberForClipsAndRedWithDropouts) {
    struct Case {
        std::uint64_t clipped;
        std::vector<std::uint64_t> dropouts;
        std::optional<Rgba> badge;
        std::string text;
    };
    // A dropout turns the badge red whether or not the take is clipped, while the text still names
    // both, one per line. With neither, there is no badge and the text is empty.
    const Case cases[] = {
        { 4, {}, Rgba::rgb(230, 170, 40), "Clipped 4×: the input was too loud" },
        { 4, { 10, 20 }, Rgba::rgb(220, 70, 60),
          "Clipped 4×: the input was too loud\n2 dropout(s): marked in red on the clip" },
        { 0, { 10 }, Rgba::rgb(220, 70, 60), "1 dropout(s): marked in red on the clip" },
        { 0, {}, std::nullopt, "" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        Track t = with_takes(track_of(1, "Vox"), 1);
        t.takes[0].clips[0].take->clipped = k.clipped;
        t.takes[0].clips[0].take->dropouts = k.dropouts;
        Column c(project_of({ t }));
        const PaintRecording rec = c.record();
        const Shape* badge = text_shape(rec, "!");
        // Checks that the badge is there exactly when the case expects one; the colour is then
        // compared just when there is a shape to look at.
        ASSERT_EQ(badge != nullptr, k.badge.has_value());
        if (badge != nullptr) {
            EXPECT_EQ(badge->fill, *k.badge);
            EXPECT_FLOAT_EQ(badge->rect.center().x, k_r - 120);
        }
        EXPECT_EQ(take_warning_text(*t.takes[0].clips[0].take), k.text);
    }
}

// Checks the badge's colours in rendered pixels, since the recording alone doesn't show what ends
// up on the screen. The second take is both clipped and has a dropout, and red has to win.
TEST(TakeLaneHeaders, TheBadgesPaintTheirColoursOffscreen) {
    editors::testing::PixelRenderer renderer;
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    editors::set_theme(editors::dark_palette());
    Track t = with_takes(track_of(1, "Vox"), 2);
    t.takes[0].clips[0].take->clipped = 4;
    t.takes[1].clips[0].take->clipped = 1;
    t.takes[1].clips[0].take->dropouts = { 480 };
    Column c(project_of({ t }));
    renderer.render(c.harness, [&](editors::Ui& ui) { c.body(ui); });
    // The glyph's stem is thin: its best pixel is 99 % covered, so it reads the
    // colour within 3 of each channel over the lane's background.
    const auto shows = [&](float mid, Rgba want) {
        // Searches the area around the badge, x from 174 to 185 and 8 px up and down from the
        // lane's middle, for one pixel of the wanted colour.
        for (int y = static_cast<int>(mid) - 8; y <= static_cast<int>(mid) + 8; ++y)
            for (int x = static_cast<int>(k_r) - 126; x < static_cast<int>(k_r) - 114; ++x) {
                const Rgba got = renderer.pixel(x, y);
                if (std::abs(got.r - want.r) <= 3 && std::abs(got.g - want.g) <= 3 && std::abs(got.b - want.b) <= 3)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(shows(72 + 18, Rgba::rgb(230, 170, 40))) << "amber: clipped only";
    EXPECT_FALSE(shows(72 + 18, Rgba::rgb(220, 70, 60)));
    EXPECT_TRUE(shows(72 + 36 + 18, Rgba::rgb(220, 70, 60))) << "red: with dropouts";
}

// "Use" puts a take's clip on the track as one step, and a lane's name is weak while the track
// doesn't play its take. Deleting takes leaves the track's own clips alone, and the last deletion
// also switches the lanes off.
TEST(TakeLaneHeaders, UseCompsTheTakeAndDeletingTheLastHidesTheLanes) {
    Track t = with_takes(track_of(1, "Vox"), 2);
    Column c(project_of({ t }));
    PaintRecording rec = c.record();
    const Rgba weak = c.harness.ui().style().visuals.weak_text;
    EXPECT_EQ(text_shape(rec, "Take 1")->fill, weak) << "a take the track does not play";

    const Vec2 use{ k_r - 48, 72 + 18 };
    c.at(use).click(use);
    c.run();
    ASSERT_EQ(c.steps(), 1u);
    EXPECT_EQ(c.last_label(), "Comp take");
    ASSERT_EQ(c.track(1).clips.size(), 1u);
    rec = c.record();
    EXPECT_NE(text_shape(rec, "Take 1")->fill, weak) << "now in use";
    EXPECT_EQ(text_shape(rec, "Take 2")->fill, weak);

    const Vec2 del{ k_r - 14, 72 + 18 };
    // Both clicks hit the same spot: once the first take is gone, the second one's lane moves up
    // into its place.
    for (int i = 0; i < 2; ++i) {
        c.pause();
        c.at(del).click(del);
        c.run();
        EXPECT_EQ(c.last_label(), "Delete take");
    }
    EXPECT_TRUE(c.track(1).takes.empty());
    EXPECT_FALSE(c.track(1).show_takes);
    EXPECT_EQ(c.track(1).clips.size(), 1u) << "what the track plays stays";
    EXPECT_EQ(text_shape(c.record(), "Use"), nullptr);
}

// The takes are still stored on the track; the flag alone keeps their lanes from being drawn.
TEST(TakeLaneHeaders, NoLanesWhileTakesAreHidden) {
    Track t = with_takes(track_of(1, "Vox"), 3);
    t.show_takes = false;
    Column c(project_of({ t }));
    EXPECT_EQ(text_shape(c.record(), "Use"), nullptr);
}

} // namespace
} // namespace orvella::ui
