/*
 * Draws a row of equal tabs, one per band, each with a colour dot, a name, the band's gain
 * reading, a solo button and an on/bypass button. No state is kept here: the selected and soloed
 * bands live in the caller's MultibandView, and the bypass lives in the parameters. For each band
 * the tab is painted first, then its click is taken, then each button is handled and painted. A
 * button is painted after its click, so it shows the new state in the same frame.
 */
#include "effects/dynamics/multiband_editor.hpp"

#include "effects/dynamics/dynamics_editors.hpp"
#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/effects/dynamics/level_history.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <numbers>
#include <string>

namespace orvella::editors {
namespace {

constexpr float tab_gap = 8.0f;
constexpr float button_size = 22.0f;
// Index of band 0's gain in the meter span; band i reads 128 + i, so band 2 reads 130.
constexpr std::size_t gain_meter = 128;

constexpr Rgba tab_fill = Rgba::rgb(25, 29, 38);
constexpr Stroke tab_stroke{1.0f, Rgba::white_alpha(18)};
constexpr Rgba name_color = Rgba::rgb(230, 230, 230);
constexpr Rgba gain_color = Rgba::rgb(170, 170, 170);
constexpr Rgba button_off_fill = Rgba::rgb(16, 19, 25);
constexpr Rgba glyph_on = Rgba::rgb(20, 20, 20);
constexpr Rgba solo_color = Rgba::rgb(240, 200, 70);
constexpr Rgba on_color = Rgba::rgb(110, 210, 130);

constexpr FontId name_font{semibold_family, 12.5f};
constexpr FontId gain_font{monospace_family, 11.0f};
constexpr FontId solo_font{semibold_family, 11.0f};
constexpr Anchor left_center{Align::Min, Align::Center};

// One of a tab's two buttons, drawn for its state after this frame's click.
Response tab_button(Ui& ui, ParamAccess& params, Vec2 centre, std::size_t band, int which, std::string_view tooltip) {
    const Rect rect{{centre.x - button_size / 2.0f, centre.y - button_size / 2.0f},
                    {centre.x + button_size / 2.0f, centre.y + button_size / 2.0f}};
    // Band and button number both go into the id, so the two buttons of a tab, and those of
    // different tabs, never share a press.
    const ImGuiID id = access_widget_id(ui, "mb-button " + std::to_string(band) + " " + std::to_string(which), params);
    // ImGui drops an active id that nothing kept alive during a frame, which would lose a press
    // before its release.
    ImGui::KeepAliveID(id);
    Response r = ui.interact(rect, id, Sense::Click);
    attach_tooltip(r, tr(tooltip));
    return r;
}

// The outline keeps the button's colour in both states; only the fill tells on from off, so
// callers switch the glyph to dark on a lit button.
void paint_button(Painter& p, Rect rect, Rgba color, bool on) {
    p.rect(rect, 5.0f, on ? scale_opacity(color, 0.85f) : button_off_fill, {1.0f, scale_opacity(color, 0.6f)});
}

void paint_power_symbol(Painter& p, Vec2 centre, Rgba color) {
    const std::array<Vec2, 21> arc = power_arc(centre);
    p.path(arc, false, transparent, {1.6f, color});
    p.line_segment({centre.x, centre.y - 6.0f}, {centre.x, centre.y - 0.5f}, {1.6f, color});
}

} // namespace

// Screen y grows downwards, so the 280° sweep from -50° to 230° runs round the bottom and leaves
// an 80° gap at the top, where the upright stroke goes. The 21 points lie 14° apart; point 10, at
// 90°, is the lowest, 6.5 px under the centre.
std::array<Vec2, 21> power_arc(Vec2 centre) noexcept {
    std::array<Vec2, 21> points{};
    constexpr double from = -50.0;
    constexpr double sweep = 280.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double a = (from + sweep * static_cast<double>(i) / 20.0) * std::numbers::pi / 180.0;
        points[i] = {centre.x + static_cast<float>(5.5 * std::cos(a)),
                     centre.y + 1.0f + static_cast<float>(5.5 * std::sin(a))};
    }
    return points;
}

