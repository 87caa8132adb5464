/*
 * Turns an analysis into the steps a row offers and decides which of them start switched on.
 * build_proposed_moves gathers the suggestions the mode asks for, clean-up before bring-out, and
 * passes them through to_proposed_move for dose and switch. For a track row the order matters,
 * because the bring-out suggestions are given the clean-up moves that applicable_moves lets
 * through. That filter and the starting switch rest on the same tests, so a step that starts off
 * is not counted as made either.
 */
#include "windows/prepare_window/proposed_moves.hpp"

#include "orvella/dsp/bring_out_moves.hpp"
#include "orvella/dsp/clean_up_moves.hpp"
#include "windows/prepare_window/families.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace orvella::ui {

namespace {

// These names are compared as text with the user's kept modules and have to match them exactly. A
// move with no name here can never be held back by that list.
std::optional<std::string_view> strip_module(const dsp::MixMove& move) {
    if (move.as<dsp::FiltersMove>() != nullptr)
        return "filters";
    if (move.as<dsp::GateMove>() != nullptr)
        return "gate";
    if (move.as<dsp::EqBandMove>() != nullptr)
        return "eq";
    if (move.as<dsp::CompressorMove>() != nullptr)
        return "comp";
    return std::nullopt;
}

bool kept(const dsp::MixMove& move, const std::vector<std::string>& kept_modules) {
    const std::optional<std::string_view> module = strip_module(move);
    return module && std::find(kept_modules.begin(), kept_modules.end(), *module) != kept_modules.end();
}

bool is_hint(const dsp::MixMove& move) {
    return move.as<dsp::RidingMove>() != nullptr || move.as<dsp::StripSilenceMove>() != nullptr;
}

// True for everything that is not a de-esser, so callers can ask it of any move.
bool for_sibilants(const dsp::MixMove& move) {
    const dsp::DeEsserMove* d = move.as<dsp::DeEsserMove>();
    return d == nullptr || d->voice;
}

void append(dsp::MixMoves& to, dsp::MixMoves from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

} // namespace

std::vector<ProposedMove> build_proposed_moves(const dsp::TrackAnalysis& analysis, std::uint8_t stem_kind,
                                               ExpressMixMode mode, const ProposalAmounts& amounts,
                                               const BusContents* bus,
                                               const std::vector<std::string>& kept_modules) {
    const dsp::TrackRole role = role_of_index(stem_kind).value_or(dsp::TrackRole{});
    const bool clean = mode != ExpressMixMode::BringOut;
    const bool bring = mode != ExpressMixMode::CleanUp;
    dsp::MixMoves moves;
    if (bus != nullptr) {
        if (clean)
            append(moves, dsp::bus_clean_up_moves(analysis, role, amounts.clean));
        if (bring) {
            // At least 1, so a bus without members does not divide by zero.
            const float n = static_cast<float>(std::max<std::size_t>(bus->members.size(), 1));
            // With 2 of 4 members prepared the factor is 1 - 0.4 * 2 / 4 = 0.8; it goes from 1
            // with none down to 0.6 with all of them.
            const float factor = 1.0f - 0.4f * static_cast<float>(bus->count) / n;
            append(moves, dsp::bus_bring_out_moves(analysis, role, amounts.style, amounts.bring * factor,
                                                   amounts.intensity));
        }
    } else {
        if (clean)
            append(moves, dsp::clean_up_moves(analysis, role, amounts.clean));
        if (bring) {
            // In BringOut mode no clean-up was gathered, so `made` is empty and the suggestions
            // start from the untouched track.
            const dsp::MixMoves made = applicable_moves(moves, kept_modules);
            append(moves, dsp::bring_out_moves(analysis, role, amounts.style, made, amounts.bring,
                                               amounts.intensity));
        }
    }
    return to_proposed_move(moves, kept_modules);
}

dsp::MixMoves applicable_moves(std::span<const dsp::MixMove> moves, const std::vector<std::string>& kept_modules) {
    dsp::MixMoves out;
    for (const dsp::MixMove& move : moves)
        if (!is_hint(move) && for_sibilants(move) && !kept(move, kept_modules))
            out.push_back(move);
    return out;
}

std::vector<ProposedMove> to_proposed_move(std::span<const dsp::MixMove> moves,
                                           const std::vector<std::string>& kept_modules) {
    std::vector<ProposedMove> out;
    out.reserve(moves.size());
    // The amount 0.5 is the neutral middle: the step lists scale by twice the amount, which leaves
    // the step as suggested.
    for (const dsp::MixMove& move : moves)
        if (!kept(move, kept_modules))
            out.push_back(ProposedMove{ .step = move, .amount = 0.5f, .on = !is_hint(move) && for_sibilants(move) });
    return out;
}

} // namespace orvella::ui
