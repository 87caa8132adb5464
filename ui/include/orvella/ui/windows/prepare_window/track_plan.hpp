#pragma once
/** What the Express Mix will do to each track: the active steps at their
    doses, the built-in inserts that carry the equalizer, de-esser and
    transient steps, the input gain to a working level, and one plan per
    prepared track for the preview and the apply. Pure computations over the
    window state and the open document; nothing here edits the project.  [ui] */

#include "orvella/core/project.hpp"
#include "orvella/dsp/mix_move.hpp"
#include "orvella/plugins/plugin_records.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

/** The model's preparation of one track with what only the window knows:
    the track, and the send levels whose buses exist only once the plan is
    put into the project. The plan's own members start it empty: written as
    `plan{}`, a new record would first be cleared whole, lists' room and all. */
struct TrackPlan {
    PreparationPlan plan;
    std::uint64_t track_id = 0;
    std::optional<float> send{}; ///< dB, to the space bus
    std::optional<float> echo{}; ///< dB, a second send for lead vocals
    friend bool operator==(const TrackPlan&, const TrackPlan&) = default;
};

/** One built-in insert's parameter list. */
struct StepInsert {
    std::string effect{};
    std::vector<PlanValue> params{};
    friend bool operator==(const StepInsert&, const StepInsert&) = default;
};

/** The switched-on steps, each at twice its dose, in order.  [any] */
dsp::MixMoves active_moves(std::span<const ProposedMove> moves);

/** The "eq" (one band per resonance or plosives step, numbered from 1),
    "deesser" and "transient" parameter lists of the steps, each only when
    some step makes it; a later de-esser or transient step wins.  [any] */
std::vector<StepInsert> step_inserts(std::span<const dsp::MixMove> steps);

/** The (new input gain, change) in dB that brings the row to its working
    level; none for a row that is not ready or stands for a bus, or whose
    only steps are hints and that gets no console colour.  [any] */
std::optional<std::pair<float, float>> working_level_gain(const ExpressMixState& state, const ExpressMixRow& row);

/** One plan per included ready row with something to do, in row order.
    `known_plugins` tells which plug-in keys are instruments.  [ui] */
std::vector<TrackPlan> build_track_plans(const ExpressMixState& state, const Project& project, ExpressMixMode mode,
                                         std::span<const plugins::PluginDescriptor> known_plugins);

} // namespace orvella::ui
