/*
 * Pins version_line() to the program name, one space, then k_version.
 */
#include "about.hpp"
#include "orvella/core/version.hpp"

#include <gtest/gtest.h>

TEST(About, VersionLineNamesProgramAndVersion) {
    EXPECT_EQ(orvella::app::version_line(), std::string("Orvella ") + orvella::k_version);
}
