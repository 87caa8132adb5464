/*
 * Builds the modulator's editor from top to bottom: mode tabs, the picture, then the knob groups
 * that suit the mode. All three work from the `mode` passed in, so a click on a tab writes the
 * parameter but the rest of the frame still shows the old mode. The new one appears once the
 * caller passes it.
 */
#include "effects/modulation/modulator_editor.hpp"

#include "effects/kit/section_kit.hpp"
#include "effects/modulation/modulator_display.hpp"

#include "orvella/editors/controls/param_sections.hpp"
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::editors {
namespace {

constexpr std::size_t mode_count = 5;
constexpr float tab_gap = 6.0f;
constexpr float knob_diameter = 46.0f;

// The accent at alpha 77 of 255 with the colour premultiplied: 240 × 77 / 255 is about 72.
constexpr Rgba tab_selected_fill{53, 40, 72, 77};
constexpr Rgba tab_hovered_fill = Rgba::rgb(34, 39, 50);
constexpr Rgba tab_fill = Rgba::rgb(25, 29, 38);
constexpr Stroke tab_selected_stroke{1.5f, modulator_accent};
constexpr Stroke tab_stroke{1.0f, Rgba::white_alpha(18)};
constexpr Rgba tab_label = Rgba::rgb(180, 180, 180);
constexpr FontId tab_font{semibold_family, 13.0f};

// Both texts are English source strings, translated when the tab is drawn.
struct ModeTab {
    std::string_view label;
    std::string_view hover;
};

// A tab's position is the value written to `mode`, so this order must match the mode constants of
// the display and the cases in `mode_groups`.
constexpr std::array<ModeTab, mode_count> mode_tabs{{
    {"Tremolo", "The level rises and falls"},
    {"Auto-pan", "The sound travels from side to side"},
    {"Cutter", "A pattern of steps opens and closes the sound: the trance gate"},
    {"Vibrato", "The pitch wavers"},
    {"Ring mod", "Multiplied by a tone: metallic, robotic"},
}};

using Item = std::pair<std::string_view, std::string_view>;  // parameter id, English caption
using Items = std::vector<Item>;

// Translates the title and captions and copies everything into owned strings, so the section does
// not depend on the views in `items`.
ParamSection group(std::string_view title, const Items& items) {
    ParamSection s{std::string(tr(title)), {}};
    for (const auto& [id, caption] : items) {
        s.cells.push_back({std::string(id), std::string(tr(caption))});
    }
    return s;
}

void mode_tab_strip(Ui& ui, ParamAccess& params, std::size_t mode) {
    const Rect strip = modulator_strip(ui, modulator_tab_height);
    Painter p = ui.painter();
    // Five tabs share the width left by four gaps: a strip 524 wide gives (524 - 24) / 5 = 100
    // each, starting at 0, 106, 212 and so on.
    const float w = (strip.width() - tab_gap * static_cast<float>(mode_count - 1)) / static_cast<float>(mode_count);
    for (std::size_t j = 0; j < mode_count; ++j) {
        const float x0 = strip.min.x + static_cast<float>(j) * (w + tab_gap);
        const Rect tab{{x0, strip.min.y}, {x0 + w, strip.max.y}};
        const ImGuiID id = access_widget_id(ui, "mod-tab " + std::to_string(j), params);
        // Keeps a press on this tab active from one frame to the next, as for the step cells.
        ImGui::KeepAliveID(id);
        Response r = ui.interact(tab, id, Sense::Click);
        attach_tooltip(r, tr(mode_tabs[j].hover));
        const bool selected = j == mode;
        p.rect(tab, 8.0f, selected ? tab_selected_fill : (r.hovered ? tab_hovered_fill : tab_fill),
               selected ? tab_selected_stroke : tab_stroke);
        p.text(tab.center(), center_center, tr(mode_tabs[j].label), tab_font, selected ? white : tab_label);
        // Every tab, every frame: the context menu of `mode` (MIDI learn)
        // is offered on each of them.
        const bool changed = r.clicked && !selected;
        params.edit_widget("mode", changed_value(changed, static_cast<float>(j)), r, no_extra_menu());
        if (changed) {
            params.edit_done();
        }
    }
}

// Chooses the parameters that matter in a mode; the first group shows a note or a rate depending
// on `sync`. Tremolo and Vibrato share the default case.
std::vector<ParamSection> mode_groups(std::size_t mode, bool sync) {
    const Item timing = sync ? Item{"note", "Note"} : Item{"rate", "Rate"};
    const ParamSection output = group("Output", {{"mix", "Mix"}, {"output", "Output"}});
    switch (mode) {
    case 1:
        // No stereo phase here, in line with the display, which draws no second curve for
        // Auto-pan.
        return {group("Rhythm", {{"sync", "Sync"}, timing}),
                group("Movement", {{"shape", "Shape"}, {"depth", "Depth"}, {"smooth", "Smooth"}}), output};
    case 2:
        return {group("Rhythm", {{"sync", "Sync"}, timing, {"steps", "Steps"}}),
                group("Gate", {{"gate", "Gate length"}, {"depth", "Depth"}, {"smooth", "Smooth"}}), output};
    case 4:
        // The carrier runs at its own frequency, so the rhythm controls and the timing item are
        // left out.
        return {group("Carrier", {{"freq", "Frequency"}, {"depth", "Depth"}}), output};
    default:
        return {group("Rhythm", {{"sync", "Sync"}, timing}),
                group("Movement", {{"shape", "Shape"}, {"depth", "Depth"}, {"smooth", "Smooth"}, {"phase", "Stereo phase"}}),
                output};
    }
}

} // namespace

void show_modulator_editor(Ui& ui, ParamAccess& params, std::size_t mode, std::span<const float> meters) {
    mode_tab_strip(ui, params, mode);
    add_space(10.0f);
    modulator_display(ui, params, mode, meters);
    add_space(10.0f);
    // Gives the groups an id scope of their own, apart from the ids used above.
    ImGui::PushID("mod-groups");
    // `sync` is read before the groups are drawn, so flipping it swaps the note and rate controls
    // on the next frame.
    param_sections(ui, params, mode_groups(mode, params.get("sync") >= 0.5f), knob_diameter, modulator_accent);
    ImGui::PopID();
}

} // namespace orvella::editors
