/*
 * Draws the pitch shifter's editor from top to bottom: the interval keyboard, a card per voice, a
 * knob group per voice and three shared groups. It runs inside an ImGui frame, reads current
 * values from ParamAccess and hands changes back through it, so no value is kept here between
 * frames. The two-entry voice table drives the cards and the voice knobs alike, and its letters
 * form the parameter ids. Titles and captions are written in English and translated while drawing.
 */
#include "effects/pitch/pitch_editor.hpp"

#include "effects/pitch/pitch_correct_editor.hpp"

#include "effects/kit/section_kit.hpp"
#include "effects/modulation/dark_editors.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::editors {
namespace {

constexpr float card_height = 52.0f;
constexpr float card_gap = 8.0f;
constexpr Rgba card_fill = Rgba::rgb(25, 29, 38);
constexpr Rgba interval_text = Rgba::rgb(190, 190, 190);
constexpr Rgba value_box_fill = Rgba::rgb(10, 12, 17);
constexpr Rgba value_text = Rgba::rgb(235, 235, 235);
constexpr Rgba step_at_rest = Rgba::rgb(34, 39, 50);
constexpr Rgba group_knobs = Rgba::rgb(170, 180, 200);
constexpr float group_knob_diameter = 44.0f;

struct Voice {
    std::string_view letter;
    std::string_view name;  // English
    Rgba colour;
};
constexpr Voice voices[] = {{"a", "Voice A", pitch_voice_a}, {"b", "Voice B", pitch_voice_b}};

// Joins the letter and the field with an underscore, so "semis" of voice A becomes "a_semis". The
// result has to match a parameter id exactly, as reads and edits both go through it.
std::string voice_param(const Voice& v, std::string_view field) {
    return std::string(v.letter) + "_" + std::string(field);
}


void interval_card(Ui& ui, ParamAccess& params, const Voice& v, float width) {
    const std::string semis_id = voice_param(v, "semis");
    const std::int32_t semis = rounded_key(params.get(semis_id));
    const Rect C = Rect::from_min_size(ImGui::GetCursorScreenPos(), {width, card_height});
    ImGui::ItemSize(ImVec2(width, card_height));

    Painter p = ui.painter();
    p.rect_filled(C, 8.0f, card_fill);
    const float cy = C.center().y;
    p.circle_filled({C.min.x + 16.0f, cy}, 5.0f, v.colour);
    p.text({C.min.x + 28.0f, C.min.y + 16.0f}, {Align::Min, Align::Center}, tr(v.name), {semibold_family, 12.0f},
           v.colour);
    p.text({C.min.x + 28.0f, C.max.y - 15.0f}, {Align::Min, Align::Center}, interval_words(semis),
           {proportional_family, 11.5f}, interval_text);
    // The box ends 53 px before the card's right edge (92 + 39 - 78), which leaves room for the
    // right-hand step: it starts 6 px after the box, is 28 px wide and ends 19 px before the edge.
    const Rect box = Rect::from_min_size({C.max.x - 92.0f - 39.0f, cy - 17.0f}, {78.0f, 34.0f});
    p.rect_filled(box, 6.0f, value_box_fill);
    p.text(box.center(), center_center, with_sign(semis) + " st", {monospace_family, 17.0f}, value_text);

    // The steps sense before the card, so that the card's hover does not
    // take the pointer from them.
    const std::pair<const char*, int> steps[] = {{"\xE2\x97\x80", -1}, {"\xE2\x96\xB6", 1}};
    for (int index = 0; index < 2; ++index) {
        const auto& [glyph, step] = steps[index];
        const float x = step < 0 ? box.min.x - 20.0f : box.max.x + 20.0f;
        const Rect b{{x - 14.0f, cy - 15.0f}, {x + 14.0f, cy + 15.0f}};
        const ImGuiID id = access_widget_id(ui, semis_id + "-step-" + std::to_string(index), params);
        // ImGui clears an active id that is not marked alive during a frame; marking it here keeps
        // a held step active until its release.
        ImGui::KeepAliveID(id);
        const Response r = ui.interact(b, id, Sense::Click);
        p.rect_filled(b, 6.0f, r.hovered ? at_opacity(v.colour, 0.35f) : step_at_rest);
        p.text(b.center(), center_center, glyph, {proportional_family, 13.0f}, v.colour);
        // Added in 64 bits because rounded_key can return the largest 32-bit value, where adding 1
        // would overflow. The clamp stops the steps at the keyboard's ends: 24 + 1 stays 24, and a
        // stored 30 stepped down gives 29 and so 24.
        const std::int64_t target = std::clamp<std::int64_t>(static_cast<std::int64_t>(semis) + step,
                                                             interval_lowest, interval_highest);
        params.edit_widget(semis_id, r.clicked ? std::optional<float>(static_cast<float>(target)) : std::nullopt, r,
                           no_extra_menu());
        if (r.clicked) {
            // Closes the edit at once, so that each click is an undo step of its own. The number
            // above was painted before the click and follows in a later frame.
            params.edit_done();
        }
    }
    ui.interact(C, access_widget_id(ui, semis_id + "-card", params), Sense::Hover);
}

void pitch_voice_groups(Ui& ui, ParamAccess& params) {
    ImGui::Columns(2, "pitch-voice-groups", false);
    for (const Voice& v : voices) {
        // The letter goes in as a begin and an end pointer, since a string_view need not end in a
        // zero byte.
        ImGui::PushID(v.letter.data(), v.letter.data() + v.letter.size());
        const std::vector<ParamSection> groups{
            translated_group(v.name, {{voice_param(v, "cents"), "Cents"}, {voice_param(v, "level"), "Level"},
                           {voice_param(v, "pan"), "Pan"}}),
        };
        param_sections(ui, params, groups, group_knob_diameter, v.colour);
        ImGui::PopID();
        ImGui::NextColumn();
    }
    // Ends the two-column layout; without it, whatever is drawn next would still be placed in the
    // columns.
    ImGui::Columns(1);
}

} // namespace

