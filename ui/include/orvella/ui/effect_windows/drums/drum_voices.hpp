#pragma once
/** The sixteen drum voices every drum part of the interface speaks of: the
    step sequencer's rows, the rhythm lines' ids and the drum machine's pads,
    so that a pad number and a voice index are one number. A voice is the
    drum machine's own pad record (`dsp::drum_pads`); the key map is the
    machine's own too, so a note plays and shows on the same voice. Only the
    row order and the family colours are the interface's.

    (`dsp::DrumVoice` is the processor's sounding voice; this namespace's
    `DrumVoice` is a row of the table.)

    Constant tables and pure functions.  [any] */

#include "orvella/dsp/drums.hpp"
#include "orvella/editors/theme/rgba.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvella::ui::drums {

/** One voice: its id (rhythm lines, kit code), English name (shown through
    `tr`) and the general-MIDI key written for it. */
using DrumVoice = dsp::DrumPad;

inline constexpr std::size_t k_voice_count = dsp::k_drum_pads;

/** The voice table, by pad number.  [any] */
inline constexpr std::span<const DrumVoice, k_voice_count> drum_voices{ dsp::drum_pads };

/** Every note the sequencer writes sits on this MIDI channel (10). */
inline constexpr std::uint8_t k_drum_channel = 9;

/** The pad a MIDI key shows and edits as; none for keys no voice takes
    (below 35, 58, 60 to 68 and others).  [any] */
std::optional<std::size_t> drum_pad_for_key(std::uint8_t key) noexcept;

/** The pad whose id is exactly `id` (case counts); none for other texts.  [any] */
std::optional<std::size_t> drum_voice_by_id(std::string_view id) noexcept;

/** The sequencer's rows top to bottom, as pad numbers: kicks, snares and
    clap, rim, hats, toms, cymbals, then the percussion. */
inline constexpr std::array<std::uint8_t, k_voice_count> drum_row_order{ 0, 12, 2, 13, 3, 1, 4, 5,
                                                                         6, 7,  8, 9, 14, 15, 10, 11 };
/** The row of each pad: the inverse of `drum_row_order`, kept as a table so
    a pad's row is found without a search. */
inline constexpr std::array<std::uint8_t, k_voice_count> drum_pad_rows{ 0, 5, 2,  4, 6,  7,  8, 9,
                                                                        10, 11, 14, 15, 1, 3, 12, 13 };

enum class DrumFamily : std::uint8_t { Kicks, Snares, Hats, Toms, Cymbals, Percussion };

/** The family of a pad (0 to 15).  [any] */
DrumFamily drum_family(std::size_t pad) noexcept;

/** The opaque colour of a family, which paints its rows and steps.  [any] */
editors::Rgba drum_family_colour(DrumFamily family) noexcept;

/** The colour of a pad's family.  [any] */
inline editors::Rgba drum_pad_colour(std::size_t pad) noexcept {
    return drum_family_colour(drum_family(pad));
}

} // namespace orvella::ui::drums
