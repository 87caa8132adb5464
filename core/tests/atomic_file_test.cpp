// Durable saves: every file of a save reaches the disk before its name points
// at it, every rename is made durable by syncing its folder, and a failed
// sync is a failed save. The sync calls are watched through the file layer's
// seam, which records each call with the path it acts on.
#include "orvella/core/atomic_file.hpp"
#include "orvella/core/project_file/autosave.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "support/project_file_fixture.hpp"
#include "orvella/core/sync_calls.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// What the watched calls saw, with paths relative to the test's folder.
struct Watch {
    std::vector<fs::path> roots;
    std::vector<std::string> calls;
    std::string fail_sync_of; ///< the recorded text of the sync to fail, if any
    bool failed = false;

    std::string relative(std::string path) const {
        for (const auto& root : roots) {
            const std::string prefix = root.native();
            if (path == prefix)
                return ".";
            if (path.starts_with(prefix + "/"))
                return path.substr(prefix.size() + 1);
        }
        return path;
    }
};

Watch* g_watch = nullptr;

int watched_fsync(int fd) {
    std::error_code ec;
    const fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    struct stat info {};
    ::fstat(fd, &info);
    const std::string call =
        std::string(S_ISDIR(info.st_mode) ? "sync folder " : "sync file ") +
        g_watch->relative(path.native());
    g_watch->calls.push_back(call);
    if (!g_watch->failed && call == g_watch->fail_sync_of) {
        g_watch->failed = true;
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

int watched_rename(const char* from, const char* to) {
    g_watch->calls.push_back("rename " + g_watch->relative(from) + " > " + g_watch->relative(to));
    return ::rename(from, to);
}

/** Watches every atomic write while it lives. */
class WatchedSyncs {
public:
    explicit WatchedSyncs(const TempDir& dir) {
        const fs::path root = dir / "";
        watch_.roots = { fs::canonical(root.parent_path()), root.parent_path() };
        g_watch = &watch_;
        old_ = project_file::exchange_sync_calls({ watched_fsync, watched_rename });
    }
    ~WatchedSyncs() {
        project_file::exchange_sync_calls(old_);
        g_watch = nullptr;
    }
    Watch& watch() { return watch_; }

private:
    Watch watch_;
    project_file::SyncCalls old_{};
};

TEST(DurableSave, DataAreSyncedBeforeEachRenameAndTheFolderAfterIt) {
    struct Case {
        const char* name;
        bool existing; ///< a project file is already there
        bool autosave;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        { "first save", false, false,
          { "sync file song.kesto.tmp", "rename song.kesto.tmp > song.kesto", "sync folder ." } },
        { "save over a project: backup, new Versions folder, version, project", true, false,
          { "sync file song.kesto.bak.tmp", "rename song.kesto.bak.tmp > song.kesto.bak",
            "sync folder .",
            "sync folder .", // the new Versions folder's entry
            "sync file Versions/song v1.kesto.tmp",
            "rename Versions/song v1.kesto.tmp > Versions/song v1.kesto",
            "sync folder Versions", "sync file song.kesto.tmp",
            "rename song.kesto.tmp > song.kesto", "sync folder ." } },
        { "autosave", false, true,
          { "sync file song.kesto.autosave.tmp",
            "rename song.kesto.autosave.tmp > song.kesto.autosave", "sync folder ." } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path target = dir / "song.kesto";
        if (c.existing)
            write_text(target, "old");
        WatchedSyncs watched(dir);
        if (c.autosave) {
            History history(Project::create("Song", 48000));
            history.edit("Rename", std::nullopt, [](Project& p) { p.name = "Renamed"; });
            AutosaveState state = AutosaveState::create(false, AutosaveState::Clock::time_point{});
            auto written = autosave_tick(state, history, autosave_path(target),
                                         AutosaveState::Clock::time_point{} + 60s);
            ASSERT_TRUE(written.has_value());
            ASSERT_TRUE(written->ok()) << written->error().display();
        } else {
            auto saved = save_project_file(Project::create("Song", 48000), target);
            ASSERT_TRUE(saved.ok()) << saved.error().display();
        }
        EXPECT_EQ(watched.watch().calls, c.calls);
    }
}

TEST(DurableSave, AFailedSyncIsAFailedSave) {
    struct Case {
        const char* name;
        const char* fail;
        const char* project_after; ///< the project file's text after the save
        bool backup_after;         ///< a ".bak" exists after the save
        const char* named;         ///< the file the failure is told of
    };
    const Case cases[] = {
        { "project data", "sync file song.kesto.tmp", "old", true, "song.kesto" },
        { "backup data", "sync file song.kesto.bak.tmp", "old", false, "song.kesto.bak" },
        { "folder after the backup", "sync folder .", "old", true, "song.kesto.bak" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path target = dir / "song.kesto";
        write_text(target, "old");
        WatchedSyncs watched(dir);
        watched.watch().fail_sync_of = c.fail;
        auto saved = save_project_file(Project::create("Song", 48000), target);
        ASSERT_TRUE(watched.watch().failed) << "the sync to fail never ran";
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().kind, ProjectFileError::Kind::Io);
        EXPECT_EQ(saved.error(), ProjectFileError::io(EIO).about(dir / c.named));
        EXPECT_EQ(read_text(target), c.project_after);
        EXPECT_EQ(fs::exists(backup_path(target)), c.backup_after);
    }

    // A version that could not be made durable costs that version only: the
    // old bytes are in the synced backup, and the project is saved.
    for (const char* version_sync : { "sync file Versions/song v1.kesto.tmp", "sync folder Versions" }) {
        SCOPED_TRACE(version_sync);
        TempDir dir;
        const fs::path target = dir / "song.kesto";
        write_text(target, "old");
        WatchedSyncs watched(dir);
        watched.watch().fail_sync_of = version_sync;
        auto saved = save_project_file(Project::create("Song", 48000), target);
        ASSERT_TRUE(watched.watch().failed) << "the sync to fail never ran";
        ASSERT_TRUE(saved.ok()) << saved.error().display();
        ASSERT_TRUE(saved->version_not_kept);
        EXPECT_EQ(saved->version_not_kept->folder, dir / "Versions");
        EXPECT_EQ(saved->version_not_kept->error, ProjectFileError::io(EIO));
        EXPECT_NE(read_text(target), "old");
        EXPECT_EQ(read_text(backup_path(target)), "old");
    }

    // The folder sync after the project's own rename: the new text is in
    // place, but the save is still reported as failed, so the user saves again.
    TempDir dir;
    const fs::path target = dir / "song.kesto";
    WatchedSyncs watched(dir);
    watched.watch().fail_sync_of = "sync folder .";
    auto saved = save_project_file(Project::create("Song", 48000), target);
    EXPECT_FALSE(saved.ok());
}

} // namespace
} // namespace orvella
