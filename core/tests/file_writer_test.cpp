// Core's writer, under a link: a project folder made elsewhere may hold a
// link where the program writes (a take, a cache, a copy, a setting). Every
// way to write a file either replaces the link with a file of its own or
// refuses it; the file the link points at is never changed.
#include "orvella/core/atomic_file.hpp"
#include "orvella/core/file_copy.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "support/project_file_fixture.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

/** Writes "new" to an open descriptor and closes it; false on any failure. */
bool write_new_and_close(int fd) {
    if (fd < 0)
        return false;
    const bool wrote = ::write(fd, "new", 3) == 3;
    return ::close(fd) == 0 && wrote;
}

TEST(FileWriter, ALinkUnderTheNameIsReplacedOrRefusedNeverWrittenThrough) {
    enum class After { Replaced, Refused };
    struct Case {
        const char* what;
        std::function<bool(const fs::path& name, const fs::path& source)> write; ///< true when it wrote
        After after;
    };
    const Case cases[] = {
        { "write_file_atomically", [](const fs::path& name, const fs::path&) {
              return write_file_atomically(name, "new").ok(); }, After::Replaced },
        { "create_replacing_file", [](const fs::path& name, const fs::path&) {
              return write_new_and_close(create_replacing_file(name)); }, After::Replaced },
        { "copy_file_bytes, replacing", [](const fs::path& name, const fs::path& source) {
              return !copy_file_bytes(source, name, true); }, After::Replaced },
        { "create_new_file", [](const fs::path& name, const fs::path&) {
              const int fd = create_new_file(name);
              EXPECT_EQ(errno, EEXIST);
              return write_new_and_close(fd); }, After::Refused },
        { "copy_file_bytes, not replacing", [](const fs::path& name, const fs::path& source) {
              return !copy_file_bytes(source, name, false); }, After::Refused },
        { "write_file_in_place", [](const fs::path& name, const fs::path&) {
              auto written = write_file_in_place(name, "new");
              EXPECT_FALSE(written.ok());
              if (!written.ok()) {
                  EXPECT_EQ(written.error().display(), k_link_refused);
              }
              return written.ok(); }, After::Refused },
        { "open_in_place", [](const fs::path& name, const fs::path&) {
              auto opened = open_in_place(name);
              if (!opened.ok()) {
                  EXPECT_EQ(opened.error().display(), k_link_refused);
              }
              return opened.ok() && write_new_and_close(*opened); }, After::Refused },
    };
    for (const Case& c : cases) {
        for (const bool dangling : { false, true }) {
            SCOPED_TRACE(std::string(c.what) + (dangling ? ", a dangling link" : ", a link to a file"));
            testing::TempDir dir;
            const fs::path outside = dir / "elsewhere" / "finished.wav";
            fs::create_directories(outside.parent_path());
            if (!dangling)
                write_text(outside, "precious");
            const fs::path source = dir / "source.wav";
            write_text(source, "new");
            fs::create_directories(dir / "project");
            const fs::path name = dir / "project" / "t.wav";
            fs::create_symlink(outside, name);

            const bool wrote = c.write(name, source);
            EXPECT_EQ(wrote, c.after == After::Replaced);
            if (dangling) {
                EXPECT_FALSE(fs::exists(outside));
            } else {
                EXPECT_EQ(read_text(outside), "precious");
            }
            if (c.after == After::Replaced) {
                EXPECT_FALSE(fs::is_symlink(name));
                EXPECT_EQ(read_text(name), "new");
            } else {
                EXPECT_TRUE(fs::is_symlink(name));
            }
        }
    }
}

// The in-place writes serve a file of the folder itself: one that exists is
// emptied and rewritten (its mode kept), a missing one is made, and what is
// no regular file is refused without blocking on it.
TEST(FileWriter, AWriteInPlaceRewritesAFileOfTheFolderAndRefusesTheRest) {
    testing::TempDir dir;
    const fs::path file = dir / "plugins.json";
    write_text(file, "a much longer old text");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(write_file_in_place(file, "new").ok());
    EXPECT_EQ(read_text(file), "new");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    ASSERT_TRUE(write_file_in_place(dir / "made.json", "made").ok());
    EXPECT_EQ(read_text(dir / "made.json"), "made");

    const fs::path fifo = dir / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir / "folder.json");
    for (const fs::path& path : { fifo, dir / "folder.json", fs::path("/dev/null") }) {
        SCOPED_TRACE(path.string());
        auto opened = open_in_place(path);
        ASSERT_FALSE(opened.ok());
        // A folder fails the open itself with the system's reason.
        if (path != dir / "folder.json") {
            EXPECT_EQ(opened.error().display(), "not a regular file (a folder, device, pipe or socket)");
        }
    }
    EXPECT_FALSE(write_file_in_place(dir / "missing" / "x.json", "x").ok());
}

} // namespace
} // namespace orvella
