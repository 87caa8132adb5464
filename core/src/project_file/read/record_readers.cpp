/*
 * Gives the throwing record readers a form that returns a Result. The de_ functions take their
 * json by value because the readers move texts out of the tree they are given; a caller that
 * passes an lvalue keeps its own tree intact. guarded runs the reader on that value and turns a
 * ReadError into a failed Result with the same message.
 */
#include "orvella/core/project_file/read/record_readers.hpp"

#include "project_file/read/record_readers.hpp"

namespace orvella::project_file {

namespace {

// The edge between the readers, which throw ReadError, and their callers,
// which get a Result.
template <class F>
auto guarded(json& value, F&& read) -> Result<decltype(read(value))> {
    // Only ReadError becomes a failure here; another exception, such as std::bad_alloc, passes on
    // to the caller. The Result holds either the finished record or one message, never a half-read
    // record.
    try {
        return read(value);
    } catch (ReadError& e) {
        // Caught by non-const reference, so the text can be moved out.
        return fail(std::move(e.message));
    }
}

} // namespace

Result<Envelope> de_project_file(json tree) {
    return guarded(tree, read_envelope);
}
Result<Project> de_project(json value) {
    return guarded(value, read_project);
}

Result<std::vector<Shared<Track>>> de_track_list(json value) {
    return guarded(value, read_track_list);
}
Result<std::vector<Playlist>> de_playlist_list(json value) {
    return guarded(value, read_playlist_list);
}
Result<std::vector<TrackSend>> de_track_send_list(json value) {
    return guarded(value, read_track_send_list);
}
// Success with an empty optional means that the file holds null here; a failure means that a value
// was present but could not be read.
Result<std::optional<Frozen>> de_frozen(json value) {
    return guarded(value, read_frozen);
}
Result<std::optional<Prepared>> de_prepared(json value) {
    return guarded(value, read_prepared);
}
Result<std::optional<Bypassed>> de_bypassed(json value) {
    return guarded(value, read_bypassed);
}

Result<std::vector<Clip>> de_clip_list(json value) {
    return guarded(value, read_clip_list);
}
Result<std::optional<Shared<NoteList>>> de_note_list(json value) {
    return guarded(value, read_note_list);
}
Result<std::optional<Shared<ControlList>>> de_control_point_list(json value) {
    return guarded(value, read_control_point_list);
}
Result<std::optional<TakeInfo>> de_take_info(json value) {
    return guarded(value, read_take_info);
}
Result<std::optional<Shared<AudioEdits>>> de_audio_edits(json value) {
    return guarded(value, read_audio_edits);
}
Result<std::vector<AudioEdits::Region>> de_region_list(json value) {
    return guarded(value, read_region_list);
}

Result<std::vector<Insert>> de_insert_list(json value) {
    return guarded(value, read_inserts_value);
}
Result<std::vector<Branch>> de_branch_list(json value) {
    // read_branch_list takes the array itself, so the kind of the value is checked first. The
    // check sits inside the lambda so that a ReadError it throws is caught by guarded too.
    return guarded(value, [](json& v) { return read_branch_list(expect_array(v)); });
}
Result<std::map<std::string, float>> de_params_map(json value) {
    return guarded(value, read_params_map);
}

Result<std::vector<AutomationLane>> de_automation_lane_list(json value) {
    return guarded(value, read_automation_lane_list);
}
Result<std::vector<AutomationPoint>> de_automation_point_list(json value) {
    return guarded(value, read_automation_point_list);
}

Result<Master> de_master(json value) {
    return guarded(value, read_master);
}
Result<std::optional<Headroom>> de_headroom(json value) {
    return guarded(value, read_headroom);
}
Result<Console> de_console(json value) {
    return guarded(value, read_console);
}
Result<TempoMap> de_tempo_map(json value) {
    return guarded(value, read_tempo_map);
}
Result<MetronomeSettings> de_metronome_settings(json value) {
    return guarded(value, read_metronome_settings);
}
Result<std::map<std::uint64_t, Source>> de_source_map(json value) {
    return guarded(value, read_source_map);
}
Result<std::optional<ReferenceTrack>> de_reference_track(json value) {
    return guarded(value, read_reference_track);
}
Result<std::vector<Marker>> de_marker_list(json value) {
    return guarded(value, read_marker_list);
}
Result<std::vector<MidiMapping>> de_midi_mapping_list(json value) {
    return guarded(value, read_midi_mapping_list);
}
Result<std::vector<TrackGroup>> de_track_group_list(json value) {
    return guarded(value, read_track_group_list);
}
Result<std::vector<MixSnapshot>> de_mix_snapshot_list(json value) {
    return guarded(value, read_mix_snapshot_list);
}

Result<std::uint64_t> parse_number_map_key(std::string_view key) {
    try {
        // The three arguments select the throwing overload, so this is no recursion. guarded does
        // not fit, since it works on a json value and the key is plain text.
        return parse_number_map_key(key, UINT64_MAX, "u64");
    } catch (ReadError& e) {
        return fail(std::move(e.message));
    }
}

} // namespace orvella::project_file
