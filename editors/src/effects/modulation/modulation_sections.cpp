/*
 * Fills the cards with their knobs, switches and choice buttons. Most sections pass a list of
 * parameter ids to `knob_row`, which forwards it to the shared knob section. The comb section
 * places its controls by hand instead, because its delay knob needs a disabled state of its own.
 */
#include "effects/modulation/modulation_sections.hpp"

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>

#include <imgui.h>

#include <string>
#include <vector>

namespace orvella::editors {
namespace {

constexpr float knob_diameter = 44.0f;
constexpr float knob_gap = 4.0f;

void knob_row(Ui& ui, const CardBody& card, ParamAccess& params, std::vector<std::string_view> knobs,
              std::optional<SectionToggle> toggle = std::nullopt) {
    knob_section_body(ui, card, params, KnobSection{card.title, std::move(knobs), toggle}, param_applies);
}

} // namespace

void lfo_section(Ui& ui, const CardBody& card, ParamAccess& params, bool sync) {
    // The sync state swaps the first knob in place, so depth and stereo keep their positions.
    knob_row(ui, card, params, {sync ? "note" : "rate", "depth", "stereo"},
             SectionToggle{"sync", "Sync", "A note value at the project's tempo"});
}

void voices_section(Ui& ui, const CardBody& card, ParamAccess& params) {
    // The tooltips follow the order of the choices of `voices`; being static, the list is built on
    // the first call and reused in later frames.
    static const std::vector<std::string> tooltips{"One delay per side", "Two delays per side, apart in the cycle",
                                                   "Three delays per side, as in the string ensembles"};
    knob_row(ui, card, params, {"delay", "feedback", "tone"});
    choice_buttons(ui, params, "voices", tooltips);
}

void comb_section(Ui& ui, const CardBody& card, ParamAccess& params) {
    const bool through_zero = params.get("through_zero") >= 0.5f;
    // `knob_row` is not used here, so the title has to be drawn explicitly before the knobs.
    card_body_title(ui, card);
    manual_delay_knob(ui, through_zero, card.accent, params);
    same_line(knob_gap);
    ImGui::PushID("feedback");
    param_knob(ui, params, "feedback", knob_caption(params, "feedback"), knob_diameter, card.accent);
    ImGui::PopID();
    add_space(4.0f);
    stored_switch(ui, params, "through_zero", "Through zero",
                  "As with two tape machines: the sweep passes the dry sound and cancels it for a moment. "
                  "Delays the output by 5 ms.");
}

void sweep_section(Ui& ui, const CardBody& card, ParamAccess& params) {
    knob_row(ui, card, params, {"low", "high", "feedback"});
    choice_buttons(ui, params, "stages", {});
}

void output_mix_level_section(Ui& ui, const CardBody& card, ParamAccess& params) {
    knob_row(ui, card, params, {"mix", "output"});
}

void mix_section(Ui& ui, const CardBody& card, ParamAccess& params) { knob_row(ui, card, params, {"mix"}); }

void manual_delay_knob(Ui& ui, bool through_zero_on, Rgba colour, ParamAccess& params) {
    // The group turns everything the knob draws into one item, so the `same_line` in
    // `comb_section` places the feedback knob beside the whole of it. The disabled scope closes
    // before the group ends and does not reach the controls that follow.
    ImGui::BeginGroup();
    {
        const DisabledScope scope(ui, through_zero_on);
        ImGui::PushID("delay");
        param_knob(ui, params, "delay", knob_caption(params, "delay"), knob_diameter, colour);
        ImGui::PopID();
    }
    ImGui::EndGroup();
}

} // namespace orvella::editors
