/*
 * Paints a deck whose lower part is a dark panel between two side strips, carrying reels, tape, a
 * head cover and two cream plates, and whose top 150 px are a bridge with two modules. The bridge
 * is painted after the reels because it hides their upper parts, and the modules then go on top of
 * it. The two button columns both show and set their parameters, whereas the bridge knobs just
 * display theirs and place no click area. All positions are worked out anew from the rectangle in
 * each call, and the meter rectangles inside the modules are returned for the caller to fill.
 */
#include "effects/tape/tape_decks.hpp"

#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <orvella/editors/paint/hardware.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace orvella::editors {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float degrees = pi / 180.0f;
constexpr Rgba plate_cream = Rgba::rgb(232, 230, 224);

// The five grain lines sit at fixed offsets up to 12.4 px, which suits the 14 px strips used
// below; a narrower rectangle would let them spill over its side.
void cheek(Painter& p, Rect r) {
    p.rect_filled(r, 0.0f, Rgba::rgb(112, 64, 36));
    for (const float at : {2.0f, 4.6f, 7.2f, 9.8f, 12.4f}) {
        p.line_segment({r.min.x + at, r.min.y}, {r.min.x + at, r.max.y}, {1.0f, Rgba{21, 11, 5, 90}});
    }
    paint_bevel(p, r, 48, 120);
}

// Fixed scratches on the plate: the generator starts from its seed every
// frame, so they never move.
void specks(Painter& p, Rect plate) {
    // The seed must not be zero: shifts and exclusive-ors of zero give zero again, and all
    // scratches would collapse onto one corner.
    std::uint32_t x = 625341585u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Divides by 2^32 to get a fraction above 0. The cast to float can round the largest
        // values up to exactly 1.0, so users of `next` must accept both a tiny value and 1.
        return static_cast<float>(static_cast<double>(x) / 4294967296.0);
    };
    for (int i = 0; i < 40; ++i) {
        // A scratch takes five numbers in this order: x, y, direction, length and grey. Separate
        // statements keep that order fixed; drawing one number more or less would move all later
        // scratches. Starts lie on the plate, but a line of up to 18 px can run past its edge.
        const float sx = plate.min.x + next() * plate.width();
        const float sy = plate.min.y + next() * plate.height();
        const float direction = next() * 2.0f * pi;
        const float length = 4.0f + next() * 14.0f;
        const auto grey = static_cast<std::uint8_t>(8.0f + next() * 16.0f);
        p.line_segment({sx, sy}, {sx + length * std::cos(direction), sy + length * std::sin(direction)},
                       {0.8f, Rgba::white_alpha(grey)});
    }
}

void head_cover(Painter& p, Rect cover) {
    paint_drop_shadow(p, cover);
    p.rect_filled(cover, 30.0f, Rgba::rgb(29, 29, 30));
    const float middle = cover.center().y;
    p.rect_filled({{cover.min.x + 3.0f, cover.min.y + 2.0f}, {cover.max.x - 3.0f, middle + 4.0f}}, 28.0f,
                  Rgba::rgb(34, 34, 36));
    p.rect_filled({{cover.min.x + 18.0f, cover.min.y + 4.0f}, {cover.max.x - 18.0f, cover.min.y + 10.0f}}, 4.0f,
                  Rgba::white_alpha(46));
    p.rect_stroke(cover, 30.0f, {1.2f, Rgba::black_alpha(150)});
    for (const float x : {cover.min.x + 27.0f, cover.max.x - 27.0f}) {
        paint_screw(p, {x, middle}, 3.0f, x);
    }
}

