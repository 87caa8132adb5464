/*
 * Lays out and draws the sound tab of one drum pad in immediate mode. pad_sound_tab clamps the
 * selected pad, reads its sample path once and passes both to the helpers, so the heading, the
 * overview and the file row agree within a frame. The left column takes the width that remains
 * beside the fixed knob column, and the cards follow below. Knobs are bound by parameter ids built
 * from the voice's id and a suffix; edits go through the host or, for sample files, through the
 * document.
 */
#include "effect_windows/drums/pad_sound_tab.hpp"

#include "dialogs/column_edge.hpp"
#include "effect_windows/effect_files.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/drum_voices.hpp"
#include "orvella/ui/effect_windows/drums/pad_overview.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "orvella/engine/engine.hpp"

#include "orvella/editors/controls/buttons.hpp"
#include "orvella/editors/controls/choices.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "effect_windows/drums/tab_spacing.hpp"

#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace orvella::ui::drums {

namespace {

using editors::Rect;
using editors::Rgba;

constexpr float k_knobs_width = 260.0f;
constexpr float k_header_gap = 12.0f;
constexpr float k_cards_gap = 10.0f;
constexpr float k_box_height = 84.0f;
constexpr float k_sound_knob = 46.0f;
constexpr float k_card_knob = 44.0f;
constexpr Rgba k_box_fill = Rgba::rgb(25, 29, 38);
constexpr Rgba k_error = Rgba::rgb(220, 70, 60);

// A voice id "x" and the suffix "tune" give "x_tune"; both halves must match the insert's
// parameter names exactly.
std::string param(std::string_view id, std::string_view suffix) { return std::string(id) + "_" + std::string(suffix); }

editors::ParamCell cell(std::string_view id, std::string_view suffix, std::string_view label) {
    return { param(id, suffix), std::string(editors::tr(label)) };
}

// A sampled pad shows its name alone, since the model is a choice of the synthesized voice.
void pad_model_row(editors::Ui& ui, InsertParamHost& host, const DrumVoice& voice, Rgba colour, bool sampled) {
    editors::label(ui, editors::tr(voice.name), { editors::proportional_family, 19.0f }, colour);
    if (sampled)
        return;
    editors::same_line(8.0f);
    // The order of these texts must follow the order of the model's choices, as they are passed as
    // a plain list.
    const std::vector<std::string> hovers{ std::string(editors::tr("Deep and long, the classic analog machine")),
                                           std::string(editors::tr("Punchy and bright, made for house and techno")),
                                           std::string(editors::tr("Modeled skins, wires and cymbals: closer to a real kit")) };
    editors::choice_buttons(ui, host, param(voice.id, "model"), hovers);
}

void overview_box(editors::Ui& ui, InsertParamHost& host, std::size_t pad, Rgba colour, float width,
                  const std::optional<std::string>& sample, std::span<const float> meters) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Claims the space in the layout before painting, because the painter calls below do not move
    // the cursor.
    ImGui::Dummy({ width, k_box_height });
    const Rect box = Rect::from_min_size({ at.x, at.y }, { width, k_box_height });
    editors::Painter painter = ui.painter();
    painter.rect_filled(box, 8.0f, k_box_fill);
    // A pad without a meter counts as silent, and the clamp keeps the opacity below within 0.7 to
    // 1: a level of 0.5 gives 0.85.
    const float level = pad < meters.size() ? std::clamp(meters[pad], 0.0f, 1.0f) : 0.0f;
    const PadEnvelope envelope = pad_envelope(host, pad, sample);
    const Rect inner{ { box.min.x + 10.0f, box.min.y + 8.0f }, { box.max.x - 10.0f, box.max.y - 8.0f } };
    // The envelope pointer is never null here; a sample that could not be read gives an empty list
    // and leaves the box blank.
    paint_wave_samples(painter, inner, *envelope, editors::scale_opacity(colour, 0.7f + 0.3f * level));
}

