/*
 * Checks a Document over its whole life: naming and autosaving untitled work, saving, opening with
 * recovered takes, selection, and the periodic poll. The rig replaces the clock, the engine and
 * the media loads, so a test sets a state, moves time or finishes loads, and calls poll to make
 * the document react. One poll does its steps in a fixed order, and some results need a second
 * poll because a load is taken in after the step that uses it. Project edits go through the
 * history, whose change counter tells the engine and the saves that something moved. The last test
 * covers the text for plug-in values held within their range.
 */
#include "support/document_fixture.hpp"
#include "support/notice_texts.hpp"
#include "support/shell_command.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/project_file/autosave.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/engine/insert_chain.hpp"

#include "orvella/media/wav_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using test::Rig;

// ---- creation and the untitled temporary file ---------------------------------

TEST(DocumentLifecycle, UntitledTemporaryFileIsNamedByClockAndProcessAndNeverShared) {
    testing::TempDir dir;
    Rig rig;
    const AppFolders folders{ dir / "recovery", dir / "peaks", std::nullopt };

    Document first = Document::untitled(folders, rig.env());
    EXPECT_EQ(first.untitled_path(), dir / "recovery" / "untitled-1700000000-4242.kesto");
    EXPECT_FALSE(fs::exists(*first.untitled_path())) << "the first autosave creates it";

    // A second document in the same second, and a name already left on disk by
    // an earlier run, each move on to the next second.
    fs::create_directories(dir / "recovery");
    std::ofstream(dir / "recovery" / "untitled-1700000001-4242.kesto") << "{}";
    // The clock is not advanced in this test, so each document starts its search at 1700000000.
    // Here that name is held by first and 1700000001 lies on disk, which leaves 1700000002.
    Document second = Document::untitled(folders, rig.env());
    EXPECT_EQ(second.untitled_path(), dir / "recovery" / "untitled-1700000002-4242.kesto");

    // A closed tab gives its name back to the run.
    {
        Document third = Document::untitled(folders, rig.env());
        EXPECT_EQ(third.untitled_path(), dir / "recovery" / "untitled-1700000003-4242.kesto");
    }
    // first and second are still alive and hold their names, so the lowest free second is the one
    // third gave back when its block ended.
    Document fourth = Document::untitled(folders, rig.env());
    EXPECT_EQ(fourth.untitled_path(), dir / "recovery" / "untitled-1700000003-4242.kesto");

    Document without = Document::untitled(AppFolders{}, rig.env());
    EXPECT_EQ(without.untitled_path(), std::nullopt);
    // Never autosaved without a place to put it.
    without.history.edit("Add", std::nullopt, [](Project& p) { p.add_track("A"); });
    // Sixty seconds is twice the autosave interval and the project has an edit, so an autosave
    // would be due. The document has no path and no recovery folder, so it must skip it without a
    // failure notice.
    rig.advance(std::chrono::seconds(60));
    without.poll();
    EXPECT_TRUE(without.notices.empty());
}

TEST(DocumentLifecycle, ModifiedFlagAndPeaksFolderFollowHowTheDocumentWasMade) {
    Rig rig;
    // A way of making a document and what must follow. With a path, the peaks folder lies beside
    // the project file; without one, it is the application's shared folder. A bare file name has
    // an empty parent path, which has to become "./Peaks" and not "/Peaks".
    struct Case {
        std::optional<fs::path> path;
        bool keep_modified;
        bool unsaved;
        std::optional<fs::path> peaks;
    };
    const Case cases[] = {
        { std::nullopt, false, false, fs::path("/cache/peaks") },
        { std::nullopt, true, true, fs::path("/cache/peaks") },
        { fs::path("/music/song/song.kesto"), false, false, fs::path("/music/song/Peaks") },
        { fs::path("song.kesto"), true, true, fs::path("./Peaks") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.value_or("untitled").string());
        Document doc = Document::create(Project::create("P", 48000), c.path,
                                        AppFolders{ std::nullopt, fs::path("/cache/peaks"), std::nullopt },
                                        c.keep_modified, rig.env());
        EXPECT_EQ(doc.unsaved(), c.unsaved);
        EXPECT_EQ(doc.media_pool->peaks_folder(), c.peaks);
    }
}

// ---- saving ---------------------------------------------------------------------

TEST(DocumentLifecycle, SavingAnUntitledProjectAsksForAFileFirst) {
    Rig rig;
    Document doc = Document::untitled(AppFolders{}, rig.env());
    // save does not choose a place by itself: without a path it returns an error that the caller
    // can answer by asking for a file and calling save_as.
    auto saved = doc.save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, "project has no file yet");
}

TEST(DocumentLifecycle, SaveAsCopiesOutsideMediaTakesTheStemAndDropsTheTemporaryFile) {
    testing::TempDir dir;
    Rig rig;
    // The tone lies outside the folder the project is later saved in, which is what makes save_as
    // copy it.
    const fs::path outside = test::write_tone(dir / "elsewhere" / "loop.wav", 1, 48000, 480);
    Document doc = Document::untitled(AppFolders{ dir / "recovery", std::nullopt, std::nullopt }, rig.env());
    doc.history.edit("Add", std::nullopt, [&](Project& p) {
        p.sources[p.alloc_id()] = Source{ FilePath(outside), 1, 48000, 480 };
    });

    // The first autosave writes the temporary file 30 s after creation.
    rig.advance(std::chrono::seconds(30));
    doc.poll();
    // The path is copied out now because save_as clears untitled_path, and the test still has to
    // check that this file is gone.
    const fs::path temporary = *doc.untitled_path();
    ASSERT_TRUE(fs::exists(temporary));

    const fs::path target = dir / "Songs" / "Night Drive.kesto";
    // The one call does several things checked below: it copies the outside audio, rewrites its
    // source to a path relative to the new folder, renames the project after the file's stem,
    // moves the peaks folder and removes the temporary file.
    ASSERT_TRUE(doc.save_as(target));
    EXPECT_EQ(doc.project().name, "Night Drive");
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(doc.untitled_path(), std::nullopt);
    EXPECT_EQ(doc.path, target);
    EXPECT_FALSE(doc.unsaved());
    EXPECT_TRUE(fs::exists(dir / "Songs" / "Audio Files" / "loop.wav"));
    EXPECT_EQ(doc.project().sources.begin()->second.path, FilePath("Audio Files/loop.wav"));
    EXPECT_EQ(doc.media_pool->peaks_folder(), dir / "Songs" / "Peaks");
    EXPECT_FALSE(doc.engine_synced.has_value()) << "the engine must pick up the new paths";

    // Saving again keeps the file in step and removes a stale autosave.
    ASSERT_TRUE(write_file_atomically(autosave_path(target), "old"));
    doc.history.edit("Rename", std::nullopt, [](Project& p) { p.add_track("B"); });
    ASSERT_TRUE(doc.save());
    EXPECT_FALSE(doc.unsaved());
    EXPECT_FALSE(fs::exists(autosave_path(target)));
}

