/*
 * Builds small files in a temporary folder and a project that names them, then checks how they are
 * gathered into the project's own folder and packed into a gzipped tar. A plan maps each outside
 * path to a name in the folder; collecting carries it out on a document as one undo step, and
 * archiving streams the same layout from a background thread whose result arrives through `poll`.
 * The later tests call the archive writer directly, without a document, to see its errors and file
 * syncs. Those sync checks swap a process-wide hook, which has to be put back before a test
 * returns.
 */
#include "support/document_fixture.hpp"
#include "support/notice_texts.hpp"
#include "support/shell_command.hpp"

#include "orvella/ui/document/media_collection.hpp"

#include "orvella/core/sync_calls.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using test::quoted;
using test::Rig;

// Parent folders come first because an output stream does not create them. The temporary stream
// closes at the end of its statement, so the text can be read back at once.
void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a missing copy shows up as a failed
// comparison and not as an exception.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `project_file` is built from `dir`, so it has to stay declared after it. It is a path and
// nothing more: the fixture creates neither the `Song` folder nor the project file.
class MediaCollection : public ::testing::Test {
protected:
    testing::TempDir dir;
    Rig rig;
    fs::path project_file = dir / "Song" / "Song.kesto";

    // Enters a path in the project under a fresh id without touching the disk, so a test decides
    // separately whether the file exists.
    std::uint64_t add_source(Project& p, const fs::path& file) {
        const auto id = p.alloc_id();
        p.sources[id] = Source{ FilePath(file), 1, 48000, 10 };
        return id;
    }
};

