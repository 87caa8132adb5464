// The automation lanes under the timeline's tracks in a rendered window:
// which lanes show and how high, the hint of an empty lane, a click that
// opens the automation editor; and clip envelopes placed at their own times.

#include "orvella/ui/timeline/timeline.hpp"
#include "timeline/automation/timeline_lanes.hpp"

#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"

#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;

// A 1000 × 600 pane: the clip area runs from (240, 66) to (1000, 574); the
// first track's own row is 72 px, so its lanes start at y 138.
constexpr Rect k_pane{ { 0, 0 }, { 1000, 600 } };
constexpr Rect k_clip_area{ { 240, 66 }, { 1000, 574 } };
constexpr float k_lanes_top = 66.0f + 72.0f;

AutomationLane lane_of(AutomationTarget target, float height, std::vector<AutomationPoint> points) {
    AutomationLane lane;
    lane.target = std::move(target);
    lane.visible = true;
    lane.height = height;
    lane.points = std::move(points);
    return lane;
}

/** Track 100 with a Volume lane 0.3 high and no points, a hidden Mute lane,
    and a Pan lane 5 high with two points; track 101 under it. */
Project lanes_project(bool show_automation) {
    Project p = Project::create("Lanes", 48000);
    Track t;
    t.id = 100;
    t.show_automation = show_automation;
    AutomationLane hidden = lane_of(AutomationTarget::mute(), 1.0f, {});
    hidden.visible = false;
    t.automation = { lane_of(AutomationTarget::gain(), 0.3f, {}), hidden,
                     lane_of(AutomationTarget::pan(), 5.0f,
                             { { 0, -0.5f, CurveShape::Linear, 0.0f }, { 480000, 0.5f, CurveShape::Linear, 0.0f } }) };
    p.tracks.emplace_back(std::move(t));
    Track other;
    other.id = 101;
    p.tracks.emplace_back(std::move(other));
    return p;
}

struct Canvas {
    test::Rig rig;
    std::shared_ptr<Document> document;
    TimelineView view;
    TimelineSettings settings;
    editors::testing::Harness harness{ { 1000, 600 } };

    explicit Canvas(Project project)
        : document(std::make_shared<Document>(
              Document::create(std::move(project), std::nullopt, AppFolders{}, false, rig.env()))),
          view(TimelineView::create(document)) {
        view.fitted = true;
        view.samples_per_pixel = 1000.0;
    }
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) { timeline_ui(view, ui, k_pane, settings); };
    }
};

