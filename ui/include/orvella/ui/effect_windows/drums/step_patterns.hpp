#pragma once
/** A drum pattern is an ordinary MIDI clip seen through a grid of sixteenth
    steps; this header reads and writes it that way. Positions are content
    time (the notes' time base, step 0 at the clip's `offset`); a bar is
    always 16 steps whatever the signature, and the grid takes the tempo at
    the clip's start once, so tempo changes inside the clip do not bend it.

    A clip is a drum pattern when it has notes and a non-empty `variations`
    list (one value per bar). The swing is no field of the clip: the notes
    carry it in their timing and `detect_swing` reads it back.

    Every note operation takes the notes read-only and returns a new,
    unsorted list; `commit_pattern` writes it back as one undo step (the
    project sorts on write). Pure functions, except `commit_pattern`, which
    changes the document. Interface thread.  [ui] */

#include "orvella/core/clip.hpp"
#include "orvella/core/project.hpp"
#include "orvella/editors/theme/rgba.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {
class InsertParamHost;
}

namespace orvella::ui::drums {

inline constexpr std::uint64_t k_steps_per_bar = 16;

/** Variation values, one per bar: A the groove, B the second pattern, the
    fill, 3 to 26 the letters C to Z, and a bar of notes of its own. */
inline constexpr std::uint8_t VARIATION_A = 0;
inline constexpr std::uint8_t VARIATION_B = 1;
inline constexpr std::uint8_t VARIATION_FILL = 2;
inline constexpr std::uint8_t VARIATION_NONE = 255;

/** The step grid of a clip; computed, never stored. */
struct StepGrid {
    double start = 0.0;       ///< content position of step 0: the clip's offset
    double step = 1.0;        ///< samples per step, at least 1
    std::uint64_t steps = 1;  ///< steps of the clip, at least 1

    friend bool operator==(const StepGrid&, const StepGrid&) = default;
};

/** One voice on one step; an empty step is no cell. Written notes carry
    MIDI channel 10 and are never muted. */
struct StepCell {
    std::uint64_t hits = 1;      ///< 2 or more: a roll
    std::uint8_t key = 0;
    std::uint8_t velocity = 100; ///< 1 to 127
    std::uint8_t chance = 100;   ///< the notes' probability, percent
    bool flam = false;           ///< a grace note just before the step