TEST(DocumentLifecycle, SaveAsWithAnUncopyableSourceChangesNothing) {
    testing::TempDir dir;
    Rig rig;
    const fs::path outside = test::write_tone(dir / "elsewhere" / "loop.wav", 1, 48000, 480);
    Document doc = Document::untitled(AppFolders{}, rig.env());
    doc.history.edit("Add", std::nullopt, [&](Project& p) {
        p.sources[p.alloc_id()] = Source{ FilePath(outside), 1, 48000, 480 };
    });
    // A copy of the whole project, compared by value after the failed save. A name or a source
    // path already changed when the copy failed would show up here.
    const Project before = doc.project();
    // A file where the media folder goes: the copy fails even for root.
    fs::create_directories(dir / "Songs");
    std::ofstream(dir / "Songs" / "Audio Files") << "x";
    EXPECT_FALSE(doc.save_as(dir / "Songs" / "song.kesto"));
    EXPECT_EQ(doc.project(), before);
    // With the path still unset, the document remains untitled, and a later plain save does not
    // write to the place that failed.
    EXPECT_EQ(doc.path, std::nullopt);
}

// Names are sorted because directory_iterator gives entries in no specified order. The iterator
// throws if the folder does not exist, so a caller expecting a folder fails loudly.
std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A project made elsewhere may name anything as media: a text file outside
// its folder, a device, a folder, a pipe, or a file gone by the time of the
// save. It opens, takes an edit and saves in place, collects its media,
// is archived and saved under a new name; only audio that loaded is copied
// into a folder or the archive, and each source left where it is keeps
// naming its file and is named by every one of them.
TEST(DocumentLifecycle, MediaThatIsNoAudioFileIsLeftWhereItIsAndNamedByEverySave) {
    testing::TempDir dir;
    const fs::path elsewhere = dir / "elsewhere";
    const fs::path good = test::write_tone(elsewhere / "good.wav", 1, 48000, 480);
    std::ofstream(elsewhere / "hostname") << "a machine's name\n";
    // The folder and the pipe have names ending in .wav, so a check of the extension alone would
    // take them for audio.
    fs::create_directory(elsewhere / "folder.wav");
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // here does. Code that opened it as media would hang instead of failing.
    ASSERT_EQ(::mkfifo((elsewhere / "pipe.wav").c_str(), 0600), 0);
    const std::string not_regular(k_not_a_regular_file);

    /** What becomes of a file that loaded as audio, once it has. */
    enum class Afterwards { Stays, Vanishes, BecomesAPipe };
    // stored goes into the project file exactly as written, why is the start of the reason the
    // save must give, and afterwards says whether the file is audio first and replaced once it has
    // loaded.
    struct Case {
        const char* name;
        std::string stored;
        std::string why;
        Afterwards afterwards = Afterwards::Stays;
    };
    const Case cases[] = {
        { "text", "../../elsewhere/hostname", "unsupported file: " },
        { "device", "/dev/zero", not_regular },
        { "folder", (elsewhere / "folder.wav").string(), not_regular },
        { "pipe", (elsewhere / "pipe.wav").string(), not_regular },
        { "gone", (elsewhere / "gone.wav").string(), "No such file or directory (os error 2)", Afterwards::Vanishes },
        // The pool refuses a pipe at load: one put in a loaded file's place
        // is seen only by the save's own look at what is there.
        { "a pipe in place of audio that loaded", (elsewhere / "swapped.wav").string(), not_regular,
          Afterwards::BecomesAPipe },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Files that vanish or become a pipe start as real audio, so that the pool accepts them.
        // Their stored paths are absolute, so they can be used directly as file names here.
        if (c.afterwards != Afterwards::Stays)
            test::write_tone(c.stored, 1, 48000, 480);
        const fs::path project_file = dir / "projects" / c.name / "song.kesto";
        Project p = Project::create("song", 48000);
        const auto track = p.add_track("A");
        const auto good_source = p.alloc_id();
        const auto bad_source = p.alloc_id();
        p.sources[good_source] = Source{ FilePath(good), 1, 48000, 480 };
        p.sources[bad_source] = Source{ FilePath(c.stored), 1, 48000, 480 };
        ASSERT_TRUE(p.add_audio_clip(track, good_source, 0));
        ASSERT_TRUE(p.add_audio_clip(track, bad_source, 48000));
        ASSERT_TRUE(save_project_file(p, project_file));
        // weakly_canonical also accepts a path that does not exist, which the "gone" case needs,
        // and it removes the ".." steps so that differently written paths to one file compare
        // equal.
        const fs::path bad_file = fs::weakly_canonical(resolve_media_path(project_file, c.stored));

        auto opened = Document::open(project_file, AppFolders{}, rig.env());
        ASSERT_TRUE(opened) << opened.error().display();
        Document doc = std::move(*opened);
        // The loads have to finish before the file is removed or swapped below. Otherwise the pool
        // would see the later state and the case would test a failed load instead.
        rig.load_media(doc);
        if (c.afterwards != Afterwards::Stays)
            fs::remove(c.stored);
        if (c.afterwards == Afterwards::BecomesAPipe) {
            // The old file was removed just above because mkfifo fails when the name is already
            // taken.
            ASSERT_EQ(::mkfifo(c.stored.c_str(), 0600), 0);
        }
        doc.history.edit("Add", std::nullopt, [](Project& project) { project.add_track("B"); });

        // Shared by save and save_as. An ASSERT inside a lambda leaves the lambda and not the
        // test, which is why the caller looks at HasFatalFailure afterwards.
        const auto left_out_is_the_bad_one = [&](const SaveReport& report) {
            ASSERT_EQ(report.media_left_out.size(), 1u);
            const MediaLeftOut& left = report.media_left_out[0];
            EXPECT_EQ(left.source, bad_source);
            EXPECT_EQ(fs::weakly_canonical(left.file), bad_file);
            EXPECT_TRUE(left.why.starts_with(c.why)) << left.why;
        };
        auto saved = doc.save();
        ASSERT_TRUE(saved) << saved.error().message;
        left_out_is_the_bad_one(*saved);
        // A pipe taken for media would hold the copies and the archive below.
        if (HasFatalFailure())
            return;
        auto read = read_project_file(project_file);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->sources.at(bad_source).path, FilePath(c.stored)) << "kept as written";
        EXPECT_EQ(read->tracks.size(), 2u);
        // A plain save in place copies nothing, not even the good audio outside the folder. That
        // is left to collecting media.
        EXPECT_FALSE(fs::exists(project_file.parent_path() / "Audio Files"));
        // The expected sentence is built from the save's own report. Collecting and archiving must
        // then give word for word the same text for the same file.
        const std::string told = media_left_out_notice(saved->media_left_out[0], true);

        // Collect media brings the audio into the folder and names the rest,
        // which keeps its path as written.
        doc.notices.clear();
        run_collect_media(doc);
        EXPECT_EQ(notice_texts(doc.notices),
                  (std::vector<std::string>{ "1 file(s) copied into the project folder", told }));
        EXPECT_EQ(files_in(project_file.parent_path() / "Audio Files"), std::vector<std::string>{ "good.wav" });
        EXPECT_EQ(doc.project().sources.at(good_source).path, FilePath("Audio Files/good.wav"));
        EXPECT_EQ(doc.project().sources.at(bad_source).path, FilePath(c.stored));
        doc.notices.clear();
        // The second run has nothing left to copy, so the line about copied files disappears, but
        // the file left outside still has to be named.
        run_collect_media(doc);
        EXPECT_EQ(notice_texts(doc.notices), std::vector<std::string>{ told }) << "not everything is in its folder";

        // So does the archive: the rest is not in it, and the archived project
        // names it by a path that holds wherever the archive is unpacked.
        doc.notices.clear();
        const fs::path archive = dir / "archives" / (std::string(c.name) + ".tar.gz");
        fs::create_directories(archive.parent_path());
        start_archive(doc, archive);
        // The notice about the file left out is there as soon as the archive is started, before
        // the thread has delivered a result.
        EXPECT_EQ(notice_texts(doc.notices), std::vector<std::string>{ told });
        // Waits up to 60000 rounds of at least 1 ms, so about a minute or more, for the archive
        // thread. poll is what notices the end and clears archive_thread. If time runs out, the
        // comparison of notices below fails.
        for (int frame = 0; frame < 60000 && doc.archive_thread; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            doc.poll();
        }
        EXPECT_EQ(notice_texts(doc.notices),
                  (std::vector<std::string>{ told, "Project archived to " + archive.string() }));
        const auto [listed, names] = test::run_command("tar -tzf " + test::quoted(archive));
        ASSERT_EQ(listed, 0);
        // The project file comes first, followed by the one piece of audio that loaded. An exact
        // comparison also proves that the bad source did not slip in under another name.
        EXPECT_EQ(names, "song/song.kesto\nsong/Audio Files/good.wav\n");
        const fs::path unpacked = dir / "unpacked" / c.name;
        fs::create_directories(unpacked);
        ASSERT_EQ(test::run_command("tar -xzf " + test::quoted(archive) + " -C " + test::quoted(unpacked)).first, 0);
        auto archived = read_project_file(unpacked / "song" / "song.kesto");
        ASSERT_TRUE(archived) << archived.error().display();
        EXPECT_EQ(archived->sources.at(good_source).path, FilePath("Audio Files/good.wav"));
        // A relative path would depend on where the archive is unpacked, so the archived project
        // has to name the outside file absolutely, even where the open project stores it
        // relatively.
        const fs::path archived_bad = archived->sources.at(bad_source).path.fs();
        EXPECT_TRUE(archived_bad.is_absolute()) << archived_bad;
        EXPECT_EQ(fs::weakly_canonical(archived_bad), bad_file);

        // The new folder receives the good audio as its own copy. The bad source is compared by
        // the file it resolves to and not by its text, since the stored form may differ after the
        // move.
        const fs::path copy = dir / "copies" / c.name / "song.kesto";
        auto saved_as = doc.save_as(copy);
        ASSERT_TRUE(saved_as) << saved_as.error().message;
        left_out_is_the_bad_one(*saved_as);
        EXPECT_EQ(files_in(copy.parent_path() / "Audio Files"), std::vector<std::string>{ "good.wav" });
        EXPECT_EQ(doc.project().sources.at(good_source).path, FilePath("Audio Files/good.wav"));
        EXPECT_EQ(fs::weakly_canonical(resolve_media_path(copy, doc.project().sources.at(bad_source).path.fs())),
                  bad_file)
            << "still names its file from the new folder";
        EXPECT_EQ(doc.path, copy);
        EXPECT_FALSE(doc.unsaved());

        // The assistant, which sees no notice, is told in the save's answer,
        // once the window has looked at the media under their new names.
        rig.load_media(doc);
        ToolContext context{ doc, false, {} };
        context.wait.poll = [](Document&) {};
        auto answer = dispatch_tool(context, "save_project", json::object());
        ASSERT_TRUE(answer) << answer.error();
        ASSERT_TRUE((*answer)["not_copied"].is_array()) << answer->dump();
        ASSERT_EQ((*answer)["not_copied"].size(), 1u);
        const std::string note = (*answer)["not_copied"][0].get<std::string>();
        // The tool's answer carries the same reason as the save report, so the case's expected
        // start of the reason is looked for after the fixed words.
        EXPECT_TRUE(note.find(" is left where it is, not copied into the project: " + c.why) != std::string::npos)
            << note;
    }
}

