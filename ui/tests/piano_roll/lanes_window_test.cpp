// The lane under the notes in the real window: the Piano roll pane on a
// MIDI clip shows a stem per note, a head dragged up raises its note as one
// step, and a click in the Modulation lane adds a point that Edit › Undo
// names.
#include "support/menu_popups.hpp"
#include "support/window_rig.hpp"

#include "orvella/ui/piano_roll/lanes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::Shape;
using editors::Vec2;

constexpr std::uint64_t k_beat = 24000;

Project keys_project(std::uint64_t& clip) {
    Project p = Project::create("Lanes", 48000);
    const std::uint64_t track = p.add_track("Keys");
    clip = *p.add_midi_clip(track, 0, 16 * k_beat,
                    { Note{ .start = k_beat, .length = k_beat, .key = 60, .velocity = 64 },
                      Note{ .start = 3 * k_beat, .length = k_beat, .key = 64, .velocity = 64 } });
    return p;
}

struct LaneWindow {
    std::uint64_t clip = 0;
    test::WindowRig t{ { 1400, 900 }, [this](test::AppRig& r) {
                          r.adjust = [&r, this](AppStart& start) {
                              Project p = keys_project(clip);
                              start.document = std::make_shared<Document>(
                                  Document::create(std::move(p), std::nullopt, r.folders(), false, r.rig.env()));
                          };
                      } };

    PianoRollView& roll() { return t.app->view().roll_notes; }
    /** The Piano roll pane on the clip. */
    void show_clip() {
        t.app->reveal_pane(&t.ui(), Pane::PianoRoll);
        t.app->view().timeline.selected_clips = { clip };
        t.frame(6);
    }
    const Project& project() { return t.app->document()->project(); }
    std::string last_label() {
        const auto& undo = t.app->document()->history.undo_stack;
        return undo.empty() ? std::string() : undo.back().label;
    }
    /** The lane's value heads painted this frame: filled circles below the grid. */
    std::vector<Vec2> heads(const editors::PaintRecording& rec) {
        std::vector<Vec2> out;
        const float below = roll().canvas.grid_rect.max.y;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Circle && s.fill.a > 0 && s.rect.center().y > below)
                out.push_back(s.rect.center());
        return out;
    }
    float x_of(std::uint64_t t_abs) {
        const PianoRollCanvasState& c = roll().canvas;
        return c.grid_rect.min.x + static_cast<float>((static_cast<double>(t_abs) - c.scroll_x) / c.samples_per_pixel);
    }
    void drag(Vec2 from, Vec2 to) {
        t.pointer(from);
        t.frame();
        t.pointer(from, true);
        t.frame();
        for (int i = 1; i <= 4; ++i) {
            t.pointer({ from.x + (to.x - from.x) * static_cast<float>(i) / 4.0f,
                        from.y + (to.y - from.y) * static_cast<float>(i) / 4.0f });
            t.frame();
        }
        t.pointer(to, false);
        t.frame(3);
    }
    /** Clicks the row `label` of the open popup. */
    bool choose(std::string_view label) {
        const editors::PaintRecording rec = t.record();
        ImGuiWindow* menu = test::open_popup(*t.ui().context(), 0);
        if (menu == nullptr)
            return false;
        for (const Shape* s : test::texts_in(rec, *menu))
            if (s->text == label) {
                t.pointer(s->rect.center());
                t.frame(2);
                t.click(s->rect.center());
                return true;
            }
        return false;
    }
};

