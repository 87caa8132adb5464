#pragma once
// The narrow column beside the master fader that changes only what is
// heard: speaker mute, dim by 20 dB, mono, and the reference recording in
// place of the mix, with the mix's loudness and highest sample since the
// last Reset when the gain row has room. The switches are the engine's
// control-room and reference cells: none of them is part of the project,
// so nothing here makes an undo step, marks the project changed or reaches
// an export. The section keeps nothing between frames.  [ui]

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <span>
#include <string>

namespace orvella::engine {
class Engine;
}

namespace orvella::ui {

/** The height kept at the bottom of the section for Dim, Mono and REF. */
inline constexpr float k_monitor_switches_height = 66.0f;

/** The colours of the section: from the theme's palette when one matches
    the mode, else the fixed ones of that mode. */
struct MonitorColours {
    editors::Rgba reference{};
    editors::Rgba value{};
    editors::Rgba caption{};
};

/** The colours for `matching` (the stored palette of the current mode, or
    none) in dark or light mode.  [any] */
MonitorColours monitor_colours(const std::optional<editors::Palette>& matching, bool dark) noexcept;

/** What the two read-outs show: the integrated loudness of `blocks` and the
    peak `peak_linear` in dB, each with one decimal or "--" when not finite;
    `peak_hot` when the peak is above -1 dB. */
struct MonitorReadouts {
    std::string loudness{};
    std::string peak{};
    bool peak_hot = false;
};

/** The read-outs of the mix's 100 ms loudness blocks and its peak.  [any] */
MonitorReadouts monitor_readouts(std::span<const double> blocks, float peak_linear);

/** How many read-outs fit in the room `room` left above the three bottom
    switches: 2 from 80 px, 1 from 48 px, else 0.  [any] */
int monitor_readout_count(float room) noexcept;

/** Empties the loudness history and the peak since the last Reset.  [ui] */
void reset_mix_measurement(engine::Engine& engine);

/** Draws the section in a column at the cursor for a gain row
    `fader_height` high: M and the master's automation mode on top, the
    read-outs and Reset while the view is tall and there is room, Dim, Mono
    and REF at the bottom. Without an engine the switches show off and do
    nothing but REF's opening of the reference window. M, off, reads on
    each of `grounds`, what the section lies on.  [ui] */
void monitor_section(PaneState& view, editors::Ui& ui, Document& document, float fader_height,
                     std::span<const editors::Rgba> grounds = {});

} // namespace orvella::ui