// A save under a new folder copied the sources it played and left every
// other stored path relative to the old folder: the reference track, a
// sampler's file, and a source an undo brings back named nothing.
TEST(DocumentLifecycle, AfterSaveAsEveryPathAndEveryUndoStepStillNamesItsFile) {
    testing::TempDir dir;
    Rig rig;
    const fs::path old = dir / "old" / "song.kesto";
    test::write_tone(dir / "old" / "Audio Files" / "kept.wav", 1, 48000, 480);
    test::write_tone(dir / "old" / "Audio Files" / "dropped.wav", 1, 48000, 480);
    test::write_tone(dir / "old" / "Audio Files" / "ref.wav", 1, 48000, 480);
    test::write_tone(dir / "old" / "Models" / "kick.wav", 1, 48000, 480);
    Project p = Project::create("song", 48000);
    const auto kept = p.alloc_id();
    const auto dropped = p.alloc_id();
    p.sources[kept] = Source{ FilePath("Audio Files/kept.wav"), 1, 48000, 480 };
    p.sources[dropped] = Source{ FilePath("Audio Files/dropped.wav"), 1, 48000, 480 };
    // The reference track and the insert's file below are paths stored outside the list of
    // sources, so a save that adjusted sources alone would leave them pointing into the new
    // folder.
    p.reference = ReferenceTrack{ .path = FilePath("Audio Files/ref.wav") };
    const auto track = p.add_track("Kit");
    const auto trigger = p.add_insert(ChainOwner::track(track), "trigger", {});
    ASSERT_TRUE(trigger);
    p.set_insert_file(ChainOwner::track(track), *trigger, "kick_file", FilePath("Models/kick.wav"));
    Document doc = Document::create(p, old, AppFolders{}, false, rig.env());
    // After this edit the dropped source lives on only in the undo history, so save_as has to
    // adjust the stored steps as well as the current project.
    doc.history.edit("Drop", std::nullopt, [&](Project& project) { project.sources.erase(dropped); });

    ASSERT_TRUE(doc.save_as(dir / "new" / "song.kesto"));
    // Resolves a stored path against the document's current file. After save_as that is the new
    // folder, so a path still relative to the old one would come out wrong.
    const auto named = [&](const FilePath& stored) { return resolve_media_path(*doc.path, stored.fs()); };
    EXPECT_EQ(doc.project().sources.at(kept).path, FilePath("Audio Files/kept.wav"));
    EXPECT_TRUE(fs::exists(named(doc.project().sources.at(kept).path)));
    // The reference is not copied but still has to resolve to the old folder's file. The same
    // holds for the insert's file below.
    EXPECT_EQ(named(doc.project().reference->path), dir / "old" / "Audio Files" / "ref.wav");
    const Insert* slot = doc.project().insert(ChainOwner::track(track), *trigger);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(named(slot->files.at("kick_file")), dir / "old" / "Models" / "kick.wav");

    // Brings back the source that was not in the project when it was saved. Its path has to lead
    // to the old folder, since no copy of it was made.
    ASSERT_TRUE(doc.history.undo());
    ASSERT_TRUE(doc.project().sources.contains(dropped));
    EXPECT_EQ(named(doc.project().sources.at(dropped).path),
              dir / "old" / "Audio Files" / "dropped.wav");
    // The source copied is the copy in the undo step too.
    EXPECT_EQ(doc.project().sources.at(kept).path, FilePath("Audio Files/kept.wav"));
}

