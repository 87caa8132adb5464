/*
 * Lays out the drive editor from top to bottom: the type buttons, the graph, then a panel with
 * three large knobs and two rows of four small ones. Controls read and write the parameters
 * directly through the access object, so nothing is copied back at the end. The only state kept
 * here between frames is the height of the tallest large cell, which centres the cells on the next
 * frame.
 */
#include "effects/drive/drive_graph.hpp"

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/paint/graph_painters.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {
namespace {

const std::vector<std::string> type_labels{"Overdrive", "Distortion", "Fuzz", "Tube",
                                           "Tape",      "Transformer", "Rectifier"};
const std::vector<std::string> type_descriptions{
    "Soft diode clipping, as in a Tube Screamer: a warm, mid-forward crunch",
    "Hard clipping: tight and aggressive",
    "Squared-off and sputtering, with long sustain",
    "A triode stage: asymmetric, rich in even harmonics, round",
    "Tape saturation: the highs saturate first, the peaks are rounded off",
    "An output transformer: the lows thicken and saturate first",
    "Rectified fuzz: an octave up, ring-like",
};

// The slot counts of each row add up to four and follow the order of slot_knobs: the first two
// knobs of row 0 sit under "Drive", the next two under "Focus".
const std::vector<std::vector<PanelSection>> panel_rows{{{"Drive", 2}, {"Focus", 2}}, {{"Tone", 4}}};

struct SlotKnob {
    std::string_view id;
    std::string_view caption;
    // When set, the accent of the current palette replaces `color`, which can then stay empty; the
    // palette is known only while drawing.
    bool accent;
    Rgba color;
};
const std::array<std::array<SlotKnob, 4>, 2> slot_knobs{{
    {{{"bias", "Bias", true, {}},
      {"low_cut", "Low cut", false, drive_red},
      {"focus", "Amount", false, drive_yellow},
      {"focus_freq", "Frequency", false, drive_yellow}}},
    {{{"tone", "Tone", false, drive_violet},
      {"bass", "Bass", false, drive_blue},
      {"mid", "Middle", false, drive_green},
      {"mid_freq", "Frequency", false, drive_green}}},
}};

void drive_output_knob(Ui& ui, ParamAccess& params, Rgba accent, bool auto_gain) {
    {
        // Covers the knob alone: the scope ends before the toggle, which must stay usable to turn
        // auto gain off again.
        DisabledScope off(ui, auto_gain);
        param_knob(ui, params, "level", tr("Output"), 72.0f, accent);
    }
    add_space(4.0f);
    toggle_param(ui, params, "auto_gain", tr("Auto gain"),
                 tr("Keeps the level where it came in, whatever the drive, so that you judge the color and not the "
                    "loudness"));
}

void drive_main_cell(Ui& ui, ParamAccess& params, std::size_t i, Rgba accent, bool auto_gain) {
    switch (i) {
    case 0:
        param_knob(ui, params, "drive", tr("Drive"), 72.0f, drive_orange);
        // Fills the place under the knob where the output cell has its toggle.
        add_space(28.0f);
        break;
    case 1: drive_output_knob(ui, params, accent, auto_gain); break;
    default:
        param_knob(ui, params, "mix", tr("Mix"), 72.0f, drive_amber);
        add_space(28.0f);
        break;
    }
}

void drive_slot_knob(Ui& ui, ParamAccess& params, const SlotKnob& k, Rgba accent) {
    param_knob(ui, params, k.id, tr(k.caption), 38.0f, k.accent ? accent : k.color);
}

// Draws `body` in a group starting at `origin` with 4 px between items and
// gives the height it used.
template <class Body>
float child_area(Vec2 origin, Body&& body) {
    ImGui::SetCursorScreenPos(origin);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 4.0f));
    ImGui::BeginGroup();
    body();
    ImGui::EndGroup();
    ImGui::PopStyleVar();
    // After EndGroup the last item is the whole group, so this is the height of everything `body`
    // drew.
    return ImGui::GetItemRectSize().y;
}

} // namespace

void show_drive_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, DriveView& view) {
    index_buttons(ui, params, "mode", type_labels, type_descriptions);
    add_space(8.0f);
    drive_graph(ui, params, meters, view);
    add_space(8.0f);

    const Rgba accent = ui_palette(ui).accent;
    const EditorPanelLayout layout = editor_panel_layout(ui, 3, panel_rows, 104.0f, 78.0f, 150.0f);
    // The cells below move the cursor about, so the place after the panel is kept here and
    // restored at the end for whatever is drawn next.
    const Vec2 after = ImGui::GetCursorScreenPos();
    const bool auto_gain = params.get("auto_gain") >= 0.5f;

    const ImGuiID key = access_widget_id(ui, "drive_cells", params);
    const float* remembered = ui.find_memory<float>(key);
    float tallest = 0.0f;
    for (std::size_t i = 0; i < layout.cards.size() && i < 3; ++i) {
        const Rect cell = layout.cards[i];
        // A height is known only once the cells have been drawn, so the first frame starts at the
        // top and later ones are centred: a cell of 150 px with 110 px remembered starts 20 px
        // down. Whole pixels keep the text sharp, and content taller than the cell gets no
        // negative offset.
        const float offset = remembered != nullptr ? std::floor(std::max(0.0f, (cell.height() - *remembered) / 2.0f)) : 0.0f;
        ImGui::PushID(static_cast<int>(i));
        tallest = std::max(tallest, child_area({cell.min.x, cell.min.y + offset},
                                               [&] { drive_main_cell(ui, params, i, accent, auto_gain); }));
        ImGui::PopID();
    }
    ui.store_memory(key, tallest);

    for (std::size_t row = 0; row < layout.rows.size() && row < slot_knobs.size(); ++row) {
        for (std::size_t slot = 0; slot < layout.rows[row].size() && slot < 4; ++slot) {
            // Gives 10 to 17, apart from the 0 to 2 of the large cells, so that no two knobs share
            // an ImGui id scope.
            ImGui::PushID(static_cast<int>(10 + row * 4 + slot));
            const Rect r = layout.rows[row][slot];
            child_area(r.min, [&] { drive_slot_knob(ui, params, slot_knobs[row][slot], accent); });
            ImGui::PopID();
        }
    }
    ImGui::SetCursorScreenPos(after);
}

} // namespace orvella::editors