// Lines up what applies to the pad: the file's name or a hint, a load error, the loading controls
// and the remove button.
void pad_sample_row(editors::Ui& ui, InsertParamHost& host, const DrumVoice& voice,
                    const std::optional<std::string>& sample, FileDialogs* dialogs) {
    Document& document = host.document();
    const editors::Palette palette = editors::ui_palette(ui);
    bool first = true;
    // Called before each item, it puts a gap in front of all but the first, whichever items this
    // frame shows.
    const auto next = [&] {
        if (!first)
            editors::same_line(8.0f);
        first = false;
    };
    if (!sample) {
        next();
        editors::label(ui, editors::tr("Synthesized: load a sample to play it instead"),
                       ui.style().font(editors::TextStyle::Body), palette.text_weak);
    } else {
        next();
        const std::string name = std::filesystem::path(*sample).filename().string();
        editors::Response file = editors::label(ui, name, { editors::proportional_family, 11.0f }, palette.text);
        // The label has only the file name, so the stored path is given on hover.
        editors::attach_tooltip(file, *sample);
        // Without a running engine there is no load status to ask for, and the row simply leaves
        // the error out.
        const engine::Engine* engine = document.engine != nullptr ? document.engine->handle() : nullptr;
        if (engine != nullptr)
            if (const Result<std::string>* status = engine->file_slot_status(host.id(), voice.id);
                status != nullptr && !status->ok()) {
                next();
                editors::label(ui, status->error().message, ui.style().font(editors::TextStyle::Body), k_error);
            }
    }
    // Loading is offered only when the insert declares a file slot under this voice's id.
    const auto& slots = host.info().files;
    const auto slot = std::find_if(slots.begin(), slots.end(), [&](const dsp::FileSlot& s) { return s.id == voice.id; });
    if (dialogs != nullptr && slot != slots.end()) {
        next();
        effect_file_row(ui, document, *dialogs, host.owner(), host.id(), *slot);
    }
    if (sample) {
        next();
        // An absent path clears the slot. `sample` is the caller's copy, so it stays valid for the
        // rest of this frame and the row changes on the next.
        if (editors::plain_text_button(ui, editors::tr("Remove")).clicked)
            (void)load_sound_file(document, host.owner(), host.id(), voice.id, std::nullopt);
    }
}

} // namespace

// Builds the cards anew on each call, with titles and labels translated at that moment.
std::vector<editors::ParamSection> pad_sound_cards(std::string_view id) {
    return {
        { std::string(editors::tr("Envelope")), { cell(id, "attack", "Attack"), cell(id, "decay", "Decay") } },
        { std::string(editors::tr("Pitch")), { cell(id, "pitch", "Amount"), cell(id, "pitch_decay", "Length") } },
        { std::string(editors::tr("Filter")),
          { cell(id, "tone", "Tone"), cell(id, "low_cut", "Low cut"), cell(id, "high_cut", "High cut") } },
        { std::string(editors::tr("Sends")), { cell(id, "delay", "Delay"), cell(id, "reverb", "Reverb") } },
    };
}

void pad_sound_tab(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters, std::uint64_t selected_pad,
                   FileDialogs* dialogs) {
    // Clamped as a 64-bit value before narrowing, so a large number cannot wrap round to a valid
    // pad.
    const std::size_t pad = static_cast<std::size_t>(std::min<std::uint64_t>(selected_pad, k_voice_count - 1));
    const DrumVoice& voice = drum_voices[pad];
    const Rgba colour = drum_pad_colour(pad);
    const std::optional<std::string> sample = pad_sample_path(host, pad);
    ImGui::PushID("drum-pad-sound");
    // The pad's number in the id stack keeps the widget state of one pad from carrying over to the
    // next. Both pushes need their pop at the end.
    ImGui::PushID(static_cast<int>(pad));

    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // With 700 points available and a spacing of 8, the left column gets 700 - 260 - 12 - 16 =
    // 412. A narrow window gives 0, never a negative width.
    const float panel_width = std::max(0.0f, ui.available_width() - k_knobs_width - k_header_gap - 2.0f * spacing);
    const float left = ImGui::GetCursorScreenPos().x;
    ImGui::BeginGroup();
    {
        // The inner scope ends this object's life before the group closes, so that the knob column
        // sets its own edge.
        const ColumnRightEdge edge(left + panel_width);
        pad_model_row(ui, host, voice, colour, sample.has_value());
        overview_box(ui, host, pad, colour, panel_width, sample, meters);
        pad_sample_row(ui, host, voice, sample, dialogs);
    }
    ImGui::EndGroup();
    editors::same_line(k_header_gap);
    // Read after the gap was placed, so it includes the spacing the layout really used.
    const float knobs_left = ImGui::GetCursorScreenPos().x;
    ImGui::BeginGroup();
    {
        const ColumnRightEdge edge(knobs_left + k_knobs_width);
        editors::param_sections(
            ui, host,
            { { std::string(editors::tr("Sound")),
                { cell(voice.id, "level", "Level"), cell(voice.id, "pan", "Pan"), cell(voice.id, "tune", "Tune") } } },
            k_sound_knob, colour);
    }
    ImGui::EndGroup();
    space(k_cards_gap);
    editors::param_sections(ui, host, pad_sound_cards(voice.id), k_card_knob, colour);
    ImGui::PopID();
    ImGui::PopID();
}

} // namespace orvella::ui::drums
