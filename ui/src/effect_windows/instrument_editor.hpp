#pragma once
/** The editing area of a built-in processor's insert window: the body picks
    the editor by the processor's id and hands it the insert's host, the
    meter values the window copied from the engine this frame (empty when
    the engine runs none for the insert) and the window's own memory.

    Kesto-Synth gets its editor, Kesto-Channel its response view, console
    header and knob sections, Kesto-Drums its pads, tabs and Pattern tab,
    Kesto-Amp its rig, Kesto-Trigger its editor with its sound chooser and
    own sound dialog; every other id, unknown ones included, goes to the
    effect editor dispatch.
    Below the editor come the rows of the processor's file slots, for the
    processors whose editors offer no files of their own.

    Interface thread, inside the insert window's frame.  [ui] */

#include "effect_windows/rig/rig_editor.hpp"
#include "effect_windows/trigger/trigger_editor_state.hpp"

#include "orvella/ui/effect_windows/drums/pattern_variations.hpp"

#include "orvella/editors/effects/editor_state.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvella::ui {

class FileDialogs;
class InsertParamHost;

/** The drum machine editor's tabs. */
enum class DrumTab : std::uint8_t { PadSound = 0, Pattern = 1, KitEffects = 2 };

/** The audition note of the drum machine editor while it sounds. */
struct HeldNote {
    std::uint64_t track_id = 0;
    std::uint8_t key = 0;

    friend bool operator==(const HeldNote&, const HeldNote&) = default;
};

/** What one insert window's editor remembers between frames; made with
    these values when the window first shows its insert and dropped with
    the window (after `effects.end_live_values`). It holds no parameter
    value: those are read from the host every frame. The synthesizer's
    memory is `effects.synth`. */
struct InsertEditorState {
    editors::EditorState effects{};
    /** Pad index 0..15. */
    std::uint64_t selected_pad = 0;
    DrumTab drum_tab = DrumTab::PadSound;
    std::optional<HeldNote> held_note{};
    /** The Pattern tab's sequencer. */
    drums::SequencerState pattern{};
    /** The amp rig's dialogs, online job and picker fields. */
    RigEditorState rig{};
    /** The drum trigger editor's histories, own sounds and pitch match. */
    trigger::TriggerEditorState trigger{};
    /** Whether the window drawing the editor has the keyboard, as its
        window reports each frame; an editor drawn inside another window
        counts as having it. */
    bool window_has_keyboard = true;
};

/** Whether the body draws the generic file rows under `id`'s editor: every
    processor with file slots but the synthesizer, the drum machine, the
    drum trigger and the amp rig, whose editors load their files
    themselves.  [any] */
bool shows_file_rows(std::string_view id) noexcept;

/** One frame of the editor of `host`'s insert at the layout cursor, then,
    with `dialogs` given, its file rows. `meters` may be short or empty;
    for the synthesizer they are its display values. Returns the delay of
    a frame the editor wants without input (the window has to ask for it),
    none when it wants none.  [ui] */
std::optional<std::chrono::milliseconds> insert_editor_body(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters,
                        InsertEditorState& state, FileDialogs* dialogs = nullptr);

} // namespace orvella::ui
