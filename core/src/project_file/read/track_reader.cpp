/*
 * Reads tracks and their playlists. The track table calls the readers of clips, inserts, sends,
 * automation and console settings for the nested values, so one ReadError anywhere inside a track
 * ends the whole track list. Its first eight fields, "id" to "clips", are required and the rest
 * are defaulted, so a track in array form may have from 8 to 37 elements. Object members are read
 * in byte order of their keys, which means that no entry may rely on another field having been
 * read before it.
 */
#include "project_file/read/enum_readers.hpp"
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

/** The name of a track's current lane when the file names none. */
std::string default_playlist_name() {
    // Used only when the key "playlist" is missing or the array stops before it. An empty text in
    // the file is a value and stays empty.
    return "Main";
}

// Used for "parent", "vca" and "printed_from". Null gives an empty optional, the same result as a
// missing key, while 0 is read as the number 0 and not as "none". The number is not looked up
// among the tracks, which may not all be read yet.
std::optional<std::uint64_t> read_optional_id(json& v) {
    return read_optional(v, [](json& n) { return read_u64(n); });
}

// Null and an empty text differ: null gives no value, while "" gives an optional that holds an
// empty string.
std::optional<std::string> read_optional_text(json& v) {
    return read_optional(v, [](json& s) { return read_string(s); });
}

// One table serves both "alternates" and "takes" of a track, so a change here alters both. Both
// keys are required: a playlist without clips has to say "clips": [], as leaving the key out is a
// failure.
constexpr Schema<Playlist, 2> k_playlist{
    "Playlist",
    { {
        { "name", Presence::required, [](Playlist& p, json& v) { p.name = read_string(v); } },
        { "clips", Presence::required, [](Playlist& p, json& v) { p.clips = read_clip_list(v); } },
    } },
};

