/*
 * Checks the needle's motion as plain arithmetic and the meter's drawing through recorded shapes.
 * The caller owns the needle as a float: a vu_meter call moves it toward the level and asks for
 * another frame while it is still on its way. The drawing tests tell ticks, needle and labels
 * apart by stroke width and text, and rely on the order in which the ticks are painted.
 */
#include "controls/vu_meter.hpp"
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "theme/theme_slot.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvella::editors {
namespace {

using testing::Harness;

TEST(VuBallistics, ApproachesTheLevelWithATenthOfASecondAtMost) {
    struct Case {
        const char* name;
        float start, level, frame_s;
        int frames;
        float expect, tolerance;
    };
    // The numbers follow an exponential approach with a time constant of 0.12 s, which leaves
    // exp(-t / 0.12) of the distance. One frame of 1/60 s keeps 0.870 of 20 dB, so the needle
    // stands at -17.4. Three or six frames adding up to 0.12 s both end at -7.36, so the frame
    // rate does not matter.
    const Case cases[] = {
        {"one frame at 60 Hz", -20, 0, 1.0f / 60, 1, -17.4f, 0.05f},
        {"0.12 s in 0.04 s frames", -20, 0, 0.04f, 3, -20 * std::exp(-1.0f), 1e-3f},
        {"0.12 s in 0.02 s frames", -20, 0, 0.02f, 6, -20 * std::exp(-1.0f), 1e-3f},
        {"a long frame counts as 0.1 s", -20, 0, 0.5f, 1, -20 * std::exp(-0.1f / 0.12f), 1e-4f},
        {"pinned above +3", -20, 10, 0.1f, 100, 3, 1e-4f},
        {"parked at -20", 0, -60, 0.1f, 100, -20, 1e-4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float needle = c.start;
        for (int i = 0; i < c.frames; ++i) {
            vu_ballistics(needle, c.level, c.frame_s);
        }
        EXPECT_NEAR(needle, c.expect, c.tolerance);
    }
}

TEST(VuMeter, LabelSizesFollowTheFaceAndAMovingNeedleAsksForAFrame) {
    struct Case {
        float height;  // face = height - 18
        float major, minor;
    };
    // The faces are 100, 200 and 140 high. The last case shows the ratio, 10.5 / 140 = 0.075 for
    // the larger labels, while the other two stop at the limits 9 and 14.
    for (const auto& c : {Case{118, 9, 8}, Case{218, 14, 11}, Case{158, 10.5f, 8.12f}}) {
        SCOPED_TRACE(c.height);
        clear_theme();
        Harness h;
        h.ui().set_visuals(apply_visuals(dark_palette()));
        float needle = -20;
        bool repaint = false;
        const PaintRecording rec = h.record([&](Ui& ui) {
            vu_meter(ui, needle, {3, "GAIN REDUCTION"}, 0, c.height * 1.45f, c.height);
            repaint = ui.repaint_wanted();
        });
        EXPECT_TRUE(repaint);
        EXPECT_LT(needle, -17);
        int majors = 0;
        int minors = 0;
        for (const Shape& s : rec) {
            if (s.text == "-20" || s.text == "VU") {
                EXPECT_NEAR(s.font.size, c.major, 1e-4);
                ++majors;
            }
            if (s.text == "100" || s.text == "GAIN REDUCTION") {
                EXPECT_NEAR(s.font.size, c.minor, 1e-4);
                ++minors;
            }
        }
        EXPECT_EQ(majors, 3);
        EXPECT_EQ(minors, 2);
    }
}

TEST(VuMeter, ANeedleAtRestAsksForNoFrame) {
    struct Case {
        const char* name;
        float needle, level;
        bool repaint;
    };
    const Case cases[] = {
        {"on its level", -6, -6, false},
        {"below the scale, parked at -20", -20, -60, false},
        {"pinned at +3", 3, 12, false},
        {"still on its way", -20, -6, true},
        {"a hair away", -6.02f, -6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_theme();
        Harness h;
        float needle = c.needle;
        bool repaint = true;
        // With so short a step the needle hardly moves, so each case is judged at the position it
        // starts from. The level has to be limited to the scale before comparing: -60 against a
        // needle parked at -20 would ask for frames forever.
        h.time_step(0.0001f);
        h.frame([&](Ui& ui) {
            vu_meter(ui, needle, {0, "VU"}, c.level, 290, 218);
            repaint = ui.repaint_wanted();
        });
        EXPECT_EQ(repaint, c.repaint);
    }
}

TEST(VuMeter, EndsOfTheScalesMeetTheNeedleAtRest) {
    clear_theme();
    Harness h;
    h.ui().set_visuals(apply_visuals(dark_palette()));
    float needle = -20;
    const PaintRecording rec = h.record([&](Ui& ui) { vu_meter(ui, needle, {0, "VU"}, -60, 290, 218); });
    // Needle, the -20 dB tick and the 0 % tick point the same way; so do the
    // 0 dB and 100 % ticks.
    auto direction = [](const Shape& s) { return std::atan2(s.points[1].y - s.points[0].y, s.points[1].x - s.points[0].x); };
    std::vector<float> ticks;
    float needle_angle = 0;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Line && (s.stroke.width == 1.3f || (s.stroke.width == 1.0f && s.points[0].y < 200))) {
            ticks.push_back(direction(s));
        }
        if (s.kind == Shape::Kind::Line && s.stroke.width == 1.4f) {
            needle_angle = direction(s);
        }
    }
    // The decibel scale comes first with 11 ticks from -20 to +3, index 7 being 0 dB. The last six
    // entries, 16 to 21, are the percent ticks. Straight up is -pi / 2, since y grows downward,
    // and the scale reaches 0.82 radians to either side.
    ASSERT_EQ(ticks.size(), 11u + 5u + 6u);
    EXPECT_NEAR(ticks[0], needle_angle, 1e-4);                   // -20 dB
    EXPECT_NEAR(ticks[0], -std::numbers::pi_v<float> / 2 - 0.82f, 1e-4);
    EXPECT_NEAR(ticks[16], ticks[0], 1e-4);                      // 0 %
    EXPECT_NEAR(ticks[21], ticks[7], 1e-4);                      // 100 % and 0 dB
    EXPECT_NEAR(ticks[10], -std::numbers::pi_v<float> / 2 + 0.82f, 1e-4);  // +3 dB
}

} // namespace
} // namespace orvella::editors
