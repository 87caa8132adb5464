// Paths made whole, one file by two paths, and what lies in a folder, on
// real folders reached by every form a user gives: relative, absolute,
// through "..", through a link to the folder.
#include "orvella/core/whole_path.hpp"

#include "orvella/testing/temp_dir.hpp"
#include "orvella/testing/working_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace orvella {
namespace {

namespace fs = std::filesystem;

TEST(WholePath, DotsAndSeparatorsAreWorkedOutOnTheText) {
    struct Case {
        const char* path;
        const char* base;
        const char* whole;
    };
    const Case cases[] = {
        { "song/Song.kesto", "/music", "/music/song/Song.kesto" },
        { "./song//Song.kesto", "/music/", "/music/song/Song.kesto" },
        { "../other/Song.kesto", "/music/song", "/music/other/Song.kesto" },
        { "/a/b/../c/./d/", "/ignored", "/a/c/d" },
        { "/../../x", "", "/x" }, // nothing above the root
        { "..", "/", "/" },
        { "a/..", "/m", "/m" },
        { "../x", "", "../x" }, // no base: a relative path keeps what leads it
        { "a/../../x", "b", "x" },
        { ".", "", "." },
        { "", "/music", "" }, // names no file, wherever
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.base);
        EXPECT_EQ(whole_path(c.path, c.base).native(), c.whole);
    }
}

struct ReachedFolders : ::testing::Test {
    orvella::testing::TempDir tmp;
    fs::path song = tmp / "music/song";
    fs::path link = tmp / "link"; ///< a link to the song's folder
    fs::path file = song / "Audio Files/take.wav";

    void SetUp() override {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "take";
        fs::create_directory_symlink(song, link);
    }
};

TEST_F(ReachedFolders, AWholePathKeepsTheLinkItWasGivenThrough) {
    const orvella::testing::WorkingFolder in(tmp / "music");
    EXPECT_EQ(whole_path("song/Audio Files/take.wav"), file);
    EXPECT_EQ(whole_path("../link/./Audio Files/take.wav"), link / "Audio Files/take.wav");
    EXPECT_EQ(whole_path(file), file);
}

TEST_F(ReachedFolders, OneFileIsOneWhateverPathNamesIt) {
    const orvella::testing::WorkingFolder in(song);
    struct Case {
        fs::path a;
        fs::path b;
        bool same;
    };
    const Case cases[] = {
        { file, "Audio Files/take.wav", true },
        { file, link / "Audio Files/take.wav", true },
        { file, tmp / "music/song/../song/Audio Files/take.wav", true },
        { song, link, true },
        { file, song / "Audio Files", false },
        // Neither exists: their whole paths decide.
        { song / "gone.wav", "gone.wav", true },
        { song / "gone.wav", "./Audio Files/../gone.wav", true },
        // Through a missing folder the system finds nothing at all.
        { song / "gone.wav", "./x/../gone.wav", false },
        { song / "gone.wav", song / "other.wav", false },
        // Only one exists: never the same.
        { file, song / "gone.wav", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.string() + " and " + c.b.string());
        EXPECT_EQ(same_file(c.a, c.b), c.same);
        EXPECT_EQ(same_file(c.b, c.a), c.same);
    }
}

