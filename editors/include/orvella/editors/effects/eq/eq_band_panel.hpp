#pragma once
// The row of cards under the EQ's curve: the selected band's type, slope,
// placement and switches, its shape knobs, its dynamics, and the output
// with the automatic gain. The panel's own controls write through
// `set_many` (one undo step each), knobs through their own path, solo only
// as a live value.
//
// Threads: [ui], inside a frame.

#include <orvella/editors/effects/eq/eq_model.hpp>

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvella::editors {

/** The least height of a band panel card's content. */
inline constexpr float eq_card_min_height = 112.0f;

/** What the panel hands every card. */
struct EqPanelContext {
    ParamAccess& params;
    EqEditorState& state;
    std::span<const float> dynamic_gains;  // dB per band index; may be short
    Rgba title_colour;  // the titles but the band card's, the dynamic reading
    Rgba accent;  // the output knob
};

/** Four cards for the selected band ("Band n", "Shape", "Dynamics",
    "Output"), only "Output" when it is not in use; cards 8 apart. */
void eq_band_panel(Ui& ui, const EqUsedBands& used, EqEditorState& state, ParamAccess& params,
                   std::span<const float> dynamic_gains, Rgba title_colour, Rgba accent);

/** The slope segments 6 .. 48; a click writes `b<n>_slope` as one step. */
void eq_slope_selector(Ui& ui, std::uint32_t slope, std::size_t band, ParamAccess& params);

/** The placement segments St, L, R, M, S; a click writes `b<n>_place`. */
void eq_placement_selector(Ui& ui, std::uint8_t place, std::size_t band, ParamAccess& params);

/** Threshold, range, attack and release of a band, 44 px amber knobs,
    inert while the band is not dynamic. */
void eq_dynamic_knobs(Ui& ui, bool dynamic, ParamAccess& params, std::size_t band);

/** The card bodies, each inside its card. */
void eq_band_card(Ui& ui, const EqPanelContext& c, std::size_t band, const dsp::EqBand& b, std::string_view title);
void eq_shape_card(Ui& ui, const EqPanelContext& c, std::size_t band, const dsp::EqBand& b, std::string_view title);
void eq_dynamics_card(Ui& ui, const EqPanelContext& c, std::size_t band, const dsp::EqBand& b,
                      std::string_view title);
void eq_output_card(Ui& ui, const EqPanelContext& c, std::string_view title);

/** The dynamic band's reading under its switch: what the range does, then
    the current gain change ("Cuts up to 6.0 dB … · 0.0 dB").  [ui] */
std::string eq_dynamic_text(float range_db, float reading_db);

/** The auto gain switch's text: "Auto +0.5 dB" while on, else "Auto gain".  [ui] */
std::string eq_auto_gain_text(bool on, float compensation_db);

} // namespace orvella::editors
