/*
 * Picks the editor for a built-in processor by its id, draws it, and then adds the generic file
 * rows where they apply. The rows come last because they continue at the layout cursor the editor
 * leaves behind, and because loading a file there can replace the insert's record.
 */
#include "effect_windows/instrument_editor.hpp"

#include "effect_windows/drums/drum_machine_editor.hpp"
#include "effect_windows/effect_files.hpp"
#include "effect_windows/trigger/trigger_host.hpp"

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

bool shows_file_rows(std::string_view id) noexcept {
    return id != "synth" && id != "drums" && id != "trigger" && id != "amp_rig";
}

std::optional<std::chrono::milliseconds> insert_editor_body(editors::Ui& ui, InsertParamHost& host,
                                                            std::span<const float> meters, InsertEditorState& state,
                                                            FileDialogs* dialogs) {
    const std::string_view id = host.info().id;
    // Returns at once, as this is the only editor here whose repaint delay is passed on; the
    // others end with none.
    if (id == "amp_rig")
        return rig_editor(ui, host, meters, state.rig, dialogs).repaint_after;
    if (id == "synth")
        synth_editor(ui, host, meters, state.effects.synth, dialogs, state.window_has_keyboard);
    else if (id == "channel")
        channel_editor(ui, host, meters);
    else if (id == "drums")
        drums::drum_machine_editor(ui, host, meters, state, dialogs);
    else if (id == "trigger")
        trigger::trigger_editor_host(ui, host, meters, state.trigger, dialogs);
    else
        editors::effect_editor(ui, host, meters, state.effects);

    if (dialogs == nullptr || host.info().files.empty() || !shows_file_rows(id))
        return std::nullopt;
    // A copy: a load in the rows replaces the insert's record.
    const Insert* found = host.document().project().insert(host.owner(), host.id());
    // Looked up after the editor has run, so the rows work from the record as it is now; without
    // one they are left out.
    if (found == nullptr)
        return std::nullopt;
    const Insert insert = *found;
    // The insert's id goes into the scope, so the rows of two inserts do not share widget ids.
    ImGui::PushID(("effect-files " + std::to_string(host.id())).c_str());
    effect_files_section(ui, host.document(), *dialogs, host.owner(), insert);
    ImGui::PopID();
    return std::nullopt;
}

} // namespace orvella::ui
