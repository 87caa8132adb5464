#pragma once
// The strip under every effect window's editor: the Sidechain button for
// effects with a key input, the IN and OUT meters, the Output gain and the
// Match listening aid with its Keep.

#include <orvella/editors/effect_frame/effect_window_host.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <string>

namespace orvella::editors {

inline constexpr float effect_bottom_panel_height = 45.0f;

/** The correction as shown: an explicit sign, one decimal, " dB" (+0.0 dB
    under 0.05 either way).  [any] */
std::string match_correction_text(float db);

/** Output as shown: one decimal, a minus only when negative, " dB".  [any] */
std::string output_gain_text(float db);

/** The bar width of each meter block for a free width: with the loudness
    text when `with_text` comes back set; 0 when no meters fit.  [any] */
struct MeterFit {
    float bar = 0.0f;
    bool with_text = false;
};
MeterFit fit_meters(float free_width, float label_width);

/** Draws the panel's content over `panel` (the caller places the panel);
    `match` is the window's Match switch, turned on and off here. The
    meters move only while the window repaints: its caller asks for the
    next frame within 50 ms.  [ui] */
void effect_bottom_content(Ui& ui, EffectWindowHost& host, bool& match, bool takes_sidechain, Rect panel);

/** Begins a panel `height` high over the room's width at the cursor,
    without padding or scroll bar, named `id`, the way an effect window
    stacks its panels at its bottom; gives its rectangle, none when nothing
    of it shows. `end_fixed_panel` ends it either way.  [ui] */
std::optional<Rect> begin_fixed_panel(const std::string& id, float height);
void end_fixed_panel();

/** A bottom panel of `effect_bottom_panel_height` whose id carries the
    insert id, at the cursor, with `effect_bottom_content` inside.  [ui] */
void effect_bottom_panel(Ui& ui, EffectWindowHost& host, bool& match, bool takes_sidechain);

} // namespace orvella::editors
