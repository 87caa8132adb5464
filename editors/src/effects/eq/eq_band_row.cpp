/*
 * Draws two strips of equaliser controls: the analyzer settings, and a row of numbered chips for
 * the bands in use. Both change the caller's view state through references and write no
 * parameters, so nothing done here alters the sound. Bands are numbered from zero in the state and
 * from one in the texts shown.
 */
#include <orvella/editors/effects/eq/eq_editor.hpp>

#include "effects/eq/eq_selectors.hpp"
#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <array>
#include <string>

namespace orvella::editors {
namespace {

constexpr float chip_size = 22.0f;
constexpr float chip_radius = 9.0f;
constexpr Rgba chip_ink = Rgba::rgb(20, 20, 24);
constexpr FontId chip_font{semibold_family, 10.0f};
constexpr FontId bar_font{proportional_family, 11.0f};

} // namespace

void eq_analyzer_bar(Ui& ui, Rgba label_colour, std::size_t& db_range, std::size_t& analyzer,
                     std::optional<std::vector<float>>& hold) {
    ImGui::PushID("eq-analyzer-bar");
    // Centred on the buttons' height rather than sitting on their top.
    const std::string_view caption = tr("Analyzer");
    const Rect caption_rect = ui.allocate({ui.fonts().text_size(caption, bar_font).x, 22.0f}, Sense::Hover).rect;
    ui.painter().text({caption_rect.min.x, caption_rect.center().y}, {Align::Min, Align::Center}, caption, bar_font,
                      label_colour);
    same_line(ImGui::GetStyle().ItemSpacing.x);
    const std::array<std::string_view, 3> modes{tr("Off"), tr("Output"), tr("In + out")};
    static constexpr std::array<std::string_view, 3> mode_tips{"No spectrum", "The spectrum of the output",
                                                               "The input as a line, the output filled"};
    ImGui::PushID("mode");
    // The selector returns a position in `modes`, which is stored as it is: 0 for off, 1 for the
    // output, 2 for input and output.
    if (const auto k = segmented_selector(ui, modes, mode_tips, true, analyzer)) {
        analyzer = *k;
    }
    ImGui::PopID();
    same_line(6.0f);
    const std::array<std::string_view, 1> hold_label{tr("Hold")};
    static constexpr std::array<std::string_view, 1> hold_tip{
        "Keep the highest level of the output spectrum; click again to clear"};
    ImGui::PushID("hold");
    // A selector with a single segment serves as a toggle: whether it is lit comes from `hold`,
    // and the position it returns is ignored because there is just one.
    if (segmented_selector(ui, hold_label, hold_tip, hold.has_value(), 0)) {
        if (hold) {
            hold.reset();
        } else {
            // An engaged but empty vector means that holding is on with no levels kept so far,
            // which differs from no vector at all.
            hold.emplace();
        }
    }
    ImGui::PopID();
    ImGui::PushID("range");
    eq_range_selector(ui, db_range, label_colour);
    ImGui::PopID();
    ImGui::PopID();
}

void eq_band_row(Ui& ui, const EqUsedBands& used, std::size_t& selected, std::optional<std::size_t> solo,
                 Rgba ring_colour) {
    ImGui::PushID("eq-band-row");
    bool first = true;
    // Puts the gap before each item but the first, so the chips, the hint or the solo text can be
    // missing without a stray `same_line` at the start of the row.
    const auto next = [&](float spacing) {
        if (!first) {
            same_line(spacing);
        }
        first = false;
    };
    for (const auto& [band, b] : used) {
        next(4.0f);
        // Keyed by band number rather than by position, so removing one band does not alter the
        // ids of the chips after it.
        ImGui::PushID(static_cast<int>(band));
        Response r = ui.allocate({chip_size, chip_size}, Sense::Click);
        ImGui::PopID();
        const Vec2 c = r.rect.center();
        const Rgba col = eq_band_colour(band);
        Painter p = ui.painter();
        // A bypassed band is a hollow ring, so its number is drawn in the band's own colour; the
        // dark ink is meant for the filled disc.
        if (b.bypass) {
            p.circle_stroke(c, chip_radius, {1.5f, col});
        } else {
            p.circle_filled(c, chip_radius, col);
        }
        // The ring lies 2 outside the disc of radius 9, at half the chip size.
        if (band == selected) {
            p.circle_stroke(c, 11.0f, {1.5f, ring_colour});
        }
        p.text(c, {Align::Center, Align::Center}, std::to_string(band + 1), chip_font, b.bypass ? col : chip_ink);
        attach_tooltip(r, std::string(tr("Band")) + " " + std::to_string(band + 1) + ": " +
                              std::string(tr(eq_type_name(b.kind))));
        // This chip's ring has been dealt with by now, so it shows as selected from the next draw.
        if (r.clicked) {
            selected = band;
        }
    }
    if (used.empty()) {
        next(4.0f);
        label(ui, tr("Double-click the curve to add a band"), ui.style().font(TextStyle::Body),
              ui_palette(ui).text_weak);
    }
    if (solo) {
        next(8.0f);
        label(ui, fill_placeholders(tr("Band {band} alone"), {{"band", std::to_string(*solo + 1)}}),
              ui.style().font(TextStyle::Body), signal_amber);
    }
    ImGui::PopID();
}

} // namespace orvella::editors
