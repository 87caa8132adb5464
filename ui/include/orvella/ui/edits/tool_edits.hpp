#pragma once
/** The model edits behind the assistant's song, mix and project tools. Each
    is one undo step made by `History::edit` without a merge id, so every
    call that changes the project is its own step (and closes an open merge)
    and a call that changes nothing leaves none.

    The song and mix edits store fixed English labels: what an assistant did
    reads the same in the Edit menu whatever the interface language. The
    project tool edits (`edit_tool_*`) store the label their caller passes,
    already translated.

    The tools check and resolve their arguments first; these edits take the
    resolved values. Results and routing messages go to places the caller
    owns and are written whether or not a step is recorded.

    Interface thread, with the document held exclusively.  [ui] */

#include "orvella/core/automation_lane.hpp"
#include "orvella/core/console.hpp"
#include "orvella/core/file_path.hpp"
#include "orvella/core/history.hpp"
#include "orvella/core/insert.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/routing.hpp"
#include "orvella/core/tempo_map.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

struct ChainPreset;

/** The name an assistant's answer gives a routing outcome: "UnknownTrack",
    "Cycle", "NotAudio", "Duplicate", "NotBus"; empty for success.  [any] */
std::string_view routing_error_name(RoutingError error) noexcept;

/** Writes `given` into a time-sorted point list. Mode "add" keeps the
    points; "clear" drops them all; any other mode drops those from the
    smallest given time to one sample past the largest. The given points then
    go in one by one in their order: a point at the time of one already there
    takes its value, shape and tension (of two given at one time the later
    wins). Runs as one merge, so a long lane costs no more than its copy.  [ui] */
void write_automation_points(std::vector<AutomationPoint>& points, std::string_view mode,
                             std::span<const AutomationPoint> given);

// Song and mix edits ------------------------------------------------------------

/** "Loop": the loop range, switched on. */
void edit_set_loop(History& h, std::uint64_t start, std::uint64_t end);
/** "Tempo map": a new tempo map, MIDI kept on its beats. */
void edit_tempo_map(History& h, TempoMap tempo);
/** "Loop off": switches the loop off and keeps its range for the next toggle. */
void edit_loop_off(History& h);
/** `label_template`'s "{name}" filled with the chain's name (untranslated):
    pastes each insert of the chain at the end of the owner's chain, in
    order; the ids of the pasted copies are appended to `new_ids`. */
void edit_add_chain(History& h, std::string_view label_template, const ChainPreset& chain, ChainOwner owner,
                    std::vector<std::uint64_t>& new_ids);
/** "Preset {name}" with the preset's own name: the insert (depth first
    through parallel branches) takes a copy of the parameters in place of its
    own, and the state only when one is given (none keeps the insert's). */
void edit_load_preset(History& h, ChainOwner owner, std::uint64_t insert_id, std::string_view name,
                      const std::map<std::string, float>& params, const std::optional<std::string>& state);
/** "Write automation": the lane of `lane` on a track or the master (added
    when missing; any other owner changes nothing) gets the points as
    `write_automation_points` writes them and is enabled and shown. */
void edit_write_automation(History& h, ChainOwner target, const AutomationTarget& lane, std::string_view mode,
                           std::span<const AutomationPoint> points);
/** "Remove send". */
void edit_remove_send(History& h, std::uint64_t source, std::uint64_t target);
/** "Add send": `result` receives the outcome; a refusal changes nothing. */
void edit_add_send(History& h, RoutingError& result, std::uint64_t source, std::uint64_t target);

/** What to change on an existing send; values not given stay. */
struct SendChange {
    std::optional<float> gain_db{}; ///< limited to -120..12 dB
    std::optional<bool> pre_fader{};
    std::optional<bool> mute{};
};
/** "Change send": a send that does not exist changes nothing. */
void edit_send_settings(History& h, std::uint64_t source, std::uint64_t target, const SendChange& change);

