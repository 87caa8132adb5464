/*
 * Paints the cassette deck for one frame, from the back forward: the covered panel, its screws,
 * the cassette with its two hubs, the caption and finally the meters. Sizes inside the cassette
 * are multiples of one scale, taken from the width left between the meters, while the panel and
 * meters use fixed pixel sizes. The tape travel sets the hubs' angle, and the readings and editor
 * state are handed on to tape_meters.
 */
#include "effects/tape/tape_decks.hpp"

#include <orvella/editors/paint/coverings.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <orvella/editors/paint/hardware.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace orvella::editors {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr Rgba caption_ink = Rgba::rgb(236, 232, 222);

// Radii rounded half away from zero, within 0..255, as the buttons round theirs.
float corner(float r) { return button_corner_radius(r); }

void corner_screw(Painter& p, Vec2 c) {
    p.circle_filled(c, 4.0f, Rgba::black_alpha(90));
    // The light disc sits half a pixel up and left, which leaves more of the dark one showing at
    // the lower right.
    p.circle_filled({c.x - 0.5f, c.y - 0.5f}, 3.0f, Rgba::rgb(200, 200, 200));
}

void body_screw(Painter& p, Vec2 c, float s) {
    p.circle_filled(c, 3.0f * s, Rgba::rgb(70, 70, 70));
    p.line_segment({c.x - 2.0f * s, c.y}, {c.x + 2.0f * s, c.y}, {1.0f, Rgba::rgb(30, 30, 30)});
}

// `pack` is the tape's radius in pixels, already scaled by the caller, whereas the core and teeth
// scale by `s` here. The six teeth stand 60 degrees apart, turned by `phi`.
void hub(Painter& p, Vec2 c, float pack, float s, float phi) {
    p.circle_filled(c, pack, Rgba::rgb(70, 46, 30));
    p.circle_filled(c, 8.0f * s, Rgba::rgb(225, 225, 225));
    for (int k = 0; k < 6; ++k) {
        const float a = phi + static_cast<float>(k) * pi / 3.0f;
        const Vec2 u{std::cos(a), std::sin(a)};
        p.line_segment({c.x + 4.0f * s * u.x, c.y + 4.0f * s * u.y}, {c.x + 7.5f * s * u.x, c.y + 7.5f * s * u.y},
                       {1.5f * s, Rgba::rgb(90, 90, 90)});
    }
}

void cassette_body(Painter& p, Vec2 centre, float s, float tape_travel) {
    const Rect body{{centre.x - 150.0f * s, centre.y - 75.0f * s}, {centre.x + 150.0f * s, centre.y + 75.0f * s}};
    paint_drop_shadow(p, body);
    p.rect_filled(body, corner(10.0f * s), Rgba::rgb(34, 34, 38));
    paint_vertical_gradient(p, body.shrink(6.0f * s), Rgba::white_alpha(14), transparent);
    const float in = 9.0f * s;
    for (const Vec2 c : {Vec2{body.min.x + in, body.min.y + in}, Vec2{body.max.x - in, body.min.y + in},
                         Vec2{body.min.x + in, body.max.y - in}, Vec2{body.max.x - in, body.max.y - in},
                         Vec2{centre.x, body.max.y - in}}) {
        body_screw(p, c, s);
    }

    const Rect label{{body.min.x + 18.0f * s, body.min.y + 14.0f * s}, {body.max.x - 18.0f * s, body.max.y - 44.0f * s}};
    p.rect_filled(label, corner(6.0f * s), Rgba::rgb(232, 224, 200));
    p.rect_filled({{label.min.x, label.min.y + 10.0f * s}, {label.max.x, label.min.y + 16.0f * s}}, 0.0f,
                  Rgba::rgb(220, 90, 70));
    p.text({label.min.x + 10.0f * s, label.min.y + 22.0f * s}, {Align::Min, Align::Min}, "C-90",
           {proportional_family, 11.0f * s}, Rgba::rgb(40, 34, 30));

    // At scale 1 the label is 264 by 92, its centre 60 below the body's top. The window centre is
    // then at 72 and its top edge at 53, clear of the text line that starts at 36.
    const Vec2 window_centre{label.center().x, label.center().y + 12.0f * s};
    const float window_half = 0.31f * label.width();
    const Rect window{{window_centre.x - window_half, window_centre.y - 19.0f * s},
                      {window_centre.x + window_half, window_centre.y + 19.0f * s}};
    p.rect_filled(window, corner(8.0f * s), Rgba::rgb(28, 24, 22));
    // A travel of 40 turns the hubs by 2 radians. Both share this angle, and their pack radii of
    // 15 and 11 stay fixed however far the tape has run.
    const float phi = 2.0f * (tape_travel / 40.0f);
    hub(p, {window.min.x + 26.0f * s, window_centre.y}, 15.0f * s, s, phi);
    hub(p, {window.max.x - 26.0f * s, window_centre.y}, 11.0f * s, s, phi);

    const float opening_half = 0.275f * body.width();
    const float opening_y = body.max.y - 12.0f * s;
    p.rect_filled({{centre.x - opening_half, opening_y - 7.0f * s}, {centre.x + opening_half, opening_y + 7.0f * s}},
                  corner(3.0f * s), Rgba::rgb(25, 29, 38));
}

} // namespace

