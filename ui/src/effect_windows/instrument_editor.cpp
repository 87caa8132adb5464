#include "effect_windows/instrument_editor.hpp"

#include "effect_windows/drums/drum_machine_editor.hpp"
#include "effect_windows/effect_files.hpp"

#include "orvella/ui/effect_windows/channel_editor.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/effect_windows/synth_editor.hpp"

#include "orvella/editors/effects/effect_editor.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/visuals.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/ui/document/document.hpp"

#include <imgui.h>

#include <string>

namespace orvella::ui {
namespace {

// The editors that come later show this line meanwhile, so their
// processors' windows open and their file rows still work.
void editor_not_available(editors::Ui& ui, const InsertParamHost& host) {
    const editors::Palette palette = editors::ui_palette(ui);
    editors::label(ui,
                   editors::fill_placeholders(editors::tr("{name}: editor not available yet"),
                                              { { "name", host.info().name } }),
                   ui.style().font(editors::TextStyle::Body), palette.text_weak);
}

} // namespace

bool shows_file_rows(std::string_view id) noexcept { return id != "synth" && id != "drums" && id != "trigger"; }

void insert_editor_body(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters,
                        InsertEditorState& state, FileDialogs* dialogs) {
    const std::string_view id = host.info().id;
    if (id == "synth")
        synth_editor(ui, host, meters, state.effects.synth, dialogs, state.window_has_keyboard);
    else if (id == "channel")
        channel_editor(ui, host, meters);
    else if (id == "drums")
        drums::drum_machine_editor(ui, host, meters, state);
    else if (id == "amp_rig" || id == "trigger")
        editor_not_available(ui, host);
    else
        editors::effect_editor(ui, host, meters, state.effects);

    if (dialogs == nullptr || host.info().files.empty() || !shows_file_rows(id))
        return;
    // A copy: a load in the rows replaces the insert's record.
    const Insert* found = host.document().project().insert(host.owner(), host.id());
    if (found == nullptr)
        return;
    const Insert insert = *found;
    ImGui::PushID(("effect-files " + std::to_string(host.id())).c_str());
    effect_files_section(ui, host.document(), *dialogs, host.owner(), insert);
    ImGui::PopID();
}

} // namespace orvella::ui
