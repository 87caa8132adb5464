#pragma once
/** TempoMap: the project's musical clock. Tempo changes at quarter-note
    beats and time signatures from bar numbers on, with the conversions
    between sample positions, beats and bar/beat/tick positions (960 ticks per
    signature beat), and snapping to a beat or bar grid.

    A map is an immutable value once built: the constructor filters, sorts and
    completes the lists and caches the start time of every tempo and the start
    beat of every signature, so each conversion is a binary search plus a few
    operations and allocates nothing (safe on the audio thread). Edits build
    new lists and a new map. TempoMapData is the stored form.  [any] */

#include <cstdint>
#include <vector>

namespace orvella {

/** A tempo from `beat` (quarter notes from the start) on. */
struct TempoPoint {
    double beat = 0.0;
    double bpm = 120.0;
    friend bool operator==(const TempoPoint&, const TempoPoint&) = default;
};

/** A metre from `bar` (0 = the first bar) on. */
struct TimeSignature {
    std::uint32_t bar = 0;
    std::uint32_t numerator = 4;
    std::uint32_t denominator = 4;
    friend bool operator==(const TimeSignature&, const TimeSignature&) = default;
};

/** The stored form of a tempo map: its two lists, without caches. */
struct TempoMapData {
    std::vector<TempoPoint> tempos{};
    std::vector<TimeSignature> signatures{};
    friend bool operator==(const TempoMapData&, const TempoMapData&) = default;
};

/** A bar and a beat counted from 1, and a tick 0..959 of the beat. */
struct MusicalPosition {
    std::uint32_t bar = 1;
    std::uint32_t beat = 1;
    std::uint32_t tick = 0;
    friend bool operator==(const MusicalPosition&, const MusicalPosition&) = default;
};

/** The grid of snapping: bar lines, or beats of a length in quarter notes. */
struct SnapGrid {
    enum class Kind : std::uint8_t { Bar, Beats };
    Kind kind = Kind::Bar;
    double beats = 1.0; ///< Beats only: the grid step in quarter notes

    static SnapGrid bar() { return { Kind::Bar, 0.0 }; }
    static SnapGrid every(double quarter_notes) { return { Kind::Beats, quarter_notes }; }
};

inline constexpr std::uint32_t k_ticks_per_beat = 960;

class TempoMap {
public:
    /** 4/4 at 120 bpm from the start. */
    TempoMap();
    /** A well-formed map from any lists: drops points outside 1..1000 bpm or
        at a negative or non-finite beat and signatures outside 1..64, sorts
        both stably keeping the first of equal positions, and supplies the
        entries at beat 0 and bar 0.  [any] */
    TempoMap(std::vector<TempoPoint> tempos, std::vector<TimeSignature> signatures);
    /** One tempo from beat 0 and one signature from bar 0.  [any] */
    static TempoMap constant(std::uint32_t numerator, std::uint32_t denominator, double bpm);
    /** The map built from its stored form.  [any] */
    static TempoMap from_data(TempoMapData data);

    const std::vector<TempoPoint>& tempos() const noexcept { return tempos_; }
    const std::vector<double>& tempo_seconds() const noexcept { return tempo_seconds_; }
    const std::vector<TimeSignature>& signatures() const noexcept { return signatures_; }
    const std::vector<double>& signature_beats() const noexcept { return signature_beats_; }
    /** The stored form: copies of the two lists.  [any] */
    TempoMapData to_data() const { return { tempos_, signatures_ }; }

    /** The tempo in force at a beat.  [any] */
    double bpm_at(double beat) const noexcept;
    /** The signature in force at a beat.  [any] */
    TimeSignature signature_at(double beat) const noexcept;
    /** Sample position of a beat, rounded half away from zero, saturating.  [any] */
    std::uint64_t beat_to_sample(std::uint32_t sample_rate, double beat) const noexcept;
    /** Beat of a sample position, unrounded.  [any] */
    double sample_to_beat(std::uint64_t sample, std::uint32_t sample_rate) const noexcept;
    /** Bar, beat and tick of a beat (below 0 counts as 0).  [any] */
    MusicalPosition beat_to_position(double beat) const noexcept;
    /** Beat of a bar, beat and tick; beat and tick may run past the bar.  [any] */
    double position_to_beat(MusicalPosition position) const noexcept;
    /** The grid point nearest to a sample position (halves go later).  [any] */
    std::uint64_t snap(std::uint64_t sample, SnapGrid grid,
                       std::uint32_t sample_rate) const noexcept;

    friend bool operator==(const TempoMap&, const TempoMap&) = default;

private:
    std::vector<TempoPoint> tempos_{};
    std::vector<double> tempo_seconds_{};
    std::vector<TimeSignature> signatures_{};
    std::vector<double> signature_beats_{};
};

} // namespace orvella
