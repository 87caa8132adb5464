/*
 * Reads the master section: its gain, insert chain, automation, headroom record and switches. The
 * master table drives it all and reuses the insert and lane readers that clips use, while headroom
 * has its own table and may be absent as a whole.
 */
#include "project_file/read/enum_readers.hpp"
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

// Once a headroom record is there it must hold "trim"; the two makeup keys can be left out
// independently of each other.
constexpr Schema<Headroom, 3> k_headroom{
    "Headroom",
    { {
        { "trim", Presence::required, [](Headroom& h, json& v) { h.trim = read_u64(v); } },
        { "makeup", Presence::defaulted,
          [](Headroom& h, json& v) {
              h.makeup = read_optional(v, [](json& n) { return read_u64(n); });
          },
          [](Headroom& h) { h.makeup.reset(); } },
        { "makeup_gain", Presence::defaulted,
          [](Headroom& h, json& v) {
              // A gain of 0.0 is a value that is present, distinct from none, which null or a
              // missing key gives.
              h.makeup_gain = read_optional(v, [](json& n) { return read_f32(n); });
          },
          [](Headroom& h) { h.makeup_gain.reset(); } },
    } },
};

// Just the gain is required. Without the other keys the master has no inserts, lanes or headroom,
// effects stay on and the automation mode is Read.
constexpr Schema<Master, 6> k_master{
    "Master",
    { {
        { "gain_db", Presence::required, [](Master& m, json& v) { m.gain_db = read_f32(v); } },
        { "inserts", Presence::defaulted,
          [](Master& m, json& v) { m.inserts = read_inserts_value(v); },
          [](Master& m) { m.inserts.clear(); } },
        { "automation", Presence::defaulted,
          [](Master& m, json& v) { m.automation = read_automation_lane_list(v); },
          [](Master& m) { m.automation.clear(); } },
        { "headroom", Presence::defaulted,
          [](Master& m, json& v) { m.headroom = read_headroom(v); },
          [](Master& m) { m.headroom.reset(); } },
        { "fx_off", Presence::defaulted, [](Master& m, json& v) { m.fx_off = read_bool(v); },
          [](Master& m) { m.fx_off = false; } },
        { "automation_mode", Presence::defaulted,
          [](Master& m, json& v) { m.automation_mode = read_enum<AutomationMode>(v); },
          [](Master& m) { m.automation_mode = AutomationMode::Read; } },
    } },
};

} // namespace

Master read_master(json& v) {
    return read_record(v, k_master);
}

// Null gives no headroom, like a missing key, but an empty object fails because "trim" is
// required.
std::optional<Headroom> read_headroom(json& v) {
    return read_optional(v, [](json& r) { return read_record(r, k_headroom); });
}

} // namespace orvella::project_file
