/*
 * Lays out one row of tone cards by hand: each card reserves a single click area and paints
 * everything else over it at fixed distances from the card's edges. The picture comes from
 * remote_image when it has a usable texture, otherwise from paint_figure, which picks its drawing
 * by gear tab and amp style. Texts that could overflow are cut or dropped by measured width. A
 * click copies the tone out, so the caller's choice doesn't depend on the list the pointers refer
 * to.
 */
#include "effect_windows/rig/tone_card_row.hpp"

#include "effect_windows/rig/amp_section.hpp"
#include "effect_windows/rig/remote_image.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/hardware.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/text_case.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <cstdio>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr float k_picture_height = 128.0f;

// Turns the service's gear word into a translated chip text; \"amp-cab\" and \"full-rig\" share
// one label.
std::string gear_label(const std::string& gear) {
    if (gear == "amp")
        return std::string(editors::tr("Amp"));
    if (gear == "cab")
        return std::string(editors::tr("Cabinet"));
    if (gear == "pedal")
        return std::string(editors::tr("Pedal"));
    if (gear == "amp-cab" || gear == "full-rig")
        return std::string(editors::tr("Full rig"));
    if (gear == "outboard")
        return std::string(editors::tr("Outboard"));
    // An unknown word is shown as it came. An empty one stays empty, which makes tone_chip_texts
    // leave the chip out.
    return gear;
}

// Moves each channel the share `k` of its distance to 255 and keeps the alpha. With k = 0.82 a
// channel of 100 becomes 100 + 155 * 0.82 = 227. `k` has to stay within 0 to 1, or the result may
// not fit the byte.
Rgba toward_white(Rgba c, float k) {
    auto move = [k](std::uint8_t v) { return static_cast<std::uint8_t>(v + (255 - v) * k); };
    return { move(c.r), move(c.g), move(c.b), c.a };
}

/** The painted stand-in of a card without its picture. */
void paint_figure(editors::Painter& painter, Rect area, std::uint8_t gear, const std::string& title) {
    const Rect inner = area.shrink(14.0f);
    const Vec2 centre = inner.center();
    // The style is worked out from the title alone, so the figure's look and the name painted on
    // the head follow the words in it.
    const AmpStyle style = amp_style_from_text(title, std::nullopt);
    const AmpHeadStyle look = amp_head_style(style);
    if (gear == 1) {
        painter.rect_filled(Rect::from_min_size({ centre.x - 21.0f, centre.y - 30.0f }, { 42.0f, 60.0f }), 5.0f,
                            Rgba::rgb(20, 70, 80));
        painter.circle_filled({ centre.x, centre.y + 16.0f }, 7.0f, Rgba::rgb(180, 182, 186));
        painter.circle_filled({ centre.x, centre.y - 12.0f }, 5.0f, Rgba::rgb(40, 40, 44));
        return;
    }
    if (gear == 2) {
        // The width follows from the height alone, so on a very narrow card the cabinet can be
        // wider than the picture area; tone_card clips the painting to that area for this reason.
        const float h = inner.height();
        const float w = 1.1f * h;
        editors::paint_cabinet(painter, Rect::from_min_size({ centre.x - w / 2.0f, inner.min.y }, { w, h }), 1,
                               gear_style(look));
        return;
    }
    const float w = std::min(inner.width(), 200.0f);
    const float h = 0.62f * inner.height();
    const Rect head = Rect::from_min_size({ centre.x - w / 2.0f, centre.y + 6.0f - h / 2.0f }, { w, h });
    const editors::AmpHeadLayout layout = editors::paint_amp_head(painter, head, gear_style(look), amp_style_name(style));
    const Rect face = layout.controls;
    // Shares of the control face's width rather than fixed offsets, because the head narrows with
    // the card.
    for (const float at : { 0.1f, 0.26f, 0.42f, 0.58f, 0.74f })
        editors::paint_hardware_knob(painter, look.knob, look.lettering, face.min.x + at * face.width(),
                                     face.center().y + 2.0f, 24.0f, 0.5f);
}

/** The tone's picture over the whole area, cropped at its middle so it
    covers it. */
