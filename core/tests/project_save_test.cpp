// Saving: atomic writes that never leave a truncated file, the backup, and
// the numbered versions with their limit and listing.
#include "orvella/core/atomic_file.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/core/project_file/project_writer.hpp"
#include "support/project_file_fixture.hpp"

#include <orvella/testing/file_size_limit.hpp>
#include <orvella/testing/sparse_file.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using testing::FileSizeLimit;
using testing::k_sparse_huge_bytes;
using testing::make_sparse;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

std::vector<std::uint32_t> numbers(const std::vector<VersionEntry>& list) {
    std::vector<std::uint32_t> out;
    for (const auto& v : list)
        out.push_back(v.number);
    return out;
}

TEST(AtomicWrite, CreatesFoldersAndReplacesTheTarget) {
    TempDir dir;
    fs::path target = dir / "a/b/song.kesto";
    ASSERT_TRUE(write_file_atomically(target, "first").ok());
    ASSERT_TRUE(write_file_atomically(target, "second").ok());
    EXPECT_EQ(read_text(target), "second");
    EXPECT_FALSE(fs::exists(atomic_temp_path(target)));
    EXPECT_EQ(atomic_temp_path(target), dir / "a/b/song.kesto.tmp");
}

TEST(AtomicWrite, FailedWriteLeavesTheOldFileWhole) {
    TempDir dir;
    fs::path target = dir / "song.kesto";
    write_text(target, "old text");
    Status<ProjectFileError> written = k_ok;
    {
        FileSizeLimit limit(1000);
        written = write_file_atomically(target, std::string(5000, 'x'));
    }
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().kind, ProjectFileError::Kind::Io);
    EXPECT_EQ(written.error().display(), ProjectFileError::io(EFBIG).display());
    EXPECT_EQ(read_text(target), "old text");
    EXPECT_FALSE(fs::exists(atomic_temp_path(target))); // the half-written temporary is taken back
}

TEST(AtomicWrite, PlantedLinkAtTheTemporaryNameIsNotFollowed) {
    TempDir dir;
    fs::path victim = dir / "victim.txt";
    write_text(victim, "precious");
    fs::path target = dir / "song.kesto";
    fs::create_symlink(victim, atomic_temp_path(target));
    ASSERT_TRUE(write_file_atomically(target, "project").ok());
    EXPECT_EQ(read_text(victim), "precious");
    EXPECT_EQ(read_text(target), "project");
    EXPECT_FALSE(fs::is_symlink(target));
}

TEST(ProjectSave, FirstSaveWritesOnlyTheFile) {
    TempDir dir;
    fs::path target = dir / "new/song.kesto";
    Project p = Project::create("Song", 48000);
    ASSERT_TRUE(save_project_file(p, target).ok());
    EXPECT_EQ(read_text(target), *project_to_json(p));
    EXPECT_FALSE(fs::exists(backup_path(target)));
    EXPECT_FALSE(fs::exists(dir / "new/Versions"));
    EXPECT_EQ(backup_path(target), dir / "new/song.kesto.bak");
}

TEST(ProjectSave, BackupAndVersionsKeepEarlierSavesOnlyOnce) {
    TempDir dir;
    fs::path target = dir / "song.kesto";
    write_text(target, "earlier text");
    Project p = Project::create("Song", 48000);
    std::string text = *project_to_json(p);

    ASSERT_TRUE(save_project_file(p, target).ok());
    EXPECT_EQ(read_text(backup_path(target)), "earlier text");
    EXPECT_EQ(read_text(dir / "Versions/song v1.kesto"), "earlier text");

    ASSERT_TRUE(save_project_file(p, target).ok());
    EXPECT_EQ(read_text(dir / "Versions/song v2.kesto"), text);

    ASSERT_TRUE(save_project_file(p, target).ok()); // the newest version already holds the file
    EXPECT_EQ(numbers(list_project_versions(target)), (std::vector<std::uint32_t>{ 2, 1 }));
    EXPECT_EQ(read_text(backup_path(target)), text);
    EXPECT_EQ(read_text(target), text);
}