void paint_cassette(Ui& ui, ParamAccess& params, float tape_travel, Rgba body, std::span<const float> readings,
                    TapeEditorState& state) {
    const Rect area = tape_picture_area(ui);
    Painter outer = ui.painter();
    // The negative shrink grows the clip by 12 px so that the shadow can spill past the panel, and
    // the intersection keeps it inside the clip already in force.
    Painter p = outer.with_clip_rect(area.shrink(-12.0f).intersect(outer.clip_rect()));
    const float x0 = area.min.x;
    const float x1 = area.max.x;
    const float cx = area.center().x;
    const float mid = area.center().y - 14.0f;

    paint_drop_shadow(p, area);
    paint_covered_rect(p, area, Covering::Brushed, body, 1.0f);
    paint_vertical_gradient(p, area, Rgba::white_alpha(40), Rgba::black_alpha(70));
    paint_bevel(p, area, 60, 150);
    for (const Vec2 c : {Vec2{x0 + 12.0f, area.min.y + 12.0f}, Vec2{x1 - 12.0f, area.min.y + 12.0f},
                         Vec2{x0 + 12.0f, area.max.y - 12.0f}, Vec2{x1 - 12.0f, area.max.y - 12.0f}}) {
        corner_screw(p, c);
    }

    // The meters leave W − 480 between them and the body keeps 20 px from
    // each; a narrower area has no room for a body at all.
    const float s = std::min((area.width() - 520.0f) / 300.0f, 1.6f);
    if (s > 0.0f) {
        cassette_body(p, {cx, mid}, s, tape_travel);
    }

    constexpr std::array<std::string_view, 3> speeds{"7.5 ips", "15 ips", "30 ips"};
    // The title is translated but the speeds are not; index 1 puts "15 ips" after the dot.
    const std::string caption =
        std::string(tr("Cassette")) + "  \u00b7  " + std::string(speeds[choice_index(params.get("speed"), speeds.size())]);
    p.text({cx, area.max.y - 24.0f}, {Align::Center, Align::Max}, caption, semibold_font(14.0f), caption_ink);

    // The two rectangles mirror each other, each 214 by 142 px and 26 px in from its side of the
    // panel.
    const DeckMeters meters{{{x0 + 26.0f, mid - 71.0f}, {x0 + 240.0f, mid + 71.0f}},
                            {{x1 - 240.0f, mid - 71.0f}, {x1 - 26.0f, mid + 71.0f}},
                            0};
    p.text({meters.record_rect.center().x, meters.record_rect.max.y + 10.0f}, {Align::Center, Align::Min},
           tr("Input"), semibold_font(12.0f), caption_ink);
    p.text({meters.playback_rect.center().x, meters.playback_rect.max.y + 10.0f}, {Align::Center, Align::Min},
           tr("Output"), semibold_font(12.0f), caption_ink);
    tape_meters(ui, meters, readings, state);
}

} // namespace orvella::editors
