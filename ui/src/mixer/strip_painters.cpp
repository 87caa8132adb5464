/*
 * Paints the small parts of a mixer strip (name header, readout box, pill toggle) and supplies the
 * strip tint and the wording of the group properties. The controls reserve their space and take
 * their response first, then paint into that same rectangle with colours from the current palette.
 * They keep no state between frames and change none of the caller's: whoever calls them acts on
 * the returned response.
 */
#include "orvella/ui/mixer/strip_painters.hpp"

#include "tracks/track_icons.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Rect;
using editors::Rgba;

} // namespace

// strip_name_header computes this colour again and compares it for equality with the colour it was
// given. A caller that wants the header treated as having no colour of its own must therefore pass
// exactly this result, not one close to it.
Rgba strip_tint_color(const editors::Ui& ui) {
    const editors::Palette pal = editors::ui_palette(ui);
    // The built-in light palette has a base colour and the dark one none, so
    // both follow the rows of a stored theme.
    const Rgba mixed = pal.base ? editors::mix(*pal.base, pal.accent, 0.20f)
                                : editors::mix(pal.widget_fill, pal.accent, pal.dark ? 0.22f : 0.18f);
    return editors::mix(mixed, editors::black, 0.25f);
}

// Returns the response together with the rectangles of the icon and the name, so that the caller
// can lay other controls over them. The icon rectangle stays empty when no icon is passed.
StripNameHeader strip_name_header(editors::Ui& ui, float width, std::string_view name, Rgba colour,
                                  const StripNameStyle& style, std::optional<TrackIcon> icon, bool keep_right) {
    const editors::Palette pal = editors::ui_palette(ui);
    StripNameHeader out;
    // What is laid over the plate later (its icon, a fold button) takes the
    // pointer from it.
    const editors::Vec2 size{ width, style.tall ? 56.0f : 25.0f };
    // Taken before ItemSize, which moves the cursor past the header.
    const Rect r = Rect::from_min_size(ImGui::GetCursorScreenPos(), size);
    ImGui::ItemSize(ImVec2(size.x, size.y));
    // The id comes from the rectangle's place in the window, so the header needs no name of its
    // own, but the id changes when the header moves or is resized there.
    out.response = ui.interact_under(r, ImGui::GetCurrentWindow()->GetIDFromRectangle(ImRect(r.min, r.max)),
                                     editors::Sense::ClickAndDrag);
    const Rgba tint = strip_tint_color(ui);
    // In the dark theme a colour other than the tint is toned down to 45 % over the surface; the
    // tint itself is used as it is.
    const Rgba plate = ui.dark_mode() && colour != tint ? editors::mix(pal.surface, colour, 0.45f) : colour;
    const FontId name_font{ editors::semibold_family, style.tall ? 12.0f : 13.5f };
    // White on a mid track colour read 3.2:1 in the light theme.
    const Rgba text = editors::readable_text_on(editors::text_color_on(plate), plate, name_font.size);
    editors::Painter p = ui.painter();

    Rect band = r;  // where the name and the badge are centred
    float name_start = r.min.x + 5;
    // Of the 56 units of a tall header the upper 36 hold the icon, centred in a square of 30, and
    // the lower 20 form the band with the name and the badge.
    if (style.tall) {
        const Rect upper{ r.min, { r.max.x, r.max.y - 20 } };
        band = { { r.min.x, r.max.y - 20 }, r.max };
        p.rect(upper, 4.0f, editors::Corners::top, editors::mix(pal.well, colour, 0.12f), {});
        p.rect(band, 4.0f, editors::Corners::bottom, plate, {});
        if (icon) {
            const editors::Vec2 c = upper.center();
            out.icon = Rect{ { c.x - 15, c.y - 15 }, { c.x + 15, c.y + 15 } };
        }
    } else {
        p.rect_filled(r, 4.0f, plate);
        if (icon) {
            const float cy = r.center().y;
            // Without a name the icon, 17 wide, sits in the middle; with one it starts 14 from the
            // left and the name may begin 33 from the left.
            const float left = name.empty() ? r.center().x - 8.5f : r.min.x + 14;
            out.icon = Rect{ { left, cy - 8.5f }, { left + 17, cy + 8.5f } };
            name_start = out.icon->max.x + 2;
        }
    }
    if (out.icon) {
        // A tall header's icon lies on the dim upper part and can carry the track's colour. On the
        // flat plate, already filled with that colour, it takes the text's colour instead.
        const Rgba icon_colour = style.tall && colour != tint ? colour : text;
        paint_track_icon(p, *out.icon, *icon, icon_colour);
    }

    const float limit = r.max.x - (keep_right ? 16.0f : 0.0f);
    const float mid = band.center().y;
    float name_limit = limit - 5;
    if (style.badge) {
        const FontId badge_font{ editors::semibold_family, 8.5f };
        const float text_width = ui.fonts().text_size(*style.badge, badge_font).x;
        // Laid out from the right. With a limit of 100 and a text 10 wide the box runs from 81 to
        // 97, and the name has to end at 79.
        const Rect box{ { limit - 3 - (text_width + 6), mid - 6.5f }, { limit - 3, mid + 6.5f } };
        p.rect_filled(box, 3.0f, Rgba::black_alpha(70));
        p.text({ box.min.x + 3, mid }, { editors::Align::Min, editors::Align::Center }, *style.badge, badge_font, text);
        name_limit = box.min.x - 2;
    }
    // The space can turn negative on a narrow strip, hence the floor of 0.
    const std::string shown = editors::fit_text(ui.fonts(), name, std::max(0.0f, name_limit - name_start), name_font);
    const float shown_width = ui.fonts().text_size(shown, name_font).x;
    // Centres the name on the whole header, shifts it left when it would run into the badge, and
    // never lets it start before name_start. In a header from 0 to 100 with a name limit of 79, a
    // name 40 wide starts at 30 and one 70 wide at 9 instead of 15.
    const float x = std::max(name_start, std::min(r.center().x - shown_width / 2, name_limit - shown_width));
    out.name = p.text({ x, mid }, { editors::Align::Min, editors::Align::Center }, shown, name_font, text);
    return out;
}

