// Hashing a path by its components: every spelling of one path feeds the
// same bytes, different paths never do.
#include "orvella/core/file_path.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvella {
namespace {

std::string fed(std::string_view path) {
    std::string bytes;
    hash_path(path, [&](std::string_view run) { bytes += run; });
    return bytes;
}

TEST(PathHash, SpellingsOfOnePathFeedAlikeOthersDoNot) {
    struct Case {
        const char* path;
        const char* fed;
    };
    const Case cases[] = {
        { "a/b", "a/b/" },
        { "a//b/", "a/b/" },
        { "a/./b", "a/b/" },
        { "/a/b.wav", "/a/b.wav/" },
        { "//a///b.wav//", "/a/b.wav/" },
        { "/a/../b", "/a/../b/" }, // ".." names a folder of its own: kept
        { "/", "/" },
        { "", "" },
        { ".", "" },
        { "take\xFF.wav", "take\xFF.wav/" }, // the bytes as given
    };
    for (const auto& c : cases)
        EXPECT_EQ(fed(c.path), c.fed) << c.path;
    // Which folder a name sits in always shows.
    EXPECT_NE(fed("/ab/c"), fed("/a/bc"));
    EXPECT_NE(fed("a/b"), fed("/a/b"));
}

} // namespace
} // namespace orvella
