/*
 * Reads the JSON tree of a project file into an Envelope: a format text, a version number and the
 * project itself. Two tables pair a key with a function that fills one field, and keys that may be
 * missing carry a second function that sets the field for that case. read_envelope is the outer
 * step; its "project" entry calls read_project, which applies the larger table and passes tracks,
 * sources, markers and other parts to their own readers. Texts are moved out of the tree on the
 * way, so a tree serves for one read.
 */
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

// Null gives no range, but an array with one or three numbers fails. The two numbers are kept in
// the order written and not compared: [500, 100] is read as it stands.
std::optional<SampleRange> read_optional_range(json& v) {
    return read_optional(v, [](json& r) { return read_u64_pair(r); });
}

// "loop_range" is optional, not defaulted: an array form must reach it, while
// every key after it may be left out. Nothing relates keys to each other here;
// the loader checks rates and ids and repairs what it must afterwards.
constexpr Schema<Project, 24> k_project{
    "Project",
    { {
        { "name", Presence::required, [](Project& p, json& v) { p.name = read_string(v); } },
        { "sample_rate", Presence::required,
          [](Project& p, json& v) { p.sample_rate = read_u32(v); } },
        { "tempo", Presence::required, [](Project& p, json& v) { p.tempo = read_tempo_map(v); } },
        { "sources", Presence::required,
          [](Project& p, json& v) { p.sources = read_source_map(v); } },
        { "tracks", Presence::required,
          [](Project& p, json& v) { p.tracks = read_track_list(v); } },
        { "master", Presence::required, [](Project& p, json& v) { p.master = read_master(v); } },
        { "loop_range", Presence::optional,
          [](Project& p, json& v) { p.loop_range = read_optional_range(v); },
          [](Project& p) { p.loop_range.reset(); } },
        { "punch_range", Presence::defaulted,
          [](Project& p, json& v) { p.punch_range = read_optional_range(v); },
          [](Project& p) { p.punch_range.reset(); } },
        { "markers", Presence::defaulted,
          [](Project& p, json& v) { p.markers = read_marker_list(v); },
          [](Project& p) { p.markers.clear(); } },
        { "midi_map", Presence::defaulted,
          [](Project& p, json& v) { p.midi_map = read_midi_mapping_list(v); },
          [](Project& p) { p.midi_map.clear(); } },
        { "metronome", Presence::defaulted,
          [](Project& p, json& v) { p.metronome = read_metronome_settings(v); },
          [](Project& p) {
              // Reading an empty object gives a missing "metronome" the same settings as a present
              // one without keys, so the defaults are not repeated here. json::object() matters,
              // since a default-constructed json is null and not a map.
              json none = json::object();
              p.metronome = read_metronome_settings(none);
          } },
        { "groups", Presence::defaulted,
          [](Project& p, json& v) { p.groups = read_track_group_list(v); },
          [](Project& p) { p.groups.clear(); } },
        { "groups_off", Presence::defaulted,
          [](Project& p, json& v) { p.groups_off = read_bool(v); },
          [](Project& p) { p.groups_off = false; } },
        { "snapshots", Presence::defaulted,
          [](Project& p, json& v) { p.snapshots = read_mix_snapshot_list(v); },
          [](Project& p) { p.snapshots.clear(); } },
        { "all_fx_off", Presence::defaulted,
          [](Project& p, json& v) { p.all_fx_off = read_bool(v); },
          [](Project& p) { p.all_fx_off = false; } },
        { "all_fx_matched", Presence::defaulted,
          [](Project& p, json& v) { p.all_fx_matched = read_bool(v); },
          [](Project& p) { p.all_fx_matched = false; } },
        { "reference", Presence::defaulted,
          [](Project& p, json& v) { p.reference = read_reference_track(v); },
          [](Project& p) { p.reference.reset(); } },
        { "loop_off", Presence::defaulted, [](Project& p, json& v) { p.loop_off = read_bool(v); },
          [](Project& p) { p.loop_off = false; } },
        { "loop_fixed", Presence::defaulted,
          [](Project& p, json& v) { p.loop_fixed = read_bool(v); },
          [](Project& p) { p.loop_fixed = false; } },
        // The writer leaves out exactly Clean at 50, so that is what a missing console is.
        { "console", Presence::defaulted, [](Project& p, json& v) { p.console = read_console(v); },
          [](Project& p) {
              // This has to stay in step with the writer. A project saved with Clean at 50 has no
              // "console" key and gets that value back here; if the writer came to leave out
              // another setting, such files would load with the wrong console.
              p.console = Console{ ConsoleModel::Clean, 50.0f };
          } },
        { "console_noise", Presence::defaulted,
          [](Project& p, json& v) { p.console_noise = read_bool(v); },
          [](Project& p) { p.console_noise = false; } },
        { "console_off", Presence::defaulted,
          [](Project& p, json& v) { p.console_off = read_bool(v); },
          [](Project& p) { p.console_off = false; } },
        { "extensions", Presence::defaulted,
          [](Project& p, json& v) {
              // Values are handed over unread and by move, so a null, a number or a nested object
              // is accepted alike. Only the outer value has to be an object.
              p.extensions = read_text_map(v, [](json& e) { return JsonValue{ std::move(e) }; });
          },
          [](Project& p) { p.extensions.clear(); } },
        { "next_id", Presence::required, [](Project& p, json& v) { p.next_id = read_u64(v); } },
    } },
};

// The three keys are required. Format and version are read but not compared with anything here:
// any text and any number up to 4294967295 gets through, and judging them is left to the caller.
constexpr Schema<Envelope, 3> k_envelope{
    "Envelope",
    { {
        { "format", Presence::required, [](Envelope& e, json& v) { e.format = read_string(v); } },
        { "version", Presence::required, [](Envelope& e, json& v) { e.version = read_u32(v); } },
        { "project", Presence::required,
          [](Envelope& e, json& v) { e.project = read_project(v); } },
    } },
};

} // namespace

// No read_optional wraps this call, so unlike the ranges a project has no null form meaning
// "none".
Project read_project(json& v) {
    return read_record(v, k_project);
}

// A ReadError thrown at any depth below leaves this function as an exception, so the caller has to
// catch it to turn it into a result.
Envelope read_envelope(json& v) {
    return read_record(v, k_envelope);
}

} // namespace orvella::project_file