TEST(DocumentLifecycle, PluginStatesReachTheProjectBeforeASave) {
    testing::TempDir dir;
    Rig rig;
    Project project = Project::create("P", 48000);
    const auto track = project.add_track("Synth");
    const auto insert = project.add_insert(ChainOwner::track(track), "synth", {});
    ASSERT_TRUE(insert);
    Document doc = Document::create(project, dir / "p.kesto", AppFolders{}, false, rig.env());

    // Nothing loaded: the counter stays where it is.
    const auto count = doc.history.change_count;
    ASSERT_TRUE(doc.save());
    EXPECT_EQ(doc.history.change_count, count);

    // The first state belongs to the insert in the project. The second names a track that does not
    // exist and has to be passed over without spoiling the save.
    rig.engine->states = { { ChainOwner::track(track), *insert, { 'a', 'b', 'c' } },
                           { ChainOwner::track(999), 1, { 'x' } } };
    ASSERT_TRUE(doc.save());
    // The state is kept as Base64 text: the three bytes a, b, c become the four characters YWJj.
    // The document is not unsaved afterwards, so taking the state in did not mark it as modified
    // after the write.
    EXPECT_EQ(doc.project().insert(ChainOwner::track(track), *insert)->state, "YWJj");
    EXPECT_FALSE(doc.unsaved());
}

// ---- opening and recovered takes ------------------------------------------------

TEST(DocumentLifecycle, OpenPutsBackTheTakesOfTracksThatStillExist) {
    testing::TempDir dir;
    Rig rig;
    Project project = Project::create("Song", 48000);
    const auto vocals = project.add_track("Vocals");
    const fs::path file = dir / "Song" / "Song.kesto";
    ASSERT_TRUE(save_project_file(project, file));

    const fs::path take = dir / "Song" / "Audio Files" / "Vocals take 1.wav";
    // The values after the track are start, frames, channels and rate. The first take fits a track
    // in the project, while track 77 does not exist, so its take is not put back and not counted
    // in the notice.
    rig.takes = { RecordedTake{ take, vocals, 44100, 441001, 1, 44100 },
                  RecordedTake{ dir / "Song" / "Audio Files" / "Gone.wav", 77, 0, 100, 1, 44100 } };
    auto opened = Document::open(file, AppFolders{}, rig.env());
    ASSERT_TRUE(opened) << opened.error().display();
    Document& doc = *opened;

    // The recovery is an ordinary undo step, and the document counts as unsaved, because the file
    // on disk does not hold the clip yet.
    ASSERT_EQ(doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Recover takes");
    EXPECT_TRUE(doc.unsaved());
    ASSERT_EQ(notice_texts(doc.notices), std::vector<std::string>{
                               "1 take(s) of a recording cut short were put back on their tracks." });
    const Track* track = doc.project().track(vocals);
    ASSERT_EQ(track->clips.size(), 1u);
    const Clip& clip = track->clips.front();
    EXPECT_EQ(clip.name, "Vocals take 1");
    // The take starts at 44100 in its own rate, which is 44100 × 48000 / 44100 = 48000 project
    // frames. The source keeps the take's own rate and frame count.
    EXPECT_EQ(clip.start, 48000u);
    // 441001 × 48000 / 44100 = 480001.08..., truncated.
    EXPECT_EQ(clip.length, 480001u);
    const Source& source = doc.project().sources.at(clip.source);
    EXPECT_EQ(source.path, FilePath("Audio Files/Vocals take 1.wav"));
    EXPECT_EQ(source.sample_rate, 44100u);
    EXPECT_EQ(source.frames, 441001u);
}

/** What the recorder leaves of a mono float take when the process dies: a
    header with its open sizes, then `data_bytes` of silence. */
void write_open_take(const fs::path& take, std::size_t data_bytes) {
    // The folder has to exist before the writer creates the file in it.
    fs::create_directories(take.parent_path());
    {
        // The writer lives in a block of its own, so it is destroyed before the same file is
        // opened again for appending.
        auto writer = media::WavWriter::create(take, 1, 48000, media::k_wav_format_float, 32);
        ASSERT_TRUE(writer.ok());
    }
    // Appending keeps the header just written and puts the samples after it, without touching the
    // sizes in the header.
    std::ofstream out(take, std::ios::binary | std::ios::app);
    const std::vector<char> bytes(data_bytes, 0);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/** `file` opened with the takes beside it read as the program reads them,
    after which the track `track` must hold exactly one clip, put back at
    frame 96000 and `length` frames long. */
void expect_take_put_back(const fs::path& file, Rig& rig, std::uint64_t track, std::uint64_t length,
                          const std::function<void(const Document&, const Clip&)>& more = {}) {
    DocumentEnv env = rig.env();
    env.read_takes = nullptr; // the system's own reading
    auto opened = Document::open(file, AppFolders{}, env);
    // These checks return from this helper and not from the test, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop there as well.
    ASSERT_TRUE(opened) << opened.error().display();
    const Track* found = opened->project().track(track);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->clips.size(), 1u);
    EXPECT_EQ(found->clips.front().start, 96000u);
    EXPECT_EQ(found->clips.front().length, length);
    // An empty std::function tests as false, so callers without further checks can leave the
    // argument out.
    if (more)
        more(*opened, found->clips.front());
}

TEST(DocumentLifecycle, OpenRepairsATakeACrashCutShort) {
    testing::TempDir dir;
    Rig rig;
    Project project = Project::create("Song", 48000);
    const auto vocals = project.add_track("Vocals");
    const fs::path file = dir / "Song" / "Song.kesto";
    ASSERT_TRUE(save_project_file(project, file));

    // What the recorder leaves when the process dies: open sizes, a partial
    // last frame and the marker beside the take.
    const fs::path take = dir / "Song" / "Audio Files" / "Vocals-01.wav";
    // A mono float frame takes 4 bytes, so this is 2400 whole frames and 2 bytes of one cut off in
    // the middle.
    ASSERT_NO_FATAL_FAILURE(write_open_take(take, 4 * 2400 + 2));
    // The marker holds the track, the start, the rate and the channel count, separated by spaces.
    // It is named after the take with ".take" added at the end.
    std::ofstream(fs::path(take.string() + ".take")) << vocals << " 96000 48000 1";

    ASSERT_NO_FATAL_FAILURE(expect_take_put_back(file, rig, vocals, 2400));
    // The marker has to go once the take is back on its track, so that a later opening does not
    // find it again.
    EXPECT_FALSE(fs::exists(take.string() + ".take"));
    // The file was 44 + 9602 bytes and is now 44 + 9600 = 9644, so the repair cut the two stray
    // bytes off the take itself.
    EXPECT_EQ(fs::file_size(take), 44u + 4u * 2400u);
}

// A 0.1 s take whose marker came from elsewhere: a rate of 0, or of 2^32
// narrowed to 0, put it back as a 4800 s clip read at 1 Hz. A marker number
// out of its range is passed over and the take's header decides; the clip
// never outgrows the take.
TEST(DocumentLifecycle, OpenPutsBackATakeAtItsOwnLengthWhateverItsMarkerSays) {
    // Each entry is the marker's rate and channel count, with one of the two out of range. 65537
    // is 2^16 + 1, which would turn into a plausible 1 if it were narrowed to 16 bits before being
    // checked.
    const char* const rates_and_channels[] = { "0 1", "4294967296 1", "7 1", "1000000000 1", "48000 0", "48000 65537" };
    for (const char* numbers : rates_and_channels) {
        SCOPED_TRACE(numbers);
        // A new folder and rig for each marker, so that a take repaired in one round cannot be
        // found in the next.
        testing::TempDir dir;
        Rig rig;
        Project project = Project::create("Song", 48000);
        const auto vocals = project.add_track("Vocals");
        const fs::path file = dir / "Song" / "Song.kesto";
        ASSERT_TRUE(save_project_file(project, file));
        const fs::path take = dir / "Song" / "Audio Files" / "Vocals-01.wav";
        ASSERT_NO_FATAL_FAILURE(write_open_take(take, 4 * 4800));
        std::ofstream(fs::path(take.string() + ".take")) << vocals << " 96000 " << numbers;

        // Whatever the marker claims, the result is the same: 48000 Hz and one channel from the
        // take's header, and 19200 bytes / 4 = 4800 frames. The start of 96000 is in range and
        // still comes from the marker.
        ASSERT_NO_FATAL_FAILURE(expect_take_put_back(file, rig, vocals, 4800, [](const Document& d, const Clip& clip) {
            const Source& source = d.project().sources.at(clip.source);
            EXPECT_EQ(source.sample_rate, 48000u);
            EXPECT_EQ(source.channels, 1u);
        }));
        EXPECT_EQ(fs::file_size(take), 44u + 4u * 4800u);
    }
}

TEST(DocumentLifecycle, OpenReportsTheLoadersError) {
    testing::TempDir dir;
    Rig rig;
    std::ofstream(dir / "bad.kesto") << "not json";
    struct Case {
        fs::path file;
        ProjectFileError::Kind kind;
    };
    // The two kinds let a caller tell a file that cannot be read from one that was read but is not
    // a project.
    const Case cases[] = { { dir / "missing.kesto", ProjectFileError::Kind::Io },
                           { dir / "bad.kesto", ProjectFileError::Kind::Format } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        auto opened = Document::open(c.file, AppFolders{}, rig.env());
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind, c.kind);
    }
}

