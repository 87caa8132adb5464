#pragma once
/** The rhythm library: 93 ready-made drum rhythms in 14 genres, each a
    groove, a variation and a fill written as step strings, one string per
    drum voice. A constant table built into the program; nothing of it is
    read from disk or saved. A rhythm travels between the Rhythms menu, the
    timeline's drop and the sequencer header as its index in `RHYTHMS`.

    Step characters, one per sixteenth: "." rest, "X" accent (120), "x" hit
    (95), "o" ghost (55), "f" flam (a 55 grace note 0.15 step early, then
    95), "r" two thirty-seconds (85, 70), "t" a triplet (85, 65, 75); any
    other character rests. A line shorter than its part repeats.

    Constant tables and pure functions, except `write_rhythm`, which
    changes the document.  [any] unless marked. */

#include "orvella/ui/effect_windows/drums/pattern_variations.hpp"
#include "orvella/ui/effect_windows/drums/step_patterns.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::ui {
class InsertParamHost;
}

namespace orvella::ui::drums {

/** The toolkit's drag-and-drop type of a dragged rhythm card; the payload
    is the rhythm's index as a `std::uint32_t`, checked below
    `k_rhythm_count` where it is dropped. */
inline constexpr const char* k_rhythm_payload = "rhythm";

/** One voice's steps within a part; an empty voice marks an unused slot. */
struct RhythmLine {
    std::string_view voice{};
    std::string_view steps{};
};

/** The lines of a part in table order: two to six. */
using RhythmPart = std::array<RhythmLine, 6>;

struct Rhythm {
    std::string_view name;  ///< untranslated; shown through `tr`
    std::string_view genre; ///< one of `RHYTHM_GENRES`
    RhythmPart groove;
    RhythmPart variation;
    RhythmPart fill;
    std::uint32_t bpm = 120; ///< suggested; writing a rhythm keeps the tempo
    float swing = 50.0f;     ///< percent, 50 straight
};

inline constexpr std::size_t k_rhythm_count = 93;

/** The genres in the order of their submenus, untranslated. */
inline constexpr std::array<std::string_view, 14> RHYTHM_GENRES{
    "Hip-hop", "Trap and drill", "R&B and pop", "House", "Techno", "Electro and breaks", "Drum and bass",
    "UK garage and bass", "Latin and Caribbean", "Afro", "Funk, soul and disco", "Rock", "Synthwave and 80s",
    "Lo-fi and chill",
};

/** Every rhythm, grouped by genre in the genres' order.  [any] */
extern const std::array<Rhythm, k_rhythm_count> RHYTHMS;

/** The used lines of a part.  [any] */
std::span<const RhythmLine> part_lines(const RhythmPart& part) noexcept;

/** Bars of a part: its longest line's characters over 16, rounded up; one
    for a part without lines.  [any] */
std::uint64_t part_bars(const RhythmPart& part) noexcept;

/** The first rhythm whose untranslated name is exactly `name`.  [any] */
std::optional<std::size_t> find_rhythm(std::string_view name) noexcept;

/** A rhythm as notes: sorted by start then key, positions in samples from
    the pattern's start, and the variation value of each bar. */
struct RhythmNotes {
    NoteList notes{};
    std::vector<std::uint8_t> variations{};
};

/** `bars` bars of `rhythm` at `step_length` samples a sixteenth: groove,
    groove (its second bar when it has two), variation, fill, again every
    four bars, swung by the rhythm's swing.  [any] */
RhythmNotes rhythm_notes(const Rhythm& rhythm, std::uint64_t bars, double step_length);

/** Writes rhythm `index` over the pattern as one undo step "Rhythm {name}":
    the notes on the pattern's steps replace its notes and values, its
    length stays; the sequencer takes the rhythm's swing and shows A. An
    index past the table changes nothing.  [ui] */
void write_rhythm(InsertParamHost& host, const SequencerPattern& pattern, SequencerState& state, std::size_t index);

} // namespace orvella::ui::drums
