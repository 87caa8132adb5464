/*
 * Converts between a running beat count in quarter notes and one-based bar, beat and tick. Both
 * directions pick the last signature at or before the input and measure from its start, so the map
 * needs at least one signature, and its lists must be in ascending order.
 */
#include "orvella/engine/tempo.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::engine {
namespace {

std::size_t signature_at_beat(const TempoMap& map, double beat) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < map.signature_beats.size(); ++i)
        if (map.signature_beats[i] <= beat)
            found = i;
    return found;
}

} // namespace

TempoMap TempoMap::constant(std::uint32_t numerator, std::uint32_t denominator, double bpm) {
    TempoMap map;
    map.tempos.push_back({ 0.0, bpm });
    map.tempo_seconds.push_back(0.0);
    map.signatures.push_back({ 0, numerator, denominator });
    map.signature_beats.push_back(0.0);
    return map;
}

MusicalPosition TempoMap::beat_to_position(double beat) const {
    // Written as a negation so that NaN becomes 0 as well as negative beats.
    if (!(beat > 0.0))
        beat = 0.0;
    std::size_t s = signature_at_beat(*this, beat);
    const TimeSignature& sig = signatures[s];
    const double num = std::max<std::uint32_t>(sig.numerator, 1);
    const double beat_len = 4.0 / std::max<std::uint32_t>(sig.denominator, 1);
    // Counted in the signature's own unit from here: in 6/8 starting at beat 0, 4.75 gives 9.5
    // eighths, so bar 2, beat 4, tick 480.
    const double beats = (beat - signature_beats[s]) / beat_len;
    const double bars = std::floor(beats / num);
    const double in_bar = beats - bars * num;
    const double whole = std::floor(in_bar);
    MusicalPosition p;
    p.bar = sig.bar + static_cast<std::uint32_t>(bars) + 1;
    p.beat = static_cast<std::uint32_t>(whole) + 1;
    // The cap keeps the tick below 960 should the product round up.
    p.tick = std::min<std::uint32_t>(static_cast<std::uint32_t>((in_bar - whole) * 960.0), 959);
    return p;
}

double TempoMap::position_to_beat(const MusicalPosition& position) const {
    // Bar 0 is read as bar 1, since the subtraction is unsigned and would wrap.
    const std::uint32_t bar_index = position.bar > 0 ? position.bar - 1 : 0;
    std::size_t s = 0;
    for (std::size_t i = 0; i < signatures.size(); ++i)
        if (signatures[i].bar <= bar_index)
            s = i;
    const TimeSignature& sig = signatures[s];
    const double num = std::max<std::uint32_t>(sig.numerator, 1);
    const double beat_len = 4.0 / std::max<std::uint32_t>(sig.denominator, 1);
    const double beats = static_cast<double>(bar_index - sig.bar) * num
        + static_cast<double>(position.beat > 0 ? position.beat - 1 : 0) + position.tick / 960.0;
    return signature_beats[s] + beats * beat_len;
}

} // namespace orvella::engine
