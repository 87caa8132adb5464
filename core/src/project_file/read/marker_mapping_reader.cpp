/*
 * Reads the project's markers and its MIDI mappings, two separate lists that share no state. Each
 * list function runs its own table over the elements of an array, and a mapping's target goes
 * through the same reader as an automation lane's.
 */
#include "project_file/read/enum_readers.hpp"
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

// No entry has a default, so a marker must hold all three keys, even if its name is empty.
constexpr Schema<Marker, 3> k_marker{
    "Marker",
    { {
        { "id", Presence::required, [](Marker& m, json& v) { m.id = read_u64(v); } },
        { "position", Presence::required, [](Marker& m, json& v) { m.position = read_u64(v); } },
        { "name", Presence::required, [](Marker& m, json& v) { m.name = read_string(v); } },
    } },
};

// "track" is optional, not defaulted: an object may leave it out, but the
// array form must hold it (null when there is none).
constexpr Schema<MidiMapping, 6> k_midi_mapping{
    "MidiMapping",
    { {
        { "channel", Presence::required, [](MidiMapping& m, json& v) { m.channel = read_u8(v); } },
        { "controller", Presence::required,
          [](MidiMapping& m, json& v) { m.controller = read_u8(v); } },
        { "track", Presence::optional,
          [](MidiMapping& m, json& v) {
              // Null leaves the mapping without a track, whereas 0 is stored as track id 0, so
              // test whether the value is present and not whether it is zero.
              m.track = read_optional(v, [](json& n) { return read_u64(n); });
          },
          [](MidiMapping& m) { m.track.reset(); } },
        { "target", Presence::required,
          [](MidiMapping& m, json& v) { m.target = read_automation_target(v); } },
        { "min", Presence::required, [](MidiMapping& m, json& v) { m.min = read_f32(v); } },
        { "max", Presence::required, [](MidiMapping& m, json& v) { m.max = read_f32(v); } },
    } },
};

} // namespace

std::vector<Marker> read_marker_list(json& v) {
    return read_list(v, [](json& e) { return read_record(e, k_marker); });
}

// The min and max of a mapping are stored as read; nothing here compares them.
std::vector<MidiMapping> read_midi_mapping_list(json& v) {
    return read_list(v, [](json& e) { return read_record(e, k_midi_mapping); });
}

} // namespace orvella::project_file