// Null stands for "none" only where the field is optional; "playlist": null
// or "master_send": null are refused like any other wrong kind.
constexpr Schema<Track, 37> k_track{
    "Track",
    { {
        { "id", Presence::required, [](Track& t, json& v) { t.id = read_u64(v); } },
        { "name", Presence::required, [](Track& t, json& v) { t.name = read_string(v); } },
        { "color", Presence::required,
          [](Track& t, json& v) {
              // read_color yields indexable components and not a Color, so the Color is put
              // together here, in the order 0, 1, 2.
              auto rgb = read_color(v);
              t.color = Color{ rgb[0], rgb[1], rgb[2] };
          } },
        { "gain_db", Presence::required, [](Track& t, json& v) { t.gain_db = read_f32(v); } },
        { "pan", Presence::required, [](Track& t, json& v) { t.pan = read_f32(v); } },
        { "mute", Presence::required, [](Track& t, json& v) { t.mute = read_bool(v); } },
        { "solo", Presence::required, [](Track& t, json& v) { t.solo = read_bool(v); } },
        { "clips", Presence::required, [](Track& t, json& v) { t.clips = read_clip_list(v); } },
        { "input", Presence::defaulted, [](Track& t, json& v) { t.input = read_u16(v); },
          [](Track& t) { t.input = 0; } },
        { "stereo", Presence::defaulted, [](Track& t, json& v) { t.stereo = read_bool(v); },
          [](Track& t) { t.stereo = false; } },
        { "armed", Presence::defaulted, [](Track& t, json& v) { t.armed = read_bool(v); },
          [](Track& t) { t.armed = false; } },
        { "playlist", Presence::defaulted, [](Track& t, json& v) { t.playlist = read_string(v); },
          [](Track& t) { t.playlist = default_playlist_name(); } },
        { "alternates", Presence::defaulted,
          [](Track& t, json& v) { t.alternates = read_playlist_list(v); },
          [](Track& t) { t.alternates.clear(); } },
        { "takes", Presence::defaulted, [](Track& t, json& v) { t.takes = read_playlist_list(v); },
          [](Track& t) { t.takes.clear(); } },
        { "kind", Presence::defaulted, [](Track& t, json& v) { t.kind = read_enum<TrackKind>(v); },
          [](Track& t) { t.kind = TrackKind::Audio; } },
        { "parent", Presence::defaulted, [](Track& t, json& v) { t.parent = read_optional_id(v); },
          [](Track& t) { t.parent.reset(); } },
        { "collapsed", Presence::defaulted, [](Track& t, json& v) { t.collapsed = read_bool(v); },
          [](Track& t) { t.collapsed = false; } },
        { "master_send", Presence::defaulted,
          [](Track& t, json& v) { t.master_send = read_bool(v); },
          [](Track& t) { t.master_send = true; } },
        { "sends", Presence::defaulted,
          [](Track& t, json& v) { t.sends = read_track_send_list(v); },
          [](Track& t) { t.sends.clear(); } },
        { "inserts", Presence::defaulted,
          [](Track& t, json& v) { t.inserts = read_inserts_value(v); },
          [](Track& t) { t.inserts.clear(); } },
        { "vca", Presence::defaulted, [](Track& t, json& v) { t.vca = read_optional_id(v); },
          [](Track& t) { t.vca.reset(); } },
        { "trim_db", Presence::defaulted, [](Track& t, json& v) { t.trim_db = read_f32(v); },
          [](Track& t) { t.trim_db = 0.0f; } },
        { "invert", Presence::defaulted, [](Track& t, json& v) { t.invert = read_bool(v); },
          [](Track& t) { t.invert = false; } },
        { "automation", Presence::defaulted,
          [](Track& t, json& v) { t.automation = read_automation_lane_list(v); },
          [](Track& t) { t.automation.clear(); } },
        { "automation_mode", Presence::defaulted,
          [](Track& t, json& v) { t.automation_mode = read_enum<AutomationMode>(v); },
          [](Track& t) { t.automation_mode = AutomationMode::Read; } },
        { "show_automation", Presence::defaulted,
          [](Track& t, json& v) { t.show_automation = read_bool(v); },
          [](Track& t) { t.show_automation = false; } },
        { "show_takes", Presence::defaulted, [](Track& t, json& v) { t.show_takes = read_bool(v); },
          [](Track& t) { t.show_takes = false; } },
        { "monitor", Presence::defaulted,
          [](Track& t, json& v) { t.monitor = read_enum<MonitorMode>(v); },
          [](Track& t) { t.monitor = MonitorMode::Auto; } },
        { "frozen", Presence::defaulted, [](Track& t, json& v) { t.frozen = read_frozen(v); },
          [](Track& t) { t.frozen.reset(); } },
        { "midi_out", Presence::defaulted,
          [](Track& t, json& v) { t.midi_out = read_optional_text(v); },
          [](Track& t) { t.midi_out.reset(); } },
        { "fx_off", Presence::defaulted, [](Track& t, json& v) { t.fx_off = read_bool(v); },
          [](Track& t) { t.fx_off = false; } },
        { "console", Presence::defaulted,
          [](Track& t, json& v) { t.console = read_optional_console(v); },
          [](Track& t) { t.console.reset(); } },
        { "icon", Presence::defaulted, [](Track& t, json& v) { t.icon = read_optional_text(v); },
          [](Track& t) { t.icon.reset(); } },
        { "height", Presence::defaulted, [](Track& t, json& v) { t.height = read_f32(v); },
          [](Track& t) { t.height = 1.0f; } },
        { "record_source", Presence::defaulted,
          [](Track& t, json& v) { t.record_source = read_enum<RecordSource>(v); },
          [](Track& t) { t.record_source = RecordSource::Raw; } },
        { "printed_from", Presence::defaulted,
          [](Track& t, json& v) { t.printed_from = read_optional_id(v); },
          [](Track& t) { t.printed_from.reset(); } },
        { "prepared", Presence::defaulted, [](Track& t, json& v) { t.prepared = read_prepared(v); },
          [](Track& t) { t.prepared.reset(); } },
    } },
};

} // namespace

// Written as its own loop because the list holds Shared<Track> while read_record returns a plain
// Track. The order of the file is kept, and an empty array gives an empty list.
std::vector<Shared<Track>> read_track_list(json& v) {
    // A reference into v and not a copy: the records are read in place and their texts moved out,
    // so v must not be read a second time.
    auto& items = expect_array(v);
    std::vector<Shared<Track>> tracks;
    tracks.reserve(items.size());
    // Each record is complete before emplace_back wraps it. If one throws, the tracks read so far
    // are released with the vector and the caller gets none of them.
    for (json& item : items)
        tracks.emplace_back(read_record(item, k_track));
    return tracks;
}

// Unlike the track list, this one holds its records directly, so read_list is enough.
std::vector<Playlist> read_playlist_list(json& v) {
    return read_list(v, [](json& e) { return read_record(e, k_playlist); });
}

} // namespace orvella::project_file
