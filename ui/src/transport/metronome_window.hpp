#pragma once
/** The metronome window: whether the click sounds, its level and sound,
    clicks per beat, how compound meters are counted, accents and groups,
    and what the click does before and while recording, over a picture of
    one bar of clicks. The body keeps nothing between frames: it draws from
    and writes to the working copy it is handed. The host shows it as a
    floating dialog and writes a changed copy back into the project without
    an undo step, marking it changed.

    Interface thread only, inside a toolkit window.  [ui] */

#include <orvella/core/history.hpp>
#include <orvella/core/project.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvella::ui {

/** Group starts in the rhythm strip, in every theme. */
inline constexpr editors::Rgba k_group_start_colour = editors::Rgba::rgb(240, 180, 60);
/** The text of groups that do not fill the bar, in every theme. */
inline constexpr editors::Rgba k_groups_error_colour = editors::Rgba::rgb(232, 72, 72);
inline constexpr float k_rhythm_strip_height = 54.0f;
/** The dialog's preferred width. */
inline constexpr float k_metronome_window_width = 640.0f;

/** 6/8, 9/8, 12/8…: eighths, a numerator divisible by 3 and above 3.  [any] */
bool is_compound_meter(std::uint32_t numerator, std::uint32_t denominator) noexcept;

/** The grouping presets the "Groups" row offers for a numerator; none for
    most.  [any] */
std::span<const std::string_view> metronome_group_presets(std::uint32_t numerator) noexcept;

/** The footer's summary: "The click is off", else the sound's name, "{count}
    per beat", "while recording" and "count-in {bars}" as they apply,
    joined with " · ".  [ui] */
std::string metronome_summary(const MetronomeSettings& settings);

/** Whether the working copy differs from the project's settings in any
    field, `groups` as text; a `gain_db` that is not a number on either side
    always differs.  [any] */
bool metronome_changed(const MetronomeSettings& project, const MetronomeSettings& working) noexcept;

/** Draws the body, or with `footer` the summary and the footer buttons;
    edits `settings` in place, and `close_requested` is written with the
    footer's "Close".  [ui] */
void metronome_window(editors::Ui& ui, MetronomeSettings& settings, std::uint32_t numerator,
                      std::uint32_t denominator, bool& close_requested, bool footer);

/** One frame of the open window over the project of `history`, with the
    time signature at `playhead` (project samples): a copy that differs in
    any field (a `gain_db` that is not a number always does) replaces the
    project's settings and raises the change counter, with no undo step.
    Closes on the header's close or "Close".  [ui] */
void metronome_window_host(editors::Ui& ui, History& history, std::uint64_t playhead);

} // namespace orvella::ui
