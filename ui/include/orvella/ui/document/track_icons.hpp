#pragma once
// The thirty track icons: the name a track keeps for its chosen icon, the
// glyph of the icon font and the display name, the icon a track shows and the
// guess made when the user chose none. The painter and the chooser sit with
// the track pieces (tracks/track_icons); the document names a new bus
// after the icons of the tracks it gathers, so the lookup sits here, below
// both.  [any]

#include "orvella/core/project.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella::ui {

/** One of the thirty icons, in the order of their table (one byte). */
enum class TrackIcon : std::uint8_t {
    Waveform, Vocals, Choir, Speech, Drums, Kick, Snare, RackTom, FloorTom, Cymbals,
    Hihat, DrumMachine, Bass, Sub, Guitar, Electric, Piano, Synth, Pad, Bells,
    Strings, Brass, Winds, Instrument, Loop, Fx, Bus, Folder, Click, Cue,
};
inline constexpr std::size_t track_icon_count = 30;

/** The icon at `index` in the table, or none past it.  [any] */
std::optional<TrackIcon> track_icon_at(std::size_t index) noexcept;
/** The name `Track.icon` keeps for the icon ("rack_tom"); empty for a value
    past the table.  [any] */
std::string_view track_icon_key(TrackIcon icon) noexcept;
/** The icon whose stored name is exactly `key`, letter case and all, or
    none.  [any] */
std::optional<TrackIcon> track_icon_of_key(std::string_view key) noexcept;
/** The icon's private-use code point in the icon font; 0 past the table.  [any] */
char32_t track_icon_code_point(TrackIcon icon) noexcept;
/** That code point as UTF-8, to head a text or be painted alone; empty past
    the table.  [any] */
std::string_view track_icon_glyph(TrackIcon icon) noexcept;
/** The translated display name ("Rack tom"); "Other instrument" for a value
    past the table.  [any] */
std::string_view track_icon_label(TrackIcon icon);

/** The icon to show for `track`: the one its `icon` names exactly, else the
    guess, corrected by the instrument role its preparation recorded.  [any] */
TrackIcon track_icon(const Project& project, const Track& track);
/** The automatic icon, from the words of the track's name (English and
    French), then its kind, inserts, notes, parent, children, clips and the
    sends it receives. Callers pass depth 0; a parent is followed while the
    depth is 3 or less, so a loop of parents ends.  [any] */
TrackIcon guess_track_icon(const Project& project, const Track& track, std::uint64_t depth);

} // namespace orvella::ui
