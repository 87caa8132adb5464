/*
 * Draws the strip along the bottom of an effect window and passes its edits to the host. The strip
 * is laid out from the right: the Match area, the Output gain box and its caption, each placed
 * from the left edge of the one before, and then the input and output meters in whatever width
 * remains. Levels and the match correction are read from the host once per frame, while the on/off
 * state of Match belongs to the caller and is changed here by reference.
 */
#include "orvella/editors/effect_frame/effect_bottom_panel.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvella::editors {

namespace {

// Bounds both the Output box and the gain that Keep hands over, so the two ways of setting it
// share one range.
constexpr float k_gain_limit = 24.0f;
const Rgba k_green = Rgba::rgb(86, 196, 110);
const Rgba k_yellow = Rgba::rgb(232, 200, 64);
const Rgba k_red = Rgba::rgb(232, 72, 72);
constexpr Anchor k_centre{ Align::Center, Align::Center };
constexpr Anchor k_left{ Align::Min, Align::Center };

FontId mono(float size) { return { monospace_family, size }; }

// Ground shared by the meter bars, the Output box and, tinted with the accent, the Match pill.
Rgba track_colour(const Palette& p) { return p.dark ? mixed_toward_black(p.well, 0.25f) : Rgba::rgb(255, 255, 255); }

float text_width(const Ui& ui, std::string_view text, FontId font) { return ui.fonts().text_size(text, font).x; }

std::string one_decimal(float db, bool sign) {
    // Rounding first: -0.04 shows as 0.0, never as -0.0.
    float shown = std::round(db * 10.0f) / 10.0f;
    // Negative zero compares equal to zero, so this assignment replaces it with the positive one
    // and printf writes no minus. With `sign` set, zero therefore reads "+0.0 dB".
    if (shown == 0.0f)
        shown = 0.0f;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, sign ? "%+.1f dB" : "%.1f dB", static_cast<double>(shown));
    return shown_decimals(buffer);
}

const char* k_match_tip = "Listening aid: while on, the output is brought to the input's loudness, so that bypassing "
                          "compares the effect at equal level. Not saved, not exported; it turns off when this window "
                          "closes";

