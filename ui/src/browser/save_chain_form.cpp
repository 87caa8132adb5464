/*
 * Draws the form for saving a chain and, in a separate call, its button row, from one
 * SaveChainForm kept by the caller between frames. The form edits the name, and Enter there or the
 * Save button sets save_requested; nothing here clears that flag or writes a file. Cancel is told
 * through the return value. A blank name blocks both ways of saving, while a taken one only shows
 * a warning.
 */
#include "browser/save_chain_form.hpp"

#include "dialogs/dialog_controls.hpp"
#include "orvella/core/text.hpp"
#include "orvella/ui/state/chain_preset.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace orvella::ui {

namespace {

using editors::Rgba;

// Used for the field and for the GetID lookup before it; the two must agree in the same ID scope
// or the focus test fails.
constexpr const char* k_name_field = "##chain-name";

void form_caption(editors::Ui& ui, std::string_view text) {
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    editors::label(ui, text, editors::FontId{ editors::proportional_family, 10.5f }, editors::ui_palette(ui).text_weak);
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
}

std::uint8_t scaled(std::uint8_t c, double factor) {
    return static_cast<std::uint8_t>(std::clamp(std::round(c * factor), 0.0, 255.0));
}

// Half way to 255, rounded: 100 gives 177.5 and so 178.
std::uint8_t toward_white(std::uint8_t c) {
    return static_cast<std::uint8_t>(std::clamp(std::round(c + (255.0 - c) * 0.5), 0.0, 255.0));
}

ImU32 im(Rgba c) { return IM_COL32(c.r, c.g, c.b, c.a); }

/** The well of the effect list: darker than the palette's well in a dark
    theme, white in a light one. */
void effect_list_frame(editors::Ui& ui, std::span<const std::string> effects) {
    const editors::Palette pal = editors::ui_palette(ui);
    const Rgba fill = pal.dark ? Rgba::rgb(scaled(pal.well.r, 0.75), scaled(pal.well.g, 0.75), scaled(pal.well.b, 0.75))
                               : Rgba::rgb(255, 255, 255);
    const Rgba border =
        pal.dark ? pal.line : Rgba::rgb(toward_white(pal.line.r), toward_white(pal.line.g), toward_white(pal.line.b));
    const float radius = static_cast<float>(pal.corner_radius) + 2.0f;
    constexpr float margin = 10.0f;

    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // The frame's height is known only after the rows are laid out, so the rows go to channel 1
    // first and the fill and border to channel 0, which the merge puts underneath.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(top.x + margin, top.y + margin));
    ImGui::BeginGroup();
    ImGui::PushItemWidth(width - 2.0f * margin);
    // Gives the group its full width even when there are no effects.
    ImGui::Dummy(ImVec2(width - 2.0f * margin, 0.0f));
    chain_effect_rows(ui, effects);
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    const ImVec2 bottom(top.x + width, ImGui::GetItemRectMax().y + margin);
    list->ChannelsSetCurrent(0);
    list->AddRectFilled(top, bottom, im(fill), radius);
    list->AddRect(top, bottom, im(border), radius, 0, 1.0f);
    list->ChannelsMerge();
    // Going back to the top and placing one item of the frame's size makes the layout count the
    // margins, which the group alone leaves out.
    ImGui::SetCursorScreenPos(top);
    ImGui::Dummy(ImVec2(width, bottom.y - top.y));
}

} // namespace

bool chain_name_blank(std::string_view name) noexcept { return trim_white_space(name).empty(); }

bool chain_name_taken(std::string_view name, std::span<const std::string> existing) {
    const std::filesystem::path file = chain_file_path({}, name);
    return std::any_of(existing.begin(), existing.end(),
                       [&](const std::string& saved) { return chain_file_path({}, saved) == file; });
}

void chain_effect_rows(editors::Ui& ui, std::span<const std::string> effects) {
    const editors::Palette pal = editors::ui_palette(ui);
    for (std::size_t i = 0; i < effects.size(); ++i)
        editors::label(ui, std::to_string(i + 1) + ". " + effects[i],
                       editors::FontId{ editors::proportional_family, 13.0f }, pal.text);
}

bool save_chain_form(SaveChainForm& form, editors::Ui& ui, bool buttons) {
    const bool blank = chain_name_blank(form.name);
    if (buttons) {
        const editors::Response save = dialog_button(ui, editors::tr("Save"), !blank);
        if (save.clicked && !blank)
            form.save_requested = true;
        ImGui::SameLine(0.0f, k_dialog_button_gap);
        return dialog_button(ui, editors::tr("Cancel"), false).clicked;
    }

    form_caption(ui, editors::tr("Name"));
    // Asked before the field is drawn, because the Enter that submits a field can also release it
    // within the same frame.
    const bool held_before = ImGui::GetActiveID() == ImGui::GetID(k_name_field);
    // Once only: asking on every frame would pull the focus back from whatever the user goes to.
    if (!form.focused) {
        ImGui::SetKeyboardFocusHere();
        form.focused = true;
    }
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8.0f, 6.0f));
    ImGui::SetNextItemWidth(-FLT_MIN);
    const std::string hint(editors::tr("Chain name"));
    text_field(k_name_field, form.name, hint.c_str());
    ImGui::PopStyleVar();
    const bool held_now = ImGui::IsItemActive() || ImGui::IsItemDeactivated();
    const auto& events = ui.input().events;
    // Looks for an Enter press in the frame's events, wherever it was aimed, so the test of
    // held_before or held_now below must stay.
    const bool enter = std::any_of(events.begin(), events.end(), [](const editors::InputEvent& e) {
        return e.kind == editors::InputEvent::Kind::Key && e.pressed && e.key == editors::Key::Enter;
    });
    // Worked out again because the field may just have changed the name; blank is from before it.
    const bool named = !chain_name_blank(form.name);
    if (enter && (held_before || held_now) && named)
        form.save_requested = true;
    if (named && chain_name_taken(form.name, form.existing))
        dialog_text_colored(ui, editors::tr("A chain of this name exists: saving replaces it."),
                            Rgba::rgb(230, 170, 40));

    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    form_caption(ui, editors::fill_placeholders(editors::tr("{count} effect(s)"),
                                           { { "count", std::to_string(form.effects.size()) } }));
    effect_list_frame(ui, form.effects);
    dialog_note(ui, editors::tr("Then add it to any track from + insert \xE2\x80\xBA Chains."));
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    return false;
}

} // namespace orvella::ui
