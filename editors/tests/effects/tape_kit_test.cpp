// The tape deck drawing kit as painted: the metal disc's strip, the tape's
// tangent runs, the reel's windows and pack, the arm's knee, and the click
// area over painted controls.
#include "effects/tape/deck_kit.hpp"

#include <orvella/editors_testing/harness.hpp>

#include "support/fake_param_access.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace orvella::editors {
namespace {

using testing::FakeParamAccess;
using testing::Harness;

// The returned pointers lead into rec, so the recording has to outlive the list. A call on a
// temporary recording is sound only while the result is used up in the same expression. Shapes are
// told apart by vertex count alone, so the counts asked for must differ between the parts of one
// drawing.
std::vector<const Shape*> meshes_of(const PaintRecording& rec, std::size_t vertices) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Mesh && s.mesh.vertices.size() == vertices) {
            out.push_back(&s);
        }
    }
    return out;
}

// Widths are compared exactly. That works while a test passes the same literal the painter strokes
// with, such as 3.2f; a width computed another way could miss by one rounding step and give an
// empty list.
std::vector<const Shape*> lines_of(const PaintRecording& rec, float width) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Line && s.stroke.width == width) {
            out.push_back(&s);
        }
    }
    return out;
}

// Each call builds its own 600 × 600 harness, so nothing carries over from one painting to the
// next. The painter lives only inside the recorded frame; the returned recording is what the
// checks read.
PaintRecording painted(const std::function<void(Painter&)>& paint) {
    Harness h({600, 600});
    return h.record([&](Ui& ui) {
        Painter p = ui.painter();
        paint(p);
    });
}

TEST(MetalDisc, NinetySevenStepsFlatWithoutStrengthAndShadedWithIt) {
    const Rgba color = Rgba::rgb(200, 100, 50);
    for (const float strength : {0.0f, 1.0f}) {
        SCOPED_TRACE(strength);
        const PaintRecording rec = painted([&](Painter& p) { paint_metal_disc(p, color, 100, 100, 40, strength); });
        ASSERT_EQ(rec.size(), 1u);
        const Mesh& mesh = rec[0].mesh;
        // Each of the 97 steps adds a centre vertex and a rim vertex, 2 × 97 = 194. Step 96 lies
        // at 2π, on top of step 0, which closes the strip: 96 quads of two triangles take 96 × 6 =
        // 576 indices.
        ASSERT_EQ(mesh.vertices.size(), 194u);
        EXPECT_EQ(mesh.indices.size(), 96u * 6u);
        for (std::size_t j = 0; j < 97; ++j) {
            const float a = static_cast<float>(j) / 96.0f * 2.0f * std::numbers::pi_v<float>;
            // The brightness round the rim. With strength 0 it is 1 everywhere. With strength 1,
            // step 0 gives 1 + 0.2 × cos 4.7 + 0.04 × cos 1 − 0.1 ≈ 0.92, so red 200 becomes about
            // 184. It cannot pass 1.14, so red peaks at 228 and stays clear of the 255 limit.
            const float f = 1.0f + strength * (0.2f * std::cos(2 * a + 4.7f) + 0.04f * std::cos(6 * a + 1) - 0.1f);
            const auto& centre = mesh.vertices[2 * j];
            const auto& rim = mesh.vertices[2 * j + 1];
            EXPECT_EQ(centre.pos, (Vec2{100, 100}));
            EXPECT_NEAR(rim.pos.x, 100 + 40 * std::cos(a), 1e-3f);
            EXPECT_NEAR(rim.pos.y, 100 + 40 * std::sin(a), 1e-3f);
            EXPECT_NEAR(rim.color.r, std::min(200 * f, 255.0f), 1.0f) << j;
            // The centre is 4 % darker than the rim at the same step. The tolerance of one level
            // leaves room for rounding to whole colour values.
            EXPECT_NEAR(centre.color.g, 100 * f * 0.96f, 1.0f) << j;
            EXPECT_EQ(rim.color.a, 255);
        }
        // Without strength the factor is exactly 1, so the colours can be compared exactly: the
        // rim keeps the given colour and the centre is 0.96 of it, 200 → 192, 100 → 96, 50 → 48.
        if (strength == 0.0f) {
            EXPECT_EQ(mesh.vertices[1].color, color);
            EXPECT_EQ(mesh.vertices[0].color, (Rgba::rgb(192, 96, 48)));
        }
    }
}