// The Match area right-aligned at `right`; returns its left edge.
float match_area(Ui& ui, EffectWindowHost& host, bool& match, const Palette& palette, float r, float right, float cy,
                 float correction) {
    const std::string_view match_label = tr("Match");
    const float wm = text_width(ui, match_label, semibold_font(12.0f));
    // While off, the area is one plain button. A click changes `match` only after the button is
    // painted, so the pill first appears on the next frame, and the edge returned fits what was
    // drawn now.
    if (!match) {
        const Rect rect{ { right - (wm + 20.0f), cy - 14.0f }, { right, cy + 14.0f } };
        Response response = ui.interact(rect, ui.make_id("match"), Sense::Click);
        paint_button_frame(ui, rect, response, ButtonLook::plain(), r);
        ui.painter().text(rect.center(), k_centre, match_label, semibold_font(12.0f), palette.text);
        attach_tooltip(response, tr(k_match_tip));
        if (response.clicked)
            match = true;
        return rect.min.x;
    }
    const std::string_view keep_label = tr("Keep");
    const std::string shown = match_correction_text(correction);
    const float wk = text_width(ui, keep_label, semibold_font(11.5f));
    const float wd = text_width(ui, shown, mono(11.0f));
    // The pill is measured from the right: Keep, then the correction, then the label. The three
    // share their edges, so the whole width follows the texts, and the Output box to its left
    // shifts when the correction gains a digit.
    const Rect keep{ { right - (wk + 20.0f), cy - 14.0f }, { right, cy + 14.0f } };
    const Rect value{ { keep.min.x - (wd + 16.0f), keep.min.y }, { keep.min.x, keep.max.y } };
    const Rect label{ { value.min.x - (wm + 20.0f), keep.min.y }, { value.min.x, keep.max.y } };
    const Rect pill{ label.min, keep.max };
    Painter painter = ui.painter();
    painter.rect_filled(pill, r, mix(track_colour(palette), palette.accent, 0.15f));

    Response off = ui.interact(label, ui.make_id("match-on"), Sense::Click);
    const Rgba label_ink =
        palette.dark ? mix(palette.accent, Rgba::rgb(255, 255, 255), 0.7f) : mix(palette.accent, Rgba::rgb(0, 0, 0), 0.35f);
    painter.text(label.center(), k_centre, match_label, semibold_font(12.0f), label_ink);
    attach_tooltip(off, tr(k_match_tip));
    painter.text(value.center(), k_centre, shown, mono(11.0f), palette.accent);

    // Below 0.05 dB the correction shows as 0.0 and there is nothing worth keeping: 0.04 disables
    // the button, 0.06 shows as 0.1 and enables it.
    const bool keepable = std::fabs(correction) >= 0.05f;
    Response kept = ui.interact(keep, ui.make_id("keep"), keepable ? Sense::Click : Sense::Hover, keepable);
    {
        // The fade for a disabled Keep goes on a painter of its own, since the pill's outline is
        // still to be drawn through the other one.
        Painter zone = ui.painter();
        if (!keepable)
            zone.multiply_opacity(0.5f);
        const Rgba fill = kept.hovered && keepable ? mix(palette.accent, Rgba::rgb(255, 255, 255), 0.1f) : palette.accent;
        // Only the right corners are rounded; the left side meets the correction's section in a
        // straight edge.
        zone.rect(keep, r, static_cast<Corners>(static_cast<std::uint8_t>(Corners::top_right) |
                                               static_cast<std::uint8_t>(Corners::bottom_right)),
                  fill, {});
        const Rgba a = palette.accent;
        // Picks ink by the accent's brightness on a 0 to 255 scale. An accent of (255, 200, 0)
        // gives about 197 and takes dark text; (40, 100, 220) gives about 96 and takes white.
        const float luminance = 0.2126f * a.r + 0.7152f * a.g + 0.0722f * a.b;
        zone.text(keep.center(), k_centre, keep_label, semibold_font(11.5f),
                  luminance > 150.0f ? Rgba::rgb(20, 20, 20) : Rgba::rgb(255, 255, 255));
    }
    // Drawn after the Keep fill, which would otherwise cover the outline on the right.
    painter.rect_stroke(pill, r, { 1.0f, palette.accent });
    attach_tooltip(kept, tr("Put this correction into Output, to keep it in the mix"));
    if (off.clicked)
        match = false;
    if (keepable && kept.clicked) {
        // The correction is added to the present gain and the sum is limited: 20 dB plus 6 dB is
        // kept as 24 dB. Match is switched off along with it, because the gain now carries the
        // correction.
        host.keep_matched_gain(std::clamp(host.output_gain() + correction, -k_gain_limit, k_gain_limit));
        match = false;
    }
    return pill.min.x;
}

// Works on a copy of the host's gain, taken anew each frame, and reports back only when the box
// has changed it. The style and colour pushes must be matched by the pops below: three variables,
// two colours, and the font only if it was found.
void output_field(Ui& ui, EffectWindowHost& host, const Palette& palette, float r, Rect rect) {
    float value = host.output_gain();
    const std::string format = output_gain_text(value);
    ImGui::SetCursorScreenPos(ImVec2(rect.min.x, rect.min.y));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, r);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    // The toolkit makes a box as tall as its font plus twice this padding, so the padding is what
    // fills out the rectangle; it is held at zero when the font is taller.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(ImGui::GetStyle().FramePadding.x, std::max(0.0f, (rect.height() - ImGui::GetFontSize()) / 2.0f)));
    const Rgba track = track_colour(palette);
    const Rgba border = palette.dark ? palette.well : mix(palette.well, Rgba::rgb(255, 255, 255), 0.3f);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImGui::ColorConvertU32ToFloat4(IM_COL32(track.r, track.g, track.b, 255)));
    ImGui::PushStyleColor(ImGuiCol_Border, ImGui::ColorConvertU32ToFloat4(IM_COL32(border.r, border.g, border.b, 255)));
    ImFont* font = ui.fonts().find(mono(12.0f));
    if (font != nullptr)
        ImGui::PushFont(font);
    ImGui::SetNextItemWidth(rect.width());
    // The shown text is formatted here, so that a minus shows only below zero.
    const bool changed = editors::decimal_drag("##output", &value, 0.1f, -k_gain_limit, k_gain_limit, format.c_str(),
                                          ImGuiSliderFlags_AlwaysClamp);
    if (font != nullptr)
        ImGui::PopFont();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", std::string(tr("Gain after the effect, kept in the mix and the export. Double-click to type")).c_str());
    // A box that reports a change but ends on the same value, as when dragging against the limit,
    // sends nothing.
    if (changed && value != host.output_gain())
        host.set_output_gain(value);
    // Comes once when the box is let go, after the last gain was set, and even if nothing changed.
    if (ImGui::IsItemDeactivated())
        host.edit_done();
}

