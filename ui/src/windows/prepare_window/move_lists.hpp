#pragma once
/** The proposed steps of one row as two lists, "Clean up" and "Bring out",
    each step a line with its switch, its text (its detail as hover text)
    and, for the steps that have one, the amount slider. Edits the steps in
    place.  [ui] */

#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::ui {

inline constexpr editors::Rgba k_clean_up_amber = editors::Rgba::rgb(227, 162, 59);

/** Whether a step kind belongs to "Bring out" (strip EQ, compressor,
    transients, riding); the others are "Clean up".  [any] */
constexpr bool is_bring_out_kind(std::uint8_t kind) noexcept { return kind >= 5 && kind <= 8; }

/** The lists the mode asks for, each in its frame: one column for
    CleanUp or BringOut, two side by side for Both.  [ui] */
void move_sections(editors::Ui& ui, const editors::Palette& palette, ExpressMixMode mode, TrackProposal& proposal,
                   bool& changed);

/** One list at the layout cursor, full width: its title with the dot of
    its colour, then a line per step of its kinds, or "Nothing to do here:
    it is fine as it is.".  [ui] */
void move_section(editors::Ui& ui, std::string_view title, editors::Rgba colour, bool bring_out,
                  std::vector<ProposedMove>& moves, const editors::Palette& palette, bool& changed);

/** One step: the switch (none for strip silence, its room kept), the line
    cut to fit, greyed while off, and the amount slider at the right end
    while on for kinds 1 to 8.  [ui] */
void move_line(editors::Ui& ui, const editors::Palette& palette, std::string_view line, std::string_view detail,
               std::uint8_t kind, bool& on, float& amount, bool& changed);

} // namespace orvella::ui
