/*
 * Turns the automation part of the JSON tree into lanes and their points. Two constant tables pair
 * each key with a function that stores its value and, for a key that may be missing, a second one
 * that sets the default. The lane table's "points" entry calls the point list reader below, so one
 * call on the lane array reads both levels.
 */
#include "project_file/read/enum_readers.hpp"
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

// The second template argument is the number of entries, so a new key must raise it. A point
// holding just time 480 and value 0.5 comes out Linear with tension 0.
constexpr Schema<AutomationPoint, 4> k_point{
    "AutomationPoint",
    { {
        { "time", Presence::required, [](AutomationPoint& p, json& v) { p.time = read_u64(v); } },
        { "value", Presence::required, [](AutomationPoint& p, json& v) { p.value = read_f32(v); } },
        { "shape", Presence::defaulted,
          [](AutomationPoint& p, json& v) { p.shape = read_enum<CurveShape>(v); },
          [](AutomationPoint& p) { p.shape = CurveShape::Linear; } },
        { "tension", Presence::defaulted,
          [](AutomationPoint& p, json& v) { p.tension = read_f32(v); },
          [](AutomationPoint& p) { p.tension = 0.0f; } },
    } },
};

// A lane that gives just its target and points comes out enabled, not visible and with height 1.0.
constexpr Schema<AutomationLane, 5> k_lane{
    "AutomationLane",
    { {
        { "target", Presence::required,
          [](AutomationLane& l, json& v) { l.target = read_automation_target(v); } },
        { "points", Presence::required,
          [](AutomationLane& l, json& v) { l.points = read_automation_point_list(v); } },
        { "enabled", Presence::defaulted,
          [](AutomationLane& l, json& v) { l.enabled = read_bool(v); },
          [](AutomationLane& l) { l.enabled = true; } },
        { "visible", Presence::defaulted,
          [](AutomationLane& l, json& v) { l.visible = read_bool(v); },
          [](AutomationLane& l) { l.visible = false; } },
        { "height", Presence::defaulted, [](AutomationLane& l, json& v) { l.height = read_f32(v); },
          [](AutomationLane& l) { l.height = 1.0f; } },
    } },
};

} // namespace

std::vector<AutomationLane> read_automation_lane_list(json& v) {
    return read_list(v, [](json& e) { return read_record(e, k_lane); });
}

// Points stay in file order: sorting and bounding belong to the repair pass
// after the whole project is read.
std::vector<AutomationPoint> read_automation_point_list(json& v) {
    return read_list(v, [](json& e) { return read_record(e, k_point); });
}

} // namespace orvella::project_file
