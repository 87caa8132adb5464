#pragma once
/** The rig picker's dialog body: built-in amp cards and the capture
    library. It hands its choice back through the call's outputs, which the
    editor empties before each frame and acts on after it. The library
    pane reads the shared capture list by reference for the frame; a rename
    is written to captures.json and into the shared list when confirmed.

    Interface thread.  [ui] */

#include "effect_windows/rig/rig_editor.hpp"

#include "orvella/ui/captures/capture_library.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <span>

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
    /** The window's file dialogs; null in a window without them. */
    FileDialogs* dialogs = nullptr;
};

enum class PickerPart : std::uint8_t { Body, Footer };

/** After a frame of the picker: loads a chosen capture into the open
    picker's slot or selects a chosen amp, and closes the picker after a
    choice, a close request or the dialog's dismissal.  [ui] */
void finish_picker(InsertParamHost& host, RigEditorState& state, const RigPickerCall& call, bool dismissed);

/** The library pane over `list` (the filter sidebar, a separator and the
    card grid in a scroll area), under the toolbar and the rename row.  [ui] */
void capture_library_pane(editors::Ui& ui, RigPickerCall& call, const CaptureLibrary& list);

/** The filtered entries as cards: one column per full 250 points of width
    (at least one), each card as wide as its share less 8; the empty
    library's text when there are none.  [ui] */
void capture_card_grid(editors::Ui& ui, std::span<const CaptureEntry* const> entries, RigEditorState& state,
                       std::optional<PickedCapture>& chosen);

/** Confirms a pending rename: the trimmed text becomes the note's name
    (none when only blanks are left), saved, and shown at once.  [ui] */
void confirm_capture_rename(RigEditorState& state);

/** One part of the picker window.  [ui] */
void rig_picker_window(editors::Ui& ui, RigPickerCall& call, PickerPart part);

} // namespace orvella::ui
