/*
 * Paints a light-coloured deck in layers: plates and seams, the wells, the tape, the reels, the
 * tension arms with their rollers, the head block, the capstan, and then the screws, lettering and
 * knobs. One array of path points describes the tape's way from reel to reel, and the arms and
 * several rollers take their positions from it by index, so its order matters well beyond the tape
 * itself. The two knobs are tied to opposite edges of the picture, and the meters share the space
 * left between them. That space can run out, in which case the returned rectangles have no
 * positive width and the bezel is left out.
 */
#include "effects/tape/tape_decks.hpp"

#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <orvella/editors/paint/hardware.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace orvella::editors {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr Rgba roller_grey = Rgba::rgb(202, 204, 207);

void seam(Painter& p, float x0, float x1, float y) {
    p.line_segment({x0, y}, {x1, y}, {1.5f, Rgba::black_alpha(140)});
    p.line_segment({x0, y + 1.5f}, {x1, y + 1.5f}, {1.0f, Rgba::white_alpha(60)});
}

// Has to be painted before the reels. A well's centre is about 134 px from its reel's, less than
// the 128 + 46 px of the two radii, so the reel covers part of it.
void reel_well(Painter& p, Vec2 c) {
    paint_metal_disc(p, Rgba::rgb(189, 191, 194), c.x, c.y, 46.0f, 0.5f);
    p.circle_stroke(c, 46.0f, {1.5f, Rgba::black_alpha(80)});
    // Draws an open arc between two angles in radians through 25 points, that is 24 segments with
    // both ends included. As y grows downwards, negative angles lie in the upper half: the dark
    // arc goes there and the light one below, which makes the well look sunken.
    auto arc = [&](float from, float to, float width, Rgba color) {
        std::array<Vec2, 25> points;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const float a = from + (to - from) * static_cast<float>(i) / 24.0f;
            points[i] = {c.x + 44.0f * std::cos(a), c.y + 44.0f * std::sin(a)};
        }
        p.path(points, false, transparent, {width, color});
    };
    arc(-2.9f, -0.25f, 3.0f, Rgba::black_alpha(36));
    arc(0.3f, 2.8f, 1.2f, Rgba::white_alpha(110));
    for (int k = 0; k < 3; ++k) {
        const float a = 0.6f + static_cast<float>(k) * 2.0f * pi / 3.0f;
        paint_screw(p, {c.x + 32.2f * std::cos(a), c.y + 32.2f * std::sin(a)}, 3.0f, a);
    }
    p.circle_filled(c, 9.2f, Rgba::rgb(161, 163, 165));
    p.circle_stroke(c, 9.2f, {1.0f, Rgba::black_alpha(90)});
}

