#pragma once
/** The rig picker's dialog body: built-in amp cards and the capture
    library. It hands its choice back through the call's outputs, which the
    editor empties before each frame and acts on after it. The cards come
    with the picker window; until then the dialog shows its frame only.

    Interface thread.  [ui] */

#include "effect_windows/rig/rig_editor.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>

namespace orvella::ui {

/** What the editor hands the picker each frame. */
struct RigPickerCall {
    PickerMode mode = PickerMode::Amp;
    RigEditorState* state = nullptr;
    const InsertParamHost* params = nullptr;
    /** A built-in amp card clicked (1..13). */
    std::optional<std::uint64_t> chosen_amp{};
    /** A library card clicked. */
    std::optional<PickedCapture> chosen_capture{};
    bool close = false;
};

enum class PickerPart : std::uint8_t { Body, Footer };

/** After a frame of the picker: loads a chosen capture into the open
    picker's slot or selects a chosen amp, and closes the picker after a
    choice, a close request or the dialog's dismissal.  [ui] */
void finish_picker(InsertParamHost& host, RigEditorState& state, const RigPickerCall& call, bool dismissed);

/** One part of the picker window.  [ui] */
void rig_picker_window(editors::Ui& ui, RigPickerCall& call, PickerPart part);

} // namespace orvella::ui
