#include "orvella/ui/mixer/strip_painters.hpp"

#include <orvella/editors/buttons.hpp>
#include <orvella/editors/painting.hpp>
#include <orvella/editors/translation.hpp>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Rect;
using editors::Rgba;

} // namespace

Rgba strip_tint_color(const editors::Ui& ui) {
    const editors::Palette pal = editors::ui_palette(ui);
    // The built-in light palette has a base colour and the dark one none, so
    // both follow the rows of a stored theme.
    const Rgba mixed = pal.base ? editors::mix(*pal.base, pal.accent, 0.20f)
                                : editors::mix(pal.widget_fill, pal.accent, pal.dark ? 0.22f : 0.18f);
    return editors::mix(mixed, editors::black, 0.25f);
}

editors::Response strip_readout_box(editors::Ui& ui, float width, std::string_view text) {
    editors::Response r = ui.allocate({ width, 18 }, editors::Sense::Hover);
    editors::Painter p = ui.painter();
    editors::paint_well(p, r.rect, ui.dark_mode());
    p.text(r.rect.center(), editors::center_center, text, FontId{ editors::proportional_family, 11.0f },
           editors::ui_palette(ui).text);
    return r;
}

editors::Response pill_toggle(editors::Ui& ui, std::string_view label, float min_width, std::optional<Rgba> on_colour) {
    const editors::Palette pal = editors::ui_palette(ui);
    const FontId font{ editors::proportional_family, 8.5f };
    const float text_width = ui.fonts().text_size(label, font).x;
    const float width = std::max({ min_width, text_width + 8.0f, 22.0f });
    editors::Response r = ui.allocate({ width, 13 }, editors::Sense::Click);
    editors::Painter p = ui.painter();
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
    case GroupProperty::Polarity: return { "\xC3\x98", std::string(editors::tr("Polarity")) };
    case GroupProperty::Edit:
        return both("Edit", "Clicking a clip or a track in the timeline selects the members' too: cuts, moves, "
                            "trims and fades apply to all");
    }
    return {};
}

} // namespace orvella::ui
