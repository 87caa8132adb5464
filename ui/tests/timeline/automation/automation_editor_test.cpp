// The large automation editor driven frame by frame in a headless window:
// its rows, their navigation, the zoom tool, the curve colours and the
// window's title.

#include "orvella/ui/timeline/automation/automation_editor.hpp"
#include "timeline/automation/timeline_lanes.hpp"
#include "timeline/editors/editor_windows.hpp"
#include "timeline/toolbar/editor_frame.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/automation_lane_key.hpp"
#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"
#include "support/timeline_pane.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;

// The editor fills 1000 × 666: tool bar 0..32, ruler 32..66, rows 66..666
// (600 px); the curves run from x 176 to 1000.
constexpr Rect k_area{ { 0, 0 }, { 1000, 666 } };
constexpr float k_rows_top = 66.0f;
// A pixel x in the editor stands for the time scroll + (x - 176) × samples_per_pixel; the expected
// times below are worked out this way.
constexpr float k_curves = 176.0f;

Project tracks_project(std::size_t count) {
    Project p = Project::create("Editor", 48000);
    for (std::size_t i = 0; i < count; ++i) {
        Track t;
        // Ids run from 1, so track id n sits at index n - 1. next_id is 100, which keeps them
        // unique for counts below that.
        t.id = i + 1;
        t.name = "Track " + std::to_string(i + 1);
        t.color = { 200, 80, 40 };
        p.tracks.emplace_back(std::move(t));
    }
    p.next_id = 100;
    return p;
}

// The ids that tracks_project() hands out for the same count, for selecting all of its tracks.
std::vector<std::uint64_t> ids(std::size_t count) {
    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(i + 1);
    return out;
}

// Members are built in the order they are declared, and that order matters: the document needs the
// rig's environment, and the view needs the document.
struct EditorRig {
    test::Rig rig;
    std::shared_ptr<Document> document;
    TimelineView view;
    TimelineSettings settings;
    editors::testing::Harness harness{ { 1000, 700 } };

    explicit EditorRig(Project project, std::vector<std::uint64_t> selected = {})
        : document(std::make_shared<Document>(
              Document::create(std::move(project), std::nullopt, AppFolders{}, false, rig.env()))),
          view(TimelineView::create(document)) {
        // The selected tracks are the editor's rows, so the selection is set before the first
        // frame is drawn.
        document->selected_tracks = std::move(selected);
        // A fixed zoom of 100 samples per pixel, from which the tests' expected times follow.
        view.automation_editor = AutomationEditorView{ .samples_per_pixel = 100.0 };
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        frame();
    }
    AutomationEditorView& editor() { return *view.automation_editor; }
    // The project is fetched anew on every call, so a frame after an edit draws the edited one.
    void body(editors::Ui& ui) { automation_editor_ui(view, ui, *document, document->project(), settings, k_area); }
    void frame() {
        harness.frame([&](editors::Ui& ui) { body(ui); });
    }
    PaintRecording record() {
        return harness.record([&](editors::Ui& ui) { body(ui); });
    }
    // Positive y turns up or zooms in, negative y moves down or later in time. The modifiers are
    // set both on the input state and on the wheel event, and released in a second frame so that
    // they do not reach the next gesture.
    void wheel(Vec2 at, Vec2 delta, editors::Modifiers held = {}) {
        timeline_test::push_move(harness.ui(), at);
        timeline_test::push_modifiers(harness.ui(), held);
        InputEvent turn;
        turn.kind = InputEvent::Kind::Wheel;
        turn.delta = delta;
        turn.modifiers = held;
        harness.ui().push_event(turn);
        frame();
        timeline_test::push_modifiers(harness.ui(), {});
        frame();
    }
    // Hover, press and release get a frame each, so that the widget under the pointer is known
    // before the button goes down and the click completes on release.
    void click(Vec2 at) {
        timeline_test::push_move(harness.ui(), at);
        frame();
        timeline_test::push_button(harness.ui(), at, true);
        frame();
        timeline_test::push_button(harness.ui(), at, false);
        frame();
    }
};

