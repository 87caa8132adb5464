// Autosave: when it writes (clock injected), what it writes, and which file
// is offered for recovery.
#include "orvella/core/project_file/autosave.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/testing/log_capture.hpp"
#include "support/project_file_fixture.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_text;
using testing::TempDir;
using testing::write_text;
using Clock = AutosaveState::Clock;

// The tests pass their own times as offsets from this point, so no test has to wait for real time
// to go by.
const Clock::time_point t0{};

// Goes through the history, because a tick learns from the history that there is something new to
// write.
void rename_project(History& h, const std::string& name) {
    h.edit("Rename", std::nullopt, [&](Project& p) { p.name = name; });
}

// Loads the file again with the project loader, so a check on the name also shows that the
// autosave is a complete project. A file that does not load gives a marker text, and the
// comparison then fails with a readable message.
std::string saved_name(const fs::path& file) {
    auto loaded = project_from_json(read_text(file));
    return loaded.ok() ? loaded->name : "<unreadable>";
}

TEST(Autosave, WritesAtMostEveryIntervalAndOnlyWhenChanged) {
    TempDir dir;
    fs::path target = dir / "song.kesto.autosave";
    History history(Project::create("start", 48000));
    AutosaveState state = AutosaveState::create(false, t0);

    EXPECT_FALSE(autosave_tick(state, history, target, t0 + 100s)); // nothing changed
    // Starts the interval at t0 again, whatever the tick at 100 s left there, so the times below
    // count from t0.
    state.last_attempt = t0;
    rename_project(history, "a");
    EXPECT_FALSE(autosave_tick(state, history, target, t0 + 1s));
    rename_project(history, "b");
    // One millisecond short of the interval, and not due. The next tick, at exactly 30 s, is.
    EXPECT_FALSE(autosave_tick(state, history, target, t0 + 29s + 999ms));
    auto wrote = autosave_tick(state, history, target, t0 + 30s);
    ASSERT_TRUE(wrote);
    EXPECT_TRUE(wrote->ok());
    // Both renames end up in one write, which holds the latest state.
    EXPECT_EQ(saved_name(target), "b");
    EXPECT_FALSE(autosave_tick(state, history, target, t0 + 500s)); // idle again

    history.undo(); // the counter moved: due again, with the undone project
    // Same time as the idle tick before the undo. An idle tick must therefore not count as an
    // attempt, or this one would have to wait for another 30 s.
    ASSERT_TRUE(autosave_tick(state, history, target, t0 + 500s));
    EXPECT_EQ(saved_name(target), "a");
}

TEST(Autosave, FailedWriteIsRetriedOnlyAfterTheInterval) {
    TempDir dir;
    // A plain file stands where the target's folder would be, so nothing can be written below it.
    write_text(dir / "blocker", "a file where a folder should be");
    fs::path target = dir / "blocker/song.kesto.autosave";
    History history(Project::create("x", 48000));
    AutosaveState state = AutosaveState::create(false, t0);
    rename_project(history, "y");

    // The result has two layers: an empty one means that no write was tried, one holding an error
    // means that it was tried and failed.
    auto first = autosave_tick(state, history, target, t0 + 30s);
    ASSERT_TRUE(first);
    ASSERT_FALSE(first->ok());
    EXPECT_EQ(first->error().kind, ProjectFileError::Kind::Io);
    // A failed attempt starts the interval anew, so one second later nothing is tried. At 60 s the
    // 30 s are over, and the unsaved change is still waiting.
    EXPECT_FALSE(autosave_tick(state, history, target, t0 + 31s));
    EXPECT_TRUE(autosave_tick(state, history, target, t0 + 60s));
}

TEST(Autosave, DocumentThatStartsModifiedWritesAfterTheFirstInterval) {
    TempDir dir;
    fs::path target = dir / "song.kesto.autosave";
    // The `true` marks the project as modified from the start, with no edit made. The autosave
    // state below is told the same, or it would wait for a first edit.
    History history(Project::create("recovered", 48000), true);
    AutosaveState state = AutosaveState::create(true, t0);
    EXPECT_FALSE(autosave_tick(state, history, target, t0 + 10s));
    auto wrote = autosave_tick(state, history, target, t0 + 30s);
    ASSERT_TRUE(wrote && wrote->ok());
    EXPECT_EQ(saved_name(target), "recovered");
}

