#pragma once
/** The pieces of the metronome and reference windows that the transport
    bar's dialogs draw inside their frames: the metronome window's footer
    row, its list of click sounds and its bar choices, and the reference
    window's footer row. Each piece only draws and writes the answers the
    window hands it; the window acts on them. Every text is translated.

    Interface thread only, inside a toolkit window.  [ui] */

#include "dialogs/segmented_control.hpp"

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella::ui {

/** A new project's metronome with `enabled` kept: what "Default settings"
    goes back to.  [ui] */
MetronomeSettings default_metronome(bool enabled);

/** The metronome window's footer: "Default settings" at the left, which
    puts back a new project's settings but leaves the click on or off, and
    "Close" at the right end, whose click state is written to `close` every
    frame.  [ui] */
void metronome_footer(editors::Ui& ui, bool& close, MetronomeSettings& settings);

/** The translated name of a click sound ("Wood block" for Woodblock).  [ui] */
std::string_view metronome_sound_name(MetronomeSound sound);

/** The open list of the "Sound" drop-down: one entry per sound, the current
    one selected. True when a click chose another sound, which `sound` then
    holds; a click on the current one changes nothing.  [ui] */
bool metronome_sound_list(MetronomeSound& sound);

/** The choices of the "Count-in" and "Pre-roll" rows, in bars: "Off", "1 bar",
    "2 bars", "4 bars" (0, 1, 2, 4), translated now.  [ui] */
std::array<SegmentOption<std::uint32_t>, 4> metronome_bar_options();

/** The "Pre-roll" row's control over `pre_roll` with the row's options,
    under an id of its own so that it never shares the count-in's segments.
    True when a click chose another value.  [ui] */
bool pre_roll_control(editors::Ui& ui, std::uint32_t& pre_roll,
                      const std::array<SegmentOption<std::uint32_t>, 4>& options);

/** The reference window's footer: one accent-filled button at the right
    end. Without a reference track "Choose a song…", whose click sets
    `choose` (never cleared here). With one "Back to the mix" while
    `hearing`, else "Hear the reference"; a click writes the other state to
    `listening` (never cleared here).  [ui] */
void reference_footer(editors::Ui& ui, const std::optional<ReferenceTrack>& reference, bool hearing, bool& choose,
                      std::optional<bool>& listening);

} // namespace orvella::ui
