/*
 * Lays out the built-in amps as clickable cards, two to a row under the name of their group, and
 * paints the small figures on them. The grid reads the current amp once, cuts each group into rows
 * and hands every row to the card function, which paints the cards and handles their clicks. A
 * click only fills the caller's `chosen`; no parameter is written here, so applying the choice is
 * left to the caller. The figure painter stands apart from the grid because the capture cards use
 * it too.
 */
#include "effect_windows/rig/builtin_amp_grid.hpp"

#include "dialogs/dialog_controls.hpp"

#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>

#include <array>

namespace orvella::ui {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

struct FigureColours {
    Rgba body, panel, grille, knobs;
};

// Every style but Blackface returns from its case; Blackface breaks out to the return at the end,
// which also serves a value outside the enumeration.
FigureColours figure_colours(AmpStyle style) noexcept {
    switch (style) {
    case AmpStyle::Plexi:
        return { Rgba::rgb(22, 20, 18), Rgba::rgb(196, 160, 82), Rgba::rgb(186, 168, 128), Rgba::rgb(26, 22, 18) };
    case AmpStyle::Voxy:
        return { Rgba::rgb(30, 26, 24), Rgba::rgb(172, 102, 58), Rgba::rgb(96, 64, 50), Rgba::rgb(36, 30, 26) };
    case AmpStyle::Boutique:
        return { Rgba::rgb(18, 18, 20), Rgba::rgb(46, 40, 36), Rgba::rgb(150, 130, 100), Rgba::rgb(30, 30, 32) };
    case AmpStyle::Modern:
        return { Rgba::rgb(16, 16, 18), Rgba::rgb(150, 154, 160), Rgba::rgb(28, 28, 30), Rgba::rgb(40, 42, 46) };
    case AmpStyle::Tweed:
        return { Rgba::rgb(186, 156, 104), Rgba::rgb(120, 82, 46), Rgba::rgb(110, 86, 60), Rgba::rgb(30, 22, 16) };
    case AmpStyle::Bass:
        return { Rgba::rgb(20, 20, 24), Rgba::rgb(196, 200, 206), Rgba::rgb(40, 40, 44), Rgba::rgb(24, 24, 28) };
    case AmpStyle::Blackface:
        break;
    }
    return { Rgba::rgb(24, 24, 26), Rgba::rgb(28, 28, 30), Rgba::rgb(178, 180, 182), Rgba::rgb(20, 20, 22) };
}

constexpr std::string_view k_description =
    "Amps modeled by Orvella after the most played ones: preamp, tone stack and power stage. For the exact sound "
    "of one amp, load its NAM captures (My library, TONE3000).";

} // namespace

// The pedal has a fixed size, 42 by 60 about the centre of `rect`, and ignores `style`. The amp
// head follows the corners of `rect` across and down, but its panel height and knob spacing are
// fixed, so a much narrower rectangle would push knobs off the panel.
void paint_card_figure(editors::Painter& painter, Rect rect, bool pedal, AmpStyle style) {
    if (pedal) {
        const Vec2 c = rect.center();
        painter.rect_filled({ { c.x - 21.0f, c.y - 30.0f }, { c.x + 21.0f, c.y + 30.0f } }, 5.0f, Rgba::rgb(20, 70, 80));
        painter.circle_filled({ c.x, c.y + 16.0f }, 7.0f, Rgba::rgb(180, 182, 186));
        painter.circle_filled({ c.x, c.y - 12.0f }, 5.0f, Rgba::rgb(40, 40, 44));
        return;
    }
    const FigureColours colours = figure_colours(style);
    painter.rect_filled(rect, 5.0f, colours.body);
    const Rect panel{ { rect.min.x + 4.0f, rect.min.y + 6.0f }, { rect.max.x - 4.0f, rect.min.y + 28.0f } };
    painter.rect_filled(panel, 2.0f, colours.panel);
    // On an 80-point figure the panel is 72 wide and the knob centres fall 9, 23, 37, 51 and 65
    // points from its left edge, so the last knob ends at 68.5.
    for (int i = 0; i < 5; ++i)
        painter.circle_filled({ panel.min.x + 9.0f + 14.0f * static_cast<float>(i), panel.center().y }, 3.5f,
                              colours.knobs);
    painter.rect_filled({ { panel.min.x, panel.max.y + 4.0f }, { panel.max.x, rect.max.y - 4.0f } }, 2.0f,
                        colours.grille);
}