TEST(LaneWindow, HeadsRiseWithADragAndAModulationClickAddsAPoint) {
    LaneWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.show_clip();
    ASSERT_TRUE(w.t.paints("Velocity \u23F7")) << "the lane's chooser";

    // One head per note, at the x of each note's start.
    const editors::PaintRecording rec = w.t.record();
    const std::vector<Vec2> heads = w.heads(rec);
    ASSERT_EQ(heads.size(), 2u);
    const auto at_x = [&](float x) {
        return std::find_if(heads.begin(), heads.end(), [&](Vec2 h) { return std::abs(h.x - x) < 1.0f; });
    };
    ASSERT_NE(at_x(w.x_of(k_beat)), heads.end());
    ASSERT_NE(at_x(w.x_of(3 * k_beat)), heads.end());

    // Dragging the first head up raises that note alone, as one step.
    const std::size_t before = w.t.app->document()->history.undo_stack.size();
    const Vec2 head = *at_x(w.x_of(k_beat));
    w.drag(head, { head.x, head.y - 30.0f });
    const std::vector<Note> notes = w.project().clip(w.clip)->notes->get();
    EXPECT_GT(notes.at(0).velocity, 64);
    EXPECT_EQ(notes.at(1).velocity, 64);
    EXPECT_EQ(w.t.app->document()->history.undo_stack.size(), before + 1);
    EXPECT_EQ(w.last_label(), "Velocity");

    // The Modulation lane: a click adds a point drawn as a step curve.
    ASSERT_TRUE(w.t.click_text("Velocity \u23F7"));
    ASSERT_TRUE(w.choose("Modulation (CC 1)"));
    w.t.frame(2);
    EXPECT_EQ(w.roll().canvas.lane_kind, LaneKind::Controller);
    EXPECT_EQ(w.roll().canvas.lane_number, 1);
    const Vec2 point{ w.x_of(2 * k_beat), head.y };
    w.t.pointer(point);
    w.t.frame();
    w.t.click(point);
    w.t.frame(2);
    const Clip* c = w.project().clip(w.clip);
    ASSERT_TRUE(c->controls);
    ASSERT_EQ(c->controls->get().size(), 1u);
    EXPECT_EQ(c->controls->get().front().controller, 1);
    EXPECT_EQ(w.last_label(), "Add controller point");
    const editors::PaintRecording curve = w.t.record();
    EXPECT_TRUE(std::any_of(curve.begin(), curve.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Path && s.points.size() == 2 && std::abs(s.points[0].x - point.x) < 1.0f &&
               s.points[0].y == s.points[1].y && s.points[1].x > s.points[0].x;
    })) << "a step from the point to the lane's right edge";

    // Edit › Undo names the step.
    ASSERT_TRUE(w.t.click_text("Edit"));
    const editors::PaintRecording menu = w.t.record();
    ImGuiWindow* edit = test::open_popup(*w.t.ui().context(), 0);
    ASSERT_NE(edit, nullptr);
    const std::vector<std::string> rows = test::row_labels(menu, *edit);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Undo Add controller point"), rows.end());
}

// The lane's chooser is as narrow as the keys: every lane's name shows
// inside it whole from its first letter, a long one without its
// controller number.
TEST(LaneWindow, TheChooserShowsEachLanesNameWithinItsWidth) {
    LaneWindow w;
    if (!w.t.ready())
        GTEST_SKIP() << w.t.error;
    w.show_clip();
    for (const NoteLane& lane : note_lane_table()) {
        SCOPED_TRACE(lane.name);
        w.roll().canvas.lane_kind = lane.kind;
        w.roll().canvas.lane_number = lane.number;
        w.t.frame(2);
        const editors::PaintRecording rec = w.t.record();
        const Shape* label = nullptr;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Text && s.text.ends_with("\u23F7") && s.rect.min.y > w.roll().canvas.grid_rect.max.y)
                label = &s;
        ASSERT_NE(label, nullptr) << "the chooser's label";
        const std::string_view first_word = std::string_view(lane.name).substr(0, std::string_view(lane.name).find(' '));
        EXPECT_TRUE(label->text.starts_with(first_word)) << label->text;
        const float keys_left = w.roll().canvas.grid_rect.min.x - 74.0f;
        EXPECT_GE(label->rect.min.x, keys_left + 4.0f) << label->text;
        EXPECT_LE(label->rect.max.x, w.roll().canvas.grid_rect.min.x - 4.0f) << label->text;
    }
}

} // namespace
} // namespace orvella::ui
