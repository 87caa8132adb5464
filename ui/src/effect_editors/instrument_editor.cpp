/*
 * Gives the insert whose processor id is "synth" the synthesizer editor, with just the synth part
 * of the window's state, and passes other inserts to the general effect editor.
 */
#include "effect_editors/instrument_editor.hpp"

#include "orvella/ui/effect_editors/synth/synth_editor.hpp"

#include "orvella/editors/effect_editor.hpp"
#include "orvella/ui/effect_editors/insert_param_host.hpp"

namespace orvella::ui {

void instrument_editor(editors::Ui& ui, InsertParamHost& host, std::span<const float> values,
                       editors::EditorState& state) {
    if (host.info().id == "synth")
        synth_editor(ui, host, values, state.synth);
    else
        editors::effect_editor(ui, host, values, state);
}

} // namespace orvella::ui
