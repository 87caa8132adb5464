// The automation lane editor driven by scripted pointer input on lanes drawn
// in a headless frame: clicks, the point menu and the value entry, the drag
// gestures and their undo steps, and the point mover's limits.

#include "orvella/ui/timeline/automation/lane_editor.hpp"
#include "orvella/ui/timeline/automation_values.hpp"
#include "orvella/ui/timeline/draw/automation_lane.hpp"

#include "support/painted_text.hpp"
#include "support/timeline_pane.hpp"

#include "orvella/editors_testing/harness.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Modifiers;
using editors::PaintRecording;
using editors::PointerButton;
using editors::Rect;
using editors::Vec2;
using Times = std::vector<std::uint64_t>;

// The volume lane runs from (100, 100) to (700, 300): x = 100 + t / 100,
// y = 293 − 186 × the fader position (0 dB at 147.92). A pan lane lies under
// it from y 320 to 390.
constexpr Rect k_lane{ { 100, 100 }, { 700, 300 } };
constexpr Rect k_lower{ { 100, 320 }, { 700, 390 } };

float x_of(std::uint64_t t) { return 100.0f + static_cast<float>(t) / 100.0f; }

AutomationTargetInfo level_info() {
    AutomationTargetInfo info;
    info.kind = TargetKind::Level;
    info.name = "Volume";
    info.min = -60.0f;
    info.max = 12.0f;
    return info;
}

AutomationTargetInfo range_info(TargetKind kind, float min, float max) {
    AutomationTargetInfo info;
    info.kind = kind;
    info.name = "Lane";
    info.min = min;
    info.max = max;
    return info;
}

AutomationPoint pt(std::uint64_t t, float v, CurveShape shape = CurveShape::Linear, float tension = 0.0f) {
    return { t, v, shape, tension };
}

Modifiers mods(bool shift, bool ctrl = false, bool alt = false) {
    Modifiers m;
    m.shift = shift;
    m.ctrl = ctrl;
    m.command = ctrl;
    m.alt = alt;
    return m;
}

/** Track 1 with a volume lane of `points` and a pan lane of `pan`, drawn
    in one headless frame per step. */
struct LaneRig {
    History history;
    TimelineView view{};
    editors::testing::Harness harness{ { 800, 400 } };
    AutomationTargetInfo info = level_info();
    AutomationTargetInfo pan_info = range_info(TargetKind::Pan, -1.0f, 1.0f);
    Rect rect = k_lane;
    bool over_clip = false;
    /** Whether a text field held the keyboard in the last frame. */
    bool keyboard_held = false;

    explicit LaneRig(std::vector<AutomationPoint> points, std::vector<AutomationPoint> pan = {})
        : history(project_of(std::move(points), std::move(pan))) {
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        frame();
    }

    static Project project_of(std::vector<AutomationPoint> points, std::vector<AutomationPoint> pan) {
        Project p = Project::create("Lanes", 48000);
        Track t;
        t.id = 1;
        AutomationLane volume;
        volume.visible = true;
        volume.points = std::move(points);
        AutomationLane pan_lane;
        pan_lane.target = AutomationTarget::pan();
        pan_lane.visible = true;
        pan_lane.points = std::move(pan);
        t.automation = { volume, pan_lane };
        p.tracks.emplace_back(std::move(t));
        return p;
    }

    static AutomationLaneKey volume_key() { return AutomationLaneKey::track(1, AutomationTarget::gain()); }
    static AutomationLaneKey pan_key() { return AutomationLaneKey::track(1, AutomationTarget::pan()); }

