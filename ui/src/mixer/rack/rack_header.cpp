/*
 * Draws the rack's top row and the frame around a rack unit. The row runs from the left with the
 * chain owner's title and effect count, while the pin toggles are placed back from the right edge.
 * The pin belongs to the caller: it is passed by reference, and a click rewrites it through a
 * function that only computes the next pin. The unit painter lays down rails, plate and stripe,
 * then returns the area left for the unit's content.
 */
#include "mixer/rack/rack_header.hpp"

#include "mixer/rack/rack_painters.hpp"
#include "orvella/ui/document/track_icons.hpp"
#include "tracks/track_icons.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <algorithm>
#include <string>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;

// Used for both rails and for the plate's sides in `paint_rack_unit`, so the three meet without a
// gap.
constexpr float k_rail_width = 16.0f;

const editors::FontId k_header_title_font{ editors::semibold_family, 14.0f };

/** The toggle's width as `selectable_label` sizes it. */
float toggle_width(editors::Ui& ui, std::string_view text) {
    const editors::ToolkitStyle& style = ui.style();
    return ui.fonts().text_size(text, style.font(editors::TextStyle::Button)).x + 2.0f * style.spacing.button_padding.x;
}

// A track that is not in the snapshot draws no title at all, whereas a missing clip still draws
// its title with an empty name.
void owner_title(editors::Ui& ui, ChainOwner owner, const Project& snapshot) {
    const editors::Palette palette = editors::ui_palette(ui);
    switch (owner.kind) {
    case ChainOwner::Kind::Track: {
        const Track* track = snapshot.track(owner.id);
        if (track == nullptr)
            return;
        const editors::Response square = ui.allocate({ 18.0f, 18.0f }, editors::Sense::Hover);
        const Rgba colour = editors::adapt_color_for_light(Rgba::rgb(track->color.r, track->color.g, track->color.b));
        editors::Painter painter = ui.painter();
        paint_track_icon(painter, square.rect, track_icon(snapshot, *track), colour);
        editors::same_line(6.0f);
        editors::label(ui, track->name, k_header_title_font, palette.text);
        return;
    }
    case ChainOwner::Kind::Master:
        editors::label(ui, editors::tr("Master"), k_header_title_font, palette.text);
        return;
    case ChainOwner::Kind::Clip: {
        const Clip* clip = snapshot.clip(owner.id);
        const std::string text =
            editors::fill_placeholders(editors::tr("Clip: {name}"), { { "name", clip != nullptr ? clip->name : "" } });
        editors::label(ui, text, k_header_title_font, palette.text);
        return;
    }
    }
}

} // namespace

// Counts over the flattened list, leaving out "channel" and "parallel" entries: a channel, a
// parallel and two other inserts give 2. Bypassed inserts count too, as only the effect name is
// tested.
std::size_t rack_effect_count(const Project& project, ChainOwner owner) {
    const auto listed = flatten_inserts(project.inserts(owner));
    return static_cast<std::size_t>(std::count_if(listed.begin(), listed.end(), [](const Insert* insert) {
        return insert->effect != "channel" && insert->effect != "parallel";
    }));
}

// Pin releases whatever is pinned, the master included, and otherwise pins the shown chain. Master
// releases only a master pin and replaces any other: with a track pinned, Master moves the pin to
// the master, and a second click clears it.
std::optional<ChainOwner> rack_pin_after_click(const std::optional<ChainOwner>& pin,
                                               const std::optional<ChainOwner>& shown, RackToggle toggle) {
    switch (toggle) {
    case RackToggle::Pin:
        // With no chain shown, this stays empty and the click pins nothing.
        return pin ? std::nullopt : shown;
    case RackToggle::Master:
        if (pin && pin->kind == ChainOwner::Kind::Master)
            return std::nullopt;
        return ChainOwner::master();
    }
    return pin;
}