// A taken name gets a count before its extension, as in `kick (2).wav`. A name with no extension
// gets it at the end, and `.hidden` counts as one of those: its leading dot starts no extension.
TEST_F(MediaCollection, PlanGivesEveryFileOneFreeNameInItsFolder) {
    write_text(dir / "one" / "kick.wav", "1");
    write_text(dir / "two" / "kick.wav", "2");
    write_text(dir / "x" / ".hidden", "h");
    write_text(dir / "x" / "name", "n");
    write_text(dir / "y" / "name", "m");
    write_text(dir / "Song" / "Audio Files" / "inside.wav", "i");
    write_text(dir / "ir" / "hall.wav", "r");
    // Already taken on disk.
    write_text(dir / "Song" / "Audio Files" / ".hidden", "old");

    Project p = Project::create("Song", 48000);
    const auto kick1 = add_source(p, dir / "one" / "kick.wav");
    const auto kick2 = add_source(p, dir / "two" / "kick.wav");
    const auto hidden = add_source(p, dir / "x" / ".hidden");
    const auto name1 = add_source(p, dir / "x" / "name");
    const auto name2 = add_source(p, dir / "y" / "name");
    // A relative path is resolved against the project file's folder; the sixth planned copy below
    // shows the full path it leads to.
    const auto inside = add_source(p, "Audio Files/inside.wav");
    // An empty path names no file. It has to stay empty in the plan and add no copy.
    const auto nameless = add_source(p, "");
    // The reference names the same file as `kick1`, so it must share that copy and not claim `kick
    // (3).wav`.
    p.reference = ReferenceTrack{ FilePath(dir / "one" / "kick.wav"), false };
    const auto track = p.add_track("Verb");
    const auto insert = *p.add_insert(ChainOwner::track(track), "reverb", {});
    // Files used by an insert go to `Models`, apart from the audio, so their names are counted in
    // another folder.
    p.track_mut(track)->inserts.front().files["impulse"] = FilePath(dir / "ir" / "hall.wav");

    const MediaPlan plan = plan_media_collection(p, project_file);
    struct Case {
        std::uint64_t id;
        const char* stored;
    };
    const Case cases[] = { { kick1, "Audio Files/kick.wav" }, { kick2, "Audio Files/kick (2).wav" },
                           { hidden, "Audio Files/.hidden (2)" }, { name1, "Audio Files/name" },
                           { name2, "Audio Files/name (2)" }, { inside, "Audio Files/inside.wav" },
                           { nameless, "" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(plan.project.sources.at(c.id).path, FilePath(c.stored));
    }
    EXPECT_EQ(plan.project.reference->path, FilePath("Audio Files/kick.wav")) << "one file, one copy";
    EXPECT_EQ(plan.project.insert(ChainOwner::track(track), insert)->files.at("impulse"),
              FilePath("Models/hall.wav"));
    // Six sources with a path plus the impulse make seven. The reference shares a copy and the
    // empty path has none.
    ASSERT_EQ(plan.copies.size(), 7u);
    EXPECT_EQ(plan.copies.front(), (MediaCopy{ dir / "one" / "kick.wav", "Audio Files/kick.wav" }));
    // Copies follow the order in which the sources were added. A file already in the folder is
    // still listed, with its source and destination being the same file.
    EXPECT_EQ(plan.copies[5], (MediaCopy{ dir / "Song" / "Audio Files" / "inside.wav", "Audio Files/inside.wav" }));
    // The new paths are in `plan.project`; the project passed in must keep its own, so a plan can
    // be dropped without harm.
    EXPECT_EQ(p.sources.at(kick1).path, FilePath(dir / "one" / "kick.wav")) << "planning changes nothing";
}

// Both the disk and the names given earlier in the same plan count as taken: the old `kick.wav`
// pushes the first source to 2, and that pushes the second to 3.
TEST_F(MediaCollection, ExistingNamesOnDiskPushTheCountOn) {
    write_text(dir / "one" / "kick.wav", "1");
    write_text(dir / "two" / "kick.wav", "2");
    write_text(dir / "Song" / "Audio Files" / "kick.wav", "old");
    Project p = Project::create("Song", 48000);
    const auto first = add_source(p, dir / "one" / "kick.wav");
    const auto second = add_source(p, dir / "two" / "kick.wav");
    const MediaPlan plan = plan_media_collection(p, project_file);
    EXPECT_EQ(plan.project.sources.at(first).path, FilePath("Audio Files/kick (2).wav"));
    EXPECT_EQ(plan.project.sources.at(second).path, FilePath("Audio Files/kick (3).wav"));
}

TEST_F(MediaCollection, CollectCopiesOutsideFilesOnceAsOneStep) {
    write_text(dir / "one" / "kick.wav", "1");
    write_text(dir / "two" / "kick.wav", "2");
    write_text(dir / "samples" / "set" / "a.wav", "a");
    write_text(dir / "samples" / "set" / "deep" / "b.wav", "b");
    Project p = Project::create("Song", 48000);
    add_source(p, dir / "one" / "kick.wav");
    add_source(p, dir / "two" / "kick.wav");
    // Same file as the second source, so after collecting it must point at `kick (2).wav`.
    p.reference = ReferenceTrack{ FilePath(dir / "two" / "kick.wav"), true };
    p.master.inserts.push_back(Insert{});
    p.master.inserts.back().id = p.alloc_id();
    p.master.inserts.back().effect = "sampler";
    // This entry is a folder, not a file, and is copied with everything below it.
    p.master.inserts.back().files["kit"] = FilePath(dir / "samples" / "set");
    Document doc = Document::create(p, project_file, AppFolders{}, false, rig.env());

    run_collect_media(doc);
    // The folder counts as one: two kicks and one kit make 3, although four files are written.
    EXPECT_EQ(notice_texts(doc.notices), std::vector<std::string>{ "3 file(s) copied into the project folder" });
    EXPECT_EQ(read_text(dir / "Song" / "Audio Files" / "kick.wav"), "1");
    EXPECT_EQ(read_text(dir / "Song" / "Audio Files" / "kick (2).wav"), "2");
    EXPECT_EQ(read_text(dir / "Song" / "Models" / "set" / "deep" / "b.wav"), "b");
    // Asserted, because `back()` on an empty undo stack is undefined.
    ASSERT_EQ(doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Collect media");
    EXPECT_EQ(doc.project().reference->path, FilePath("Audio Files/kick (2).wav"));

    // Everything inside now: nothing copied, no step.
    doc.notices.clear();
    // The paths rewritten by the first run now lie inside the folder, so this run also shows that
    // they resolve there.
    run_collect_media(doc);
    EXPECT_EQ(notice_texts(doc.notices),
              std::vector<std::string>{ "Everything the project uses is already in its folder" });
    EXPECT_EQ(doc.history.undo_stack.size(), 1u);
}

// Two ways to fail: no project folder to copy into, and a folder that cannot be made.
// `collect_media` hands the error back, while `run_collect_media` turns it into a notice.
TEST_F(MediaCollection, CollectFailuresLeaveTheProjectAsItWas) {
    write_text(dir / "one" / "kick.wav", "1");
    Project p = Project::create("Song", 48000);
    add_source(p, dir / "one" / "kick.wav");

    Document untitled = Document::create(p, std::nullopt, AppFolders{}, false, rig.env());
    auto refused = untitled.collect_media();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "save the project first");

    // A file where the media folder goes: fails even for root.
    write_text(dir / "Song" / "Audio Files", "in the way");
    Document doc = Document::create(p, project_file, AppFolders{}, false, rig.env());
    run_collect_media(doc);
    ASSERT_EQ(doc.notices.size(), 1u);
    // The text after the path is the system's own reason and differs between platforms, so just
    // the start is compared.
    EXPECT_TRUE(doc.notices[0].text.starts_with("Cannot collect the media: " + (dir / "one" / "kick.wav").string() + ": "))
        << doc.notices[0].text;
    // Compares the whole project: a path rewritten before its copy succeeded would show up here.
    EXPECT_EQ(doc.project(), p);
    EXPECT_TRUE(doc.history.undo_stack.empty());
}

// Swaps the last extension and treats `.tar.gz` as a single one. Replacing just `.gz` would turn
// `backup.tar.gz` into `backup.tar.tar.gz`. Earlier dots belong to the name, so `my.song.zip`
// keeps `my.song`.
TEST(ArchiveDestination, AlwaysEndsInTarGz) {
    struct Case {
        const char* chosen;
        const char* expect;
    };
    const Case cases[] = { { "/b/backup.zip", "/b/backup.tar.gz" }, { "/b/backup", "/b/backup.tar.gz" },
                           { "/b/backup.tar.gz", "/b/backup.tar.gz" }, { "/b/backup.tar", "/b/backup.tar.gz" },
                           { "/b/my.song.zip", "/b/my.song.tar.gz" } };
    for (const auto& c : cases)
        EXPECT_EQ(archive_destination(c.chosen), fs::path(c.expect)) << c.chosen;
}

TEST_F(MediaCollection, ArchiveHoldsTheProjectThenItsMediaUnderOneFolder) {
    // 70,000 bytes are 136 tar blocks of 512 and 368 bytes more, so the last block needs padding
    // that must not come back when the file is unpacked.
    write_text(dir / "one" / "kick.wav", std::string(70000, 'k'));
    write_text(dir / "Song" / "Audio Files" / "vox.wav", "vox");
    write_text(dir / "ir" / "hall.wav", "hall");
    Project p = Project::create("Song", 48000);
    add_source(p, dir / "one" / "kick.wav");
    add_source(p, "Audio Files/vox.wav");
    const auto track = p.add_track("Verb");
    p.add_insert(ChainOwner::track(track), "reverb", {});
    p.track_mut(track)->inserts.front().files["impulse"] = FilePath(dir / "ir" / "hall.wav");
    Document doc = Document::create(p, project_file, AppFolders{}, false, rig.env());

    const fs::path archive = dir / "out" / "backup.tar.gz";
    fs::create_directories(archive.parent_path());
    // The `.zip` choice is written as `backup.tar.gz`, the path the checks below use.
    start_archive(doc, dir / "out" / "backup.zip");
    ASSERT_TRUE(doc.archive_thread.has_value()) << (doc.notices.empty() ? "" : doc.notices[0].text);
    // No `poll` comes between the two starts, so the document has not yet taken in the first one's
    // result and refuses the second.
    start_archive(doc, archive);
    EXPECT_EQ(notice_texts(doc.notices),
              std::vector<std::string>{ "Cannot archive the project: an archive is already being written" });
    doc.notices.clear();

    // The deadline keeps a stuck writer from hanging the run. `poll` clears `archive_thread` and
    // posts the notice, so after a timeout the check below fails for want of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (doc.archive_thread && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        doc.poll();
    }
    EXPECT_EQ(notice_texts(doc.notices), std::vector<std::string>{ "Project archived to " + archive.string() });
    EXPECT_EQ(archive.filename(), "backup.tar.gz");

    const auto [listed, names] = test::run_command("tar -tzf " + quoted(archive));
    ASSERT_EQ(listed, 0);
    // The exact text fixes the order too: project file first, then the planned copies, with no
    // entries for folders.
    EXPECT_EQ(names, "Song/Song.kesto\nSong/Audio Files/kick.wav\nSong/Audio Files/vox.wav\nSong/Models/hall.wav\n");
    EXPECT_EQ(test::run_command("gzip -t " + quoted(archive)).first, 0);

    // GNU headers: "ustar " then " \0" at offset 257.
    const auto [unpacked, header] = test::run_command("gzip -dc " + quoted(archive) + " | head -c 512");
    ASSERT_EQ(unpacked, 0);
    // Asserted, since `substr(257, 8)` throws on a shorter string.
    ASSERT_EQ(header.size(), 512u);
    // The length 8 is needed: without it the string would end before the zero byte.
    EXPECT_EQ(header.substr(257, 8), std::string("ustar  \0", 8));

    // The archived project refers to its media inside its own folder.
    fs::create_directories(dir / "x");
    ASSERT_EQ(test::run_command("tar -xzf " + quoted(archive) + " -C " + quoted(dir / "x")).first, 0);
    const std::string text = read_text(dir / "x" / "Song" / "Song.kesto");
    EXPECT_NE(text.find("Audio Files/kick.wav"), std::string::npos);
    EXPECT_NE(text.find("Models/hall.wav"), std::string::npos);
    EXPECT_EQ(read_text(dir / "x" / "Song" / "Audio Files" / "kick.wav"), std::string(70000, 'k'));
}

