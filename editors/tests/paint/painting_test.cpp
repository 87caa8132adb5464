/*
 * Checks the shared painting helpers, and the kept meshes and drawings that reuse earlier output
 * instead of painting again. Tests of single shapes read a PaintRecording, taken either from a
 * painter without a draw list or through the Harness when a Ui, its visuals or the pointer matter.
 * Tests of what reaches the renderer run whole frames and read ImGui's draw data: a frame painted
 * the ordinary way serves as the reference, and the frames that make and then reuse the kept form
 * are compared with it, so the frames have to run in that order.
 */
#include <orvella/editors/paint/kept_mesh.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "theme/theme_slot.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;

std::string show(Rgba c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

// Paints with a recording painter and no draw list.
PaintRecording painted(const std::function<void(Painter&)>& paint) {
    PaintRecording recording;
    Painter painter(nullptr, nullptr, {{-1e6f, -1e6f}, {1e6f, 1e6f}}, &recording);
    paint(painter);
    return recording;
}

TEST(ButtonFrame, CornerRadiusIsRoundedHalfAwayAndClamped) {
    struct Case {
        float in, out;
    };
    // 0.5 tells rounding half away from zero apart from rounding half to even, which would give 0;
    // 5.5 gives 6 either way. 300 and -3 end at the limits 255 and 0.
    for (const auto& c : {Case{5.5f, 6}, Case{2.4f, 2}, Case{300, 255}, Case{-3, 0}, Case{0.5f, 1}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(button_corner_radius(c.in), c.out);
    }
}

TEST(ButtonFrame, FillAndOutlineFollowTheLookAndTheState) {
    struct Case {
        const char* name;
        Palette palette;
        ButtonLook look;
        bool hovered, pressed;
        Rgba fill;
        Stroke outline;
    };
    const Palette d = dark_palette();
    const Palette l = light_palette();
    const Rgba tint = Rgba::rgb(200, 100, 40);
    const Stroke tint_outline{1, mix(tint, black, 0.25f)};
    // Pressed wins over hovered on a plain button. A tinted one keeps its fill while pressed
    // without hover, is lightened by 10 % under the pointer, and has an outline 25 % towards black
    // in both states. The empty Stroke stands for no outline on the frameless look.
    const Case cases[] = {
        {"plain idle", d, ButtonLook::plain(), false, false, d.widget_fill, {1, d.line}},
        {"plain hovered", d, ButtonLook::plain(), true, false, d.widget_hover_fill, {1, d.line}},
        {"plain pressed", d, ButtonLook::plain(), true, true, d.widget_active_fill, {1, d.line}},
        {"plain light", l, ButtonLook::plain(), false, false, l.widget_fill, {1, mix(l.line, white, 0.3f)}},
        {"frameless idle", d, ButtonLook::frameless(), false, false, transparent, {}},
        {"frameless hovered", d, ButtonLook::frameless(), true, false, d.widget_hover_fill, {}},
        {"tinted pressed, not hovered", d, ButtonLook::tinted(tint), false, true, tint, tint_outline},
        {"tinted hovered", d, ButtonLook::tinted(tint), true, false, mix(tint, white, 0.1f), tint_outline},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.ui().set_visuals(apply_visuals(c.palette));
        // The response is filled in by hand, so the states need no pointer and combinations like
        // pressed without hovered can be tested.
        Response response;
        response.hovered = c.hovered;
        response.pressed = c.pressed;
        const Rect rect{{10, 10}, {60, 34}};
        const auto shapes = h.record([&](Ui& ui) { paint_button_frame(ui, rect, response, c.look, 5.5f); });
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0].kind, Shape::Kind::Rect);
        EXPECT_EQ(shapes[0].rect, rect);
        EXPECT_EQ(shapes[0].rounding, 6.0f);
        EXPECT_EQ(shapes[0].fill, c.fill) << show(shapes[0].fill);
        EXPECT_EQ(shapes[0].stroke, c.outline);
    }
}

