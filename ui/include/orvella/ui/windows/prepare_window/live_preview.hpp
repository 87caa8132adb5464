#pragma once
/** The Express Mix heard in the project itself while its window is open:
    the plans of the ready rows written into the tracks, the family buses
    and the shared space returns (reverb and echo buses) they send to, and
    the way back to the project as the run found it, taken from the rows'
    and the state's baselines only, never from the undo history. None of it
    is an undo step: each rebuild or revert raises the history's change
    counter by one.  [ui] */

#include "orvella/core/history.hpp"
#include "orvella/core/project.hpp"
#include "orvella/plugins/plugin_records.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"
#include "orvella/ui/windows/prepare_window/track_plan.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

class Document;

/** The space character of an ambience setting: step 0 studio, 1 by
    instrument, 2 live, 3 spatial; and how far into its step it is. */
struct AmbienceStep {
    std::uint8_t step = 0;
    float fraction = 0.0f;
    friend bool operator==(const AmbienceStep&, const AmbienceStep&) = default;
};

/** With a = clamp(ambience, 0, 1): step min(⌊4a⌋, 3), fraction clamp(4a −
    step, 0, 1).  [any] */
AmbienceStep ambience_step(float ambience) noexcept;

/** What the shared space returns are made of. */
struct SpaceContext {
    float intensity = 0.5f;
    std::uint8_t style = 0;
    AmbienceStep ambience{};
    double tempo_bpm = 120.0;
    std::vector<std::uint64_t> baseline_space_buses{}; ///< returns the user had: used untouched
};

/** The space context of the state's settings for the project (its tempo at
    the start).  [any] */
SpaceContext space_context(const ExpressMixState& state, const Project& project);

/** The bus kinds of the space returns. */
enum class SpaceKind : std::uint8_t { Room = 0, Plate = 1, Hall = 2, Echo = 3 };

/** The reverb kind a track of the role (an index) gets at an ambience step;
    none for kick, hihat, overheads, bass, other and indices outside the
    roles.  [any] */
std::optional<SpaceKind> reverb_kind(std::uint8_t role_index, std::uint8_t ambience_step) noexcept;

/** The id of the space return of the kind, added when missing. One the
    preview made is named for the character and gets the settings of the
    context; one the user had is left as it is.  [ui] */
std::uint64_t space_bus(Project& project, const SpaceContext& context, SpaceKind kind);

/** (track id, stem kind) of the Ready rows in row order; empty when one of
    them has no stem kind (255).  [any] */
std::vector<std::pair<std::uint64_t, std::uint8_t>> ready_roles(std::span<const ExpressMixRow> rows);

/** Gives the row's track (when it exists) back its inserts, automation,
    preparation record, pan, console colour, sends, trim and gain.  [ui] */
void restore_track_from_baseline(Project& project, const ExpressMixRow& row);

/** Removes the created buses, gives the track rows back their bus and
    master send, and puts the tracks back in the opening's order, then in
    routing order.  [ui] */
void ungroup_created_buses(Project& project, std::span<const std::pair<std::string, std::uint64_t>> created,
                           std::span<const ExpressMixRow> rows, std::span<const std::uint64_t> baseline_track_ids);

/** Writes the plans into the project: the console colour when one is given,
    each plan's strip, inserts, level, pan and its sends to the space
    returns its instrument takes; then drops the returns nothing sends to.
    With `applied` (the preview's record), a track still as the last call
    left it with the same plan is not written again, and the record is
    brought up to date.  [ui] */
void apply_track_plans(Project& project, std::span<const TrackPlan> plans, const SpaceContext& context,
                       std::optional<Console> console,
                       std::vector<std::pair<PreparationPlan, Shared<Track>>>* applied = nullptr);

/** The console colour a rebuild sets: none (left alone) in CleanUp mode or
    with style 0; the opening's with a single track row; otherwise the
    style at round(intensity × 50).  [any] */
std::optional<Console> preview_console(const ExpressMixState& state, ExpressMixMode mode);

/** Rebuilds the preview from the rows now: buses when their plan changed,
    the plans of the ready rows, tracks without a plan given back; new bus
    rows are brought in line with the created buses. One change without an
    undo step.  [ui] */
void compose_live_preview(ExpressMixState& state, History& history,
                          std::span<const plugins::PluginDescriptor> known_plugins);

/** The preview's turn of one analysis call: rebuilds (or, with "Before",
    reverts) when the preview is dirty and every track row has been listened
    to; while the transport plays, a change of the space character first
    silences the space returns and rebuilds two calls later.  [ui] */
void refresh_live_preview(ExpressMixState& state, Document& document,
                          std::span<const plugins::PluginDescriptor> known_plugins);

/** Puts the project back as the run found it (master chain and headroom,
    console, tracks, buses and their order), from the baselines only. One
    change without an undo step.  [ui] */
void revert_live_preview(ExpressMixState& state, History& history);

} // namespace orvella::ui