    AutomationLaneView lane_view(const AutomationLaneKey& key, const AutomationTargetInfo& i, Rect r) const {
        return AutomationLaneView{ .key = key,
                                   .info = &i,
                                   .rect = r,
                                   .clip = { { 0, 0 }, { 800, 400 } },
                                   .scroll = 0.0,
                                   .samples_per_pixel = 100.0,
                                   .left = 100.0f,
                                   .over_clip = over_clip };
    }
    void body(editors::Ui& ui) {
        automation_lane_ui(view, ui, history, lane_view(volume_key(), info, rect));
        automation_lane_ui(view, ui, history, lane_view(pan_key(), pan_info, k_lower));
        keyboard_held = ui.widget_holds_keyboard();
    }
    void frame() {
        harness.frame([&](editors::Ui& ui) { body(ui); });
    }
    PaintRecording record() {
        return harness.record([&](editors::Ui& ui) { body(ui); });
    }
    void push(InputEvent e) { harness.ui().push_event(e); }
    void hold(Modifiers m) { timeline_test::push_modifiers(harness.ui(), m); }
    void move(Vec2 at) { timeline_test::push_move(harness.ui(), at); }
    void button(Vec2 at, bool down, PointerButton b = PointerButton::Primary) {
        timeline_test::push_button(harness.ui(), at, down, b);
    }
    void key(editors::Key k) {
        for (const bool down : { true, false }) {
            InputEvent e;
            e.kind = InputEvent::Kind::Key;
            e.key = k;
            e.pressed = down;
            push(e);
            frame();
        }
    }
    void type(std::string text) {
        InputEvent e;
        e.kind = InputEvent::Kind::Text;
        e.text = std::move(text);
        push(e);
        frame();
    }
    /** A second-long frame, so that the next click starts no double click. */
    void pause() {
        harness.time_step(1.0f);
        frame();
        harness.time_step(1.0f / 60.0f);
    }
    void click(Vec2 at, Modifiers held = {}, PointerButton b = PointerButton::Primary) {
        hold(held);
        move(at);
        frame();
        button(at, true, b);
        frame();
        button(at, false, b);
        frame();
        hold({});
        frame();
        pause();
    }
    /** Press at `from`, one frame per point of `path`, release at its end. */
    void drag(Vec2 from, const std::vector<Vec2>& path, Modifiers held = {}) {
        hold(held);
        move(from);
        frame();
        button(from, true);
        frame();
        for (const Vec2 p : path) {
            move(p);
            frame();
        }
        button(path.back(), false);
        frame();
        hold({});
        frame();
        pause();
    }
    /** Clicks the middle of where `text` was painted; false when it was not. */
    bool choose(std::string_view text) {
        const PaintRecording rec = record();
        const editors::Shape* s = test::painted_text(rec, text);
        if (s == nullptr)
            return false;
        click(s->rect.center());
        return true;
    }

    const AutomationLane& volume() const { return *volume_key().find(history.project); }
    std::size_t steps() const { return history.undo_stack.size(); }
    std::string last_label() const { return history.undo_stack.empty() ? "" : history.undo_stack.back().label; }
    Times selected() const { return view.automation_selection ? view.automation_selection->times : Times{}; }
    float y_of(float value) const { return lane_value_to_y(info, rect, value); }
};

Times times_of(const AutomationLane& lane) {
    Times out;
    for (const AutomationPoint& p : lane.points)
        out.push_back(p.time);
    return out;
}

// --- clicks ----------------------------------------------------------------

TEST(AutomationLaneClicks, AddSelectToggleAndDelete) {
    LaneRig r({ pt(10000, 0.0f), pt(50000, 0.0f) });
    // Halfway along the flat segment: a point with the curve's value.
    r.click({ x_of(30000), r.y_of(0.0f) });
    ASSERT_EQ(times_of(r.volume()), (Times{ 10000, 30000, 50000 }));
    EXPECT_FLOAT_EQ(r.volume().points[1].value, 0.0f);
    EXPECT_EQ(r.selected(), (Times{ 30000 }));
    EXPECT_EQ(r.steps(), 1u);
    EXPECT_EQ(r.last_label(), "Add automation point");

    // Shift toggles points in and out of the selection.
    r.click({ x_of(10000), r.y_of(0.0f) }, mods(true));
    EXPECT_EQ(r.selected(), (Times{ 10000, 30000 }));
    r.click({ x_of(30000), r.y_of(0.0f) }, mods(true));
    EXPECT_EQ(r.selected(), (Times{ 10000 }));
    // A plain click selects one point alone.
    r.click({ x_of(50000), r.y_of(0.0f) });
    EXPECT_EQ(r.selected(), (Times{ 50000 }));

    // Alt on a segment does nothing; Alt on a point deletes it.
    r.click({ x_of(20000), r.y_of(0.0f) }, mods(false, false, true));
    EXPECT_EQ(r.steps(), 1u);
    r.click({ x_of(30000), r.y_of(0.0f) }, mods(false, false, true));
    EXPECT_EQ(times_of(r.volume()), (Times{ 10000, 50000 }));
    EXPECT_EQ(r.last_label(), "Delete automation point");
    EXPECT_FALSE(r.view.automation_selection.has_value());
    EXPECT_EQ(r.steps(), 2u);
}

TEST(AutomationLaneClicks, ShiftOnAnotherLaneStartsItsOwnSelection) {
    LaneRig r({ pt(10000, 0.0f), pt(50000, 0.0f) }, { pt(20000, 0.0f) });
    r.click({ x_of(10000), r.y_of(0.0f) });
    r.click({ x_of(50000), r.y_of(0.0f) }, mods(true));
    ASSERT_EQ(r.selected(), (Times{ 10000, 50000 }));
    r.click({ x_of(20000), lane_value_to_y(r.pan_info, k_lower, 0.0f) }, mods(true));
    ASSERT_TRUE(r.view.automation_selection.has_value());
    EXPECT_EQ(r.view.automation_selection->key, LaneRig::pan_key());
    EXPECT_EQ(r.selected(), (Times{ 20000 }));
}