// Placed relative to the top left of the cover and above its upper edge, so both move along with
// it. The lamp is built from the glow inwards, each smaller shape covering the middle of the one
// before.
void toggle_and_lamp(Painter& p, Rect cover) {
    const Rect housing{{cover.min.x + 63.0f, cover.min.y - 29.0f}, {cover.min.x + 77.0f, cover.min.y - 7.0f}};
    p.rect_filled(housing, 2.0f, Rgba::rgb(20, 20, 22));
    p.rect_filled({{housing.min.x + 2.0f, housing.min.y + 2.0f}, {housing.max.x - 2.0f, housing.min.y + 11.0f}}, 1.0f,
                  Rgba::rgb(70, 70, 70));
    const Vec2 lamp{housing.max.x + 14.0f, housing.center().y};
    paint_radial_glow(p, Rgba{82, 25, 25, 90}, transparent, lamp.x, lamp.y, 6.5f);
    p.circle_filled(lamp, 4.5f, Rgba::rgb(170, 172, 176));
    p.circle_filled(lamp, 2.5f, Rgba::rgb(232, 72, 72));
    p.circle_filled({lamp.x - 0.75f, lamp.y - 0.875f}, 0.875f, Rgba::white_alpha(160));
}

void brand_box(Painter& p, Vec2 c) {
    p.rect_stroke({{c.x - 48.0f, c.y - 9.0f}, {c.x + 48.0f, c.y + 9.0f}}, 4.0f, {1.5f, Rgba::rgb(30, 30, 30)});
    p.text(c, center_center, "KESTO", semibold_font(12.0f), Rgba::rgb(30, 30, 30));
}

void cream_plate(Painter& p, Rect r) {
    paint_drop_shadow(p, r);
    p.rect_filled(r, 3.0f, plate_cream);
    paint_bevel(p, r, 42, 105);
}

// Pairs carry their own value, so the order on screen is independent of the parameter: in the
// speed column below, index 2 lights the top button, "30 ips". `left` is the column's left edge,
// and `y0` is the top of the whole picture, not of the column.
void switch_column(Ui& ui, Painter& p, ParamAccess& params, std::string_view id, float left,
                   const std::array<std::pair<float, std::string_view>, 3>& buttons, float y0) {
    const float current = static_cast<float>(choice_index(params.get(id), 3));
    const std::array<float, 3> tops{y0 + 370.0f, y0 + 395.0f, y0 + 420.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& [value, text] = buttons[i];
        const Rect button{{left, tops[i]}, {left + 76.0f, tops[i] + 22.0f}};
        // Comparing floats for equality is exact here, since both sides are small whole numbers.
        const bool selected = value == current;
        p.rect_filled(button, 2.0f, Rgba::rgb(44, 44, 46));
        if (selected) {
            p.rect_stroke(button, 2.0f, {1.0f, Rgba{88, 73, 25, 90}});
        }
        p.text(button.center(), center_center, text, semibold_font(11.0f),
               selected ? Rgba::rgb(250, 208, 70) : Rgba::rgb(150, 150, 150));
        choice_hotspot(ui, button, params, id, value);
    }
}

