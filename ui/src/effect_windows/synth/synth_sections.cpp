// The header rows of Kesto-Synth's section cards, the arpeggiator card and
// the Modulation view's list of routings as tinted cards two to a row.
#include "effect_windows/synth/synth_cards.hpp"

#include "orvella/editors/controls/choices.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/effects/synth/synth_values.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/effect_windows/synth_controls.hpp"
#include "orvella/ui/effect_windows/synth_routings.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

constexpr float k_voice_gap = 18.0f;
constexpr float k_sub_octave_width = 96.0f;

/** The start of a header row: its heading, then the controls on its line. */
void header(editors::Ui& ui, std::string_view heading) {
    // SameLine acts on whatever item comes next, so a caller has to draw its first control right
    // after this; anything drawn in between would take the place beside the heading.
    section_heading(ui, heading);
    ImGui::SameLine();
}

/** A routing card: a frame in the source's tint, corner 6, its content 6
    points in from the sides and 3 from the top and bottom, holding the
    slot's row, which is one control high.  [ui] */
void routing_card(editors::Ui& ui, InsertParamHost& host, const ModSlot& slot, float width) {
    const float choices = routing_drop_down_width(width);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float height = ImGui::GetFrameHeight() + 6.0f;
    // The fill is painted before the row, as later drawing covers earlier; painted after it, the
    // tint would lie over the controls.
    ui.painter().rect_filled(editors::Rect::from_min_size({origin.x, origin.y}, {width, height}), 6.0f,
                             routing_card_fill(slot.source));
    ImGui::SetCursorScreenPos(ImVec2(origin.x + 6.0f, origin.y + 3.0f));
    ImGui::BeginGroup();
    ImGui::PushItemWidth(choices);
    mod_slot_row(ui, slot.source, host, slot.slot + 1, choices);
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + height));
}

} // namespace

// Draws a switch for an on/off parameter and, once clicked, writes the opposite of the state it
// showed. Label and hover text are translated here, so callers pass the plain English.
void synth_toggle(editors::Ui& ui, InsertParamHost& host, std::string_view id, std::string_view label,
                  std::string_view hover) {
    // The lookup comes first so that get is reached only for an id the host knows; an unknown one
    // shows as off. A value of 0.5 or more counts as on.
    const bool on = host.index_of(id) && host.get(id) >= 0.5f;
    editors::Response r = editors::led_toggle(ui, on, editors::tr(label));
    editors::attach_tooltip(r, editors::tr(hover));
    insert_param_knob(host, id, editors::changed_value(r.changed, on ? 0.0f : 1.0f), r);
}

void section_heading(editors::Ui& ui, std::string_view text) {
    small_text_job(ui, editors::tr(text), editors::theme_palette(ui.dark_mode()).text_weak);
}

void voice_mode_row(editors::Ui& ui, InsertParamHost& host) {
    header(ui, "Voice");
    editors::choice_buttons(ui, host, "mode",
                            {std::string(editors::tr("Chords: every note plays")),
                             std::string(editors::tr("One note at a time, each with its attack")),
                             std::string(editors::tr("One note at a time, a new note slides on without a new attack"))});
}

// Draws the first count knobs of the table, left to right: 2 gives Glide and Stereo, 0 gives
// nothing, and anything over 3 stops at the table's end.
void voice_knobs_row(editors::Ui& ui, std::size_t count, InsertParamHost& host, editors::SynthEditorState& state) {
    struct Knob {
        std::string_view id;
        std::string_view caption;
    };
    constexpr std::array<Knob, 3> knobs{Knob{"glide", "Glide"}, Knob{"spread", "Stereo"}, Knob{"drift", "Drift"}};
    for (std::size_t i = 0; i < std::min(count, knobs.size()); ++i) {
        if (i > 0)
            ImGui::SameLine(0.0f, k_voice_gap);
        synth_knob(ui, host, state, knobs[i].id, editors::tr(knobs[i].caption), 38.0f);
    }
}

