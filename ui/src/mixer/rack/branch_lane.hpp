#pragma once
/** One branch of a parallel container in the Rack, drawn as a lane: its
    name (renamed or removed from its menu), its effects as slots or "dry
    signal", a "+" that adds to its end, and its level, solo and mute. The
    lane is also a drop zone: an insert let go over it goes to the branch's
    end. Every change is one undo step; a fader gesture and the typing of a
    name merge into one.  [ui] */

#include "orvella/core/insert.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

class Document;

/** The fader position 0..1 of a level in dB, on nine points from −60 to
    +12 dB; the level is clamped first.  [any] */
float branch_level_position(float db) noexcept;
/** The level in dB at a fader position, clamped to 0..1.  [any] */
float branch_level_db(float position) noexcept;
/** The fader's readout: "-∞" at or below −59.95 dB, else one decimal.  [any] */
std::string branch_level_text(float db);
/** A slot's width for a name laid out `name_width` wide: 34 more, within
    56..120.  [any] */
float branch_slot_width(float name_width) noexcept;

/** Changes branch `index` of the container `parallel` (found depth-first
    in the owner's chain) as one undo step; nothing is recorded when the
    owner, the container or the branch is gone or nothing changed.  [ui] */
void edit_branch(Document& document, ChainOwner owner, std::uint64_t parallel, std::size_t index,
                 std::string_view label, std::optional<std::string> merge_key,
                 const std::function<void(Branch&)>& change);

/** Draws branch `index` of `parallel` in `lane` and carries out what is
    done in it. `parallel` and `branch` are the frame's copies.  [ui] */
void draw_branch_lane(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, const Insert& parallel,
                      std::size_t index, const Branch& branch, editors::Rect lane);

} // namespace orvella::ui