TEST(ProjectSave, AtMostThirtyVersionsRemain) {
    struct Case {
        std::uint32_t present;
        std::uint32_t lowest_left;
    };
    for (const Case c : { Case{ 30, 2 }, Case{ 35, 7 }, Case{ 3, 1 } }) {
        SCOPED_TRACE(c.present);
        TempDir dir;
        fs::path target = dir / "song.kesto";
        fs::create_directories(dir / "Versions");
        for (std::uint32_t n = 1; n <= c.present; ++n)
            write_text(dir / ("Versions/song v" + std::to_string(n) + ".kesto"),
                       "v" + std::to_string(n));
        write_text(target, "current");
        ASSERT_TRUE(save_project_file(Project::create("Song", 48000), target).ok());
        auto versions = list_project_versions(target);
        EXPECT_EQ(versions.front().number, c.present + 1);
        EXPECT_EQ(versions.back().number, c.lowest_left);
        EXPECT_EQ(versions.size(), std::min<std::size_t>(c.present + 1, 30));
        EXPECT_EQ(read_text(versions.front().path), "current");
    }
}

TEST(ProjectSave, VersionsAreListedByTheirNumberAndNamedAfterTheStem) {
    TempDir dir;
    fs::create_directories(dir / "Versions");
    for (const char* name :
         { "song v7.kesto", "song v12.kesto", "song v3.bak", "song-v4.kesto", "song v.kesto",
           "song v+5.kesto", "song v99999999999.kesto", "song v8.json", "other v9.kesto", "song v3a.kesto",
           "song v3.KESTO", "song v3.kesto.bak" })
        write_text(dir / "Versions" / name, "x");
    fs::path target = dir / "song.kesto";
    EXPECT_EQ(numbers(list_project_versions(target)), (std::vector<std::uint32_t>{ 12, 7, 5 }));
    write_text(target, "old");
    ASSERT_TRUE(save_project_file(Project::create("Song", 48000), target).ok());
    EXPECT_TRUE(fs::exists(dir / "Versions/song v13.kesto"));

    // Any other extension keeps the whole name, so take.json never numbers
    // into the history of a take.kesto beside it.
    fs::path json_named = dir / "take.json";
    write_text(json_named, "old");
    ASSERT_TRUE(save_project_file(Project::create("Song", 48000), json_named).ok());
    EXPECT_TRUE(fs::exists(dir / "Versions/take.json v1.kesto"));
    EXPECT_TRUE(list_project_versions(dir / "missing/song.kesto").empty());
}

// Two projects in one folder whose names only look alike (bytes that are not
// UTF-8 display as one replacement character; extensions that differ in
// case) keep apart histories, and pruning one never deletes the other's.
TEST(ProjectSave, ProjectsWhoseNamesLookAlikeKeepSeparateHistories) {
    const std::pair<std::string, std::string> pairs[] = {
        { "a\xff.kesto", "a\xfe.kesto" },
        { "song.kesto", "song.KESTO" },
        { "song.kesto", "song.json" },
    };
    for (const auto& [first_name, second_name] : pairs) {
        SCOPED_TRACE(first_name + " / " + second_name);
        TempDir dir;
        const fs::path first = dir / first_name;
        const fs::path second = dir / second_name;
        // 35 saves of the first, each with new text, then three of the second.
        for (int i = 0; i < 35; ++i) {
            write_text(first, "first " + std::to_string(i));
            ASSERT_TRUE(save_project_file(Project::create("A", 48000), first).ok());
        }
        for (int i = 0; i < 3; ++i) {
            write_text(second, "second " + std::to_string(i));
            ASSERT_TRUE(save_project_file(Project::create("B", 48000), second).ok());
        }
        const auto first_versions = list_project_versions(first);
        const auto second_versions = list_project_versions(second);
        EXPECT_EQ(first_versions.size(), 30u);
        EXPECT_EQ(numbers(second_versions), (std::vector<std::uint32_t>{ 3, 2, 1 }));
        for (const VersionEntry& v : first_versions)
            EXPECT_EQ(read_text(v.path).rfind("first ", 0), 0u) << v.path;
        EXPECT_EQ(read_text(second_versions.back().path), "second 0");
        EXPECT_EQ(read_text(first_versions.front().path), "first 34");
    }
}