// Stays on one line however many amps it is given; the caller has to pass no more than fit.
// `chosen` keeps its earlier value when nothing is clicked.
void builtin_amp_card(editors::Ui& ui, std::span<const std::uint64_t> amps, float width, std::uint64_t current,
                      std::optional<std::uint64_t>& chosen, const editors::Palette& palette) {
    bool first = true;
    for (const std::uint64_t amp : amps) {
        // Amp numbers start at 1 while the table starts at 0. Without this check a 0 would wrap
        // round in `amp - 1` and index far outside the table.
        if (amp < 1 || amp > BUILTIN_AMPS.size())
            continue;
        // The flag is cleared only by an amp that gets a card, so a skipped number at the front
        // neither leaves a gap nor joins the row to the item above it.
        if (!first)
            editors::same_line(8.0f);
        first = false;
        const auto& model = BUILTIN_AMPS[amp - 1];
        ImGui::PushID(static_cast<int>(amp));
        editors::Response card = ui.allocate({ width, 92.0f }, editors::Sense::Click);
        ImGui::PopID();
        const Rect r = card.rect;
        editors::Painter painter = ui.painter();
        // The current amp wins over hover, so its highlight does not change under the pointer.
        const Rgba fill = amp == current   ? editors::scale_opacity(palette.accent, 0.3f)
                          : card.hovered   ? editors::scale_opacity(palette.accent, 0.18f)
                                           : palette.well;
        painter.rect_filled(r, 6.0f, fill);
        paint_card_figure(painter, { { r.min.x + 8.0f, r.min.y + 14.0f }, { r.min.x + 88.0f, r.min.y + 78.0f } }, false,
                          amp_style_from_word(model.family));
        const float x = r.min.x + 98.0f;
        painter.text({ x, r.min.y + 10.0f }, editors::left_top, model.name, editors::semibold_font(14.0f), palette.text);
        painter.text({ x, r.min.y + 30.0f }, editors::left_top,
                     editors::fill_placeholders(editors::tr("Based on the {gear}"), { { "gear", std::string(model.gear) } }),
                     { editors::proportional_family, 10.0f }, palette.accent);
        // The text starts 98 points from the card's left edge and keeps 8 free on the right, hence
        // 106. A card of that width or less has no room left and goes without the description.
        const float room = width - 106.0f;
        if (room > 0.0f)
            paint_wrapped_text(ui, painter, { x, r.min.y + 48.0f }, room, editors::tr(model.description),
                               { editors::proportional_family, 11.0f }, palette.text_weak);
        if (card.hovered)
            ui.set_cursor(editors::CursorIcon::PointingHand);
        if (card.clicked)
            chosen = amp;
    }
}

void builtin_amp_grid(editors::Ui& ui, const InsertParamHost& params, const editors::Palette& palette,
                      std::optional<std::uint64_t>& chosen) {
    // When there is no amp value, 0 matches no card, since the cards start at 1, and nothing is
    // highlighted.
    const std::uint64_t current = amp_value(params).value_or(0);
    dialog_wrapped_text(ui, editors::tr(k_description), ui.style().font(editors::TextStyle::Body), palette.text_weak);
    ImGui::Dummy({ 0.0f, 4.0f });
    if (ImGui::BeginChild("builtin-amps", { 0.0f, 0.0f }, false)) {
        // Two cards and the 8-point gap between them take the available width less 8: with 400
        // available each card is 192 wide, and 192 + 8 + 192 makes 392.
        const float width = ui.available_width() * 0.5f - 8.0f;
        for (const BuiltinAmpGroup& group : builtin_amp_groups()) {
            editors::label(ui, editors::tr(group.name), editors::semibold_font(12.0f), palette.text_weak);
            for (std::size_t i = 0; i < group.amps.size(); i += 2) {
                // The last row of an odd group holds one card: three amps give a row of two at `i`
                // = 0 and a row of one at `i` = 2.
                const std::size_t n = std::min<std::size_t>(2, group.amps.size() - i);
                builtin_amp_card(ui, std::span<const std::uint64_t>(group.amps).subspan(i, n), width, current, chosen,
                                 palette);
                ImGui::Dummy({ 0.0f, 4.0f });
            }
            ImGui::Dummy({ 0.0f, 4.0f });
        }
    }
    // Stands outside the `if` because ImGui wants EndChild after every BeginChild, even one that
    // returned false.
    ImGui::EndChild();
}

} // namespace orvella::ui