TEST(AutomationEditor, WithoutRowsShowsTheBarAndTheMessageAndSkipsMissingTracks) {
    EditorRig none(tracks_project(1));
    PaintRecording painted = none.record();
    EXPECT_NE(test::painted_text(painted, k_automation_no_rows_text), nullptr);
    const std::vector<std::string> texts = test::painted_texts(painted);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.starts_with("P: pencil");
    })) << "the tool bar's key legend";

    // Track 77 does not exist and is left out of the rows. Track 1 exists but is not selected, so
    // it must not be painted either.
    EditorRig gone(tracks_project(2), { 2, 77 });
    EXPECT_EQ(automation_editor_rows(*gone.document, gone.document->project()), (std::vector<std::uint64_t>{ 2 }));
    painted = gone.record();
    EXPECT_EQ(test::painted_text(painted, k_automation_no_rows_text), nullptr);
    EXPECT_NE(test::painted_text(painted, "Track 2"), nullptr);
    EXPECT_EQ(test::painted_text(painted, "Track 1"), nullptr);
}

TEST(AutomationEditor, RowsShareTheHeightDownToTheBandAndTheWheelScrollsRowsOrTime) {
    // Ten rows sharing 600 px would be 60 high each; they are raised to 200, and 2000 - 600 leaves
    // 1400 to scroll. Two rows get 300 each and nothing overflows.
    EXPECT_EQ(automation_row_layout(600, 10, 200).height, 200.0f);
    EXPECT_EQ(automation_row_layout(600, 10, 200).overflow, 1400.0f);
    EXPECT_EQ(automation_row_layout(600, 2, 200).height, 300.0f);
    EXPECT_EQ(automation_row_layout(600, 2, 200).overflow, 0.0f);
    // A height that is not a number must not spread into the layout: the rows just share the
    // space, 600 / 4.
    EXPECT_EQ(automation_row_layout(600, 4, std::nanf("")).height, 150.0f);

    EditorRig ten(tracks_project(10), ids(10));
    PaintRecording painted = ten.record();
    const Shape* second = test::painted_text(painted, "Track 2");
    ASSERT_NE(second, nullptr);
    // 266 is the top of the second row; the text's own offset inside the row makes up the rest,
    // within a pixel.
    EXPECT_NEAR(second->rect.min.y, k_rows_top + 200 + 1 + 12, 1.0f) << "rows 200 high";
    // Ten rows overflow, so the wheel moves the rows and leaves the time alone.
    ten.wheel({ 500, 300 }, { 0, -100 });
    EXPECT_EQ(ten.editor().scroll_y, 100.0f);
    EXPECT_EQ(ten.editor().scroll, 0.0);
    ten.wheel({ 500, 300 }, { 0, -5000 });
    EXPECT_EQ(ten.editor().scroll_y, 1400.0f) << "held at the overflow";

    EditorRig two(tracks_project(2), ids(2));
    // Two rows fit, so the same turn scrolls in time: 100 px at 100 samples per pixel is 10000
    // samples.
    two.wheel({ 500, 300 }, { 0, -100 });
    EXPECT_EQ(two.editor().scroll_y, 0.0f);
    EXPECT_EQ(two.editor().scroll, 100.0 * 100.0) << "the wheel moves in time";
    // 500 px back from 10000 would be -40000, so the scroll is held at 0.
    two.wheel({ 500, 300 }, { 0, 500 });
    EXPECT_EQ(two.editor().scroll, 0.0) << "never before 0";
}

TEST(AutomationEditor, RowHeightStaysWithinItsLimits) {
    EditorRig r(tracks_project(2), ids(2));
    editors::Modifiers alt;
    alt.alt = true;
    // Turns far larger than the range, so both limits are hit whatever the step per unit of wheel
    // is.
    r.wheel({ 500, 300 }, { 0, 4000 }, alt);
    EXPECT_EQ(r.editor().band_height, k_most_band_height);
    r.wheel({ 500, 300 }, { 0, -4000 }, alt);
    EXPECT_EQ(r.editor().band_height, k_least_band_height);
    // The stored height is at its least here, but the two rows are still drawn 300 high because
    // they share 600 px. Counting from the stored value would leave the turn without a visible
    // effect, so it starts from the drawn height, and 20 of wheel adds 10.
    r.wheel({ 500, 300 }, { 0, 20 }, alt);
    EXPECT_EQ(r.editor().band_height, 310.0f) << "from the row's height of 300";

    // The lower edge of the first row, dragged far down.
    EditorRig drag(tracks_project(2), ids(2));
    // Two pixels above the row's bottom at 366, inside the strip that takes the drag.
    const Vec2 edge{ 100, k_rows_top + 300 - 2 };
    timeline_test::push_move(drag.harness.ui(), edge);
    drag.frame();
    timeline_test::push_button(drag.harness.ui(), edge, true);
    drag.frame();
    // The limits are checked after each 40 px step, not just at the end, so a height that strays
    // in mid-drag is caught. The last moves go below the editor's 666 px but stay inside the 700
    // px window.
    for (float y = edge.y; y < 690; y += 40) {
        timeline_test::push_move(drag.harness.ui(), { 100, y });
        drag.frame();
        EXPECT_LE(drag.editor().band_height, k_most_band_height);
        EXPECT_GE(drag.editor().band_height, k_least_band_height);
    }
    timeline_test::push_button(drag.harness.ui(), { 100, 690 }, false);
    drag.frame();
    EXPECT_GT(drag.editor().band_height, 300.0f);
}