TEST(AutomationLaneClicks, EmptySpaceByToolAndLaneKind) {
    {
        // The Range tool's click on empty space only clears the selection.
        LaneRig r({ pt(10000, 0.0f) });
        r.view.automation_selection = AutomationPointSelection{ LaneRig::volume_key(), { 10000 } };
        r.view.tool = static_cast<std::uint8_t>(TimelineTool::Range);
        r.click({ x_of(30000), 280.0f });
        EXPECT_FALSE(r.view.automation_selection.has_value());
        EXPECT_EQ(r.steps(), 0u);
    }
    {
        // A mute lane with no lane yet: the click makes one with 0 or 1.
        LaneRig r({});
        r.history.project.tracks[0].make_mut().automation.clear();
        r.info = range_info(TargetKind::Toggle, 0.0f, 1.0f);
        r.click({ x_of(30000), r.y_of(0.62f) });
        r.click({ x_of(40000), r.y_of(0.3f) });
        ASSERT_NE(LaneRig::volume_key().find(r.history.project), nullptr);
        const AutomationLane& lane = r.volume();
        ASSERT_EQ(times_of(lane), (Times{ 30000, 40000 }));
        EXPECT_EQ(lane.points[0].value, 1.0f);
        EXPECT_EQ(lane.points[1].value, 0.0f);
        EXPECT_EQ(r.selected(), (Times{ 40000 }));
        r.history.undo();
        r.history.undo();
        EXPECT_EQ(LaneRig::volume_key().find(r.history.project), nullptr);
    }
}

TEST(AutomationLaneClicks, TheEarlierOfTwoEquallyNearPointsWins) {
    LaneRig r({ pt(20000, 0.0f), pt(20500, 0.0f) });
    r.click({ 302.5f, r.y_of(0.0f) });
    EXPECT_EQ(r.selected(), (Times{ 20000 }));
}

TEST(AutomationLaneHover, HintsByWhatIsUnderThePointer) {
    LaneRig r({ pt(10000, 0.0f), pt(50000, 0.0f) });
    const auto hint_at = [&](Vec2 at) {
        r.move(at);
        const PaintRecording rec = r.record();
        for (const std::string& t : test::painted_texts(rec))
            if (t.find("Click") != std::string::npos || t.find("Drag to move") != std::string::npos)
                return t;
        return std::string();
    };
    EXPECT_EQ(hint_at({ x_of(10000), r.y_of(0.0f) }),
              "Drag to move (Shift: finely, Ctrl: value only) \u00b7 Alt+click deletes \u00b7 Double-click to type a "
              "value");
    EXPECT_EQ(hint_at({ x_of(30000), r.y_of(0.0f) }),
              "Click adds a point on the curve \u00b7 Drag moves this segment \u00b7 Alt+drag bends it");
    EXPECT_EQ(hint_at({ x_of(55000), r.y_of(0.0f) }), "Click adds a point on the line \u00b7 Drag moves the line");
    EXPECT_EQ(hint_at({ x_of(30000), 280.0f }), "Click adds a point \u00b7 Ctrl+drag draws \u00b7 Shift+drag selects points");
    r.view.in_automation_editor = true;
    EXPECT_EQ(hint_at({ x_of(30000), 280.0f }), "");
    r.view.in_automation_editor = false;
    r.rect = { { 100, 100 }, { 700, 129 } };
    EXPECT_EQ(hint_at({ x_of(30000), 125.0f }), "");
}

TEST(AutomationLaneHover, SelectedPointsShowWhereTheCurveIsTooDenseForDots) {
    // A point every pixel: the curve draws no dot, the selection still shows.
    std::vector<AutomationPoint> points;
    for (std::uint64_t t = 0; t <= 2000; t += 100)
        points.push_back(pt(t, -6.0f));
    LaneRig r(points);
    r.view.automation_selection = AutomationPointSelection{ LaneRig::volume_key(), { 500, 600, 1500 } };
    const AutomationLaneView lane = r.lane_view(LaneRig::volume_key(), r.info, r.rect);
    const PaintRecording rec = r.harness.record([&](editors::Ui& ui) {
        editors::Painter painter = ui.painter();
        timeline::paint_automation_curve(painter, r.rect, r.volume().points, lane_time_mapping(lane), r.info,
                                         editors::white);
        r.body(ui);
    });
    std::vector<float> plain;
    std::vector<float> selected;
    for (const editors::Shape& s : rec) {
        if (s.kind != editors::Shape::Kind::Circle)
            continue;
        if (s.rounding == 4.5f)
            plain.push_back(s.rect.center().x);
        if (s.rounding == 5.5f)
            selected.push_back(s.rect.center().x);
    }
    EXPECT_EQ(plain, std::vector<float>{});
    EXPECT_EQ(selected, (std::vector<float>{ x_of(500), x_of(600), x_of(1500) }));
}