TEST(AutosavePath, AppendsToTheFileName) {
    struct Case {
        const char* project;
        const char* autosave;
    };
    // A trailing slash is dropped before the ending is added. `/a/..` and `/` have no file name to
    // extend, so `.autosave` becomes a name of its own inside that folder.
    const Case cases[] = { { "song.kesto", "song.kesto.autosave" },
                           { "/a/b/song.kesto", "/a/b/song.kesto.autosave" },
                           { "/a/b/", "/a/b.autosave" },
                           { "/a/..", "/a/../.autosave" },
                           { "/", "/.autosave" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        EXPECT_EQ(autosave_path(c.project), fs::path(c.autosave));
    }
}

// Sets access and change time to a whole second. The order of the files then does not depend on
// how quickly the test writes them or how finely the file system keeps time.
void set_mtime(const fs::path& path, std::time_t seconds) {
    timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(AutosaveRecovery, OfferedOnlyWhenNewerThanTheProject) {
    TempDir dir;
    fs::path project = dir / "song.kesto";
    fs::path autosave = autosave_path(project);
    EXPECT_FALSE(autosave_newer_than_project(project)); // no autosave
    write_text(autosave, "x");
    // With no project file to compare against, the autosave is the only copy and is offered.
    EXPECT_EQ(autosave_newer_than_project(project), autosave); // no project file
    write_text(project, "x");
    set_mtime(project, 1000);
    set_mtime(autosave, 1000);
    // The autosave has to be strictly newer; at 1000 against 1000 it is not offered, at 1001 it
    // is.
    EXPECT_FALSE(autosave_newer_than_project(project)); // same time
    set_mtime(autosave, 1001);
    EXPECT_EQ(autosave_newer_than_project(project), autosave);
    set_mtime(project, 2000);
    EXPECT_FALSE(autosave_newer_than_project(project));
}

TEST(AutosaveRecovery, ProjectFilesAreListedNewestFirst) {
    TempDir dir;
    // The files that must be left out carry the newest time, 900, so one let in by mistake would
    // head the list. `.kesto` is a name without an extension to std::filesystem, and the autosave
    // and the backup end in something other than `.kesto`.
    const std::pair<const char*, std::time_t> files[] = { { "old.kesto", 100 },
                                                          { "new.kesto", 300 },
                                                          { "tie1.kesto", 200 },
                                                          { "tie2.kesto", 200 },
                                                          { "song.kesto.autosave", 900 },
                                                          { "song.kesto.bak", 900 },
                                                          { ".kesto", 900 },
                                                          { "notes.txt", 900 } };
    for (const auto& [name, time] : files) {
        write_text(dir / name, "x");
        set_mtime(dir / name, time);
    }
    std::vector<fs::path> ties; // equal times keep the folder's own order
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind("tie", 0) == 0)
            ties.push_back(dir / entry.path().filename());
    // Newest first: 300, the two at 200, then 100.
    EXPECT_EQ(project_files_newest_first(dir.path()),
              (std::vector<fs::path>{ dir / "new.kesto", ties[0], ties[1], dir / "old.kesto" }));
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(project_files_newest_first(dir / "missing").empty());
}

TEST(AutosaveRemoval, MissingFileIsSilentAndOtherFailuresAreLogged) {
    TempDir dir;
    log::testing::LogCapture logged("orvella_core::autosave");
    // Having nothing to remove is the normal case, so no line may be logged.
    remove_autosave(dir / "never.autosave");
    EXPECT_TRUE(logged.lines().empty());

    write_text(dir / "song.kesto.autosave", "x");
    remove_autosave(dir / "song.kesto.autosave");
    EXPECT_FALSE(fs::exists(dir / "song.kesto.autosave"));

    // A folder under the autosave's name makes the removal fail. fs::remove would delete an empty
    // folder, while the expected EISDIR is what Linux reports when a folder is unlinked like a
    // file.
    fs::create_directories(dir / "folder.autosave");
    remove_autosave(dir / "folder.autosave");
    // One line in all, so the successful removal before it logged nothing either.
    ASSERT_EQ(logged.lines().size(), 1u);
    EXPECT_EQ(logged.count(log::Level::Warn, "cannot remove autosave " +
                                                 (dir / "folder.autosave").string() + ": " +
                                                 ProjectFileError::io(EISDIR).display()),
              1);
}

} // namespace
} // namespace orvella
