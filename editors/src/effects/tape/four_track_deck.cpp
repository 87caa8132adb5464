/*
 * Paints a deck picture from back to front: two background plates, the tape, the reels over its
 * ends, the guide posts, the head housing, and last the selectors and the name plate. Heights are
 * fixed pixel offsets from the top of the rectangle; across, the reels and posts sit at fractions
 * of the width, the controls are measured from the left edge and the meters from the right. The
 * selector rows read their parameter and place their click areas while they are drawn, so painting
 * and input share one pass. Nothing is kept between frames, and the meters are left to the caller,
 * who gets their rectangles back.
 */
#include "effects/tape/tape_decks.hpp"

#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <orvella/editors/paint/hardware.hpp>

#include <array>
#include <string_view>

namespace orvella::editors {
namespace {

// A row of three buttons for the parameter `id`. The position of a label is the value its button
// stands for, so reordering `labels` changes what a click sets. The views own no text, which must
// outlive the row, as string literals do.
struct SelectorRow {
    std::string_view caption;
    std::string_view id;
    std::array<std::string_view, 3> labels;
    Rgba unlit, lit, label;
};

// `xs` is the left edge of a row 144 px wide: the third button starts at 2 × 50 = 100 and ends at
// 144, level with the end of the rule above it, and the caption is centred at 72.
void selector_row(Ui& ui, Painter& p, ParamAccess& params, const SelectorRow& row, float xs, float y0) {
    p.text({xs + 72.0f, y0 + 334.0f}, center_center, row.caption, semibold_font(10.5f), Rgba::rgb(225, 225, 225));
    p.line_segment({xs, y0 + 346.0f}, {xs + 144.0f, y0 + 346.0f}, {1.0f, Rgba{135, 135, 135, 153}});
    // Read once before the loop, so the three buttons are compared with the same value even if a
    // hotspot below changes the parameter during this pass.
    const std::size_t lit_index = choice_index(params.get(row.id), 3);
    for (std::size_t i = 0; i < 3; ++i) {
        const float left = xs + 50.0f * static_cast<float>(i);
        const Rect button{{left, y0 + 362.0f}, {left + 44.0f, y0 + 406.0f}};
        // A negative shrink grows the rectangle, here by 3 px on each side. With buttons 44 wide
        // and 50 apart the dark surrounds meet exactly: the first ends at 47, where the second
        // begins.
        p.rect_filled(button.shrink(-3.0f), 4.0f, Rgba::rgb(28, 30, 32));
        const bool lit = i == lit_index;
        // The lit face is inset by 2 px and so looks pressed in; the glow radius follows the
        // smaller face, 0.9 × 40 = 36.
        const Rect face = lit ? button.shrink(2.0f) : button;
        const Rgba color = lit ? row.lit : row.unlit;
        if (lit) {
            // The lit colour at 35 % opacity, premultiplied and rounded.
            auto channel = [](std::uint8_t v) { return static_cast<std::uint8_t>(static_cast<float>(v) * 0.35f + 0.5f); };
            // The alpha 89 is 0.35 × 255 = 89.25 rounded, the same factor as in `channel`; the two
            // must change together to stay premultiplied. A channel of 246 becomes 86.
            const Rgba glow{channel(row.lit.r), channel(row.lit.g), channel(row.lit.b), 89};
            paint_radial_glow(p, glow, transparent, face.center().x, face.center().y, 0.9f * face.width());
        }
        paint_vertical_gradient(p, face, color, scaled_color(color, 0.82f));
        paint_bevel(p, face, 48, 120);
        p.text(face.center(), center_center, row.labels[i], semibold_font(12.0f), row.label);
        // Takes the full button rather than the inset face, so the click area keeps its size when
        // the button lights up.
        choice_hotspot(ui, button, params, row.id, static_cast<float>(i));
    }
}

void head_housing(Painter& p, float cx, float y0) {
    const std::array<Vec2, 4> top{{{cx - 73.0f, y0 + 128.0f}, {cx + 73.0f, y0 + 128.0f}, {cx + 85.0f, y0 + 144.0f},
                                   {cx - 85.0f, y0 + 144.0f}}};
    p.path(top, true, Rgba::rgb(214, 216, 218), {});
    const Rect body{{cx - 85.0f, y0 + 144.0f}, {cx + 85.0f, y0 + 220.0f}};
    paint_drop_shadow(p, body);
    Mesh mesh;
    const std::array<Rgba, 3> upper{Rgba::rgb(152, 154, 155), Rgba::rgb(186, 188, 190), Rgba::rgb(130, 131, 133)};
    const std::array<Rgba, 3> lower{Rgba::rgb(129, 130, 131), Rgba::rgb(158, 159, 161), Rgba::rgb(110, 111, 113)};
    for (std::size_t i = 0; i < 3; ++i) {
        const float x = body.min.x + body.width() * static_cast<float>(i) / 2.0f;
        mesh.vertices.push_back({{x, body.min.y}, upper[i]});
        mesh.vertices.push_back({{x, body.max.y}, lower[i]});
    }
    // Vertices were added as top and bottom pairs from left to right, so column i owns 2i and 2i +
    // 1. The four triangles form two quads that share the bright middle column (2 and 3), which
    // gives the sheen.
    mesh.indices = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3};
    p.mesh(mesh);
    paint_bevel(p, body, 48, 120);

