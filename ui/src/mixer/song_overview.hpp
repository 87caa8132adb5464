#pragma once
// The reckoning behind the song strip at the bottom of an insert window:
// the song's length, the ruler's scale, which clips the overview shows for
// the insert's owner, the overview's columns, the track its Solo acts on,
// and the time read-out. Plain functions over the project.
//
// Threads: [ui].

#include "document/song_position.hpp"

#include <orvella/core/insert.hpp>
#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/media/peaks.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

class Document;

/** The clips the overview of `owner`'s insert window shows: a track's own
    and those of every track routed into it, also through buses (at most 64
    hops); the master: every track's; a clip: that clip alone. Main lanes
    only.  [any] */
std::vector<const Clip*> overview_clips(const Project& project, ChainOwner owner);

/** The track the strip's Solo acts on: the owner track, or the track whose
    main lane holds the owner clip; none for the master.  [any] */
std::optional<std::uint64_t> solo_track(const Project& project, ChainOwner owner) noexcept;

/** The peaks of a clip's media, or null while there are none.  [ui] */
using ClipPeaks = std::function<const media::Peaks*(const Clip&)>;

/** The overview's `columns` values from 0 to 1 over a song of `length`
    frames: a MIDI clip's columns at least 0.35, an audio clip's on a 36 dB
    scale below the loudest column.  [ui] */
std::vector<float> song_overview(const Project& project, ChainOwner owner, std::uint64_t length,
                                 std::size_t columns, const ClipPeaks& peaks);

/** Toggles the track's solo, with the tracks grouped with it for solo, as
    one step "Solo {name}"; nothing for a track that is gone.  [ui] */
void toggle_song_solo(Document& document, std::uint64_t track_id);

/** The song strip's height at an insert window's bottom. */
inline constexpr float k_song_strip_height = 52.0f;

/** The song strip of an insert window in `area` (52 points high in the
    window's bottom panel): play/pause, the owner's Solo (not for the
    master), the loop, and the song's overview as a ruler that a click
    locates on and a drag of more than a quarter second loops, with the
    markers and the time read-out.  [ui] */
void plugin_window_transport(editors::Ui& ui, Document& document, ChainOwner owner, editors::Rect area);

/** The song strip in a panel of its own at the cursor, `k_song_strip_height`
    high over the room's width, whose id carries the insert id.  [ui] */
void effect_window_song_area(editors::Ui& ui, Document& document, ChainOwner owner, std::uint64_t insert_id);

} // namespace orvella::ui