// A source gone is left out of the archive and named (the table of sources
// that are no audio file); any other file the project uses must be there.
TEST_F(MediaCollection, ArchiveRefusesToStartWithoutEverything) {
    Project p = Project::create("Song", 48000);
    // A reference and not a source, because a missing source does not stop an archive.
    p.reference = ReferenceTrack{ FilePath(dir / "gone" / "kick.wav"), false };
    Document untitled = Document::create(p, std::nullopt, AppFolders{}, false, rig.env());
    auto refused = untitled.archive(dir / "a.tar.gz");
    ASSERT_FALSE(refused);
    // The reference is missing here as well, so the unsaved project is reported ahead of the
    // missing file.
    EXPECT_EQ(refused.error().message, "save the project first");

    Document doc = Document::create(p, project_file, AppFolders{}, false, rig.env());
    auto missing = doc.archive(dir / "a.tar.gz");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "missing file: " + (dir / "gone" / "kick.wav").string());
    // The refusal comes before any work starts: no thread and no file are left behind.
    EXPECT_FALSE(doc.archive_thread.has_value());
    EXPECT_FALSE(fs::exists(dir / "a.tar.gz"));
}

TEST_F(MediaCollection, ArchiveWriterReportsASourceThatVanished) {
    // Calling the writer directly skips the check made at the start, as when a file disappears
    // after that check has passed.
    ArchiveJob job{ dir / "a.tar.gz", "Song", "{}", { MediaCopy{ dir / "gone.wav", "Audio Files/gone.wav" } } };
    auto result = archive_writer_main(job);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().message.starts_with((dir / "gone.wav").string() + ": ")) << result.error().message;
    EXPECT_TRUE(fs::exists(dir / "a.tar.gz")) << "a partial archive stays";
}