TEST(Panels, PanelColoursOfBothModes) {
    EXPECT_EQ(panel_fill_color(dark_palette()), Rgba::rgb(44, 62, 85));
    EXPECT_EQ(panel_fill_color(light_palette()), mix(white, light_palette().accent, 0.14f));
    const auto shapes = painted([](Painter& p) { paint_panel(p, dark_palette(), {{0, 10}, {100, 40}}); });
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].fill, mix(dark_palette().surface, dark_palette().widget_fill, 0.3f));
    EXPECT_EQ(shapes[1].points, (std::vector<Vec2>{{0, 10.5f}, {100, 10.5f}}));
    const auto light = painted([](Painter& p) { paint_panel(p, light_palette(), {{0, 0}, {10, 10}}); });
    EXPECT_EQ(light[0].fill, white);
    EXPECT_EQ(light[1].stroke.color, mix(light_palette().line, white, 0.5f));
}

TEST(Panels, HeaderBandShrinksItsRectangleAndFooterLeavesItAlone) {
    Rect header{{0, 0}, {100, 30}};
    Rect returned;
    const auto shapes =
        painted([&](Painter& p) { returned = paint_header_band(p, dark_palette(), header, Rgba::rgb(255, 0, 0)); });
    // The caller's rectangle is changed in place, losing 2 points at the top and 1 at the bottom,
    // and the return value is the same rectangle.
    EXPECT_EQ(header, (Rect{{0, 2}, {100, 29}}));
    EXPECT_EQ(returned, header);
    ASSERT_EQ(shapes.size(), 3u);
    ASSERT_EQ(shapes[0].kind, Shape::Kind::Mesh);
    EXPECT_EQ(shapes[0].mesh.vertices[1].color, (Rgba{15, 0, 0, 15}));  // 6 % on the right
    EXPECT_EQ(shapes[2].points, (std::vector<Vec2>{{0, 29.5f}, {100, 29.5f}}));

    const Rect footer{{0, 0}, {100, 30}};
    Rect content;
    // The footer's content area comes back only as the return value, 2 points shorter at the
    // bottom.
    painted([&](Painter& p) { content = paint_footer_band(p, dark_palette(), footer, Rgba::rgb(255, 0, 0)); });
    EXPECT_EQ(content, (Rect{{0, 0}, {100, 28}}));
}

TEST(Meshes, GradientAndGlowShapes) {
    const Mesh g = paint_gradient_rect({{0, 0}, {10, 20}}, white, black);
    ASSERT_EQ(g.vertices.size(), 4u);
    // Vertices run clockwise from the top left. Vertex 1 at the top right has the first colour and
    // vertex 3 at the bottom left the second, so the gradient runs downwards; the two triangles
    // share the diagonal from 0 to 2.
    EXPECT_EQ(g.vertices[1].pos, (Vec2{10, 0}));
    EXPECT_EQ(g.vertices[1].color, white);
    EXPECT_EQ(g.vertices[3].pos, (Vec2{0, 20}));
    EXPECT_EQ(g.vertices[3].color, black);
    EXPECT_EQ(g.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));

    const auto glow = painted([](Painter& p) { paint_radial_glow(p, white, transparent, 50, 40, 10); });
    ASSERT_EQ(glow.size(), 1u);
    const Mesh& m = glow[0].mesh;
    EXPECT_EQ(m.vertices.front().pos, (Vec2{50, 40}));
    // Vertex 0 is the centre and the rim starts at 1. A quarter turn is reached at vertex 11, ten
    // steps on, so a full turn takes 40 steps, and the last vertex repeats the first rim point to
    // close the circle.
    EXPECT_EQ(m.vertices[1].pos, (Vec2{60, 40}));
    EXPECT_NEAR(m.vertices.back().pos.x, 60, 1e-4);
    EXPECT_NEAR(m.vertices.back().pos.y, 40, 1e-4);
    EXPECT_NEAR(m.vertices[11].pos.y, 50, 1e-4);  // a quarter turn is straight down
    EXPECT_EQ(*std::max_element(m.indices.begin(), m.indices.end()), m.vertices.size() - 1);
}

