#pragma once
// The editor of the tape machine processor: the chosen machine painted on
// top with reels that run up to speed while signal passes and two needle
// meters, and below a dark panel with the machine, speed and tape choices
// and the knob sections of the other parameters. It keeps only its
// animation in `TapeEditorState`; every edit goes through the access.
//
// Threads: [ui], inside a frame.

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

/** The whole editor for one frame; `meters` are the latest readings in dB
    (input, output), possibly fewer. */
void show_tape_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, TapeEditorState& state);

/** The lower panel's content, drawn in the dark look whatever the theme:
    the choices row and three knob sections tinted `accent`. */
void tape_sections(Ui& ui, ParamAccess& params, Rgba accent);

/** The machine, speed and tape choices side by side. */
void tape_choice_row(Ui& ui, ParamAccess& params);

/** A small caption over one button per choice of `id`; the i-th of
    `descriptions` (English), when given, is the i-th button's tooltip. */
void described_choice(Ui& ui, ParamAccess& params, std::string_view caption, std::string_view id,
                      const std::vector<std::string>& descriptions);

} // namespace orvella::editors