TEST(AutomationLaneHover, CursorsByToolAndWhatIsUnderThePointer) {
    using editors::CursorIcon;
    LaneRig r({ pt(10000, 0.0f), pt(50000, -6.0f) });
    const Vec2 point{ x_of(10000), r.y_of(0.0f) };
    const Vec2 segment{ x_of(30000), r.y_of(*automation_value_at(r.volume().points, 30000)) };
    const Vec2 empty{ x_of(30000), 280.0f };
    struct Case {
        bool editor;
        std::uint8_t tool;
        Vec2 at;
        bool alt;
        CursorIcon want;
    };
    const Case cases[] = {
        { false, 0, point, false, CursorIcon::Grab },
        { false, 0, segment, false, CursorIcon::ResizeVertical },
        { false, 0, empty, false, CursorIcon::Crosshair },
        { true, 0, segment, false, CursorIcon::Crosshair },
        { true, 0, segment, true, CursorIcon::ResizeVertical },
        { true, 1, empty, false, CursorIcon::Default },
        { true, 1, segment, false, CursorIcon::ResizeVertical },
        { true, 4, point, false, CursorIcon::NotAllowed },
        { true, 4, segment, false, CursorIcon::Default },
    };
    for (const Case& c : cases) {
        r.view.in_automation_editor = c.editor;
        r.view.automation_tool = c.tool;
        r.hold(mods(false, false, c.alt));
        r.move(c.at);
        r.frame();
        EXPECT_EQ(r.harness.ui().cursor(), c.want) << c.editor << " " << int(c.tool) << " " << c.at.y;
    }
}

// --- the point menu and the value entry --------------------------------------

TEST(AutomationPointMenu, DeleteRowsFollowTheSelection) {
    LaneRig r({ pt(10000, 0.0f), pt(20000, -6.0f), pt(30000, 0.0f), pt(40000, -6.0f) });
    r.click({ x_of(20000), r.y_of(-6.0f) }, {}, PointerButton::Secondary);
    ASSERT_EQ(r.selected(), (Times{ 20000 }));
    EXPECT_TRUE(r.choose("Delete point"));
    EXPECT_EQ(times_of(r.volume()), (Times{ 10000, 30000, 40000 }));
    EXPECT_EQ(r.last_label(), "Delete automation point");

    r.view.automation_selection = AutomationPointSelection{ LaneRig::volume_key(), { 10000, 30000, 40000 } };
    r.click({ x_of(30000), r.y_of(0.0f) }, {}, PointerButton::Secondary);
    EXPECT_EQ(r.selected(), (Times{ 10000, 30000, 40000 }));
    EXPECT_FALSE(test::painted_text(r.record(), "Delete point"));
    EXPECT_TRUE(r.choose("Delete the selected points"));
    EXPECT_TRUE(r.volume().points.empty());
    EXPECT_EQ(r.steps(), 2u);
}

TEST(AutomationPointMenu, StepDropsTheBend) {
    LaneRig r({ pt(10000, -20.0f, CurveShape::Linear, 0.7f), pt(50000, 0.0f) });
    r.click({ x_of(10000), r.y_of(-20.0f) }, {}, PointerButton::Secondary);
    ASSERT_TRUE(r.choose("Step"));
    EXPECT_EQ(r.volume().points[0].shape, CurveShape::Step);
    EXPECT_EQ(r.volume().points[0].tension, 0.0f);
    EXPECT_EQ(r.last_label(), "Automation curve");
}

TEST(AutomationPointMenu, TheShapesAreNamedAsCurvesInFrench) {
    // "Smooth" and "Step" elsewhere name a smoothing knob and a grid step.
    LaneRig r({ pt(10000, -20.0f, CurveShape::Linear, 0.7f), pt(50000, 0.0f) });
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    r.click({ x_of(10000), r.y_of(-20.0f) }, {}, PointerButton::Secondary);
    for (const char* shape : { "Linéaire", "Lisse", "En escalier" })
        EXPECT_TRUE(test::painted_text(r.record(), shape)) << shape;
    const bool chosen = r.choose("Lisse");
    editors::set_language(editors::InterfaceLanguage::English);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(r.volume().points[0].shape, CurveShape::Smooth);
}

