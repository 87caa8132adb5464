/*
 * Checks that within gives a new error whose full_text puts the added message before the earlier
 * ones, joined by a colon and a space, and that an error without causes prints alone.
 */
#include "mode_error.hpp"

#include <gtest/gtest.h>

namespace orvella::app {
namespace {

TEST(ModeError, PrintsItsMessageThenEveryCauseOnOneLine) {
    const ModeError plain("no audio backend available");
    EXPECT_EQ(plain.full_text(), "no audio backend available");

    const ModeError decode("no audio decoded");
    const ModeError load = decode.within("cannot load take.wav");
    EXPECT_EQ(load.full_text(), "cannot load take.wav: no audio decoded");
    EXPECT_EQ(load.within("cannot open song.kesto").full_text(),
              "cannot open song.kesto: cannot load take.wav: no audio decoded");
}

} // namespace
} // namespace orvella::app