TEST(DocumentLifecycle, TakeClipConvertsRatesAndCutsTheOffset) {
    Rig rig;
    Document doc = Document::untitled(AppFolders{}, rig.env());
    // The input of take_clip and the clip it must give. The start is converted to the project's
    // rate first, then moved earlier by the offset, which counts project frames. What would fall
    // before frame 0 is cut from the front of the clip.
    struct Case {
        std::uint64_t start, frames;
        std::uint32_t rate;
        std::uint64_t offset;
        std::uint64_t clip_start, clip_offset, clip_length;
    };
    const Case cases[] = {
        { 1000, 2000, 48000, 0, 1000, 0, 2000 },
        { 1000, 2000, 48000, 300, 700, 0, 2000 },
        { 1000, 2000, 48000, 1500, 0, 500, 1500 },
        { 1000, 2000, 48000, 5000, 0, 4000, 0 },
        // 44100 → 48000: 1 × 48000 / 44100 = 1.088 → 1; 3 → 3.26 → 3.
        { 1, 3, 44100, 0, 1, 0, 3 },
        // A rate of 0 counts as 1 and saturates instead of wrapping.
        { 1, UINT64_MAX, 0, 0, 48000, 0, UINT64_MAX },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " " << c.rate << " " << c.offset);
        const RecordedTake take{ "/rec/Bass take 2.wav", 1, c.start, c.frames, 2, c.rate };
        const auto [source, clip] = doc.take_clip(take, c.rate, c.offset);
        EXPECT_EQ(clip.start, c.clip_start);
        EXPECT_EQ(clip.offset, c.clip_offset);
        EXPECT_EQ(clip.length, c.clip_length);
        EXPECT_EQ(source.path, FilePath("/rec/Bass take 2.wav")) << "untitled keeps the absolute path";
        EXPECT_EQ(clip.name, "Bass take 2");
    }
}

// ---- selection ------------------------------------------------------------------

TEST(DocumentSelection, ModesToggleAndRangeInVisibleOrder) {
    Rig rig;
    Project project = Project::create("P", 48000);
    for (const char* name : { "1", "2", "3", "4", "5", "6" })
        project.add_track(name); // ids 1..6
    Document doc = Document::create(project, std::nullopt, AppFolders{}, false, rig.env());

    struct Step {
        std::uint64_t id;
        std::uint8_t mode;
        std::vector<std::uint64_t> expect;
    };
    // Mode 0 replaces the selection, 1 toggles a track and 2 selects a range. The track just
    // selected ends up last, which is why 3 moves behind 4 and 5 in the third step. An id that is
    // not in the project gives no range: 99 is selected alone, and the next range, to 1, holds
    // just 1.
    const Step steps[] = {
        { 2, 0, { 2 } },          { 5, 2, { 2, 3, 4, 5 } }, { 3, 2, { 2, 4, 5, 3 } },
        { 4, 1, { 2, 5, 3 } },    { 4, 1, { 2, 5, 3, 4 } }, { 6, 0, { 6 } },
        { 99, 2, { 99 } },        { 1, 2, { 1 } },
    };
    // Set once before the loop, so the first step shows that selecting a track clears it and the
    // others show that it stays cleared.
    doc.master_selected = true;
    for (const auto& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.id << " mode " << int(s.mode));
        doc.select_track(s.id, s.mode);
        EXPECT_EQ(doc.selected_tracks, s.expect);
        EXPECT_FALSE(doc.master_selected);
    }
}

// ---- poll -----------------------------------------------------------------------

TEST(DocumentPoll, DeletedTracksLeaveTheSelectionAndTheEngineFollowsOnlyChanges) {
    Rig rig;
    Project project = Project::create("P", 48000);
    project.add_track("A");
    project.add_track("B");
    Document doc = Document::create(project, std::nullopt, AppFolders{}, false, rig.env());
    doc.selected_tracks = { 2, 1 };

    doc.poll();
    // The first poll brings a new document to the engine. The next two find the change counter
    // where it was and must not send the project again.
    EXPECT_EQ(rig.engine->updates, 1);
    doc.poll();
    doc.poll();
    EXPECT_EQ(rig.engine->updates, 1) << "nothing moved";

    doc.history.edit("Delete", std::nullopt, [](Project& p) { p.remove_track(2); });
    doc.poll();
    // The deleted track leaves the selection and the other one keeps its place. Without this,
    // later actions would work on an id the project no longer has.
    EXPECT_EQ(doc.selected_tracks, std::vector<std::uint64_t>{ 1 });
    EXPECT_EQ(rig.engine->updates, 2);

    // A plug-in asking for a rebuild forces one without a project change.
    rig.engine->rebuild = true;
    doc.poll();
    doc.poll();
    EXPECT_EQ(rig.engine->updates, 3);
}