// A point holds x, y, radius, the side the tape passes on and a vertical squash. The squash scales
// only the height of the touching point: 10 × 0.38 = 3.8 above the centre, with x still 100.
// Coinciding points have no direction, so the run collapses onto the point. A circle inside
// another has no common outer tangent; the run then joins the circles' points on the centre line,
// 0 + 50 and 10 + 5.
TEST(TapePath, RunsAlongTheCommonTangentAndSurvivesDegenerateCircles) {
    struct Case {
        const char* name;
        std::vector<TapePathPoint> points;
        std::vector<std::pair<Vec2, Vec2>> runs;
    };
    const Case cases[] = {
        {"two equal circles, tape above", {{0, 0, 10, true, 1}, {100, 0, 10, true, 1}}, {{{0, -10}, {100, -10}}}},
        {"a post squashed to 0.38", {{0, 0, 10, true, 1}, {100, 0, 10, true, 0.38f}}, {{{0, -10}, {100, -3.8f}}}},
        {"coinciding points", {{50, 50, 10, true, 1}, {50, 50, 5, false, 1}}, {{{50, 50}, {50, 50}}}},
        {"a circle inside another", {{0, 0, 50, true, 1}, {10, 0, 5, true, 1}}, {{{50, 0}, {15, 0}}}},
        {"three points, two runs",
         {{0, 0, 10, true, 1}, {100, 0, 10, true, 1}, {200, 0, 10, true, 1}},
         {{{0, -10}, {100, -10}}, {{100, -10}, {200, -10}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PaintRecording rec = painted([&](Painter& p) { tape_path(p, c.points, c.points.size()); });
        // Every run is stroked twice, a wide tape line and a thin sheen, which the two widths
        // separate. Both lists keep drawing order, so index i is the same run in each.
        const auto tape = lines_of(rec, 3.2f);
        const auto sheen = lines_of(rec, 0.8f);
        ASSERT_EQ(tape.size(), c.runs.size());
        ASSERT_EQ(sheen.size(), c.runs.size());
        for (std::size_t i = 0; i < c.runs.size(); ++i) {
            for (std::size_t k = 0; k < 2; ++k) {
                const Vec2 want = k == 0 ? c.runs[i].first : c.runs[i].second;
                EXPECT_NEAR(tape[i]->points[k].x, want.x, 1e-3f);
                EXPECT_NEAR(tape[i]->points[k].y, want.y, 1e-3f);
                // The sheen lies 0.8 px above the tape, whatever the run's slope.
                EXPECT_NEAR(sheen[i]->points[k].y, want.y - 0.8f, 1e-3f);
            }
            EXPECT_EQ(tape[i]->stroke.color, (Rgba::rgb(58, 38, 27)));
        }
    }
    // A count below the list's size stops early; one point draws nothing.
    const std::vector<TapePathPoint> three{{0, 0, 10, true, 1}, {100, 0, 10, true, 1}, {200, 0, 10, true, 1}};
    // n points make n − 1 runs: a count of two yields one line although the list holds three
    // points.
    EXPECT_EQ(lines_of(painted([&](Painter& p) { tape_path(p, three, 2); }), 3.2f).size(), 1u);
    EXPECT_TRUE(lines_of(painted([&](Painter& p) { tape_path(p, three, 1); }), 3.2f).empty());
}

// Whether a window shows bare flange, pack or both depends on the fill against the window's radial
// span, which ends at 0.9 of the reel's radius. At 0.95 the pack covers the windows completely, so
// no empty band is left. Each window also has two outlines, one 1.6 px and one 1.0 px wide, hence
// 6 for three windows.
TEST(TapeReel, WindowsShowTheEmptyFlangeAndThePackByTheFill) {
    const Rgba flange = Rgba::rgb(200, 100, 50);
    const Rgba empty = Rgba::rgb(84, 42, 21);  // 42 %
    struct Case {
        const char* name;
        std::uint64_t windows;
        float fill;
        std::size_t empty_meshes, pack_meshes, outlines;
    };
    const Case cases[] = {
        {"a solid reel", 0, 0.6f, 0, 0, 0},
        {"an empty reel", 3, 0.0f, 3, 0, 6},
        {"half full", 3, 0.6f, 3, 3, 6},
        {"full beyond the windows", 3, 0.95f, 0, 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReelStyle style{c.windows, 60.0f, 0.3f, 0.9f, flange, Rgba::rgb(40, 40, 42)};
        const PaintRecording rec =
            painted([&](Painter& p) { paint_tape_reel(p, style, 300, 300, 100, c.fill, 0.25f); });
        // The empty part is one ring band of 2 × 37 vertices, the pack five.
        const auto empties = meshes_of(rec, 74);
        // Neighbouring bands share their border, so five bands need six arcs of 37 vertices, 222
        // in all.
        const auto packs = meshes_of(rec, 6 * 37);
        EXPECT_EQ(empties.size(), c.empty_meshes);
        EXPECT_EQ(packs.size(), c.pack_meshes);
        for (const Shape* s : empties) {
            for (const auto& v : s->mesh.vertices) {
                EXPECT_EQ(v.color, empty);
            }
        }
        std::size_t outlines = 0;
        float outer = 0.0f;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Path && s.points.size() == 74 && s.stroke.width == 1.6f) {
                ++outlines;
                // A window's path has 74 points, 37 along each arc; point 18 is the middle of the
                // first arc. The largest distance from the reel's centre is the windows' outer
                // radius.
                outer = std::max(outer, std::hypot(s.points[18].x - 300, s.points[18].y - 300));
            }
            outlines += s.kind == Shape::Kind::Path && s.points.size() == 74 && s.stroke.width == 1.0f ? 1 : 0;
        }
        EXPECT_EQ(outlines, c.outlines);
        if (c.fill > 0.9f) {
            // The pack reaches the windows' outer edge, no further.
            for (const Shape* s : packs) {
                // Arc 5 is the outermost of the pack's six and vertex 18 its middle, the same
                // direction as the outline point measured above.
                const auto& v = s->mesh.vertices[5 * 37 + 18];
                EXPECT_NEAR(std::hypot(v.pos.x - 300, v.pos.y - 300), outer, 1e-3f);
            }
        }
        // Flange, grooves, rim and hub come in every case.
        EXPECT_EQ(meshes_of(rec, 194).size(), 6u);  // flange, hub, cap and three hub screws
    }
}

TEST(TapeReel, WindowsAndTheDriveKeyTurnWithTheAngle) {
    const ReelStyle style{3, 60.0f, 0.3f, 0.9f, Rgba::rgb(200, 100, 50), Rgba::rgb(40, 40, 42)};
    // Measures each window's direction from the reel's centre by the middle of its outline's first
    // arc. Only the 1.6 px outline counts, so each window appears once, in drawing order.
    auto middles = [&](float angle) {
        const PaintRecording rec = painted([&](Painter& p) { paint_tape_reel(p, style, 300, 300, 100, 0.5f, angle); });
        std::vector<float> out;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Path && s.points.size() == 74 && s.stroke.width == 1.6f) {
                out.push_back(std::atan2(s.points[18].y - 300, s.points[18].x - 300));
            }
        }
        return out;
    };
    const auto at_rest = middles(0.0f);
    const auto turned = middles(0.5f);
    ASSERT_EQ(at_rest.size(), 3u);
    ASSERT_EQ(turned.size(), 3u);
    EXPECT_NEAR(at_rest[0], 0.0f, 1e-4f);
    // Three windows stand a third of a turn apart, 2π/3 ≈ 2.0944.
    EXPECT_NEAR(at_rest[1], 2.0943951f, 1e-4f);
    for (std::size_t k = 0; k < 3; ++k) {
        // atan2 jumps from π to −π. Taking the remainder by a full turn makes the difference
        // independent of which side of that jump an angle falls on.
        EXPECT_NEAR(std::remainder(turned[k] - at_rest[k], 2 * std::numbers::pi_v<float>), 0.5f, 1e-4f);
    }
}

