/*
 * Lays out the graph rows of the dynamics editors and draws the gain bar and the gate's state
 * indicator. Each row gives the level history whatever width its fixed neighbours leave, then
 * places those neighbours beside it. The compressor row has a transfer curve or a VU meter in the
 * middle, depending on the character, and ends with the gain bar; the gate row has a transfer
 * curve and ends with the indicator. Small pure functions supply the widths, amounts and texts.
 * The only state changed directly through the arguments is the caller's VU needle.
 */
#include "effects/dynamics/dynamics_rows.hpp"

#include "effects/dynamics/transfer_graph.hpp"
#include "effects/kit/section_kit.hpp"

#include "controls/vu_meter.hpp"
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvella::editors {
namespace {

constexpr float row_gap = 8.0f;
constexpr float gain_bar_depth = 24.0f;  // dB filling the gain bar
constexpr FontId scale_font{proportional_family, 8.5f};
constexpr FontId reading_font{proportional_family, 10.0f};
// Premultiplied: the fixed green at 18 % and at 80 %.
constexpr Rgba green_glow{15, 35, 20, 46};
constexpr Rgba green_fill{69, 157, 88, 204};

/** A 'width × height' area at the cursor sensing hovering only, and a
    painter kept inside it (the clip pushed until the area's end). */
struct ClippedArea {
    explicit ClippedArea(Ui& ui, Vec2 size) : rect(ui.allocate(size, Sense::Hover).rect) {
        ImGui::PushClipRect(rect.min, rect.max, true);
    }
    // Keep the area as a named local for as long as drawing goes on: a temporary would end the
    // clip at once.
    ~ClippedArea() { ImGui::PopClipRect(); }
    // A copy would pop the clip a second time, so copying is ruled out.
    ClippedArea(const ClippedArea&) = delete;
    ClippedArea& operator=(const ClippedArea&) = delete;
    Rect rect;
};

} // namespace

// Lets editors read a span that is empty or too short: index 2 of a two-value span gives
// `missing`.
float meter_reading(std::span<const float> meters, std::size_t index, float missing) noexcept {
    return index < meters.size() ? meters[index] : missing;
}

// With 900 px available and 300 fixed this gives 900 - 300 - 16 = 584. In a narrow window the
// least width wins, and the row then runs wider than the space available.
float history_width(float available, float fixed) noexcept {
    return std::max(available - fixed - 2.0f * row_gap, least_history_width);
}

// Character 0 shows the square transfer graph, the others a wider VU meter: at height 210 that is
// 210 or 304.5 px.
float compressor_middle_width(std::size_t character, float height) noexcept {
    return character == 0 ? height : 1.45f * height;
}

std::uint8_t compressor_vu_face(std::size_t character) noexcept { return character == 3 ? 0 : 3; }

void compressor_graph_row(Ui& ui, ParamAccess& params, const DynamicsHistory& history, float& vu_needle,
                          const CompressorRow& row) {
    const float h = row.height;
    const float middle = compressor_middle_width(row.character, h);
    const float width = history_width(ui.available_width(), middle + gain_bar_width);
    level_history_graph(ui, params, history, {row.curve.threshold_db, false, 0.0f}, {width, h}, row.gain_reduction,
                        gain_bar_depth);
    same_line(row_gap);
    if (row.character != 0) {
        const VuStyle style{compressor_vu_face(row.character), std::string(tr("GAIN REDUCTION"))};
        vu_meter(ui, vu_needle, style, row.gain_reduction, middle, h);
    } else {
        // This branch is reached only for character 0, hence the fixed 0. The lambda below refers
        // to `curve`, so it can't be called once this block has ended.
        const CompressorTransfer curve{0, row.curve, row.range, row.makeup};
        transfer_graph(
            ui, params, [&](float in) { return compressor_transfer(curve, in); }, row.curve.threshold_db, row.input,
            h);
    }
    same_line(row_gap);
    gain_reduction_bar(ui, row.gain_reduction, h);
}

// Gain and range are zero or negative dB: -20 of a -40 range is 0.5 closed. Capping the range at
// -1 avoids dividing by zero and keeps the sign right; a positive gain clamps to 0, fully open.
float gate_closed_amount(float gain, float range) noexcept {
    return std::clamp(gain / std::min(range, -1.0f), 0.0f, 1.0f);
}

// Mode 2 lights up while it turns the signal down, the others while they let it through. At
// exactly 0.5 the light is off in every mode.
bool gate_light_lit(std::size_t mode, float closed_amount) noexcept {
    return mode == 2 ? closed_amount > 0.5f : closed_amount < 0.5f;
}

std::string whole_db_text(float db) {
    // Adding zero turns a rounded minus zero into plain zero.
    const float whole = std::round(db) + 0.0f;
    // Ample for ordinary levels; snprintf stops at the buffer's size, so a text too long for it is
    // cut.
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(whole));
    return text;
}

