// The project's media folder, on real files in a temporary folder.
#include "orvella/core/project.hpp"
#include "orvella/core/project_file/media_folder.hpp"
#include "orvella/testing/file_size_limit.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/testing/working_folder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sys/stat.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::size_t files_in(const fs::path& folder) {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        n += e.is_regular_file() ? 1 : 0;
    return n;
}

struct MediaFolder : ::testing::Test {
    orvella::testing::TempDir tmp;
    fs::path project = tmp / "song/song.kesto";
    fs::path media = tmp / "song/Audio Files";

    FilePath import(const fs::path& file) {
        auto r = import_media_file(project, file);
        EXPECT_TRUE(r) << (r ? "" : r.error().debug());
        return r ? *r : FilePath{};
    }
};

TEST_F(MediaFolder, FileAlreadyInsideIsNotCopied) {
    write(media / "take.wav", "RIFF1");
    EXPECT_EQ(import(media / "take.wav"), FilePath("Audio Files/take.wav"));
    EXPECT_EQ(import(tmp / "song/./Audio Files/take.wav"), FilePath("Audio Files/take.wav"));
    EXPECT_EQ(files_in(media), 1u);
}

TEST_F(MediaFolder, ClashingNamesAndRepeatedImports) {
    struct Case {
        const char* outside; // a file of that name outside, with these bytes
        std::string bytes;
        const char* stored;
    };
    const Case cases[] = {
        { "a/take.wav", "first take", "Audio Files/take.wav" },
        { "a/take.wav", "first take", "Audio Files/take.wav" }, // same file again: no copy
        { "b/take.wav", "second, longer take", "Audio Files/take (2).wav" },
        // Same size as the first but other bytes: a new copy, not the first take.
        { "c/take.wav", "other take", "Audio Files/take (3).wav" },
        { "d/take.wav", "second, longer take", "Audio Files/take (2).wav" },
        { "a/kick", "k", "Audio Files/kick" },
        { "b/kick", "kk", "Audio Files/kick (2)" },
        { "a/.hidden", "h", "Audio Files/.hidden" },
        { "b/.hidden", "hh", "Audio Files/.hidden (2)" },
        { "a/x.tar.gz", "1", "Audio Files/x.tar.gz" },
        { "b/x.tar.gz", "22", "Audio Files/x.tar (2).gz" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outside);
        write(tmp / c.outside, c.bytes);
        EXPECT_EQ(import(tmp / c.outside), FilePath(c.stored));
        std::ifstream in(media.parent_path() / c.stored, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
    }
    EXPECT_EQ(files_in(media), 9u);
}

TEST_F(MediaFolder, Refusals) {
    ASSERT_EQ(mkfifo((tmp / "pipe.wav").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        ProjectFileError::Kind kind;
        std::string message;
    };
    const Case cases[] = {
        { tmp / "pipe.wav", ProjectFileError::Kind::Format, "not a file: " + (tmp / "pipe.wav").string() },
        { "/", ProjectFileError::Kind::Format, "not a file: /" },
        { tmp / "a/..", ProjectFileError::Kind::Format, "not a file: " + (tmp / "a/..").string() },
        { tmp.path(), ProjectFileError::Kind::Format, "not a file: " + tmp.path().string() },
        { tmp / "missing.wav", ProjectFileError::Kind::Io, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = import_media_file(project, c.path);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, c.kind);
        if (c.kind == ProjectFileError::Kind::Format)
            EXPECT_EQ(r.error().message, c.message);
        else
            EXPECT_EQ(r.error().os_error, ENOENT);
    }
    EXPECT_EQ(files_in(media), 0u);
}

TEST_F(MediaFolder, CollectingForSaveAs) {
    Project p = Project::create("song", 48000);
    write(tmp / "old/song.kesto", "");
    write(tmp / "old/Audio Files/rel.wav", "relative");
    write(tmp / "ext/abs.wav", "absolute");
    write(tmp / "song/inside.wav", "inside");
    p.sources[1] = Source{ .path = FilePath((tmp / "ext/abs.wav").string()) };
    p.sources[2] = Source{ .path = "Audio Files/rel.wav" };
    p.sources[3] = Source{ .path = FilePath((tmp / "song/inside.wav").string()) };
    p.sources[4] = Source{ .path = "" };

    auto with_previous = collect_media_files(p, project, tmp / "old/song.kesto");
    ASSERT_TRUE(with_previous) << with_previous.error().display();
    using Stored = std::vector<std::pair<std::uint64_t, FilePath>>;
    EXPECT_EQ(*with_previous, (Stored{ { 1, "Audio Files/abs.wav" }, { 2, "Audio Files/rel.wav" } }));

    auto without = collect_media_files(p, tmp / "other/song.kesto", std::nullopt);
    ASSERT_TRUE(without);
    EXPECT_EQ(*without, (Stored{ { 1, "Audio Files/abs.wav" }, { 3, "Audio Files/inside.wav" } }));

    // Stops at the first failure and takes back what it copied before.
    p.sources[2] = Source{ .path = FilePath((tmp / "gone.wav").string()) };
    p.sources[3] = Source{ .path = FilePath((tmp / "ext/later.wav").string()) };
    write(tmp / "ext/later.wav", "later");
    auto failed = collect_media_files(p, tmp / "third/song.kesto", std::nullopt);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().error.kind, ProjectFileError::Kind::Io);
    // The file is named, so the user knows which one to find or relink.
    EXPECT_EQ(failed.error().file, tmp / "gone.wav");
    EXPECT_TRUE(failed.error().display().starts_with((tmp / "gone.wav").string() + ": ")) << failed.error().display();
    EXPECT_FALSE(fs::exists(tmp / "third"));
}

// A project opened as "old/song.kesto" from its parent named its media
// "old/Audio Files/..."; those were skipped as not absolute, and the copy
// saved under a new name pointed at files never copied.
TEST_F(MediaFolder, CollectingForSaveAsFromAProjectGivenByAnyPath) {
    write(tmp / "old/song.kesto", "");
    write(tmp / "old/Audio Files/rel.wav", "relative");
    fs::create_directory_symlink(tmp / "old", tmp / "link");
    Project p = Project::create("song", 48000);
    p.sources[1] = Source{ .path = "Audio Files/rel.wav" };
    const orvella::testing::WorkingFolder in(tmp / "old");
    const fs::path previous[] = { "song.kesto", "../old/song.kesto", tmp / "link/song.kesto" };
    for (const fs::path& old : previous) {
        SCOPED_TRACE(old);
        const fs::path target = tmp / "new" / old.filename().replace_extension("").string() / "song.kesto";
        auto collected = collect_media_files(p, target, old);
        ASSERT_TRUE(collected) << collected.error().display();
        using Stored = std::vector<std::pair<std::uint64_t, FilePath>>;
        EXPECT_EQ(*collected, (Stored{ { 1, "Audio Files/rel.wav" } }));
        std::ifstream copy(target.parent_path() / "Audio Files/rel.wav");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "relative");
        fs::remove_all(tmp / "new");
    }
    // Saved beside itself through the link: the file is already there.
    auto beside = collect_media_files(p, tmp / "old/copy.kesto", tmp / "link/song.kesto");
    ASSERT_TRUE(beside);
    EXPECT_TRUE(beside->empty());
}

