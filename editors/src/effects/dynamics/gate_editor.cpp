/*
 * Builds the gate editor from top to bottom once per frame: mode cards, graph row, knob sections.
 * The meter readings go into the caller's history before the row is drawn, so the graph already
 * includes the newest frame. The mode read at the start steers both the row and which knobs apply.
 */
#include "effects/dynamics/dynamics_editors.hpp"

#include "effects/dynamics/dynamics_rows.hpp"
#include "effects/kit/section_cards.hpp"
#include "effects/kit/section_kit.hpp"

#include <string>
#include <vector>

namespace orvella::editors {
namespace {

// The order is the mode's index: gate_param_applies counts on Expander being 1.
const std::vector<std::string> mode_labels{"Gate", "Expander", "Ducker"};
const std::vector<std::string> mode_descriptions{
    "Shuts the sound below the threshold, down to the range",
    "Lowers the sound below the threshold by the ratio: gentler than a gate",
    "Lowers the sound by the range while the key is above the threshold",
};

const std::vector<KnobSection> gate_sections{
    {"Detection", {"threshold", "hysteresis", "range", "ratio"}, std::nullopt},
    {"Time", {"attack", "hold", "release", "lookahead"}, std::nullopt},
    {"Sidechain",
     {"sc_hpf", "sc_lpf"},
     SectionToggle{"listen", "Listen", "Hear what the detector hears: the key through its filters"}},
};

} // namespace

// Ratio belongs to the expander; the other parameters apply in all three modes.
bool gate_param_applies(std::size_t mode, std::string_view id) noexcept { return id != "ratio" || mode == 1; }

void gate_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, DynamicsHistory& history) {
    const std::size_t mode = choice_index(params.get("mode"), mode_labels.size());
    const float gain = meter_reading(meters, 0, 0.0f);
    const float input = meter_reading(meters, 1, -120.0f);
    // The third value is the output level the gain implies.
    push_dynamics_history(history, {gain, input, gain + input});

    segmented_choice(ui, params, "mode", mode_labels, mode_descriptions);
    add_space(8.0f);

    GateRow row;
    row.mode = mode;
    row.threshold = params.get("threshold");
    // Hysteresis is a distance below the threshold: -40 dB with 6 dB of it closes at -46 dB.
    row.close = row.threshold - params.get("hysteresis");
    row.gain = gain;
    row.range = params.get("range");
    row.ratio = params.get("ratio");
    row.input = input;
    gate_graph_row(ui, params, history, row);
    add_space(8.0f);

    section_rows(ui, params, gate_sections, [mode](std::string_view id) { return gate_param_applies(mode, id); });
}

} // namespace orvella::editors