// The ImGui cursor must stand at the row's right edge on entry, since both toggles are measured
// back from it.
void rack_pin_toggles(editors::Ui& ui, std::optional<ChainOwner>& pin, const std::optional<ChainOwner>& shown) {
    const std::string pin_text(editors::tr("Pin"));
    const std::string master_text(editors::tr("Master"));
    const float spacing = ui.style().spacing.item_spacing.x;
    // Right to left: "Pin" at the row's end, "Master" before it.
    const float right = ImGui::GetCursorScreenPos().x;
    // Read before the first label is drawn, because drawing moves the cursor.
    const float y = ImGui::GetCursorScreenPos().y;
    const float pin_x = right - toggle_width(ui, pin_text);
    const float master_x = pin_x - spacing - toggle_width(ui, master_text);

    ImGui::SetCursorScreenPos({ pin_x, y });
    editors::Response pin_click = editors::selectable_label(ui, pin_text, pin.has_value());
    editors::attach_tooltip(pin_click, editors::tr("Keep this chain in the rack while other tracks are selected"));
    if (pin_click.clicked)
        pin = rack_pin_after_click(pin, shown, RackToggle::Pin);

    ImGui::SetCursorScreenPos({ master_x, y });
    // Taken after the Pin click is handled, so Master already reflects that click in this frame. A
    // pinned master lights both toggles.
    const bool master_pinned = pin && pin->kind == ChainOwner::Kind::Master;
    editors::Response master_click = editors::selectable_label(ui, master_text, master_pinned);
    editors::attach_tooltip(master_click, editors::tr("The master's chain"));
    if (master_click.clicked)
        pin = rack_pin_after_click(pin, shown, RackToggle::Master);
}

void rack_header(editors::Ui& ui, const std::optional<ChainOwner>& owner, const Project& snapshot,
                 std::optional<ChainOwner>& pin, float width) {
    // Kept before the title moves the cursor, so the toggles' place does not depend on the title's
    // length.
    const ImVec2 start = ImGui::GetCursorScreenPos();
    if (owner) {
        owner_title(ui, *owner, snapshot);
        editors::same_line(8.0f);
        const editors::Palette palette = editors::ui_palette(ui);
        const std::string count = editors::fill_placeholders(
            editors::tr("Effects: {count}"), { { "count", std::to_string(rack_effect_count(snapshot, *owner)) } });
        editors::label(ui, count, ui.style().font(editors::TextStyle::Body), palette.text_weak);
        editors::same_line(0.0f);
    }
    ImGui::SetCursorScreenPos({ start.x + width, start.y });
    rack_pin_toggles(ui, pin, owner);
}

float rack_strip_strength(const Insert* strip) noexcept { return strip != nullptr && !strip->bypass ? 1.0f : 0.35f; }

Rgba rack_stripe_colour(float strength) noexcept { return editors::scale_opacity(Rgba::rgb(86, 164, 244), strength); }

// After the margins in `paint_rack_unit`, these heights leave 18 folded and 132 unfolded for
// content.
float rack_unit_height(bool folded) noexcept { return folded ? 30.0f : 144.0f; }

// Returns the content area: a 400 by 144 unit at the origin has its plate from x 16 to 384 and its
// content from (26, 8) to (374, 140). The unit must be wider than 52 and taller than 12 for any
// content area to remain.
Rect paint_rack_unit(editors::Ui& ui, Rect unit, const Insert* strip) {
    const editors::Palette palette = editors::theme_palette(ui.dark_mode());
    paint_rack_rail(ui, { unit.min, { unit.min.x + k_rail_width, unit.max.y } });
    paint_rack_rail(ui, { { unit.max.x - k_rail_width, unit.min.y }, unit.max });
    const Rect plate{ { unit.min.x + k_rail_width, unit.min.y }, { unit.max.x - k_rail_width, unit.max.y } };
    const Rgba body = editors::move_toward(palette.surface, palette.widget_hover_fill, palette.dark ? 0.30 : 0.45);
    editors::Painter painter = ui.painter();
    painter.rect(plate, 2.0f, body, editors::Stroke{ 1.0f, palette.well });
    // Painted after the plate so that it lies on top; it is 3 high, and content starts 8 down,
    // clear of it.
    painter.rect_filled({ plate.min, { plate.max.x, plate.min.y + 3.0f } }, 0.0f,
                        rack_stripe_colour(rack_strip_strength(strip)));
    return { { plate.min.x + 10.0f, plate.min.y + 8.0f }, { plate.max.x - 10.0f, plate.max.y - 4.0f } };
}

} // namespace orvella::ui