TEST(AutomationEditor, FitZoomAndSpanKeepTheirTimes) {
    const Project empty = tracks_project(2);
    AutomationEditorView e{ .samples_per_pixel = 100.0, .scroll = 5000.0 };
    // An empty project is fitted as if it were one sample long, and 800 of the 1000 px carry the
    // content. That gives 0.00125 samples per pixel, under the least zoom of 0.05.
    fit_automation_editor(e, empty, ids(2), 1000.0f);
    EXPECT_EQ(e.samples_per_pixel, 0.05) << "1 / 800 raised to the least zoom";
    EXPECT_EQ(e.scroll, 0.0);

    Project clips = tracks_project(2);
    // The clip goes on track 2 and ends at 480000, and 480000 / 800 px gives the 600 expected.
    clips.tracks[1].make_mut().clips.push_back(timeline_test::audio(50, 80000, 400000));
    fit_automation_editor(e, clips, std::vector<std::uint64_t>{ 1 }, 1000.0f);
    EXPECT_EQ(e.samples_per_pixel, 600.0) << "track 1 has no clip: every track's end counts";
    // A width of 90 px is raised to 100 before dividing, 480000 / 100, so a tiny window still
    // gives a usable zoom.
    fit_automation_editor(e, clips, ids(2), 90.0f);
    EXPECT_EQ(e.samples_per_pixel, 4800.0) << "at least 100 px";

    e = { .samples_per_pixel = 100.0, .scroll = 1000.0 };
    // The pointer, 100 px in, is at 1000 + 100 × 100 = 11000. At the new zoom those 100 px are
    // 5000 samples, so the scroll has to become 6000.
    zoom_automation_editor(e, 0.5, 100.0f);
    EXPECT_EQ(e.samples_per_pixel, 50.0);
    EXPECT_EQ(e.scroll + 100.0 * e.samples_per_pixel, 11000.0) << "the time under the pointer stays";
    // 0.06 × 0.5 would be 0.03 and is held at 0.05; likewise 150000 × 2 below is held at 200000.
    e = { .samples_per_pixel = 0.06, .scroll = 0.0 };
    zoom_automation_editor(e, 0.5, 10.0f);
    EXPECT_EQ(e.samples_per_pixel, 0.05);
    e = { .samples_per_pixel = 150000.0, .scroll = 0.0 };
    zoom_automation_editor(e, 2.0, 10.0f);
    EXPECT_EQ(e.samples_per_pixel, 200000.0);

    e = { .samples_per_pixel = 100.0, .scroll = 1000.0 };
    // Pixels 100 and 300 are the times 11000 and 31000. Those 20000 samples spread over 800 px
    // make 25 per pixel.
    zoom_automation_editor_to_span(e, 100.0f, 300.0f, 800.0f);
    EXPECT_EQ(e.scroll, 11000.0);
    EXPECT_EQ(e.samples_per_pixel, 25.0);

    // Through the frame: F's request fits, Ctrl and the wheel zoom about the pointer.
    EditorRig r(tracks_project(2), ids(2));
    // The request is a flag that the next frame carries out and clears; left set, it would undo
    // every later zoom.
    r.editor().fit_request = true;
    r.frame();
    EXPECT_EQ(r.editor().samples_per_pixel, 0.05);
    EXPECT_FALSE(r.editor().fit_request);
    r.editor() = { .samples_per_pixel = 100.0, .scroll = 2000.0 };
    editors::Modifiers ctrl;
    ctrl.ctrl = true;
    ctrl.command = true;
    // The time under x 600 before zooming. The exact new zoom is left open; what must hold is that
    // this time stays under the pointer.
    const double before = 2000.0 + (600.0 - k_curves) * 100.0;
    r.wheel({ 600, 300 }, { 0, 50 }, ctrl);
    EXPECT_LT(r.editor().samples_per_pixel, 100.0);
    EXPECT_NEAR(r.editor().scroll + (600.0 - k_curves) * r.editor().samples_per_pixel, before, 1e-6);
}

