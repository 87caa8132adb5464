#pragma once
/** The body of one section card of the Preferences window: its settings as
    rows of the standard control height, as wide as the card, 2 apart, each
    drawn by the window's row painter.  [ui] */

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <functional>
#include <span>

namespace orvella::ui {

/** Draws one setting's label and control into its row, the layout cursor
    at the row's top left. */
using SettingsRowPainter = std::function<void(editors::Ui&, std::uint8_t setting, editors::Rect row)>;

/** The rows of `settings` in order, from the layout cursor down; nothing
    for a section without settings.  [ui] */
void settings_card_rows(std::span<const std::uint8_t> settings, const SettingsRowPainter& paint_row, editors::Ui& ui);

} // namespace orvella::ui
