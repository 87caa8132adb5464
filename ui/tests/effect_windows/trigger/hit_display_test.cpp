// The trigger's hit display in the headless harness, over the insert of a
// real document: where levels, hits and the flash are painted for entries
// of a given age on the toolkit's clock, the hint and the threshold label,
// and the threshold set by clicks and drags as undo steps.

#include "effect_windows/trigger/hit_display.hpp"
#include "effect_windows/trigger/trigger_editor.hpp"

#include "support/document_fixture.hpp"

#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <functional>

namespace orvella::ui::trigger {
namespace {

using editors::PaintRecording;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::shapes_of_kind;

// The display 1000 wide at y 100: inner area x 10..990, y 110..230.
constexpr float k_top = 100.0f;
// The inner width of 980 covers four seconds, 245 points for each, with the present at the right
// edge. An entry one second old therefore stands at x 745.
constexpr float k_inner_left = 10.0f, k_inner_right = 990.0f, k_inner_top = 110.0f, k_inner_bottom = 230.0f;
// These 120 points span 60 dB, so one dB is 2 points: 0 dB lies at y 110, -30 dB at 170 and -60 dB
// at 230.
constexpr float k_h = k_inner_bottom - k_inner_top;
const Rgba k_accent = trigger_accent(0);

// A document with one trigger insert, and the editor state that lives beside it. The rig comes
// before the document because the document is created from the rig's environment and must be
// destroyed first.
struct Display {
    test::Rig rig;
    std::optional<Document> doc;
    editors::testing::Harness harness{ { 1000, 400 } };
    TriggerEditorState state;
    /** Fills the histories at the frame's time, before drawing. */
    std::function<void(double now)> fill{};

