/*
 * Turns sample positions into the counter's text and compares it with fixed strings for bars,
 * time, timecode and samples. Each position goes through a small project whose tempo map and
 * sample rate decide the result. The remaining tests cover the format names and the rule that
 * keeps the counter's two lines from showing the same format.
 */
#include "transport/position_counter.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

constexpr TimeFormat bars{ TimeFormat::Kind::Bars, 0 };
constexpr TimeFormat time{ TimeFormat::Kind::Time, 0 };
constexpr TimeFormat samples{ TimeFormat::Kind::Samples, 0 };
constexpr TimeFormat timecode(std::uint32_t fps) { return { TimeFormat::Kind::Timecode, fps }; }

Project with_tempo(TempoMap map) {
    Project project;
    // The positions in the cases are written for this rate: 96000 samples are 2 s.
    project.sample_rate = 48000;
    project.tempo = std::move(map);
    return project;
}

TEST(CounterText, ShowsThePositionInEachFormat) {
    const Project four_four = with_tempo(TempoMap::constant(4, 4, 120.0));
    const Project six_eight = with_tempo(TempoMap::constant(6, 8, 120.0));
    const Project slowing = with_tempo(TempoMap({ { 0.0, 120.0 }, { 8.0, 60.0 } }, { { 0, 4, 4 } }));
    struct Case {
        const Project* project;
        TimeFormat format;
        std::uint64_t position;
        const char* expected;
    };
    // At 120 bpm, 96000 samples are 4 quarters or 8 eighths, so 6/8 stands at bar 2, beat 3.
    // Timecode cuts off part frames, so sample 47999 is still frame 24, and its hours run past 24;
    // 19200 samples are 0.4 s, or frame 12 at 30 fps.
    const Case cases[] = {
        { &four_four, bars, 0, "  1.1.000" },
        { &four_four, time, 0, "00:00.000" },
        { &four_four, timecode(25), 0, "00:00:00:00" },
        { &four_four, samples, 0, "0" },
        { &four_four, bars, 96000, "  2.1.000" },
        { &six_eight, bars, 96000, "  2.3.000" },
        { &slowing, bars, 4 * 48000, "  3.1.000" },
        { &slowing, bars, 5 * 48000, "  3.2.000" },
        { &four_four, timecode(25), 47999, "00:00:00:24" },
        { &four_four, timecode(25), 48000, "00:00:01:00" },
        { &four_four, timecode(30), (24 * 3600 + 65) * 48000ull + 19200, "24:01:05:12" },
        { &four_four, time, 65 * 48000 + 12000, "01:05.250" },
        { &four_four, time, 7509004ull * 48, "125:09.004" },
        { &four_four, samples, 480, "480" },
        // 999 bars of two seconds, then the thousandth
        { &four_four, bars, 999ull * 96000, "1000.1.000" },
        // a rate of 0 from an edited preferences file reads as time
        { &four_four, timecode(0), 65 * 48000 + 12000, "01:05.250" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(counter_text(c.format, *c.project, c.position), c.expected) << c.position;
    }
}

TEST(CounterText, TakesASampleRateOfZeroAsOne) {
    Project project = with_tempo(TempoMap::constant(4, 4, 120.0));
    project.sample_rate = 0;
    // At a rate of one, 61 samples last 61 s.
    EXPECT_EQ(counter_text(time, project, 61), "01:01.000");
}

TEST(TimeFormatName, NamesTheTimecodeRate) {
    EXPECT_EQ(time_format_name(timecode(25)), "Timecode, 25 fps");
    EXPECT_EQ(time_format_name(bars), "Bars and beats");
}

TEST(CounterFormatMenu, ChoosingTheSecondLinesFormatAsMainClearsTheSecondLine) {
    TimeFormat main = bars;
    std::optional<TimeFormat> second = timecode(25);
    choose_main_format(main, second, timecode(24));
    EXPECT_EQ(second, timecode(25)) << "another rate is another format";
    choose_main_format(main, second, timecode(25));
    EXPECT_EQ(main, timecode(25));
    EXPECT_FALSE(second.has_value());
}

} // namespace
} // namespace orvella::ui