void controller_row(editors::Ui& ui, InsertParamHost& host) {
    header(ui, "Controller");
    synth_toggle(ui, host, "mpe", "MPE",
                 "For MPE controllers (Roli Seaboard, LinnStrument, Osmose...), which send each note on its own MIDI "
                 "channel: bend, pressure and slide then shape every note on its own. Leave it off for an ordinary "
                 "keyboard.");
}

void sub_noise_header(editors::Ui& ui, InsertParamHost& host) {
    header(ui, "Sub and noise");
    ImGui::PushItemWidth(k_sub_octave_width);
    editors::choice_combo(ui, host, "sub_octave");
    ImGui::PopItemWidth();
}

void sync_header(editors::Ui& ui, InsertParamHost& host) {
    header(ui, "Osc 2 \xE2\x86\x92 Osc 1");
    synth_toggle(ui, host, "sync", "Sync",
                 "Oscillator 1 starts its cycle again with oscillator 2: tune oscillator 1 higher, or sweep its pitch, "
                 "for the tearing sync sound");
}

void arpeggiator_card(editors::Ui& ui, InsertParamHost& host, editors::SynthEditorState& state,
                      editors::Rgba knob_colour) {
    ImGui::BeginGroup();
    header(ui, "Arpeggiator");
    synth_toggle(ui, host, "arp", "On", "Plays the held keys one after the other, in time");
    ImGui::SameLine();
    synth_toggle(ui, host, "arp_hold", "Hold", "Keeps playing once the keys are up, until the next chord");
    ImGui::EndGroup();
    KnobRowInputs inputs;
    inputs.card_colour = knob_colour;
    knob_row(ui, host, state, KnobTable::Arpeggiator, inputs);
}

// Sources 1 to 6 have a colour of their own; 0 and anything from 7 up get the default one. Either
// is thinned to 12 % opacity.
editors::Rgba routing_card_fill(std::uint64_t source) noexcept {
    const editors::Rgba colour =
        source >= 1 && source <= 6 ? editors::mod_source_colour(static_cast<float>(source)) : editors::k_default_source_colour;
    return editors::at_opacity(colour, 0.12f);
}

// Halves what remains after 220: a card 400 wide gives 90, one 340 wide gives 60, and narrower
// ones stay at 60 instead of shrinking to nothing or below.
float routing_drop_down_width(float width) noexcept { return std::max((width - 220.0f) / 2.0f, 60.0f); }

void routing_list(editors::Ui& ui, InsertParamHost& host) {
    section_heading(ui, "LFOs, envelope and playing");
    std::vector<ModSlot> kept;
    // Copies are gathered before a card is drawn, so a routing edited or cleared in one card
    // doesn't shift the others during this frame. Sources above 6 are left out of this list.
    for (const ModSlot& s : active_slots(host))
        if (s.source <= 6)
            kept.push_back(s);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float column = (ui.available_width() - spacing) / 2.0f;
    for (std::size_t i = 0; i < kept.size(); i += 2) {
        const ImVec2 row = ImGui::GetCursorScreenPos();
        float bottom = row.y;
        // The second test ends an odd list: with three routings the last row draws one card and
        // leaves its right half empty.
        for (std::size_t c = 0; c < 2 && i + c < kept.size(); ++c) {
            ImGui::SetCursorScreenPos(ImVec2(row.x + static_cast<float>(c) * (column + spacing), row.y));
            // Cards repeat the same controls, so their place in the list keeps the toolkit's ids
            // apart.
            ImGui::PushID(static_cast<int>(i + c));
            ImGui::BeginGroup();
            routing_card(ui, host, kept[i + c], column);
            ImGui::EndGroup();
            ImGui::PopID();
            // The group just closed is the last item, so this reads the card's lower edge; the
            // taller card of the pair sets the row's.
            bottom = std::max(bottom, ImGui::GetItemRectMax().y);
        }
        // Placing the cards by hand moved the cursor about. An empty item laid over both columns
        // from the row's corner makes the toolkit count the row as one block, so the next starts
        // beneath it. With 408 available and a spacing of 8, two columns of 200 make it 408 wide.
        ImGui::SetCursorScreenPos(row);
        ImGui::Dummy(ImVec2(2.0f * column + spacing, bottom - row.y));
    }
}

} // namespace orvella::ui