/** The colour of the 1.8 px line of the row's curve. */
std::optional<Rgba> curve_line(const PaintRecording& painted) {
    // The curve is recognised by its exact width, as a path or a line, and the first match wins. A
    // new width in the editor would make this return nothing, and the tests stop at their ASSERT.
    for (const Shape& s : painted)
        if (s.stroke.width == 1.8f && (s.kind == Shape::Kind::Path || s.kind == Shape::Kind::Line))
            return s.stroke.color;
    return std::nullopt;
}

TEST(AutomationEditor, ATrackInModeOffDrawsItsCurveFaint) {
    Project p = tracks_project(1);
    AutomationLane lane;
    lane.visible = true;
    lane.points = { { 0, 0.2f, CurveShape::Linear, 0.0f }, { 96000, 0.8f, CurveShape::Linear, 0.0f } };
    p.tracks[0].make_mut().automation = { lane };
    // The track's own colour, taken through the same adaptation as a reference. The drawn line has
    // to be brighter than this, compared in the green channel.
    const Rgba c = editors::adapt_color_for_light(Rgba::rgb(200, 80, 40));

    EditorRig read(p, { 1 });
    const auto bright = curve_line(read.record());
    ASSERT_TRUE(bright);
    EXPECT_EQ(bright->a, 255);
    EXPECT_GT(bright->g, c.g) << "lifted towards white on a dark style";

    // The first rig holds its own copy of the project, so this change reaches just the rig built
    // next.
    p.tracks[0].make_mut().automation_mode = AutomationMode::Off;
    EditorRig off(p, { 1 });
    const auto faint = curve_line(off.record());
    ASSERT_TRUE(faint);
    // 40 % of 255 is 102.
    EXPECT_EQ(faint->a, 102);
}

TEST(AutomationEditor, TheZoomToolZoomsAndEditsNothing) {
    EditorRig r(tracks_project(1), { 1 });
    // The project has no curve yet, so a click taken for an edit would show up as an undo step.
    r.view.automation_tool = k_tool_zoom;
    r.frame();
    r.click({ 600, 200 });
    EXPECT_TRUE(r.document->history.undo_stack.empty());
    EXPECT_EQ(r.editor().samples_per_pixel, 50.0) << "a click zooms in";
    // With the scroll at 0 the pointer is at 424 × 100 = 42400. At 50 samples per pixel those 424
    // px take up 21200, which leaves a scroll of 21200.
    EXPECT_EQ(r.editor().scroll, (600.0 - k_curves) * 50.0) << "about the pointer";
    EXPECT_FALSE(r.view.in_automation_editor);
    // The editor and the timeline keep separate zooms. After the frame the view must show the
    // timeline's value again, or zooming here would zoom the timeline as well.
    EXPECT_EQ(r.view.samples_per_pixel, 400.0) << "the timeline's zoom is back";

    // The same click with the pencil does edit, which shows that the position is on the curve area
    // and that the tool made the difference above.
    r.view.automation_tool = k_tool_pencil;
    r.frame();
    r.click({ 600, 200 });
    ASSERT_EQ(r.document->history.undo_stack.size(), 1u) << "the pencil places a point";
    EXPECT_NE(AutomationLaneKey::track(1, AutomationTarget::gain()).find(r.document->project()), nullptr);
}

TEST(AutomationEditor, AClickOnTheRulerMovesThePlayhead) {
    EditorRig r(tracks_project(1), { 1 });
    r.editor().scroll = 1000.0;
    r.click({ 476, 50 });
    // x 476 is 300 px into the curves: 1000 + 300 × 100 = 31000. The whole command list is
    // compared, so a click that sought on press and again on release would fail.
    EXPECT_EQ(r.rig.engine->commands, std::vector<std::string>{ "Seek 31000" });
}

