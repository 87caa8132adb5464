/*
 * Draws one effect card and reports what was clicked on it, leaving the caller to act on the
 * report. `item_card` first registers the card, the vendor link and the star for the pointer, and
 * paints afterwards, because the colors depend on what is hovered. Three text functions choose the
 * badge, maker and description from the item's family, format and kind. `wrapped_rows_cut` then
 * fits the description into a few rows. The favorites are only read here.
 */
#include "orvella/ui/browser/item_card.hpp"

#include <orvella/core/text.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {

using editors::Palette;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

constexpr std::string_view k_ellipsis = "\xE2\x80\xA6";
constexpr editors::FontId k_name_font = editors::semibold_font(14.0f);
constexpr editors::FontId k_badge_font = editors::semibold_font(9.5f);
constexpr editors::FontId k_maker_font{editors::proportional_family, 10.5f};
constexpr editors::FontId k_description_font{editors::proportional_family, 11.5f};

// A brighter tone for dark palettes and a deeper one for light palettes.
Rgba gold(const Palette& palette) noexcept {
    return palette.dark ? Rgba::rgb(232, 200, 64) : Rgba::rgb(162, 140, 45);
}

struct BadgeColors {
    Rgba fill;
    Rgba text;
};

// `own` picks a badge tinted with the accent color; other badges take the neutral widget fill and
// a softened text color.
BadgeColors badge_colors(const Palette& palette, bool own) noexcept {
    if (!own)
        return {palette.widget_fill, editors::move_toward(palette.text, palette.text_weak, 0.4)};
    if (palette.dark)
        return {editors::move_toward(editors::move_toward(palette.well, editors::black, 0.25), palette.accent, 0.3),
                editors::move_toward(palette.accent, editors::white, 0.7)};
    return {editors::move_toward(palette.accent, editors::white, 0.86), palette.accent};
}

/** The text without its last code point. */
std::string_view drop_last_code_point(std::string_view text) noexcept {
    std::size_t at = text.size();
    while (at > 0) {
        --at;
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            break;
    }
    return text.substr(0, at);
}

std::string_view trim_end(std::string_view text) noexcept {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

} // namespace

// The family is tested before the format, so anything in "Chains" reads as a chain. The result may
// be a view into `item`, which must outlive it.
std::string_view card_badge_text(const EffectItem& item) {
    if (item.family == "Chains")
        return editors::tr("chain");
    if (item.format == "Orvella")
        return "KESTO";
    return item.format;
}

std::string_view card_maker_text(const EffectItem& item) {
    // The family alone does not tell a saved chain from another item filed under "Chains", hence
    // the test of `is_chain`.
    if (item.family == "Chains")
        return item.is_chain ? editors::tr("My chains") : std::string_view("Orvella");
    return item.vendor;
}

std::string card_description_text(const EffectItem& item) {
    if (!item.is_plugin)
        return item.description;
    const std::string_view description = item.description;
    // Without a space `find` gives npos, and `substr` then takes the whole description.
    const std::string_view word = description.substr(0, description.find(' '));
    // A description that begins with a space, as `append_plugin_items` writes it, has an empty
    // first word, so the card shows the family alone.
    if (word.empty())
        return std::string(editors::tr(item.family));
    std::string text(section_label(item.family));
    text += " \xC2\xB7 ";
    text += word;
    return text;
}

