#pragma once
/** The operations that change a drum pattern a bar at a time: copying a
    bar onto another, making a bar play a variation, a new length in bars,
    the snare fill at a bar's end, and shaping a bar into an intro, a bridge
    or an outro. Like the step operations they take the notes (and the bar
    values where they matter) read-only, return new unsorted notes, and are
    written back with `commit_pattern`.

    Pure, interface thread.  [ui] */

#include "orvella/ui/effect_windows/drums/step_patterns.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui::drums {

enum class SectionKind : std::uint8_t { Intro = 0, Bridge = 1, Outro = 2 };

/** "Intro", "Bridge" or "Outro", untranslated.  [any] */
std::string_view section_name(SectionKind kind) noexcept;

/** The notes with bar `target` replaced by a copy of bar `source` (any key);
    a copy that would land on no step of the grid is left out.  [ui] */
NoteList copy_bar(const NoteList& notes, const StepGrid& grid, std::uint64_t source, std::uint64_t target,
                  double swing);

/** Bar `bar` plays `value`: its entry of `bars` changes, and it takes the
    notes of the first bar that already plays it (keeping its own when none
    does). A bar past the list changes nothing.  [ui] */
NoteList set_bar_variation(const NoteList& notes, const StepGrid& grid, std::vector<std::uint8_t>& bars,
                           std::uint64_t bar, std::uint8_t value, double swing);

/** What the pattern holds once bar `bar` plays `value`: the values with
    the bar's entry changed, and its notes a copy of the first bar that
    already plays `value`, else for the pattern's first fill the generated
    fill over its own notes, else its own notes. None when the bar is past
    the list or plays `value` already.  [ui] */
std::optional<std::pair<NoteList, std::vector<std::uint8_t>>>
choose_bar_variation(const NoteList& notes, const StepGrid& grid, const std::vector<std::uint8_t>& bars,
                     std::uint64_t bar, std::uint8_t value, double swing);

/** The pattern cut or repeated to `new_bars` bars (at least 1): a shorter
    one loses the notes past its end, a longer one repeats its bars in order
    with their values. The caller hands the bar count to `commit_pattern`.  [ui] */
std::pair<NoteList, std::vector<std::uint8_t>> set_pattern_length(const NoteList& notes, const StepGrid& grid,
                                                                  const std::vector<std::uint8_t>& bars,
                                                                  double swing, std::uint64_t new_bars);

/** The snare build-up on the last four steps of `bar` (hats cleared there);
    steps past the grid are skipped.  [ui] */
NoteList add_fill(const NoteList& notes, const StepGrid& grid, std::uint64_t bar, double swing);

/** The notes that the section rules of `kind` keep in `bar`; notes of other
    bars and notes on no step stay, unmapped keys in the bar go.  [ui] */
NoteList section_filter(const NoteList& notes, const StepGrid& grid, std::uint64_t bar, SectionKind kind,
                        double swing);

/** `bar` turned into the section: filtered, then the build-up for an intro
    or the closing kick and crash for an outro.  [ui] */
NoteList make_section(const NoteList& notes, const StepGrid& grid, std::uint64_t bar, SectionKind kind,
                      double swing);

/** After a clip's end was dragged out: every drum pattern of the main lanes
    whose length now covers more bars than its values list repeats its bars
    over them, read with the swing its notes show.  [ui] */
void extend_drum_patterns(Project& project);

} // namespace orvella::ui::drums