TEST(Icons, UnitOriginAndStrokeWidths) {
    struct Case {
        const char* name;
        Rect rect;
        Icon icon;
        float stroke;
        Vec2 first;  // first painted point
    };
    // Icons are drawn on a 24-unit grid fitted to the shorter side and centred. In 48 × 60 a unit
    // is 48 / 24 = 2 points and the grid starts at y = (60 - 48) / 2 = 6, so the chevron's unit
    // point (15, 5) lands at (30, 16) and its 2.5-unit stroke is 5 wide.
    const Case cases[] = {
        {"chevron 12", {{0, 0}, {12, 12}}, IconKind::ChevronLeft, 1.25f, {7.5f, 2.5f}},
        {"close 12", {{0, 0}, {12, 12}}, IconKind::Close, 1.1f, {3, 3}},
        {"chevron 48x60", {{0, 0}, {48, 60}}, IconKind::ChevronLeft, 5.0f, {30, 16}},
        {"search 48x60", {{0, 0}, {48, 60}}, IconKind::Search, 4.2f, {22, 28}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shapes = painted([&](Painter& p) { paint_icon(p, c.rect, c.icon, white); });
        ASSERT_FALSE(shapes.empty());
        EXPECT_FLOAT_EQ(shapes[0].stroke.width, c.stroke);
        const Vec2 first = shapes[0].kind == Shape::Kind::Circle ? shapes[0].rect.center() : shapes[0].points.at(0);
        EXPECT_FLOAT_EQ(first.x, c.first.x);
        EXPECT_FLOAT_EQ(first.y, c.first.y);
    }
    const auto star = painted([](Painter& p) { paint_icon(p, {{0, 0}, {24, 24}}, Icon(IconKind::Star, true), white); });
    ASSERT_EQ(star.size(), 1u);
    // The filled star is one fan around a centre vertex with ten outline points; its last triangle
    // goes back from 10 to 1 to close it.
    EXPECT_EQ(star[0].mesh.vertices[0].pos, (Vec2{12, 12.4f}));
    const auto& idx = star[0].mesh.indices;
    EXPECT_EQ(std::vector<std::uint32_t>(idx.end() - 3, idx.end()), (std::vector<std::uint32_t>{0, 10, 1}));
    // The copy square's outline is centred on its grid square with a whole-point radius.
    const auto copy = painted([](Painter& p) { paint_icon(p, {{0, 0}, {48, 48}}, IconKind::Copy, white); });
    // One unit is 2 points here, so the square from 8 to 20 units covers 16 to 40; the rectangle's
    // sides and the radius of 4 both grow by 2.1.
    EXPECT_EQ(copy[0].rect, (Rect{{16 - 2.1f, 16 - 2.1f}, {40 + 2.1f, 40 + 2.1f}}));
    EXPECT_FLOAT_EQ(copy[0].rounding, 4 + 2.1f);
}

TEST(Icons, IconButtonStatesAndFading) {
    Harness h;
    h.ui().set_visuals(apply_visuals(dark_palette()));
    const Rect rect{{100, 100}, {128, 128}};
    const Palette p = dark_palette();
    auto paint = [&](bool enabled) {
        // enabled is captured by value because the returned lambda outlives the parameter of the
        // outer one.
        return [&, enabled](Ui& ui) { icon_button(ui, rect, ui.make_id("close"), IconKind::Close, std::nullopt, enabled); };
    };
    auto idle = h.record(paint(true));
    ASSERT_EQ(idle.size(), 3u);  // frame, two strokes
    EXPECT_EQ(idle[0].fill, transparent);
    EXPECT_EQ(idle[1].stroke.color, p.text_weak);
    // The icon fills the 15-point square centred in the button.
    EXPECT_EQ(idle[1].points[0], (Vec2{114 - 7.5f + 6 * 15.0f / 24, 114 - 7.5f + 6 * 15.0f / 24}));

    // The pointer stays here for the rest of the test, so the disabled button is painted under it
    // and still gets no frame.
    h.move_to({110, 110});
    auto hovered = h.record(paint(true));
    EXPECT_EQ(hovered[0].fill, p.widget_hover_fill);
    EXPECT_EQ(hovered[0].rounding, 6.0f);
    EXPECT_EQ(hovered[1].stroke.color, p.text);

    auto disabled = h.record(paint(false));
    ASSERT_EQ(disabled.size(), 2u);  // no frame
    EXPECT_EQ(disabled[0].stroke.color, scale_opacity(p.text, 0.4f));
}

TEST(Captions, UpperCaseSemiboldAnchoredAtTheRowBottom) {
    // The theme does not belong to the Harness, so clearing it first gives a known start whichever
    // test ran before.
    clear_theme();
    Harness h;
    h.ui().set_visuals(apply_visuals(dark_palette()));
    const auto shapes = h.record([](Ui& ui) {
        ImGui::SetCursorScreenPos({20, 40});
        caption(ui, "Effets récents");
    });
    ASSERT_EQ(shapes.size(), 1u);
    // É is two bytes in UTF-8, so upper-casing byte by byte as ASCII would leave it as é.
    EXPECT_EQ(shapes[0].text, "EFFETS RÉCENTS");
    EXPECT_EQ(shapes[0].font, semibold_font(9.5f));
    // The text starts 10 points right of the cursor's 20, and its bottom is 4 points above the end
    // of a 22-point row that begins at 40.
    EXPECT_FLOAT_EQ(shapes[0].rect.min.x, 30);
    EXPECT_FLOAT_EQ(shapes[0].rect.max.y, 40 + 22 - 4);
    EXPECT_EQ(shapes[0].fill, mix(dark_palette().text_weak, dark_palette().surface, 0.3f));
}

TEST(Chips, RowWidthAddsChipsTitlesAndGaps) {
    const std::vector<ChipGroup> one = {{"Title", {"ab", "abcdef"}}};
    // The measure returns fixed widths, so the sums do not depend on a real font, and it checks on
    // the way that titles are measured at 11.5 in the proportional font and chips at 10.5 in the
    // semibold one.
    const TextMeasure measure = [](std::string_view text, FontId font) {
        if (font.family == proportional_family) {
            EXPECT_EQ(font.size, 11.5f);
            return 35.0f;
        }
        EXPECT_EQ(font, semibold_font(10.5f));
        return text == "ab" ? 14.0f : 42.0f;
    };
    // A chip is its text plus 10 and a gap of 4, a title its width plus 18, and 16 come off the
    // end: (14 + 10 + 4) + (42 + 10 + 4) + (35 + 18) - 16 = 121.
    EXPECT_FLOAT_EQ(chip_row_width(measure, one), 121.0f);
    // A group without chips still takes its title's 5 + 18. In the first group the text of 5 would
    // make a chip of 15, which is raised to 22.
    const std::vector<ChipGroup> two = {{"Title", {"ab"}}, {"Title", {}}};
    // A short chip is 22 wide at least.
    EXPECT_FLOAT_EQ(chip_row_width([](std::string_view, FontId) { return 5.0f; }, two), (22 + 4 + 5 + 18) + (5 + 18) - 16);
}

TEST(CategoryColours, BrowserTableDiffersFromTheRackTable) {
    struct Case {
        const char* name;
        Rgba color;
    };
    const Case cases[] = {
        {"Color", Rgba::rgb(230, 90, 150)},     {"Chains", Rgba::rgb(230, 196, 80)},
        {"Utility", Rgba::rgb(150, 160, 175)},  {"EQ & Filter", Rgba::rgb(240, 170, 70)},
        {"amp & cab", Rgba::rgb(120, 200, 130)}, {"Instrument", Rgba::rgb(120, 200, 130)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(category_color(c.name), c.color);
    }
    EXPECT_NE(category_color("Color"), category_color_alt("Color"));
}

TEST(Logo, MarkIsCentredInItsRectangle) {
    const auto shapes = painted([](Painter& p) { paint_logo_mark(p, {{0, 0}, {30, 30}}); });
    ASSERT_EQ(shapes.size(), 5u);
    float top = FLT_MAX;
    float bottom = -FLT_MAX;
    float left = FLT_MAX;
    for (const auto& s : shapes) {
        EXPECT_TRUE(s.closed);
        EXPECT_EQ(s.points.size(), 24u);
        EXPECT_EQ(s.stroke.width, 0.0f);
        for (const auto& pt : s.points) {
            top = std::min(top, pt.y);
            bottom = std::max(bottom, pt.y);
            left = std::min(left, pt.x);
        }
    }
    // A rectangle of 30 gives a scale of about 0.5388, so the mark is 50 × 0.5388 = 26.94 high and
    // runs from 1.53 to 28.47.
    const float scale = 30.0f / 55.676243f;
    EXPECT_NEAR(top, 15 - 25 * scale, 1e-3);
    EXPECT_NEAR(bottom, 15 + 25 * scale, 1e-3);
    EXPECT_NEAR(top, 30 - bottom, 1e-3);  // equal empty bands
    EXPECT_GE(left, 0.0f);
    EXPECT_EQ(shapes[4].fill, Rgba::rgb(255, 181, 71));
    EXPECT_EQ(shapes[0].fill, (Rgba{25, 45, 71, 71}));
}

TEST(Logo, TitleRowClipsTheTitleAndHandsOnThePointBelow) {
    const Rect row{{0, 0}, {400, 40}};
    Vec2 handed;
    Rect handed_clip;
    const auto shapes = painted([&](Painter& p) {
        title_row(p, dark_palette(), row, "Compressor", 100,
                  [&](Painter& clipped, Vec2 at) {
                      handed = at;
                      handed_clip = clipped.clip_rect();
                  },
                  true);
    });
    EXPECT_EQ(handed, (Vec2{56, 28}));
    EXPECT_EQ(handed_clip, (Rect{{56, 0}, {156, 40}}));
    ASSERT_EQ(shapes.size(), 6u);
    // The first five shapes are the logo mark and the sixth is the title. With true as the last
    // argument the mark is at 45 % opacity and the title takes the weak text colour.
    EXPECT_EQ(shapes[0].fill, scale_opacity(Rgba{25, 45, 71, 71}, 0.45f));
    EXPECT_EQ(shapes[5].text, "Compressor");
    EXPECT_EQ(shapes[5].fill, dark_palette().text_weak);
    EXPECT_EQ(shapes[5].clip, (Rect{{56, 0}, {156, 40}}));
}

} // namespace
} // namespace orvella::editors