// Maps a parameter to 0..1 for the knob. With a range of -12 to 12, a value of 6 gives 18 / 24 =
// 0.75.
float knob_position(const ParamAccess& params, std::string_view id) {
    const dsp::ParamSpec* spec = find_param(params, id);
    // Written as a negated comparison so that NaN bounds are caught along with equal or reversed
    // ones, before the division. An unknown parameter or unusable range leaves the knob in the
    // middle.
    if (spec == nullptr || !(spec->max > spec->min)) {
        return 0.5f;
    }
    const float v = (params.get(id) - spec->min) / (spec->max - spec->min);
    // NaN is tested first because `std::clamp` would pass it through, and the pointer's end points
    // would become NaN too.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

void bridge_module(Painter& p, ParamAccess& params, Rect module, std::string_view title, std::string_view id,
                   std::string_view caption) {
    paint_plate(p, module, Rgba::rgb(46, 46, 48), Rgba{23, 23, 24, 127});
    paint_bevel(p, module, 60, 150);
    // The knob keeps a fixed distance from the module's left edge, beside the meter, while the
    // screws follow the right edge.
    const Vec2 knob{module.min.x + 342.0f, module.min.y + 65.0f};
    p.circle_filled({knob.x + 1.0f, knob.y + 3.0f}, 18.0f, Rgba::black_alpha(120));
    paint_metal_disc(p, Rgba::rgb(40, 40, 42), knob.x, knob.y, 17.0f, 1.0f);
    paint_metal_disc(p, Rgba::rgb(62, 62, 64), knob.x, knob.y, 10.54f, 1.0f);
    // With y growing downwards, 135° points to the lower left and growing angles turn clockwise. A
    // position of 0.5 gives 270°, straight up, and 1 gives 405°, the lower right, leaving a 90°
    // gap at the bottom.
    const float a = (135.0f + 270.0f * knob_position(params, id)) * degrees;
    const Vec2 u{std::cos(a), std::sin(a)};
    p.line_segment({knob.x + 0.2f * 17.0f * u.x, knob.y + 0.2f * 17.0f * u.y},
                   {knob.x + 0.95f * 17.0f * u.x, knob.y + 0.95f * 17.0f * u.y}, {2.5f, Rgba::rgb(236, 236, 236)});
    constexpr std::array<std::string_view, 6> marks{"0", "2", "4", "6", "8", "10"};
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // Six marks make five steps of 54°, so "4" sits at 135 + 108 = 243°. Start and sweep must
        // equal the pointer's. The figures are tenths of the travel, not the parameter's own
        // units.
        const float m = (135.0f + 270.0f * static_cast<float>(i) / 5.0f) * degrees;
        p.text({knob.x + 28.0f * std::cos(m), knob.y + 28.0f * std::sin(m)}, center_center, marks[i],
               {proportional_family, 7.5f}, Rgba::rgb(170, 170, 170));
    }
    p.text({knob.x, module.min.y + 25.0f}, center_center, title, semibold_font(9.5f), Rgba::rgb(220, 220, 220));
    p.text({knob.x, module.min.y + 99.0f}, center_center, caption, semibold_font(8.5f), Rgba::rgb(200, 200, 200));
    paint_screw(p, {module.max.x - 10.0f, module.min.y + 10.0f}, 3.5f, module.max.x - 10.0f);
    paint_screw(p, {module.max.x - 10.0f, module.max.y - 10.0f}, 3.5f, module.max.x - 10.0f);
}

} // namespace