    friend bool operator==(const StepCell&, const StepCell&) = default;
};

/** Bars of a grid: its steps over 16, rounded up, at least 1.  [any] */
std::uint64_t bar_count(const StepGrid& grid) noexcept;

/** How late odd steps lie at `swing` percent (50 straight, 75 or more half
    a step), in samples.  [any] */
double swing_offset(const StepGrid& grid, double swing) noexcept;

/** The grid of any clip: a sixteenth at the tempo in force at its start,
    step 0 at its offset, its length in steps rounded.  [ui] */
StepGrid step_grid(const Project& project, const Clip& clip);

/** The step a content position falls on, with a tolerance of 0.16 step
    before each swung step; none before the first or past the last.  [any] */
std::optional<std::uint64_t> step_at(const StepGrid& grid, double position, double swing) noexcept;

/** Indices, in note order, of the notes of `pad` (by key) on `step`.  [ui] */
std::vector<std::size_t> cell_note_indices(const NoteList& notes, const StepGrid& grid, std::size_t pad,
                                           std::uint64_t step, double swing);
/** Indices, in note order, of the notes of any key whose step lies in `bar`.  [ui] */
std::vector<std::size_t> bar_note_indices(const NoteList& notes, const StepGrid& grid, std::uint64_t bar,
                                          double swing);

/** The cell of `pad` on `step`: notes starting more than 0.05 step early
    are grace notes (a flam) unless no hit follows them.  [any] */
std::optional<StepCell> read_step(const NoteList& notes, const StepGrid& grid, std::size_t pad, std::uint64_t step,
                                  double swing) noexcept;

/** The notes with `pad`'s notes on `step` replaced by `cell`'s (removed for
    none). A roll's hits share the step up to 0.17 step before the next;
    a flam whose grace note would start before 0 is written without it.  [ui] */
NoteList set_step(const NoteList& notes, const StepGrid& grid, std::size_t pad, std::uint64_t step, double swing,
                  const std::optional<StepCell>& cell);

/** `set_step` on step `step_in_bar` (0 to 15) of each bar listed, in
    order, skipping steps at or past `steps`: one edit written into every
    bar that plays a variation.  [ui] */
NoteList set_step_in_bars(const NoteList& notes, std::uint64_t steps, const std::vector<std::uint64_t>& bars,
                          std::uint64_t step_in_bar, const StepGrid& grid, std::size_t pad, double swing,
                          const std::optional<StepCell>& cell);

/** A swing from 50 to 75 that more odd-step notes sit on exactly than on
    `in_use`; none when no candidate does better.  [ui] */
std::optional<double> detect_swing(const NoteList& notes, const StepGrid& grid, double in_use);

/** One value per bar: the stored ones first; a later bar repeats the value
    of the first earlier bar with the same notes, else (no values stored) A
    for the first bar, B for the next that differs, none for the rest.  [ui] */
std::vector<std::uint8_t> bar_variations(const std::vector<std::uint8_t>& stored, const NoteList& notes,
                                         const StepGrid& grid, double swing);

/** The values of bars `first` to `first + count - 1` as bar_variations
    gives them, without the bars past the grid's last. With values stored,
    only the stored bars and these are read, so a view of a few bars of a
    long pattern costs those few.  [ui] */
std::vector<std::uint8_t> bar_variations_in(const std::vector<std::uint8_t>& stored, const NoteList& notes,
                                            const StepGrid& grid, double swing, std::uint64_t first,
                                            std::uint64_t count);

/** A drum clip's grid and the variation of each of its bars. */
struct DrumClipGrid {
    StepGrid grid{};
    std::vector<std::uint8_t> bars{};
};

/** Nothing unless the clip is a drum pattern; else its grid and the values
    of its bars, read with the swing its notes show (50 when they show
    none).  [ui] */
std::optional<DrumClipGrid> drum_clip_grid(const Project& project, const Clip& clip);

/** The distinct values of `values`, ascending, without 255.  [any] */
std::vector<std::uint8_t> used_variations(const std::vector<std::uint8_t>& values);

/** `name`, or `name` with " 2", " 3"… when another variation of the clip
    than `value` already carries it.  [ui] */
std::string unique_variation_name(const Clip& clip, std::string_view name, std::uint8_t value);

/** "A", "B", the translated "Fill", "C" to "Z", "-" for none.  [ui] */
std::string variation_letter(std::uint8_t value);

/** The variation's name, two spaces and its letter in parentheses when it
    has a name, else the letter.  [ui] */
std::string variation_label(const std::map<std::uint8_t, std::string>& names, std::uint8_t value);

/** The colour of a variation wherever it is painted.  [any] */
editors::Rgba variation_colour(std::uint8_t value) noexcept;

/** What a pattern edit writes: the notes, the value of every bar and maybe
    a new length in bars. */
struct PatternWrite {
    NoteList notes{};
    std::vector<std::uint8_t> variations{};
    std::optional<std::uint64_t> bars{};
};

/** Writes the pattern into clip `clip_id` of the host's track as one undo
    step labelled `label` (translated by the caller); with `merge` it joins
    the open run of step edits ("drum-steps"). A new length is that many
    bars of `step_length` samples and cuts the track's other clips under
    the clip. A host on the master or a clip chain writes nothing. Tells
    whether the project changed.  [ui] */
bool commit_pattern(InsertParamHost& host, std::uint64_t clip_id, PatternWrite request, std::string label,
                    bool merge, double step_length);

} // namespace orvella::ui::drums
