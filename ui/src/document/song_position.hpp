#pragma once
// Positions in the song shared by the strips that play it (the insert
// windows' song strip, the Express Mix preview band): its length, the time
// read-out, where a pointer on a ruler points, whether a drag was a click,
// the playhead, and moving or looping it without an undo step.
//
// Threads: [ui].

#include <orvella/core/project.hpp>

#include <cstdint>
#include <string>

namespace orvella::ui {

class Document;

/** The song's length in project frames: the latest end of a clip on any
    track's main lane, at least 1.  [any] */
std::uint64_t song_length(const Project& project) noexcept;

/** A song position as whole minutes, a colon and two digits of seconds
    ("2:05"), from the whole seconds of `frames` at `rate` (0 counts as 1).  [any] */
std::string song_time_text(std::uint64_t frames, std::uint32_t rate);

/** The song position under `x` on a ruler from `left` `width` points wide
    (clamped to the song).  [any] */
std::uint64_t ruler_position(float x, float left, float width, std::uint64_t length) noexcept;

/** Whether a drag on the ruler from `anchor` to `release` is only a click:
    a quarter of a second or less at the project's `rate`.  [any] */
bool drag_is_click(std::uint64_t anchor, std::uint64_t release, std::uint32_t rate) noexcept;

/** The engine's playhead in project frames.  [ui] */
std::uint64_t song_playhead(const Document& document);

/** Moves the playhead to `position`, at most the song's `length`, without
    starting or stopping playback.  [ui] */
void locate_song(Document& document, std::uint64_t position, std::uint64_t length);

/** Loops from `lo` to `hi` (turned on, no undo step, the project marked
    modified) and moves the playhead to `lo`.  [ui] */
void loop_song_passage(Document& document, std::uint64_t lo, std::uint64_t hi, std::uint64_t length);

} // namespace orvella::ui
