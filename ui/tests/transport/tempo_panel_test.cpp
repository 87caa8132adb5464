/*
 * Feeds tap times straight into tap_tempo, then drives the drawn tempo panel with simulated
 * pointer and key input. The panel tests share PanelFixture, whose History receives the panel's
 * edits; they judge an edit by the tempo map, the undo stack, the open merge and the change count.
 * Gestures are spread over frames because the panel sees input only while it is drawn, so pointer
 * moves are followed by idle frames before the next press.
 */
#include "transport/tempo_panel.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::testing::Harness;

TEST(TapTempo, AveragesTheLastEightTapsOfARun) {
    struct Case {
        const char* what;
        std::vector<double> times;
        std::optional<double> expected;
    };
    // The tempo is 60 divided by the mean interval of the run: 0.7 s gives 85.71, rounded to 85.7.
    // Nine taps leave the last eight, 1.0 to 4.5: 3.5 s over 7 intervals is 0.5 s, so 120. Keeping
    // the first tap would give 4.5 s over 8 intervals, about 106.7.
    const Case cases[] = {
        { "one tap", { 1.0 }, std::nullopt },
        { "half a second apart", { 1.0, 1.5 }, 120.0 },
        { "a pause of 2.5 s starts a new run", { 1.0, 1.5, 4.0 }, std::nullopt },
        { "too fast is held at 400", { 1.0, 1.1 }, 400.0 },
        { "4 s apart never count", { 1.0, 5.0, 9.0 }, std::nullopt },
        { "one decimal", { 0.0, 0.7 }, 85.7 },
        // the first interval (1 s) drops out with the ninth tap
        { "nine taps", { 0.0, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5 }, 120.0 },
    };
    for (const Case& c : cases) {
        // tap_tempo keeps its run in this vector between calls, so each case needs a fresh one.
        // Only the answer to the last tap is compared.
        std::vector<double> taps;
        std::optional<double> tempo;
        for (const double t : c.times) {
            tempo = tap_tempo(taps, t);
        }
        EXPECT_EQ(tempo, c.expected) << c.what;
        EXPECT_LE(taps.size(), 8u) << c.what;
    }
}

Project multi_point_project() {
    Project project;
    // A second tempo and a second signature make it visible when an edit flattens the map to one
    // of each, and when undo brings them back.
    project.tempo = TempoMap({ { 0.0, 120.0 }, { 16.0, 90.0 } }, { { 0, 4, 4 }, { 8, 3, 4 } });
    return project;
}

constexpr editors::Vec2 k_tempo_field{ 37.0f, 14.0f };
constexpr editors::Vec2 k_tap{ 202.0f, 20.0f };

struct PanelFixture {
    Harness h{ { 300, 60 } };
    History history;
    explicit PanelFixture(Project project) : history(std::move(project)) {}
    Harness::Body body() {
        // The lambda captures the fixture by pointer, so it must not outlive the fixture.
        return [this](editors::Ui& ui) { tempo_panel(ui, 1.0f, history, editors::dark_palette().line); };
    }
    void idle() { h.frames_until_idle(body(), 200); }
    // Replaces the field's text as a user would: double-click, type, press Enter, release it.
    // Text, press and release each get a frame of their own, and the closing frames let the panel
    // settle before a test reads the history.
    void type(const std::string& text) {
        h.move_to(k_tempo_field);
        idle();
        h.double_click(k_tempo_field);
        idle();
        InputEvent typed;
        typed.kind = InputEvent::Kind::Text;
        typed.text = text;
        h.ui().push_event(typed);
        h.frame(body());
        InputEvent enter;
        enter.kind = InputEvent::Kind::Key;
        enter.key = editors::Key::Enter;
        enter.pressed = true;
        h.ui().push_event(enter);
        h.frame(body());
        enter.pressed = false;
        h.ui().push_event(enter);
        for (int i = 0; i < 4; ++i)
            h.frame(body());
    }
};

TEST(TempoPanel, ADragIsOneMergedStepThatUndoRestores) {
    PanelFixture f(multi_point_project());
    const TempoMap before = f.history.project.tempo;
    f.h.move_to(k_tempo_field);
    f.idle();
    f.h.drag(k_tempo_field, { k_tempo_field.x + 23.0f, k_tempo_field.y }, 60);
    f.idle();
    ASSERT_EQ(f.history.undo_stack.size(), 1u);
    EXPECT_EQ(f.history.undo_stack.back().label, "Tempo");
    EXPECT_EQ(f.history.undo_stack.back().merge_id, "tempo");
    EXPECT_FALSE(f.history.merge_open) << "the drag ended";
    const TempoMap& after = f.history.project.tempo;
    // The drag leaves a constant tempo: the change at 16.0 and the 3/4 signature are gone. The
    // 23-point drag must raise 120 by more than 5 and at most 11 BPM.
    ASSERT_EQ(after.tempos().size(), 1u);
    ASSERT_EQ(after.signatures().size(), 1u);
    EXPECT_GT(after.tempos().front().bpm, 125.0);
    EXPECT_LE(after.tempos().front().bpm, 131.0);
    EXPECT_EQ(f.history.undo(), "Tempo");
    EXPECT_EQ(f.history.project.tempo, before);
}

TEST(TempoPanel, TypingTheShownValueRecordsNothing) {
    PanelFixture f(multi_point_project());
    // The count is compared as well as the stack, to catch a change that adds no undo step.
    const std::uint64_t changes = f.history.change_count;
    f.type("120.0");
    EXPECT_TRUE(f.history.undo_stack.empty());
    EXPECT_EQ(f.history.change_count, changes);
}

TEST(TempoPanel, ATapRunAndATypedTempoAreOneStepThatClosesTheMerge) {
    PanelFixture f(Project{});
    f.h.time_step(0.5f);
    f.h.move_to(k_tap);
    f.idle();
    for (int i = 0; i < 3; ++i) {
        f.h.click(k_tap);
        f.idle();
    }
    // type() double-clicks the field, and a frame of 0.5 s is longer than ImGui's default
    // double-click time of 0.3 s.
    f.h.time_step(1.0f / 60.0f);
    ASSERT_EQ(f.history.undo_stack.size(), 1u);
    EXPECT_TRUE(f.history.merge_open) << "taps merge until a typed value or another edit";
    f.type("97");
    // The typed value joins the step the taps opened, so the stack stays at one while the merge
    // closes.
    EXPECT_EQ(f.history.undo_stack.size(), 1u);
    EXPECT_DOUBLE_EQ(f.history.project.tempo.tempos().front().bpm, 97.0);
    EXPECT_FALSE(f.history.merge_open);
}

TEST(TempoPanel, ShowsAnOutOfRangeProjectWithoutChangingIt) {
    Project project;
    project.tempo = TempoMap({ { 0.0, 500.0 } }, { { 0, 40, 4 } });
    PanelFixture f(std::move(project));
    const std::uint64_t changes = f.history.change_count;
    // The pointer rests on the field throughout, so hovering must not pull 500 or 40 into range
    // either.
    f.h.move_to(k_tempo_field);
    for (int i = 0; i < 100; ++i)
        f.h.frame(f.body());
    EXPECT_TRUE(f.history.undo_stack.empty());
    EXPECT_EQ(f.history.change_count, changes);
    EXPECT_EQ(f.history.project.tempo.tempos().front().bpm, 500.0);
    EXPECT_EQ(f.history.project.tempo.signatures().front().numerator, 40u);
}

} // namespace
} // namespace orvella::ui
