/*
 * Paints the Rack's surfaces from simple shapes laid over each other and provides the two small
 * buttons of a plate. The painters take screen rectangles and derive nearly all shades from the
 * current palette, so a change of theme shows in the next frame. Later shapes cover earlier ones,
 * which makes the order of the calls part of the look. The buttons only report clicks; changing
 * the insert is left to the caller.
 */
#include "mixer/rack/rack_painters.hpp"

#include "mixer/rack/face_params.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/coverings.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::Corners;
using editors::Painter;
using editors::Rect;
using editors::Rgba;
using editors::Stroke;
using editors::Vec2;

// This red and the green below are fixed, so they look the same on dark and light themes.
constexpr Rgba k_remove_red = Rgba::rgb(220, 70, 60);
constexpr Rgba k_power_green = Rgba::rgb(86, 196, 110);

// A negative shrink moves each side outwards by `d`.
Rect grown(Rect r, float d) { return r.shrink(-d); }

Painter clipped_painter(editors::Ui& ui, Rect rect) {
    Painter p = ui.painter();
    return p.with_clip_rect(rect.intersect(p.clip_rect()));
}

void fill_vertical(Painter& p, Rect rect, Rgba top, Rgba bottom) { p.mesh(editors::paint_gradient_rect(rect, top, bottom)); }

// Lit from the top left: a light line along the top and left edges, a dark
// one along the bottom and right, each 0.5 points inside.
void paint_bevel(Painter& p, Rect r, Rgba light, Rgba dark) {
    const float l = r.min.x + 0.5f, t = r.min.y + 0.5f, rr = r.max.x - 0.5f, b = r.max.y - 0.5f;
    p.line_segment({ l, t }, { rr, t }, Stroke{ 1.5f, light });
    p.line_segment({ l, t }, { l, b }, Stroke{ 1.0f, light });
    // The dark lines come last and so win at the two corners they share with the light ones,
    // bottom left and top right.
    p.line_segment({ l, b }, { rr, b }, Stroke{ 2.0f, dark });
    p.line_segment({ rr, t }, { rr, b }, Stroke{ 1.5f, dark });
}

// Scales the colour channels and makes the result opaque. `k` has to stay between 0 and 1, since a
// product above 255 would wrap in the 8-bit cast; with 0.6 a channel of 200 becomes 120.
Rgba channels_times(Rgba c, float k) {
    auto f = [k](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) * k)); };
    return Rgba{ f(c.r), f(c.g), f(c.b), 255 };
}

void paint_rail_band(Painter& p, const editors::Palette& pal, Rect band) {
    fill_vertical(p, band, pal.widget_fill, pal.widget_hover_fill);
    paint_bevel(p, band, Rgba::white_alpha(21), Rgba::black_alpha(52));
    const float mid = (band.min.y + band.max.y) / 2.0f;
    const Rgba hole = channels_times(pal.well, 0.6f);
    // The centres are worked out from the band's screen position, so the upper and lower bands of
    // one rail, which share their x range, get their holes in line.
    for (const float cx : rail_screw_centres(band.min.x, band.max.x)) {
        const Rect h{ { cx - 3.5f, mid - 2.0f }, { cx + 3.5f, mid + 2.0f } };
        p.rect_filled(h, 2.0f, hole);
        p.line_segment({ h.min.x, h.max.y }, { h.max.x, h.max.y }, Stroke{ 1.0f, Rgba::white_alpha(18) });
    }
}

void paint_screw(Painter& p, Vec2 c, Rgba head) {
    // From bottom to top: a shadow set 0.6 lower, the head, its rim and a slanted slot.
    p.circle_filled({ c.x, c.y + 0.6f }, 3.6f, Rgba::black_alpha(90));
    p.circle_filled(c, 3.0f, head);
    p.circle_stroke(c, 3.0f, Stroke{ 0.8f, Rgba::black_alpha(130) });
    p.line_segment({ c.x - 1.9f, c.y + 1.3f }, { c.x + 1.9f, c.y - 1.3f }, Stroke{ 1.0f, Rgba::black_alpha(170) });
}

} // namespace

ImGuiID rack_widget_id(const editors::Ui& ui, std::string_view key, std::uint64_t id) {
    // ui.make_id(key) seeds the hash, so the same insert gets different ids for different keys. It
    // also depends on the current id stack, so a widget must be asked for under the same pushed
    // ids in each frame.
    return ImHashData(&id, sizeof id, ui.make_id(key));
}

