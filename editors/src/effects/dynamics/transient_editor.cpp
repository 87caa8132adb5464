/*
 * Draws the transient editor: an envelope graph beside a gain panel, with the knob sections below.
 * Each call first pushes one entry of gain, input level and output level into the history the
 * caller passes in, then draws that history, so the newest reading is already in the picture. The
 * gain panel reads the meters directly and uses no history.
 */
#include "effects/dynamics/dynamics_editors.hpp"

#include "effects/dynamics/envelope_band.hpp"
#include "effects/kit/section_cards.hpp"
#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace orvella::editors {
namespace {

constexpr float row_height = 220.0f;
constexpr float panel_width = 182.0f;
constexpr float least_graph_width = 300.0f;
constexpr float gain_span_db = 12.0f;  // the gain line reaches the band's edge
constexpr FontId legend_font{proportional_family, 9.5f};
constexpr FontId scale_font{proportional_family, 8.5f};
constexpr FontId row_font{proportional_family, 11.0f};
constexpr FontId reading_font{semibold_family, 14.0f};
constexpr FontId out_font{proportional_family, 10.5f};
// Premultiplied: the fixed amber at 70 %.
constexpr Rgba scale_amber{162, 140, 45, 179};

const std::vector<KnobSection> transient_sections{
    {"Shape", {"attack", "sustain", "speed", "sensitivity"}, std::nullopt},
    {"Detection", {"sc_hpf"}, std::nullopt},
    {"Output", {"mix", "output", "clip"}, std::nullopt},
};

// Computed as int and capped before narrowing: 30 gives 90, while 100 gives 255 instead of
// wrapping round to 44. Alpha is tripled too, so an opaque colour stays opaque.
Rgba tripled(Rgba c) {
    const auto up = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::min(3 * static_cast<int>(v), 255)); };
    return {up(c.r), up(c.g), up(c.b), up(c.a)};
}

/** A painter kept inside `rect` until the end of the scope. */
struct Clip {
    explicit Clip(Rect rect) { ImGui::PushClipRect(rect.min, rect.max, true); }
    ~Clip() { ImGui::PopClipRect(); }
    // A copy would pop the clip rectangle a second time, so copying is ruled out.
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;
};

void envelope_graph(Ui& ui, const DynamicsHistory& history, const Palette& pal) {
    const float width = transient_graph_width(ui.available_width());
    const Rect r = ui.allocate({width, row_height}, Sense::Hover).rect;
    const Clip clip(r);
    Painter p = ui.painter();
    p.rect_filled(r, 8.0f, graph_well(pal));

    const float yc = (r.min.y + r.max.y) / 2.0f;
    // Half the height less a margin of 10: a row of 220 leaves 100 above and below the centre
    // line.
    const float hh = r.height() / 2.0f - 10.0f;
    const float step = r.width() / static_cast<float>(dynamics_history_length);
    // The entries end at the right edge. A half-full history starts in the middle, a full one at
    // the left edge.
    const float x0 = r.max.x - step * static_cast<float>(history.size());
    // The input band goes down first, so the output band and then the gain line lie over it.
    p.mesh(paint_envelope_band(envelope_points(history, x0, step, hh, EnvelopeLevel::input),
                               scale_opacity(pal.text_weak, 0.3f), yc));
    p.mesh(paint_envelope_band(envelope_points(history, x0, step, hh, EnvelopeLevel::output),
                               scale_opacity(pal.accent, 0.45f), yc));
    p.line_segment({r.min.x, yc}, {r.max.x, yc}, {1.0f, scale_opacity(pal.text_weak, 0.25f)});

    // A line needs at least two points.
    if (history.size() >= 2) {
        std::vector<Vec2> gain;
        gain.reserve(history.size());
        float x = x0;
        for (const std::array<float, 3>& entry : history) {
            // Element 0 is the gain, as pushed by show_transient_editor. With 100 above the centre
            // line, +6 dB is drawn 50 up; anything past 12 dB either way stays at the band's edge.
            gain.push_back({x, yc - std::clamp(entry[0] / gain_span_db, -1.0f, 1.0f) * hh});
            x += step;
        }
        p.path(gain, false, transparent, {1.8f, signal_amber});
    }

    const std::array<std::pair<std::string_view, Rgba>, 3> legend{
        {{"Input", pal.text_weak}, {"Output", pal.accent}, {"Gain", signal_amber}}};
    float x = r.min.x + 10.0f;
    for (const auto& [text, colour] : legend) {
        p.rect_filled({{x, r.max.y - 14.0f}, {x + 8.0f, r.max.y - 11.0f}}, 1.0f, colour);
        const Rect box = p.text({x + 12.0f, r.max.y - 19.0f}, left_top, tr(text), legend_font, pal.text_weak);
        // The swatch and its gap take 12 before the text and 14 separates the entries, so a longer
        // translation pushes the next one along.
        x += 26.0f + box.width();
    }
    // The scale marks are numbers, the same in every language.
    p.text({r.max.x - 6.0f, yc - hh + 2.0f}, {Align::Max, Align::Min}, "+12", scale_font, scale_amber);
    p.text({r.max.x - 6.0f, yc + hh - 2.0f}, {Align::Max, Align::Max}, "-12", scale_font, scale_amber);
}

