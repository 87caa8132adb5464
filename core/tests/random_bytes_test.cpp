// The kernel's random source as tokens and sign-in secrets draw from it.
#include "orvella/core/random_bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace orvella {
namespace {

TEST(RandomBytes, GivesTheCountAskedAndNeverTheSameTwice) {
    for (const std::size_t count : { std::size_t{ 0 }, std::size_t{ 16 }, std::size_t{ 48 }, std::size_t{ 4096 } }) {
        SCOPED_TRACE(count);
        auto bytes = random_bytes(count);
        ASSERT_TRUE(bytes) << bytes.error().message;
        EXPECT_EQ(bytes->size(), count);
    }
    std::set<std::vector<std::uint8_t>> seen;
    for (int i = 0; i < 100; ++i)
        seen.insert(*random_bytes(16));
    EXPECT_EQ(seen.size(), 100u);
    // Not a buffer left as it was made: some byte of 4096 is not zero.
    const std::vector<std::uint8_t> big = *random_bytes(4096);
    EXPECT_NE(std::count(big.begin(), big.end(), std::uint8_t{ 0 }), 4096);
}

} // namespace
} // namespace orvella
