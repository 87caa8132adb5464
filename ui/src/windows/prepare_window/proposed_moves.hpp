#pragma once
/** The proposed steps of an analysed Express Mix row: the clean-up and
    bring-out suggestions the mode asks for, a bus brought out less the more
    of its members are prepared themselves, without the channel-strip
    modules the user keeps in hand, each with its default dose and switch.  [any] */

#include "orvella/dsp/mix_move.hpp"
#include "orvella/dsp/prepare_analysis.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvella::ui {

/** The amounts of the current settings that shape a proposal. */
struct ProposalAmounts {
    float clean = 0.5f;
    float bring = 0.5f;
    float intensity = 0.5f;
    std::uint8_t style = 0;
};

/** A row's new proposal for its analysis and stem kind (a role index); `bus`
    is given for a row that stands for a bus.  [any] */
std::vector<ProposedMove> build_proposed_moves(const dsp::TrackAnalysis& analysis, std::uint8_t stem_kind,
                                               ExpressMixMode mode, const ProposalAmounts& amounts,
                                               const BusContents* bus,
                                               const std::vector<std::string>& kept_modules);

/** The moves that count as made already for later suggestions: no riding or
    strip-silence hint, a de-esser only for sibilants, no strip module the
    user keeps.  [any] */
dsp::MixMoves applicable_moves(std::span<const dsp::MixMove> moves, const std::vector<std::string>& kept_modules);

/** Each move that touches no kept strip module, at the proposed dose; riding
    and strip-silence switched off, a de-esser on only for sibilants.  [any] */
std::vector<ProposedMove> to_proposed_move(std::span<const dsp::MixMove> moves,
                                           const std::vector<std::string>& kept_modules);

} // namespace orvella::ui
