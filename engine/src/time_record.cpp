/*
 * Turns a sample position into the musical time of a chunk: samples become seconds, the tempo list
 * turns seconds into a beat, and that beat selects metre, tempo and phase. A count-in replaces
 * only the beat number and phase, and reports the transport as not playing.
 */
#include "time_record.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::engine {

TimeRecord build_time_record(const TempoMap& map, std::uint64_t position, bool playing,
                             bool count_in, std::uint64_t count_in_elapsed,
                             std::uint32_t sample_rate) noexcept {
    TimeRecord t;
    const double rate = sample_rate;
    const double seconds = rate > 0.0 ? static_cast<double>(position) / rate : 0.0;

    // Tempo point of the position by its start time.
    auto it = std::upper_bound(map.tempo_seconds().begin(), map.tempo_seconds().end(), seconds);
    // The search finds the first point after the position, so the one in force is just before it;
    // ahead of every point, the first is used.
    std::size_t k = it == map.tempo_seconds().begin()
        ? 0
        : static_cast<std::size_t>(it - map.tempo_seconds().begin()) - 1;
    const orvella::TempoPoint& point = map.tempos()[k];
    const double beat = (seconds - map.tempo_seconds()[k]) * point.bpm / 60.0 + point.beat;

    const MusicalPosition musical = map.beat_to_position(beat);

    std::size_t s = 0;
    for (std::size_t i = 0; i < map.signature_beats().size(); ++i)
        if (map.signature_beats()[i] <= beat)
            s = i;
    const orvella::TimeSignature& sig = map.signatures()[s];
    t.numerator = std::max<std::uint32_t>(sig.numerator, 1);
    t.beat_length = 4.0 / std::max<std::uint32_t>(sig.denominator, 1);

    MusicalPosition beat_start = musical;
    beat_start.tick = 0;
    const double start_of_beat = map.position_to_beat(beat_start);

    std::size_t tp = 0;
    for (std::size_t i = 0; i < map.tempos().size(); ++i)
        if (map.tempos()[i].beat <= beat)
            tp = i;
    t.tempo = map.tempos()[tp].bpm;

    if (!count_in) {
        // Rounding on the way through bar and beat can put the beat just outside its span.
        t.beat_phase = std::clamp((beat - start_of_beat) / t.beat_length, 0.0, 1.0);
        t.beat_in_bar = musical.beat;
    } else {
        // At 48000 Hz, 120 bpm and 6/8 a beat is 12000 samples, so 90000 elapsed gives 7.5: beat 2
        // of the second bar, phase 0.5.
        const double samples_per_beat = rate * 60.0 / t.tempo * t.beat_length;
        const double n = static_cast<double>(count_in_elapsed) / samples_per_beat;
        const double whole = std::floor(n);
        // Converting a double beyond the 32-bit range is undefined, so it is limited first.
        const double clamped = std::clamp(whole, 0.0, 4294967295.0);
        t.beat_in_bar = static_cast<std::uint32_t>(clamped) % t.numerator + 1;
        t.beat_phase = n - whole;
    }
    t.beat = beat;
    t.position = position;
    t.playing = playing && !count_in;
    t.count_in = count_in;
    t.sample_rate = sample_rate;
    return t;
}

} // namespace orvella::engine