// The text colour is adjusted against the well it is painted on, not against the strip's surface.
// The box senses hovering only, so a click on it reports nothing.
editors::Response strip_readout_box(editors::Ui& ui, float width, std::string_view text) {
    editors::Response r = ui.allocate({ width, 18 }, editors::Sense::Hover);
    editors::Painter p = ui.painter();
    editors::paint_well(p, r.rect, ui.dark_mode());
    const FontId font{ editors::proportional_family, 11.0f };
    p.text(r.rect.center(), editors::center_center, text, font,
           editors::readable_text_on(editors::ui_palette(ui).text, editors::theme_palette(ui.dark_mode()).well,
                                     font.size));
    return r;
}

// The font must stay the one pill_toggle draws with, or labels no longer fit their pill. A label
// 30 wide gives 38 and one 10 wide gives the floor of 22, unless min_width is larger.
float pill_toggle_width(const editors::Ui& ui, std::string_view label, float min_width) {
    const float text_width = ui.fonts().text_size(label, FontId{ editors::proportional_family, 8.5f }).x;
    return std::max({ min_width, text_width + 8.0f, 22.0f });
}

editors::Response pill_toggle(editors::Ui& ui, std::string_view label, float min_width, std::optional<Rgba> on_colour) {
    const editors::Palette pal = editors::ui_palette(ui);
    const FontId font{ editors::proportional_family, 8.5f };
    editors::Response r = ui.allocate({ pill_toggle_width(ui, label, min_width), 13 }, editors::Sense::Click);
    editors::Painter p = ui.painter();
    // A colour being present is what marks the pill as on. It then looks the same hovered or not,
    // and its label is black in both themes.
    if (on_colour) {
        p.rect_filled(r.rect, 3.0f, *on_colour);
    } else {
        p.rect(r.rect, 3.0f, r.hovered ? pal.widget_hover_fill : pal.widget_fill,
               { 1.0f, Rgba::black_alpha(ui.dark_mode() ? 90 : 40) });
    }
    const Rgba text = on_colour   ? editors::black
                      : r.hovered ? pal.text
                                  : editors::mix(pal.text_weak, pal.text, 0.35f);
    p.text(r.rect.center(), editors::center_center, label, font, text);
    return r;
}

// Gives the label first and the help text second, translated at each call, so a change of language
// shows on the next one.
std::pair<std::string, std::string> group_property_text(GroupProperty property) {
    const auto both = [](std::string_view label, std::string_view help) {
        return std::pair{ std::string(editors::tr(label)), std::string(editors::tr(help)) };
    };
    switch (property) {
    case GroupProperty::Gain: return both("Level", "Faders move together, keeping their balance");
    case GroupProperty::Pan: return both("Pan", "Pans move together, by as much");
    case GroupProperty::Sends: return both("Sends", "Sends to the same bus move together, keeping their balance");
    case GroupProperty::Mute: return both("Mute", "Mute");
    case GroupProperty::Solo: return both("Solo", "Solo");
    case GroupProperty::Arm: return both("Arm", "Record arm");
    case GroupProperty::Fx: return both("FX", "Bypass of the inserts");
    case GroupProperty::Automation: return both("Auto", "Automation mode");
    // The label is a symbol and is used as it stands; only the help text goes through tr.
    case GroupProperty::Polarity: return { "\xC3\x98", std::string(editors::tr("Polarity")) };
    case GroupProperty::Edit:
        return both("Edit", "Clicking a clip or a track in the timeline selects the members' too: cuts, moves, "
                            "trims and fades apply to all");
    }
    // Reached only by a value outside the enumerators above. Leaving out a default case lets
    // compilers warn when a new property has no text.
    return {};
}

} // namespace orvella::ui