// The knee lies 45 % of the way from pivot to tip, pushed 6 px sideways: 45 of 100 px along, and
// 100 − 6 = 94. When pivot and tip coincide there is no direction to push in, so the knee stays on
// the point, yet both sections are still drawn.
TEST(TensionArm, KneeSitsSixPixelsOffTheLineAndVanishesWithNoLength) {
    struct Case {
        Vec2 pivot, tip, knee;
    };
    // Along +x the knee moves up: 6 × (u.y, −u.x) = (0, −6).
    for (const Case& c : {Case{{0, 100}, {100, 100}, {45, 94}}, Case{{50, 50}, {50, 50}, {50, 50}}}) {
        SCOPED_TRACE(c.tip.x);
        const PaintRecording rec = painted([&](Painter& p) { paint_tension_arm(p, c.pivot, c.tip); });
        const auto arms = lines_of(rec, 14.0f);
        ASSERT_EQ(arms.size(), 2u);
        EXPECT_EQ(arms[0]->points[0], c.pivot);
        EXPECT_NEAR(arms[0]->points[1].x, c.knee.x, 1e-4f);
        EXPECT_NEAR(arms[0]->points[1].y, c.knee.y, 1e-4f);
        EXPECT_EQ(arms[1]->points[1], c.tip);
        // The arm is built from three strokes, 15, 14 and 9 px wide, each painted once per
        // section.
        EXPECT_EQ(lines_of(rec, 15.0f).size(), 2u);
        EXPECT_EQ(lines_of(rec, 9.0f).size(), 2u);
    }
}

