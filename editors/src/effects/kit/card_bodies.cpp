/*
 * Holds the card pieces that effect editors share: a stored on/off switch, a title, knob captions,
 * a body made from a list of knobs, and the listening card. The bodies are built from the smaller
 * pieces, so switches and captions follow the same rules on different cards. Stored settings pass
 * through edit_widget, while the loudness comparison lives in the caller's ListenView and reaches
 * the processor as a live value.
 */
#include "effects/kit/section_cards.hpp"
#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

namespace orvella::editors {
namespace {

constexpr FontId title_font{proportional_family, 11.5f};
constexpr float knob_diameter = 44.0f;
constexpr float knob_gap = 4.0f;

} // namespace

// Shows a parameter as on from 0.5 up and writes exactly 0 or 1. edit_widget is called on every
// frame, clicked or not; edit_done follows only a change, which makes each click its own undo
// step.
void stored_switch(Ui& ui, ParamAccess& params, std::string_view id, std::string_view label,
                   std::string_view tooltip) {
    const bool on = params.get(id) >= 0.5f;
    ImGui::PushID(id.data(), id.data() + id.size());
    Response r = led_toggle(ui, on, tr(label));
    ImGui::PopID();
    attach_tooltip(r, tr(tooltip));
    // led_toggle is given a constant and reports only that it changed, so the new state is the
    // opposite of the one drawn.
    const bool now_on = r.changed ? !on : on;
    params.edit_widget(id, changed_value(r.changed, now_on ? 1.0f : 0.0f), r, no_extra_menu());
    if (r.changed) {
        params.edit_done();
    }
}

void card_body_title(Ui& ui, const CardBody& card) {
    label(ui, card.title, title_font, card.title_color);
    add_space(2.0f);
}

// Two ids have fixed captions that override the descriptor's name. An id the descriptor lacks
// gives an empty caption, not an error, so a misspelt one shows up as a knob without text.
std::string_view knob_caption(const ParamAccess& params, std::string_view id) {
    if (id == "sc_hpf") {
        return tr("High pass");
    }
    if (id == "sc_lpf") {
        return tr("Low pass");
    }
    const dsp::ParamSpec* spec = find_param(params, id);
    return spec != nullptr ? tr(spec->name) : std::string_view{};
}

void knob_section_body(Ui& ui, const CardBody& card, ParamAccess& params, const KnobSection& section,
                       const ParamApplies& applies) {
    card_body_title(ui, card);
    bool first = true;
    for (const std::string_view id : section.knobs) {
        if (!first) {
            same_line(knob_gap);
        }
        first = false;
        const Rgba colour = id == "color" ? signal_amber : card.accent;
        // Lives until the end of this pass of the loop, so it disables this knob alone. It has to
        // be declared before the knob is drawn.
        const DisabledScope scope(ui, !applies(id));
        ImGui::PushID(id.data(), id.data() + id.size());
        param_knob(ui, params, id, knob_caption(params, id), knob_diameter, colour);
        ImGui::PopID();
    }
    if (section.toggle) {
        add_space(4.0f);
        // The section's toggle is optional and is copied nowhere: `t` refers into `section`, which
        // must outlive the call.
        const SectionToggle& t = *section.toggle;
        const DisabledScope scope(ui, !applies(t.id));
        stored_switch(ui, params, t.id, t.label, t.tooltip);
    }
}

void listen_card_body(Ui& ui, const CardBody& card, ParamAccess& params, ListenView& listen) {
    label(ui, card.title, title_font, card.title_color);
    // The first 2 is the gap card_body_title leaves under a title; the 4 sets the switches further
    // off.
    add_space(2.0f + 4.0f);
    stored_switch(ui, params, "unity", "Unity gain",
                  "Takes the gain back off the output, to judge the limiting at the level it came in rather "
                  "than louder");
    add_space(4.0f);
    stored_switch(ui, params, "audition", "Audition", "Plays only what the limiter takes away");
    add_space(4.0f);
    params.touch("compare");
    ImGui::PushID("compare");
    Response r = led_toggle(ui, listen.compare_on, tr("Before, same loudness"));
    ImGui::PopID();
    attach_tooltip(r, tr("Hear the input without the limiter, raised to its output's loudness: what the limiting "
                         "does, without the loudness speaking for it"));
    if (r.changed) {
        // Heard at once and never stored: no write, no undo step.
        listen.compare_on = !listen.compare_on;
        // The flag is flipped first, so this sends the new state. Switching off passes no value at
        // all rather than 0, which is different from holding the parameter at zero.
        params.set_live("compare", listen.compare_on ? std::optional<float>(1.0f) : std::nullopt);
    }
}

} // namespace orvella::editors