void gain_panel(Ui& ui, std::span<const float> meters, const Palette& pal) {
    const Rect r = ui.allocate({panel_width, row_height}, Sense::Hover).rect;
    Painter p = ui.painter();
    p.rect_filled(r, 8.0f, graph_well(pal));
    const std::array<std::pair<std::string_view, Rgba>, 2> rows{{{"Attack", pal.accent}, {"Sustain", signal_amber}}};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto& [text, colour] = rows[k];
        // The row's index is also its meter's index, so the order of rows must follow the meters:
        // attack 0, sustain 1.
        const float reading = meter_reading(meters, k, 0.0f);
        const float y = r.min.y + 46.0f + 74.0f * static_cast<float>(k);
        p.text({r.min.x + 12.0f, y - 24.0f}, left_top, tr(text), row_font, pal.text_weak);
        p.text({r.max.x - 12.0f, y - 26.0f}, {Align::Max, Align::Min}, signed_db_text(reading), reading_font, colour);
        p.rect_filled({{r.min.x + 12.0f, y}, {r.min.x + 170.0f, y + 12.0f}}, 4.0f, pal.surface);
        const float xc = r.min.x + 91.0f;
        // The track runs from 12 to 170, which puts its centre at 91 and leaves 79 on each side. A
        // reading of +3 dB reaches a quarter of that, 19.75 right of the centre.
        const float end = xc + std::clamp(reading / gain_span_db, -1.0f, 1.0f) * 79.0f;
        if (end != xc) {
            // A negative reading ends left of the centre, so the corners are put in order first.
            p.rect_filled({{std::min(xc, end), y}, {std::max(xc, end), y + 12.0f}}, 4.0f, colour);
        }
        p.line_segment({xc, y - 2.0f}, {xc, y + 14.0f}, {1.0f, tripled(pal.surface)});
    }
    char out[48];
    // -99 is both the value without a reading and the lowest one shown, so -120 prints as -99.0.
    // The leading space parts the number from the translated word put before it.
    std::snprintf(out, sizeof out, " %.1f dBFS", static_cast<double>(std::max(meter_reading(meters, 4, -99.0f), -99.0f)));
    p.text({(r.min.x + r.max.x) / 2.0f, r.max.y - 12.0f}, {Align::Center, Align::Max}, std::string(tr("Out")) + shown_decimals(out),
           out_font, pal.text_weak);
}

} // namespace

float transient_graph_width(float available) noexcept {
    // The 8 is the gap show_transient_editor leaves between graph and panel, and the two must stay
    // equal. With 600 available the graph gets 410; with 400 it would get 210 and is held at 300,
    // so the row is then wider than the space.
    return std::max(available - (panel_width + 8.0f), least_graph_width);
}

// For -0.04 the rounding gives negative zero, and adding 0.0 turns that into positive zero, so the
// text is "+0.0 dB" and not "-0.0 dB".
std::string signed_db_text(float db) {
    // Rounded first, so that whatever shows as zero shows as plus zero.
    const float shown = std::round(db * 10.0f) / 10.0f + 0.0f;
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f dB", static_cast<double>(shown));
    return shown_decimals(text);
}

void show_transient_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, DynamicsHistory& history) {
    // The order matters: envelope_graph takes element 0 as the gain. Without readings the gain is
    // 0 and both levels are -120.
    push_dynamics_history(history,
                          {meter_reading(meters, 2, 0.0f), meter_reading(meters, 3, -120.0f),
                           meter_reading(meters, 4, -120.0f)});
    const Palette pal = ui_palette(ui);
    envelope_graph(ui, history, pal);
    same_line(8.0f);
    gain_panel(ui, meters, pal);
    // The graphs advance with every frame, input or not.
    ui.request_repaint();
    add_space(8.0f);
    section_rows(ui, params, transient_sections, [](std::string_view) { return true; });
}

} // namespace orvella::editors