// The row's units each paint their own piece. As they share top and height, the gradient runs on
// from one to the next without a visible seam.
void paint_rack_backdrop(editors::Ui& ui, Rect rect) {
    const editors::Palette pal = editors::ui_palette(ui);
    Painter p = clipped_painter(ui, rect);
    editors::paint_gradient_rect_up(p, rect, pal.widget_hover_fill, pal.widget_fill);
}

void paint_rack_rail(editors::Ui& ui, Rect rect) {
    const editors::Palette pal = editors::ui_palette(ui);
    Painter p = clipped_painter(ui, rect);
    // The well covers what the two 14-point bands leave free, 180 points in a unit of 208.
    p.rect_filled({ { rect.min.x, rect.min.y + 14.0f }, { rect.max.x, rect.max.y - 14.0f } }, 0.0f, pal.well);
    paint_rail_band(p, pal, { rect.min, { rect.max.x, rect.min.y + 14.0f } });
    paint_rail_band(p, pal, { { rect.min.x, rect.max.y - 14.0f }, rect.max });
}

void paint_rack_plate(editors::Ui& ui, Rect r, Rgba category, bool lit, bool selected) {
    const editors::Palette pal = editors::ui_palette(ui);
    const bool dark = pal.dark;
    // The shadow reaches 5 points out and lies 2 lower, so 7 at the bottom; a clip grown by 8
    // leaves it whole.
    Painter p = clipped_painter(ui, grown(r, 8.0f));
    const Rect shadow{ { r.min.x, r.min.y + 2.0f }, { r.max.x, r.max.y + 2.0f } };
    // The three layers overlap, so the shadow is darkest within 1 point of the edge and fades in
    // steps at 3 and 5. Each radius is the plate's 4 plus the growth, which keeps the corners
    // concentric.
    p.rect_filled(grown(shadow, 1.0f), 5.0f, Rgba::black_alpha(46));
    p.rect_filled(grown(shadow, 3.0f), 7.0f, Rgba::black_alpha(32));
    p.rect_filled(grown(shadow, 5.0f), 9.0f, Rgba::black_alpha(18));

    const Rgba body = editors::move_toward(pal.widget_fill, pal.surface, dark ? 0.45 : 0.30);
    p.rect_filled(r, 4.0f, body);
    const Rect surface = r.shrink(1.5f);
    // The fine-grain panel texture (the theme's seventh) under a sheen.
    editors::paint_covered_rect(p, surface, editors::Covering::Brushed,
                                dark ? Rgba::white_alpha(10) : Rgba::white_alpha(34), 1.0f);
    fill_vertical(p, surface, dark ? Rgba::white_alpha(14) : Rgba::white_alpha(70),
                  dark ? Rgba::black_alpha(46) : Rgba::black_alpha(14));

    // An unlit plate keeps its category colour at 0.3 of the strength: the band starts at an
    // opacity of 0.066 instead of 0.22, the stripe at 0.3 instead of 1.
    const float k = lit ? 1.0f : 0.3f;
    fill_vertical(p, { surface.min, { surface.max.x, surface.min.y + 26.0f } },
                  editors::scale_opacity(category, 0.22f * k), editors::transparent);
    // Painted after the sheen so that the sheen does not tint it. Only the top corners are
    // rounded, with the plate's own radius.
    p.rect({ r.min, { r.max.x, r.min.y + 3.0f } }, 4.0f, Corners::top, editors::scale_opacity(category, k), {});

    paint_bevel(p, r, dark ? Rgba::white_alpha(33) : Rgba::white_alpha(21),
                dark ? Rgba::black_alpha(82) : Rgba::black_alpha(52));
    const Rgba outline = selected ? editors::move_toward(pal.line, category, 0.70) : pal.line;
    p.rect_stroke(r, 4.0f, Stroke{ 1.0f, outline });

    // Lighter than the plate on a dark theme, darker on a light one.
    const Rgba head = editors::move_toward(body, dark ? editors::white : Rgba::rgb(0, 0, 0), 0.18);
    // The upper screws sit at 12 points, clear of the 3-point stripe, and the right one ends
    // before the remove button's circle begins.
    for (const Vec2 c : { Vec2{ r.min.x + 7.0f, r.min.y + 12.0f }, Vec2{ r.max.x - 7.0f, r.min.y + 12.0f },
                          Vec2{ r.min.x + 7.0f, r.max.y - 9.0f }, Vec2{ r.max.x - 7.0f, r.max.y - 9.0f } })
        paint_screw(p, c, head);
}

