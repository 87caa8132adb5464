#pragma once
// Room effects/: the built-in processors' editors, one folder per effect
// family (dynamics/, eq/, chain/, synth/, kit/ for the section cards they
// share), the table that picks one and the fallback editor. They draw over
// ParamAccess and the meters they are handed, never the project: the frame
// around them is effect_frame/, the windows that show them are in ui/
// (effect_windows/ and the insert windows of mixer/).
//
// The editor of a built-in processor, drawn once a frame by an effect window
// or a chain stage view: `effect_editor` picks the processor's own editor by
// the descriptor's identifier and hands it the parts of the window's
// `EditorState` it keeps between frames; a processor without one gets
// `fallback_editor`, plain rows of its switches, meters and knobs.
//
// Editors read and write only through the ParamAccess, and see the audio
// side only through `meters`: the caller's copy of the insert's meter cells
// this frame, one value per meter name of the descriptor, possibly shorter
// or empty (an editor uses its own default for a reading it lacks).
//
// Giving a processor its own editor is one line in
// editors/src/effects/editor_table.cpp (see there).
//
// Threads: [ui], inside a frame.

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <span>

namespace orvella::editors {

/** Draws the editor of the processor `params` describes. */
void effect_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, EditorState& state);

/** Every parameter and named meter of the processor in plain rows: a
    wrapping row of its switches, one row per named meter with a reading,
    then its other parameters as 50 px knobs, six to a row. */
void fallback_editor(Ui& ui, ParamAccess& params, std::span<const float> meters);

} // namespace orvella::editors