// Breaks `text` into at most `max_rows` rows no wider than `room` and ends the last with an
// ellipsis if text is left over. Empty text or a `max_rows` of 0 gives no rows.
std::vector<std::string> wrapped_rows_cut(const editors::FontTable& fonts, std::string_view text,
                                          editors::FontId font, float room, std::size_t max_rows) {
    std::vector<std::string> rows;
    ImFont* im_font = fonts.find(font);
    const char* s = text.data();
    const char* const end = text.data() + text.size();
    while (s < end && rows.size() < max_rows) {
        // The scale turns the font's own size into the wanted one. Without a loaded font nothing
        // can be measured, so all the remaining text goes into one row.
        const char* eol = im_font != nullptr
                              ? im_font->CalcWordWrapPositionA(font.size / im_font->FontSize, s, end, room)
                              : end;
        // Takes at least one whole code point when not even that fits; otherwise `s` would stay
        // put and the remaining rows would be empty.
        if (eol == s && *s != '\n')
            eol = s + utf8_lead_length(static_cast<unsigned char>(*s));
        // A sequence cut short at the end of the text could otherwise carry `eol` past it.
        eol = std::min(eol, end);
        rows.emplace_back(trim_end(std::string_view(s, static_cast<std::size_t>(eol - s))));
        s = eol;
        // Drops the blanks at the break, so the next row does not start indented.
        while (s < end && (*s == ' ' || *s == '\t'))
            ++s;
        if (s < end && *s == '\n')
            ++s;
    }
    if (s < end && !rows.empty()) {
        std::string_view last = rows.back();
        // Shortens the row by one code point at a time until it fits together with the ellipsis.
        // Trimming keeps a space from standing before the ellipsis; if nothing fits, the ellipsis
        // stands alone.
        while (!last.empty() && fonts.text_size(std::string(last) + std::string(k_ellipsis), font).x > room)
            last = trim_end(drop_last_code_point(last));
        // `last` is a view into this same row, so the new string is finished before it replaces
        // the old one.
        rows.back() = std::string(last) + std::string(k_ellipsis);
    }
    return rows;
}

