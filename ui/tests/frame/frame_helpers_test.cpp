// The frame's document helpers over real files: which unsaved work is
// offered back, what a recovered document looks like, how documents are
// titled and at which rate their engines start.
#include "support/document_fixture.hpp"

#include "orvella/core/project_file/autosave.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/frame/recovery_offer.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;

// The tests write real projects into a temporary folder, hand them to the recovery or document
// functions and check what comes back. write_project creates a valid file and set_modified then
// fixes its time, in that order, because a later write would replace the time. What is offered
// back depends on those times and on the file names. The document tests take their environment
// from a Rig, except the rate test, which uses the system environment and follows one last rate
// from document to document.
void write_project(const fs::path& file, std::string name = "Song") {
    // A failed ASSERT returns from this helper only: the calling test is marked as failed but goes
    // on with its next line.
    ASSERT_TRUE(save_project_file(Project::create(std::move(name), 48000), file));
}

// Sets the access and the modification time together, to the nanosecond, because cases below
// differ by a single nanosecond. The file must already exist.
void set_modified(const fs::path& file, std::int64_t seconds, long nanoseconds) {
    const timespec times[2] = { { seconds, nanoseconds }, { seconds, nanoseconds } };
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// The comparison is strict: with the project at 500 ns, an autosave at 500 is not offered and one
// at 501 is. Once the project is gone there is nothing to compare with, so even an autosave at 0
// ns is offered.
TEST(RecoveryOffer, AnAutosaveIsOfferedOnlyWhenNewerThanItsProject) {
    struct Case {
        const char* name;
        bool project_kept;
        bool autosave_written;
        long autosave_nanoseconds; ///< the project's time is 1 700 000 000 s + 500 ns
        bool offered;
    };
    const Case cases[] = {
        { "as old as the project to the nanosecond", true, true, 500, false },
        { "one nanosecond newer", true, true, 501, true },
        { "one nanosecond older", true, true, 499, false },
        { "the project was deleted", false, true, 0, true },
        { "no autosave", true, false, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path project = dir / "Song.kesto";
        write_project(project);
        const fs::path autosave = autosave_path(project);
        if (c.autosave_written) {
            write_project(autosave);
            set_modified(autosave, 1'700'000'000, c.autosave_nanoseconds);
        }
        // Set after both writes, so that neither file keeps the time at which the test ran.
        set_modified(project, 1'700'000'000, 500);
        // The removal comes last because set_modified fails on a file that does not exist.
        if (!c.project_kept)
            fs::remove(project);
        const auto offer = newer_autosave(project, AppFolders{ dir.path() });
        if (c.offered)
            EXPECT_EQ(offer, (RecoveryOffer{ autosave, project }));
        else
            EXPECT_FALSE(offer);
    }
}

TEST(RecoveryOffer, TheNewestProjectOfTheRecoveryFolderWithoutAProject) {
    testing::TempDir dir;
    const fs::path older = dir / "untitled-1-1.kesto", newer = dir / "untitled-2-1.kesto";
    write_project(older);
    write_project(newer);
    set_modified(older, 1'700'000'000, 0);
    // One nanosecond later than the other file, so a comparison in whole seconds could not tell
    // them apart.
    set_modified(newer, 1'700'000'000, 1);
    // Names only close to a project file are no offer, however new.
    for (const char* name : { "x.kesto.bak", "x.KESTO", ".kesto" }) {
        // These files hold valid projects and carry the latest times in the folder, so only their
        // names can rule them out. The extension is matched with its case, and a name that is
        // nothing but ".kesto" has no extension for std::filesystem.
        write_project(dir / name);
        set_modified(dir / name, 1'800'000'000, 0);
    }
    EXPECT_EQ(newer_autosave(std::nullopt, AppFolders{ dir.path() }), (RecoveryOffer{ newer, std::nullopt }));
    // A folder that does not exist, or none set at all, gives no offer rather than an error.
    EXPECT_FALSE(newer_autosave(std::nullopt, AppFolders{ dir / "missing" }));
    EXPECT_FALSE(newer_autosave(std::nullopt, AppFolders{}));
}

TEST(RecoveredDocument, UntitledWorkComesBackUnsavedInItsOwnFile) {
    testing::TempDir dir;
    Rig rig;
    const fs::path file = dir / "untitled-9-9.kesto";
    write_project(file, "Untitled");
    auto recovered = Document::from_autosave(file, std::nullopt, AppFolders{ dir.path() }, rig.env());
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->title(), "Untitled *");
    EXPECT_FALSE(recovered->path);
    // The document goes on using the very file it was recovered from, which is why
    // remove_autosave() below deletes that file.
    EXPECT_EQ(recovered->untitled_path(), file);
    recovered->remove_autosave();
    EXPECT_FALSE(fs::exists(file));

    // With its project: saved there, unsaved until then.
    const fs::path project = dir / "Song.kesto";
    write_project(project);
    write_project(autosave_path(project), "Song");
    auto kept = Document::from_autosave(autosave_path(project), project, AppFolders{ dir.path() }, rig.env());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->path, project);
    EXPECT_EQ(kept->title(), "Song *");

    const fs::path broken = dir / "broken.kesto";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // from_autosave reads it.
    std::ofstream(broken) << "{ not json";
    EXPECT_FALSE(Document::from_autosave(broken, std::nullopt, AppFolders{}, rig.env()));
    EXPECT_FALSE(Document::from_autosave(dir / "gone.kesto", std::nullopt, AppFolders{}, rig.env()));
}

TEST(DocumentTitle, TheFileNameWithoutItsExtension) {
    struct Case {
        const char* name;
        std::optional<fs::path> path;
        bool changed;
        std::string title;
    };
    const Case cases[] = {
        { "two dots", fs::path("/songs/My.Song.kesto"), false, "My.Song" },
        { "only the extension", fs::path("/songs/.kesto"), false, ".kesto" },
        { "plain", fs::path("/songs/Song.kesto"), true, "Song *" },
        { "untitled", std::nullopt, false, "Untitled" },
        { "untitled changed", std::nullopt, true, "Untitled *" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // The project is called "Untitled" in each case, so the rows with a path show that the
        // title comes from the file name. Only the last extension is dropped: "My.Song.kesto"
        // gives "My.Song".
        Document d = Document::create(Project::create("Untitled", 48000), c.path, AppFolders{}, false, rig.env());
        // An edit through the history is what makes the document count as changed and adds " *" to
        // its title.
        if (c.changed)
            d.history.edit("Groups", std::nullopt, [](Project& p) { p.groups_off = true; });
        EXPECT_EQ(d.title(), c.title);
    }
}

TEST(DocumentProcessor, RateZeroKeepsTheEnginesLastRate) {
    const ProcessorRateKept kept;
    DocumentEnv env = DocumentEnv::system();
    Document fresh = Document::create(Project::create("p", 96000), std::nullopt, AppFolders{}, false, env);
    // Rate 0 does not mean the project's own rate: the project is at 96000, yet the pool and the
    // engine are expected at 48000.
    auto processor = fresh.build_processor(0, 256);
    ASSERT_TRUE(processor);
    EXPECT_EQ(fresh.media_pool->sample_rate(), 48000u);
    EXPECT_EQ(fresh.engine->stream_rate(), 48000u);

    // A rate given outright becomes the last rate: the next call with 0 stays at 44100, and so
    // does a document created afterwards, though its project is at 48000.
    auto again = fresh.build_processor(44100, 256);
    ASSERT_TRUE(again);
    EXPECT_EQ(last_processor_rate(), 44100u);
    EXPECT_EQ(fresh.build_processor(0, 256) != nullptr, true);
    EXPECT_EQ(fresh.media_pool->sample_rate(), 44100u);
    Document later = Document::create(Project::create("q", 48000), std::nullopt, AppFolders{}, false, env);
    EXPECT_EQ(later.media_pool->sample_rate(), 44100u);
}

} // namespace
} // namespace orvella::ui::test
