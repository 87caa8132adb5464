// The tube equaliser's editor window, opened by the effect editing area of
// a real project beside a real main window on a private X server: a click
// on the insert's row in the strip's inserts opens it; on screen the
// faceplate shows its teal gradient and its screws, and a drag on the low
// Boost knob writes the value in one undo step and lifts the curve's low
// end.

#include "mixer/strip_helpers.hpp"

#include "support/document_fixture.hpp"
#include "support/insert_rows_window.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_tube_eq = 60;

struct Playing : test::InsertRowsWindow {
    explicit Playing(bool dark) : InsertRowsWindow(project, "Pad", dark) {}
    static Project project(std::uint64_t& pad) {
        Project p = Project::create("Tube", k_rate);
        pad = p.add_track("Pad");
        test::add_track_insert(p, Insert{ .id = k_tube_eq, .effect = "vintage_eq", .params = {} });
        return p;
    }
};

const editors::Shape* curve(const editors::PaintRecording& rec) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Path && s.points.size() == 241)
            return &s;
    return nullptr;
}

// The faceplate: the gradient's four corners.
std::optional<editors::Rect> plate(const editors::PaintRecording& rec) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Mesh && s.mesh.vertices.size() == 4 &&
            s.mesh.vertices[0].color == editors::Rgba::rgb(36, 112, 130))
            return editors::Rect{ s.mesh.vertices[0].pos, s.mesh.vertices[2].pos };
    return std::nullopt;
}

void expect_colour(const editors::RgbaPicture& pic, Vec2 at, std::array<float, 3> want, const char* what) {
    const auto got = test::picture_pixel(pic, at);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(static_cast<float>(got[i]), want[i], 2.0f) << what << " at " << at.x << "," << at.y << " channel " << i;
}

TEST(TubeEqEditorWindow, AnInsertRowOpensTheFaceplateWhoseBoostKnobLiftsTheCurve) {
    Playing m(true);
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    m.frames_until(k_tube_eq, [] { return false; }, 3);
    const std::optional<Vec2> row = m.frames.row("Tube");
    ASSERT_TRUE(row) << "the tube EQ row in the strip's inserts";
    m.watch.click_main(*row);
    ASSERT_TRUE(m.frames_until(k_tube_eq, [&] { return m.window_ui(k_tube_eq) != nullptr && plate(m.watch.shown); }))
        << "the tube EQ in a window of its own";
    m.frames_until(k_tube_eq, [] { return false; }, 10);

    const std::optional<editors::Rect> face = plate(m.watch.shown);
    ASSERT_TRUE(face);
    const editors::Shape* before = curve(m.watch.shown);
    ASSERT_NE(before, nullptr);
    const float low_before = before->points.front().y;

    // The gradient where neither the sheen nor the shadow reaches: near the
    // right edge, above the shadow; and near the top right, by the screw.
    const editors::RgbaPicture* pic = m.watch.screenshot(k_tube_eq);
    ASSERT_NE(pic, nullptr) << "the window sent no picture";
    const auto gradient_at = [&](float y) {
        const float t = (y + 0.5f - face->min.y) / face->height();
        return std::array<float, 3>{ 36.0f + t * (23.0f - 36.0f), 112.0f + t * (80.0f - 112.0f), 130.0f + t * (96.0f - 130.0f) };
    };
    for (const float y : { face->min.y + 150.0f, face->min.y + 170.0f }) {
        const Vec2 at{ face->max.x - 12.0f, y };
        expect_colour(*pic, at, gradient_at(at.y), "the plate");
    }
    // The screw heads, clear of the highlight, the rim and the slot.
    for (const Vec2 screw : { Vec2{ face->min.x + 22.0f, face->min.y + 16.0f }, Vec2{ face->max.x - 22.0f, face->max.y - 16.0f } })
        expect_colour(*pic, { screw.x + 1.5f, screw.y + 1.5f }, { 168.0f, 172.0f, 176.0f }, "a screw");

    // The low Boost knob, the plate's first: dragged 75 px up from its 3.
    std::optional<Vec2> knob;
    for (const editors::Shape& s : m.watch.shown)
        if (!knob && s.kind == editors::Shape::Kind::Circle && s.rounding == 21.0f && s.fill == editors::Rgba::rgb(16, 16, 18))
            knob = s.rect.center();
    ASSERT_TRUE(knob);
    const std::size_t steps_before = m.doc.history.undo_stack.size();
    m.watch.drag_in(k_tube_eq, *knob, { knob->x, knob->y - 75.0f }, 10);

    const Insert* insert = m.doc.project().insert(ChainOwner::track(m.track), k_tube_eq);
    ASSERT_NE(insert, nullptr);
    const auto boost = insert->params.find("low_boost");
    ASSERT_NE(boost, insert->params.end());
    EXPECT_NEAR(boost->second, 8.0f, 0.1f);
    EXPECT_EQ(m.doc.history.undo_stack.size(), steps_before + 1);
    const editors::Shape* after = curve(m.watch.shown);
    ASSERT_NE(after, nullptr);
    EXPECT_LT(after->points.front().y, low_before - 1.0f) << "the curve rose at 20 Hz";
}

} // namespace
} // namespace orvella::ui
