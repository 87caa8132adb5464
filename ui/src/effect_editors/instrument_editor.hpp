#pragma once
/** The editor of an insert drawn in its window: the built-in instruments
    whose editors need the insert itself (its owner, its document's engine)
    get theirs here, every other processor the effect editor dispatch.
    Interface thread, inside a frame.  [ui] */

#include "orvella/editors/editor_state.hpp"
#include "orvella/editors/ui.hpp"

#include <span>

namespace orvella::ui {

class InsertParamHost;

/** Draws the editor of `host`'s insert with the window's `state`; `values`
    are the insert's meter cells, for the synthesizer its display values.  */
void instrument_editor(editors::Ui& ui, InsertParamHost& host, std::span<const float> values,
                       editors::EditorState& state);

} // namespace orvella::ui
