/*
 * Draws the compressor editor for one frame and holds the rules for its knobs and its shown
 * make-up. compressor_editor reads the meters, adds them to the caller's history, then draws the
 * character choice, the graph row and the knob sections. The chosen character steers both the
 * graph row and, through compressor_param_applies, the knobs.
 */
#include "effects/dynamics/dynamics_editors.hpp"

#include "effects/dynamics/dynamics_rows.hpp"
#include "effects/kit/section_cards.hpp"
#include "effects/kit/section_kit.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

// The position in this list is the character number used throughout, and its size bounds the
// choice, so order matters here and in the descriptions below.
const std::vector<std::string> character_labels{"Clean", "Bus", "Opto", "FET"};
const std::vector<std::string> character_descriptions{
    "Clean and modern: transparent, with a soft knee",
    "VCA bus compressor: glue for mixes and groups, auto release",
    "Optical leveler: smooth, program-dependent, great on vocals and bass",
    "Fast and punchy with color; the top ratio is the 'all buttons' mode",
};

const std::vector<KnobSection> compressor_sections{
    {"Dynamics", {"threshold", "ratio", "knee", "range"}, std::nullopt},
    {"Time",
     {"attack", "release", "hold", "lookahead"},
     SectionToggle{"auto", "Auto release", "Fast recovery after peaks, slow after sustained compression"}},
    {"Sidechain",
     {"sc_hpf", "link"},
     SectionToggle{"listen", "Listen", "Hear what the detector hears: the key through its high-pass"}},
    {"Output",
     {"makeup", "mix", "color"},
     SectionToggle{"auto_gain", "Auto gain", "Makeup from the threshold and ratio, so the level stays about the same"}},
};

} // namespace

// Ids not named here apply to every character. For character 2, "knee", "auto", "attack" and
// "release" give false and the rest true.
bool compressor_param_applies(std::size_t t, std::string_view id) noexcept {
    if (id == "knee") {
        return t == 0;
    }
    if (id == "auto") {
        return t < 2;
    }
    if (id == "color") {
        return t != 0;
    }
    if (id == "attack" || id == "release") {
        return t != 2;
    }
    return true;
}

float shown_makeup(float threshold, float ratio, float makeup, float auto_gain) noexcept {
    if (auto_gain < 0.5f) {
        return makeup;
    }
    // Threshold -20 dB, ratio 4 and makeup 2 give 2 + 0.5 × 20 × (1 - 1/4) = 9.5 dB. A threshold
    // above 0 adds nothing, and a ratio below 1 counts as 1, which keeps the division defined and
    // the added part from going negative.
    return makeup + 0.5f * std::max(0.0f, -threshold) * (1.0f - 1.0f / std::max(ratio, 1.0f));
}

void compressor_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, DynamicsHistory& history,
                       float& vu_needle) {
    // Read once before the cards are drawn, so the graph and the knobs agree on one character even
    // in a frame where a card is clicked.
    const std::size_t t = choice_index(params.get("type"), character_labels.size());
    const float gain_reduction = meter_reading(meters, 0, 0.0f);
    const float input = meter_reading(meters, 1, -120.0f);
    const float output = meter_reading(meters, 2, -120.0f);
    push_dynamics_history(history, {gain_reduction, input, output});

    segmented_choice(ui, params, "type", character_labels, character_descriptions);
    add_space(8.0f);

    CompressorRow row;
    row.character = t;
    row.curve = {params.get("threshold"), params.get("ratio"), params.get("knee")};
    row.gain_reduction = gain_reduction;
    row.range = params.get("range");
    row.makeup = shown_makeup(row.curve.threshold_db, row.curve.ratio, params.get("makeup"), params.get("auto_gain"));
    row.input = input;
    compressor_graph_row(ui, params, history, vu_needle, row);
    add_space(8.0f);

    section_rows(ui, params, compressor_sections, [t](std::string_view id) { return compressor_param_applies(t, id); });
}

} // namespace orvella::editors
