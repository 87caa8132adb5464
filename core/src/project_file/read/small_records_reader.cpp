/*
 * Reads sends, frozen records and the reference track, with read_record walking one table per
 * record. The order of a table's entries is part of the file format, because the array form finds
 * its fields by position.
 */
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

// In array form [3, -6.0, false, true] gives target 3, gain_db -6.0, pre_fader false and mute
// true. With only three elements the read fails with length 3, since mute is required.
constexpr Schema<TrackSend, 4> k_track_send{
    "TrackSend",
    { {
        { "target", Presence::required, [](TrackSend& s, json& v) { s.target = read_u64(v); } },
        { "gain_db", Presence::required, [](TrackSend& s, json& v) { s.gain_db = read_f32(v); } },
        { "pre_fader", Presence::required,
          [](TrackSend& s, json& v) { s.pre_fader = read_bool(v); } },
        { "mute", Presence::required, [](TrackSend& s, json& v) { s.mute = read_bool(v); } },
    } },
};

constexpr Schema<Frozen, 2> k_frozen{
    "Frozen",
    { {
        { "source", Presence::required, [](Frozen& f, json& v) { f.source = read_u64(v); } },
        { "start", Presence::required, [](Frozen& f, json& v) { f.start = read_u64(v); } },
    } },
};

// Both {"path": "a.wav"} and ["a.wav"] give matched = true; a null under "matched" is still read
// as a value and refused.
constexpr Schema<ReferenceTrack, 2> k_reference_track{
    "ReferenceTrack",
    { {
        { "path", Presence::required,
          [](ReferenceTrack& r, json& v) { r.path = FilePath(read_string(v)); } },
        { "matched", Presence::defaulted,
          [](ReferenceTrack& r, json& v) { r.matched = read_bool(v); },
          [](ReferenceTrack& r) { r.matched = true; } },
    } },
};

} // namespace

std::vector<TrackSend> read_track_send_list(json& v) {
    return read_list(v, [](json& e) { return read_record(e, k_track_send); });
}

std::optional<Frozen> read_frozen(json& v) {
    return read_optional(v, [](json& r) { return read_record(r, k_frozen); });
}

std::optional<ReferenceTrack> read_reference_track(json& v) {
    return read_optional(v, [](json& r) { return read_record(r, k_reference_track); });
}

} // namespace orvella::project_file
