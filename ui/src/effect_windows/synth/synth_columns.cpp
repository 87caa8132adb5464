/*
 * Builds one parameter column of a synthesizer card and the text and menu that go with it.
 * `synth_param_column` looks the parameter up and draws a drop-down when it has named choices,
 * otherwise a knob in a column of measured width. The knob's menu is extended by
 * `modulate_by_menu`, which hands a picked source back through the `ModulationContext`.
 */
#include "orvella/ui/effect_windows/synth_controls.hpp"

#include "orvella/editors/controls/choices.hpp"
#include "orvella/editors/controls/knob.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/fonts.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace orvella::ui {
namespace {

constexpr editors::FontId k_column_caption_font{editors::proportional_family, 10.5f};
constexpr editors::FontId k_heading_font{editors::proportional_family, 11.5f};

} // namespace

// Must run inside an open menu. While the submenu is closed it returns early, since `EndMenu` may
// only follow a `BeginMenu` that returned true.
void modulate_by_menu(editors::Ui& ui, const ModulationContext& context) {
    if (!ImGui::BeginMenu(std::string(editors::tr("Modulate by")).c_str()))
        return;
    const std::optional<editors::ModSource> clicked =
        context.sources ? context.sources(ui) : std::optional<editors::ModSource>{};
    // `chosen` is written only in the frame of a click and never cleared here, so the caller has
    // to reset it.
    if (clicked) {
        if (context.chosen != nullptr)
            *context.chosen = clicked;
        // From inside the submenu this closes the knob's menu as well.
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndMenu();
}

void small_text_job(editors::Ui& ui, std::string_view text, editors::Rgba colour) {
    (void)editors::label(ui, text, k_heading_font, colour);
}

void synth_column_choice(editors::Ui& ui, editors::ParamAccess& access, std::string_view id,
                         std::string_view caption) {
    // The group makes caption and drop-down one item, so a following `SameLine` continues beside
    // both.
    ImGui::BeginGroup();
    (void)editors::label(ui, caption, k_column_caption_font, editors::ui_palette(ui).text_weak);
    editors::choice_param(ui, access, id);
    ImGui::EndGroup();
}

editors::Response synth_column_knob(editors::Ui& ui, editors::ParamAccess& access, std::string_view id,
                                    std::string_view caption, float diameter, editors::Rgba accent,
                                    const ModulationContext& modulation) {
    // Holds `modulation` by reference, so the menu must not be kept beyond this call.
    const editors::ExtraMenu modulate = [&modulation](editors::Ui& menu_ui) { modulate_by_menu(menu_ui, modulation); };
    return editors::param_knob(ui, access, id, caption, diameter, accent, modulate);
}

void synth_column_fixed(float width, const std::function<void()>& content) {
    // A group rather than a child window: a child needs its height ahead,
    // and the column's height is its content's.
    ImGui::BeginGroup();
    // Taken before the content moves the cursor.
    const float x0 = ImGui::GetCursorScreenPos().x;
    content();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Widens the group without adding an item, and has to come before `EndGroup`, which takes the
    // size from here. `width` is a minimum: at 60, content 42 wide still fills 60, while content
    // 75 wide keeps its 75.
    window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, x0 + width);
    ImGui::EndGroup();
}

// An unknown `id` draws nothing at all, not even an empty column.
void synth_param_column(editors::Ui& ui, editors::ParamAccess& access, std::string_view id,
                        std::string_view caption, float diameter, editors::Rgba accent,
                        const ModulationContext& modulation) {
    const dsp::ParamSpec* spec = editors::find_param(access, id);
    if (spec == nullptr)
        return;
    if (!spec->choices.empty()) {
        synth_column_choice(ui, access, id, caption);
        return;
    }
    // Measured from the current value and caption, as the column needs its width before the knob
    // is drawn.
    const float width = editors::knob_column_width(ui, *spec, access.get(id), caption, diameter);
    synth_column_fixed(width, [&] { (void)synth_column_knob(ui, access, id, caption, diameter, accent, modulation); });
}

} // namespace orvella::ui