DeckMeters paint_mastering_deck(Ui& ui, Rect rect, ParamAccess& params, float tape_travel) {
    Painter p = ui.painter().with_clip_rect(rect);
    const float x0 = rect.min.x;
    const float y0 = rect.min.y;
    const float x1 = rect.max.x;
    const float y1 = rect.max.y;
    const float w = rect.width();
    const float cx = x0 + w / 2.0f;

    cheek(p, {{x0, y0 + 150.0f}, {x0 + 14.0f, y1}});
    cheek(p, {{x1 - 14.0f, y0 + 150.0f}, {x1, y1}});
    const Rect plate{{x0 + 14.0f, y0 + 150.0f}, {x1 - 14.0f, y1}};
    paint_plate(p, plate, Rgba::rgb(40, 40, 43), Rgba{32, 32, 34, 204});
    specks(p, plate);

    const Rect cover{{cx - 0.18f * w, y0 + 373.0f}, {cx + 0.18f * w, y0 + 447.0f}};
    const Vec2 left{x0 + 0.27f * w, y0 + 248.0f};
    const Vec2 right{x0 + 0.73f * w, y0 + 248.0f};
    // The first and last radii are the wound tape, 124 × 0.78 = 96.72 and 124 × 0.55 = 68.2, the
    // same products that divide the travel when the reels are turned. A change of fill has to be
    // made in all these places.
    const std::array<TapePathPoint, 4> path{{{left.x, left.y, 96.72f, true, 1.0f},
                                             {cover.min.x + 26.0f, cover.min.y - 16.0f, 12.0f, true, 1.0f},
                                             {cover.max.x - 26.0f, cover.min.y - 16.0f, 12.0f, true, 1.0f},
                                             {right.x, right.y, 68.2f, true, 1.0f}}};
    tape_path(p, path, path.size());
    const ReelStyle dark{3, 50.0f, 0.42f, 0.84f, Rgba::rgb(132, 132, 134), Rgba::rgb(34, 34, 36)};
    const ReelStyle bronze{3, 50.0f, 0.42f, 0.84f, Rgba::rgb(196, 182, 156), Rgba::rgb(34, 34, 36)};
    paint_tape_reel(p, dark, left.x, left.y, 124.0f, 0.78f, tape_travel / (124.0f * 0.78f));
    paint_tape_reel(p, bronze, right.x, right.y, 124.0f, 0.55f, tape_travel / (124.0f * 0.55f));

    head_cover(p, cover);
    paint_roller(p, Rgba::rgb(212, 214, 218), cover.max.x - 46.0f, cover.center().y + 4.0f, 24.0f);
    // Points 1 and 2 of the path are the two guide rollers; 0 and 3 are the reels. Reusing the
    // points, with the same radius of 12, keeps the rollers in the bends of the tape.
    for (std::size_t i = 1; i <= 2; ++i) {
        paint_roller(p, Rgba::rgb(228, 216, 186), path[i].x, path[i].y, 12.0f);
    }
    toggle_and_lamp(p, cover);

    const Rect left_plate{{x0 + 28.0f, y0 + 338.0f}, {x0 + 178.0f, y0 + 450.0f}};
    cream_plate(p, left_plate);
    brand_box(p, {x0 + 103.0f, y0 + 353.0f});
    p.text({x0 + 103.0f, y0 + 386.0f}, center_center, "MASTERING", semibold_font(13.0f), Rgba::rgb(40, 40, 40));
    p.text({x0 + 103.0f, y0 + 412.0f}, center_center, "102", semibold_font(26.0f), Rgba::rgb(40, 40, 40));

    const Rect right_plate{{x1 - 204.0f, y0 + 338.0f}, {x1 - 28.0f, y0 + 450.0f}};
    cream_plate(p, right_plate);
    brand_box(p, {x1 - 116.0f, y0 + 353.0f});
    switch_column(ui, p, params, "tape", x1 - 194.0f, {{{0.0f, "GP9"}, {1.0f, "456"}, {2.0f, "250"}}}, y0);
    // Starts 80 px after the first column: 76 px of button and a 4 px gap. Both columns together
    // leave 10 px of cream on either side.
    switch_column(ui, p, params, "speed", x1 - 194.0f + 80.0f,
                  {{{2.0f, "30 ips"}, {1.0f, "15 ips"}, {0.0f, "7.5 ips"}}}, y0);

    // The bridge covers the upper parts of the reels, so it comes last.
    paint_vertical_gradient(p, {{x0, y0 + 150.0f}, {x1, y0 + 168.0f}}, Rgba::black_alpha(150), transparent);
    // The reels reach up to 248 - 124 = 124, so this hides their top 26 px. The button columns
    // start at 370, well clear of it.
    p.rect_filled({{x0, y0}, {x1, y0 + 150.0f}}, 0.0f, Rgba::rgb(214, 210, 200));
    // Three gaps of 6 px, at both ends and between the modules, are taken off first: a width of
    // 1018 gives two modules of 500.
    const float module_w = (w - 18.0f) / 2.0f;
    const Rect record{{x0 + 6.0f, y0 + 6.0f}, {x0 + 6.0f + module_w, y0 + 144.0f}};
    const Rect reproduce{{record.max.x + 6.0f, y0 + 6.0f}, {record.max.x + 6.0f + module_w, y0 + 144.0f}};
    bridge_module(p, params, record, "RECORD", "drive", "INPUT");
    bridge_module(p, params, reproduce, "REPRODUCE", "output", "OUTPUT");

    DeckMeters out;
    // Each face is 236 px wide and ends 246 px into its module. The ring of figures around the
    // knob is centred 342 - 28 = 314 px in at its leftmost, so the two do not touch.
    out.record_rect = {{record.min.x + 10.0f, y0 + 12.0f}, {record.min.x + 246.0f, y0 + 138.0f}};
    out.playback_rect = {{reproduce.min.x + 10.0f, y0 + 12.0f}, {reproduce.min.x + 246.0f, y0 + 138.0f}};
    out.meter_style = 0;
    return out;
}

} // namespace orvella::editors
