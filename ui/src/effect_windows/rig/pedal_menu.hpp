#pragma once
/** What changes which pedals are plugged in: the pedal menu (the built-in
    types in four groups, a capture from the library, move left or right,
    remove), opened from a pedal's pencil or from the "+" socket, and
    `move_pedals`, the one rewrite of the eight pedal slots behind every
    reordering and removal.

    Interface thread only.  [ui] */

#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::ui {

class InsertParamHost;
struct RigEditorState;

/** One heading of the menu and its pedal types, in menu order. */
struct PedalMenuGroup {
    std::string_view heading;
    std::vector<std::uint64_t> types;
};
const std::array<PedalMenuGroup, 4>& pedal_menu_groups();

/** Rewrites the eight pedal slots from `order` (at most eight distinct
    slots): slot i + 1 takes the type, on state, knobs and capture file of
    slot order[i] + 1, read all before anything is written; the slots past
    the order are reset (type 0, on, knobs 5, no file). One undo step "Move
    pedals" when anything changed; the host shows the new values at once.  [ui] */
void move_pedals(InsertParamHost& host, std::span<const std::uint64_t> order);

/** The menu of slot `slot` attached to `anchor` (the pencil or the "+"
    socket): a click on the anchor opens or closes it. `used` are the board's
    slots in board order.  [ui] */
void pedal_menu(editors::Ui& ui, InsertParamHost& host, std::uint64_t slot, RigEditorState& state,
                const editors::Response& anchor, std::span<const std::uint64_t> used);

/** Whether the menu attached to `anchor` is open.  [ui] */
bool pedal_menu_open(const editors::Response& anchor);

} // namespace orvella::ui