    const Vec2 middle = body.center();
    const Rect plate{{middle.x - 32.0f, middle.y - 10.0f - 13.0f}, {middle.x + 32.0f, middle.y - 10.0f + 13.0f}};
    p.rect(plate, 13.0f, Rgba::rgb(22, 22, 24), {2.0f, Rgba::rgb(210, 210, 210)});
    p.text(plate.center(), center_center, "J37", semibold_font(15.0f), Rgba::rgb(236, 236, 236));
    for (const float x : {body.min.x + 14.0f, body.max.x - 14.0f}) {
        paint_screw(p, {x, body.max.y - 12.0f}, 4.0f, x);
    }

    const Rect base{{cx - 67.0f, y0 + 220.0f}, {cx + 67.0f, y0 + 260.4f}};
    p.rect_filled(base, 2.0f, Rgba::rgb(44, 40, 38));
    for (const float at : {0.2f, 0.5f, 0.8f}) {
        const Vec2 c{base.min.x + at * base.width(), base.max.y - 6.0f};
        p.rect_filled({{c.x - 8.0f, c.y - 5.0f}, {c.x + 8.0f, c.y + 5.0f}}, 2.0f, Rgba::rgb(150, 150, 154));
    }
    p.line_segment({base.min.x - 4.0f, y0 + 259.4f}, {base.max.x + 4.0f, y0 + 259.4f}, {3.2f, Rgba::rgb(58, 38, 27)});
}

void name_plate(Painter& p, float x0, float y0) {
    const Rect plate{{x0 + 368.0f, y0 + 344.0f}, {x0 + 486.0f, y0 + 408.0f}};
    p.rect(plate, 3.0f, Rgba::rgb(40, 42, 44), {2.0f, Rgba::rgb(150, 154, 156)});
    const float x = plate.center().x;
    const Rgba ink = Rgba::rgb(200, 200, 200);
    p.text({x, plate.min.y + 16.0f}, center_center, "KESTO", semibold_font(9.0f), ink);
    p.text({x, plate.min.y + 30.0f}, center_center, "RECORDING STUDIOS", {proportional_family, 7.0f}, ink);
    p.text({x, plate.min.y + 48.0f}, center_center, "J37  No 1", semibold_font(12.0f), ink);
}

} // namespace

