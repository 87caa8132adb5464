#pragma once
/** The amp rig's pedalboard: the used pedal slots as coloured enclosures in
    a grid of sockets, each with a lamp, up to three knobs, its name, a
    footswitch and, on hover, a pencil (the pedal menu) and a cross
    (remove); a drag on a pedal reorders the board, and the "+" socket
    after the last pedal adds one.

    Nothing is kept between frames but the dragged pedal in the editor's
    state; values are read from the host every frame and every change goes
    back through it (or through `move_pedals`) with undo.

    Interface thread only.  [ui] */

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvella::ui {

class InsertParamHost;
struct RigEditorState;

/** One row of the pedal types, by "p{n}_type" value. */
struct PedalRow {
    std::string_view name;
    editors::Rgba colour;
    /** The pedal it is modelled on (row 12: a phrase). */
    std::string_view gear;
    /** Knob labels as they stand; empty: no such knob. */
    std::array<std::string_view, 3> knobs;
};

inline constexpr std::size_t k_pedal_types = 22;
inline constexpr std::uint64_t k_capture_pedal = 12;

/** The row of type `type`; row 0 for any value outside 1 to 21.  [any] */
const PedalRow& pedal_row(std::uint64_t type) noexcept;

/** The lettering of a pedal of colour `c`: light below a channel sum of
    421, dark from there.  [any] */
editors::Rgba pedal_lettering(editors::Rgba c) noexcept;
/** The knob look of a pedal of colour `c`: the light metal knob (0) below a
    channel sum of 200, the black one (3) from there.  [any] */
std::uint8_t pedal_knob_look(editors::Rgba c) noexcept;

/** What the chain strip shows of one pedal. */
struct PedalSummary {
    std::uint64_t slot = 0;
    std::string name{};
    editors::Rgba colour{};
    bool on = false;
};

/** The name (a capture pedal's library name), colour and on state of slot
    0..7.  [ui] */
PedalSummary pedal_summary(const InsertParamHost& host, std::uint64_t slot);

/** The board at the layout cursor across the available width (at least
    520 points).  [ui] */
void pedalboard(editors::Ui& ui, InsertParamHost& host, RigEditorState& state);

} // namespace orvella::ui