// The body is a strip of 25 slices with a top and a bottom vertex each, 50 in all. Slice k has its
// top at 2k and its bottom at 2k + 1, so v[16] and v[17] are slice 8 and v[48] is the top of the
// right-hand edge.
TEST(GuidePost, BodyOfTwentyFiveSlicesLitFromTheLeftAndTwoEllipsesOnTop) {
    const PaintRecording rec = painted([](Painter& p) { paint_guide_post(p, 100, 100, 20, 30); });
    const auto bodies = meshes_of(rec, 50);
    ASSERT_EQ(bodies.size(), 1u);
    const auto& v = bodies[0]->mesh.vertices;
    EXPECT_EQ(v[0].pos, (Vec2{80, 100}));
    EXPECT_NEAR(v[1].pos.y, 130.0f, 1e-4f);
    // Slice 8 (8π/24 ≈ 1.05) is nearest the light at 1.1 rad.
    EXPECT_GT(v[16].color.r, v[0].color.r);
    EXPECT_GT(v[16].color.r, v[48].color.r);
    // The bottom of a slice has 0.8 of the brightness at its top.
    EXPECT_NEAR(v[17].color.r, 0.8f * v[16].color.r, 1.0f);
    std::size_t ellipses = 0;
    for (const Shape& s : rec) {
        ellipses += s.kind == Shape::Kind::Path && s.points.size() == 40 ? 1 : 0;
    }
    EXPECT_EQ(ellipses, 2u);
}

TEST(ChoiceHotspot, PrimaryClickWritesEvenTheCurrentValueThenEndsTheEdit) {
    struct Case {
        const char* name;
        PointerButton button;
        float current;
        bool writes;
    };
    const Case cases[] = {
        {"another value", PointerButton::Primary, 0.0f, true},
        {"the current value", PointerButton::Primary, 2.0f, true},
        {"a secondary click", PointerButton::Secondary, 0.0f, false},
        {"a middle click", PointerButton::Middle, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h({300, 300});
        FakeParamAccess access({});
        access.values["tape"] = c.current;
        const Rect area{{40, 40}, {84, 84}};
        auto body = [&](Ui& ui) { choice_hotspot(ui, area, access, "tape", 2.0f); };
        EXPECT_TRUE(h.record(body).empty());  // paints nothing
        // Drops whatever the set-up frame reported, so that only calls caused by the click are
        // judged.
        access.calls.clear();
        h.click({60, 60}, c.button);
        h.frames_until_idle(body);
        std::vector<std::string> ops;
        for (const auto& call : access.writes()) {
            ops.push_back(call.op);
            if (call.op == "edit_widget") {
                EXPECT_TRUE(call.changed);
                EXPECT_EQ(call.value, 2.0f);
            }
        }
        const std::vector<std::string> want =
            c.writes ? std::vector<std::string>{"edit_widget", "edit_done"} : std::vector<std::string>{};
        // Comparing the whole list pins the order and the count: one write, then the end of the
        // edit. A second write, or a missing edit_done, fails too.
        EXPECT_EQ(ops, want);
    }
}

TEST(ChoiceHotspot, ShowsThePointingHandWhileHovered) {
    Harness h({300, 300});
    FakeParamAccess access({});
    auto body = [&](Ui& ui) { choice_hotspot(ui, {{40, 40}, {84, 84}}, access, "tape", 1.0f); };
    // A first frame lays out the click area before the pointer arrives over it.
    h.frame(body);
    h.move_to({60, 60});
    h.frames_until_idle(body);
    EXPECT_EQ(h.ui().cursor(), CursorIcon::PointingHand);
}

} // namespace
} // namespace orvella::editors