bool paint_cover(editors::Ui& ui, editors::Painter& painter, Rect area, const std::optional<std::string>& address) {
    if (!address)
        return false;
    auto texture = remote_image(ui, *address);
    // Besides a picture that is not there yet, this catches an empty texture, whose size would be
    // a divisor below. Returning false makes the caller paint the figure.
    if (!texture || texture->width <= 0 || texture->height <= 0)
        return false;
    // The larger of the two scales covers the area; the other direction then overflows and is
    // cropped evenly. A 128 by 128 picture in a 256 by 128 area gives rh = 1 and rw = 2, so half
    // the height is kept, from v = 0.25 to 0.75. Equal scales keep the whole picture.
    const float rh = area.height() / static_cast<float>(texture->height);
    const float rw = area.width() / static_cast<float>(texture->width);
    Vec2 uv0{ 0.0f, 0.0f };
    Vec2 uv1{ 1.0f, 1.0f };
    if (rh < rw) {
        const float kept = rh / rw;
        uv0.y = (1.0f - kept) / 2.0f;
        uv1.y = uv0.y + kept;
    } else {
        const float kept = rw / rh;
        uv0.x = (1.0f - kept) / 2.0f;
        uv1.x = uv0.x + kept;
    }
    paint_texture(painter, *texture, area, uv0, uv1);
    return true;
}

/** The title in at most two lines of `room`, the cut marked by "…". */
std::vector<std::string> title_lines(const editors::FontTable& fonts, const std::string& title, float room,
                                     editors::FontId font) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // With `<=` an empty title still gives one empty line. The last word sets `at` to size + 1,
    // which ends the loop.
    while (at <= title.size()) {
        std::size_t end = title.find(' ', at);
        if (end == std::string::npos)
            end = title.size();
        const std::string word = title.substr(at, end - at);
        // The test for no lines comes first because back() needs one. A word wider than the room
        // gets a line to itself and is shortened by fit_text at the end.
        if (lines.empty() || fonts.text_size(lines.back() + " " + word, font).x > room)
            lines.push_back(word);
        else
            lines.back() += " " + word;
        at = end + 1;
    }
    if (lines.size() > 2) {
        // Greedy lines: what follows the first is wider than one line.
        std::string rest = lines[1];
        for (std::size_t i = 2; i < lines.size(); ++i)
            rest += " " + lines[i];
        lines.resize(2);
        lines[1] = rest;
    }
    for (std::string& line : lines)
        line = editors::fit_text(fonts, line, room, font);
    return lines;
}