// The file syncs of one archive, seen through the file layer's seam: which
// file each one synced and how long that file was then.
struct SeenSync {
    fs::path file;
    std::uintmax_t size;
};
// The hook is a plain function pointer and cannot capture, so its log and its failure switch are
// globals. `g_syncs` must point at a live vector while the hook is installed.
std::vector<SeenSync>* g_syncs = nullptr;
bool g_fail_syncs = false;

// Notes the file's path and length before it syncs or fails, so a failed call is counted as well.
int watched_fsync(int fd) {
    struct stat info {};
    ::fstat(fd, &info);
    std::error_code ec;
    // On Linux this link leads from a descriptor to its open file. With the error code a failed
    // lookup gives an empty path and does not throw.
    g_syncs->push_back({ fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec),
                         static_cast<std::uintmax_t>(info.st_size) });
    if (g_fail_syncs) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

// The archive is written in place: its whole file reaches the disk before
// the writer reports it done, and a failed sync is a failed archive.
TEST_F(MediaCollection, ArchiveIsSyncedWholeBeforeItIsReported) {
    write_text(dir / "kick.wav", std::string(70000, 'k'));
    for (const bool failing : { false, true }) {
        SCOPED_TRACE(failing ? "the sync fails" : "the sync succeeds");
        // The link read in the hook shows the resolved path, so a temporary folder behind a
        // symlink would not match. Just the folder is resolved, because `canonical` needs a path
        // that exists.
        const fs::path archive = fs::canonical(dir.path()) / "a.tar.gz";
        std::vector<SeenSync> syncs;
        g_syncs = &syncs;
        g_fail_syncs = failing;
        // Only the sync is replaced; renames still go to the system.
        const auto old = project_file::exchange_sync_calls({ watched_fsync, ::rename });
        auto result = archive_writer_main(
            ArchiveJob{ archive, "Song", "{}", { MediaCopy{ dir / "kick.wav", "Audio Files/kick.wav" } } });
        // Restored ahead of the assertions: a failed `ASSERT` returns at once and would leave the
        // hook pointing at a dead vector.
        project_file::exchange_sync_calls(old);
        g_syncs = nullptr;
        ASSERT_EQ(syncs.size(), 1u);
        EXPECT_EQ(syncs[0].file, archive);
        // A sync made before the last write would have seen a shorter file.
        EXPECT_EQ(syncs[0].size, fs::file_size(archive)) << "synced once all of it was written";
        if (failing) {
            ASSERT_FALSE(result);
            // The reason has to be the sync's own `EIO`, so clean-up after the failure must not
            // replace it.
            EXPECT_EQ(result.error().message, archive.string() + ": " + std::strerror(EIO));
        } else {
            ASSERT_TRUE(result) << result.error().message;
            EXPECT_EQ(*result, archive);
        }
    }
}

} // namespace
} // namespace orvella::ui
