#pragma once
/** The drum trigger's editor (Kesto-Trigger): the drum switch, the sound
    grid, the hit display, the pitch-matching step, two rows
    of knob panels (detection and sound; compression, EQ and drive) and the
    two blend bars (close and room mics; track and triggered sound), top to
    bottom in the available width.

    Every change goes through the insert's parameter host and so becomes an
    undoable project edit; a drum switch is an undo step of its own. The
    editor keeps nothing of the project: what it remembers between frames
    is the insert window's `TriggerEditorState`. Interface thread, inside
    the insert window's frame.  [ui] */

#include "effect_windows/trigger/trigger_editor_state.hpp"

#include "orvella/editors/theme/rgba.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <cstddef>
#include <string_view>

namespace orvella::ui {
class InsertParamHost;
}

namespace orvella::ui::trigger {

/** Each drum button's size and corner radius. */
inline constexpr editors::Vec2 k_kind_button{ 150.0f, 32.0f };

/** The accent of drum `kind`: the kicks' colour for 0, the snares' for any
    other.  [any] */
editors::Rgba trigger_accent(std::size_t kind) noexcept;

/** The drum `kind` the insert's `kind` value shows: 1 from 0.5 up, else 0.  [any] */
std::size_t trigger_kind_of(float value) noexcept;

/** The header row at the layout cursor: "Kick" and "Snare", the current
    one filled in `accent`, then the note on the trigger's look-ahead. A
    click on the other drum writes `kind` as an undo step of its own.  [ui] */
void trigger_kind_switch(editors::Ui& ui, std::size_t kind, InsertParamHost& host, editors::Rgba accent);

/** A slider between two named ends at the layout cursor, the available
    width wide and `bar_height` + 18 high, bound to the parameter `id`:
    the two shares above the bar (for `amount` each doubled and capped at
    100 %), a double click back to the default, a click or drag to the
    whole value under the pointer. Nothing for a parameter the processor
    lacks. `left` and `right` come translated.  [ui] */
void blend_bar(editors::Ui& ui, InsertParamHost& host, std::string_view id, std::string_view left,
               std::string_view right, editors::Rgba colour, float bar_height);

/** One frame of the editor of `host`'s trigger showing drum `kind` in
    `accent`.  [ui] */
void trigger_editor(editors::Ui& ui, InsertParamHost& host, std::size_t kind, TriggerEditorState& state,
                    editors::Rgba accent);

} // namespace orvella::ui::trigger
