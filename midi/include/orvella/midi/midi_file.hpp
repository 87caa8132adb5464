#pragma once
/** Standard MIDI File import and export as pure functions over bytes in
    memory: no file system, project or engine. The document operations read
    and write the files and convert positions.

    Export takes times in quarter-note beats and writes format 1 at 960 ticks
    per quarter note with one tempo. Import returns times in seconds, read
    through the file's own tempo changes or time code.  [any] */

#include "orvella/core/result.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvella::midi {

struct MidiFileNote {
    double start = 0.0;
    double length = 0.0;
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0;
    friend bool operator==(const MidiFileNote&, const MidiFileNote&) = default;
};

/** A controller (0xBn: number, value), channel pressure (0xDn: pressure, 0)
    or pitch bend (0xEn: low and high 7 bits, 8192 the centre). */
struct MidiFileControl {
    double time = 0.0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    friend bool operator==(const MidiFileControl&, const MidiFileControl&) = default;
};

struct MidiFileTrack {
    std::string name;
    std::vector<MidiFileNote> notes;
    std::vector<MidiFileControl> controls;
    /** Read: the name came from the track's own name event, not from its
        place in the file. Not written. */
    bool named = false;
    friend bool operator==(const MidiFileTrack&, const MidiFileTrack&) = default;
};

inline constexpr std::uint16_t k_export_ticks_per_quarter = 960;

/** The bytes of a format 1 file: a tempo track, then one track per given
    track (times in beats). Fails only above 65,535 tracks.  [any] */
Result<std::vector<std::uint8_t>> export_midi_file(std::span<const MidiFileTrack> tracks, double bpm);

/** The tracks of a file holding notes or controller points (times in
    seconds). Errors: "malformed midi: {}" for data that does not parse,
    "invalid midi: {}" for data that parses but cannot be a file we play.  [any] */
Result<std::vector<MidiFileTrack>> import_midi_file(std::span<const std::uint8_t> bytes);

} // namespace orvella::midi
