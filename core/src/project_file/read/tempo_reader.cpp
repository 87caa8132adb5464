/*
 * Reads tempo points and time signatures as plain lists, then hands them to TempoMap, which
 * settles what is usable. The tables check only presence and the kind of each value, so a new
 * range rule belongs in the map and not here.
 */
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

constexpr Schema<TempoPoint, 2> k_tempo_point{
    "TempoPoint",
    { {
        { "beat", Presence::required, [](TempoPoint& p, json& v) { p.beat = read_f64(v); } },
        { "bpm", Presence::required, [](TempoPoint& p, json& v) { p.bpm = read_f64(v); } },
    } },
};

constexpr Schema<TimeSignature, 3> k_time_signature{
    "TimeSignature",
    { {
        { "bar", Presence::required, [](TimeSignature& s, json& v) { s.bar = read_u32(v); } },
        { "numerator", Presence::required,
          [](TimeSignature& s, json& v) { s.numerator = read_u32(v); } },
        { "denominator", Presence::required,
          [](TimeSignature& s, json& v) { s.denominator = read_u32(v); } },
    } },
};

// Both lists must be present, though either may be empty. In array form [[[0.0, 120.0]], [[0, 4,
// 4]]] gives one tempo point at beat 0 with 120 bpm and one 4/4 signature.
constexpr Schema<TempoMapData, 2> k_tempo_map_data{
    "TempoMapData",
    { {
        { "tempos", Presence::required,
          [](TempoMapData& d, json& v) {
              d.tempos = read_list(v, [](json& e) { return read_record(e, k_tempo_point); });
          } },
        { "signatures", Presence::required,
          [](TempoMapData& d, json& v) {
              d.signatures = read_list(v, [](json& e) { return read_record(e, k_time_signature); });
          } },
    } },
};

} // namespace

// Returns the lists as the file has them, before the map drops or adds anything.
TempoMapData read_tempo_map_data(json& v) {
    return read_record(v, k_tempo_map_data);
}

// Tempos and signatures out of range are no failure: the map drops them
// silently and completes what is left.
TempoMap read_tempo_map(json& v) {
    TempoMapData data = read_tempo_map_data(v);
    return TempoMap(std::move(data.tempos), std::move(data.signatures));
}

} // namespace orvella::project_file
