/*
 * Drives media import through a Document from the call to the placed clips. import_media copies
 * files beside a saved project, or uses them in place for an untitled one, and queues them in
 * pending_imports. The rig then completes the loads by hand, and poll turns loaded files into
 * tracks, clips, undo steps and notices. Nothing is placed without a poll after the load, so the
 * tests keep to the order import, load, poll, check.
 */
#include "support/document_fixture.hpp"
#include "support/notice_texts.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using test::Rig;

// One clip flattened together with the name and width of the track that holds it, so a test can
// compare placements without walking the project.
struct Placed {
    std::string track;
    std::uint64_t start;
    bool stereo;
};

// Clips come out in track order, then in clip order within the track. When each imported file gets
// its own new track, index i of the result is therefore the i-th file placed.
std::vector<Placed> placed_clips(const Project& project) {
    std::vector<Placed> out;
    for (const auto& track : project.tracks)
        for (const auto& clip : track->clips)
            out.push_back({ track->name, clip.start, track->stereo });
    return out;
}

// Members are initialised in the order they are declared, so dir has to stay ahead of the paths
// and tones built from it.
class DocumentImport : public ::testing::Test {
protected:
    testing::TempDir dir;
    Rig rig;
    fs::path project_file = dir / "Song" / "Song.kesto";
    // The arguments after the path are channels, sample rate and frames. Both a and b last 0.1 s
    // (4800 / 48000 and 4410 / 44100), which makes their clips equally long in a 48000 Hz project.
    fs::path a = test::write_tone(dir / "in" / "a.wav", 2, 48000, 4800);
    fs::path b = test::write_tone(dir / "in" / "b.flac", 1, 44100, 4410);
    fs::path c = test::write_tone(dir / "in" / "c.wav", 1, 48000, 960);
};

TEST_F(DocumentImport, FilesArePlacedInCallOrderOnceEachHasLoaded) {
    Document doc = Document::create(Project::create("Song", 48000), project_file, AppFolders{}, false, rig.env());
    // The copies are made inside this call: c.wav is already in the media folder below, before any
    // load or poll. Each pending entry keeps two names for the copy, one relative to the project
    // file for the project and one absolute for the pool.
    doc.import_media({ a, b, c }, ImportPlacement::new_tracks());
    ASSERT_EQ(doc.pending_imports.size(), 3u);
    EXPECT_EQ(doc.pending_imports[1].stored_path, "Audio Files/b.flac");
    EXPECT_EQ(doc.pending_imports[1].pool_path, (dir / "Song" / "Audio Files" / "b.flac").string());
    EXPECT_TRUE(fs::exists(dir / "Song" / "Audio Files" / "c.wav"));

    // The loads finish out of order on purpose. a can be placed, but c has to wait although it is
    // ready, since b stands before it in the queue.
    rig.load("a.wav");
    rig.load("c.wav");
    doc.poll();
    ASSERT_EQ(doc.project().tracks.size(), 1u) << "b still loading holds c back";
    EXPECT_EQ(doc.pending_imports.size(), 2u);
    EXPECT_TRUE(doc.notices.empty());

    rig.load("b.flac");
    doc.poll();
    EXPECT_TRUE(doc.pending_imports.empty());
    // The summary appears once the queue has drained, with one total for the whole call. The
    // earlier poll that placed a alone posted nothing.
    EXPECT_EQ(notice_texts(doc.notices), std::vector<std::string>{ "3 files imported" });

    const auto clips = placed_clips(doc.project());
    ASSERT_EQ(clips.size(), 3u);
    const Placed expect[] = { { "a", 0, true }, { "b", 0, false }, { "c", 0, false } };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clips[i].track, expect[i].track);
        EXPECT_EQ(clips[i].start, expect[i].start);
        EXPECT_EQ(clips[i].stereo, expect[i].stereo);
    }
    // The FLAC file keeps its own rate in the source; the clip spans it at the project's.
    const Track& track_b = *doc.project().tracks[1];
    const Source& source_b = doc.project().sources.at(track_b.clips.front().source);
    EXPECT_EQ(source_b.path, FilePath("Audio Files/b.flac"));
    EXPECT_EQ(source_b.sample_rate, 44100u);
    EXPECT_EQ(source_b.frames, 4410u);
    // 4410 frames × 48000 / 44100 = 4800 project frames. The source above keeps 4410, so the two
    // lengths must not be mixed up.
    EXPECT_EQ(track_b.clips.front().length, 4800u);

    // Three files make three undo steps, so one import can be undone without the others. The
    // oldest step is at the front and takes its label from the file's stem.
    ASSERT_EQ(doc.history.undo_stack.size(), 3u);
    EXPECT_EQ(doc.history.undo_stack.front().label, "Import a");
}