TEST(DocumentPoll, TransportIsReadInProjectFrames) {
    Rig rig;
    Document doc = Document::create(Project::create("P", 44100), std::nullopt, AppFolders{}, false, rig.env());
    struct Case {
        std::uint64_t position;
        std::uint32_t stream_rate;
        std::uint64_t expect;
    };
    // The position is scaled by project rate / stream rate and truncated: 48000 × 44100 / 48000 =
    // 44100, and 3 × 44100 / 96000 = 1.378, which gives 1. A stream rate of 0 leaves the position
    // unscaled. The last case would double the largest value, so it saturates instead of wrapping.
    const Case cases[] = { { 48000, 48000, 44100 }, { 1, 96000, 0 }, { 3, 96000, 1 },
                           { 1000, 0, 1000 },       { 1000, 44100, 1000 },
                           { UINT64_MAX, 22050, UINT64_MAX } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        rig.engine->transport = { true, c.position, c.stream_rate };
        doc.poll();
        EXPECT_EQ(doc.transport.position, c.expect);
        EXPECT_TRUE(doc.was_playing);
    }
}

TEST(DocumentPoll, PluginWindowChangesLandInTheProjectWithoutAnUndoStep) {
    Rig rig;
    Project project = Project::create("P", 48000);
    const auto track = project.add_track("A");
    const auto insert = *project.add_insert(ChainOwner::track(track), "synth", {});
    Document doc = Document::create(project, std::nullopt, AppFolders{}, false, rig.env());
    const auto count = doc.history.change_count;
    // The second change names an insert that does not exist. It is dropped, and the batch raises
    // the change counter by one, so the value counts as a change while the undo history stays
    // empty.
    rig.engine->changes = { { ChainOwner::track(track), insert, 12, 0.5f },
                            { ChainOwner::track(track), insert + 100, 3, 1.0f } };
    doc.poll();
    // Parameter values are stored under their number written as text, so parameter 12 is found
    // under "12".
    EXPECT_EQ(doc.project().insert(ChainOwner::track(track), insert)->params.at("12"), 0.5f);
    EXPECT_EQ(doc.history.change_count, count + 1);
    EXPECT_TRUE(doc.history.undo_stack.empty());
}

TEST(DocumentPoll, MatchedReferenceSetsTheOffsetClampedTo30Db) {
    testing::TempDir dir;
    Rig rig;
    const fs::path reference = test::write_tone(dir / "ref.wav", 2, 48000, 48000 * 4);
    Project project = Project::create("P", 48000);
    project.reference = ReferenceTrack{ FilePath(reference), true };
    Document doc = Document::create(project, std::nullopt, AppFolders{}, false, rig.env());

    doc.poll(); // the engine update starts loading the reference
    rig.load_all();
    doc.poll(); // the pool takes the load in
    doc.poll(); // and the reference is measured
    ASSERT_TRUE(doc.reference_loudness);
    // The measured level is the base of the cases below, so they do not depend on the exact
    // loudness of the test tone. It has to be finite, or the sums would mean nothing.
    const double level = doc.reference_loudness->second;
    ASSERT_TRUE(std::isfinite(level));

    // The offset is the mix level minus the reference level, held between -30 and 30 dB: +40 gives
    // 30, +6 gives 6 and -45 gives -30. It is 0 when matching is off, when there is no mix level,
    // or when that level is minus infinity, as for silence.
    struct Case {
        bool matched;
        std::optional<double> mix;
        float expect;
    };
    const Case cases[] = { { true, level + 40.0, 30.0f },  { true, level + 6.0, 6.0f },
                           { true, level - 45.0, -30.0f }, { false, level + 40.0, 0.0f },
                           { true, std::nullopt, 0.0f },   { true, -HUGE_VAL, 0.0f } };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.matched << " " << c.mix.value_or(0.0));
        // The flag is changed directly and without raising the change counter, so the offset has
        // to be worked out anew in each poll.
        doc.history.project.reference->matched = c.matched;
        rig.engine->mix = c.mix;
        doc.poll();
        EXPECT_NEAR(rig.engine->reference_offset, c.expect, 1e-4);
    }

    // Another song: the first one's level is dropped until it is measured.
    const fs::path other = test::write_tone(dir / "other.wav", 2, 48000, 48000 * 4, 0.05f);
    doc.history.project.reference = ReferenceTrack{ FilePath(other), true };
    // Writing to the project directly goes round the history's edit, so the counter is raised by
    // hand to make poll pick up the new file and start loading it.
    ++doc.history.change_count;
    rig.engine->mix = level + 6.0;
    doc.poll();
    EXPECT_FALSE(doc.reference_loudness);
    // The new song has no level yet. Keeping the old one would give an offset of 6 dB that belongs
    // to the other file.
    EXPECT_EQ(rig.engine->reference_offset, 0.0f);
    rig.load_all();
    doc.poll();
    doc.poll();
    ASSERT_TRUE(doc.reference_loudness);
    EXPECT_EQ(doc.reference_loudness->first, other.string());
    // The second tone was written with a low amplitude of its own, so a level at least 1 dB lower
    // shows that it was really measured and not carried over.
    EXPECT_LT(doc.reference_loudness->second, level - 1.0);

    doc.history.project.reference.reset();
    doc.poll();
    EXPECT_FALSE(doc.reference_loudness);
}

TEST(DocumentPoll, AutosaveComes30SecondsAfterTheLastAttemptAndFailuresReportOncePerInterval) {
    testing::TempDir dir;
    Rig rig;
    const fs::path file = dir / "Song" / "Song.kesto";
    Document doc = Document::create(Project::create("Song", 48000), file, AppFolders{}, false, rig.env());
    const fs::path autosave = autosave_path(file);

    doc.history.edit("Add", std::nullopt, [](Project& p) { p.add_track("A"); });
    // The interval runs from the document's creation here, not from the edit: 29 s is too early
    // and one more second is enough.
    rig.advance(std::chrono::seconds(29));
    doc.poll();
    EXPECT_FALSE(fs::exists(autosave));
    rig.advance(std::chrono::seconds(1));
    doc.poll();
    EXPECT_TRUE(fs::exists(autosave));

    // A folder where the autosave goes makes every write fail.
    fs::remove(autosave);
    // A folder that has something in it cannot be replaced by a file, so the write fails for any
    // user.
    fs::create_directories(autosave / "blocked");
    doc.history.edit("Add", std::nullopt, [](Project& p) { p.add_track("B"); });
    // The last attempt was the good one just before, at second 0 of this loop. Polling once a
    // second up to 61 makes attempts at 30 and 60. A failure that did not restart the interval
    // would give a notice at every poll from 30 on.
    for (int second = 0; second <= 61; ++second) {
        doc.poll();
        rig.advance(std::chrono::seconds(1));
    }
    ASSERT_EQ(doc.notices.size(), 2u) << "at 30 s and 60 s only";
    EXPECT_TRUE(doc.notices[0].text.starts_with("Autosave failed: ")) << doc.notices[0].text;
}