// What is not copied on a save under a new name still names its file.
TEST_F(MediaFolder, MovedPathsNameTheirFilesFromTheNewFolder) {
    Project p = Project::create("song", 48000);
    p.sources[1] = Source{ .path = "Audio Files/a.wav" };
    p.sources[2] = Source{ .path = FilePath((tmp / "elsewhere/b.wav").string()) };
    p.sources[3] = Source{ .path = "" };
    p.reference = ReferenceTrack{ .path = "Audio Files/ref.wav" };
    const auto track = p.add_track("Kit");
    Insert drums{ .id = p.alloc_id(), .effect = "drums" };
    drums.files["kick"] = "Models/kick.wav";
    Insert nested{ .id = p.alloc_id(), .effect = "amp" };
    nested.files["ir"] = FilePath((tmp / "new/Models/ir.wav").string());
    drums.branches.push_back(Branch{ .inserts = { nested } });
    p.track_mut(track)->inserts.push_back(drums);
    const auto untouched = p.add_track("Plain");
    p.master.inserts.push_back(Insert{ .id = p.alloc_id(), .effect = "tape", .files = { { "ir", "Models/tape.wav" } } });
    const Project before = p;

    MovedPaths moved;
    move_stored_paths(p, tmp / "old/song.kesto", tmp / "new/song.kesto", moved);
    EXPECT_EQ(p.sources[1].path, FilePath((tmp / "old/Audio Files/a.wav").string()));
    EXPECT_EQ(p.sources[2].path, FilePath((tmp / "elsewhere/b.wav").string()));
    EXPECT_EQ(p.sources[3].path, FilePath(""));
    EXPECT_EQ(p.reference->path, FilePath((tmp / "old/Audio Files/ref.wav").string()));
    const Insert& kit = p.track(track)->inserts[0];
    EXPECT_EQ(kit.files.at("kick"), FilePath((tmp / "old/Models/kick.wav").string()));
    // Inside the new folder: stored relative to it.
    EXPECT_EQ(kit.branches[0].inserts[0].files.at("ir"), FilePath("Models/ir.wav"));
    EXPECT_EQ(p.master.inserts[0].files.at("ir"), FilePath((tmp / "old/Models/tape.wav").string()));
    // A track whose paths stay keeps sharing its box with the project before.
    EXPECT_TRUE(p.tracks[1].same_box(before.tracks[1]));
    EXPECT_FALSE(p.tracks[0].same_box(before.tracks[0]));
    EXPECT_EQ(p.track(untouched)->name, "Plain");
}

TEST_F(MediaFolder, ACopyCutShortLeavesNoFileBehind) {
    // On a full disk a save under a new name left "Audio Files/tone.wav" at
    // 0 bytes, which the next save found and kept.
    write(tmp / "ext/tone.wav", std::string(64 * 1024, 'x'));
    Project p = Project::create("song", 48000);
    p.sources[1] = Source{ .path = FilePath((tmp / "ext/tone.wav").string()) };
    {
        const testing::FileSizeLimit full_disk(4096);
        auto failed = collect_media_files(p, project, std::nullopt);
        ASSERT_FALSE(failed);
        // The system's reason for the short copy, not "Input/output error",
        // told of the copy that could not be written, not of its source.
        EXPECT_EQ(failed.error().error, ProjectFileError::io(EFBIG));
        EXPECT_EQ(failed.error().file, media / "tone.wav");
    }
    EXPECT_FALSE(fs::exists(media / "tone.wav"));
    EXPECT_FALSE(fs::exists(media));
    auto saved = collect_media_files(p, project, std::nullopt);
    ASSERT_TRUE(saved) << saved.error().display();
    EXPECT_EQ(fs::file_size(media / "tone.wav"), 64u * 1024u);
}

} // namespace
} // namespace orvella
