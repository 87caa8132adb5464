#pragma once
/** The playing side of Kesto-Synth's editor: the view bar with its tabs,
    the Expert switch, "Arm the track" and "Panic"; the keyboard bar with
    its octave and the computer keyboard's switch; the computer keyboard's
    letters and the three-octave on-screen piano, which play the track's
    instrument with live notes.

    The notes held, by letter or by mouse, and the octave are kept in the
    window's `SynthEditorState`; a window closed with notes held ends them
    through `release_synth_notes`.

    Interface thread only, inside a frame (the note arithmetic [any]).  [ui] */

#include "orvella/editors/effects/synth/synth_editor_state.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace orvella::ui {

class Document;
class InsertParamHost;

/** The six tabs with their hover texts, the Expert switch in views 1 to 4
    and, at the right end, the playing controls.  [ui] */
void view_bar(editors::Ui& ui, editors::SynthView& view, bool& expert, InsertParamHost& host);

/** "Arm the track" for an insert on a track that exists, then "Panic".  [ui] */
void playing_controls(editors::Ui& ui, InsertParamHost& host);

/** Arms or disarms `track` as the project's one change without an undo
    step, linked group members following.  [ui] */
void set_track_armed(Document& document, std::uint64_t track, bool armed);

/** The range of the piano from `base`: "C3 – C6" for 48.  [any] */
std::string keyboard_range_text(std::int32_t base);

/** The keyboard bar: "KEYBOARD", the octave buttons around the range and
    the computer keyboard's switch; switching it off ends the notes its
    letters hold.  [ui] */
void keyboard_bar(editors::Ui& ui, InsertParamHost& host, editors::SynthEditorState& state);

/** The velocity of a press at `fraction` of a key's height.  [any] */
std::uint8_t piano_velocity(float fraction) noexcept;

/** The computer keyboard's letters of this frame, played on the state's
    notes and octave; without `has_keyboard` its switch entry goes and the
    notes it holds end.  [ui] */
void computer_keyboard_step(editors::Ui& ui, InsertParamHost& host, editors::SynthEditorState& state,
                            bool has_keyboard);

/** The on-screen piano: three octaves from `keyboard_base`, at least 420
    points wide and 84 high, played by the mouse with velocity by height,
    showing the notes held.  [ui] */
void synth_piano(editors::Ui& ui, InsertParamHost& host, editors::SynthEditorState& state);

/** Ends every note the state holds (letters and mouse) on its track, for a
    window that closes.  [ui] */
void release_synth_notes(Document& document, editors::SynthEditorState& state);

} // namespace orvella::ui