TEST(AutomationPointMenu, LaneRows) {
    LaneRig r({});
    r.click({ x_of(30000), 280.0f }, {}, PointerButton::Secondary);
    r.history.undo_stack.clear();
    // No points: the rows are there but inert.
    for (const char* row : { "Select every point", "Delete the selected points", "Delete every point" })
        EXPECT_TRUE(test::painted_text(r.record(), row)) << row;
    EXPECT_TRUE(r.choose("Delete every point"));
    EXPECT_EQ(r.steps(), 0u);

    r.history.edit("Points", std::nullopt, [](Project& p) {
        p.tracks[0].make_mut().automation[0].points = { pt(10000, 0.0f), pt(20000, 0.0f) };
    });
    r.pause();
    r.click({ x_of(30000), 280.0f }, {}, PointerButton::Secondary);
    ASSERT_TRUE(r.choose("Select every point"));
    EXPECT_EQ(r.selected(), (Times{ 10000, 20000 }));
    r.click({ x_of(30000), 280.0f }, {}, PointerButton::Secondary);
    ASSERT_TRUE(r.choose("Delete every point"));
    EXPECT_EQ(r.last_label(), "Clear automation lane");
    ASSERT_NE(LaneRig::volume_key().find(r.history.project), nullptr);
    EXPECT_TRUE(r.volume().points.empty());
    EXPECT_FALSE(r.view.automation_selection.has_value());
}

TEST(AutomationValueEntry, OpensWithTheValueWarnsAndOnlyEnterWrites) {
    LaneRig r({ pt(10000, -6.0f), pt(50000, 0.0f) });
    const Vec2 on_point{ x_of(10000), r.y_of(-6.0f) };
    r.click(on_point, {}, PointerButton::Secondary);
    ASSERT_TRUE(r.choose("Type a value\u2026"));
    ASSERT_TRUE(r.view.automation_entry.has_value());
    EXPECT_EQ(r.view.automation_entry->text, "-6.0 dB");
    r.frame();
    EXPECT_TRUE(r.keyboard_held);

    // Clear the field, type a text that is no value: warned, and Enter
    // closes without a step.
    for (int i = 0; i < 8; ++i)
        r.key(editors::Key::Backspace);
    r.type("abc");
    EXPECT_TRUE(test::painted_text(r.record(), "Not a value of this lane"));
    const std::size_t before = r.steps();
    r.key(editors::Key::Enter);
    r.frame();
    EXPECT_FALSE(r.view.automation_entry.has_value());
    EXPECT_EQ(r.steps(), before);

    // Escape never writes, even a value that reads.
    open_value_entry(r.view, r.history.project, LaneRig::volume_key(), 10000, r.info, on_point);
    r.frame();
    r.frame();
    for (int i = 0; i < 8; ++i)
        r.key(editors::Key::Backspace);
    r.type("-3");
    r.key(editors::Key::Escape);
    EXPECT_FALSE(r.view.automation_entry.has_value());
    EXPECT_EQ(r.steps(), before);

    // A double click opens it too; Enter writes the typed value.
    r.move(on_point);
    r.frame();
    r.button(on_point, true);
    r.frame();
    r.button(on_point, false);
    r.frame();
    r.button(on_point, true);
    r.frame();
    r.button(on_point, false);
    r.frame();
    ASSERT_TRUE(r.view.automation_entry.has_value());
    r.frame();
    for (int i = 0; i < 8; ++i)
        r.key(editors::Key::Backspace);
    r.type("-3");
    r.key(editors::Key::Enter);
    r.frame();
    EXPECT_FALSE(r.view.automation_entry.has_value());
    EXPECT_FLOAT_EQ(r.volume().points[0].value, -3.0f);
    EXPECT_EQ(r.last_label(), "Automation point value");
}

// --- gestures ------------------------------------------------------------------

TEST(AutomationMovePoints, RoomIsHeldByStayingPointsAndTimeZero) {
    const AutomationTargetInfo info = level_info();
    struct Case {
        std::vector<std::uint64_t> moving;
        std::int64_t shift;
        Times want;
    };
    // Points at 100, 200, 300, 400.
    const Case cases[] = {
        { { 200 }, 500, { 100, 299, 300, 400 } },     // stops one sample before its neighbour
        { { 100 }, -500, { 0, 200, 300, 400 } },      // the first stops at 0
        { { 200, 300 }, 150, { 100, 299, 399, 400 } }, // a group stops as a whole
        { { 200, 300 }, -150, { 100, 101, 201, 400 } },
        { { 100, 200, 300, 400 }, -150, { 0, 100, 200, 300 } },
    };
    for (const Case& c : cases) {
        std::vector<AutomationPoint> points{ pt(100, 0.0f), pt(200, 0.0f), pt(300, 0.0f), pt(400, 0.0f) };
        move_points(points, c.moving, c.shift, 0.0f, info);
        EXPECT_EQ(times_of(AutomationLane{ .points = points }), c.want) << c.shift;
    }
    // The same change of fader position, not the same change of dB.
    std::vector<AutomationPoint> points{ pt(100, -30.0f), pt(200, 0.0f) };
    const Times moved = move_points(points, Times{ 100, 200 }, 0, 0.12f, info);
    EXPECT_EQ(moved, (Times{ 100, 200 }));
    EXPECT_NEAR(lane_value_position(info, points[0].value), 0.38f, 1e-5f);
    EXPECT_NEAR(lane_value_position(info, points[1].value), 0.90f, 1e-5f);
}

