/*
 * Runs one frame of the EQ editor: analyzer bar, curve canvas, band row and band panel, from top
 * to bottom. The parameters are read once into `values`, and the used bands, handles and hovered
 * band derive from that reading, so the canvas's curves and gestures work from the same picture.
 * What a gesture writes therefore reaches the curves on the next frame.
 */
#include <orvella/editors/effects/eq/eq_editor.hpp>

#include "effects/eq/eq_canvas.hpp"
#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/effects/eq/eq_band_panel.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>

namespace orvella::editors {
namespace {

// Index of the first of the 16 dynamic gains, right after the 128 output bins that
// paint_eq_spectra draws.
constexpr std::size_t dynamic_first = 128;

} // namespace

void show_eq_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, EqEditorState& state) {
    const Palette pal = ui_palette(ui);
    const std::uint32_t rate = params.sample_rate();
    // A rate of 0 becomes 1.0, so the response functions are never handed a zero rate.
    const double rate_hz = rate == 0 ? 1.0 : static_cast<double>(rate);

    eq_analyzer_bar(ui, pal.text_weak, state.db_range, state.analyzer, state.hold);
    add_space(4.0f);

    const ImGuiID canvas_id = access_widget_id(ui, "eq-drag", params);
    const Vec2 size{std::max(ui.available_width(), eq_canvas_min_width), eq_canvas_height};
    Response canvas = allocate_as(ui, size, canvas_id, Sense::ClickAndDrag);
    const Rect rect = canvas.rect;
    Painter p = ui.painter().with_clip_rect(rect);
    const EqAxes axes{rect, eq_display_range(state.db_range).range_db};
    paint_eq_backdrop(p, axes, pal, state.db_range);
    paint_eq_spectra(p, rect, pal, meters, state.analyzer, state.hold);

    const std::vector<float> values = eq_param_values(params);
    std::array<float, dsp::k_eq_bands> dynamic{};
    for (std::size_t i = 0; i < dynamic.size(); ++i) {
        // A meter list that is too short leaves the remaining gains at 0 dB, which draws those
        // bands without dynamic movement.
        dynamic[i] = meters.size() > dynamic_first + i ? meters[dynamic_first + i] : 0.0f;
    }
    const EqUsedBands used = eq_used_bands(values);
    // Must come before `frame` is built, which takes its own copy of the selected index.
    fix_eq_selection(state, used);
    const std::vector<Vec2> handles = eq_handle_positions(axes, used, values, rate_hz);
    const std::optional<Vec2> pointer = ui.input().pointer;
    const EqCanvasFrame frame{axes,     pal,    values, used, dynamic, handles, state.selected,
                              eq_hovered_band(used, handles, pointer), rate_hz};
    paint_eq_curves(p, frame);
    if (pointer && rect.contains(*pointer)) {
        paint_eq_readout(p, axes, pal, *pointer);
    }

    eq_canvas_gestures(ui, canvas, params, state, frame);
    // `hovered` is a band index, not a position in `used`, hence the search; an empty optional
    // equals no index and ends at the general hint.
    const auto hovered = std::find_if(used.begin(), used.end(),
                                      [&](const auto& u) { return frame.hovered == u.first; });
    attach_tooltip(canvas, hovered != used.end()
                               ? eq_band_tooltip(params, hovered->first, hovered->second)
                               : std::string(tr("Double-click to add a band, drag a band to move it")));

    add_space(6.0f);
    eq_band_row(ui, used, state.selected, state.solo, pal.text);
    add_space(6.0f);
    eq_band_panel(ui, used, state, params, dynamic, pal.text_weak, pal.accent);
}

} // namespace orvella::editors
