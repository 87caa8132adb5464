// Copies of media and settings files: what a copy cut short says, and what a
// copy must never overwrite.
#include "orvella/core/file_copy.hpp"
#include "orvella/testing/file_size_limit.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "support/project_file_fixture.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// The standard copy reported a full disk (or any copy cut short) as
// "Input/output error"; the user must read the system's own reason.
TEST(FileCopy, ACopyCutShortSaysWhyInTheSystemsWords) {
    testing::TempDir dir;
    write_text(dir / "take.wav", std::string(64 * 1024, 'x'));
    std::error_code error;
    {
        const testing::FileSizeLimit full_disk(4096);
        error = copy_file_bytes(dir / "take.wav", dir / "copy.wav", false);
    }
    EXPECT_EQ(error, std::error_code(EFBIG, std::generic_category())) << error.message();
    EXPECT_EQ(error.message(), "File too large");
}

TEST(FileCopy, CopiesBytesAndModeAndKeepsWhatItMayNotReplace) {
    testing::TempDir dir;
    const fs::path from = dir / "take.wav";
    const std::string bytes(200000, 'b');
    write_text(from, bytes);
    ASSERT_EQ(::chmod(from.c_str(), 0640), 0);
    write_text(dir / "there.wav", "kept");
    struct Case {
        const char* to;
        bool replace;
        std::errc error; ///< std::errc{} for a copy made
        const char* after; ///< the target's text afterwards; null for the copy
    };
    const Case cases[] = {
        { "new.wav", false, std::errc{}, nullptr },
        { "there.wav", false, std::errc::file_exists, "kept" },
        { "there.wav", true, std::errc{}, nullptr },
        { "take.wav", true, std::errc::file_exists, nullptr }, // replacing would empty the source
        { "missing/x.wav", false, std::errc::no_such_file_or_directory, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const std::error_code error = copy_file_bytes(from, dir / c.to, c.replace);
        if (c.error == std::errc{}) {
            EXPECT_FALSE(error) << error.message();
        } else {
            EXPECT_EQ(error, c.error) << error.message();
        }
        EXPECT_EQ(read_text(from), bytes);
        if (c.after != nullptr) {
            EXPECT_EQ(read_text(dir / c.to), c.after);
        }
        if (c.error == std::errc{}) {
            EXPECT_EQ(read_text(dir / c.to), bytes);
            struct stat info {};
            ASSERT_EQ(::stat((dir / c.to).c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0640u);
        }
    }
    EXPECT_EQ(copy_file_bytes(dir.path(), dir / "folder copy", false), std::errc::not_supported);
}

} // namespace
} // namespace orvella
