#pragma once
/** Decisions of the pane bodies that need no drawing: whose effects the
    Rack shows.  Interface thread.  [ui] */

#include "orvella/core/insert.hpp"
#include "orvella/core/project.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvella::ui {

/** The chain the Rack shows: `rack_owner` when set (none when it no longer
    exists); else the focused clip when it sits on a main lane, has clip
    effects, and no usable track is selected or it lies on the last selected
    one; else the last selected track unless it is a VCA; else the master
    when selected; else none ("Select a track to see its effects here.").  [ui] */
std::optional<ChainOwner> rack_chain_owner(const Project& project, const std::optional<ChainOwner>& rack_owner,
                                           std::optional<std::uint64_t> focused_clip,
                                           const std::vector<std::uint64_t>& selected_tracks,
                                           bool master_selected);

} // namespace orvella::ui
