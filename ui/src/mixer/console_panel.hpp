#pragma once
// The project's console colour: the panel with its on/off switch, the five
// model cards that show each model's harmonics, the amount and hiss, and
// gain staging; and the switch alone, as the mixer's tool bar shows it.
// The panel keeps no state: each frame it copies the project's console and
// every change is one undo step of the document's history. The measured
// harmonics are kept in the toolkit's memory of the context, per model and
// 5 % step of the amount.  [ui]

#include "orvella/ui/document/document.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <functional>

namespace orvella::ui {

/** The panel's width, and its frame's margin inside a popup. */
inline constexpr float k_console_panel_width = 560.0f;
inline constexpr float k_console_popup_margin = 10.0f;

/** The power switch of all console colours, 22 × 22 at the layout cursor:
    dimmed while they are off, else green for the Neutral model or the
    model's colour; a click inverts `Project::console_off` as one undo step
    "Console colors off" or "Console colors on".  [ui] */
editors::Response console_colors_switch(editors::Ui& ui, Document& document);

/** The whole panel, 560 wide, at the layout cursor.  [ui] */
void console_panel(editors::Ui& ui, Document& document);
/** The panel inside a frame of 10-point margins, as the tool bar's popup and
    the master's console dot show it.  [ui] */
void console_panel_popup(editors::Ui& ui, Document& document);

/** The switch and the title "Console color".  [ui] */
void console_title_row(editors::Ui& ui, Document& document);
/** The five cards in display order, with `model` selected and the bars of
    the four coloured models measured at `amount`; a click on another card
    chooses its model as the undo step "Console color".  [ui] */
void console_model_cards(editors::Ui& ui, ConsoleModel model, float amount, Document& document);
/** The amount row and the "Hiss and crosstalk" switch, inert and dimmed
    unless `enabled`.  [ui] */
void console_settings_section(editors::Ui& ui, bool enabled, Document& document, float amount);
/** "Amount" and its slider over `amount`; each change is the undo step
    "Console amount" merged under "console-amount" until the drag ends.  [ui] */
void console_amount_row(editors::Ui& ui, float amount, Document& document);

/** What an amount slider did this frame: the value it moved to, and whether
    the gesture ended (a drag let go, or a change without a drag), so the
    merged undo step must be closed. */
struct AmountSliderChange {
    bool changed = false;
    float value = 0.0f;
    bool ended = false;
};
/** The label "Amount" and a slider from 0 to 100 with " %" after the value,
    under the toolkit id `id`.  [ui] */
AmountSliderChange console_amount_slider(editors::Ui& ui, const char* id, float amount);

/** Measures the levels in dB of the 2nd to 6th harmonics of a model at an
    amount on a tone at a level (dBFS). */
using HarmonicsMeasure = std::function<std::array<float, 5>(std::uint64_t model, float amount, float level_db)>;

/** The key of the harmonics kept for a model and round(amount / 5).  [any] */
ImGuiID console_harmonics_key(ConsoleModel model, float amount) noexcept;

/** The five harmonic levels of `model` at `amount` on a tone at −12 dBFS:
    those kept for its model and 5 % step, else measured now with
    `measure` and kept.  [ui] */
std::array<float, 5> console_harmonics(editors::Ui& ui, ConsoleModel model, float amount,
                                       const HarmonicsMeasure& measure);

} // namespace orvella::ui