editors::Response rack_power_button(editors::Ui& ui, bool on) {
    const editors::Palette pal = editors::ui_palette(ui);
    editors::Response r = ui.allocate({ 18.0f, 18.0f }, editors::Sense::Click);
    Painter p = ui.painter();
    const Vec2 c = r.rect.center();
    p.circle_filled(c, 8.0f, r.hovered ? pal.widget_hover_fill : pal.well);
    Rgba symbol = editors::scale_opacity(pal.text_weak, 0.7f);
    if (on) {
        // These values are k_power_green times 0.35, alpha included (86 gives 30, 196 gives 69,
        // 110 gives 39, 255 gives 89), so a new green needs a new glow. The glow's radius of 13
        // reaches beyond the 18-point button.
        editors::paint_radial_glow(p, Rgba{ 30, 69, 39, 89 }, editors::transparent, c.x, c.y, 13.0f);
        symbol = k_power_green;
    }
    editors::paint_power_symbol(p, r.rect.shrink(3.0f), symbol);
    return r;
}

bool rack_remove_button(editors::Ui& ui, Rect plate, std::uint64_t insert_id) {
    const Rect around = grown(plate, 2.0f);
    // Tests against the current window's clip, with 2 points to spare. A hidden plate returns
    // before any widget is submitted and so cannot report a click.
    if (!ImGui::IsRectVisible(around.min, around.max))
        return false;
    Painter p = ui.painter();
    const Vec2 c{ plate.max.x - 26.0f, plate.min.y + 19.0f };
    // Cut to the visible part, so a half-scrolled cross cannot be clicked outside the scroll area.
    // For a plate from (2, 11) to (266, 197) the centre is (240, 30) and the full box runs from
    // (231, 21) to (249, 39).
    const Rect box = Rect{ { c.x - 9.0f, c.y - 9.0f }, { c.x + 9.0f, c.y + 9.0f } }.intersect(p.clip_rect());
    const ImGuiID id = ImHashData(&insert_id, sizeof insert_id, ui.make_id("rack-remove"));
    editors::Response r = ui.interact(box, id, editors::Sense::Click);
    editors::attach_tooltip(r, editors::tr("Remove from the rack"));
    Rgba cross = editors::ui_palette(ui).text_weak;
    if (r.hovered) {
        p.circle_filled(c, 9.0f, k_remove_red);
        cross = editors::white;
    }
    p.line_segment({ c.x - 3.5f, c.y - 3.5f }, { c.x + 3.5f, c.y + 3.5f }, Stroke{ 1.6f, cross });
    p.line_segment({ c.x + 3.5f, c.y - 3.5f }, { c.x - 3.5f, c.y + 3.5f }, Stroke{ 1.6f, cross });
    return r.clicked;
}

void paint_fitted_label(Painter& painter, std::string_view text, Rgba colour, float centre_x, float top,
                        float max_width, float size) {
    if (text.empty() || painter.fonts() == nullptr)
        return;
    const editors::FontId font{ editors::proportional_family, size };
    // Measured with the same font and size that draw it, so the fit holds. The floor of 8 also
    // catches a zero or negative width from a very narrow face.
    const std::string fitted = editors::fit_text(*painter.fonts(), text, std::max(max_width, 8.0f), font);
    if (fitted.empty())
        return;
    painter.text({ centre_x, top }, editors::Anchor{ editors::Align::Center, editors::Align::Min }, fitted, font,
                 colour);
}

void paint_dark_well(Painter& painter, Rect rect) {
    // Fixed colours instead of palette ones, so the well stays dark on a light theme too.
    painter.rect(rect, 3.0f, Rgba::rgb(13, 15, 19), Stroke{ 1.0f, Rgba::black_alpha(160) });
    // Starts and ends 3 points in, the corner radius, so the line stays on the straight part of
    // the edge.
    painter.line_segment({ rect.min.x + 3.0f, rect.max.y - 0.5f }, { rect.max.x - 3.0f, rect.max.y - 0.5f },
                         Stroke{ 1.0f, Rgba::white_alpha(22) });
}

} // namespace orvella::ui