CardResponse item_card(editors::Ui& ui, const EffectItem& item, bool selected, float width, FavoritesCell& favorites) {
    const Palette palette = editors::ui_palette(ui);
    const editors::FontTable& fonts = ui.fonts();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const Rect card = Rect::from_min_size(window->DC.CursorPos, {width, k_item_card_height});
    // Reserves the card's space in the layout, since the painting below does not move the cursor.
    ImGui::ItemSize(ImVec2(width, k_item_card_height));

    CardResponse out;
    ImGui::PushID(item.key.data(), item.key.data() + item.key.size());
    // The card lets the star and the vendor link above it take the pointer.
    out.response = ui.interact_under(card, ui.make_id("card"), editors::Sense::Click);

    const std::string_view maker = card_maker_text(item);
    const Vec2 maker_at{card.min.x + 12.0f, card.min.y + 34.0f};
    const Vec2 maker_size = Vec2{fonts.text_size(maker, k_maker_font).x, fonts.text_size(maker, k_maker_font).y};
    // Stays in its default state for items that are not plugins, so the hover tests below need no
    // extra check.
    editors::Response link;
    if (item.is_plugin) {
        const Rect link_rect{{maker_at.x - 2.0f, maker_at.y - 2.0f},
                             {maker_at.x + maker_size.x + 2.0f, maker_at.y + maker_size.y + 2.0f}};
        link = ui.interact(link_rect, ui.make_id("vendor"), editors::Sense::Click);
        editors::attach_tooltip(link, editors::tr("Show only this vendor's plugins"));
        out.vendor_clicked = link.clicked;
    }

    const bool favourite = favorites.load().effects.contains(item.key);
    const Vec2 star_centre{card.max.x - 17.0f, card.max.y - 17.0f};
    // The star reacts over 22 by 22 points, more than the 13 by 13 of its icon, which makes it
    // easier to hit.
    const Rect star_rect{{star_centre.x - 11.0f, star_centre.y - 11.0f}, {star_centre.x + 11.0f, star_centre.y + 11.0f}};
    editors::Response star = ui.interact(star_rect, ui.make_id("star"), editors::Sense::Click);
    editors::attach_tooltip(star, favourite ? editors::tr("Remove this effect from the favorites (F)")
                                            : editors::tr("Add this effect to the favorites (F)"));
    out.star_clicked = star.clicked;
    ImGui::PopID();

    // The link and the star lie above the card and can take the pointer from it, so all three
    // count as hovering the card.
    const bool hovered = out.response.hovered || link.hovered || star.hovered;
    if (hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);

    editors::Painter body = ui.painter();
    Rgba fill = palette.dark ? palette.surface : editors::white;
    if (hovered && !selected)
        fill = editors::move_toward(fill, palette.widget_hover_fill, 0.4);
    // A selected card keeps this thick accent outline and its plain fill even when hovered.
    editors::Stroke outline{2.0f, palette.accent};
    if (!selected) {
        const Rgba line = palette.dark ? palette.line : editors::move_toward(palette.line, editors::white, 0.5);
        outline = {1.0f, hovered ? editors::move_toward(line, palette.accent, 0.5) : line};
    }
    body.rect(card, 8.0f, fill, outline);

    editors::Painter painter = body.with_clip_rect(card.shrink(1.0f));
    painter.rect({card.min, {card.max.x, card.min.y + 3.0f}}, 8.0f, editors::Corners::top,
                 editors::category_color(item.family), {});

    const std::string_view badge_text = card_badge_text(item);
    const ImVec2 badge_size = fonts.text_size(badge_text, k_badge_font);
    // Grows leftwards from 12 points inside the card's right edge, with 6 points of padding at
    // each side of the text. On a card 200 wide, a text 30 wide gives a badge from 146 to 188.
    const Rect badge{{card.max.x - 12.0f - (badge_size.x + 12.0f), card.min.y + 13.0f},
                     {card.max.x - 12.0f, card.min.y + 13.0f + badge_size.y + 4.0f}};
    const BadgeColors badge_look = badge_colors(palette, item.family == "Chains" || item.format == "Orvella");
    painter.rect_filled(badge, 4.0f, badge_look.fill);
    painter.text(badge.center(), {editors::Align::Center, editors::Align::Center}, badge_text, k_badge_font,
                 badge_look.text);

    // Cuts a long name off 8 points before the badge, and the intersection keeps it inside the
    // card's outline as well.
    painter.with_clip_rect(Rect{card.min, {badge.min.x - 8.0f, card.max.y}}.intersect(card.shrink(1.0f)))
        .text({card.min.x + 12.0f, card.min.y + 12.0f}, editors::left_top, item.name, k_name_font, palette.text);

    if (!maker.empty()) {
        // The accent color marks the maker as a link, which it is only for plugins.
        const Rgba maker_colour = item.is_plugin ? palette.accent : palette.text_weak;
        const Rect drawn = painter.text(maker_at, editors::left_top, maker, k_maker_font, maker_colour);
        if (link.hovered) {
            ui.set_cursor(editors::CursorIcon::PointingHand);
            painter.line_segment({drawn.min.x, drawn.max.y}, {drawn.max.x, drawn.max.y}, {1.0f, palette.accent});
        }
    }

    const Rgba description_colour = editors::move_toward(palette.text, palette.text_weak, 0.35);
    // The text starts 12 points in and so ends 32 before the right edge, which is 4 short of the
    // star's pointer area.
    const std::vector<std::string> rows =
        wrapped_rows_cut(fonts, card_description_text(item), k_description_font, width - 44.0f, 3);
    float y = card.min.y + 54.0f;
    for (const std::string& row : rows) {
        painter.text({card.min.x + 12.0f, y}, editors::left_top, row, k_description_font, description_colour);
        y += k_description_font.size;
    }

    const Rect star_icon{{star_centre.x - 6.5f, star_centre.y - 6.5f}, {star_centre.x + 6.5f, star_centre.y + 6.5f}};
    // A favorite shows its filled star at all times; other cards show an outlined one only while
    // hovered.
    if (favourite)
        editors::paint_icon(painter, star_icon, editors::Icon(editors::IconKind::Star, true), gold(palette));
    else if (hovered)
        editors::paint_icon(painter, star_icon, editors::Icon(editors::IconKind::Star, false),
                            star.hovered ? palette.text : palette.text_weak);
    return out;
}

} // namespace orvella::ui
