/*
 * Reads two unrelated parts of a project: the metronome settings, a single record, and the table
 * of audio sources, a map from number to record. They differ in strictness: every metronome key
 * may be missing, while a source must hold all of its keys.
 */
#include "project_file/read/enum_readers.hpp"
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

// An empty object is therefore a complete set of settings: metronome off at -6 dB, Beep sound, no
// count-in or pre-roll, subdivision 1, accent and compound on, and no groups. The defaults aren't
// all zero or false, so a new key needs its own function that sets the value older files should
// get.
constexpr Schema<MetronomeSettings, 10> k_metronome{
    "MetronomeSettings",
    { {
        { "enabled", Presence::defaulted,
          [](MetronomeSettings& m, json& v) { m.enabled = read_bool(v); },
          [](MetronomeSettings& m) { m.enabled = false; } },
        { "gain_db", Presence::defaulted,
          [](MetronomeSettings& m, json& v) { m.gain_db = read_f32(v); },
          [](MetronomeSettings& m) { m.gain_db = -6.0f; } },
        { "count_in", Presence::defaulted,
          [](MetronomeSettings& m, json& v) { m.count_in = read_u32(v); },
          [](MetronomeSettings& m) { m.count_in = 0; } },
        { "sound", Presence::defaulted,
          [](MetronomeSettings& m, json& v) { m.sound = read_enum<MetronomeSound>(v); },
          [](MetronomeSettings& m) { m.sound = MetronomeSound::Beep; } },
        { "subdivision", Presence::defaulted,
          [](MetronomeSettings& m, json& v) { m.subdivision = read_u32(v); },
          [](MetronomeSettings& m) { m.subdivision = 1; } },
        { "accent", Presence::defaulted,
          [](MetronomeSettings& m, json& v) { m.accent = read_bool(v); },
          [](MetronomeSettings& m) { m.accent = true; } },
        { "compound", Presence::defaulted,
          [](MetronomeSettings& m, json& v) { m.compound = read_bool(v); },
          [](MetronomeSettings& m) { m.compound = true; } },
        { "groups", Presence::defaulted,
          [](MetronomeSettings& m, json& v) { m.groups = read_string(v); },
          [](MetronomeSettings& m) { m.groups.clear(); } },
        { "recording_only", Presence::defaulted,
          [](MetronomeSettings& m, json& v) { m.recording_only = read_bool(v); },
          [](MetronomeSettings& m) { m.recording_only = false; } },
        { "pre_roll", Presence::defaulted,
          [](MetronomeSettings& m, json& v) { m.pre_roll = read_u32(v); },
          [](MetronomeSettings& m) { m.pre_roll = 0; } },
    } },
};

// None of these values can be guessed from the others, so there are no defaults. The path is only
// converted to a FilePath, and the channel count, sample rate and frame count are taken from the
// file as written.
constexpr Schema<Source, 4> k_source{
    "Source",
    { {
        { "path", Presence::required,
          [](Source& s, json& v) { s.path = FilePath(read_path_text(v)); } },
        { "channels", Presence::required, [](Source& s, json& v) { s.channels = read_u16(v); } },
        { "sample_rate", Presence::required,
          [](Source& s, json& v) { s.sample_rate = read_u32(v); } },
        { "frames", Presence::required, [](Source& s, json& v) { s.frames = read_u64(v); } },
    } },
};

} // namespace

// Defaults apply per key, so a record holding just "enabled" still gets the other nine values from
// the table.
MetronomeSettings read_metronome_settings(json& v) {
    return read_record(v, k_metronome);
}

// The keys of a JSON object are text, so "7" becomes the number 7 in the result. Unlike the clip's
// variation names, no bound is passed here, since the full 64-bit key is kept. Clips read their
// "source" as a 64-bit number too, but neither reader checks that the two match.
std::map<std::uint64_t, Source> read_source_map(json& v) {
    return read_number_map(v, [](json& e) { return read_record(e, k_source); });
}

} // namespace orvella::project_file