TEST(AutomationGestures, MoveFinelyAndValuesOnly) {
    LaneRig r({ pt(10000, -20.0f), pt(50000, -20.0f) });
    const Vec2 on{ x_of(10000), r.y_of(-20.0f) };
    // Ctrl: the time stays.
    r.drag(on, { { on.x + 50.0f, on.y - 10.0f }, { on.x + 100.0f, on.y - 20.0f } }, mods(false, true));
    EXPECT_EQ(r.volume().points[0].time, 10000u);
    EXPECT_NEAR(r.y_of(r.volume().points[0].value), on.y - 20.0f, 0.01f);
    EXPECT_EQ(r.last_label(), "Move automation point");
    EXPECT_EQ(r.selected(), (Times{ 10000 }));

    // Shift: a tenth of the way, with no pull to the references.
    LaneRig f({ pt(10000, -20.0f), pt(50000, -20.0f) });
    f.drag(on, { { on.x + 50.0f, on.y - 20.0f }, { on.x + 100.0f, on.y - 40.0f } }, mods(true));
    EXPECT_EQ(f.volume().points[0].time, 10000u + 1000u);
    EXPECT_NEAR(f.y_of(f.volume().points[0].value), on.y - 4.0f, 0.01f);
}

TEST(AutomationGestures, BendByDraggingDown) {
    struct Case {
        float dy;
        float tension;
    };
    for (const Case c : { Case{ 80.0f, 0.5f }, Case{ 160.0f, 1.0f }, Case{ 240.0f, 1.0f }, Case{ 6.0f, 0.0f } }) {
        LaneRig r({ pt(10000, -40.0f), pt(50000, 0.0f) });
        const Vec2 on{ x_of(30000),
                       r.y_of(*automation_value_at(r.volume().points, 30000)) };
        // The pointer leaves the press's threshold sideways first.
        r.drag(on, { { on.x + 10.0f, on.y }, { on.x + 10.0f, on.y + c.dy } }, mods(false, false, true));
        EXPECT_NEAR(r.volume().points[0].tension, c.tension, 1e-5f) << c.dy;
        // A bend that ends straight changed nothing.
        EXPECT_EQ(r.last_label(), c.tension == 0.0f ? "" : "Bend automation curve");
    }
    // A stepped point bends from no tension and becomes Linear; "Straight"
    // shows while it is straight.
    LaneRig r({ pt(10000, -40.0f, CurveShape::Step), pt(50000, 0.0f) });
    const Vec2 on{ x_of(30000), r.y_of(-40.0f) };
    r.hold(mods(false, false, true));
    r.move(on);
    r.frame();
    r.button(on, true);
    r.frame();
    r.move({ on.x + 10.0f, on.y + 2.0f });
    r.frame();
    r.move({ on.x + 10.0f, on.y + 3.0f });
    EXPECT_TRUE(test::painted_text(r.record(), "Straight"));
    r.move({ on.x + 10.0f, on.y - 40.0f });
    r.frame();
    r.button({ on.x + 10.0f, on.y - 40.0f }, false);
    r.frame();
    EXPECT_EQ(r.volume().points[0].shape, CurveShape::Linear);
    EXPECT_NEAR(r.volume().points[0].tension, -0.25f, 1e-5f);
}