TEST(AutomationEditor, OpeningSelectsTheTrackAloneUnlessItIsSelected) {
    EditorRig r(tracks_project(3), { 1, 2 });
    // The rig opens an editor in its constructor; it is closed here so that the call below has to
    // create one.
    r.view.automation_editor.reset();
    open_automation_editor(r.view, *r.document, 2, AutomationTarget::pan());
    EXPECT_EQ(r.document->selected_tracks, (std::vector<std::uint64_t>{ 1, 2 }));
    EXPECT_EQ(r.view.lane_targets.at(2), AutomationTarget::pan());
    ASSERT_TRUE(r.view.automation_editor);
    // Marks the open editor, so that a call that replaced it by a new one would be noticed.
    r.view.automation_editor->scroll_y = 40.0f;
    // Opening on a track outside the selection replaces the selection, and the master must not
    // stay selected beside it.
    r.document->master_selected = true;
    open_automation_editor(r.view, *r.document, 3, AutomationTarget::gain());
    EXPECT_EQ(r.document->selected_tracks, (std::vector<std::uint64_t>{ 3 }));
    EXPECT_FALSE(r.document->master_selected);
    EXPECT_EQ(r.view.automation_editor->scroll_y, 40.0f) << "an open editor keeps its view";
}

TEST(AutomationEditor, TheTitleNamesEachSelectedTrackAndItsCurve) {
    Project p = tracks_project(2);
    p.tracks[0].make_mut().name = "Bass";
    p.tracks[1].make_mut().name = "Keys";
    EditorRig r(p, {});
    EXPECT_EQ(automation_editor_title(r.view, *r.document, r.document->project()), "Automation");
    // Id 99 has no track and is passed over without leaving a gap in the title. Track 1 has no
    // entry in lane_targets, so its curve is given as Volume.
    r.document->selected_tracks = { 1, 99, 2 };
    r.view.lane_targets[2] = AutomationTarget::pan();
    EXPECT_EQ(automation_editor_title(r.view, *r.document, r.document->project()),
              "Automation \u00b7 Bass: Volume, Keys: Pan");
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    const std::string french = automation_editor_title(r.view, *r.document, r.document->project());
    // The language outlives the test, so it is set back as soon as the French title has been built
    // and before anything is checked.
    editors::set_language(editors::InterfaceLanguage::English);
    EXPECT_EQ(french, "Automation \u00b7 Bass : Volume, Keys : Panoramique");
}

} // namespace
} // namespace orvella::ui

namespace orvella::ui {
namespace {

/** Track 1 with a volume curve of three linear points. */
Project curve_project() {
    Project p = tracks_project(1);
    AutomationLane lane;
    lane.visible = true;
    // The first two points have a tension of 0.5, so that setting their shape can be seen to clear
    // it.
    lane.points = { { 0, -6.0f, CurveShape::Linear, 0.5f }, { 48000, 0.0f, CurveShape::Linear, 0.5f },
                    { 96000, -12.0f, CurveShape::Linear, 0.0f } };
    p.tracks[0].make_mut().automation = { lane };
    return p;
}

// The point buttons follow the three tools and a separator: 6 + 3 × 30 + 11.
Vec2 point_button(int i) { return { 107.0f + 30.0f * static_cast<float>(i) + 14.0f, 16.0f }; }

TEST(AutomationEditorBar, PointButtonsAskOnlyWithASelectionAndTheTimelineCarriesItOut) {
    EditorRig r(curve_project(), { 1 });
    // The centre of a button, in the middle of the 32 px bar. Without a selection the request has
    // to stay at 254, the value for nothing asked.
    r.click(point_button(2));
    EXPECT_EQ(r.view.automation_shape_request, 254) << "no point selected: dimmed and inert";

    const AutomationLaneKey key = AutomationLaneKey::track(1, AutomationTarget::gain());
    // The selection names its points by their times on one lane, not by index: 0 and 48000 are the
    // first two.
    r.view.automation_selection = AutomationPointSelection{ key, { 0, 48000 } };
    struct Case {
        int button;
        std::uint8_t request;
    };
    // The request values do not follow the order of the buttons, hence the explicit pairs. Here
    // the bar merely leaves a request; the curve is untouched until the timeline carries it out.
    for (const Case c : { Case{ 2, 1 }, Case{ 1, 2 }, Case{ 0, 0 }, Case{ 3, 255 } }) {
        SCOPED_TRACE(c.button);
        // Nothing consumes the request in this loop, so it is put back by hand; otherwise the
        // value of the previous button would remain.
        r.view.automation_shape_request = 254;
        r.click(point_button(c.button));
        EXPECT_EQ(r.view.automation_shape_request, c.request);
    }

    // Steps for the two selected points as one step, their tension gone.
    r.view.automation_shape_request = 1;
    const std::size_t before = r.document->history.undo_stack.size();
    // Both points change in a single undo step, and the request goes back to 254 so that the next
    // frame does not repeat it.
    carry_out_automation_shape_request(r.view, r.document->history);
    EXPECT_EQ(r.view.automation_shape_request, 254);
    ASSERT_EQ(r.document->history.undo_stack.size(), before + 1);
    EXPECT_EQ(r.document->history.undo_stack.back().label, "Automation curve");
    // Taken after the edit, because it refers into the current project; the checks after the
    // deletion below fetch the points afresh for the same reason.
    const auto& points = r.document->project().tracks[0]->automation[0].points;
    EXPECT_EQ(points[0].shape, CurveShape::Step);
    EXPECT_EQ(points[0].tension, 0.0f);
    EXPECT_EQ(points[1].shape, CurveShape::Step);
    EXPECT_EQ(points[2].shape, CurveShape::Linear);

    // Delete removes them.
    r.view.automation_shape_request = 255;
    carry_out_automation_shape_request(r.view, r.document->history);
    // The point at 96000 was not selected and is the one left. The selection is dropped too, since
    // its points no longer exist.
    ASSERT_EQ(r.document->project().tracks[0]->automation[0].points.size(), 1u);
    EXPECT_EQ(r.document->project().tracks[0]->automation[0].points[0].time, 96000u);
    EXPECT_FALSE(r.view.automation_selection);
}

} // namespace
} // namespace orvella::ui

