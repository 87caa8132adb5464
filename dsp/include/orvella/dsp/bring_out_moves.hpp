#pragma once
/** The bring-out half of the automatic track preparation: after the
    clean-up, tone EQ in the strip's four bands, a compressor, a transient
    shaper and level riding that suit the track's role and the chosen style,
    within the user's `bring` amount and the style's `depth`; and the weight,
    air and glue of a family bus. The tone is judged on the track's spectrum
    as the moves already made would leave it, so that the builder corrects
    what remains. Pure, any thread.  [any] */

#include "orvella/dsp/mix_move.hpp"
#include "orvella/dsp/prepare_analysis.hpp"
#include "orvella/dsp/track_role.hpp"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace orvella::dsp {

/** The summed response in dB at `hz` of the filters and strip EQ bands among
    `moves`, as at 48000 Hz; other kinds add nothing.  [any] */
double moves_response_db(std::span<const MixMove> moves, double hz);

/** Spectrum points (Hz, dB) with the moves' response added, then shifted so
    that their powers sum to 0 dB.  [any] */
std::vector<std::pair<float, float>> spectrum_after_moves(std::span<const std::pair<float, float>> points,
                                                          std::span<const MixMove> moves);

/** A track's bring-out moves after its clean-up moves: EQ bands in band
    order, then at most one compressor, one transients and one riding move.
    `style` is 0..4, `depth` 0..1; empty for amounts below 0.005.  [any] */
MixMoves bring_out_moves(const TrackAnalysis& analysis, TrackRole role, std::uint8_t style,
                         std::span<const MixMove> clean_moves, float amount, float depth);

/** A family bus's moves: "Weight" and "Air" bands for drum buses, then a
    glue compressor for any bus with a measured loudness.  [any] */
MixMoves bus_bring_out_moves(const TrackAnalysis& analysis, TrackRole role, std::uint8_t style, float amount,
                             float depth);

} // namespace orvella::dsp
