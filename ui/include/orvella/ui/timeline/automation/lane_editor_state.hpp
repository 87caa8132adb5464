#pragma once
/** What the automation lane editor keeps between frames in the tab's view:
    the drag gesture in progress (with the copy of the lane taken at its
    start, which every frame of the gesture recomputes from), what the point
    menu was opened on, and the open value entry.

    Users: the lane editor (timeline/automation/lane_editor.hpp) writes them;
    the view holds them for as long as the tab lives.

    Threads: [ui] only. */

#include <orvella/core/automation_lane.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/ui/document/automation_lane_key.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace orvella::ui {

namespace lane_gesture {
/** Points dragged by the one under the pointer at the start (`grabbed`). */
struct MovePoints {
    std::uint64_t grabbed = 0;
    std::vector<std::uint64_t> moving{};
};
/** A segment or a curve end moved sideways (`steep`) or up and down. */
struct MoveSegment {
    bool steep = false;
    float grab_value = 0.0f;
    std::vector<std::uint64_t> moving{};
};
/** The segment that starts at the point at `time` bent into a curve. */
struct Bend {
    std::uint64_t time = 0;
};
/** A curve drawn freehand: one sample per 4 px of pointer travel. */
struct Draw {
    float last_x = -std::numeric_limits<float>::infinity();
    std::map<std::uint64_t, float> samples{};
};
/** A rectangle that selects the points inside it, added to `base`. */
struct Select {
    std::vector<std::uint64_t> base{};
};
/** A sweep that removes the points it passes. */
struct Erase {
    editors::Vec2 last{};
};
} // namespace lane_gesture

using AutomationGesture = std::variant<lane_gesture::MovePoints, lane_gesture::MoveSegment, lane_gesture::Bend,
                                       lane_gesture::Draw, lane_gesture::Select, lane_gesture::Erase>;

/** What a move of points works out once at its start, since the copy of
    the lane and the moving points stay as they are through the gesture:
    where the moving points lie in the copy (`at`, ascending), how far along
    time the group may go (`earliest` … `latest` samples), the points' places
    on the value scale, and the values of their staying neighbours that pull
    a dragged value. `moved`, `times` and `magnets` hold the last frame's
    results, kept so that a frame allocates nothing. */
struct MovedGroup {
    std::vector<std::size_t> at{};
    std::int64_t earliest = 0;
    std::int64_t latest = 0;
    std::vector<float> positions{};
    std::vector<float> neighbour_values{};
    std::vector<AutomationPoint> moved{};
    /** The value shift that `moved`'s values were worked out for. */
    float values_shift = 0.0f;
    std::vector<std::uint64_t> times{};
    std::vector<float> magnets{};
};

/** The drag gesture in progress on one lane. `virtual_pos` moves by the
    pointer's movement, a tenth of it while Shift is held. */
struct AutomationDrag {
    AutomationLaneKey key{};
    AutomationLane lane{};
    AutomationGesture gesture{};
    editors::Vec2 press_pos{};
    editors::Vec2 virtual_pos{};
    editors::Vec2 last_pos{};
    /** The history's change count right after the gesture last changed the
        project (0: not yet). While the count stands nothing else has changed
        the project since, so its lane is the copy with that frame's changes. */
    std::uint64_t written = 0;
    /** For the gestures that move points (MovePoints, MoveSegment). */
    MovedGroup group{};
};

/** What the point menu was opened on: the lane, a point of it (by time), or
    nothing while no menu is open. */
struct AutomationMenuTarget {
    enum class Kind : std::uint8_t { Lane = 0, Point = 1, None = 2 };
    Kind kind = Kind::None;
    std::uint64_t time = 0;
    AutomationLaneKey key{};
    editors::Vec2 pos{};
};

/** The value entry of one point while it is open. */
struct AutomationValueEntry {
    AutomationLaneKey key{};
    std::string text{};
    std::uint64_t time = 0;
    editors::Vec2 pos{};
    /** The keyboard focus has been moved into the field once. */
    bool focus_given = false;
};

} // namespace orvella::ui