TEST_F(DocumentImport, AFileOfMoreThanTwoChannelsSaysOnlyItsFirstTwoPlay) {
    const fs::path wide = test::write_tone(dir / "in" / "wide.wav", 6, 48000, 4800);
    Document doc = Document::untitled(AppFolders{}, rig.env());
    doc.import_media({ wide, a }, ImportPlacement::new_tracks());
    rig.load_all();
    doc.poll();
    // The whole list is compared, so both the order and the kind count: the remark on the channels
    // precedes the summary and is information, not a failure.
    EXPECT_EQ(doc.notices, (std::vector<Notice>{ { "wide has 6 channels: only the first two play", NoticeKind::Info },
                                                 { "2 files imported", NoticeKind::Info } }));
    ASSERT_EQ(doc.project().tracks.size(), 2u);
    const Track& track = *doc.project().tracks[0];
    // Six channels give a stereo track, since two of them play, while the source goes on
    // describing the file as it is.
    EXPECT_TRUE(track.stereo);
    EXPECT_EQ(doc.project().sources.at(track.clips.front().source).channels, 6u) << "the source keeps its channels";
}

TEST_F(DocumentImport, OnTrackPutsTheFirstFileThereAndTheRestOnNewTracks) {
    Project project = Project::create("Song", 48000);
    const auto drums = project.add_track("Drums");
    Document doc = Document::create(project, project_file, AppFolders{}, false, rig.env());
    // The start frame applies to the files that go to new tracks as well, so b and c also begin at
    // 1000 and not at 0.
    doc.import_media({ a, b, c }, ImportPlacement::on_track(drums, 1000));
    rig.load_all();
    doc.poll();

    const auto clips = placed_clips(doc.project());
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].track, "Drums");
    EXPECT_FALSE(clips[0].stereo) << "an existing track keeps its channels";
    EXPECT_EQ(clips[1].track, "b");
    EXPECT_EQ(clips[2].track, "c");
    for (const auto& clip : clips)
        EXPECT_EQ(clip.start, 1000u);
}

// An untitled project has no folder to collect media in, so the source stores the file's own
// absolute path and no media folder appears beside the file.
TEST_F(DocumentImport, UntitledProjectsUseFilesWhereTheyLie) {
    Document doc = Document::untitled(AppFolders{}, rig.env());
    doc.import_media({ c }, ImportPlacement::new_tracks_at(500));
    rig.load_all();
    doc.poll();
    EXPECT_EQ(notice_texts(doc.notices), std::vector<std::string>{ "Imported c" });
    EXPECT_EQ(doc.project().sources.begin()->second.path, FilePath(c));
    EXPECT_EQ(placed_clips(doc.project()).front().start, 500u);
    EXPECT_FALSE(fs::exists(dir / "in" / "Audio Files"));
}

TEST_F(DocumentImport, AFailedCopyIsReportedOnceAndTheRestImport) {
    Document doc = Document::create(Project::create("Song", 48000), project_file, AppFolders{}, false, rig.env());
    const fs::path missing = dir / "in" / "missing.wav";
    doc.import_media({ a, missing, c }, ImportPlacement::new_tracks());
    // The failed copy is reported by import_media itself, before any poll. The file is not placed
    // later, and the final summary counts the two files that were.
    ASSERT_EQ(doc.notices.size(), 1u);
    EXPECT_TRUE(doc.notices[0].text.starts_with("Cannot copy " + missing.string() + ": ")) << doc.notices[0].text;
    rig.load_all();
    doc.poll();
    EXPECT_EQ(doc.project().tracks.size(), 2u);
    EXPECT_EQ(doc.notices.back().text, "2 files imported");
}

