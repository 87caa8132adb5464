#pragma once
/** Kesto-Synth's editor: the view bar, the picture of the sound, the cards
    of the chosen view and, for an insert on a track, the keyboard bar and
    the on-screen piano, and at the end the drop of a dragged modulation
    source. It reads parameters through the insert's host and leaves every
    write to the controls it places, save the routing a drop adds; it
    recognises which factory preset sounds, keeps its memory in the
    window's `SynthEditorState` and sends live notes to the engine.

    The view and the Expert switch are one choice for every synthesizer
    editor of the process, in whichever window it is drawn: each window has
    its own toolkit context, so they live in a store of their own here.
    Entries that belong to one window ("fit-keep-height", the computer
    keyboard's) are keyed by the text and the window being drawn.

    Interface thread only.  [ui] */

#include "orvella/editors/effects/synth/synth_editor_state.hpp"
#include "orvella/editors/effects/synth/synth_values.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvella::ui {

class FileDialogs;
class InsertParamHost;

/** The choices every synthesizer editor shares: the view as stored (read
    with `synth_view_of`) and the Expert switch (none reads as off). */
struct SynthSharedChoices {
    std::optional<std::uint64_t> view;
    std::optional<bool> expert;
};

/** The process's one store of the shared choices.  [ui] */
SynthSharedChoices& synth_shared_choices();

/** The toolkit-memory key of `text` for the window being drawn.  [ui] */
ImGuiID window_memory_key(editors::Ui& ui, std::string_view text);

/** The key under which the editor leaves the 28 live modulation offsets of
    the frame (a `std::vector<float>`) in its window's toolkit memory.  [ui] */
ImGuiID live_offsets_key();

/** Whether an editor drawn in the current window this frame or the one
    before asked it to keep its height rather than fit it to the content
    (the window may ask before or after drawing its editor).  [ui] */
bool fit_keep_height(editors::Ui& ui);

/** The heights of the pieces that later work draws, as laid out now. */
inline constexpr float k_synth_piano_height = 84.0f;
inline constexpr float k_synth_picture_min = 56.0f;
inline constexpr float k_synth_simple_picture_min = 120.0f;
inline constexpr float k_synth_simple_panel_height = 172.0f;

/** One frame of the editor of the "synth" insert behind `host`, with the
    running synthesizer's `display` values (possibly short or empty).
    `dialogs` opens the wavetable files' dialogs; without it the wavetable
    cards offer no "Load…". Without `has_keyboard` (its window lost the
    keyboard) the computer keyboard's notes end.  [ui] */
void synth_editor(editors::Ui& ui, InsertParamHost& host, std::span<const float> display,
                  editors::SynthEditorState& state, FileDialogs* dialogs = nullptr, bool has_keyboard = true);

/** The frame counter of the screenshot run, for tests that start one
    afresh.  [ui] */
void reset_synth_screenshot_count();

} // namespace orvella::ui
