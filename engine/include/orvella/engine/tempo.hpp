#pragma once
/** The tempo map as the engine reads it.

    Stand-in until the project model's TempoMap is merged: tempo points with
    their start times, time signatures with their start beats, and the two
    conversions the engine calls. The audio side only reads it through a
    shared handle.  [any] */

#include <cstdint>
#include <memory>
#include <vector>

namespace orvella::engine {

struct TempoPoint {
    double beat = 0.0;  // quarter notes
    double bpm = 120.0;
};

struct TimeSignature {
    std::uint32_t bar = 0;  // from 0
    std::uint32_t numerator = 4;
    std::uint32_t denominator = 4;
};

struct MusicalPosition {
    std::uint32_t bar = 1;   // from 1
    std::uint32_t beat = 1;  // beat in bar, from 1
    std::uint32_t tick = 0;  // 0 ... 959
};

struct TempoMap {
    std::vector<TempoPoint> tempos;
    std::vector<double> tempo_seconds;  // start time of each tempo point
    std::vector<TimeSignature> signatures;
    std::vector<double> signature_beats;  // start beat of each signature

    static TempoMap constant(std::uint32_t numerator, std::uint32_t denominator, double bpm);
    MusicalPosition beat_to_position(double beat) const;
    double position_to_beat(const MusicalPosition& position) const;
};

using SharedTempoMap = std::shared_ptr<const TempoMap>;

} // namespace orvella::engine
