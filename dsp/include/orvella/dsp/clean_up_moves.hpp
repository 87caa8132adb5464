#pragma once
/** The clean-up half of the automatic track preparation: moves that take
    away what a track does not need (useless lows and highs, resonances,
    plosives, sibilance or harsh cymbals, bleed between hits) before anything
    is brought out. Each builder reads a track's analysis, its role and the
    user's clean-up amount (0..1); pure, any thread.  [any] */

#include "orvella/dsp/mix_move.hpp"
#include "orvella/dsp/prepare_analysis.hpp"
#include "orvella/dsp/track_role.hpp"

#include <optional>
#include <span>
#include <utility>

namespace orvella::dsp {

struct HzRange {
    float min_hz = 0.0f;
    float max_hz = 0.0f; // never below min_hz
};

/** The strip filters for a spectrum curve (Hz, dB): a high-pass an octave
    below its lowest strong point and, when `low_pass` is given, a low-pass
    half an octave above its highest audible point, each held in its range,
    then moved outward as k falls below 1 (by up to an octave at k = 0).
    Nothing when neither filter would do anything.  [any] */
std::optional<MixMove> filter_move(std::span<const std::pair<float, float>> spectrum,
                                   std::optional<HzRange> low_pass, std::uint8_t slope, HzRange high_pass,
                                   float k);

/** A track's clean-up moves, in the order filters, resonance cuts (at most
    three), plosives, de-esser, gate, strip-silence hint. Empty for amounts
    below 0.005.  [any] */
MixMoves clean_up_moves(const TrackAnalysis& analysis, TrackRole role, float amount);

/** A family bus only gets a gentle high-pass: empty or one filters move.  [any] */
MixMoves bus_clean_up_moves(const TrackAnalysis& analysis, TrackRole role, float amount);

} // namespace orvella::dsp
