#pragma once
/** The Express Mix run, one step per frame: rows move from waiting through
    listening to ready or failed, each analysed row gets its instrument and
    its proposal, and the loudness of every proposal is matched on workers.
    The decisions that need no worker (how many rows may render at once,
    which instrument a row holds, whether a bus row waits for its members,
    the fingerprint that tells whether a loudness match is due) are pure
    functions here, so that the step itself only walks the rows.  [ui] */

#include "orvella/core/project.hpp"
#include "orvella/dsp/mix_move.hpp"
#include "orvella/dsp/prepare_analysis.hpp"
#include "orvella/dsp/track_role.hpp"
#include "orvella/plugins/plugin_records.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

class Document;

/** At most this many rows have a loudness match running. */
inline constexpr std::size_t k_express_mix_level_jobs = 2;

/** How many rows may render or be analysed at once on a machine with
    `parallelism` hardware threads (none: the count could not be read): 2
    below 4, else half of them but at most 8; 3 unknown.  [any] */
std::size_t express_mix_worker_limit(std::optional<unsigned> parallelism) noexcept;

/** The hardware threads this process may run on; none when the system
    does not say.  [any] */
std::optional<unsigned> available_parallelism() noexcept;

/** A row's instrument and how it was found. */
struct RowInstrument {
    std::uint8_t stem_kind = 15; ///< a track role index; 15 is "other"
    FoundBy found_by = FoundBy::NotFound;
    friend bool operator==(const RowInstrument&, const RowInstrument&) = default;
};

/** The family group role most of the roles belong to; between equal counts
    the later of voices, drums, percussion, bass, guitars, keys, strings and
    other wins. None for no roles.  [any] */
std::optional<dsp::TrackRole> family_of_roles(std::span<const dsp::TrackRole> roles) noexcept;

/** The instrument of a track row: its stored role, else its name refined by
    the analysis (a vocal beside a lead-named vocal track backs it), else
    its first insert's instrument. `track_names` are the project's track
    names in project order.  [any] */
RowInstrument track_row_instrument(const Project& project, std::uint64_t track_id,
                                   const dsp::TrackAnalysis& analysis, std::span<const std::string> track_names);

/** The family of a bus row: the bus's stored role, its members' stored
    roles, its name, or its members' names.  [any] */
RowInstrument bus_row_instrument(const Project& project, std::uint64_t track_id, const BusContents& bus);

/** Whether the analysis found nothing but silence.  [any] */
bool analysis_is_silent(const dsp::TrackAnalysis& analysis) noexcept;

/** Whether a bus row must wait: "After" is on and one of its members is an
    included row, not failed and not yet sounding in the preview.  [any] */
bool bus_row_held_back(const ExpressMixState& state, const ExpressMixRow& row);

/** What a loudness match depends on: the strip settings of the shifted
    steps, ("trim", t), then each step insert's parameters keyed
    "effect/parameter".  [any] */
std::vector<std::pair<std::string, float>> level_fingerprint(std::span<const dsp::MixMove> shifted_moves, float trim);

/** The steps a row's loudness match measures (its active steps shifted by
    the change of its input gain), that change, and their fingerprint; none
    for a row without a proposal.  [any] */
struct LevelMatchInput {
    dsp::MixMoves moves{};
    float trim = 0.0f;
    std::vector<std::pair<std::string, float>> fingerprint{};
};
std::optional<LevelMatchInput> level_match_input(const ExpressMixState& state, const ExpressMixRow& row);

/** The plug-ins the engine's scan found, which tell the plans which first
    inserts are instruments.  [ui] */
std::vector<plugins::PluginDescriptor> scanned_plugins(Document& document);

/** One step of the open run in the window's `mode`: collects finished
    renders, analyses and loudness matches, starts what may start, and keeps
    the live preview and the master guard current. Whether anything is
    still to do. Never waits for a worker.  [ui] */
bool finish_express_mix_analysis(ExpressMixState& state, Document& document, ExpressMixMode mode);

/** The same step with the hardware thread count given (none: unknown).  [ui] */
bool finish_express_mix_analysis(ExpressMixState& state, Document& document, ExpressMixMode mode,
                                 std::optional<unsigned> parallelism);

} // namespace orvella::ui
