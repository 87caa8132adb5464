/*
 * Checks how a filter text of comma-separated directives, bare levels or target=level pairs, is
 * read and which level it gives a target. Parsing yields a filter that is then asked with
 * level_for for the level itself, or with enabled for a single record. A text with an invalid
 * directive yields no filter, whereas reading from the environment falls back to the default
 * instead.
 */
#include "log_filter.hpp"

#include <gtest/gtest.h>

namespace orvella::app {
namespace {

using log::Level;

// A directive covers its target and the targets nested in it, and the longest match wins. For
// orvella::io::alsa both orvella=off and orvella::io=debug match, so the result is Debug;
// orvella::engine matches only the first and is Off.
TEST(LogFilter, MostSpecificTargetDecides) {
    struct Case {
        const char* filter;
        const char* target;
        LevelFilter expected;
    };
    const Case cases[] = {
        { "debug", "orvella::engine", LevelFilter::Debug },
        { "DEBUG", "anything", LevelFilter::Debug },
        { "warn,orvella::rt=trace", "orvella::rt", LevelFilter::Trace },
        { "warn,orvella::rt=trace", "orvella::rt::pool", LevelFilter::Trace },
        { "warn,orvella::rt=trace", "orvella::ui", LevelFilter::Warn },
        { "orvella=off,orvella::io=debug", "orvella::io::alsa", LevelFilter::Debug },
        { "orvella=off,orvella::io=debug", "orvella::engine", LevelFilter::Off },
        { "orvella::io=debug,orvella=off", "orvella::io",
          LevelFilter::Debug }, // order does not matter
        { "orvella::io=info,orvella::io=trace", "orvella::io",
          LevelFilter::Trace }, // the later one
        { "info,debug", "x", LevelFilter::Debug },
        { "orvella::rt", "orvella::rt", LevelFilter::Trace },       // a target alone: everything
        { "orvella::rt=trace", "orvella::ui", LevelFilter::Error }, // no bare level: errors only
        { " debug , orvella::ui = warn ,", "orvella::ui", LevelFilter::Warn },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " / " + c.target);
        auto filter = LogFilter::parse(c.filter);
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->level_for(c.target), c.expected);
    }
}

// A record passes when it is at least as severe as the level for its target: Info admits Error but
// not Debug, and Off refuses even Error.
TEST(LogFilter, LevelsPassAtOrAboveTheFilter) {
    auto filter = LogFilter::parse("info,orvella::quiet=off,orvella::loud=trace").value();
    EXPECT_TRUE(filter.enabled(Level::Error, "x"));
    EXPECT_TRUE(filter.enabled(Level::Info, "x"));
    EXPECT_FALSE(filter.enabled(Level::Debug, "x"));
    EXPECT_FALSE(filter.enabled(Level::Error, "orvella::quiet"));
    EXPECT_TRUE(filter.enabled(Level::Trace, "orvella::loud::inner"));
}

// A valid directive beside the broken one does not rescue the text: the debug in front of the
// misspelled level is dropped too.
TEST(LogFilter, OneInvalidDirectiveSpoilsTheWholeText) {
    for (const char* text : { "debug,orvella::rt=tarce", "orvella::rt=", "=debug", "a=b=c",
                              "debug,orvella rt", "orvella::rt=trace[span]" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(LogFilter::parse(text));
    }
}

TEST(LogFilter, EnvironmentFallsBackToTheDefaultSilently) {
    // The default: info for everything, the clipboard bridge at error.
    for (const char* value :
         { static_cast<const char*>(nullptr), "", " , ", "debug,orvella::x=loud", "\xff\xfe" }) {
        SCOPED_TRACE(value == nullptr ? "(unset)" : value);
        const auto filter = LogFilter::from_environment(value);
        // In the case that begins with a valid debug, Info shows that nothing of the text was
        // kept.
        EXPECT_EQ(filter.level_for("orvella::engine"), LevelFilter::Info);
        EXPECT_EQ(filter.level_for(k_clipboard_log_target), LevelFilter::Error);
    }
    // A valid value replaces the default as a whole, including its exception for the clipboard
    // target.
    EXPECT_EQ(LogFilter::from_environment("trace").level_for(k_clipboard_log_target),
              LevelFilter::Trace);
}

} // namespace
} // namespace orvella::app
