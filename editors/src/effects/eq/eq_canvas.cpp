/*
 * Turns pointer input on the equaliser's curve into parameter writes: a drag moves a band, Ctrl
 * with a drag or the wheel changes its Q, a double click adds or removes one, and a right click
 * opens the band menu. `eq_canvas_gestures` works from the values and handles of the current
 * frame. What must outlast a frame, the band being dragged and the band of the open menu, is kept
 * in the `Ui` memory under ids tied to the canvas.
 */
#include "effects/eq/eq_canvas.hpp"
#include "effects/eq/eq_selectors.hpp"

#include <orvella/editors/effects/eq/eq_editor.hpp>

#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <cstdio>

namespace orvella::editors {
namespace {

constexpr float hover_reach = 18.0f;
constexpr float wheel_up = 1.06f;
// The inverse of `wheel_up`, so one step up and one down bring Q back to where it was, apart from
// rounding.
constexpr float wheel_down = 0.9433963f;  // 1 / 1.06
constexpr float q_doubling_px = 80.0f;

bool in_use(std::span<const float> values, std::size_t band) noexcept {
    // The range test comes first, so that an index past the last slot is never decoded.
    return band < dsp::k_eq_bands && dsp::eq_band(values, band).has_value();
}

std::string printed(const char* format, double v) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), format, v);
    return shown_decimals(text.data());
}

// The band of the open context menu is kept beside the drag under an id of
// its own, derived from the canvas's.
ImGuiID menu_band_key(ImGuiID canvas) noexcept { return ImHashStr("eq-band-menu", 0, canvas); }

// Runs on each frame of a drag, including the one with the release, and decodes the band afresh
// from the frame's values.
void drag_band(Ui& ui, const Response& canvas, ParamAccess& params, const EqCanvasFrame& f, std::size_t band) {
    const std::optional<dsp::EqBand> b = dsp::eq_band(f.values, band);
    if (!b) {
        // Removed or undone mid-drag: nothing more is written to it.
        return;
    }
    const FrameInput& in = ui.input();
    const bool ctrl = in.modifiers.command || in.modifiers.ctrl;
    // Ctrl turns the drag into a change of Q, so frequency and gain are then given no value.
    const bool plain = canvas.dragged && in.pointer.has_value() && !ctrl;
    const auto id = [&](std::string_view field) { return dsp::eq_band_param_id(band, field); };
    // Called even when there is nothing to write, so the canvas's response, the end of the drag
    // included, still reaches the parameter.
    params.set(id("freq"), plain ? std::optional<float>(f.axes.freq_at(in.pointer->x)) : std::nullopt, canvas);
    if (eq_takes_gain(b->kind)) {
        params.set(id("gain"), plain ? std::optional<float>(f.axes.db_at(in.pointer->y)) : std::nullopt, canvas);
    }
    std::optional<float> q;
    if (ctrl && canvas.dragged && canvas.drag_delta.y != 0.0f) {
        // Screen y grows downwards, hence the minus: moving up 80 doubles Q, moving down 80 halves
        // it, and moving up 40 multiplies it by about 1.41.
        q = params.get(id("q")) * std::exp2(canvas.drag_delta.y / -q_doubling_px);
    }
    params.set(id("q"), q, canvas);
}

} // namespace

std::optional<std::size_t> eq_hovered_band(const EqUsedBands& used, std::span<const Vec2> handles,
                                           std::optional<Vec2> pointer) noexcept {
    if (!pointer) {
        return std::nullopt;
    }
    std::optional<std::size_t> best;
    // Starting at the reach makes it the first distance to beat: a handle 18 or more away is not
    // taken, and of two at the same distance the earlier one wins.
    float best_distance = hover_reach;
    // `handles[k]` belongs to `used[k]`, and the loop stops at the shorter of the two. The result
    // is the band number, not `k`.
    for (std::size_t k = 0; k < used.size() && k < handles.size(); ++k) {
        const float d = std::hypot(handles[k].x - pointer->x, handles[k].y - pointer->y);
        if (d < best_distance) {
            best_distance = d;
            best = used[k].first;
        }
    }
    return best;
}

