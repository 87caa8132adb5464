/*
 * Reads the list of mix snapshots, each with its strip and insert states in maps keyed by number.
 * The tables nest: a snapshot's entry runs read_record for every strip or insert, and a strip
 * reads its sends as pairs. A ReadError at any depth ends the whole list.
 */
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

// [gain_db, mute] of one send.
std::pair<float, bool> read_send_pair(json& v) {
    // The pair is read by position: [-6.0, true] gives gain -6.0 and mute true.
    return read_pair(
        v, [](json& item) { return read_f32(item); }, [](json& item) { return read_bool(item); });
}

constexpr Schema<StripState, 5> k_strip_state{
    "StripState",
    { {
        { "gain_db", Presence::required, [](StripState& s, json& v) { s.gain_db = read_f32(v); } },
        { "pan", Presence::required, [](StripState& s, json& v) { s.pan = read_f32(v); } },
        { "mute", Presence::required, [](StripState& s, json& v) { s.mute = read_bool(v); } },
        { "solo", Presence::required, [](StripState& s, json& v) { s.solo = read_bool(v); } },
        { "sends", Presence::required,
          [](StripState& s, json& v) { s.sends = read_number_map(v, read_send_pair); } },
    } },
};

constexpr Schema<InsertState, 2> k_insert_state{
    "InsertState",
    { {
        { "bypass", Presence::required, [](InsertState& s, json& v) { s.bypass = read_bool(v); } },
        { "params", Presence::required,
          [](InsertState& s, json& v) { s.params = read_params_map(v); } },
    } },
};

// No field has a default, so an empty object fails on "name", the first in declared order. With
// bad values in both maps, the object form reports "inserts" first (byte order of the keys), the
// array form "tracks" (declared order).
constexpr Schema<MixSnapshot, 4> k_mix_snapshot{
    "MixSnapshot",
    { {
        { "name", Presence::required, [](MixSnapshot& s, json& v) { s.name = read_string(v); } },
        { "master_gain_db", Presence::required,
          [](MixSnapshot& s, json& v) { s.master_gain_db = read_f32(v); } },
        { "tracks", Presence::required,
          [](MixSnapshot& s, json& v) {
              s.tracks = read_number_map(v, [](json& e) { return read_record(e, k_strip_state); });
          } },
        { "inserts", Presence::required,
          [](MixSnapshot& s, json& v) {
              s.inserts =
                  read_number_map(v, [](json& e) { return read_record(e, k_insert_state); });
          } },
    } },
};

} // namespace

std::vector<MixSnapshot> read_mix_snapshot_list(json& v) {
    return read_list(v, [](json& e) { return read_record(e, k_mix_snapshot); });
}

} // namespace orvella::project_file