    Display() {
        Project p = Project::create("Trigger", 48000);
        Track t;
        t.id = 1;
        t.inserts.push_back(Insert{ .id = 10, .effect = "trigger" });
        p.tracks.emplace_back(std::move(t));
        // Well clear of the ids 1 and 10 given by hand above, so new ids do not collide with them.
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
    }
    // The histories are rewritten from the frame's own clock on every frame, so an entry meant to
    // be 0.1 s old is that old in whichever frame gets recorded. The cursor is placed by hand,
    // because the constants above hold only for a display starting at x 0, y 100.
    void body(editors::Ui& ui) {
        if (fill)
            fill(ImGui::GetTime());
        InsertParamHost host = *InsertParamHost::of(*doc, ChainOwner::track(1), 10);
        ImGui::SetCursorScreenPos({ 0, k_top });
        trigger_hit_display(ui, host, state, k_accent);
    }
    PaintRecording record() {
        return harness.record([&](editors::Ui& ui) { body(ui); });
    }
    void run() {
        const auto b = [&](editors::Ui& ui) { body(ui); };
        harness.frames_until_idle(b);
        harness.frame(b);
    }
    // at() throws if the parameter is missing, so a lost threshold fails the test and is not read
    // as 0.
    float threshold() const { return doc->project().insert(ChainOwner::track(1), 10)->params.at("threshold"); }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
};

// Hit discs and the flash are both circles and differ here only by order, the flash coming last.
// The pointers are valid as long as rec is.
std::vector<const Shape*> circles(const PaintRecording& rec) { return shapes_of_kind(rec, Shape::Kind::Circle); }

TEST(TriggerHitDisplay, LevelsHitsAndTheFlashStandWhereTheirAgesPutThem) {
    Display d;
    d.fill = [&](double now) {
        // Time, then detection, then input level. The detection is at full scale and the input
        // silent, which puts the two curves at opposite ends of the display.
        d.state.level_history = { { now - 1.0, 1.0f, 0.0f }, { now, 1.0f, 0.0f } };
        // Time and velocity: an old soft hit, and a fresh hard one that is also young enough to
        // light the flash.
        d.state.hit_history = { { now - 1.0, 0.0f }, { now - 0.1, 1.0f } };
    };
    const PaintRecording rec = d.record();
    const auto meshes = shapes_of_kind(rec, Shape::Kind::Mesh);
    ASSERT_EQ(meshes.size(), 2u);
    // Silence sits at -62 dB, 2/60 of the inner height under the bottom;
    // a full-scale detection at the inner top.
    const auto& input = meshes[0]->mesh.vertices;
    // Two vertices for each entry, so index 0 belongs to the older entry and index 2 to the newer.
    // The silent level comes out at 230 + 4 = 234, below the inner area.
    ASSERT_EQ(input.size(), 4u);
    EXPECT_FLOAT_EQ(input[0].pos.y, k_inner_bottom + 2.0f / 60.0f * k_h);
    EXPECT_FLOAT_EQ(input[0].pos.x, k_inner_right - 0.25f * (k_inner_right - k_inner_left));
    EXPECT_FLOAT_EQ(input[2].pos.x, k_inner_right);
    EXPECT_EQ(input[0].color, (Rgba{ 17, 17, 17, 18 }));
    EXPECT_FLOAT_EQ(meshes[1]->mesh.vertices[0].pos.y, k_inner_top);
    EXPECT_EQ(meshes[1]->mesh.vertices[0].color, editors::scale_opacity(k_accent, 0.28f));

    std::vector<const Shape*> stems;
    // The width tells the hits' stems from the other lines of the display.
    for (const Shape* s : shapes_of_kind(rec, Shape::Kind::Line))
        if (s->stroke.width == 2.0f)
            stems.push_back(s);
    ASSERT_EQ(stems.size(), 2u);
    EXPECT_FLOAT_EQ(stems[0]->points[1].y, k_inner_bottom - 0.2f * k_h) << "velocity 0: a fifth of the height";
    EXPECT_FLOAT_EQ(stems[1]->points[1].y, k_inner_top) << "velocity 1 reaches the top";

    const auto discs = circles(rec);
    ASSERT_EQ(discs.size(), 3u);
    EXPECT_FLOAT_EQ(discs[0]->rounding, 4.0f) << "an old hit's disc";
    EXPECT_FLOAT_EQ(discs[1]->rounding, 7.0f) << "0.1 s old";
    const Shape& flash = *discs[2];
    EXPECT_FLOAT_EQ(flash.rounding, 7.0f);
    EXPECT_FLOAT_EQ(flash.rect.center().x, 1000.0f - 18.0f);
    EXPECT_FLOAT_EQ(flash.rect.center().y, k_top + 18.0f);
    // The flash fades evenly over 0.3 s, so at 0.1 s it has 1 - 0.1 / 0.3 = 2/3 left, and the
    // colour channels shrink with it. The tolerance of 1 allows for rounding to whole numbers.
    EXPECT_NEAR(flash.fill.r, k_accent.r * 2.0 / 3.0, 1.0);
    EXPECT_NEAR(flash.fill.g, k_accent.g * 2.0 / 3.0, 1.0);
    EXPECT_NEAR(flash.fill.b, k_accent.b * 2.0 / 3.0, 1.0);
}

TEST(TriggerHitDisplay, TheFlashFadesInAThirdOfASecondAndHitsLeaveAfterFour) {
    struct Case {
        double age;
        std::size_t circles;
    };
    // At 0.3 s the flash has just gone and only the hit's disc is left. At 3.99 s the disc stands
    // at x 12.45, still inside the left edge at 10; at 4.01 s it would be at 7.55 and is dropped.
    for (const Case c : { Case{ 0.3, 1 }, Case{ 3.99, 1 }, Case{ 4.01, 0 } }) {
        SCOPED_TRACE(c.age);
        Display d;
        d.fill = [&](double now) { d.state.hit_history = { { now - c.age, 0.5f } }; };
        EXPECT_EQ(circles(d.record()).size(), c.circles);
    }
}

TEST(TriggerHitDisplay, QuietOrShortHistoriesShowTheHintAndNoCurve) {
    Display d;
    // Nothing fills the histories yet, so this is the display of an insert that has heard no
    // sound, with the threshold it starts from.
    PaintRecording rec = d.record();
    EXPECT_NE(editors::testing::text_shape(rec, "Play the track: its hits show here, each one found is marked"), nullptr);
    EXPECT_TRUE(shapes_of_kind(rec, Shape::Kind::Path).empty()) << "no detection line";
    EXPECT_NE(editors::testing::text_shape(rec, "Threshold -30 dB"), nullptr);

    // A single entry is loud enough to remove the hint but too little for a curve, which needs two
    // points. The hint thus follows the level and not whether a curve is drawn.
    d.fill = [&](double now) { d.state.level_history = { { now, 0.5f, 0.5f } }; };
    rec = d.record();
    EXPECT_TRUE(shapes_of_kind(rec, Shape::Kind::Mesh).empty()) << "one entry draws no curve";
    EXPECT_TRUE(shapes_of_kind(rec, Shape::Kind::Path).empty());
    EXPECT_EQ(editors::testing::text_shape(rec, "Play the track: its hits show here, each one found is marked"),
              nullptr);
}

TEST(TriggerHitDisplay, ClicksAndDragsSetTheThresholdAsUndoSteps) {
    struct Case {
        float y;
        float db;
    };
    Display d;
    d.run(); // the window exists before the pointer comes
    std::size_t steps = d.steps();
    // Each case differs in dB from the one before, so every click really changes the value. The
    // last is below the inner area, where 235 would mean -62.5 dB, and is held at -60.
    for (const Case c : { Case{ k_inner_bottom, -60.0f }, Case{ (k_inner_top + k_inner_bottom) / 2.0f, -30.0f },
                          Case{ k_inner_top, 0.0f }, Case{ 235.0f, -60.0f } }) {
        SCOPED_TRACE(c.y);
        d.harness.click({ 500.0f, c.y });
        d.run();
        EXPECT_EQ(d.threshold(), c.db);
        EXPECT_EQ(d.steps(), ++steps) << "each click one step";
    }
    // Starts at -30 dB and ends above the whole display, where y 20 would mean +45 dB. The moves
    // in between change the threshold too, yet must leave one undo step together.
    d.harness.drag({ 500.0f, 170.0f }, { 500.0f, 20.0f }, 6);
    d.run();
    EXPECT_EQ(d.threshold(), 0.0f) << "above the display stays at 0 dB";
    EXPECT_EQ(d.steps(), steps + 1) << "the whole drag one step";
}

} // namespace
} // namespace orvella::ui::trigger