/** The four independent parts of a routing change, each applied when given. */
struct RoutingChange {
    /** The output: none is the master, else a bus track. */
    std::optional<std::optional<std::uint64_t>> parent{};
    /** The controlling VCA track, or none to clear it. */
    std::optional<std::optional<std::uint64_t>> vca{};
    /** The group to join (an index into the project's groups), or none for
        no group; an index past the list only leaves every group. */
    std::optional<std::optional<std::size_t>> group{};
    std::optional<bool> to_master{};
};
/** "Routing": the parts that succeed are one step; `message` ends with the
    last failing part's text ("parent: NotBus", "vca: NotAudio",
    "to_master: Cycle", ...) or stays none when every part succeeded. */
void edit_set_routing(History& h, std::uint64_t track_id, const RoutingChange& change,
                      std::optional<std::string>& message);
/** "Sidechain": the insert (depth first through parallel branches) of the
    owner's chain is fed from `source` (none: no sidechain); a key that would
    close a loop changes nothing (`Project::set_sidechain`). */
void edit_set_sidechain(History& h, ChainOwner owner, std::uint64_t insert_id, std::optional<std::uint64_t> source);

struct ConsoleChange {
    std::optional<bool> off{};
    /** A track by id; none is the whole project. */
    std::optional<std::uint64_t> track{};
    std::optional<ConsoleModel> model{};
    std::optional<float> amount{};
    /** The model as the tool received it: "none" takes a track's console away. */
    std::optional<std::string> model_text{};
};
/** "Console". */
void edit_set_console(History& h, const ConsoleChange& change);
/** "Save snapshot": the mix under the name, replacing (and moving last) a
    snapshot of that name. */
void edit_save_snapshot(History& h, std::string name);
/** "Recall snapshot". */
void edit_recall_snapshot(History& h, const MixSnapshot& snapshot);

// Project tool edits (labels passed, translated) ----------------------------------

/** A new track of `kind` ("audio", "instrument", "vca", "bus"; matched
    exactly, anything else is audio) named by the call's "name" argument when
    that is a JSON string, else by the kind's default with `n` filled in. */
void edit_tool_add_track(History& h, std::string label, std::optional<std::uint64_t>& new_id, std::string_view kind,
                         const nlohmann::json& arguments, std::uint64_t n);

struct TrackChange {
    std::optional<std::string> name{};
    std::optional<float> gain_db{};
    std::optional<float> pan{};
    std::optional<bool> mute{};
    std::optional<bool> solo{};
};
/** `track` none is the master, of which only the gain is used. Values are
    stored as given: the tools limit them. */
void edit_tool_set_track(History& h, std::string label, std::optional<std::uint64_t> track,
                         const TrackChange& change);
void edit_tool_delete_track(History& h, std::string label, std::uint64_t track_id);
/** `new_id` receives the insert's id, or none when the owner refuses it.
    `files` fills the insert's file slots; the insert starts with `params`. */
void edit_tool_add_insert(History& h, std::string label, std::optional<std::uint64_t>& new_id, ChainOwner owner,
                          std::string effect, const std::map<std::string, FilePath>& files,
                          std::map<std::string, float> params = {});
void edit_tool_remove_insert(History& h, std::string label, ChainOwner owner, std::uint64_t insert_id);
void edit_tool_set_insert(History& h, std::string label, ChainOwner owner, std::uint64_t insert_id,
                          const std::map<std::string, float>& params, std::optional<bool> bypass);
void edit_tool_add_send(History& h, std::string label, RoutingError& result, std::uint64_t source,
                        std::uint64_t target);
/** One tempo and one time signature for the whole song. */
void edit_tool_set_tempo(History& h, std::string label, double bpm, std::uint32_t numerator,
                         std::uint32_t denominator);
void edit_tool_add_marker(History& h, std::string label, std::uint64_t position, std::optional<std::string> name);
void edit_tool_delete_range(History& h, std::string label, const std::vector<std::uint64_t>& track_ids,
                            std::uint64_t start, std::uint64_t end, bool ripple);

} // namespace orvella::ui
