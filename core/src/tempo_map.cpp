/*
 * Converts between samples, beats and bar positions for a time line whose tempo and time signature
 * change along the way. The constructor filters and sorts both change lists, makes each start at
 * zero, and stores running totals beside them: seconds at each tempo change and beats at each
 * signature change. Queries then find the entry in force by binary search and extrapolate linearly
 * from its total. Seconds link samples to beats, and beats link tempo to bars. Each totals vector
 * must stay index for index with its list, and neither list may be empty.
 */
#include "orvella/core/tempo_map.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace orvella {
namespace {

// Index of the last entry whose key is at or before `value`; the first entry
// when `value` lies before it, so the first tempo and signature extend backwards.
template <class Keys, class Key, class Value>
std::size_t in_force(const Keys& keys, Key key, Value value) noexcept {
    // The keys must be sorted ascending and not empty, as index 0 is returned even when nothing
    // precedes `value`. With keys 0, 4, 8 a value of 4 gives index 1 and 3.9 gives 0.
    auto it = std::upper_bound(keys.begin(), keys.end(), value,
                               [&](const Value& v, const auto& entry) { return v < key(entry); });
    return it == keys.begin() ? 0 : static_cast<std::size_t>(it - keys.begin()) - 1;
}

double bar_length(const TimeSignature& s) noexcept {
    // Beats are quarter notes here whatever the signature: 6/8 gives 6 * 4 / 8 = 3 beats a bar,
    // with a `beat_length` of 0.5.
    return s.numerator * 4.0 / s.denominator;
}
double beat_length(const TimeSignature& s) noexcept {
    return 4.0 / s.denominator;
}

} // namespace

TempoMap::TempoMap() : TempoMap({}, {}) {}

TempoMap::TempoMap(std::vector<TempoPoint> tempos, std::vector<TimeSignature> signatures) {
    // The range test is negated so that a NaN tempo, which fails both comparisons, is dropped too.
    std::erase_if(tempos, [](const TempoPoint& p) {
        return !(p.bpm >= 1.0 && p.bpm <= 1000.0) || !std::isfinite(p.beat) || p.beat < 0.0;
    });
    // Stability matters: `unique` keeps the first of equal beats, so among points on the same beat
    // the one given first wins.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoPoint& a, const TempoPoint& b) { return a.beat < b.beat; });
    tempos.erase(
        std::unique(tempos.begin(), tempos.end(),
                    [](const TempoPoint& a, const TempoPoint& b) { return a.beat == b.beat; }),
        tempos.end());
    // From here on entry 0 lies at beat 0, which the total of 0.0 seconds pushed below relies on.
    // A list that starts late has its first tempo extended back to the start.
    if (tempos.empty())
        tempos.push_back({ 0.0, 120.0 });
    else if (tempos.front().beat > 0.0)
        tempos.insert(tempos.begin(), TempoPoint{ 0.0, tempos.front().bpm });

    // Each total adds the stretch before the change at the tempo that held there: 120 bpm from
    // beat 0 and a change at beat 4 put the change at 4 * 60 / 120 = 2 seconds.
    tempo_seconds_.reserve(tempos.size());
    tempo_seconds_.push_back(0.0);
    for (std::size_t i = 1; i < tempos.size(); ++i)
        tempo_seconds_.push_back(tempo_seconds_[i - 1] +
                                 (tempos[i].beat - tempos[i - 1].beat) * 60.0 / tempos[i - 1].bpm);

    std::erase_if(signatures, [](const TimeSignature& s) {
        return s.numerator == 0 || s.numerator > 64 || s.denominator == 0 || s.denominator > 64;
    });
    std::stable_sort(signatures.begin(), signatures.end(),
                     [](const TimeSignature& a, const TimeSignature& b) { return a.bar < b.bar; });
    signatures.erase(
        std::unique(signatures.begin(), signatures.end(),
                    [](const TimeSignature& a, const TimeSignature& b) { return a.bar == b.bar; }),
        signatures.end());
    // As with the tempos, entry 0 must sit at bar 0, because its beat total is fixed at 0.0.
    if (signatures.empty())
        signatures.push_back({ 0, 4, 4 });
    else if (signatures.front().bar != 0)
        signatures.insert(signatures.begin(), TimeSignature{ 0, signatures.front().numerator,
                                                             signatures.front().denominator });

    signature_beats_.reserve(signatures.size());
    signature_beats_.push_back(0.0);
    // Sorted, distinct bars keep the unsigned difference positive. With 3/4 at bar 0 and 4/4 at
    // bar 2, the second signature starts at beat 3 * 2 = 6.
    for (std::size_t i = 1; i < signatures.size(); ++i)
        signature_beats_.push_back(signature_beats_[i - 1] +
                                   bar_length(signatures[i - 1]) *
                                       (signatures[i].bar - signatures[i - 1].bar));

    tempos_ = std::move(tempos);
    signatures_ = std::move(signatures);
}