namespace orvella::ui {
namespace {

// Matches the whole text, not a part of it. The result points into the recording and is valid only
// as long as that lives; with a temporary recording it can just be compared with null.
const editors::Shape* painted(const PaintRecording& rec, std::string_view text) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Text && s.text == text)
            return &s;
    return nullptr;
}

TEST(AutomationLaneChoice, PickingTheShownCurveAgainStoresItAndCloses) {
    EditorRig r(tracks_project(1), { 1 });
    r.view.lane_targets[1] = AutomationTarget::pan();
    r.frame();
    ASSERT_NE(painted(r.record(), "Pan"), nullptr);
    // The choice box sits 54 px into the first row, under the bar and the ruler.
    const Vec2 choice{ 88.0f, 32.0f + 34.0f + 67.0f };
    // Finds the row from the open popup's own window, so the test does not depend on where the
    // list is placed. Nothing is returned unless exactly one popup is open and has its window. One
    // and a half rows below the padding is the middle of the second row, Pan.
    const auto pan_row = [&]() -> std::optional<Vec2> {
        const ImGuiContext& g = *r.harness.ui().context();
        if (g.OpenPopupStack.Size != 1 || g.OpenPopupStack[0].Window == nullptr)
            return std::nullopt;
        // The rows follow the targets' order: Volume, then Pan.
        const ImGuiWindow* list = g.OpenPopupStack[0].Window;
        const float row = ImGui::GetTextLineHeightWithSpacing();
        return Vec2{ list->Pos.x + list->WindowPadding.x + 40.0f, list->Pos.y + list->WindowPadding.y + 1.5f * row };
    };
    // Choosing a curve has to store it and close the list in both cases: when Volume is shown
    // because the entry has gone, and when Pan is already the curve shown. The second case relies
    // on the first having stored Pan again.
    struct Case {
        const char* what;
        bool forget_first; // the entry gone while the list is open: Volume is shown then
    };
    for (const Case k : { Case{ "another row", true }, Case{ "the row shown", false } }) {
        SCOPED_TRACE(k.what);
        r.click(choice);
        // One more frame, so that the list opened by the click has its window and position before
        // the row is looked up.
        r.frame();
        const std::optional<Vec2> pan = pan_row();
        ASSERT_TRUE(pan) << "the list of curves is open";
        // The entry is erased while the list is open, so the pick has to create it again and not
        // merely change it.
        if (k.forget_first)
            r.view.lane_targets.erase(1);
        r.click(*pan);
        r.frame();
        // Checked first because at() throws for a missing key.
        ASSERT_TRUE(r.view.lane_targets.contains(1));
        EXPECT_EQ(r.view.lane_targets.at(1), AutomationTarget::pan());
        EXPECT_EQ(r.harness.ui().context()->OpenPopupStack.Size, 0) << "and the list closed";
    }
}

} // namespace
} // namespace orvella::ui