// A FIFO would block the read of the old file forever, /dev/zero never ends:
// neither is read, and a save over a FIFO fails instead of hanging.
TEST(ProjectSave, PathsThatAreNotFilesAreRefusedAtOnce) {
    TempDir dir;
    const fs::path fifo = dir / "song.kesto";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = dir / "folder.kesto";
    fs::create_directory(folder);
    const std::string not_regular = "not a regular file (a folder, device, pipe or socket)";
    for (const fs::path& path : { fifo, fs::path("/dev/zero"), folder }) {
        SCOPED_TRACE(path.string());
        auto bytes = read_whole_file(path, k_max_project_file_bytes);
        ASSERT_FALSE(bytes.ok());
        EXPECT_EQ(bytes.error().kind, ProjectFileError::Kind::Io);
        EXPECT_EQ(bytes.error().display(), not_regular);
    }
    auto saved = save_project_file(Project::create("Song", 48000), fifo);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().display(), fifo.string() + ": " + not_regular);
    EXPECT_FALSE(fs::exists(backup_path(fifo)));
}

// A 64 GiB sparse project, preference or MIDI file reserved its whole size
// before a byte was read, and the program ended with bad_alloc. The bound is
// applied first and allocates nothing, so the sanitizers' allocator agrees.
TEST(ReadWholeFile, AFileOverTheBoundOfItsKindIsRefusedByName) {
    TempDir dir;
    constexpr std::uint64_t mb = std::uint64_t{ 1 } << 20;
    struct Case {
        const char* name;
        std::uint64_t size;
        std::uint64_t bound;
        const char* refusal; ///< after the path; none when it reads
    };
    const Case cases[] = {
        { "huge.kesto", k_sparse_huge_bytes, k_max_project_file_bytes, " is larger than 256 MB" },
        { "over.toml", 4 * mb + 1, 4 * mb, " is larger than 4 MB" },
        { "at.toml", 4 * mb, 4 * mb, nullptr },
        { "empty.json", 0, 4 * mb, nullptr },
        { "over.take", 257, 256, " is larger than 256 bytes" },
        { "at.take", 256, 256, nullptr },
        // At 1 MiB the bound is worded in MB; one byte under it, in bytes.
        { "at.mib", mb, mb, nullptr },
        { "over.mib", mb + 1, mb, " is larger than 1 MB" },
        { "at.under-mib", mb - 1, mb - 1, nullptr },
        { "over.under-mib", mb, mb - 1, " is larger than 1048575 bytes" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.name;
        ASSERT_TRUE(make_sparse(path, c.size)) << path;
        const auto read = read_whole_file(path, c.bound);
        if (c.refusal == nullptr) {
            ASSERT_TRUE(read.ok()) << read.error().display();
            EXPECT_EQ(read->size(), c.size);
            continue;
        }
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().kind, ProjectFileError::Kind::Io);
        EXPECT_EQ(read.error().os_error, EFBIG);
        EXPECT_EQ(read.error().display(), path.string() + c.refusal);
        EXPECT_EQ(fs::file_size(path), c.size);
    }
}