// Maps -48..0 dB linearly onto the bar and paints up to three zones, each ending at the level or
// at its own limit. The yellow zone starts at -12 dB, (48 - 12) / 48 = 0.75 of the width, and the
// red one at -3 dB, 45 / 48 = 0.9375. At -6 dB green is full and yellow reaches 0.875. Changing a
// threshold means changing its fraction too.
void meter_bar(Painter& painter, Rgba track, float x0, float x1, float top, float bottom, float v) {
    painter.rect_filled({ { x0, top }, { x1, bottom } }, 2.0f, track);
    const float w = x1 - x0;
    const auto p = [](float db) { return std::clamp((db + 48.0f) / 48.0f, 0.0f, 1.0f); };
    if (v > -48.0f)
        painter.rect_filled({ { x0, top }, { x0 + w * p(std::min(v, -12.0f)), bottom } }, 2.0f, k_green);
    if (v > -12.0f)
        painter.rect_filled({ { x0 + 0.75f * w, top }, { x0 + w * p(std::min(v, -3.0f)), bottom } }, 0.0f, k_yellow);
    if (v > -3.0f)
        painter.rect_filled({ { x0 + 0.9375f * w, top }, { x0 + w * p(std::min(v, 0.0f)), bottom } }, 0.0f, k_red);
}

std::string loudness_text(float lufs) {
    if (lufs <= -70.0f)
        return "   - LUFS";
    char buffer[32];
    // Padded to five characters, so that in the monospace font "-9.5" and "-14.2" end at the same
    // place.
    std::snprintf(buffer, sizeof buffer, "%5.1f LUFS", static_cast<double>(lufs));
    return shown_decimals(buffer);
}

void meters(Ui& ui, const Palette& palette, const InsertLevels& levels, float left, float right, float cy) {
    const std::string_view in = tr("IN");
    const std::string_view out = tr("OUT");
    // Both blocks use the wider of the two translated labels, so their bars come out equally long.
    const float label_w = std::max({ 24.0f, text_width(ui, in, semibold_font(9.5f)), text_width(ui, out, semibold_font(9.5f)) });
    const float free_width = right - left;
    const MeterFit fit = fit_meters(free_width, label_w);
    if (fit.bar <= 0.0f)
        return;
    // These widths must agree with fit_meters(): its 96 is the gap of 8 plus the 88 reserved here
    // for the loudness text.
    const float block = label_w + 8.0f + fit.bar + (fit.with_text ? 88.0f : 0.0f);
    // Centres the two blocks and the gap of 20 between them; bars stop growing at 120, so a wide
    // window leaves space on both sides.
    float x = left + (free_width - (2.0f * block + 20.0f)) / 2.0f;
    Painter painter = ui.painter();
    const Rgba track = track_colour(palette);
    const struct {
        std::string_view label;
        float l, r, lufs;
    } blocks[] = { { in, levels.input_peak_left, levels.input_peak_right, levels.input_loudness },
                   { out, levels.output_peak_left, levels.output_peak_right, levels.output_loudness } };
    for (const auto& b : blocks) {
        painter.text({ x, cy }, k_left, b.label, semibold_font(9.5f), palette.text_weak);
        const float x0 = x + label_w + 8.0f;
        const float x1 = x0 + fit.bar;
        meter_bar(painter, track, x0, x1, cy - 6.0f, cy - 1.0f, b.l);
        meter_bar(painter, track, x0, x1, cy + 1.0f, cy + 6.0f, b.r);
        if (fit.with_text)
            painter.text({ x1 + 8.0f, cy }, k_left, loudness_text(b.lufs), mono(11.0f), palette.text);
        x += block + 20.0f;
    }
}

} // namespace