TEST(DocumentPoll, ArchiveResultIsReportedOnceItsThreadHasEnded) {
    Rig rig;
    Document doc = Document::untitled(AppFolders{}, rig.env());
    struct Case {
        // The result the thread delivers and the single notice it must lead to, for a good archive
        // and for two failures.
        Result<fs::path> result;
        std::string notice;
    };
    Case cases[] = { { fs::path("/out/Song.tar.gz"), "Project archived to /out/Song.tar.gz" },
                     { fail("disk full"), "Cannot archive the project: disk full" },
                     { fail("the archive thread crashed"),
                       "Cannot archive the project: the archive thread crashed" } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.notice);
        doc.notices.clear();
        auto outcome = std::make_shared<ArchiveOutcome>();
        // The thread holds a reference to this flag, so the flag must outlive it. The second poll
        // below ends the thread before the round is over.
        std::atomic<bool> release{ false };
        // The lambda is mutable so that its own copy of the result can be moved into the outcome.
        std::thread thread([&release, outcome, result = c.result]() mutable {
            while (!release.load())
                std::this_thread::yield();
            outcome->result = std::move(result);
            // done is set after the result has been written. A poll that sees it set can therefore
            // read the result without a lock.
            outcome->done.store(true);
        });
        doc.archive_thread = ArchiveTask{ std::move(thread), outcome };
        // The thread is still held back here. A poll that joined it now would block for good,
        // because the flag is released on this same thread further down.
        doc.poll();
        EXPECT_TRUE(doc.archive_thread.has_value()) << "still running: no join";
        release.store(true);
        // Waits until the outcome is marked done, so the next poll is certain to find it and the
        // test does not depend on timing.
        while (!outcome->done.load())
            std::this_thread::yield();
        doc.poll();
        EXPECT_FALSE(doc.archive_thread.has_value());
        EXPECT_EQ(notice_texts(doc.notices), std::vector<std::string>{ c.notice });
    }
}

TEST(DocumentPoll, RunUntilIdleEndsOnceAMissingFileHasFailed) {
    testing::TempDir dir;
    Rig rig;
    // Loads now run without the test releasing them, as the wait below needs. The 20 seconds are
    // an upper limit, and the call returns true if the document came to rest before that.
    rig.manual_loads = false;
    Document doc = Document::untitled(AppFolders{}, rig.env());
    // An untitled project copies nothing, so the absent file is first noticed by the load and the
    // failure arrives while the document is being run.
    doc.import_media({ dir / "missing.wav" }, ImportPlacement::new_tracks());
    EXPECT_TRUE(run_document_until_idle(doc, std::chrono::seconds(20)));
    ASSERT_EQ(doc.notices.size(), 1u);
    EXPECT_TRUE(doc.notices[0].text.starts_with("Cannot import " + (dir / "missing.wav").string() + ": "))
        << doc.notices[0].text;
}

TEST(DocumentPoll, ExtraMediaSyncThePoolOnlyWhenTheListChanges) {
    Rig rig;
    Document doc = Document::untitled(AppFolders{}, rig.env());
    doc.set_extra_media({ "/media/take.wav" });
    ASSERT_NE(doc.media_pool->entry("/media/take.wav"), nullptr) << "synced at once";
    // Taken away behind the document's back: only a sync brings it back.
    doc.media_pool->remove("/media/take.wav");
    // The doubled slash makes a different string but the same path, so the list counts as
    // unchanged. No sync runs, the entry stays away and the list keeps its first spelling.
    doc.set_extra_media({ "/media//take.wav" });
    EXPECT_EQ(doc.media_pool->entry("/media/take.wav"), nullptr) << "the same paths, component by component";
    EXPECT_EQ(doc.extra_media, (std::vector<std::string>{ "/media/take.wav" }));
    // A list that really differs brings a sync, which restores the entry removed above. An empty
    // list then takes the extra files out of the pool again.
    doc.set_extra_media({ "/media/take.wav", "/media/other.wav" });
    EXPECT_NE(doc.media_pool->entry("/media/take.wav"), nullptr);
    doc.set_extra_media({});
    EXPECT_TRUE(doc.extra_media.empty());
    EXPECT_EQ(doc.media_pool->entry("/media/other.wav"), nullptr);
}

TEST(DocumentPoll, APreviewPlaysOnceLoadedAndAFailedOneIsReported) {
    testing::TempDir dir;
    Rig rig;
    const fs::path good = test::write_tone(dir / "hat.wav", 1, 48000, 480);
    Document doc = Document::untitled(AppFolders{}, rig.env());
    doc.preview_path = good.string();
    // Arming asks for the file to be played as soon as it is ready. The flag drops once it has
    // played, while the path stays.
    doc.preview_armed = true;
    doc.poll(); // the pool starts loading it
    EXPECT_EQ(rig.engine->previews, 0);
    rig.load_all();
    doc.poll(); // the pool takes the load in after the preview step
    doc.poll();
    EXPECT_EQ(rig.engine->previews, 1);
    EXPECT_FALSE(doc.preview_armed);
    EXPECT_EQ(doc.preview_path, good.string());

    const fs::path missing = dir / "none.wav";
    doc.preview_path = missing.string();
    doc.preview_armed = true;
    // Syncing by hand starts the load now, so load_all has something to finish without a poll in
    // between.
    doc.sync_media_pool();
    rig.load_all();
    doc.poll();
    doc.poll();
    EXPECT_EQ(rig.engine->previews, 1);
    // A failed preview clears the path as well, unlike one that played, so it is not tried or
    // reported again.
    EXPECT_FALSE(doc.preview_path);
    ASSERT_EQ(doc.notices.size(), 1u);
    EXPECT_TRUE(doc.notices[0].text.starts_with("Cannot play " + missing.string() + ": ")) << doc.notices[0].text;
}

// A recorder whose release the test controls. The flag is shared so that it can still be switched
// after the recorder has been moved into the document, and stop hands back whatever outcome was
// prepared.
struct FakeRecorder final : RecorderLink {
    std::shared_ptr<bool> free = std::make_shared<bool>(false);
    RecorderOutcome outcome;
    bool released() const override { return *free; }
    RecorderOutcome stop() override { return outcome; }
};