// The values pass through the constructor's filters, so a tempo outside 1 to 1000 ends up as 120
// bpm and an unusable signature as 4/4.
TempoMap TempoMap::constant(std::uint32_t numerator, std::uint32_t denominator, double bpm) {
    return TempoMap({ TempoPoint{ 0.0, bpm } }, { TimeSignature{ 0, numerator, denominator } });
}

TempoMap TempoMap::from_data(TempoMapData data) {
    return TempoMap(std::move(data.tempos), std::move(data.signatures));
}

double TempoMap::bpm_at(double beat) const noexcept {
    return tempos_[in_force(
                       tempos_, [](const TempoPoint& p) { return p.beat; }, beat)]
        .bpm;
}

TimeSignature TempoMap::signature_at(double beat) const noexcept {
    return signatures_[in_force(
        signature_beats_, [](double b) { return b; }, beat)];
}

std::uint64_t TempoMap::beat_to_sample(std::uint32_t sample_rate, double beat) const noexcept {
    std::size_t i = in_force(
        tempos_, [](const TempoPoint& p) { return p.beat; }, beat);
    double seconds = tempo_seconds_[i] + (beat - tempos_[i].beat) * 60.0 / tempos_[i].bpm;
    return round_to_u64(sample_rate * seconds);
}

double TempoMap::sample_to_beat(std::uint64_t sample, std::uint32_t sample_rate) const noexcept {
    double seconds = static_cast<double>(sample) / sample_rate;
    // `tempo_seconds_` rises with the tempo list, so an index found in it also selects the
    // matching entry of `tempos_`.
    std::size_t i = in_force(
        tempo_seconds_, [](double s) { return s; }, seconds);
    return (seconds - tempo_seconds_[i]) * tempos_[i].bpm / 60.0 + tempos_[i].beat;
}

MusicalPosition TempoMap::beat_to_position(double beat) const noexcept {
    // Written as a negation so that NaN becomes 0 along with negative beats.
    if (!(beat >= 0.0))
        beat = 0.0;
    std::size_t i = in_force(
        signature_beats_, [](double b) { return b; }, beat);
    const TimeSignature& s = signatures_[i];
    double start = signature_beats_[i];
    double bar_len = bar_length(s), beat_len = beat_length(s);
    // In 4/4 from beat 0, beat 5.5 gives 1 whole bar with 1.5 left, then 1 whole beat and half a
    // beat of ticks: bar 2, beat 2, tick `k_ticks_per_beat` / 2.
    double bars = std::floor((beat - start) / bar_len);
    double rest = (beat - start) - bar_len * bars;
    double beats = std::floor(rest / beat_len);
    double ticks = std::floor((rest - beat_len * beats) / beat_len * k_ticks_per_beat);
    MusicalPosition out;
    out.bar = saturating_add_u32(saturating_add_u32(s.bar, saturate_u32(bars)), 1);
    out.beat = saturating_add_u32(saturate_u32(beats), 1);
    // Rounding in the divisions could bring the fraction up to a full beat, so the tick is held
    // below `k_ticks_per_beat`.
    out.tick = std::min<std::uint32_t>(saturate_u32(ticks), k_ticks_per_beat - 1);
    return out;
}

double TempoMap::position_to_beat(MusicalPosition position) const noexcept {
    // Bars and beats count from 1 in a position and from 0 in the signature list; a 0 is taken as
    // the first bar or beat.
    std::uint32_t bar0 = position.bar == 0 ? 0 : position.bar - 1;
    std::uint32_t beat0 = position.beat == 0 ? 0 : position.beat - 1;
    std::size_t i = in_force(
        signatures_, [](const TimeSignature& s) { return s.bar; }, bar0);
    const TimeSignature& s = signatures_[i];
    return signature_beats_[i] + static_cast<double>(bar0 - s.bar) * bar_length(s) +
           static_cast<double>(beat0) * beat_length(s) +
           static_cast<double>(position.tick) / k_ticks_per_beat * beat_length(s);
}

std::uint64_t TempoMap::snap(std::uint64_t sample, SnapGrid grid,
                             std::uint32_t sample_rate) const noexcept {
    double beat = sample_to_beat(sample, sample_rate);
    double snapped;
    if (grid.kind == SnapGrid::Kind::Beats && grid.beats > 0.0) {
        snapped = round_half_away(beat / grid.beats) * grid.beats;
    } else {
        // Any grid other than a positive beat step snaps to the nearer line of the bar holding the
        // sample. Exactly halfway, the strict comparison picks the later line.
        std::uint32_t bar = beat_to_position(beat).bar;
        double b0 = position_to_beat({ bar, 1, 0 });
        double b1 = position_to_beat({ saturating_add_u32(bar, 1), 1, 0 });
        snapped = (beat - b0 < b1 - beat) ? b0 : b1;
    }
    if (snapped < 0.0)
        snapped = 0.0;
    return beat_to_sample(sample_rate, snapped);
}

} // namespace orvella
