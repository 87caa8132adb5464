#pragma once
/** The six quick transforms of the note editor, applied at once without
    settings: Legato, Reverse, Mirror, Glue, Mute or unmute and Double
    length. Each operation works on one clip's notes and the target indexes
    into them (indexes past the end are ignored); `apply_quick_transform`
    runs one over every open clip as one undo step.

    No shape is shorter than 16 samples; only Glue removes notes.  [any]
    unless marked otherwise. */

#include "orvella/core/clip.hpp"
#include "orvella/ui/piano_roll/music.hpp"
#include "orvella/ui/piano_roll/piano_roll_view.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** In the order the menus list them. */
enum class QuickTransform : std::uint8_t {
    Legato = 0,
    Reverse = 1,
    Mirror = 2,
    Glue = 3,
    MuteOrUnmute = 4,
    DoubleLength = 5,
};
inline constexpr std::size_t k_quick_transform_count = 6;

/** The translated row label, also the undo step's name; a value past the
    last gives Legato's.  [any] */
std::string_view quick_transform_name(QuickTransform which);
/** The translated hover text of the row.  [any] */
std::string_view quick_transform_help(QuickTransform which);

/** Each target lasts up to the next later start among all the clip's notes
    (at least 16 samples); the last note stays.  [any] */
void legato_notes(std::vector<Note>& notes, std::span<const std::size_t> targets);
/** The targets played backwards within the span they cover.  [any] */
void reverse_notes(std::vector<Note>& notes, std::span<const std::size_t> targets);
/** The targets' keys turned upside down between their lowest and highest,
    then snapped into the scale while one is active.  [any] */
void mirror_notes(std::vector<Note>& notes, std::span<const std::size_t> targets, const ScaleSetting& scale);
/** Touching or overlapping targets of one key become one note; returns
    nothing, the joined notes are gone from the list.  [any] */
void glue_notes(std::vector<Note>& notes, std::span<const std::size_t> targets);
/** All targets muted while one is not, else all unmuted.  [any] */
void toggle_mute_notes(std::vector<Note>& notes, std::span<const std::size_t> targets);
/** Distances from the first target and lengths doubled (saturating, at
    least 16 samples).  [any] */
void double_length_notes(std::vector<Note>& notes, std::span<const std::size_t> targets);

/** The quick transform on the selected notes of the view's open clips (all
    of them when none is selected), clip by clip, committed as one undo step
    named after it; the notes still there stay selected. Nothing happens
    without an open MIDI clip.  [ui] */
void apply_quick_transform(PianoRollView& view, QuickTransform which);

} // namespace orvella::ui