DeckMeters paint_four_track_deck(Ui& ui, Rect rect, ParamAccess& params, float tape_travel) {
    // Clipping matters at the top: the reels have radius 122 but are centred 104 px down, so 18 px
    // of them would stick out above the picture.
    Painter p = ui.painter().with_clip_rect(rect);
    const float x0 = rect.min.x;
    const float y0 = rect.min.y;
    const float x1 = rect.max.x;
    const float y1 = rect.max.y;
    const float w = rect.width();
    const float cx = x0 + w / 2.0f;

    paint_plate(p, {{x0, y0}, {x1, y0 + 300.0f}}, Rgba::rgb(116, 134, 140), Rgba{58, 67, 70, 127});
    paint_plate(p, {{x0, y0 + 300.0f}, {x1, y1}}, Rgba::rgb(70, 88, 96), Rgba{35, 44, 48, 127});
    p.line_segment({x0, y0 + 300.0f}, {x1, y0 + 300.0f}, {1.5f, Rgba::black_alpha(140)});
    p.line_segment({x0, y0 + 301.5f}, {x1, y0 + 301.5f}, {1.0f, Rgba::white_alpha(60)});

    const Vec2 left{x0 + 0.27f * w, y0 + 104.0f};
    const Vec2 right{x0 + 0.73f * w, y0 + 104.0f};
    // `top` is the upper edge of the post, not its centre; `x` is the centre line.
    struct Post {
        float x, top, radius, height;
    };
    const std::array<Post, 4> posts{{{x0 + 0.085f * w, y0 + 240.0f, 34.0f, 30.0f},
                                     {x0 + 0.29f * w, y0 + 250.0f, 20.0f, 34.0f},
                                     {x0 + 0.71f * w, y0 + 250.0f, 20.0f, 34.0f},
                                     {x0 + 0.915f * w, y0 + 240.0f, 34.0f, 30.0f}}};
    // The tape wraps each post at half its height.
    auto around = [](const Post& post, bool side) {
        return TapePathPoint{post.x, post.top + post.height / 2.0f, post.radius, side, 0.38f};
    };
    // Runs from the left reel to the right one. The end radii are the wound tape, 122 × 0.8 = 97.6
    // and 122 × 0.6 = 73.2, and must match the fill factors given to the reels below, or the tape
    // would not leave at the edge of the pack.
    const std::array<TapePathPoint, 6> path{{{left.x, left.y, 97.6f, false, 1.0f},
                                             around(posts[0], false),
                                             around(posts[1], true),
                                             around(posts[2], true),
                                             around(posts[3], false),
                                             {right.x, right.y, 73.2f, false, 1.0f}}};
    tape_path(p, path, path.size());
    const ReelStyle style{3, 84.0f, 0.3f, 0.9f, Rgba::rgb(196, 198, 200), Rgba::rgb(176, 178, 182)};
    // Travel divided by the pack radius is the angle in radians, so the fuller reel turns more
    // slowly: a travel of 97.6 px turns this one by 1 rad and the right one by about 1.33.
    paint_tape_reel(p, style, left.x, left.y, 122.0f, 0.8f, tape_travel / (122.0f * 0.8f));
    paint_tape_reel(p, style, right.x, right.y, 122.0f, 0.6f, tape_travel / (122.0f * 0.6f));
    for (const Post& post : posts) {
        paint_guide_post(p, post.x, post.top, post.radius, post.height);
    }
    head_housing(p, cx, y0);

    // The selectors' captions are faceplate lettering, never translated.
    const SelectorRow formula{"FORMULA", "tape", {"GP9", "456", "250"},
                              Rgba::rgb(196, 192, 182), Rgba::rgb(250, 246, 232), Rgba::rgb(40, 40, 40)};
    const SelectorRow speed{"SPEED", "speed", {"7.5", "15", "30"},
                            Rgba::rgb(140, 60, 50), Rgba::rgb(214, 70, 52), Rgba::rgb(245, 245, 245)};
    selector_row(ui, p, params, formula, x0 + 24.0f, y0);
    selector_row(ui, p, params, speed, x0 + 24.0f + 144.0f + 28.0f, y0);
    name_plate(p, x0, y0);

    DeckMeters out;
    // Two faces of 192 × 128 px, 14 px apart and 24 px from the right edge. They start 422 px from
    // that edge while the name plate ends 486 px from the left, so the groups stay apart from a
    // width of 908 px.
    out.record_rect = {{x1 - 422.0f, y0 + 311.0f}, {x1 - 230.0f, y0 + 439.0f}};
    out.playback_rect = {{x1 - 216.0f, y0 + 311.0f}, {x1 - 24.0f, y0 + 439.0f}};
    out.meter_style = 2;
    return out;
}

} // namespace orvella::editors
