/*
 * Lays out the kit's parameters as two rows of titled knob groups with a hint below. The groups
 * are rebuilt from ids and labels on each call, then handed to the shared section control together
 * with the host that owns the values.
 */
#include "effect_windows/drums/kit_effects_tab.hpp"

#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "orvella/editors/controls/param_sections.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "effect_windows/drums/tab_spacing.hpp"

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui::drums {

namespace {

constexpr float k_knob_diameter = 52.0f;
constexpr float k_row_gap = 8.0f;
constexpr float k_note_gap = 4.0f;

// Only the label is translated; the id is the key the knob is bound by and must stay the same in
// every language.
editors::ParamCell cell(std::string_view id, std::string_view label) {
    return { std::string(id), std::string(editors::tr(label)) };
}

editors::ParamSection section(std::string_view title, std::vector<editors::ParamCell> cells) {
    return { std::string(editors::tr(title)), std::move(cells) };
}

/** Moves the cursor so that the next item starts `gap` below the last. */

} // namespace

// Lists are built afresh each frame, so texts and accent follow the translation and palette in
// force at that moment.
void kit_effects_tab(editors::Ui& ui, InsertParamHost& host) {
    const editors::Rgba accent = editors::ui_palette(ui).accent;
    const std::vector<editors::ParamSection> first{
        section("Dynamics", { cell("accent", "Accent"), cell("comp", "Compression") }),
        section("Color", { cell("drive", "Drive"), cell("crush", "Crush"), cell("analog", "Analog") }),
        section("EQ", { cell("low", "Bass"), cell("high", "Treble") }),
    };
    // Two knobs here share the label "Return"; their ids, "delay" and "room", tell them apart.
    const std::vector<editors::ParamSection> second{
        section("Delay", { cell("delay_note", "Time"), cell("delay_feedback", "Feedback"), cell("delay", "Return") }),
        section("Reverb", { cell("room_size", "Size"), cell("room", "Return") }),
        section("Output", { cell("volume", "Volume") }),
    };
    // Scopes the ids of the items below to this tab; the matching PopID must run on every way out.
    ImGui::PushID("drum-kit-effects");
    editors::param_sections(ui, host, first, k_knob_diameter, accent);
    space(k_row_gap);
    editors::param_sections(ui, host, second, k_knob_diameter, accent);
    space(k_note_gap);
    editors::label(ui, editors::tr("Each pad sends to the delay and the reverb: set how much in its Sends"),
                   ui.style().font(editors::TextStyle::Body), editors::ui_palette(ui).text);
    ImGui::PopID();
}

} // namespace orvella::ui::drums
