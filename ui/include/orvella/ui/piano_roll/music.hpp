#pragma once
/** The note editor's musical vocabulary: pitch-class names, the seven
    scales, the eighteen fixed chord kinds with their inversions and
    voicings, turning a key into a chord, and the colour of a note.  [any] */

#include "orvella/editors/theme/rgba.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** A scale the note editor follows; only the root's pitch class counts. */
struct ScaleSetting {
    bool active = false;
    std::uint64_t scale = 0; ///< row of the scale table; past the last reads the last
    std::uint8_t root = 0;
    friend bool operator==(const ScaleSetting&, const ScaleSetting&) = default;
};

/** Kind 255 (any value past the last fixed kind) stacks chords from the scale. */
inline constexpr std::uint8_t k_chord_from_scale = 255;

enum class Voicing : std::uint8_t { Close = 0, Open = 1, Drop2 = 2, Spread = 3 };

/** What the pencil and the brush add while the chord switch is on. */
struct ChordSettings {
    std::uint8_t kind = 0;
    std::uint64_t size = 3;      ///< notes per chord from the scale: 3 or 4
    std::uint64_t inversion = 0; ///< applied modulo the chord's notes
    std::uint8_t voicing = 0;    ///< a Voicing; past Spread reads as Open
    friend bool operator==(const ChordSettings&, const ChordSettings&) = default;
};

struct ScaleRow {
    std::string_view name; ///< English, translated when shown
    std::array<bool, 12> degrees;
};

struct ChordKind {
    std::string_view label; ///< shown as it stands
    std::vector<std::uint8_t> semitones;
};

inline constexpr std::size_t k_scale_count = 7;
inline constexpr std::size_t k_chord_kind_count = 18;

/** "C" .. "B" by pitch class (sharps only, never translated).  [any] */
std::string_view pitch_class_name(std::uint8_t key) noexcept;
/** A key's name and octave, key 60 reading "C4", 0 "C-1" and 127 "G9"
    (never translated).  [any] */
std::string key_name(std::uint8_t key);
/** The scale table's row for an index; past the last reads the last.  [any] */
const ScaleRow& scale_row(std::uint64_t scale) noexcept;
/** The fixed chord kinds in menu order.  [any] */
const std::array<ChordKind, k_chord_kind_count>& chord_kinds();
/** Whether a key belongs to the scale on the root.  [any] */
bool key_in_scale(std::uint64_t scale, std::uint8_t root, int key) noexcept;
/** The nearest key in the scale within 11 semitones, the lower one at equal
    distance; the key itself when none is.  [any] */
std::uint8_t snap_into_scale(std::uint64_t scale, std::uint8_t root, std::uint8_t key) noexcept;
/** A key moved by scale degrees, snapped first and kept within 0..127.  [any] */
std::uint8_t step_in_scale(std::uint64_t scale, std::uint8_t root, std::uint8_t key,
                           std::int32_t steps) noexcept;
/** The intervals of the scale's chord of `size` notes on the key snapped
    into the scale (degrees 1, 3, 5, 7...); empty for a size of 0 or less.  [any] */
std::vector<std::uint8_t> diatonic_chord_intervals(std::uint64_t scale, std::uint8_t root,
                                                   std::uint8_t key, std::int32_t size);
/** The keys of a chord: ascending, no repeats, keys outside 0..127 left out.  [any] */
std::vector<std::uint8_t> build_chord(std::uint8_t root, const std::vector<std::uint8_t>& intervals,
                                      std::uint64_t inversion, std::uint8_t voicing);
/** The fill of a note: the track's colour shaded by velocity, lightened when
    selected; always opaque.  [any] */
editors::Rgba note_fill_color(editors::Rgba base, std::uint8_t velocity, bool selected) noexcept;

} // namespace orvella::ui
