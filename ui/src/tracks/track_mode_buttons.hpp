#pragma once
// The two mode buttons of a track, shared by the mixer strips and the
// timeline's track headers: the automation mode button with its menu (also
// the master strip's) and the input monitoring button with its menu. Every
// mode chosen is one undo step; nothing is kept between frames but the
// toolkit's popup state.  [ui]

#include "orvella/ui/document/document.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** The short name of a mode ("Off", "Read", ..., "Trim"), never
    translated.  [any] */
std::string_view automation_mode_name(AutomationMode mode) noexcept;

/** What a mode does, translated ("Write: records every control during the
    whole playback").  [any] */
std::string automation_mode_help(AutomationMode mode);

/** The colour of a mode's short name on its button: Off weak, Read green,
    the writing modes red.  [any] */
editors::Rgba automation_mode_colour(AutomationMode mode, editors::Rgba weak) noexcept;

/** Sets the automation mode of the master (no track) or of a track as the
    undo step "Automation mode"; a track's automation-linked group follows
    unless `alone` (Ctrl held), which raises `groups_off` for the edit only.
    Nothing is recorded when nothing changes.  [ui] */
void set_automation_mode_step(History& history, std::optional<std::uint64_t> track, AutomationMode mode,
                              bool alone);

/** The rows of the automation mode menu of the master (no track) or of a
    track currently in `current`: a title and the six modes' descriptions.
    Another mode is set (Ctrl: that track alone) and the menu closes; the
    current mode's row keeps the menu open and records nothing.  [ui] */
void automation_mode_menu(editors::Ui& ui, AutomationMode current, History& history,
                          std::optional<std::uint64_t> track);

/** The automation mode button of the master or of a track, exactly `width`
    by `height`: the mode's short name, its help as the tooltip; a click
    opens the mode menu below it, a further click closes it. A track id that
    names no track shows Off.  [ui] */
editors::Response automation_mode_button(editors::Ui& ui, Document& document, bool master, std::uint64_t track,
                                         float width, float height);

/** What a monitoring mode does, translated.  [any] */
std::string monitor_mode_help(MonitorMode mode);

/** Auto, then Input, then Off, then Auto again.  [any] */
MonitorMode next_monitor_mode(MonitorMode mode) noexcept;

/** Gives every listed track found `mode` as one undo step "Input
    monitoring"; nothing is recorded when none changes.  [ui] */
void set_input_monitoring(History& history, const std::vector<std::uint64_t>& tracks, MonitorMode mode);

/** The tracks a monitoring choice on `track` reaches: the whole selection
    when the track is one of two or more selected, else the track alone.  [ui] */
std::vector<std::uint64_t> monitor_targets(const Document& document, std::uint64_t track);

/** Whether the engine lets the track hear its input at this moment (its
    monitoring cell at 0.5 or more); false without the engine's cells.  [ui] */
bool hears_input(Document& document, std::uint64_t track);

/** The three monitoring rows, the clicked track's mode selected; any row
    chosen sets that mode on `targets` and closes the menu.  [ui] */
void monitor_mode_menu(editors::Ui& ui, const Track& clicked, const std::vector<std::uint64_t>& targets,
                       History& history);

/** The input monitoring button of a track in `box`: a small loudspeaker
    (slashed for Off, with an "A" for Auto), lit while the input is heard. A
    click gives the targets the next mode, a right-click opens the menu.
    Unlit it paints no fill: its "A" reads on each of `grounds`, what it
    lies on. The button's response.  [ui] */
editors::Response monitor_mode_button(editors::Ui& ui, editors::Rect box, Document& document,
                                      const Track& track,
                                      std::span<const editors::Rgba> grounds = {});

} // namespace orvella::ui
