#pragma once
// The editors that always draw in the dark look, whatever the window's
// theme: the modulator and the multiband compressor. Their bodies run with
// the toolkit's built-in dark visuals (the theme's text selection colours
// kept, so that selected text reads as everywhere else) and claim the whole
// width the area offers; the window's own look is back when they end.
//
// Threads: [ui], inside a frame.

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <functional>
#include <span>

namespace orvella::editors {

/** Runs `body` in the dark look, claiming the whole available width. */
void dark_editor_body(Ui& ui, const std::function<void()>& body);

/** `show_modulator_editor` in the dark look. */
void modulator_editor_body_dark(Ui& ui, ParamAccess& params, std::size_t mode, std::span<const float> meters);

/** `show_multiband_editor` in the dark look. */
void multiband_editor_body_dark(Ui& ui, ParamAccess& params, std::span<const float> meters, MultibandView& view,
                                std::size_t bands);

} // namespace orvella::editors
