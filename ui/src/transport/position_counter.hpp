#pragma once
/** The position counter of the transport display: the playhead on a main
    line and an optional second line, each in one of the counter formats,
    and the right-click menu that chooses them.  [ui] */

#include "orvella/ui/prefs/preferences.hpp"

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace orvella::ui {

/** The counter's width, points at scale 1; it is 40 high. */
inline constexpr float k_position_counter_width = 196.0f;

/** The formats the menu offers, in its order. */
inline constexpr std::array<TimeFormat, 6> k_counter_formats{ {
    { TimeFormat::Kind::Bars, 0 },
    { TimeFormat::Kind::Time, 0 },
    { TimeFormat::Kind::Timecode, 24 },
    { TimeFormat::Kind::Timecode, 25 },
    { TimeFormat::Kind::Timecode, 30 },
    { TimeFormat::Kind::Samples, 0 },
} };

/** The position (frames at the project's rate) in a format: "  1.1.000",
    "01:05.250", "00:01:05:12" or "480". A timecode of 0 frames per second
    reads as minutes and seconds.  [any] */
std::string counter_text(const TimeFormat& format, const Project& project, std::uint64_t position);

/** The translated name of a format as the menu lists it.  [any] */
std::string time_format_name(const TimeFormat& format);

/** Makes `format` the main one; a second line showing it goes.  [any] */
void choose_main_format(TimeFormat& main, std::optional<TimeFormat>& second, const TimeFormat& format);

/** The rows of the format menu, drawn inside an open popup; changes the two
    formats in place and closes the menu on a choice. The main format and
    the second line never end up equal.  [ui] */
void counter_format_menu(editors::Ui& ui, TimeFormat& main, std::optional<TimeFormat>& second);

/** The well that shows the position; a secondary click opens the format
    menu.  [ui] */
void position_counter(editors::Ui& ui, float scale, bool playing, bool recording, const Project& project,
                      std::uint64_t playhead, Counter& counter);

} // namespace orvella::ui