namespace {

void gate_state_indicator(Ui& ui, const GateRow& row) {
    const ClippedArea area(ui, {gate_indicator_width, row.height});
    const Rect r = area.rect;
    const float c = (r.min.x + r.max.x) / 2.0f;
    const float k = gate_closed_amount(row.gain, row.range);
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();

    const Vec2 light{c, r.min.y + 12.0f};
    if (gate_light_lit(row.mode, k)) {
        p.circle_filled(light, 11.0f, green_glow);
        p.circle_filled(light, 6.5f, signal_green);
    } else {
        p.circle_filled(light, 6.5f, scale_opacity(pal.text_weak, 0.4f));
    }

    const Rect bar{{c - 6.0f, r.min.y + 30.0f}, {c + 6.0f, r.max.y - 16.0f}};
    p.rect_filled(bar, 4.0f, graph_well(pal));
    // The fill rises from the bottom with the open share: k = 0.25 fills three quarters of the
    // bar, and a fully closed gate draws no fill.
    const float open = (1.0f - k) * bar.height();
    if (open > 0.0f) {
        p.rect_filled({{bar.min.x, bar.max.y - open}, bar.max}, 4.0f, green_fill);
    }
    p.text({c, r.max.y - 2.0f}, {Align::Center, Align::Max}, whole_db_text(row.gain), reading_font, pal.text_weak);
}

} // namespace

void gate_graph_row(Ui& ui, ParamAccess& params, const DynamicsHistory& history, const GateRow& row) {
    const float h = row.height;
    // The transfer graph is a square of side `h`, so `h` stands for its width here.
    const float width = history_width(ui.available_width(), h + gate_indicator_width);
    // The graph's depth follows the range but stays at 6 dB or more: a range of -40 gives 40, and
    // -3 gives 6.
    level_history_graph(ui, params, history, {row.threshold, true, row.close}, {width, h}, row.gain,
                        std::max(std::abs(row.range), 6.0f));
    same_line(row_gap);
    const GateTransfer curve{row.mode, row.threshold, row.close, row.range, row.ratio};
    transfer_graph(
        ui, params, [&](float in) { return gate_transfer(curve, in); }, row.threshold, row.input, h);
    same_line(row_gap);
    gate_state_indicator(ui, row);
}

void gain_reduction_bar(Ui& ui, float gain_db, float height) {
    const ClippedArea area(ui, {gain_bar_width, height});
    const Rect r = area.rect;
    const float h = r.height();
    const Palette pal = ui_palette(ui);
    Painter p = ui.painter();
    p.rect_filled({{r.min.x + 4.0f, r.min.y}, {r.min.x + 14.0f, r.max.y}}, 4.0f, graph_well(pal));
    // The bar hangs from the top: -6 dB fills 6/24, a quarter, and anything past -24 dB stays at
    // full height. A positive gain clamps to 0 and draws nothing.
    const float depth = h * std::clamp(gain_db / -gain_bar_depth, 0.0f, 1.0f);
    if (depth > 0.0f) {
        p.rect_filled({{r.min.x + 4.0f, r.min.y}, {r.min.x + 14.0f, r.min.y + depth}}, 4.0f, signal_red);
    }
    for (const int v : {0, 3, 6, 12, 18, 24}) {
        // Labels sit at the depth the fill reaches for that many dB. The 5 px margin moves 0 and
        // 24 inwards, since half their text would otherwise be clipped at the edges.
        const float y = std::clamp(r.min.y + h * static_cast<float>(v) / gain_bar_depth, r.min.y + 5.0f,
                                   r.max.y - 5.0f);
        p.text({r.max.x, y}, {Align::Max, Align::Center}, std::to_string(v), scale_font, pal.text_weak);
    }
}

} // namespace orvella::editors
