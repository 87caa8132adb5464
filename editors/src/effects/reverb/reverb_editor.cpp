/*
 * Builds the reverb editor anew each frame, from top to bottom: the choice buttons, the decay
 * graph and the knob panel. The panel's layout gives three side cards and two rows of cells, and
 * two constant tables say which parameter each cell of a row edits. Tables and layout meet only by
 * position, so they have to be changed together. The side cards are centred vertically by a height
 * remembered from the frame before.
 */
#include "effects/reverb/reverb_parts.hpp"

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/graph_painters.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

struct SectionKnob {
    std::string_view id;
    std::string_view label;
    std::optional<Rgba> colour;  // none: the accent
};

// The order follows the sections of the layout's first row, 3 + 2 + 2: size to diffusion stand
// under Reflections, the next two under Motion and the last two under Ducking. A moved entry lands
// under another heading, where a label such as "Amount" reads differently.
constexpr std::array<SectionKnob, 7> first_row{{
    {"size", "Size", std::nullopt},
    {"early", "Early / late", std::nullopt},
    {"diffusion", "Diffusion", std::nullopt},
    {"modulation", "Depth", std::nullopt},
    {"mod_rate", "Rate", std::nullopt},
    {"duck", "Amount", std::nullopt},
    {"duck_release", "Release", std::nullopt},
}};
// Split 5 + 1 + 1 into Tone, Stereo and Shimmer. Lows and Crossover share a colour because both
// shape the decay of the low end.
constexpr std::array<SectionKnob, 7> second_row{{
    {"low_cut", "Low cut", reverb_low_cut_colour},
    {"bass", "Lows", reverb_lows_colour},
    {"crossover", "Crossover", reverb_lows_colour},
    {"treble", "Highs", reverb_highs_colour},
    {"high_cut", "High cut", reverb_high_cut_colour},
    {"width", "Width", std::nullopt},
    {"shimmer", "Amount", Rgba::rgb(232, 200, 64)},
}};

void reverb_top_row(Ui& ui, ParamAccess& params) {
    ImGui::BeginGroup();
    index_buttons(ui, params, "type", {"Room", "Hall", "Space", "Plate", "Spring", "Shimmer"},
                  {"A room: close early reflections, a short and natural tail",
                   "A concert hall: wide, with a long and soft tail",
                   "A vast space: huge, with long reflections and a dark, endless tail",
                   "A studio plate: dense and bright from the start, no early reflections",
                   "A spring tank, as in guitar amps: twangy, with a metallic splash",
                   "A vast space whose tail rises an octave as it rings, for pads and ambient sounds"});
    same_line(14.0f);
    index_buttons(ui, params, "color", {"Clean", "80s", "Vintage"},
                  {"Today's reverb: full band, dense and smooth",
                   "The digital reverbs of the 1980s: a band up to 11 kHz, the grain of 12 bits, a lush chorus",
                   "The first digital reverbs and the plates of the 1970s: a dark band up to 7 kHz, grainy, with a "
                   "soft hiss"});
    same_line(0.0f);
    // Laid out from the right edge: the button's width is its text's.
    const std::string_view label = tr("Fit to the tempo");
    const float width = std::max(ui.fonts().text_size(label, {proportional_family, 11.5f}).x + 18.0f, 32.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // With 500 px left and a button of 120 px, it starts 380 px further on. When the rest of the
    // line is too narrow, the outer max keeps it from sliding back over the colour buttons.
    ImGui::SetCursorScreenPos({std::max(at.x, at.x + ui.available_width() - width), at.y});
    fit_to_tempo_button(ui, params);
    ImGui::EndGroup();
}

} // namespace

void show_reverb_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, ReverbEditorState& state) {
    // Read before the row is drawn, so a type or colour clicked in this frame reaches the graph
    // and the knobs in the next one.
    const std::size_t type = choice_index(params.get("type"), 6);
    const std::size_t colour = choice_index(params.get("color"), 3);
    reverb_top_row(ui, params);
    add_space(8.0f);
    reverb_decay_graph(ui, params, meters, state, type, colour);
    add_space(8.0f);

    const Rgba accent = ui_palette(ui).accent;
    const ImGuiID panel = access_widget_id(ui, "reverb-panel", params);
    const EditorPanelLayout layout = editor_panel_layout(
        ui, 3, {{{"Reflections", 3}, {"Motion", 2}, {"Ducking", 2}}, {{"Tone", 5}, {"Stereo", 1}, {"Shimmer", 1}}},
        104.0f, 78.0f, 150.0f);
    // Drawing the cells moves the cursor about; this position is put back at the end so that
    // whatever follows starts from there.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    const bool sync = params.get("predelay_sync") >= 0.5f;

    const float* last = ui.find_memory<float>(panel);
    const float tallest = last != nullptr ? *last : 0.0f;
    float measured = 0.0f;
    for (std::size_t i = 0; i < layout.cards.size(); ++i) {
        const Rect cell = layout.cards[i];
        // All cards use the height of the tallest content, not their own, so that their knobs line
        // up. A 150 px card with 110 px of content starts 20 px down; the first frame has no
        // height yet and starts at the top.
        const float down = last != nullptr ? std::max(0.0f, (cell.height() - tallest) / 2.0f) : 0.0f;
        measured = std::max(measured, in_cell("reverb-side-" + std::to_string(i), cell, down,
                                              [&] { reverb_side_cell(ui, i, params, sync, accent); }));
    }
    ui.store_memory(panel, measured);
    const std::array<const std::array<SectionKnob, 7>*, 2> rows{&first_row, &second_row};
    // Both loops stop at the shorter of layout and table, so neither is read past its end if their
    // counts differ.
    for (std::size_t row = 0; row < std::min(layout.rows.size(), rows.size()); ++row) {
        const std::vector<Rect>& cells = layout.rows[row];
        for (std::size_t k = 0; k < std::min(cells.size(), rows[row]->size()); ++k) {
            const SectionKnob& s = (*rows[row])[k];
            in_cell("reverb-knob-" + std::to_string(row) + "-" + std::to_string(k), cells[k], 0.0f,
                    [&] { reverb_knob_cell(ui, type, s.id, s.label, s.colour.value_or(accent), params); });
        }
    }
    ImGui::SetCursorScreenPos(after);
}

} // namespace orvella::editors
