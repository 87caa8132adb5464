/*
 * Checks what the App does with the answers of file dialogs: archives, imports, exports and the
 * save that a quit waits for. An action opens a dialog, which the rig's fake dialogs note as a
 * kind and a suggested name; the test then supplies a path or a cancel, and poll_file_dialogs acts
 * on it. The outcome is read from the project's notices, the App's error message, the pending
 * imports or the quit state. Archives are written on a thread, so they also need the document
 * polled until it ends.
 */
#include "support/app_rig.hpp"
#include "support/notice_texts.hpp"

#include <chrono>
#include <thread>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/** An App over a saved project "Song" with a bus and an audio track. */
struct SongRig {
    // The order of these fields matters: app is initialised by make(), which uses r and sets bus
    // and audio. Declared after app, the two ids would be set back to 0 by their own initialisers
    // once make() had run.
    AppRig r;
    std::uint64_t bus = 0;
    std::uint64_t audio = 0;
    App app;
    editors::Ui ui;

    SongRig() : app(make()) {}

    App make() {
        Document doc = r.opened(r.project_file("Song"));
        doc.history.edit("Tracks", std::nullopt, [&](Project& p) {
            bus = p.add_track("Bus");
            p.track_mut(bus)->kind = TrackKind::Bus;
            audio = p.add_track("Bass");
        });
        return r.make(std::move(doc));
    }
    Document& doc() { return *app.document(); }
    /** Polls the document until its archive is written. */
    void finish_archive() {
        // The wait gives up after 60 s without failing by itself; the checks after it then report
        // the archive that is not there.
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (doc().archive_thread && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(5ms);
            doc().poll();
        }
    }
};