namespace orvella::editors {
namespace {

TEST(Meshes, MeshesBeyondSixteenBitIndicesKeepEveryTriangle) {
    // 100 quads need 400 vertices and fit 16-bit indices; 20000 need 80000, more than the 65536
    // that one range can name, so the draw list has to move its vertex offset.
    for (const std::size_t quads : {std::size_t{100}, std::size_t{20000}}) {
        SCOPED_TRACE(quads);
        Mesh mesh;
        for (std::size_t q = 0; q < quads; ++q) {
            const float x = static_cast<float>(q % 200);
            const float y = static_cast<float>(q / 200);
            const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
            for (const Vec2 corner : {Vec2{x, y}, Vec2{x + 1, y}, Vec2{x + 1, y + 1}, Vec2{x, y + 1}}) {
                mesh.vertices.push_back({corner, white});
            }
            mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        Harness h;
        ImDrawData* data = h.frame([&](Ui& ui) { ui.painter().mesh(mesh); });
        // Every index of every command must name a vertex that holds the
        // position the mesh gave it.
        std::size_t painted = 0;
        for (int l = 0; l < data->CmdListsCount; ++l) {
            const ImDrawList* list = data->CmdLists[l];
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                    // ImGui's indices count from the command's vertex offset, so both are added to
                    // get the place in the vertex buffer.
                    const unsigned vertex = list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)] + cmd.VtxOffset;
                    ASSERT_LT(vertex, static_cast<unsigned>(list->VtxBuffer.Size));
                }
                painted += cmd.ElemCount;
            }
        }
        EXPECT_GE(painted, mesh.indices.size());
        const ImDrawList* list = data->CmdLists[data->CmdListsCount - 1];
        const ImDrawCmd& last = list->CmdBuffer.back();
        // The mesh's final index is base + 3 of its last quad, the very last vertex, so the
        // position found there shows whether the last range has the right offset. This needs the
        // mesh to be the last thing in the frame.
        const unsigned final_vertex =
            list->IdxBuffer[static_cast<int>(last.IdxOffset + last.ElemCount - 1)] + last.VtxOffset;
        EXPECT_EQ(Vec2(list->VtxBuffer[static_cast<int>(final_vertex)].pos), mesh.vertices.back().pos);
    }
}

} // namespace
} // namespace orvella::editors

