/*
 * Computes the static curves of the compressor and the gate, and draws whichever curve it is
 * handed together with the threshold line and the live input dot. One linear scale serves both
 * axes and also turns a sideways drag back into dB. A drag adds each frame's movement to the
 * threshold passed in, so the caller must supply the current value every frame.
 */
#include "effects/dynamics/transfer_graph.hpp"

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>

namespace orvella::editors {
namespace {

constexpr float floor_db = -60.0f;
constexpr float span_db = 60.0f;
// 120 steps of 0.5 dB make 60 dB; the extra point puts both ends on the curve.
constexpr std::size_t curve_points = 121;  // every 0.5 dB
constexpr FontId axis_font{proportional_family, 9.0f};

float clamp_level(float db) { return std::clamp(db, floor_db, 0.0f); }

} // namespace

float compressor_transfer(const CompressorTransfer& curve, float input_db) noexcept {
    return input_db + dsp::compressor_curve(curve.character, curve.settings, input_db, curve.range) + curve.makeup;
}

float gate_transfer(const GateTransfer& curve, float input_db) noexcept {
    // An input exactly at the threshold counts as above: the gate lets it through and the ducker
    // turns it down.
    const bool above = input_db >= curve.threshold;
    switch (curve.mode) {
    case 1:
        // Between the close threshold and the threshold the inner min gives 0 and nothing is lost.
        // With ratio 2, close -46 and range -20, an input of -50 loses 4 dB and gives -54. At -70
        // the loss would be 24 dB, but the max holds it to 20, the range being negative.
        return above ? input_db
                     : input_db + std::max((curve.ratio - 1.0f) * std::min(input_db - curve.close, 0.0f),
                                           curve.range);
    case 2:
        return above ? input_db + curve.range : input_db;
    // Mode 0 and any unlisted mode act as the gate.
    default:
        return above ? input_db : input_db + curve.range;
    }
}

void transfer_graph(Ui& ui, ParamAccess& params, const TransferCurve& transfer, float threshold, float input_db,
                    float side) {
    const Response r = allocate_as(ui, {side, side}, access_widget_id(ui, "transfer-graph", params), Sense::Drag);
    const Rect rect = r.rect;
    const float w = rect.width();
    const float h = rect.height();
    const auto x_of = [&](float v) { return rect.min.x + (v - floor_db) / span_db * w; };
    // Measured up from the bottom edge, because y grows downwards.
    const auto y_of = [&](float v) { return rect.max.y - (v - floor_db) / span_db * h; };

    const Palette pal = ui_palette(ui);
    // Clipped once for the whole graph rather than around each shape.
    ImGui::PushClipRect(rect.min, rect.max, true);
    Painter p = ui.painter();
    p.rect_filled(rect, 8.0f, graph_well(pal));

    const Stroke grid{1.0f, scale_opacity(pal.text_weak, 0.14f)};
    // Fifths of 60 dB, so the lines fall at -48, -36, -24 and -12 dB on both axes.
    for (const float f : {0.2f, 0.4f, 0.6f, 0.8f}) {
        const float x = rect.min.x + w * f;
        const float y = rect.max.y - h * f;
        p.line_segment({x, rect.min.y}, {x, rect.max.y}, grid);
        p.line_segment({rect.min.x, y}, {rect.max.x, y}, grid);
    }
    // The diagonal is where output equals input: the curve runs below it where the level is cut
    // and above it where it is raised.
    p.line_segment({rect.min.x, rect.max.y}, {rect.max.x, rect.min.y}, {1.0f, scale_opacity(pal.text_weak, 0.28f)});

    std::array<Vec2, curve_points> curve;
    for (std::size_t i = 0; i < curve_points; ++i) {
        const float in = floor_db + 0.5f * static_cast<float>(i);
        // Outputs beyond the scale are held at its edge, so a gate with a range of -80 runs along
        // the bottom instead of leaving the graph.
        curve[i] = {x_of(in), y_of(clamp_level(transfer(in)))};
    }
    p.path(curve, false, transparent, {2.2f, pal.accent});

    const float xt = x_of(threshold);
    p.line_segment({xt, rect.min.y}, {xt, rect.max.y}, {1.0f, scale_opacity(signal_amber, 0.6f)});

    if (input_db > floor_db) {
        // Inputs above 0 dB are held at the right edge before the curve is evaluated, which keeps
        // the dot on the drawn line.
        const float in = std::min(input_db, 0.0f);
        const Vec2 dot{x_of(in), y_of(clamp_level(transfer(in)))};
        p.circle_filled(dot, 7.0f, scale_opacity(signal_amber, 0.25f));
        p.circle_filled(dot, 4.5f, signal_amber);
    }

    p.text({rect.min.x + 8.0f, rect.min.y + 6.0f}, left_top, tr("OUT"), axis_font, pal.text_weak);
    p.text({rect.max.x - 8.0f, rect.max.y - 6.0f}, {Align::Max, Align::Max}, tr("IN"), axis_font, pal.text_weak);
    ImGui::PopClipRect();

    Response shown = r;
    attach_tooltip(shown, tr("Drag sideways to move the threshold"));
    if (r.hovered || r.dragged) {
        ui.set_cursor(CursorIcon::ResizeHorizontal);
    }
    const bool moved = r.dragged && r.drag_delta.x != 0.0f;
    // Called every frame, moved or not. On a graph 240 wide, a drag of 12 to the right adds 12 /
    // 240 × 60 = 3 dB.
    params.edit_widget("threshold", changed_value(moved, threshold + r.drag_delta.x / w * span_db), shown,
                       no_extra_menu());
}

} // namespace orvella::editors
