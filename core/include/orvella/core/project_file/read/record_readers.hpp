#pragma once
/** The readers of the project file: the JSON value tree of a file (see
    json_tree.hpp) becomes the project model, key by key, with the default of
    every key a file may leave out.

    Every reader takes one value of the tree and consumes it (texts are moved
    into the records, not copied), accepts a record as an object by key or as
    an array of its values in declared order, skips keys it does not know,
    and returns the record or the first failure. A failure is the message
    the user sees, exactly one of: "missing field `{}`", "invalid type: {},
    expected {}", "invalid value: {}, expected {}", "invalid length {},
    expected {}", "unknown variant `{}`, expected {}" and "invalid value:
    expected key to be a number in quotes"; no partial record comes back.

    The readers check values against their form only (kind and integer
    width). Ranges, ids and references are the loader's and the model's
    business after reading. They keep no state and take no locks; run them
    on the thread that loads the project.  [any] */

#include "orvella/core/automation_lane.hpp"
#include "orvella/core/clip.hpp"
#include "orvella/core/console.hpp"
#include "orvella/core/insert.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/result.hpp"
#include "orvella/core/tempo_map.hpp"
#include "orvella/core/track.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::project_file {

/** The top level of a project file. */
struct Envelope {
    std::string format{};
    std::uint32_t version = 0;
    Project project{};
};

/** Reads a whole project file's tree as its Envelope. The format and the
    version are taken as they are: the loader has checked them before.  [any] */
Result<Envelope> de_project_file(nlohmann::json tree);
/** Reads the "project" value.  [any] */
Result<Project> de_project(nlohmann::json value);

// Tracks and what hangs below them.  [any]
Result<std::vector<Shared<Track>>> de_track_list(nlohmann::json value);
Result<std::vector<Playlist>> de_playlist_list(nlohmann::json value);
Result<std::vector<TrackSend>> de_track_send_list(nlohmann::json value);
Result<std::optional<Frozen>> de_frozen(nlohmann::json value);
Result<std::optional<Prepared>> de_prepared(nlohmann::json value);
Result<std::optional<Bypassed>> de_bypassed(nlohmann::json value);

// Clips, notes, controller points, take records and audio edits.  [any]
Result<std::vector<Clip>> de_clip_list(nlohmann::json value);
Result<std::optional<Shared<NoteList>>> de_note_list(nlohmann::json value);
Result<std::optional<Shared<ControlList>>> de_control_point_list(nlohmann::json value);
Result<std::optional<TakeInfo>> de_take_info(nlohmann::json value);
Result<std::optional<Shared<AudioEdits>>> de_audio_edits(nlohmann::json value);
Result<std::vector<AudioEdits::Region>> de_region_list(nlohmann::json value);

// Insert chains (to any depth of parallel branches) and parameter maps.  [any]
Result<std::vector<Insert>> de_insert_list(nlohmann::json value);
Result<std::vector<Branch>> de_branch_list(nlohmann::json value);
/** An object of numbers, by parameter identifier. The older-file migration
    runs it on a copy and keeps the file's value when it fails.  [any] */
Result<std::map<std::string, float>> de_params_map(nlohmann::json value);

// Automation.  [any]
Result<std::vector<AutomationLane>> de_automation_lane_list(nlohmann::json value);
Result<std::vector<AutomationPoint>> de_automation_point_list(nlohmann::json value);

// The master section and the project-level records.  [any]
Result<Master> de_master(nlohmann::json value);
Result<std::optional<Headroom>> de_headroom(nlohmann::json value);
Result<Console> de_console(nlohmann::json value);
Result<TempoMap> de_tempo_map(nlohmann::json value);
Result<MetronomeSettings> de_metronome_settings(nlohmann::json value);
Result<std::map<std::uint64_t, Source>> de_source_map(nlohmann::json value);
Result<std::optional<ReferenceTrack>> de_reference_track(nlohmann::json value);
Result<std::vector<Marker>> de_marker_list(nlohmann::json value);
Result<std::vector<MidiMapping>> de_midi_mapping_list(nlohmann::json value);
Result<std::vector<TrackGroup>> de_track_group_list(nlohmann::json value);
Result<std::vector<MixSnapshot>> de_mix_snapshot_list(nlohmann::json value);

/** The id written as the key of a map keyed by numbers: the decimal digits of
    an unsigned 64-bit integer and nothing else ("07", " 7", "+7", "1e3" and
    "-1" are refused; failures inside the number end "at line 1 column {}").  [any] */
Result<std::uint64_t> parse_number_map_key(std::string_view key);

} // namespace orvella::project_file
