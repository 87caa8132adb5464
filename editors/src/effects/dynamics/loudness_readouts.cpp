/*
 * Turns the limiter's meter values into six captioned readouts and lays them out as a wrapping row
 * of cells, with the loudness target controls after the last one. Texts and colours are worked out
 * first, without drawing; each cell is then measured, placed and painted. The row and the cell
 * both compute the cell's width, from the same fonts, margin and least width, and the two results
 * have to agree or the wrapping goes wrong.
 */
#include <orvella/editors/effects/dynamics/limiter_editors.hpp>

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/effects/dynamics/level_history.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvella::editors {
namespace {

constexpr FontId caption_font{proportional_family, 9.0f};
constexpr FontId value_font{monospace_family, 14.0f};
constexpr Vec2 cell_margin{8.0f, 5.0f};
// The floor for a cell's content, so a value that shrinks to a dash cannot narrow its cell below
// this.
constexpr float least_content_width = 84.0f;

std::string number_text(const char* format, float value, std::string_view unit) {
    char out[32];
    std::snprintf(out, sizeof out, format, static_cast<double>(value));
    return shown_decimals(out) + " " + std::string(unit);
}

// A level or loudness that is silence (or not a number) shows as a dash.
std::string level_text(float value, std::string_view unit) {
    // NaN needs its own test because it fails every comparison. The -120 that stands for an absent
    // level also falls under the limit and shows as a dash.
    return std::isnan(value) || value <= -100.0f ? "-" : number_text("%.1f", value, unit);
}

} // namespace

std::array<ReadoutText, 6> readout_texts(std::span<const float> meters, float ceiling, Rgba text, Rgba accent) {
    const float reduction = meter_reading(meters, 0, 0.0f);
    const float peak = level_max(meter_reading(meters, 4, -120.0f), meter_reading(meters, 5, -120.0f));
    const float input_short = meter_reading(meters, 6, -120.0f);
    const float short_term = meter_reading(meters, 7, -120.0f);
    const float integrated = meter_reading(meters, 8, -120.0f);
    const float true_peak = meter_reading(meters, 9, -120.0f);

    // Anything above -0.05, positive values included, becomes a plain zero: -0.03 would otherwise
    // print as "-0.0".
    const float shown_reduction = reduction > -0.05f ? 0.0f : reduction;
    std::string louder = "-";
    // Both loudnesses must be above -70, or the dash stays; NaN fails the test too. With -9.5
    // after and -14.0 before, the text is "+4.5 dB". A difference under 0.05 either way prints as
    // "+0.0".
    if (short_term > -70.0f && input_short > -70.0f) {
        const float difference = short_term - input_short;
        louder = number_text("%+.1f", std::fabs(difference) < 0.05f ? 0.0f : difference, "dB");
    }
    // The colours go by the unrounded values. With a ceiling of -1.0, a true peak of -0.96 keeps
    // the normal colour and -0.9 turns red.
    return {{
        {"GAIN REDUCTION", number_text("%.1f", shown_reduction, "dB"), reduction < -0.1f ? signal_red : text},
        {"OUTPUT PEAK", level_text(peak, "dB"), text},
        {"SHORT-TERM", level_text(short_term, "LUFS"), text},
        {"INTEGRATED", level_text(integrated, "LUFS"), text},
        {"TRUE PEAK", level_text(true_peak, "dBTP"), true_peak > ceiling + 0.05f ? signal_red : text},
        {"LOUDER BY", louder, accent},
    }};
}

void readout_cell(Ui& ui, std::string_view caption, std::string_view value, Rgba color) {
    const Palette pal = ui_palette(ui);
    const std::string_view shown = tr(caption);
    const ImVec2 caption_size = ui.fonts().text_size(shown, caption_font);
    const ImVec2 value_size = ui.fonts().text_size(value, value_font);
    const Vec2 content{std::max({least_content_width, caption_size.x, value_size.x}),
                       caption_size.y + 1.0f + value_size.y};
    const Response r =
        ui.allocate({content.x + cell_margin.x * 2.0f, content.y + cell_margin.y * 2.0f}, Sense::Hover);
    Painter p = ui.painter();
    if (pal.dark) {
        p.rect_filled(r.rect, 6.0f, pal.well);
    } else {
        p.rect(r.rect, 6.0f, pal.widget_fill, Stroke{1.0f, mix(pal.line, pal.widget_fill, 0.45f)});
    }
    const Vec2 at{r.rect.min.x + cell_margin.x, r.rect.min.y + cell_margin.y};
    p.text(at, left_top, shown, caption_font, pal.text_weak);
    p.text({at.x, at.y + caption_size.y + 1.0f}, left_top, value, value_font, color);
}

void loudness_readouts(Ui& ui, ParamAccess& params, std::span<const float> meters, float ceiling,
                       LoudnessLearning& learning, std::string_view gain_id) {
    const Palette pal = ui_palette(ui);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The row's edges are taken once, before the first cell, because the cursor moves with each
    // cell placed.
    const float left = ImGui::GetCursorPosX();
    const float right = left + ui.available_width();
    // A wrapping row: a cell that would pass the right edge starts a line.
    bool first = true;
    const auto place = [&](float width) {
        if (!first) {
            // SameLine puts the cursor where the cell would start, so the test sees its real
            // position. With a right edge of 408, a cell 100 wide at 316 would end at 416 and
            // wraps. The first cell is never tested, however narrow the space.
            ImGui::SameLine(0.0f, spacing);
            if (ImGui::GetCursorPosX() + width > right) {
                ImGui::NewLine();
                ImGui::SetCursorPosX(left);
            }
        }
        first = false;
    };
    for (const ReadoutText& cell : readout_texts(meters, ceiling, pal.text, pal.accent)) {
        const float width = std::max({least_content_width, ui.fonts().text_size(tr(cell.caption), caption_font).x,
                                      ui.fonts().text_size(cell.text, value_font).x}) +
                            cell_margin.x * 2.0f;
        place(width);
        readout_cell(ui, cell.caption, cell.text, cell.color);
    }
    // An empty item takes the next place in the row, counting as 10 wide in the wrap test, and the
    // target group follows 10 to its right.
    place(10.0f);
    ImGui::Dummy({0.0f, 0.0f});
    ImGui::SameLine(0.0f, 10.0f);
    // The group makes the label and the list below it share one left edge; without it the second
    // line would go back to the window's own.
    ImGui::BeginGroup();
    target_group(ui, params, learning, meter_reading(meters, 7, -120.0f), gain_id);
    ImGui::EndGroup();
}

} // namespace orvella::editors
