/*
 * Draws the context menu of one equaliser band, or a hint when there is no band to act on. The
 * band is decoded once from the values passed in, and the menu is drawn from that copy while
 * clicks write through `ParamAccess`. Picking a type, using a gain entry or removing the band
 * closes the popup; slope, placement and the check boxes leave it open, so several can be set in
 * turn. The caller must already be inside an open popup.
 */
#include <orvella/editors/effects/eq/eq_editor.hpp>

#include "effects/eq/eq_selectors.hpp"
#include "effects/kit/section_kit.hpp"

#include <orvella/editors/effects/eq/eq_band_panel.hpp>
#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/controls/widgets.hpp>

#include <imgui.h>

#include <array>
#include <cmath>
#include <string>

namespace orvella::editors {
namespace {

constexpr float menu_width = 180.0f;
constexpr float box_size = 14.0f;

// A painted check box with its text; returns whether it was clicked.
bool menu_check(Ui& ui, std::string_view id, std::string_view text, bool ticked) {
    const Palette pal = ui_palette(ui);
    const FontId font = ui.style().font(TextStyle::Body);
    const float text_w = ui.fonts().text_size(text, font).x;
    ImGui::PushID(id.data(), id.data() + id.size());
    // The text is part of the click area: a label 50 wide gives a row of 14 + 6 + 50 = 70.
    const Response r = ui.allocate({box_size + 6.0f + text_w, 20.0f}, Sense::Click);
    ImGui::PopID();
    Painter p = ui.painter();
    // Centring a box of 14 in a row of 20 leaves 3 above and below.
    const Rect box = Rect::from_min_size({r.rect.min.x, r.rect.center().y - box_size / 2.0f}, {box_size, box_size});
    // Ticked is tested before hovered, so a ticked box keeps its accent fill under the pointer.
    p.rect(box, 3.0f, ticked ? pal.accent : r.hovered ? pal.widget_hover_fill : pal.widget_fill,
           {1.0f, ticked ? pal.accent : pal.line});
    if (ticked) {
        // The points run left, bottom, then top right: in a box at the origin they are (3, 7), (6,
        // 10.5) and (11, 3.5).
        const std::array<Vec2, 3> tick{Vec2{box.min.x + 3.0f, box.center().y},
                                       Vec2{box.min.x + 6.0f, box.max.y - 3.5f},
                                       Vec2{box.max.x - 3.0f, box.min.y + 3.5f}};
        p.path(tick, false, transparent, {1.8f, white});
    }
    p.text({box.max.x + 6.0f, r.rect.center().y}, {Align::Min, Align::Center}, text, font, pal.text);
    return r.clicked;
}

// A text button whose text is in `colour` (the red "Remove").
bool coloured_text_button(Ui& ui, std::string_view text, Rgba colour) {
    const Palette pal = ui_palette(ui);
    const FontId font = ui.style().font(TextStyle::Button);
    const Vec2 pad = ui.style().spacing.button_padding;
    const float text_w = ui.fonts().text_size(text, font).x;
    const Response r = ui.allocate({text_w + 2.0f * pad.x, 22.0f}, Sense::Click);
    Painter p = ui.painter();
    if (r.hovered) {
        p.rect_filled(r.rect, static_cast<float>(pal.corner_radius), pal.widget_hover_fill);
    }
    p.text(r.rect.center(), {Align::Center, Align::Center}, text, font, colour);
    return r.clicked;
}

} // namespace

void eq_band_menu(Ui& ui, std::optional<std::size_t> band, std::span<const float> values, ParamAccess& params,
                  EqEditorState& state) {
    // The index is checked before it is used for decoding. No band, an index past the last slot
    // and a slot without a band all end up empty here and lead to the hint.
    const std::optional<dsp::EqBand> found =
        band && *band < dsp::k_eq_bands ? dsp::eq_band(values, *band) : std::nullopt;
    if (!found) {
        label(ui, tr("Double-click the curve to add a band"), ui.style().font(TextStyle::Body),
              ui_palette(ui).text_weak);
        return;
    }
    // A copy: the writes below must not reach what the rest of the menu draws.
    const dsp::EqBand b = *found;
    const std::size_t i = *band;
    const auto id = [&](std::string_view field) { return dsp::eq_band_param_id(i, field); };
    const Rgba colour = eq_band_colour(i);
    // Pushed after the early return above, so that the push is matched by the pop at the end.
    ImGui::PushID("eq-band-menu");
    // An item with no height, there to keep the popup's contents at least this wide.
    ImGui::Dummy({menu_width, 0.0f});
    label(ui, std::string(tr("Band")) + " " + std::to_string(i + 1),
          FontId{semibold_family, ui.style().font(TextStyle::Body).size}, colour);

    if (const auto t = eq_type_picker(ui, static_cast<std::uint8_t>(b.kind), colour)) {
        params.set_many(tr("EQ band type"), {{id("type"), static_cast<float>(*t)}});
        ImGui::CloseCurrentPopup();
    }
    if (b.kind == dsp::EqBandKind::low_cut || b.kind == dsp::EqBandKind::high_cut) {
        eq_slope_selector(ui, b.slope, i, params);
    }
    eq_placement_selector(ui, static_cast<std::uint8_t>(b.placement), i, params);
    ImGui::Separator();

    // The same limit as `can_be_dynamic` in the band cards; the two must stay in step.
    if (static_cast<std::uint8_t>(b.kind) <= 2) {
        const bool dynamic = b.dynamic.has_value();
        if (menu_check(ui, "dyn", tr("Dynamic"), dynamic)) {
            params.set_many(tr("Dynamic EQ band"), {{id("dyn"), dynamic ? 0.0f : 1.0f}});
        }
    }
    const bool soloed = state.solo == i;
    if (menu_check(ui, "solo", tr("Solo"), soloed)) {
        if (soloed) {
            state.solo.reset();
        } else {
            state.solo = i;
        }
        // The live value counts from one, so band 2 sends 3. It changes together with
        // `state.solo`, as in the band card.
        params.set_live("solo", soloed ? std::nullopt : std::optional<float>(static_cast<float>(i + 1)));
    }
    if (menu_check(ui, "bypass", tr("Bypass"), b.bypass)) {
        params.set_many(tr("Bypass EQ band"), {{id("bypass"), b.bypass ? 0.0f : 1.0f}});
    }

    // This close to 0 neither entry would make a visible difference, so a gain of 0.04 hides both.
    if (eq_takes_gain(b.kind) && std::abs(b.gain_db) > 0.05f) {
        ImGui::Separator();
        if (plain_text_button(ui, tr("Gain to 0 dB")).clicked) {
            params.set_many(tr("EQ band gain"), {{id("gain"), 0.0f}});
            ImGui::CloseCurrentPopup();
        }
        if (plain_text_button(ui, tr("Flip the gain")).clicked) {
            // Takes the gain from the copy, so 3.5 becomes -3.5.
            params.set_many(tr("EQ band gain"), {{id("gain"), -b.gain_db}});
            ImGui::CloseCurrentPopup();
        }
    }
    ImGui::Separator();
    if (coloured_text_button(ui, tr("Remove"), signal_red)) {
        remove_eq_band(params, state, i);
        ImGui::CloseCurrentPopup();
    }
    ImGui::PopID();
}

} // namespace orvella::editors