void multiband_band_tabs(Ui& ui, ParamAccess& params, std::span<const float> meters, MultibandView& view,
                         std::size_t bands) {
    const Rect row = Rect::from_min_size(ImGui::GetCursorScreenPos(), {ui.available_width(), multiband_tab_row_height});
    // The tabs are placed by hand, so the row's size is reported to ImGui here; without it the
    // next widget would be laid out over them.
    ImGui::ItemSize(ImVec2(row.width(), row.height()));
    Painter p = ui.painter();
    const float n = static_cast<float>(bands);
    // The gaps lie only between tabs: 4 bands in 824 px give (824 - 3 × 8) / 4 = 200 px each.
    const float w = (row.width() - tab_gap * (n - 1.0f)) / n;
    const float cy = row.min.y + 20.0f;
    for (std::size_t i = 0; i < bands; ++i) {
        const float x0 = row.min.x + static_cast<float>(i) * (w + tab_gap);
        const float x1 = x0 + w;
        const Rect tab{{x0, row.min.y}, {x1, row.max.y}};
        // Indexed by band, so `bands` must not exceed the number of colours.
        const Rgba c = multiband_band_colors[i];
        if (view.selected_band == i) {
            p.rect(tab, 8.0f, scale_opacity(c, 0.22f), {1.5f, c});
        } else {
            p.rect(tab, 8.0f, tab_fill, tab_stroke);
        }
        // Under its buttons, which take the pointer from it.
        const ImGuiID tab_id = access_widget_id(ui, "mb-tab " + std::to_string(i), params);
        ImGui::KeepAliveID(tab_id);
        if (ui.interact_under(tab, tab_id, Sense::Click).clicked) {
            // The tab's fill is already painted, so a new selection lights up from the next frame.
            view.selected_band = i;
        }
        p.circle_filled({x0 + 14.0f, cy}, 5.0f, c);
        p.text({x0 + 26.0f, cy}, left_center, tr(multiband_band_name(bands, i)), name_font, name_color);
        // A meter span too short for this band reads as 0 and shows "+0.0 dB".
        p.text({(x0 + x1) / 2.0f + 18.0f, cy}, center_center, signed_db_text(meter_reading(meters, gain_meter + i, 0.0f)),
               gain_font, gain_color);

        const Vec2 solo_at{x1 - 46.0f, cy};
        const Response solo = tab_button(ui, params, solo_at, i, 0, "Solo: hear this band alone");
        if (solo.clicked) {
            // Heard only: a live value, never stored and no undo step.
            if (view.soloed_band == i) {
                // A second click on the soloed band clears the solo. The view and the live value
                // change together, or the lit button would no longer match what is set.
                view.soloed_band.reset();
                params.set_live("solo", std::nullopt);
            } else {
                // One optional holds the solo, so choosing a band replaces the one soloed before.
                // The live value counts from 1: band 0 sends 1.
                view.soloed_band = i;
                params.set_live("solo", static_cast<float>(i + 1));
            }
        }
        const bool soloed = view.soloed_band == i;
        paint_button(p, solo.rect, solo_color, soloed);
        p.text(solo_at, center_center, "S", solo_font, soloed ? glyph_on : solo_color);

        // Parameter names count bands from 1, so band 0 uses "b1_bypass". The value is a bypass,
        // so below 0.5 means the band is on.
        const std::string bypass = "b" + std::to_string(i + 1) + "_bypass";
        const bool was_on = params.get(bypass) < 0.5f;
        const Vec2 on_at{x1 - 18.0f, cy};
        const Response on = tab_button(ui, params, on_at, i, 1, "Band on or bypassed");
        if (on.clicked) {
            params.edit_widget(bypass, was_on ? 1.0f : 0.0f, on, no_extra_menu());
            params.edit_done();
        }
        // Read again after the click, so the button shows what the parameter holds now and not the
        // value from before the edit.
        const bool now_on = params.get(bypass) < 0.5f;
        paint_button(p, on.rect, on_color, now_on);
        paint_power_symbol(p, on_at, now_on ? glyph_on : on_color);
    }
}

} // namespace orvella::editors