TEST(DocumentPoll, AStoppedRecordingIsPlacedOnceTheAudioThreadLetsGo) {
    Rig rig;
    Project project = Project::create("P", 48000);
    const auto vocals = project.add_track("Vocals");
    const auto guitar = project.add_track("Guitar");
    Document doc = Document::create(project, std::nullopt, AppFolders{}, false, rig.env());

    auto recorder = std::make_unique<FakeRecorder>();
    // An outcome holds the takes, the error messages and the number of lost frames. This one has
    // all three, so each of them has to reach a notice.
    recorder->outcome = { { RecordedTake{ "/rec/Vocals 1.wav", vocals, 44100, 88200, 1, 44100 } },
                          { "disk on fire" }, 120 };
    auto printer = std::make_unique<FakeRecorder>();
    printer->outcome = { { RecordedTake{ "/rec/Guitar print.wav", guitar, 0, 44100, 2, 44100 } }, {}, 0 };
    // The flags are fetched before the recorders are moved away, since the local pointers are
    // empty afterwards.
    auto recorder_free = recorder->free;
    auto printer_free = printer->free;
    doc.recording = Recording{};
    doc.recording->offset = 1000;
    doc.recording->recorder = std::move(recorder);
    doc.recording->printing.push_back(std::move(printer));

    // One poll while the transport plays sets has_run. The stop below is recognised because the
    // transport had been running before.
    rig.engine->transport = { true, 4410, 44100 };
    doc.poll();
    EXPECT_TRUE(doc.recording->has_run);
    EXPECT_FALSE(doc.recording->stopping);

    rig.engine->transport.playing = false;
    *recorder_free = true;
    // The transport has stopped and one recorder is free, but the printing one is not. Nothing may
    // be placed yet, or the takes of one recording would be split over two steps.
    doc.poll();
    ASSERT_TRUE(doc.recording) << "the printing recorder is still held";
    EXPECT_TRUE(doc.recording->stopping);
    EXPECT_TRUE(doc.project().track(vocals)->clips.empty());

    *printer_free = true;
    doc.poll();
    EXPECT_FALSE(doc.recording);
    EXPECT_EQ(notice_texts(doc.notices), (std::vector<std::string>{
                               "Recording error: disk on fire",
                               "120 frames were lost while recording: the disk did not keep up.",
                               "Recorded 2 take(s)" }));
    // The recorded and the printed take share one undo step, so a single undo takes back the whole
    // recording.
    ASSERT_EQ(doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Record");
    const Clip& clip = doc.project().track(vocals)->clips.at(0);
    // The start converts from 44100 to 48000 project frames and then moves 1000 earlier, to 47000.
    // The length is 88200 × 48000 / 44100 = 96000 and is not shortened, as nothing falls before
    // frame 0.
    EXPECT_EQ(clip.start, 48000u - 1000u);
    EXPECT_EQ(clip.length, 96000u);
    ASSERT_EQ(doc.project().tracks.size(), 3u);
    // A printed take gets a new track at the end that remembers the track it was printed from, so
    // the guitar track's own clips stay as they were.
    const Track& printed = *doc.project().tracks.back();
    EXPECT_EQ(printed.name, "Guitar (printed)");
    EXPECT_EQ(printed.printed_from, guitar);
    ASSERT_EQ(printed.clips.size(), 1u);
    // This take starts at 0 and cannot move earlier, so the 1000 frames are skipped at its front
    // instead.
    EXPECT_EQ(printed.clips[0].offset, 1000u);
}

TEST(DocumentPoll, ATakeLeftWithNoLengthAddsNothingYetCountsAsWritten) {
    Rig rig;
    Project project = Project::create("P", 48000);
    const auto vocals = project.add_track("Vocals");
    Document doc = Document::create(project, std::nullopt, AppFolders{}, false, rig.env());
    auto recorder = std::make_unique<FakeRecorder>();
    *recorder->free = true;
    // The first take lies wholly before the timeline's start once moved
    // 1000 samples earlier; the second keeps 500 samples.
    recorder->outcome = { { RecordedTake{ "/rec/Early.wav", vocals, 0, 800, 1, 48000 },
                            RecordedTake{ "/rec/Kept.wav", vocals, 0, 1500, 1, 48000 } },
                          {}, 0 };
    doc.recording = Recording{};
    doc.recording->offset = 1000;
    // Set by hand, together with a recorder that is already free, so that a single poll finishes
    // the recording without playing first.
    doc.recording->stopping = true;
    doc.recording->recorder = std::move(recorder);
    doc.poll();

    // Both takes were written to disk, so the count is two although just one of them becomes a
    // clip.
    EXPECT_EQ(notice_texts(doc.notices), std::vector<std::string>{ "Recorded 2 take(s)" });
    const Track& track = *doc.project().track(vocals);
    ASSERT_EQ(track.clips.size(), 1u);
    EXPECT_EQ(track.clips[0].name, "Kept");
    // 1500 - 1000 leaves 500 frames. The early take has 800, fewer than the 1000 cut off, so
    // nothing of it remains to place.
    EXPECT_EQ(track.clips[0].length, 500u);
    ASSERT_EQ(doc.project().sources.size(), 1u) << "no source for the dropped take";
    EXPECT_EQ(doc.project().sources.begin()->second.path, FilePath("/rec/Kept.wav"));
    ASSERT_TRUE(track.clips[0].take);
    EXPECT_EQ(track.clips[0].take->number, 1u) << "filed as a take of its track";
}

TEST(DocumentPoll, ALoopPassIsSeenWhenThePlayheadJumpsBackMoreThanHalfTheLoop) {
    Rig rig;
    // The playhead positions to poll in turn and the loop passes that must be counted by the end.
    struct Case {
        bool loop_off;
        std::vector<std::uint64_t> playheads;
        std::uint64_t passes;
    };
    const Case cases[] = {
        { false, { 1500, 2500, 2900, 1100, 1200, 2999, 1000 }, 2 },
        // Half the loop back is no pass (a locate inside the loop, say).
        { false, { 2500, 1500, 2600, 1601 }, 0 },
        { true, { 1500, 2900, 1100 }, 0 },
    };
    for (const auto& c : cases) {
        Project project = Project::create("P", 48000);
        project.loop_range = SampleRange{ 1000, 3000 };
        project.loop_off = c.loop_off;
        Document doc = Document::create(project, std::nullopt, AppFolders{}, false, rig.env());
        doc.recording = Recording{};
        doc.recording->midi.emplace();
        for (auto p : c.playheads) {
            // A stream rate of 0 leaves positions unscaled, so the numbers in the cases are
            // project frames as they stand.
            rig.engine->transport = { true, p, 0 };
            doc.poll();
        }
        EXPECT_EQ(doc.recording->midi->passes, c.passes);
    }
}

// What is told of a held value named an insert by its key and a parameter
// by its number, and a lane's held points not at all. It names both as the
// plug-in does where it gives names, and a lane apart from a stored value.
TEST(HeldValueNote, NamesThePlugInAndItsParameterWhereItSitsAndTellsALaneApart) {
    Project p = Project::create("Song", 48000);
    const std::uint64_t wet = p.add_track("Wet");
    p.sources[1] = Source{ FilePath("/media/a.wav"), 2, 48000, 48000 };
    const std::uint64_t clip = *p.add_audio_clip(wet, 1, 0);
    // The inserts are put in place directly with fixed ids, one on the master, one on the track
    // and one on the clip, so that each case below can pick its location by id.
    p.master.inserts = { Insert{ .id = 7, .effect = "lv2:urn:amp" } };
    p.track_mut(wet)->inserts = { Insert{ .id = 8, .effect = "lv2:urn:amp" } };
    p.clip_mut(clip)->inserts = { Insert{ .id = 9, .effect = "lv2:urn:amp" } };
    // Builds a held value with the same numbers each time, 60 held to 24 for parameter 0. The
    // cases differ just in the insert, in whether automation caused it, and in the names.
    const auto held = [](std::uint64_t insert, bool automated, std::string plugin, std::string param) {
        return engine::HeldPluginValue{ insert, 0, 60.0, 24.0, automated, std::move(plugin), std::move(param),
                                        "60.0 dB", "24.0 dB" };
    };
    const struct {
        engine::HeldPluginValue held;
        const char* told;
    } cases[] = {
        { held(8, false, "Simple Amplifier", "Gain"), "Simple Amplifier on track \"Wet\": the stored value 60.0 dB "
                                                      "of Gain lies outside the plug-in's range and was held to 24.0 dB" },
        { held(7, true, "Simple Amplifier", "Gain"), "Simple Amplifier on the master: the automation of Gain reaches "
                                                     "60.0 dB, outside the plug-in's range, and was held to 24.0 dB" },
        { held(9, false, "", ""), "lv2:urn:amp on a clip of track \"Wet\": the stored value 60.0 dB of parameter 0 "
                                  "lies outside the plug-in's range and was held to 24.0 dB" },
        { held(99, false, "Simple Amplifier", "Gain"), "Simple Amplifier: the stored value 60.0 dB of Gain lies "
                                                       "outside the plug-in's range and was held to 24.0 dB" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        EXPECT_EQ(held_value_note(p, c.held), c.told);
    }
}

} // namespace
} // namespace orvella::ui
