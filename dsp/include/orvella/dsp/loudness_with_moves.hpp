#pragma once
/** How loud a track would be after a gain and a list of suggested moves:
    the moves are rendered offline through the built-in processors they
    stand for (channel strip, EQ, de-esser, transient shaper) and the result
    is measured. The preparation window renders each track's excerpt twice,
    without and with its proposal, and uses the difference to keep the
    track's level when the proposal is applied. Runs on a worker thread; the
    processors are private to the call.  [worker] */

#include "orvella/dsp/mix_move.hpp"
#include "orvella/dsp/processor.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::dsp {

/** One processor of a render and the parameters (id, value) it gets. */
struct MoveProcessor {
    std::string_view id; // "channel", "eq", "deesser" or "transient"
    std::vector<std::pair<std::string, float>> params;
    friend bool operator==(const MoveProcessor&, const MoveProcessor&) = default;
};

/** The processors that carry `moves` out, in render order: always the
    channel strip (with the strip settings of the moves in move order), then
    an EQ with one band per resonance or plosive cut, a de-esser and a
    transient shaper when such moves exist (of several de-esser or transient
    moves the last wins). Riding and strip-silence moves take no part.  [any] */
std::vector<MoveProcessor> processors_for_moves(std::span<const MixMove> moves);

/** Makes a built-in processor by id; may give nothing. */
using ProcessorMaker = std::function<std::unique_ptr<Processor>(std::string_view id)>;

/** The integrated loudness (LUFS, -120 for silence or empty input) of the
    mono signal raised by gain_db and played as two channels through the
    processors of processors_for_moves, made by `make` (the built-in
    factory unless a test passes its own); processors it cannot make and
    parameters their descriptor lacks are skipped.  [worker] */
float loudness_with_moves(std::span<const float> mono, std::uint32_t rate, std::span<const MixMove> moves,
                          float gain_db, const ProcessorMaker& make = {});

} // namespace orvella::dsp