TEST(AutomationGestures, DrawEitherWayAndThinTheLine) {
    const auto drawn = [](bool rightwards) {
        LaneRig r({ pt(5000, 0.0f), pt(20000, -30.0f), pt(60000, 0.0f) });
        // A straight line at −12 dB sampled from x 150 to 550 every 10 px,
        // the press and the drag's start just outside that span.
        std::vector<Vec2> path;
        for (int i = -1; i <= 40; ++i)
            path.push_back({ 150.0f + 10.0f * static_cast<float>(rightwards ? i : 40 - i), r.y_of(-12.0f) });
        const Vec2 from{ rightwards ? 130.0f : 570.0f, path.front().y };
        r.drag(from, path, mods(false, true));
        EXPECT_EQ(r.last_label(), "Draw automation");
        EXPECT_EQ(r.steps(), 1u);
        return r.volume().points;
    };
    const std::vector<AutomationPoint> right = drawn(true);
    EXPECT_EQ(right, drawn(false));
    // The drawn span replaced the points inside it, and of its straight
    // line only the ends stay.
    ASSERT_EQ(times_of(AutomationLane{ .points = right }), (Times{ 5000, 45000, 60000 }));
    EXPECT_NEAR(right[0].value, -12.0f, 0.01f);
    EXPECT_NEAR(right[1].value, -12.0f, 0.01f);

    // Steps under 4 px add nothing.
    LaneRig r({});
    const float y = r.y_of(-12.0f);
    r.drag({ 150.0f, y }, { { 160.0f, y }, { 170.0f, y }, { 172.0f, y }, { 173.5f, y } }, mods(false, true));
    EXPECT_EQ(times_of(r.volume()), (Times{ 7000 }));
}

TEST(AutomationGestures, RectangleSelectsBordersIncluded) {
    LaneRig r({ pt(10000, 0.0f), pt(20000, -12.0f), pt(30000, 0.0f), pt(40000, -12.0f) });
    r.view.automation_tool = 1;
    r.view.in_automation_editor = true;
    // From empty space to the second point exactly.
    r.drag({ 150.0f, 120.0f }, { { 260.0f, 200.0f }, { x_of(20000), r.y_of(-12.0f) } });
    EXPECT_EQ(r.selected(), (Times{ 10000, 20000 }));
    EXPECT_EQ(r.steps(), 0u);
    // A new rectangle replaces it; with Shift it adds.
    r.drag({ x_of(39000), 120.0f }, { { 500.0f, 200.0f }, { x_of(41000), 290.0f } });
    EXPECT_EQ(r.selected(), (Times{ 40000 }));
    r.drag({ x_of(29000), 120.0f }, { { 400.0f, 200.0f }, { x_of(31000), 290.0f } }, mods(true));
    EXPECT_EQ(r.selected(), (Times{ 30000, 40000 }));
}

TEST(AutomationGestures, EraserSweepsThePathBetweenFrames) {
    LaneRig r({ pt(10000, 0.0f), pt(30000, 0.0f), pt(30000 + 1500, -12.0f), pt(50000, 0.0f) });
    r.view.automation_tool = 4;
    r.view.in_automation_editor = true;
    // One frame jumps across the point at x 400; 9 px above it on the way.
    const float y = r.y_of(0.0f) - 9.0f;
    r.drag({ 300.0f, y }, { { 310.0f, y }, { 500.0f, y } });
    EXPECT_EQ(times_of(r.volume()), (Times{ 10000, 31500, 50000 }));
    EXPECT_EQ(r.last_label(), "Erase automation");
}

TEST(AutomationGestures, FramesOfAMoveEqualARebuildFromThePressAndUndoExactly) {
    std::vector<AutomationPoint> points;
    for (std::uint64_t k = 0; k < 12; ++k)
        points.push_back(pt(10000 + k * 4000, -30.0f + 3.0f * static_cast<float>(k % 4)));
    LaneRig r(points);
    const AutomationLane before = r.volume();
    Times moving;
    for (std::size_t k = 4; k < 8; ++k)
        moving.push_back(before.points[k].time);
    r.view.automation_selection = AutomationPointSelection{ LaneRig::volume_key(), moving };
    const Vec2 on{ x_of(before.points[5].time), r.y_of(before.points[5].value) };
    const auto to = [&](Vec2 p) {
        r.move(p);
        r.frame();
    };
    to(on);
    r.button(on, true);
    r.frame();
    to({ on.x + 15.0f, on.y - 12.0f });
    to({ on.x + 25.0f, on.y + 9.0f });
    to({ on.x + 20.0f, on.y + 4.0f });
    ASSERT_EQ(r.steps(), 1u);
    const AutomationLane moved = r.volume();
    ASSERT_EQ(moved.points.size(), before.points.size());
    for (std::size_t k = 0; k < before.points.size(); ++k) {
        if (k < 4 || k >= 8)
            EXPECT_EQ(moved.points[k], before.points[k]) << k;
        else
            EXPECT_EQ(moved.points[k].time - before.points[k].time, moved.points[4].time - before.points[4].time);
    }
    EXPECT_NE(moved.points[5].time, before.points[5].time);

    // An undo while the button is held: the next frame, in place again,
    // rebuilds the lane from the copy taken at the press, as a new step.
    r.history.undo();
    EXPECT_EQ(r.volume(), before);
    r.frame();
    EXPECT_EQ(r.volume(), moved);
    to({ on.x + 30.0f, on.y + 4.0f });
    to({ on.x + 20.0f, on.y + 4.0f });
    EXPECT_EQ(r.volume(), moved);
    r.button({ on.x + 20.0f, on.y + 4.0f }, false);
    r.frame();
    r.pause();
    EXPECT_EQ(r.steps(), 1u);
    EXPECT_EQ(r.last_label(), "Move automation point");
    r.history.undo();
    EXPECT_EQ(r.volume(), before);
    r.history.redo();
    EXPECT_EQ(r.volume(), moved);
}