std::string match_correction_text(float db) { return one_decimal(db, true); }

std::string output_gain_text(float db) { return one_decimal(db, false); }

// Chooses the bar length for one of two equal blocks, preferring to keep the loudness text. With a
// label of 24, a free width of 400 leaves half = 166 and gives bars of 70 with text. At 300, half
// = 116 would leave only 20 beside the text, so it is dropped and the bars get 108. Under 144 not
// even 30 fits, and the empty result, which negative widths reach too, makes meters() draw
// nothing.
MeterFit fit_meters(float free_width, float label_width) {
    const float half = (free_width - 20.0f) / 2.0f - label_width;
    const float with_text = std::min(half - 96.0f, 120.0f);
    if (with_text >= 50.0f)
        return { with_text, true };
    const float bare = std::min(half - 8.0f, 120.0f);
    if (bare < 30.0f)
        return {};
    return { bare, false };
}

void effect_bottom_content(Ui& ui, EffectWindowHost& host, bool& match, bool takes_sidechain, Rect panel) {
    const Palette palette = ui_palette(ui);
    const float r = static_cast<float>(palette.corner_radius) + 2.0f;
    {
        Painter painter = ui.painter();
        paint_panel(painter, palette, panel);
    }
    const InsertLevels levels = host.meter_levels(match);
    const float cy = (panel.min.y + panel.max.y + 1.0f) / 2.0f;
    const float right = panel.max.x - 14.0f;
    float free_left = panel.min.x + 14.0f;
    // The x that comes back is taken as the button's right end, from which the meters' space
    // begins.
    if (takes_sidechain)
        free_left = host.sidechain_button(ui, panel.min.x + 14.0f, cy).x + 14.0f;
    // Must come before the rest: its left edge depends on whether Match is on, and the box,
    // caption and meters are all placed from it.
    const float m = match_area(ui, host, match, palette, r, right, cy, levels.match_db);
    const Rect field{ { m - 74.0f, cy - 14.0f }, { m - 8.0f, cy + 14.0f } };
    output_field(ui, host, palette, r, field);
    const std::string_view output = tr("Output");
    const float o = field.min.x - 8.0f - text_width(ui, output, semibold_font(9.5f));
    ui.painter().text({ o, cy }, k_left, output, semibold_font(9.5f), palette.text_weak);
    meters(ui, palette, levels, free_left, o - 14.0f, cy);
}

// Opens a child window of the full available width without padding or scrolling and returns its
// screen rectangle, or nothing when the toolkit reports it as not visible. In both cases
// end_fixed_panel() has to follow, since the child and the two style variables stay open until
// then.
std::optional<Rect> begin_fixed_panel(const std::string& id, float height) {
    const ImVec2 room = ImGui::GetContentRegionAvail();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    if (!ImGui::BeginChild(id.c_str(), ImVec2(room.x, height), false,
                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
        return std::nullopt;
    const ImVec2 origin = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    return Rect{ { origin.x, origin.y }, { origin.x + size.x, origin.y + size.y } };
}

void end_fixed_panel() {
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
}

void effect_bottom_panel(Ui& ui, EffectWindowHost& host, bool& match, bool takes_sidechain) {
    // The insert's id is part of the name, so panels of different effects keep separate child
    // windows.
    if (const std::optional<Rect> panel =
            begin_fixed_panel("effect-bottom" + std::to_string(host.insert_id()), effect_bottom_panel_height))
        effect_bottom_content(ui, host, match, takes_sidechain, *panel);
    end_fixed_panel();
}

} // namespace orvella::editors
