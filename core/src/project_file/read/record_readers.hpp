#pragma once
// The readers of every record of the project file, as the readers call each
// other: each takes one value of the tree (consumed: texts are moved out),
// returns the record and throws ReadError with the user's message on the
// first failure. The public, Result-returning forms are in
// orvella/core/project_file/read/record_readers.hpp.  [any]

#include "orvella/core/audio_edits.hpp"
#include "orvella/core/automation_lane.hpp"
#include "orvella/core/clip.hpp"
#include "orvella/core/console.hpp"
#include "orvella/core/insert.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/project_file/read/record_readers.hpp"
#include "orvella/core/tempo_map.hpp"
#include "orvella/core/track.hpp"
#include "project_file/read/read_rules.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvella::project_file {

// Console colour settings.
Console read_console(json& v);
std::optional<Console> read_optional_console(json& v);

// Tempo points and time signatures, built into the working map.
TempoMapData read_tempo_map_data(json& v);
TempoMap read_tempo_map(json& v);

// Take records of recorded clips.
std::optional<TakeInfo> read_take_info(json& v);

// Insert chains, parallel branches and parameter maps.
std::vector<Insert> read_insert_list(json::array_t& items);
std::vector<Insert> read_inserts_value(json& v); // the value must be an array
std::vector<Branch> read_branch_list(json::array_t& items);
std::map<std::string, float> read_params_map(json& v);

// Automation lanes and their points.
std::vector<AutomationLane> read_automation_lane_list(json& v);
std::vector<AutomationPoint> read_automation_point_list(json& v);

// Audio edits of a clip.
std::optional<Shared<AudioEdits>> read_audio_edits(json& v);
AudioEdits::Repair read_audio_edit(std::vector<std::pair<std::string, json>>& pairs);
std::vector<AudioEdits::Region> read_region_list(json& v);

// Clips, notes and controller points.
std::vector<Clip> read_clip_list(json& v);
std::optional<Shared<NoteList>> read_note_list(json& v);
std::optional<Shared<ControlList>> read_control_point_list(json& v);

// Sends, frozen tracks and the reference track.
std::vector<TrackSend> read_track_send_list(json& v);
std::optional<Frozen> read_frozen(json& v);
std::optional<ReferenceTrack> read_reference_track(json& v);

// Preparation records of a track.
std::optional<Prepared> read_prepared(json& v);
std::optional<Bypassed> read_bypassed(json& v);

// Tracks and their stored lanes.
std::vector<Shared<Track>> read_track_list(json& v);
std::vector<Playlist> read_playlist_list(json& v);

// The master section.
Master read_master(json& v);
std::optional<Headroom> read_headroom(json& v);

// Project-level lists and settings.
std::vector<Marker> read_marker_list(json& v);
std::vector<MidiMapping> read_midi_mapping_list(json& v);
std::vector<TrackGroup> read_track_group_list(json& v);
std::vector<MixSnapshot> read_mix_snapshot_list(json& v);
MetronomeSettings read_metronome_settings(json& v);
std::map<std::uint64_t, Source> read_source_map(json& v);

// The project and the file's top level.
Project read_project(json& v);
Envelope read_envelope(json& v);

} // namespace orvella::project_file