bool near(Rgba a, Rgba b) {
    const auto close = [](std::uint8_t x, std::uint8_t y) { return std::abs(int(x) - int(y)) <= 2; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

TEST(TimelineAutomationLanes, ShownLanesTakeTheirHeightsAndTheHintMarksTheEmptyOne) {
    editors::testing::PixelRenderer renderer;
    ASSERT_TRUE(renderer.ready()) << renderer.error();

    Canvas hidden(lanes_project(false));
    renderer.render(hidden.harness, hidden.body());
    EXPECT_TRUE(hidden.view.lane_hits.empty());
    const Rgba panel = hidden.harness.ui().style().visuals.panel_fill;
    EXPECT_FALSE(near(renderer.pixel(600, 141), panel));
    EXPECT_EQ(test::painted_text(hidden.harness.record(hidden.body()), k_empty_lane_hint), nullptr);

    Canvas shown(lanes_project(true));
    renderer.render(shown.harness, shown.body());
    ASSERT_EQ(shown.view.lane_hits.size(), 2u);
    // Across the clip area, less the rows' scroll bar when there is one.
    const float right = shown.view.lane_hits[0].rect.max.x;
    EXPECT_GE(right, 980.0f);
    EXPECT_EQ(shown.view.lane_hits[0],
              (LaneHit{ AutomationLaneKey::track(100, AutomationTarget::gain()),
                        Rect{ { 240, k_lanes_top }, { right, k_lanes_top + 40 } } }));
    EXPECT_EQ(shown.view.lane_hits[1],
              (LaneHit{ AutomationLaneKey::track(100, AutomationTarget::pan()),
                        Rect{ { 240, k_lanes_top + 40 }, { right, k_lanes_top + 360 } } }));
    EXPECT_EQ(shown.view.row_tops, (std::vector<float>{ 0, 72 + 360 }));
    // The lane's own fill, between the band's top reference line and the lane's top.
    EXPECT_TRUE(near(renderer.pixel(600, 141), panel));

    const PaintRecording painted = shown.harness.record(shown.body());
    const std::vector<std::string> texts = test::painted_texts(painted);
    const auto hints = std::count(texts.begin(), texts.end(), std::string(k_empty_lane_hint));
    EXPECT_EQ(hints, 1);
    const Shape* hint = test::painted_text(painted, k_empty_lane_hint);
    ASSERT_NE(hint, nullptr);
    EXPECT_NEAR(hint->rect.center().y, k_lanes_top + 20, 1.0f);
    EXPECT_NEAR(hint->rect.min.x, 240 + 70, 0.5f);
}

TEST(TimelineAutomationLanes, AClickOnALaneOpensTheEditorOnItsCurve) {
    Canvas c(lanes_project(true));
    c.view.audio_editor = AudioEditor{ 7 };
    c.document->selected_tracks = { 101 };
    c.document->master_selected = true;
    c.harness.frames_until_idle(c.body());
    ASSERT_FALSE(c.view.automation_editor);

    c.view.samples_per_pixel = 250.0;
    c.view.scroll_samples = 4000.0;
    c.harness.click({ 600, k_lanes_top + 200 });
    c.harness.frames_until_idle(c.body());
    ASSERT_TRUE(c.view.automation_editor);
    EXPECT_EQ(c.view.automation_editor->samples_per_pixel, 250.0);
    EXPECT_EQ(c.view.automation_editor->scroll, 4000.0);
    EXPECT_EQ(c.view.automation_editor->band_height, 200.0f);
    EXPECT_EQ(c.view.lane_targets.at(100), AutomationTarget::pan());
    EXPECT_FALSE(c.view.audio_editor);
    EXPECT_EQ(c.document->selected_tracks, (std::vector<std::uint64_t>{ 100 }));
    EXPECT_FALSE(c.document->master_selected);

    // A click on the other lane of the same, now selected, track keeps the
    // editor's view and the selection, and switches the curve.
    c.view.automation_editor->scroll = 9.0;
    c.document->master_selected = true;
    // The editor's window, moved off the lanes it floats over.
    c.harness.frame([&](editors::Ui& ui) {
        timeline_ui(c.view, ui, k_pane, c.settings);
        ImGui::SetWindowPos("###automation-editor", { 0, 580 });
    });
    // The pointer comes over the lane before it presses, as a hand's would.
    c.harness.move_to({ 600, k_lanes_top + 20 });
    c.harness.frames_until_idle(c.body());
    c.harness.click({ 600, k_lanes_top + 20 });
    c.harness.frames_until_idle(c.body());
    EXPECT_EQ(c.view.automation_editor->scroll, 9.0);
    EXPECT_EQ(c.view.lane_targets.at(100), AutomationTarget::gain());
    EXPECT_TRUE(c.document->master_selected);
}

TEST(TimelineAutomationLanes, ClipEnvelopesSitAtTheirOwnTimesAndNeedRoom) {
    TimelineView view;
    view.scroll_samples = 0.0;
    view.samples_per_pixel = 100.0;
    Track track;
    track.id = 1;
    track.color = { 240, 240, 200 };
    Clip clip;
    clip.id = 9;
    clip.start = 48000;
    clip.offset = 96000;
    clip.length = 48000;
    AutomationLane envelope = lane_of(AutomationTarget::param_of(3, "mix"), 1.0f,
                                      { { 96000, 0.5f, CurveShape::Linear, 0.0f },
                                        { 120000, 1.0f, CurveShape::Linear, 0.0f } });
    AutomationLane hidden = envelope;
    hidden.visible = false;
    clip.automation = { hidden, envelope };
    track.clips = { clip };
    AutomationTargetInfo mix;
    mix.name = "Echo: Mix";
    view.envelope_labels[{ 9, 1 }] = mix;

    const float row_top = 100.0f;
    EXPECT_TRUE(clip_envelopes(view, clip, row_top, row_top + 38.0f, k_clip_area).empty());
    const std::vector<ClipEnvelope> shown = clip_envelopes(view, clip, row_top, row_top + 39.0f, k_clip_area);
    ASSERT_EQ(shown.size(), 1u);
    const AutomationLaneView& v = shown[0].view;
    EXPECT_EQ(shown[0].lane, 1u);
    EXPECT_EQ(v.key, AutomationLaneKey::clip(9, AutomationTarget::param_of(3, "mix")));
    EXPECT_EQ(v.offset, -48000);
    EXPECT_TRUE(v.over_clip);
    EXPECT_EQ(v.rect, (Rect{ { 240 + 480, row_top + 16 }, { 1000, row_top + 36 } }));
    // The envelope's first point sits on the clip's start, and a point
    // placed there gets the source time back.
    EXPECT_FLOAT_EQ(lane_time_to_x(v, 96000), 240 + 480);
    EXPECT_EQ(lane_x_to_time(v, 240 + 720), 120000u);
    EXPECT_EQ(lane_hit_test(v, clip.automation[1].points, 240 + 720, v.rect.min.y + 7),
              AutomationHit::point(1));

    PaintRecording painted;
    editors::Painter painter(nullptr, nullptr, k_clip_area, &painted);
    paint_clip_envelopes(painter, view, track, row_top, row_top + 72.0f, k_clip_area,
                         editors::default_dark_visuals());
    std::vector<float> dots;
    for (const Shape& s : painted)
        if (s.kind == Shape::Kind::Circle && s.fill == editors::white)
            dots.push_back(s.rect.center().x);
    EXPECT_EQ(dots, (std::vector<float>{ 240 + 480, 240 + 720 }));
    const Shape* label = test::painted_text(painted, "Echo: Mix");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->fill, Rgba::rgb(20, 20, 20));
}

} // namespace
} // namespace orvella::ui