// Paints from back to front: card, picture, hover veil, then texts, so the order of the blocks
// matters. The texts are placed by hand and don't move the layout cursor; only the allocated card
// does.
void tone_card(editors::Ui& ui, const RemoteTone& tone, float width, std::uint8_t gear, std::optional<RemoteTone>& picked) {
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Response response = ui.allocate({ width, k_tone_card_height }, editors::Sense::Click);
    const Rect card = response.rect;
    editors::Painter painter = ui.painter();
    // The dark theme uses the well colour as it is; the light one lifts it most of the way to
    // white.
    const Rgba card_fill = ui.dark_mode() ? palette.well : toward_white(palette.well, 0.82f);

    painter.rect_filled(card, 8.0f, card_fill);
    if (response.hovered)
        painter.rect_stroke(card, 8.0f, { 1.5f, palette.accent });

    // Inset by 1 point, so the picture ends 129 points below the card's top. The title then starts
    // at 137, the chips at 180 and the avatar at 210 of the 236 points. A taller picture or a
    // third title line would run into the chips.
    const Rect area{ { card.min.x + 1.0f, card.min.y + 1.0f }, { card.max.x - 1.0f, card.min.y + 1.0f + k_picture_height } };
    painter.mesh(editors::paint_gradient_rect(area, Rgba::rgb(44, 46, 52), Rgba::rgb(22, 23, 26)));
    if (!paint_cover(ui, painter, area, tone.image_url)) {
        editors::Painter inside = painter.with_clip_rect(area);
        paint_figure(inside, area, gear, tone.title);
    }
    // Painted after the picture or figure, so that the veil and the \"Load\" pill cover it.
    if (response.hovered) {
        painter.rect_filled(area, 0.0f, Rgba{ 0, 0, 0, 90 });
        const Vec2 c = area.center();
        const Rect pill = Rect::from_min_size({ c.x - 55.0f, c.y - 15.0f }, { 110.0f, 30.0f });
        painter.rect_filled(pill, 15.0f, palette.accent);
        painter.text(pill.center(), editors::center_center, editors::tr("Load"), editors::semibold_font(13.0f),
                     editors::white);
    }

    const editors::FontId title_font = editors::semibold_font(13.0f);
    float y = area.max.y + 8.0f;
    for (const std::string& line : title_lines(ui.fonts(), tone.title, width - 20.0f, title_font)) {
        painter.text({ card.min.x + 10.0f, y }, editors::left_top, line, title_font, palette.text);
        y += title_font.size + 3.0f;
    }

    const editors::FontId chip_font{ editors::proportional_family, 10.0f };
    float x = card.min.x + 10.0f;
    const float chip_top = card.max.y - 56.0f;
    for (const std::string& text : tone_chip_texts(tone)) {
        const Vec2 size = ui.fonts().text_size(text, chip_font);
        const Rect chip = Rect::from_min_size({ x, chip_top }, { size.x + 12.0f, size.y + 6.0f });
        // Stops at the first chip that would pass the right edge, even if a later one were
        // shorter, so the chips shown are the first ones in order.
        if (chip.max.x > card.max.x - 8.0f)
            break;
        painter.rect_filled(chip, 9.0f, palette.surface);
        painter.text({ chip.min.x + 6.0f, chip.min.y + 3.0f }, editors::left_top, text, chip_font, palette.text);
        x = chip.max.x + 5.0f;
    }

    const Rect avatar = Rect::from_min_size({ card.min.x + 10.0f, card.max.y - 26.0f }, { 18.0f, 18.0f });
    paint_remote_image(ui, painter, avatar, tone.avatar_url);
    const editors::FontId count_font{ editors::proportional_family, 10.5f };
    const std::string count = download_count_text(tone.downloads_count);
    // The count is painted before the name because its measured left edge limits the room for the
    // creator.
    const Rect counted = painter.text({ card.max.x - 10.0f, card.max.y - 12.0f }, editors::Anchor{ editors::Align::Max, editors::Align::Center }, count,
                                      count_font, palette.text_weak);
    const editors::FontId name_font{ editors::proportional_family, 11.0f };
    const float name_room = counted.min.x - 32.0f - (avatar.min.x + 24.0f);
    // On a card too narrow for both, the name is left out and the count stays.
    if (name_room > 0.0f)
        painter.text({ avatar.min.x + 24.0f, avatar.center().y }, editors::Anchor{ editors::Align::Min, editors::Align::Center },
                     editors::fit_text(ui.fonts(), tone.creator, name_room, name_font), name_font, palette.text);

    const std::string hover = tone.url ? editors::fill_placeholders(editors::tr("Download and load\n{url}"),
                                                                    { { "url", *tone.url } })
                                       : std::string(editors::tr("Download and load"));
    editors::attach_tooltip(response, hover);
    if (response.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    if (response.clicked)
        picked = tone;
}

} // namespace

// One decimal from a thousand up: 1500 gives \"1.5k\" and 2500000 gives \"2.5M\". Below that the
// number is exact. The largest 64-bit count still fits the 32-byte buffer, since the last form
// divides it by a million.
std::string download_count_text(std::uint64_t count) {
    char text[32];
    if (count < 1000)
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(count));
    else if (count < 1000000)
        std::snprintf(text, sizeof text, "%.1fk", static_cast<double>(count) / 1000.0);
    else
        std::snprintf(text, sizeof text, "%.1fM", static_cast<double>(count) / 1000000.0);
    return "↓ " + editors::shown_decimals(text);
}

std::vector<std::string> tone_chip_texts(const RemoteTone& tone) {
    std::vector<std::string> out;
    if (std::string gear = gear_label(tone.gear); !gear.empty())
        out.push_back(std::move(gear));
    out.push_back(tone.models_count >= 2 ? editors::fill_placeholders(editors::tr("{n} captures"),
                                                                      { { "n", std::to_string(tone.models_count) } })
                                         : std::string(editors::tr("1 capture")));
    if (!tone.license.empty())
        out.push_back(editors::upper_case(tone.license));
    return out;
}

void tone_card_row(editors::Ui& ui, std::span<const RemoteTone* const> tones, float card_width, std::uint8_t gear,
                   std::optional<RemoteTone>& picked) {
    for (std::size_t i = 0; i < tones.size(); ++i) {
        // ImGui starts a new line after each item, so each card but the first is pulled back
        // beside the one before it.
        if (i > 0)
            editors::same_line(10.0f);
        // ImGui ids are ints, so the upper half of the tone's id is folded into the lower. Ids
        // that differ only above bit 31 would otherwise collide after the cast, and their cards
        // would share one widget id.
        ImGui::PushID(static_cast<int>(tones[i]->id ^ (tones[i]->id >> 32)));
        tone_card(ui, *tones[i], card_width, gear, picked);
        ImGui::PopID();
    }
}

} // namespace orvella::ui
