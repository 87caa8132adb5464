#pragma once
/** The tempo panel of the transport display: the project's first tempo and
    signature, dragged, typed or tapped. Every edit replaces the tempo map by
    one tempo and one signature and is one undo step "Tempo"; successive
    edits merge until a drag ends or a typed value is entered.  [ui] */

#include <orvella/core/history.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvella::ui {

inline constexpr std::array<std::uint32_t, 4> denominator_choices{ 2, 4, 8, 16 };

/** The panel's width, points at scale 1; it is 40 high. */
inline constexpr float k_tempo_panel_width = 226.0f;

/** Adds a tap at `now` (seconds) to the list, which a pause of more than 2 s
    clears and which keeps the last 8 taps; the tapped tempo (20.0..400.0,
    one decimal) once two taps are apart.  [any] */
std::optional<double> tap_tempo(std::vector<double>& taps, double now);

/** Replaces the project's tempo map by one tempo and one signature as the
    merging undo step "Tempo"; nothing when that changes nothing.  [ui] */
void apply_tempo_edit(History& history, double bpm, std::uint32_t numerator, std::uint32_t denominator);

/** The numerator field, "/" and the denominator choice; true when the user
    changed either (the numerator field's activity is left as the toolkit's
    last item but one).  [ui] */
struct SignatureEdit {
    bool changed = false;
    /** A drag of the numerator ended or a typed numerator was entered. */
    bool closes_merge = false;
};
SignatureEdit signature_editor(editors::Ui& ui, float scale, std::uint32_t& numerator, std::uint32_t& denominator,
                               editors::Rgba text_colour);

/** The panel; applies the user's edits to the history.  [ui] */
void tempo_panel(editors::Ui& ui, float scale, History& history, editors::Rgba deepest);

} // namespace orvella::ui