// The window colours failures and a headless tool fails on them: a user's
// file name must not turn its import into one.
TEST_F(DocumentImport, ImportsOfFilesNamedLikeFailuresReportNoFailure) {
    // A file to import and the exact notices it must give. Kinds are compared along with the
    // texts, because the words "failed" and "error" do appear in the texts here.
    struct Case {
        const char* file;
        std::size_t channels;
        std::vector<Notice> notices;
    };
    const Case cases[] = {
        { "failed take.wav", 1, { { "Imported failed take", NoticeKind::Info } } },
        { "error.wav",
          3,
          { { "error has 3 channels: only the first two play", NoticeKind::Info },
            { "Imported error", NoticeKind::Info } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Document doc = Document::untitled(AppFolders{}, rig.env());
        doc.import_media({ test::write_tone(dir / "in" / c.file, c.channels, 48000, 960) }, ImportPlacement::new_tracks());
        rig.load_all();
        doc.poll();
        EXPECT_EQ(doc.notices, c.notices);
    }
}

TEST_F(DocumentImport, ALoadFailureDropsOnlyThatFile) {
    Document doc = Document::untitled(AppFolders{}, rig.env());
    const fs::path broken = dir / "in" / "broken.wav";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the import reads it.
    std::ofstream(broken) << "RIFF nonsense";
    doc.import_media({ broken, c }, ImportPlacement::new_tracks());
    rig.load_all();
    doc.poll();
    // An untitled project makes no copy, so the bad content shows up at the load and gives "Cannot
    // import" instead of "Cannot copy". The notices follow the order of the files given.
    ASSERT_EQ(doc.notices.size(), 2u);
    EXPECT_TRUE(doc.notices[0].text.starts_with("Cannot import " + broken.string() + ": ")) << doc.notices[0].text;
    EXPECT_EQ(doc.notices[0].kind, NoticeKind::Failure);
    EXPECT_EQ(doc.notices[1], (Notice{ "Imported c", NoticeKind::Info }));
}

// A file that does not decode leaves nothing behind in the project: the copy
// the import made goes, a file the media folder already held stays, and a
// good file of the same name imported next loads.
TEST_F(DocumentImport, AFileThatDoesNotDecodeLeavesNoCopyButKeepsTheUsersFiles) {
    const fs::path media = dir / "Song" / "Audio Files";
    const fs::path text = dir / "in" / "text.wav";
    std::ofstream(text) << "hello\n";
    fs::create_directories(media);
    // This file is imported from the media folder itself, so there is nothing to copy and the
    // user's own file is what gets loaded. Cleaning up after the failed load must not delete it.
    const fs::path theirs = media / "theirs.wav";
    std::ofstream(theirs) << "RIFF of their own";
    const fs::path same_bytes = dir / "in" / "same.wav";
    std::ofstream(same_bytes) << "already there";
    // The same bytes already lie in the media folder under the same name, so the import uses that
    // file. It did not create it and so must not remove it.
    fs::copy_file(same_bytes, media / "same.wav");

    Document doc = Document::create(Project::create("Song", 48000), project_file, AppFolders{}, false, rig.env());
    // text is given twice to cover two imports that share one file name. Both must report their
    // own failure, and neither may leave a copy or a numbered second copy behind.
    doc.import_media({ text, theirs, same_bytes, text }, ImportPlacement::new_tracks());
    ASSERT_TRUE(fs::exists(media / "text.wav"));
    rig.load_all();
    doc.poll();
    // Each names the file as it was given: the copy it made is gone.
    const std::vector<fs::path> given = { text, theirs, same_bytes, text };
    ASSERT_EQ(doc.notices.size(), given.size());
    for (std::size_t i = 0; i < given.size(); ++i)
        EXPECT_TRUE(doc.notices[i].text.starts_with("Cannot import " + given[i].string() + ": "))
            << doc.notices[i].text;
    EXPECT_FALSE(fs::exists(media / "text.wav")) << "the copy the import made";
    EXPECT_FALSE(fs::exists(media / "text (2).wav"));
    EXPECT_TRUE(fs::exists(text)) << "the file the user chose";
    EXPECT_TRUE(fs::exists(theirs)) << "a file that was in the media folder already";
    EXPECT_TRUE(fs::exists(media / "same.wav")) << "a copy found there, not made";
    EXPECT_TRUE(doc.project().tracks.empty());

    // The path is reused with good audio. This would fail if the pool still held the earlier
    // failed load under the copy's name.
    fs::remove(text);
    test::write_tone(text, 1, 48000, 480);
    doc.import_media({ text }, ImportPlacement::new_tracks());
    rig.load_all();
    doc.poll();
    EXPECT_EQ(doc.notices.back().text, "Imported text");
    EXPECT_EQ(doc.project().tracks.size(), 1u);
    EXPECT_TRUE(fs::exists(media / "text.wav"));
}

TEST_F(DocumentImport, RelinkPointsAKnownSourceAtTheNewFileAsOneStep) {
    Project project = Project::create("Song", 48000);
    const auto id = project.alloc_id();
    project.sources[id] = Source{ FilePath("/gone/kick.wav"), 1, 48000, 100 };
    Document doc = Document::create(project, project_file, AppFolders{}, false, rig.env());

    // id + 50 matches no source in the project, so the call must leave the history untouched.
    doc.relink_media(id + 50, c);
    EXPECT_TRUE(doc.history.undo_stack.empty()) << "an unknown source records nothing";

    doc.relink_media(id, c);
    ASSERT_EQ(doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Relink media");
    const Source& source = doc.project().sources.at(id);
    EXPECT_EQ(source.path, FilePath("Audio Files/c.wav"));
    EXPECT_EQ(source.frames, 100u) << "channels, rate and length stay";
    // The pool knows the new path straight after the relink, without a poll in between.
    EXPECT_NE(doc.media_pool->entry((dir / "Song" / "Audio Files" / "c.wav").string()), nullptr);

    // When the copy fails, the source is not changed: the history stays at the one step from the
    // good relink and the user gets a notice.
    doc.relink_media(id, dir / "in" / "nothing.wav");
    EXPECT_EQ(doc.history.undo_stack.size(), 1u);
    ASSERT_EQ(doc.notices.size(), 1u);
    EXPECT_TRUE(doc.notices[0].text.starts_with("Cannot copy ")) << doc.notices[0].text;
}

} // namespace
} // namespace orvella::ui
