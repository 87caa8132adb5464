#pragma once
// The pieces of the reverb editor: how long the reverb rings at each
// frequency, the handles of its decay graph and their picking, the graph
// itself and the cells of its knob panel.
//
// Threads: [ui], inside a frame (the decay model and picking: [any]).

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvella::editors {

inline constexpr Rgba reverb_low_cut_colour = Rgba::rgb(236, 92, 92);
inline constexpr Rgba reverb_lows_colour = Rgba::rgb(240, 160, 64);
inline constexpr Rgba reverb_decay_colour = Rgba::rgb(102, 214, 150);
inline constexpr Rgba reverb_highs_colour = Rgba::rgb(92, 176, 255);
inline constexpr Rgba reverb_high_cut_colour = Rgba::rgb(196, 120, 255);

inline constexpr std::uint8_t no_reverb_handle = 255;

/** The decay time in seconds at `f` Hz of a reverb of type `type` (0 Room
    .. 5 Shimmer) with decay `decay` s, bass and treble decay in % and the
    bass crossover in Hz. The plate and spring ring as long as the decay
    below a fixed 250 Hz; the other types never ring shorter there.  [any] */
float decay_model(float f, float decay, float bass, float treble, float crossover, std::size_t type) noexcept;

/** A handle of the decay graph: 0 low cut, 1 lows, 2 decay, 3 highs, 4 high
    cut. */
struct ReverbHandle {
    Vec2 pos;
    std::uint8_t kind = 0;
};

/** The kind of the handle nearest `p` and closer than 14 px (the earlier in
    the list on a tie), or `no_reverb_handle`.  [any] */
std::uint8_t pick_reverb_handle(std::span<const ReverbHandle> handles, Vec2 p) noexcept;

/** The reverb's editor: the algorithm and colour row with "Fit to the
    tempo", the decay graph and the knob panel. */
void show_reverb_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, ReverbEditorState& state);

/** The decay graph: decay over frequency, the cuts, beat and bar lines,
    the colour's band limit and the input and tail spectra, with handles for
    the cuts, the lows, the decay and the highs. `type` (0..5) and `colour`
    (0..2) are already read by the editor. */
void reverb_decay_graph(Ui& ui, ParamAccess& params, std::span<const float> meters, ReverbEditorState& state,
                        std::size_t type, std::size_t colour);

/** Cell `index` of the knob panel's side: 0 Decay and Freeze, 1 Pre-delay
    (a note knob while `sync`) and Sync, 2 Mix. */
void reverb_side_cell(Ui& ui, std::size_t index, ParamAccess& params, bool sync, Rgba accent);

/** A 38 px section knob, greyed and inert where the reverb type `type`
    does not use `id`. */
void reverb_knob_cell(Ui& ui, std::size_t type, std::string_view id, std::string_view label, Rgba colour,
                      ParamAccess& params);

/** "Fit to the tempo": the decay to whole quarters of a bar (at least
    one) and pre-delay sync on, one undo step. */
void fit_to_tempo_button(Ui& ui, ParamAccess& params);

} // namespace orvella::editors