// A 64 GiB newest version was read whole to be compared with the file, and
// every save of the project ended with bad_alloc, the project unsaved.
TEST(ProjectSave, TheNewestVersionIsComparedBySizeThenPieceByPiece) {
    TempDir dir;
    const fs::path target = dir / "song.kesto";
    const fs::path versions = dir / "Versions";
    const std::string old_text(200000, 'o'); // more than one piece of the comparison
    std::string same_size = old_text;
    same_size[150000] = 'x';
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> newest; ///< writes "song v9.kesto"
        bool new_version;
    };
    const Case cases[] = {
        { "a sparse 64 GiB version",
          [](const fs::path& p) { ASSERT_TRUE(make_sparse(p, k_sparse_huge_bytes)) << p; }, true },
        { "the same size, another byte late on", [&](const fs::path& p) { write_text(p, same_size); }, true },
        { "the same bytes", [&](const fs::path& p) { write_text(p, old_text); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(versions);
        fs::create_directory(versions);
        write_text(target, old_text);
        c.newest(versions / "song v9.kesto");
        const std::uintmax_t newest_size = fs::file_size(versions / "song v9.kesto");
        auto saved = save_project_file(Project::create("Song", 48000), target);
        ASSERT_TRUE(saved.ok()) << saved.error().display();
        EXPECT_FALSE(saved->version_not_kept);
        EXPECT_EQ(fs::exists(versions / "song v10.kesto"), c.new_version);
        if (c.new_version) {
            EXPECT_EQ(read_text(versions / "song v10.kesto"), old_text);
        }
        EXPECT_EQ(fs::file_size(versions / "song v9.kesto"), newest_size);
        EXPECT_EQ(read_text(backup_path(target)), old_text);
    }
}

// A "Versions" that was a file refused every save with "Not a directory (os
// error 20)" and no folder named. The old bytes are in the backup already:
// the project is saved, and the report names the folder.
TEST(ProjectSave, AVersionThatCannotBeWrittenCostsTheHistoryNotTheSave) {
    TempDir dir;
    const fs::path target = dir / "song.kesto";
    write_text(target, "old");
    write_text(dir / "Versions", "a file in the way");
    auto saved = save_project_file(Project::create("Song", 48000), target);
    ASSERT_TRUE(saved.ok()) << saved.error().display();
    ASSERT_TRUE(saved->version_not_kept);
    EXPECT_EQ(saved->version_not_kept->folder, dir / "Versions");
    EXPECT_EQ(saved->version_not_kept->error, ProjectFileError::io(ENOTDIR));
    EXPECT_EQ(read_text(dir / "Versions"), "a file in the way");
    EXPECT_EQ(read_text(backup_path(target)), "old");
    auto loaded = project_from_json(read_text(target));
    ASSERT_TRUE(loaded.ok()) << loaded.error().display();
    EXPECT_EQ(loaded->name, "Song");
}

// A project file replaced by something no project can be is refused by name,
// and no file changes: the user can save under another name.
TEST(ProjectSave, AnOldFileOverTheProjectBoundIsNeitherReadNorReplaced) {
    TempDir dir;
    const fs::path target = dir / "song.kesto";
    ASSERT_TRUE(make_sparse(target, k_sparse_huge_bytes)) << target;
    auto saved = save_project_file(Project::create("Song", 48000), target);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().display(), target.string() + " is larger than 256 MB");
    EXPECT_EQ(fs::file_size(target), k_sparse_huge_bytes);
    EXPECT_FALSE(fs::exists(backup_path(target)));
    EXPECT_FALSE(fs::exists(dir / "Versions"));
}

TEST(ProjectSave, FailedBackupWritesNothing) {
    TempDir dir;
    fs::path target = dir / "song.kesto";
    write_text(target, "old");
    fs::create_directories(backup_path(target)); // a folder where the backup file must go
    auto saved = save_project_file(Project::create("Song", 48000), target);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().kind, ProjectFileError::Kind::Io);
    EXPECT_EQ(read_text(target), "old");
    EXPECT_FALSE(fs::exists(dir / "Versions"));
}

TEST(ProjectSave, PlantedLinkAtTheBackupNameIsNotWrittenThrough) {
    TempDir dir;
    fs::path victim = dir / "victim.txt";
    write_text(victim, "precious");
    fs::path target = dir / "song.kesto";
    write_text(target, "old");
    fs::create_symlink(victim, backup_path(target));
    ASSERT_TRUE(save_project_file(Project::create("Song", 48000), target).ok());
    EXPECT_EQ(read_text(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(backup_path(target)));
    EXPECT_EQ(read_text(backup_path(target)), "old");
}

TEST(ProjectSave, UnwritableProjectIsAFormatErrorAndTouchesNoFile) {
    TempDir dir;
    fs::path target = dir / "song.kesto";
    write_text(target, "old");
    Project p = Project::create("Song", 48000);
    p.reference = ReferenceTrack{ .path = FilePath(std::string("\xfe.wav")) };
    auto saved = save_project_file(p, target);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().display(),
              "not an Orvella project: path contains invalid UTF-8 characters");
    EXPECT_FALSE(fs::exists(backup_path(target)));
    EXPECT_EQ(read_text(target), "old");
}

} // namespace
} // namespace orvella