TEST(FileDialogAnswers, ArchivesEndInTarGz) {
    struct Case {
        const char* chosen;
        const char* written;
    };
    // A name without an extension gains the ending, another extension is replaced by it, and a
    // name that has it is kept, not turned into "x.tar.tar.gz".
    const Case cases[] = { { "backup", "backup.tar.gz" }, { "backup.zip", "backup.tar.gz" }, { "x.tar.gz", "x.tar.gz" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        SongRig t;
        t.app.run_action(t.ui, Action::ArchiveProject);
        ASSERT_EQ(t.r.dialogs->opened, std::vector<std::string>{ "archive:Song" });
        const fs::path out = t.r.dir.path() / "out";
        fs::create_directories(out);
        t.r.dialogs->answer("archive", out / c.chosen);
        t.app.poll_file_dialogs();
        t.finish_archive();
        EXPECT_EQ(notice_texts(t.doc().notices),
                  std::vector<std::string>{ "Project archived to " + (out / c.written).string() });
        EXPECT_TRUE(fs::exists(out / c.written));
    }

    // A refusal goes to the project's messages.
    SongRig t;
    t.app.run_action(t.ui, Action::ArchiveProject);
    t.r.dialogs->answer("archive", t.r.dir.path() / "a");
    t.app.poll_file_dialogs();
    // The document is not polled to the archive's end in between, so the first archive still
    // counts as being written when the second path arrives. Its own success notice has not come
    // yet either, which leaves the refusal as the single notice.
    t.app.run_action(t.ui, Action::ArchiveProject);
    t.r.dialogs->answer("archive", t.r.dir.path() / "b");
    t.app.poll_file_dialogs();
    EXPECT_EQ(notice_texts(t.doc().notices),
              std::vector<std::string>{ "Cannot archive the project: an archive is already being written" });
    EXPECT_EQ(t.app.error_message(), std::nullopt);
    // Lets the first archive end before the rig it reads from and writes into is destroyed.
    t.finish_archive();
}

// The track selected last decides: bus then audio places the files on the audio track, audio then
// bus makes new tracks, as does an id that no longer names a track.
TEST(FileDialogAnswers, ImportedAudioGoesOntoTheSelectedAudioTrackElseIntoNewTracks) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> selected; // in selection order; 99 is no track
        bool on_audio;
    };
    const Case cases[] = {
        { "no selection", {}, false },
        { "a bus", { 0 }, false },
        { "the audio track, selected last", { 0, 1 }, true },
        { "a bus selected last", { 1, 0 }, false },
        { "a track gone", { 99 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SongRig t;
        // A position other than 0 shows that an import onto a track starts at the playhead and not
        // at the project's start.
        t.r.rig.engine->transport.position = 96000;
        for (const std::uint64_t which : c.selected)
            t.doc().selected_tracks.push_back(which == 0 ? t.bus : which == 1 ? t.audio : 9999);
        t.app.run_action(t.ui, Action::ImportAudio);
        ASSERT_EQ(t.r.dialogs->opened, std::vector<std::string>{ "import-audio" });
        const fs::path a = t.r.dir.path() / "a.wav";
        const fs::path b = t.r.dir.path() / "b.wav";
        write_tone(a, 1, 48000, 480);
        write_tone(b, 1, 48000, 480);
        t.r.dialogs->answer_many("import-audio", { a, b });
        t.app.poll_file_dialogs();
        ASSERT_EQ(t.doc().pending_imports.size(), 2u);
        const ImportPlacement expected =
            c.on_audio ? ImportPlacement::on_track(t.audio, 96000) : ImportPlacement::new_tracks();
        EXPECT_EQ(t.doc().pending_imports[0].placement, expected);
    }
}

TEST(FileDialogAnswers, MidiAndTrackFailuresShowInTheErrorDialog) {
    SongRig t;
    // The folder is never created, so reading the file must fail. The reason after the path comes
    // from elsewhere, and only the start of the message is compared.
    const fs::path missing = t.r.dir.path() / "gone dir" / "take.mid";
    t.app.run_action(t.ui, Action::ImportMidi);
    t.r.dialogs->answer("import-midi", missing);
    t.app.poll_file_dialogs();
    ASSERT_TRUE(t.app.error_message());
    EXPECT_TRUE(t.app.error_message()->starts_with("Cannot import " + missing.string() + ": "))
        << *t.app.error_message();

    // The dialog opens even with no notes in the project; the error comes with the answer, and no
    // file is left behind.
    t.app.run_action(t.ui, Action::ExportMidi);
    EXPECT_EQ(t.r.dialogs->opened.back(), "export-midi:Song");
    t.r.dialogs->answer("export-midi", t.r.dir.path() / "Song.mid");
    t.app.poll_file_dialogs();
    EXPECT_EQ(t.app.error_message(), "Cannot export MIDI: there are no MIDI notes to export");
    EXPECT_FALSE(fs::exists(t.r.dir.path() / "Song.mid"));

    t.app.prefs_mut().export_settings.format = media::ExportFormat::Opus;
    t.app.export_track_dialog(t.audio);
    EXPECT_EQ(t.r.dialogs->opened.back(), "export-track:Song - Bass");
    // The extension of the suggested name follows the export format in the preferences, here Opus.
    EXPECT_EQ(native_dialog_request(t.r.dialogs->launches.back()).file_name, "Song - Bass.opus");
    // The track goes while its dialog is open.
    t.doc().history.edit("Remove", std::nullopt, [&](Project& p) { p.remove_track(t.audio); });
    t.r.dialogs->answer("export-track", t.r.dir.path() / "Bass.opus");
    t.app.poll_file_dialogs();
    ASSERT_TRUE(t.app.error_message());
    EXPECT_TRUE(t.app.error_message()->starts_with("Cannot export: ")) << *t.app.error_message();

    // A cancel changes nothing.
    t.app.clear_error_message();
    t.app.run_action(t.ui, Action::ImportMidi);
    t.r.dialogs->answer("import-midi", std::nullopt);
    t.app.poll_file_dialogs();
    EXPECT_EQ(t.app.error_message(), std::nullopt);
}

TEST(FileDialogAnswers, ARefusedDialogThreadIsAnErrorAndNothingWaits) {
    SongRig t;
    t.r.dialogs->refuse = "Resource temporarily unavailable";
    t.app.run_action(t.ui, Action::ImportAudio);
    EXPECT_EQ(t.app.error_message(), "Cannot open the file dialog: Resource temporarily unavailable");
    EXPECT_TRUE(t.r.dialogs->showing.empty());

    // A save that cannot ask for its file ends the quit waiting for it.
    AppRig r;
    App app = r.make();
    // The change makes quit ask about saving; the project has no file yet, so Save needs a dialog,
    // and its refusal must end the quit.
    touch(*app.document());
    r.dialogs->refuse = "Resource temporarily unavailable";
    app.quit();
    app.answer_unsaved(UnsavedChoice::Save);
    EXPECT_EQ(app.error_message(), "Cannot open the file dialog: Resource temporarily unavailable");
    EXPECT_FALSE(app.quitting());
    EXPECT_FALSE(app.quit_confirmed());
}

TEST(FileDialogAnswers, ASaveWhileAQuitWaitsGoesOnWithTheQuitAndACancelEndsIt) {
    {
        AppRig r;
        App app = r.make();
        touch(*app.document());
        app.quit();
        app.answer_unsaved(UnsavedChoice::Save);
        r.dialogs->answer("save-project", r.dir.path() / "Kept.kesto");
        app.poll_file_dialogs();
        EXPECT_TRUE(fs::exists(r.dir.path() / "Kept.kesto"));
        EXPECT_TRUE(app.quit_confirmed());
    }
    AppRig r;
    App app = r.make();
    touch(*app.document());
    app.quit();
    // Counted after the first quit has remembered the tabs, so the one entry more at the end
    // belongs to the second quit. It comes only because the cancel ended the first.
    const std::size_t remembered = r.saved_ui.size();
    app.answer_unsaved(UnsavedChoice::Save);
    r.dialogs->answer("save-project", std::nullopt);
    app.poll_file_dialogs();
    EXPECT_FALSE(app.quitting());
    EXPECT_FALSE(app.quit_confirmed());
    app.quit();
    EXPECT_EQ(r.saved_ui.size(), remembered + 1) << "the next quit remembers the tabs again";
}

} // namespace
} // namespace orvella::ui::test