// A path is inside a folder only where the system reaches it there: a ".."
// after a link climbs out of the folder the link leads to, one after a
// missing folder or a file reaches nothing, and past the root stays there.
TEST_F(ReachedFolders, WhatLiesInAFolderByItsPathOrByWhatTheFolderIs) {
    std::ofstream(song / "notes.txt") << "notes";
    fs::create_directories(tmp / "elsewhere/inner");
    fs::create_directory_symlink(tmp / "elsewhere/inner", song / "out");
    const orvella::testing::WorkingFolder in(tmp / "music");
    struct Case {
        fs::path path;
        fs::path folder;
        std::optional<fs::path> rest;
    };
    const Case cases[] = {
        { file, song, fs::path("Audio Files/take.wav") },
        { "song/Audio Files/take.wav", song, fs::path("Audio Files/take.wav") },
        { file, "song", fs::path("Audio Files/take.wav") },
        { link / "Audio Files/take.wav", song, fs::path("Audio Files/take.wav") },
        { file, link, fs::path("Audio Files/take.wav") },
        { file, "../link/.", fs::path("Audio Files/take.wav") },
        // Not there yet: the text decides.
        { song / "Audio Files/new.wav", song, fs::path("Audio Files/new.wav") },
        { link / "new.wav", link, fs::path("new.wav") },
        { song, song, fs::path() },
        { tmp / "music/songs/take.wav", song, std::nullopt }, // no partial component
        { tmp / "music/take.wav", song, std::nullopt },
        { song / "../take.wav", song, std::nullopt },
        { file, tmp / "nowhere", std::nullopt },
        // After missing folders: reached nowhere.
        { "song/nosuch/../../elsewhere/x.wav", "song", std::nullopt },
        { "song/nosuch/../x.wav", "song", std::nullopt },
        { song / "a/b/../../x.wav", song, std::nullopt },
        { "/x-orvella-nosuch/../y/a.wav", "/x-orvella-nosuch", std::nullopt },
        // After a file: reached nowhere either.
        { song / "notes.txt/../x.wav", song, std::nullopt },
        { song / "notes.txt/../../song/x.wav", song, std::nullopt },
        // After a link: out of the folder it leads to, so outside the song
        // unless the climb comes back.
        { song / "out/../x.wav", song, std::nullopt },
        { song / "out/../x.wav", tmp / "elsewhere", fs::path("x.wav") },
        { song / "out/../../music/song/x.wav", song, fs::path("x.wav") },
        { link / "out/../inner/x.wav", tmp / "elsewhere", fs::path("inner/x.wav") },
        // Past the root: the root itself.
        { "/../../" + (song / "x.wav").relative_path().string(), song, fs::path("x.wav") },
        { "/../..", "/", fs::path() },
        // Climbing within the folder stays in it.
        { song / "Audio Files/../x.wav", song, fs::path("x.wav") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string() + " in " + c.folder.string());
        EXPECT_EQ(path_within(c.path, c.folder), c.rest);
    }
}

// A ".." is taken as the system takes it: after a link, out of the folder
// the link leads to; after a missing folder or a file, kept, so that the
// name is refused where every other tool refuses it.
TEST_F(ReachedFolders, DotsAfterALinkOrAMissingFolderAreWhatTheSystemMakesOfThem) {
    std::ofstream(tmp / "beside.wav") << "beside";
    const orvella::testing::WorkingFolder in(tmp / "music");
    struct Case {
        fs::path path;
        fs::path whole;
        bool found; ///< whether the system finds the folder it names
    };
    const Case cases[] = {
        // The link leads to music/song: its ".." is music.
        { "../link/../x.wav", tmp / "music/x.wav", true },
        { tmp / "link/../song/Audio Files/take.wav", file, true },
        { "../link/Audio Files/../take.wav", link / "take.wav", true },
        { "song/../../beside.wav", tmp / "beside.wav", true },
        // A missing folder is missing, and so is a file taken for a folder.
        { "nosuch/../x.wav", tmp / "music/nosuch/../x.wav", false },
        { "nosuch/../../x.wav", tmp / "music/nosuch/../../x.wav", false },
        { "../beside.wav/../x.wav", tmp / "beside.wav/../x.wav", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const fs::path whole = whole_path(c.path);
        EXPECT_EQ(whole, c.whole);
        std::error_code ec;
        EXPECT_EQ(fs::is_directory(whole.parent_path(), ec), c.found);
        if (c.found) {
            EXPECT_EQ(fs::weakly_canonical(whole), fs::weakly_canonical(c.path));
        }
    }
}

} // namespace
} // namespace orvella
