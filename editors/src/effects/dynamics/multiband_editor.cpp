/*
 * Draws the multiband compressor's editor body: graph, band tabs, then one set of knob cards for
 * the selected band and one for the whole processor. The selected band is read from the view only
 * after the graph and the tabs have run, so a band picked in either shows its cards in the same
 * frame.
 */
#include "effects/dynamics/multiband_editor.hpp"

#include "effects/kit/section_kit.hpp"

#include "orvella/editors/controls/param_sections.hpp"
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace orvella::editors {
namespace {

constexpr float knob_diameter = 46.0f;

// Title and captions are translated here; the ids are kept as given because they name parameters.
ParamSection section(std::string_view title, std::initializer_list<std::pair<std::string, std::string_view>> cells) {
    ParamSection s{std::string(tr(title)), {}};
    for (const auto& [id, caption] : cells) {
        s.cells.push_back({id, std::string(tr(caption))});
    }
    return s;
}

} // namespace

void multiband_cards(Ui& ui, ParamAccess& params, std::size_t selected_band) {
    // Parameter ids count bands from 1: selected band 0 gives "b1" and so "b1_thresh".
    const std::string k = "b" + std::to_string(selected_band + 1);
    const std::vector<ParamSection> band{
        section("Compress above", {{k + "_thresh", "Threshold"}, {k + "_ratio", "Ratio"}}),
        section("Lift below", {{k + "_below", "Threshold"}, {k + "_up", "Ratio"}}),
        section("Response", {{k + "_attack", "Attack"}, {k + "_release", "Release"}}),
        section("Band", {{k + "_gain", "Gain"}}),
    };
    const std::vector<ParamSection> whole{
        section("Band split", {{"count", "Bands"}}),
        section("Whole", {{"time", "Time"}, {"mix", "Mix"}, {"output", "Output"}}),
    };
    // Each set of cards gets its own id scope, so widgets of the two calls cannot clash.
    ImGui::PushID("mb-band-cards");
    // Capped at 3, the last index of the four colours.
    param_sections(ui, params, band, knob_diameter, multiband_band_colors[std::min<std::size_t>(selected_band, 3)]);
    ImGui::PopID();
    add_space(8.0f);
    ImGui::PushID("mb-whole-cards");
    param_sections(ui, params, whole, knob_diameter, multiband_whole_color);
    ImGui::PopID();
}

void show_multiband_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, MultibandView& view,
                           std::size_t bands) {
    multiband_band_graph(ui, params, meters, view, bands);
    add_space(10.0f);
    multiband_band_tabs(ui, params, meters, view, bands);
    add_space(10.0f);
    multiband_cards(ui, params, view.selected_band);
}

} // namespace orvella::editors