// Layers a plain rounded base, a shaded mesh 1.5 px inside it, the outline and then the fittings.
// The mesh is used for its five-colour shading and must be shaped to the round ends by hand.
void head_block(Painter& p, Rect block) {
    constexpr float round_end = 29.0f;
    paint_drop_shadow(p, block);
    p.rect_filled(block, round_end, Rgba::rgb(150, 152, 156));
    const Rect in = block.shrink(1.5f);
    const float middle = block.center().y;
    constexpr std::array<std::pair<float, Rgba>, 5> stops{{{0.0f, Rgba::rgb(236, 238, 241)},
                                                          {0.18f, Rgba::rgb(248, 250, 253)},
                                                          {0.42f, Rgba::rgb(214, 216, 219)},
                                                          {0.7f, Rgba::rgb(186, 188, 191)},
                                                          {1.0f, Rgba::rgb(160, 162, 165)}}};
    Mesh mesh;
    for (const auto& [at, color] : stops) {
        const float y = in.min.y + at * in.height();
        const float dy = y - middle;
        // How far a round end curves inwards at this height. For the 58 px block used here, the
        // first stop lies 27.5 px above the middle, giving 29 - √(841 - 756.25) ≈ 19.8 px; at the
        // 0.42 stop it is about 0.3 px. The `max` keeps the root from going negative on a block
        // taller than its round ends.
        const float pull = round_end - std::sqrt(std::max(round_end * round_end - dy * dy, 0.0f));
        mesh.vertices.push_back({{in.min.x + pull, y}, color});
        mesh.vertices.push_back({{in.max.x - pull, y}, color});
    }
    // Joins neighbouring stops into bands of two triangles. Stop k owns vertex 2k on the left and
    // 2k + 1 on the right, so k = 1 yields 2, 3, 5 and 2, 5, 4. Five stops make four bands.
    for (std::uint32_t k = 0; k + 1 < stops.size(); ++k) {
        const std::uint32_t a = 2 * k;
        mesh.indices.insert(mesh.indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
    p.mesh(mesh);
    p.rect_stroke(block, round_end, {1.2f, Rgba::black_alpha(140)});

    const float cx = block.center().x;
    const float bottom = block.max.y;
    p.rect_filled({{cx - 27.0f, bottom - 18.0f}, {cx + 27.0f, bottom}}, 6.0f, Rgba::rgb(58, 58, 62));
    p.rect_filled({{cx - 21.0f, bottom - 14.0f}, {cx + 21.0f, bottom - 9.0f}}, 2.0f, Rgba::rgb(120, 122, 126));
    p.line_segment({cx - 23.0f, bottom - 7.0f}, {cx + 23.0f, bottom - 7.0f}, {2.5f, Rgba::rgb(58, 38, 27)});
    // Puts the screws near the centres of the round ends: 0.9 × 29 = 26.1 px in from each side.
    const float inside = 0.9f * (block.height() / 2.0f);
    for (const float x : {block.min.x + inside, block.max.x - inside}) {
        paint_screw(p, {x, middle - 4.0f}, 3.0f, x);
    }
}

void capstan(Painter& p, Vec2 c) {
    paint_radial_glow(p, Rgba::black_alpha(130), transparent, c.x + 3.0f, c.y + 6.0f, 44.55f);
    paint_metal_disc(p, Rgba::rgb(206, 208, 212), c.x, c.y, 33.0f, 1.4f);
    for (int i = 0; i < 13; ++i) {
        // Thirteen rings, alternately light and dark, shrink from radius 31 to 31 - 20.4 = 10.6
        // and so stop just outside the hub of 9.24.
        const float r = 31.0f - 1.7f * static_cast<float>(i);
        p.circle_stroke(c, r, {0.8f, i % 2 == 0 ? Rgba::white_alpha(46) : Rgba::black_alpha(26)});
    }
    p.circle_stroke(c, 33.0f, {1.5f, Rgba::black_alpha(150)});
    p.circle_stroke(c, 31.5f, {1.0f, Rgba::white_alpha(90)});
    paint_metal_disc(p, Rgba::rgb(186, 188, 192), c.x, c.y, 9.24f, 1.4f);
    p.circle_stroke(c, 9.24f, {1.0f, Rgba::black_alpha(110)});
    p.circle_filled(c, 3.0f, Rgba::rgb(70, 70, 70));
}

// Being in the unnamed namespace, this does not clash with the four-track deck's function of the
// same name and parameters.
void name_plate(Painter& p, float x0, float y0) {
    const Rect plate{{x0 + 26.0f, y0 + 356.0f}, {x0 + 206.0f, y0 + 436.0f}};
    paint_drop_shadow(p, plate);
    p.rect_filled(plate, 3.0f, Rgba::rgb(240, 240, 238));
    const Rect dark{{x0 + 29.0f, y0 + 359.0f}, {x0 + 203.0f, y0 + 381.0f}};
    p.rect_filled(dark, 2.0f, Rgba::rgb(26, 26, 28));
    p.text(dark.center(), center_center, "K E S T O", semibold_font(15.0f), Rgba::rgb(238, 238, 238));
    p.text({x0 + 116.0f, dark.max.y + 9.0f}, center_center, "MULTICHANNEL TAPE RECORDER",
           {proportional_family, 7.0f}, Rgba::rgb(96, 96, 96));
    p.text({x0 + 116.0f, plate.max.y - 18.0f}, center_center, "A80", semibold_font(24.0f), Rgba::rgb(30, 30, 32));
    paint_bevel(p, plate, 36, 90);
}

} // namespace

DeckMeters paint_multichannel_deck(Ui& ui, Rect rect, ParamAccess& params, float tape_travel) {
    Painter p = ui.painter().with_clip_rect(rect);
    const float x0 = rect.min.x;
    const float y0 = rect.min.y;
    const float x1 = rect.max.x;
    const float y1 = rect.max.y;
    const float w = rect.width();
    const float cx = x0 + w / 2.0f;

    paint_plate(p, {{x0, y0}, {x1, y0 + 300.0f}}, Rgba::rgb(202, 204, 207), Rgba::rgb(202, 204, 207));
    paint_plate(p, {{x0, y0 + 300.0f}, {x1, y1}}, Rgba::rgb(192, 194, 197), Rgba::rgb(192, 194, 197));
    seam(p, x0, x1, y0 + 236.0f);
    seam(p, x0, x1, y0 + 300.0f);

    const Vec2 left{x0 + 0.25f * w, y0 + 112.0f};
    const Vec2 right{x0 + 0.75f * w, y0 + 112.0f};
    reel_well(p, {left.x + 64.0f, y0 + 229.76f});
    reel_well(p, {right.x - 64.0f, y0 + 229.76f});

    const Rect head{{cx - 0.19f * w, y0 + 237.0f}, {cx + 0.19f * w, y0 + 295.0f}};
    const float head_bottom = head.max.y;
    // Order is relied on below: 1 and 5 are the tips of the tension arms, 2 and 4 the small
    // rollers beside the head, 3 the dark roller. The end radii are the wound tape, 128 × 0.82 =
    // 104.96 and 128 × 0.5 = 64, and belong with the fill factors of the reels.
    const std::array<TapePathPoint, 7> path{{
        {left.x, left.y, 104.96f, false, 1.0f},
        {x0 + 0.07f * w, y0 + 222.0f, 11.0f, false, 1.0f},
        {head.min.x - 26.0f, head_bottom - 4.0f, 9.0f, true, 1.0f},
        {head.max.x + 14.0f, head_bottom - 2.0f, 11.0f, true, 1.0f},
        {head.max.x + 120.0f, head_bottom - 4.0f, 9.0f, true, 1.0f},
        {x0 + 0.93f * w, y0 + 222.0f, 11.0f, false, 1.0f},
        {right.x, right.y, 64.0f, false, 1.0f},
    }};
    tape_path(p, path, path.size());
    const ReelStyle silver{3, 62.0f, 0.37f, 0.86f, Rgba::rgb(172, 174, 178), Rgba::rgb(40, 40, 42)};
    const ReelStyle golden{3, 62.0f, 0.37f, 0.86f, Rgba::rgb(214, 184, 106), Rgba::rgb(40, 40, 42)};
    paint_tape_reel(p, silver, left.x, left.y, 128.0f, 0.82f, tape_travel / (128.0f * 0.82f));
    paint_tape_reel(p, golden, right.x, right.y, 128.0f, 0.5f, tape_travel / (128.0f * 0.5f));

    // Both arms are painted before the rollers of the next loop, so the rollers cover the arm
    // tips.
    for (const TapePathPoint& tip : {path[1], path[5]}) {
        // The side is told from the tip's position relative to the centre, which gives each arm a
        // pivot further in than its tip, at 0.125 or 0.875 of the width.
        const float pivot_x = tip.x < cx ? x0 + 0.125f * w : x0 + 0.875f * w;
        paint_tension_arm(p, {pivot_x, y0 + 272.0f}, {tip.x, tip.y});
    }
    for (const TapePathPoint& tip : {path[1], path[5]}) {
        paint_roller(p, roller_grey, tip.x, tip.y, 11.0f);
        const float inward = tip.x < cx ? 24.0f : -24.0f;
        paint_roller(p, roller_grey, tip.x + inward, tip.y + 14.0f, 6.0f);
    }
    paint_roller(p, roller_grey, path[2].x, path[2].y, 9.0f);
    paint_roller(p, roller_grey, path[4].x, path[4].y, 9.0f);

    head_block(p, head);
    paint_roller(p, roller_grey, cx - 58.0f, head_bottom + 14.0f, 8.0f);
    paint_roller(p, Rgba::rgb(196, 160, 92), cx + 74.0f, head_bottom + 14.0f, 8.0f);
    paint_roller(p, Rgba::rgb(62, 62, 64), path[3].x, path[3].y, 11.0f);
    // Fits between two rollers of the path: measured from the end of the head block it spans 62 ±
    // 33, or 29 to 95, while the dark roller ends at 25 and the next one begins at 111.
    capstan(p, {head.max.x + 62.0f, head.center().y + 2.0f});

    const float left_edge = x0 + 0.015f * w;
    const float right_edge = x0 + 0.985f * w;
    for (const float k : {12.0f, 224.0f, 248.0f, 288.0f}) {
        paint_screw(p, {left_edge, y0 + k}, 4.0f, k + 0.105f);
        paint_screw(p, {right_edge, y0 + k}, 4.0f, k + 6.895f);
    }
    paint_screw(p, {x0 + 0.33f * w, y0 + 248.0f}, 3.5f, 0.488f);
    paint_screw(p, {x0 + 0.67f * w, y0 + 248.0f}, 3.5f, 1.087f);
    paint_screw(p, {left_edge, y0 + 312.0f}, 4.0f, 0.997f);
    paint_screw(p, {right_edge, y0 + 312.0f}, 4.0f, 1.967f);
    paint_screw(p, {left_edge, y1 - 12.0f}, 4.0f, 448.015f);
    paint_screw(p, {right_edge, y1 - 12.0f}, 4.0f, 448.985f);

    const std::array<Vec2, 3> open{{{x0 + 109.0f, y0 + 326.0f}, {x0 + 116.0f, y0 + 322.0f}, {x0 + 123.0f, y0 + 326.0f}}};
    p.path(open, true, transparent, {1.6f, Rgba::rgb(70, 70, 70)});
    p.text({x0 + 116.0f, y0 + 336.0f}, center_center, "OPEN", semibold_font(9.0f), Rgba::rgb(70, 70, 70));
    name_plate(p, x0, y0);

    // Engraved on the faceplate like OPEN and the name plate: lettering of the
    // machine, not words of the interface, so never translated.
    choice_knob(ui, p, params, "tape", {x0 + 284.0f, y0 + 392.0f}, "TAPE");
    // Tied to the right edge, unlike the tape knob, so a wider deck moves the knobs apart and
    // gives the room to the meters.
    choice_knob(ui, p, params, "speed", {x1 - 80.0f, y0 + 392.0f}, "SPEED");

    // Between the knobs; a narrow deck leaves the meters no width at all.
    const float xl = x0 + 284.0f + 62.0f;
    // The 62 px here and in `xl` keep the meters clear of the knob centres. The space between is
    // the deck's width less 488.
    const float xr = x1 - 80.0f - 62.0f;
    // Of the 30 px, 14 are the gap between the meters and 16 leave 8 px at either end, enough for
    // the bezel's 7. A deck 800 px wide gets meters of (312 - 30) / 2 = 141 px; from 930 px on
    // they stay at 206 and are centred.
    const float meter_w = std::min((xr - xl - 30.0f) / 2.0f, 206.0f);
    const float start = (xl + xr) / 2.0f - (2.0f * meter_w + 14.0f) / 2.0f;
    DeckMeters out;
    out.record_rect = {{start, y0 + 318.0f}, {start + meter_w, y0 + 444.0f}};
    out.playback_rect = {{start + meter_w + 14.0f, y0 + 318.0f}, {start + 2.0f * meter_w + 14.0f, y0 + 444.0f}};
    out.meter_style = 1;
    // At a width of 518 px or less `meter_w` is zero or negative. The rectangles are still
    // returned, but a bezel around them would frame nothing.
    if (meter_w > 0.0f) {
        const Rect bezel{{out.record_rect.min.x - 7.0f, y0 + 311.0f}, {out.playback_rect.max.x + 7.0f, y0 + 451.0f}};
        p.rect(bezel, 3.0f, Rgba::rgb(150, 152, 155), {1.5f, Rgba::black_alpha(110)});
        p.line_segment({bezel.min.x + 3.0f, bezel.min.y + 0.5f}, {bezel.max.x - 3.0f, bezel.min.y + 0.5f},
                       {1.0f, Rgba::white_alpha(120)});
    }
    return out;
}

} // namespace orvella::editors
