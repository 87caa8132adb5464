// Automation lanes and points.
#include "project_file/read/record_readers.hpp"
#include "support/read_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::project_file {
namespace {

using testing::expect_refusals;
using testing::read_ok;

// Gives the reader the shape that read_ok and expect_refusals call.
auto read_lanes = [](json& v) { return read_automation_lane_list(v); };

TEST(AutomationReader, LanesAndPointsInBothForms) {
    // What a lane gets when only target and points are given: enabled, not visible, height 1. A
    // lane added through a track starts visible instead.
    AutomationLane empty_gain{ AutomationTarget::gain(), {}, true, false, 1.0f };
    EXPECT_EQ(read_ok(R"([{"target": "Gain", "points": []}])", read_lanes),
              std::vector{ empty_gain });
    // The array form takes the fields by position and may stop after the two required ones. It has
    // to give the same lane as the map form.
    EXPECT_EQ(read_ok(R"([["Gain", []]])", read_lanes), std::vector{ empty_gain });

    // The points mix both forms and several lengths. A point needs only time and value; a missing
    // shape reads as Linear and a missing tension as 0.
    auto lanes =
        read_ok(R"([{"target": {"Send": 4}, "points": [[0, -6.0], {"time": 48000, "value": 0.5},
        [96000, 1, "Step", 0.3], [10, 2, "Smooth", 5], [10, 1e39]], "enabled": false, "visible": true, "height": 2}])",
                read_lanes);
    ASSERT_EQ(lanes.size(), 1u);
    const AutomationLane& lane = lanes[0];
    EXPECT_EQ(lane.target, AutomationTarget::send(4));
    EXPECT_FALSE(lane.enabled);
    EXPECT_TRUE(lane.visible);
    EXPECT_EQ(lane.height, 2.0f);
    ASSERT_EQ(lane.points.size(), 5u); // file order, nothing sorted or merged
    EXPECT_EQ(lane.points[0], (AutomationPoint{ 0, -6.0f, CurveShape::Linear, 0.0f }));
    EXPECT_EQ(lane.points[1], (AutomationPoint{ 48000, 0.5f, CurveShape::Linear, 0.0f }));
    EXPECT_EQ(lane.points[2], (AutomationPoint{ 96000, 1.0f, CurveShape::Step, 0.3f }));
    // Evaluation treats a tension beyond 1 as 1, so the reader can keep the stored number as it
    // is.
    EXPECT_EQ(lane.points[3].tension, 5.0f); // not bounded here
    // 1e39 is past the largest float, about 3.4e38. It is read as infinity and not refused, so
    // code that uses the points can meet a value that is not finite.
    EXPECT_TRUE(std::isinf(lane.points[4].value));
}

// Optional fields may be left out, but a null in their place is an error and never stands for the
// default. When both required fields are missing, `target` is the one named.
TEST(AutomationReader, Refusals) {
    // Times must be written as integers: 48000.0 is refused as a type although it is a whole
    // number, and -1 as a value. Too short an array is said to need all 5 or 4 elements, although
    // 2 are enough for a lane or a point. Shape names are matched by case, so `step` is unknown.
    expect_refusals(
        {
            { R"([{"target": "Gain"}])", "missing field `points`" },
            { R"([{}])", "missing field `target`" },
            { R"([["Gain"]])", "invalid length 1, expected struct AutomationLane with 5 elements" },
            { R"([["Gain", [], true, false, 1, 0]])",
              "invalid length 6, expected fewer elements in array" },
            { R"([{"target": "Gain", "points": [], "enabled": null}])",
              "invalid type: null, expected a boolean" },
            { R"([{"target": "Gain", "points": [], "height": null}])",
              "invalid type: null, expected f32" },
            { R"([{"target": "Gain", "points": null}])",
              "invalid type: null, expected a sequence" },
            { R"({"target": "Gain"})", "invalid type: map, expected a sequence" },
            { R"([{"target": "Gain", "points": [{"time": 1.5, "value": 0}]}])",
              "invalid type: floating point `1.5`, expected u64" },
            { R"([{"target": "Gain", "points": [{"time": -1, "value": 0}]}])",
              "invalid value: integer `-1`, expected u64" },
            { R"([{"target": "Gain", "points": [{"time": 48000.0, "value": 0}]}])",
              "invalid type: floating point `48000.0`, expected u64" },
            { R"([{"target": "Gain", "points": [{"value": 0}]}])", "missing field `time`" },
            { R"([{"target": "Gain", "points": [{"time": 0}]}])", "missing field `value`" },
            { R"([{"target": "Gain", "points": [[0]]}])",
              "invalid length 1, expected struct AutomationPoint with 4 elements" },
            { R"([{"target": "Gain", "points": [[0, 1, "Linear", 0, 9]]}])",
              "invalid length 5, expected fewer elements in array" },
            { R"([{"target": "Gain", "points": [[0, 1, "step"]]}])",
              "unknown variant `step`, expected one of `Linear`, `Step`, `Smooth`" },
            { R"([{"target": "Gain", "points": [5]}])",
              "invalid type: integer `5`, expected struct AutomationPoint" },
            { R"([7])", "invalid type: integer `7`, expected struct AutomationLane" },
            { R"([{"target": "Fader", "points": []}])",
              "unknown variant `Fader`, expected one of `Gain`, `Pan`, `Mute`, `Send`, `Param`" },
        },
        read_lanes);
}

} // namespace
} // namespace orvella::project_file