// The ids pass through untranslated because they address parameters.
ParamSection translated_group(std::string_view title,
                              std::initializer_list<std::pair<std::string, std::string_view>> items) {
    ParamSection s{std::string(tr(title)), {}};
    for (const auto& [id, caption] : items) {
        s.cells.push_back({id, std::string(tr(caption))});
    }
    return s;
}

// to_string writes the minus itself, so a prefix is needed just from zero up.
std::string with_sign(std::int32_t n) { return (n < 0 ? "" : "+") + std::to_string(n); }

void interval_cards(Ui& ui, ParamAccess& params) {
    const float width = (ui.available_width() - card_gap) / 2.0f;
    // The group makes both cards one layout item, so what follows starts below the pair. With 408
    // px available, each card is (408 - 8) / 2 = 200 px wide.
    ImGui::BeginGroup();
    interval_card(ui, params, voices[0], width);
    ImGui::SameLine(0.0f, card_gap);
    interval_card(ui, params, voices[1], width);
    ImGui::EndGroup();
}

void show_pitch_editor(Ui& ui, ParamAccess& params) {
    dark_editor_body(ui, [&] {
        interval_keyboard(ui, params);
        add_space(10.0f);
        interval_cards(ui, params);
        add_space(10.0f);
        pitch_voice_groups(ui, params);
        add_space(8.0f);
        const std::vector<ParamSection> groups{
            translated_group("Echo", {{"delay", "Delay"}, {"feedback", "Feedback"}, {"tone", "Tone"}}),
            translated_group("Grain", {{"window", "Window"}}),
            translated_group("Output", {{"mix", "Mix"}, {"output", "Output"}}),
        };
        ImGui::PushID("pitch-groups");
        param_sections(ui, params, groups, group_knob_diameter, group_knobs);
        ImGui::PopID();
    });
}

} // namespace orvella::editors