std::string eq_band_tooltip(const ParamAccess& params, std::size_t band, const dsp::EqBand& b) {
    std::string text = std::string(tr("Band")) + " " + std::to_string(band + 1) + ": " +
                       std::string(tr(eq_type_name(b.kind))) + ", ";
    // The parameter's own spec decides how the frequency is written. If it is not found, a default
    // spec with the unit Hz takes its place, so the tooltip still has a frequency.
    if (const dsp::ParamSpec* spec = find_param(params, dsp::eq_band_param_id(band, "freq"))) {
        text += format_param_value(*spec, b.freq_hz);
    } else {
        dsp::ParamSpec hz;
        hz.unit = "Hz";
        text += format_param_value(hz, b.freq_hz);
    }
    if (eq_takes_gain(b.kind)) {
        text += ", " + printed("%+.1f", static_cast<double>(b.gain_db)) + " dB";
    }
    text += ", Q " + printed("%.2f", static_cast<double>(b.q));
    text += "\n";
    text += tr("Drag to move, Ctrl+drag or wheel for Q, double-click to remove, right-click for more");
    return text;
}

void eq_canvas_gestures(Ui& ui, Response& canvas, ParamAccess& params, EqEditorState& state,
                        const EqCanvasFrame& f) {
    const FrameInput& in = ui.input();
    const bool ctrl = in.modifiers.command || in.modifiers.ctrl;
    const ImGuiID drag_key = canvas.id;

    if (canvas.drag_started) {
        // The press position, not where the pointer went since: a quick
        // drag must take the band it began on.
        const ImVec2 press = ImGui::GetIO().MouseClickedPos[0];
        std::optional<std::size_t> band = eq_hovered_band(f.used, f.handles, Vec2{press.x, press.y});
        if (!band) {
            band = f.hovered;
        }
        if (band) {
            state.selected = *band;
            // Kept by band number until the release, so the drag stays with its band when the
            // pointer crosses another handle.
            ui.store_memory(drag_key, *band);
        }
    }
    const std::size_t* dragged = ui.find_memory<std::size_t>(drag_key);
    // Copied out, because the entry is removed on release while `dragging` is still tested below.
    const std::optional<std::size_t> dragging = dragged != nullptr ? std::optional(*dragged) : std::nullopt;
    if (dragging) {
        drag_band(ui, canvas, params, f, *dragging);
        if (canvas.drag_stopped) {
            ui.remove_memory(drag_key);
        }
    }

    if (dragging || f.hovered) {
        ui.set_cursor(ctrl ? CursorIcon::ResizeVertical : CursorIcon::Grab);
    }

    // The hovered band is checked against the frame's values before its Q is read and written or
    // it becomes the selection.
    if (f.hovered && in_use(f.values, *f.hovered)) {
        const std::size_t band = *f.hovered;
        if (in.scroll_delta.y != 0.0f) {
            const std::string q_id = dsp::eq_band_param_id(band, "q");
            const float q = params.get(q_id) * (in.scroll_delta.y > 0.0f ? wheel_up : wheel_down);
            params.set(q_id, q, canvas);
            // A wheel step has no release to end it, so the edit is closed at once.
            params.edit_done();
            ui.consume_scroll();
        }
        if (canvas.clicked) {
            state.selected = band;
        }
    }

    if (canvas.double_clicked && in.pointer) {
        if (f.hovered) {
            remove_eq_band(params, state, *f.hovered);
        } else {
            add_eq_band(params, state, f.axes.freq_at(in.pointer->x), f.axes.db_at(in.pointer->y));
        }
    }

    const ImGuiID menu = ImHashStr("eq-canvas-menu", 0, canvas.id);
    const ImGuiID menu_key = menu_band_key(canvas.id);
    if (canvas.secondary_clicked) {
        if (f.hovered) {
            state.selected = *f.hovered;
            ui.store_memory(menu_key, *f.hovered);
        } else {
            // Forgets the band of an earlier menu, so that a right click on empty canvas brings up
            // the hint and not that band.
            ui.remove_memory(menu_key);
        }
        ImGui::OpenPopupEx(menu);
    }
    bool shown = false;
    if (ImGui::IsPopupOpen(menu, ImGuiPopupFlags_None)) {
        // `EndPopup` may be called only after a `BeginPopupEx` that returned true, hence its place
        // inside the branch.
        if (ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                          ImGuiWindowFlags_NoSavedSettings)) {
            shown = true;
            const std::size_t* band = ui.find_memory<std::size_t>(menu_key);
            eq_band_menu(ui, band != nullptr ? std::optional(*band) : std::nullopt, f.values, params, state);
            ImGui::EndPopup();
        }
    }
    // On a frame that draws no menu its band is forgotten, so a later one cannot pick up an old
    // band.
    if (!shown) {
        ui.remove_memory(menu_key);
    }
}

} // namespace orvella::editors
