#pragma once
/** The two button groups that open the transport display: go to start,
    play/pause, stop, record and "Panic"; then the loop, punch, metronome,
    reference and low latency switches. None changes the project: each click
    appends its action to the context's list, in button order. The metronome
    and "REF" open their settings windows on a secondary click.  [ui] */

#include "transport/transport_context.hpp"

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <optional>
#include <string>

namespace orvella::ui {

inline constexpr editors::Rgba k_transport_green = editors::Rgba::rgb(86, 196, 110);
inline constexpr editors::Rgba k_transport_red = editors::Rgba::rgb(232, 72, 72);

/** A symbol button with its action's tooltip; the action on a primary click
    (or keyboard activation), else none.  [ui] */
std::optional<Action> transport_button(editors::Ui& ui, const std::vector<Binding>& bindings, bool symbols,
                                       float scale, std::uint8_t symbol, bool lit, editors::Rgba colour,
                                       Action action);

/** The "Panic" tooltip: the action's tooltip and what the panic does.  [any] */
std::string panic_tooltip(const std::vector<Binding>& bindings, bool symbols);

/** Go to start, play/pause, stop, record and "Panic".  [ui] */
void transport_buttons(editors::Ui& ui, TransportContext& context);

/** Loop, punch, metronome, "REF" and low latency.  [ui] */
void transport_switches(editors::Ui& ui, TransportContext& context, const Project& project);

/** The widths the two groups take, without their frames.  [any] */
float transport_buttons_width(float scale) noexcept;
float transport_switches_width(float scale) noexcept;

/** Whether any of the switches is on: loop, punch, metronome, the
    reference heard or low latency.  [any] */
bool any_switch_on(const TransportContext& context, const Project& project) noexcept;

/** The width of the button of the row's menu of folded groups, points at
    scale 1; it is as high as the others. */
inline constexpr float k_folded_groups_button_width = 24.0f;

/** The button of the row's menu of folded groups ("»"), filled with the
    accent when `lit`; true when clicked.  [ui] */
bool folded_groups_button(editors::Ui& ui, const TransportContext& context, bool lit);

} // namespace orvella::ui
