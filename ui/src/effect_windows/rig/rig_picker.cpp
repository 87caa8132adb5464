#include "effect_windows/rig/rig_picker.hpp"

#include "effect_windows/rig/builtin_amp_grid.hpp"

#include "dialogs/dialog_controls.hpp"
#include "dialogs/segmented_control.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>

#include <array>
#include <string>

namespace orvella::ui {
namespace {

void picker_body(editors::Ui& ui, RigPickerCall& call, const editors::Palette& palette) {
    RigEditorState& state = *call.state;
    if (ImGui::BeginChild("rig-picker-body", { 0.0f, 470.0f }, false)) {
        // Effects and cabinets have no built-in pane.
        if (call.mode != PickerMode::Amp) {
            state.library_tab = true;
        } else {
            const std::array<SegmentOption<bool>, 2> tabs{ { { std::string(editors::tr("Built-in")), false },
                                                             { std::string(editors::tr("My library")), true } } };
            segmented_control<bool>(ui, state.library_tab, tabs);
        }
        online_status_strip(ui, state);
        if (!state.library_tab && call.params != nullptr)
            builtin_amp_grid(ui, *call.params, palette, call.chosen_amp);
    }
    ImGui::EndChild();
}

void picker_footer(editors::Ui& ui, RigPickerCall& call, const editors::Palette& palette) {
    dialog_painted_text(ui, editors::tr("Click a card to load it"), ui.style().font(editors::TextStyle::Body),
                        palette.text_weak, editors::Vec2{ 0.0f, k_dialog_button_height });
    const std::string browse(editors::tr("Browse TONE3000…"));
    const std::string close(editors::tr("Close"));
    editors::same_line(k_dialog_button_gap);
    move_to_footer_right(ui, { browse, close });
    editors::Response online = dialog_button_fill(ui, browse, std::nullopt);
    editors::attach_tooltip(online, editors::tr("Free captures shared by players, downloaded here"));
    if (online.clicked) {
        call.state->browser_gear = static_cast<std::uint8_t>(call.mode);
        call.state->browser_list = 0;
        call.close = true;
    }
    editors::same_line(k_dialog_button_gap);
    if (dialog_button_fill(ui, close, std::nullopt).clicked)
        call.close = true;
}

} // namespace

void rig_picker_window(editors::Ui& ui, RigPickerCall& call, PickerPart part) {
    if (call.state == nullptr)
        return;
    const editors::Palette palette = editors::ui_palette(ui);
    if (part == PickerPart::Body)
        picker_body(ui, call, palette);
    else
        picker_footer(ui, call, palette);
}

} // namespace orvella::ui
