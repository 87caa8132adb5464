/*
 * Lays out one frame of the delay's editor from top to bottom: the model buttons, the echo graph,
 * then a panel of three cards over a row of small knobs. The model index is read once and passed
 * to both the graph and the knob cells, so they agree within a frame. The height of the tallest
 * card column is kept in the ui's memory to centre the columns in the next frame.
 */
#include "effects/delay/delay_parts.hpp"

#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/paint/graph_painters.hpp>
#include <orvella/editors/text/translation.hpp>

#include "effects/kit/section_kit.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

struct SlotKnob {
    std::string_view id;
    std::string_view caption;
    std::optional<Rgba> colour;  // none: the accent
};

// In the order of the panel's groups below: two for Tone, two for Character, one each for Stereo
// and Ducking. Moving an entry puts its knob under another heading.
constexpr std::array<SlotKnob, 6> slot_knobs{{
    {"low_cut", "Low cut", delay_low_cut_colour},
    {"high_cut", "High cut", delay_high_cut_colour},
    {"wow", "Wow & flutter", std::nullopt},
    {"drive", "Drive", std::nullopt},
    {"offset", "Right offset", delay_right_colour},
    {"duck", "Amount", std::nullopt},
}};

} // namespace

void show_delay_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, DelayView& view) {
    // Read before the model row, so that a click there shows from the next frame.
    const std::size_t model = choice_index(params.get("model"), 3);
    index_buttons(ui, params, "model", {"Digital", "Tape", "Analog"},
                  {"Clean repeats; a new time crossfades in without a pitch sweep",
                   "Wobbling, saturated repeats that darken; a new time glides like a varispeed",
                   "Bucket-brigade: darker the longer the time, drifting and warm"});
    add_space(8.0f);
    delay_echo_graph(ui, params, meters, view, model);
    add_space(8.0f);

    const ImGuiID panel = access_widget_id(ui, "delay-panel", params);
    const EditorPanelLayout layout = editor_panel_layout(
        ui, 3, {{{"Tone", 2}, {"Character", 2}, {"Stereo", 1}, {"Ducking", 1}}}, 128.0f, 96.0f, 150.0f);
    const ImVec2 after = ImGui::GetCursorScreenPos();
    const Rgba accent = ui_palette(ui).accent;
    const bool sync = params.get("sync") >= 0.5f;

    // A column's height is known after it is drawn, so the last frame's tallest sets the shift: a
    // 120 px card and a tallest of 100 px start 10 px down. The first frame has no memory and
    // starts at the top.
    const float* last = ui.find_memory<float>(panel);
    const float tallest = last != nullptr ? *last : 0.0f;
    float measured = 0.0f;
    for (std::size_t i = 0; i < layout.cards.size(); ++i) {
        const Rect cell = layout.cards[i];
        const float down = last != nullptr ? std::max(0.0f, (cell.height() - tallest) / 2.0f) : 0.0f;
        measured = std::max(measured, in_cell("delay-side-" + std::to_string(i), cell, down, [&] {
            delay_main_column(ui, i, params, sync, accent, view.tap_times);
        }));
    }
    ui.store_memory(panel, measured);
    if (!layout.rows.empty()) {
        const std::vector<Rect>& cells = layout.rows[0];
        for (std::size_t k = 0; k < std::min(cells.size(), slot_knobs.size()); ++k) {
            const SlotKnob& s = slot_knobs[k];
            in_cell("delay-knob-" + std::to_string(k), cells[k], 0.0f, [&] {
                delay_knob_cell(ui, s.id, s.caption, s.colour.value_or(accent), params, model);
            });
        }
    }
    // Placing the cells may move the cursor; what follows the panel must start from where the
    // layout left it.
    ImGui::SetCursorScreenPos(after);
}

} // namespace orvella::editors
