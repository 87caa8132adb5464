#pragma once
/** The rig in one line above the pedalboard: a signal line with a chip per
    element, the pedals before the amp, the amp, the cabinet, then the
    time-based pedals. A pedal's chip switches it, the amp's opens the amp
    picker, the cabinet's opens the cabinet menu.

    Nothing is kept between frames but the menu's open state, which the
    toolkit keeps. Interface thread only.  [ui] */

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace orvella::ui {

class InsertParamHost;
struct RigEditorState;

enum class ChainChipKind : std::uint8_t { Pedal = 0, Amp = 1, Cab = 2 };

struct ChainChip {
    ChainChipKind kind = ChainChipKind::Pedal;
    std::uint64_t slot = 0;
    std::string name{};
    editors::Rgba colour{};
    bool on = true;
};

/** The chips in signal order.  [ui] */
std::vector<ChainChip> chain_chips(const InsertParamHost& host);

/** The label colour on a chip: #141414 on a light colour (luma above 150),
    else white.  [any] */
editors::Rgba chain_label_colour(editors::Rgba chip) noexcept;

/** The strip: a row of the available width, 42 points high.  [ui] */
void rig_chain_strip(editors::Ui& ui, InsertParamHost& host, RigEditorState& state);

} // namespace orvella::ui