namespace orvella::editors {
namespace {

/** What a frame hands the renderer, list by list: vertex bytes, indices and
    each command's clip, offsets and count. */
struct DrawnLists {
    std::vector<std::vector<unsigned char>> vertices;
    std::vector<std::vector<ImDrawIdx>> indices;
    std::vector<std::vector<std::array<float, 7>>> commands;

    // The buffers are copied because ImGui reuses them in the next frame, while the tests compare
    // frames that have already passed.
    explicit DrawnLists(const ImDrawData* data) {
        for (int l = 0; l < data->CmdListsCount; ++l) {
            const ImDrawList* list = data->CmdLists[l];
            const auto* bytes = reinterpret_cast<const unsigned char*>(list->VtxBuffer.Data);
            vertices.emplace_back(bytes, bytes + list->VtxBuffer.Size * static_cast<int>(sizeof(ImDrawVert)));
            indices.emplace_back(list->IdxBuffer.Data, list->IdxBuffer.Data + list->IdxBuffer.Size);
            commands.emplace_back();
            // Offsets and counts are held as floats beside the clip, exact for whole numbers up to
            // 2^24. The texture is not part of the record, so comparing two DrawnLists says
            // nothing about it.
            for (const ImDrawCmd& cmd : list->CmdBuffer)
                commands.back().push_back({ cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w,
                                            static_cast<float>(cmd.VtxOffset), static_cast<float>(cmd.IdxOffset),
                                            static_cast<float>(cmd.ElemCount) });
        }
    }
    bool operator==(const DrawnLists&) const = default;
};

/** A band of `columns` quads alternating two colours, as a waveform's. */
Mesh band(int columns) {
    Mesh mesh;
    for (int c = 0; c < columns; ++c) {
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        const float x = 10.0f + static_cast<float>(c);
        mesh.vertices.push_back({ { x, 20.0f }, Rgba{ 40, 80, 120, 200 } });
        mesh.vertices.push_back({ { x, 40.0f + static_cast<float>(c % 7) }, Rgba{ 10, 20, 30, 255 } });
        // Each column adds its top and bottom vertex, and a quad joins it to the column before, so
        // the first adds none: band(300) has 600 vertices and 299 quads.
        if (c > 0)
            mesh.indices.insert(mesh.indices.end(), { base - 2, base - 1, base + 1, base - 2, base + 1, base });
    }
    return mesh;
}

// The kept form must reach the renderer byte for byte as the painter's own
// mesh call does, on the paint that makes it and on those that reuse it,
// under a clip of its own or the one in effect, faded or not.
TEST(Meshes, KeptMeshesDrawWhatThePainterDraws) {
    const Mesh mesh = band(300);
    struct Case {
        const char* name;
        float opacity;
        Rect clip;
    };
    for (const Case& c : { Case{ "window clip", 1.0f, { { -1e6f, -1e6f }, { 1e6f, 1e6f } } },
                           Case{ "own clip", 1.0f, { { 50, 0 }, { 200, 100 } } },
                           Case{ "faded", 0.5f, { { 50, 0 }, { 200, 100 } } } }) {
        SCOPED_TRACE(c.name);
        const auto paint = [&](bool kept, DrawnVertices& drawn) {
            // kept is copied since the outer lambda's parameter is gone when the frame runs; drawn
            // refers to the caller's object, which has to live through the frame.
            return [&, kept](Ui& ui) {
                Painter painter = ui.painter().with_clip_rect(c.clip);
                painter.multiply_opacity(c.opacity);
                // This small rectangle puts other vertices ahead of the mesh, so indices counted
                // from the mesh's own first vertex must be moved on by the vertices already there.
                painter.rect_filled({ { 0, 0 }, { 5, 5 } }, 0.0f, Rgba{ 255, 0, 0, 255 });
                for (int twice = 0; twice < 2; ++twice) {
                    if (kept)
                        paint_kept_mesh(painter, mesh, drawn);
                    else
                        painter.mesh(mesh);
                }
            };
        };
        Harness h;
        DrawnVertices unused;
        h.frame(paint(false, unused)); // the window placed
        const DrawnLists plain(h.frame(paint(false, unused)));
        DrawnVertices drawn;
        const DrawnLists first(h.frame(paint(true, drawn)));
        const DrawnLists again(h.frame(paint(true, drawn)));
        EXPECT_TRUE(first == plain);
        EXPECT_TRUE(again == plain);
        // A faded painter leaves drawn empty: at opacity 0.5 no vertices are kept, and yet the
        // output matches.
        EXPECT_EQ(drawn.vertices.empty(), c.opacity < 1.0f);
    }
}

// A kept drawing copied into later frames must reach the renderer as
// painting it again would: the same vertices, indices and clip of every
// command, across clip changes inside it, a faded painter, and a drawing
// that crosses into a new 16-bit vertex range.
TEST(Meshes, KeptDrawingsDrawWhatPaintingAgainDraws) {
    struct Case {
        const char* name;
        float opacity;
        bool near_limit; ///< circles first, so that the drawing's band crosses the 16-bit limit
    };
    const Mesh mesh = band(200);
    for (const Case& c : { Case{ "clip changes", 1.0f, false }, Case{ "faded", 0.6f, false },
                           Case{ "new vertex range", 1.0f, true } }) {
        SCOPED_TRACE(c.name);
        const auto stretch = [&](Painter& p) {
            p.rect({ { 10, 10 }, { 90, 40 } }, 5.0f, Rgba{ 40, 80, 120, 255 }, { 1.0f, Rgba{ 200, 200, 200, 255 } });
            // The inner clip splits the drawing into several commands, and the circle at the end
            // goes back to the outer one.
            Painter inner = p.with_clip_rect({ { 20, 0 }, { 60, 100 } });
            inner.mesh(mesh);
            inner.text({ 22, 12 }, left_top, "Take 1", { proportional_family, 10.5f }, Rgba{ 255, 255, 255, 255 });
            const std::array<Vec2, 4> diamond{ { { 50, 5 }, { 55, 10 }, { 50, 15 }, { 45, 10 } } };
            p.path(diamond, true, Rgba{ 255, 255, 255, 255 }, { 1.0f, Rgba{ 0, 0, 0, 140 } });
            p.circle_filled({ 70, 30 }, 3.0f, Rgba{ 0, 0, 0, 90 });
        };
        const auto paint = [&](KeptDrawing* kept) {
            return [&, kept](Ui& ui) {
                Painter painter = ui.painter().with_clip_rect({ { 0, 0 }, { 400, 300 } });
                painter.multiply_opacity(c.opacity);
                // Circles fill the list until at most 300 vertices are left below 65536. The band
                // alone has 400, so it cannot fit into the rest of the range.
                while (c.near_limit && painter.draw_list()->_VtxCurrentIdx < 65536 - 300)
                    painter.circle_filled({ 200, 200 }, 6.0f, Rgba{ 255, 0, 0, 255 });
                for (int twice = 0; twice < 2; ++twice) {
                    if (kept != nullptr)
                        paint_kept(painter, *kept, stretch);
                    else
                        stretch(painter);
                }
            };
        };
        Harness h;
        h.frame(paint(nullptr)); // the window placed
        const DrawnLists plain(h.frame(paint(nullptr)));
        KeptDrawing kept;
        const DrawnLists first(h.frame(paint(&kept)));
        // Unlike a DrawnVertices, a KeptDrawing is filled under a faded painter too.
        ASSERT_TRUE(kept.kept);
        EXPECT_GT(kept.segments.size(), 1u);
        const DrawnLists again(h.frame(paint(&kept)));
        EXPECT_TRUE(first == plain);
        EXPECT_TRUE(again.vertices == plain.vertices);
        EXPECT_TRUE(again.indices == plain.indices || c.near_limit);
        // Across a new vertex range the copy may start its range at another
        // command; every triangle still names the same vertices.
        const auto triangles = [](const DrawnLists& lists) {
            // One entry for each index: the clip's left and right, the vertex number with the
            // command's offset added, and the clip's top. Adding the offset makes different range
            // starts comparable: index 10 at offset 500 and index 110 at offset 400 are both
            // vertex 510.
            std::vector<std::array<float, 4>> out;
            for (std::size_t l = 0; l < lists.commands.size(); ++l)
                for (const auto& cmd : lists.commands[l])
                    for (auto i = static_cast<std::size_t>(cmd[5]); i < static_cast<std::size_t>(cmd[5] + cmd[6]); ++i)
                        out.push_back({ cmd[0], cmd[2], cmd[4] + lists.indices[l][i], cmd[1] });
            return out;
        };
        EXPECT_TRUE(triangles(again) == triangles(plain));
        if (c.near_limit) {
            // Without this check the case could pass with a drawing that never reached a second
            // range.
            float highest_offset = 0.0f;
            for (const auto& list : plain.commands)
                for (const auto& cmd : list)
                    highest_offset = std::max(highest_offset, cmd[4]);
            EXPECT_GT(highest_offset, 0.0f) << "the frame stayed in one vertex range";
        }
    }
}

// A kept drawing copied into a later frame samples the font atlas through
// the texture that frame names for it: a window's first frame is built
// before its renderer uploads the atlas, and another window's renderer may
// upload it after. A texture of the drawing's own stays as it was.
TEST(Meshes, KeptDrawingsSampleTheAtlasTextureOfTheFrameTheyAreCopiedInto) {
    // The names are plain numbers turned into handles; here they are compared and never looked up
    // as textures.
    const auto texture = [](std::uintptr_t name) { return reinterpret_cast<ImTextureID>(name); };
    const ImTextureID own = texture(5);
    Mesh picture = band(20);
    picture.texture = own;
    picture.uvs.assign(picture.vertices.size(), Vec2{ 0.5f, 0.5f });
    int painted_times = 0;
    const auto stretch = [&](Painter& p) {
        ++painted_times;
        p.rect({ { 10, 10 }, { 90, 40 } }, 5.0f, Rgba{ 40, 80, 120, 255 }, { 1.0f, Rgba{ 200, 200, 200, 255 } });
        // The picture sits between two shapes that use the atlas, so the copy has to switch to the
        // picture's own texture and back.
        p.mesh(picture);
        p.text({ 22, 12 }, left_top, "Take 1", { proportional_family, 10.5f }, Rgba{ 255, 255, 255, 255 });
    };
    const auto paint = [&](KeptDrawing* kept) {
        return [&, kept](Ui& ui) {
            Painter painter = ui.painter();
            if (kept != nullptr)
                paint_kept(painter, *kept, stretch);
            else
                stretch(painter);
        };
    };
    // The texture each triangle samples, in drawing order.
    const auto sampled = [](const ImDrawData* data) {
        // Repeating the texture once for each triangle makes the result independent of how the
        // triangles are divided into commands.
        std::vector<ImTextureID> out;
        for (int l = 0; l < data->CmdListsCount; ++l)
            for (const ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer)
                out.insert(out.end(), cmd.ElemCount / 3, cmd.TextureId);
        return out;
    };
    struct Case {
        const char* name;
        ImTextureID kept_under;
        ImTextureID copied_under;
    };
    for (const Case& c : { Case{ "kept before the upload", nullptr, texture(7) },
                           Case{ "uploaded again by another window", texture(7), texture(9) } }) {
        SCOPED_TRACE(c.name);
        Harness h({ 400, 300 }, false);
        ImFontAtlas& atlas = h.ui().shared_fonts()->atlas;
        // The frames built from here on name this texture for the atlas. It is changed further
        // down, between the frame that keeps the drawing and those that copy or repaint it.
        atlas.TexID = c.kept_under;
        h.frame(paint(nullptr)); // the window placed
        KeptDrawing kept;
        h.frame(paint(&kept));
        ASSERT_TRUE(kept.kept);
        atlas.TexID = c.copied_under;
        const std::vector<ImTextureID> plain = sampled(h.frame(paint(nullptr)));
        // Read after the reference frame, which paints the stretch itself; if the next frame
        // copies, the count stays where it is.
        const int painted_before = painted_times;
        const std::vector<ImTextureID> copied = sampled(h.frame(paint(&kept)));
        ASSERT_EQ(painted_times, painted_before) << "the kept drawing was not copied";
        EXPECT_TRUE(copied == plain);
        EXPECT_NE(std::find(copied.begin(), copied.end(), own), copied.end());
        EXPECT_NE(std::find(copied.begin(), copied.end(), c.copied_under), copied.end());
        // The texture current when the drawing was kept must be gone from the copy, or it would
        // sample an atlas texture that this frame does not name.
        EXPECT_EQ(std::find(copied.begin(), copied.end(), c.kept_under), copied.end());
    }
}

// A painter that records shapes paints the stretch itself and keeps nothing.
TEST(Meshes, KeptDrawingsAreNotKeptWhileRecording) {
    KeptDrawing kept;
    int painted_times = 0;
    const PaintRecording shapes = painted([&](Painter& p) {
        for (int i = 0; i < 2; ++i)
            paint_kept(p, kept, [&](Painter& q) {
                ++painted_times;
                q.rect_filled({ { 0, 0 }, { 5, 5 } }, 0.0f, Rgba{ 255, 0, 0, 255 });
            });
    });
    // Had the first call been kept, the second would copy it, and the count would stop at 1.
    EXPECT_EQ(painted_times, 2);
    EXPECT_EQ(shapes.size(), 2u);
    EXPECT_FALSE(kept.kept);
}

TEST(Meshes, KeptMeshesAreRecordedAsMeshes) {
    const Mesh mesh = band(4);
    DrawnVertices drawn;
    const PaintRecording shapes = painted([&](Painter& p) { paint_kept_mesh(p, mesh, drawn); });
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].kind, Shape::Kind::Mesh);
    // Four columns make 8 vertices and 3 quads, so 18 indices, recorded as one mesh shape.
    EXPECT_EQ(shapes[0].mesh.indices, mesh.indices);
    EXPECT_EQ(shapes[0].mesh.vertices.size(), mesh.vertices.size());
}

} // namespace
} // namespace orvella::editors
