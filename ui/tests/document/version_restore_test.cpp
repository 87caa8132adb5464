/*
 * Checks that restoring a version file swaps the whole open project for the one in the file and
 * records that as one undoable step. The tests write a project as JSON, call restore_version, then
 * compare the document's project and its history: undo stack, redo stack and change count. The
 * call gives no value on success and an error text on failure, when nothing in the document may
 * have changed. The last test goes on to a real engine and listens to the output, which comparing
 * projects cannot cover.
 */
#include "orvella/ui/document/version_restore.hpp"

#include "orvella/ui/document/document.hpp"
#include "support/document_fixture.hpp"
#include "support/played_output.hpp"

#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_writer.hpp"
#include "orvella/io/dummy_backend.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

// The folders are made first because an ofstream does not create them. The stream is a temporary,
// so the file is flushed and closed by the end of the statement and can be read at once.
void write_file(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// ASSERT macros return without a value and cannot be used here, so a failure is noted with EXPECT
// and an empty string is handed back.
std::string json_of(const Project& project) {
    auto json = project_to_json(project);
    EXPECT_TRUE(json.ok());
    return json.ok() ? json.value() : std::string{};
}

// The project as the reader hands it back, so that an equal version is equal.
Project as_read(const Project& project) {
    // The message after EXPECT_TRUE is evaluated only when the check fails, so error() is not
    // called on a good result.
    auto read = project_from_json(json_of(project));
    EXPECT_TRUE(read.ok()) << read.error().display();
    return read.ok() ? std::move(read).value() : Project{};
}

Project current_song() {
    Project p = Project::create("Song", 48000);
    p.add_track("Lead");
    return as_read(p);
}

// Name, sample rate and tracks all differ from current_song, so a restore that carried over only
// some of them would show.
Project older_song() {
    Project p = Project::create("Demo", 44100);
    for (const char* name : { "Drums", "Bass", "Keys" })
        p.add_track(name);
    return as_read(p);
}

// Members are built in order and destroyed in reverse: dir must come before the paths made from
// it, and doc goes away before rig and the folder. GoogleTest makes a fresh fixture for each test.
struct VersionRestore : ::testing::Test {
    testing::TempDir dir{};
    test::Rig rig{};
    Document doc = Document::create(current_song(), dir / "Song.kesto", AppFolders{}, false, rig.env());
    // The file name without its extension ends up in the undo label, "Restore Song v7".
    fs::path version = dir / "Versions" / "Song v7.kesto";

    void rename(const std::string& name) {
        doc.history.edit("Rename", std::nullopt, [&](Project& p) { p.name = name; });
    }
};

TEST_F(VersionRestore, TheFilesProjectReplacesTheOpenOneAsOneStepThatUndoTakesBack) {
    const Project before = doc.project();
    // Renaming and undoing leaves the project as it was but puts one step on the redo stack, which
    // the restore must then clear.
    rename("Changed");
    doc.history.undo();
    ASSERT_EQ(doc.history.redo_stack.size(), 1u);
    const std::uint64_t changes = doc.history.change_count;
    write_file(version, json_of(older_song()));

    EXPECT_EQ(restore_version(doc, version), std::nullopt);
    EXPECT_EQ(doc.project(), older_song());
    EXPECT_EQ(doc.project().name, "Demo");
    EXPECT_EQ(doc.project().sample_rate, 44100u);
    // Name and rate come from the version, but the document keeps its own path and not that of the
    // version file.
    EXPECT_EQ(doc.path, dir / "Song.kesto");
    ASSERT_EQ(doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Restore Song v7");
    EXPECT_FALSE(doc.history.undo_stack.back().merge_id.has_value());
    EXPECT_TRUE(doc.history.redo_stack.empty());
    EXPECT_EQ(doc.history.change_count, changes + 1);
    EXPECT_TRUE(doc.unsaved());

    EXPECT_EQ(doc.history.undo(), "Restore Song v7");
    EXPECT_EQ(doc.project(), before);
    EXPECT_TRUE(doc.history.undo_stack.empty());
}

TEST_F(VersionRestore, AVersionEqualToTheProjectRecordsNothingAndKeepsTheRedoStack) {
    rename("Changed");
    doc.history.undo();
    const std::uint64_t changes = doc.history.change_count;
    // This equals the open project only because current_song has already been through the writer
    // and the reader once.
    write_file(version, json_of(doc.project()));

    EXPECT_EQ(restore_version(doc, version), std::nullopt);
    EXPECT_TRUE(doc.history.undo_stack.empty());
    EXPECT_EQ(doc.history.redo_stack.size(), 1u);
    EXPECT_EQ(doc.history.change_count, changes);
}

TEST_F(VersionRestore, AtTheDepthLimitTheOldestStepGoes) {
    for (int i = 0; i < 200; ++i)
        rename("Name " + std::to_string(i));
    ASSERT_EQ(doc.history.undo_stack.size(), 200u);
    // Taken as a copy before the restore: the new step pushes out the one at index 0, so this one
    // moves from index 1 to the front.
    const Project second_oldest = doc.history.undo_stack[1].snapshot;
    write_file(version, json_of(older_song()));

    EXPECT_EQ(restore_version(doc, version), std::nullopt);
    EXPECT_EQ(doc.history.undo_stack.size(), 200u);
    EXPECT_EQ(doc.history.undo_stack.front().snapshot, second_oldest);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Restore Song v7");
}

TEST_F(VersionRestore, AFileThatCannotBeRestoredLeavesTheProjectUntouchedAndSaysWhy) {
    std::string too_new = json_of(older_song());
    const std::string marker = "\"version\": 4";
    // If the marker were absent, replace would throw on npos, so the test stops here with a clear
    // failure instead.
    ASSERT_NE(too_new.find(marker), std::string::npos);
    too_new.replace(too_new.find(marker), marker.size(), "\"version\": 5");
    const std::string whole = json_of(older_song());
    struct Case {
        const char* name;
        std::optional<std::string> bytes; // none: no file
        std::string error_start;
        std::string error_part;
    };
    const Case cases[] = {
        { "newer format", too_new, "Cannot", "" },
        { "cut short", whole.substr(0, whole.size() / 2), "not an Orvella project: ", " column " },
        { "deleted after listing", std::nullopt, "No such file or directory (os error 2)", "" },
    };
    rename("Changed");
    const Project before = doc.project();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's file, so the case without bytes really finds none. Removing a
        // file that does not exist is no error.
        fs::remove(version);
        if (c.bytes)
            write_file(version, *c.bytes);
        const auto error = restore_version(doc, version);
        ASSERT_TRUE(error.has_value());
        // An empty optional equals no string, so the deleted file takes the other branch.
        if (c.bytes == too_new)
            EXPECT_EQ(*error, "project saved by a newer Orvella (format 5, this version reads up to 4)");
        else
            EXPECT_TRUE(error->starts_with(c.error_start)) << *error;
        EXPECT_NE(error->find(c.error_part), std::string::npos) << *error;
        EXPECT_EQ(doc.project(), before);
        EXPECT_EQ(doc.history.undo_stack.size(), 1u);
        EXPECT_EQ(doc.history.change_count, 2u);
    }
}

// The restored project reaches the real engine at the next poll and is what
// the dummy stream plays: the open project is silent, the version is not.
TEST(VersionRestorePlaying, TheEnginePlaysTheRestoredProjectAfterTheNextPoll) {
    testing::TempDir dir;
    test::Rig rig;
    DocumentEnv env = rig.env();
    // The factory has to be replaced before Document::create, which receives this environment.
    env.make_engine = [] { return make_engine_link(); };
    Project silent = Project::create("Song", 48000);
    const std::uint64_t track = silent.add_track("Lead");
    // Copied after the track was added, so the same track id is valid in both projects.
    Project loud = silent;
    const std::uint64_t source = loud.alloc_id();
    loud.sources[source] =
        Source{ FilePath(test::write_level(dir / "tone.wav", 0.5f, 48000 * 4)), 1, 48000, 48000 * 4 };
    ASSERT_TRUE(loud.add_audio_clip(track, source, 0));
    const fs::path version = dir / "Versions" / "Song v1.kesto";
    write_file(version, json_of(loud));

    Document doc = Document::create(std::move(silent), dir / "Song.kesto", AppFolders{}, false, env);
    doc.poll();
    ASSERT_EQ(restore_version(doc, version), std::nullopt);
    // Media is loaded after the restore because only the restored project has a source to load.
    test::load_media(rig, doc);

    auto out = std::make_shared<test::PlayedOutput>();
    test::CapturingSource callbacks(doc, out);
    io::DummyBackend backend;
    io::StreamConfig config;
    config.sample_rate = 48000;
    config.buffer_size = 256;
    auto opened = backend.open(config, callbacks);
    ASSERT_TRUE(opened) << opened.error().message();
    std::unique_ptr<io::Stream> stream = std::move(*opened);
    doc.engine->send_transport(TransportCommand::Play);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits for 48000 frames, one second at this rate and well within the four-second tone. The
    // deadline keeps a stalled stream from hanging the test.
    while (out->written.load(std::memory_order_acquire) < 48000 && std::chrono::steady_clock::now() < limit) {
        doc.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The stream is closed before the samples are read, so the count and the buffer no longer
    // change under the loop below.
    stream.reset();
    const std::size_t played = out->written.load(std::memory_order_acquire);
    ASSERT_GE(played, 48000u) << "the dummy stream stopped playing";
    float peak = 0.0f;
    for (std::size_t i = 0; i < played; ++i)
        peak = std::max(peak, std::abs(out->left[i]));
    // The tone is at 0.5, so 0.1 leaves room for level changes on the way out while silence still
    // fails.
    EXPECT_GT(peak, 0.1f);
}

} // namespace
} // namespace orvella::ui