TEST(AutomationGestures, ADraggedValueIsPulledToStayingNeighboursThroughAnUndo) {
    // The middle point is dragged; its neighbours stay and pull its value,
    // its own old value does not.
    LaneRig r({ pt(10000, -20.0f), pt(30000, -10.0f), pt(50000, -6.0f) });
    ASSERT_GT(std::abs(r.y_of(-10.0f) - r.y_of(-6.0f)), 10.0f);
    const Vec2 on{ x_of(30000), r.y_of(-10.0f) };
    // The frame that leaves the press's threshold starts the gesture; the
    // next one moves the point.
    const auto to = [&](Vec2 p) {
        r.move(p);
        r.frame();
        r.frame();
    };
    to(on);
    r.button(on, true);
    r.frame();
    const float near_neighbour = r.y_of(-6.0f) + 3.0f;
    to({ on.x + 20.0f, near_neighbour });
    EXPECT_EQ(r.volume().points[1].value, -6.0f);
    // Sideways only, the value stays on the magnet while the time follows.
    to({ on.x + 25.0f, near_neighbour });
    EXPECT_EQ(r.volume().points[1].value, -6.0f);
    EXPECT_EQ(r.volume().points[1].time, 32500u);
    // Off the magnet and back on it.
    to({ on.x + 25.0f, on.y });
    EXPECT_EQ(r.volume().points[1].value, -10.0f);
    to({ on.x + 25.0f, near_neighbour });
    EXPECT_EQ(r.volume().points[1].value, -6.0f);
    // An undo while the button is held changes nothing the pull is worked out from.
    r.history.undo();
    to({ on.x + 30.0f, near_neighbour });
    EXPECT_EQ(r.volume().points[1].value, -6.0f);
    EXPECT_EQ(r.volume().points[1].time, 33000u);
    EXPECT_EQ(r.volume().points[2].value, -6.0f);
    r.button({ on.x + 30.0f, near_neighbour }, false);
    r.frame();
    r.pause();
    EXPECT_EQ(r.steps(), 1u);
}

TEST(AutomationGestures, OneStepPerGestureEvenWhenTheLaneWasNotDrawnAtItsEnd) {
    LaneRig r({ pt(10000, -20.0f), pt(50000, -20.0f) }, { pt(20000, 0.0f) });
    // A plain drag on empty space adds a point and carries it: one step.
    r.drag({ x_of(30000), 280.0f }, { { x_of(30000) + 20.0f, 270.0f }, { x_of(30000) + 30.0f, 260.0f } });
    EXPECT_EQ(r.steps(), 1u);
    EXPECT_EQ(r.last_label(), "Move automation point");
    EXPECT_EQ(r.volume().points.size(), 3u);
    r.history.undo();
    EXPECT_EQ(times_of(r.volume()), (Times{ 10000, 50000 }));

    // The volume lane goes out of sight while its point is dragged and
    // stays away; the next gesture, on the pan lane, is a step of its own.
    const Vec2 on{ x_of(10000), r.y_of(-20.0f) };
    r.move(on);
    r.frame();
    r.button(on, true);
    r.frame();
    r.move({ on.x + 20.0f, on.y });
    r.frame();
    r.move({ on.x + 30.0f, on.y });
    r.frame();
    ASSERT_EQ(r.steps(), 1u);
    EXPECT_EQ(r.volume().points[0].time, 13000u);
    r.rect = { { 100, -300 }, { 700, -100 } };
    r.button({ on.x + 30.0f, on.y }, false);
    r.frame();
    r.pause();
    const Vec2 pan{ x_of(20000), lane_value_to_y(r.pan_info, k_lower, 0.0f) };
    r.drag(pan, { { pan.x, pan.y - 10.0f }, { pan.x, pan.y - 20.0f } });
    EXPECT_EQ(r.steps(), 2u);
    r.history.undo();
    EXPECT_EQ(LaneRig::pan_key().find(r.history.project)->points[0].value, 0.0f);
    EXPECT_EQ(r.volume().points[0].time, 13000u);
}

} // namespace
} // namespace orvella::ui
