#pragma once
// The knob over the tempo-synced note values ("1/32" .. "2 bars") for a
// parameter that stores a note value's index. It works on positions in the
// list ordered by length, not on the stored indexes: a drag moves smoothly
// (the unrounded travel is remembered under the widget id while the drag
// lasts, so slow movements still reach the next note), the wheel steps one
// note and a double click returns to the parameter's default as an undo
// step of its own. Shared by the delay time and the reverb pre-delay.
//
// Threads: [ui], inside a frame.

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <string_view>

namespace orvella::editors {

/** A captioned knob for the note index parameter `id`, with the shown
    note's name under it; `max_beats`, when given, offers only the notes of
    at most that many beats (it must leave two or more). An unknown `id`
    draws nothing. */
void note_knob(Ui& ui, ParamAccess& params, std::string_view id, std::string_view caption, Rgba color,
               std::optional<float> max_beats, float diameter);

} // namespace orvella::editors
