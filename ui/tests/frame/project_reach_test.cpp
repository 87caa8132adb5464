// A project reached by every path a user gives it (absolute, relative from
// its folder or from elsewhere, through "..", through a link to its folder)
// and then saved under a new name, collected, consolidated, frozen, given a
// take, restored from a version or an autosave, or reopened: every media
// file it names exists afterwards and it renders bit for bit as before.
// A project opened by a relative path lost its audio on a save under a new
// name and said it had saved.
#include "support/app_rig.hpp"

#include "orvella/core/project_file/autosave.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/core/sync_calls.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/core/whole_path.hpp"
#include "orvella/testing/file_size_limit.hpp"
#include "orvella/testing/small_mount.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/testing/unwritable_names.hpp"
#include "orvella/testing/working_folder.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/dialogs/file_dialog_kinds.hpp"
#include "orvella/ui/document/render_jobs.hpp"
#include "orvella/ui/document/version_restore.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_frames = k_rate / 2;

/** What the project names that is not there, resolved as the engine does. */
std::vector<std::string> missing_media(const Project& project, const std::optional<fs::path>& file) {
    std::vector<std::string> missing;
    const auto check = [&](const FilePath& stored) {
        const fs::path path = file ? resolve_media_path(*file, stored.fs()) : stored.fs();
        std::error_code ec;
        if (!fs::is_regular_file(path, ec))
            missing.push_back(path.string());
    };
    for (const auto& [id, source] : project.sources)
        check(source.path);
    if (project.reference)
        check(project.reference->path);
    const auto chain = [&](const std::vector<Insert>& inserts) {
        for_each_insert(inserts, [&](const Insert& insert) {
            for (const auto& [slot, stored] : insert.files)
                check(stored);
        });
    };
    for (const auto& track : project.tracks) {
        chain(track->inserts);
        track->for_each_clip([&](const Clip& clip) { chain(clip.inserts); });
    }
    chain(project.master.inserts);
    return missing;
}

/** The sources a project saved under a new name still plays from outside
    its folder: its media are to be copied beside it. */
std::vector<std::string> sources_left_outside(const Document& document) {
    std::vector<std::string> outside;
    for (const auto& [id, source] : document.project().sources)
        if (source.path.fs().is_absolute())
            outside.push_back(source.path.str());
    return outside;
}

/** How the project is reached: the working folder and the path given there. */
struct Reach {
    const char* name;
    std::function<fs::path(const fs::path& root)> working;
    const char* path;
};

const Reach k_reaches[] = {
    { "absolute", [](const fs::path& root) { return root; }, "" },
    { "relative from its folder", [](const fs::path& root) { return root / "music/song"; }, "Song.kesto" },
    { "relative from elsewhere", [](const fs::path& root) { return root; }, "music/song/Song.kesto" },
    { "through ..", [](const fs::path& root) { return root / "samples"; }, "../music/./song/Song.kesto" },
    { "through a link to its folder", [](const fs::path& root) { return root; }, "link/Song.kesto" },
    { "through a link to its file", [](const fs::path& root) { return root; }, "Linked.kesto" },
};

/** A song of three tracks over three files, two in its media folder and one
    beside it, a reference track and an EQ, saved in a folder of its own with
    a link to that folder beside it. */
struct ReachFixture {
    AppRig r{};
    fs::path root = r.dir.path();
    fs::path folder = root / "music/song";
    fs::path file = folder / "Song.kesto";
    std::uint64_t a = 0, b = 0, c = 0;
    /** Takes a recording cut short left in the media folder, handed to the
        next open that looks there. */
    bool take_waiting = false;

    ReachFixture() {
        write_tone(folder / "Audio Files/a.wav", 1, k_rate, k_frames, 0.2f);
        write_tone(folder / "Audio Files/b.wav", 2, k_rate, k_frames, 0.1f);
        write_tone(folder / "Audio Files/ref.wav", 2, k_rate, k_frames, 0.3f);
        write_tone(root / "samples/c.wav", 1, k_rate, k_frames / 2, 0.15f);
        Project p = Project::create("Song", k_rate);
        const auto source = [&](FilePath path, std::uint16_t channels, std::uint64_t frames) {
            const std::uint64_t id = p.alloc_id();
            p.sources[id] = Source{ std::move(path), channels, k_rate, frames };
            return id;
        };
        const auto sa = source("Audio Files/a.wav", 1, k_frames);
        const auto sb = source("Audio Files/b.wav", 2, k_frames);
        const auto sc = source(FilePath((root / "samples/c.wav").string()), 1, k_frames / 2);
        a = p.add_track("A");
        b = p.add_track("B");
        c = p.add_track("C");
        EXPECT_TRUE(p.add_audio_clip(a, sa, 0));
        EXPECT_TRUE(p.add_audio_clip(b, sb, k_frames / 4));
        EXPECT_TRUE(p.add_audio_clip(c, sc, 100));
        EXPECT_TRUE(p.add_insert(ChainOwner::track(a), "eq", { { "b1_gain", 6.0f } }));
        p.reference = ReferenceTrack{ .path = "Audio Files/ref.wav" };
        EXPECT_TRUE(save_project_file(p, file));
        fs::create_directory_symlink(folder, root / "link");
        fs::create_symlink(file, root / "Linked.kesto");
    }

    DocumentEnv env() {
        DocumentEnv e = r.rig.env();
        e.read_takes = [this](const fs::path& media) {
            std::vector<RecordedTake> takes;
            if (std::exchange(take_waiting, false)) {
                // As the recorder leaves it: in the folder it was told.
                write_tone(media / "C take 1.wav", 1, k_rate, k_frames / 4, 0.05f);
                takes.push_back({ media / "C take 1.wav", c, k_frames / 2, k_frames / 4, 1, k_rate });
            }
            return takes;
        };
        return e;
    }

    ToolWaitEnv wait() {
        ToolWaitEnv w = ToolWaitEnv::system();
        w.poll = [this](Document& d) {
            r.rig.load_all();
            d.poll();
        };
        return w;
    }

    Result<json, std::string> call(Document& document, std::string_view tool, const json& args) {
        ToolContext context{ document, false, wait() };
        return dispatch_tool(context, tool, args);
    }

    /** The document of the assistant's session, its project opened through
        `open_project` by `path` as given. */
    Document open_by(std::string_view path) {
        Document document = Document::untitled(r.folders(), env());
        const auto opened = call(document, "open_project", json{ { "path", std::string(path) } });
        EXPECT_TRUE(opened) << opened.error();
        return document;
    }

    /** The mix from the first frame to the last clip's end. */
    StereoAudio mix(Document& document) {
        r.rig.load_media(document);
        auto rendered = render_range_now(document, std::nullopt, 0, document.project().end());
        EXPECT_TRUE(rendered) << rendered.error();
        return rendered ? std::move(*rendered) : StereoAudio{};
    }

    /** The project file as a later run finds it: opened afresh, by its full path. */
    StereoAudio mix_of_file(const fs::path& project_file, std::vector<std::string>& missing) {
        auto reopened = Document::open(whole_path(project_file), r.folders(), r.rig.env());
        EXPECT_TRUE(reopened) << (reopened ? "" : reopened.error().display());
        if (!reopened)
            return {};
        missing = missing_media(reopened->project(), reopened->path);
        return mix(*reopened);
    }
};

bool same_samples(const StereoAudio& x, const StereoAudio& y) {
    return !x.left.empty() && x.left == y.left && x.right == y.right && x.sample_rate == y.sample_rate;
}

/** What is done to the reached project; the project file that holds the
    outcome, or none after a failure it reported. */
struct Action {
    const char* name;
    std::function<std::optional<fs::path>(ReachFixture&, Document&, const fs::path& working, std::string_view given)>
        run;
    /** False when the action adds sound: the render after it is the reference. */
    bool keeps_the_sound = true;
};

std::optional<fs::path> saved(Document& document) {
    auto done = document.save();
    EXPECT_TRUE(done) << done.error().message;
    return done ? document.path : std::nullopt;
}

const Action k_actions[] = {
    { "save as through the window's action",
      [](ReachFixture& f, Document& document, const fs::path&, std::string_view) -> std::optional<fs::path> {
          App app = f.r.make(std::move(document));
          EXPECT_EQ(app.save_as(true), SaveOutcome::Pending);
          // As the dialog hands it over: in a folder of its own name.
          const auto chosen = shape_dialog_answer(FileDialogKind::SaveProject, { f.root / "copies/Copy" });
          f.r.dialogs->answer("save-project", chosen.front());
          app.poll_save_dialog();
          EXPECT_FALSE(app.error_message()) << *app.error_message();
          EXPECT_EQ(app.document()->path, f.root / "copies/Copy/Copy.kesto");
          EXPECT_EQ(missing_media(app.document()->project(), app.document()->path), std::vector<std::string>{});
          EXPECT_EQ(sources_left_outside(*app.document()), std::vector<std::string>{});
          return app.document()->path;
      } },
    { "save_project to a new folder",
      [](ReachFixture& f, Document& document, const fs::path& working, std::string_view) -> std::optional<fs::path> {
          const fs::path target = (f.root / "copies/Copy/Copy").lexically_relative(working);
          const auto answer = f.call(document, "save_project", json{ { "path", target.string() } });
          EXPECT_TRUE(answer) << answer.error();
          EXPECT_EQ(*answer, (json{ { "file", (f.root / "copies/Copy/Copy.kesto").string() } }));
          EXPECT_EQ(missing_media(document.project(), document.path), std::vector<std::string>{});
          EXPECT_EQ(sources_left_outside(document), std::vector<std::string>{});
          return document.path;
      } },
    { "collect media",
      [](ReachFixture&, Document& document, const fs::path&, std::string_view) -> std::optional<fs::path> {
          run_collect_media(document);
          EXPECT_EQ(document.notices.back().text, "1 file(s) copied into the project folder");
          return saved(document);
      } },
    { "consolidate",
      [](ReachFixture& f, Document& document, const fs::path&, std::string_view) -> std::optional<fs::path> {
          EXPECT_TRUE(consolidate_clips(document, { ConsolidateItem{ f.a, 0, k_frames } }));
          EXPECT_TRUE(f.r.rig.run_job(document));
          document.poll();
          return saved(document);
      } },
    { "freeze",
      [](ReachFixture& f, Document& document, const fs::path&, std::string_view) -> std::optional<fs::path> {
          EXPECT_TRUE(freeze_track(document, f.b, RenderPurpose{ RenderKind::Freeze, {}, { f.b, 0, 0 } }, "frozen"));
          EXPECT_TRUE(f.r.rig.run_job(document));
          document.poll();
          EXPECT_TRUE(document.project().track(f.b)->frozen);
          return saved(document);
      } },
    { "a recording take",
      [](ReachFixture&, Document& document, const fs::path&, std::string_view) { return saved(document); },
      false },
    { "a version",
      [](ReachFixture&, Document& document, const fs::path&, std::string_view) -> std::optional<fs::path> {
          touch(document);
          EXPECT_TRUE(saved(document));
          const auto versions = list_project_versions(*document.path);
          EXPECT_EQ(versions.size(), 1u);
          if (versions.empty())
              return std::nullopt;
          EXPECT_EQ(restore_version(document, versions.front().path), std::nullopt);
          return saved(document);
      } },
    { "autosave",
      [](ReachFixture& f, Document& document, const fs::path&, std::string_view) -> std::optional<fs::path> {
          touch(document);
          f.r.rig.advance(std::chrono::seconds(31));
          document.poll();
          const auto offer = newer_autosave(document.path, f.r.folders());
          EXPECT_TRUE(offer);
          if (!offer)
              return std::nullopt;
          auto recovered = Document::from_autosave(offer->file, offer->project, f.r.folders(), f.r.rig.env());
          EXPECT_TRUE(recovered);
          return recovered ? saved(*recovered) : std::nullopt;
      } },
    { "reopen",
      [](ReachFixture& f, Document& document, const fs::path&, std::string_view given) -> std::optional<fs::path> {
          EXPECT_TRUE(saved(document));
          Document again = f.open_by(given);
          return saved(again);
      } },
};

TEST(ProjectReach, EveryWayInKeepsEveryFileAndTheSound) {
    for (const Reach& reach : k_reaches) {
        for (const Action& action : k_actions) {
            SCOPED_TRACE(std::string(reach.name) + ", " + action.name);
            ReachFixture f;
            Document original = f.open_by(f.file.string());
            const StereoAudio before = f.mix(original);

            const fs::path working = reach.working(f.root);
            const orvella::testing::WorkingFolder in(working);
            f.take_waiting = !action.keeps_the_sound;
            const std::string given = *reach.path != '\0' ? std::string(reach.path) : f.file.string();
            Document document = f.open_by(given);
            ASSERT_TRUE(document.path);
            EXPECT_TRUE(document.path->is_absolute()) << *document.path;
            const StereoAudio heard = action.keeps_the_sound ? before : f.mix(document);

            const std::optional<fs::path> outcome = action.run(f, document, working, given);
            ASSERT_TRUE(outcome);
            EXPECT_EQ(fs::read_symlink(f.root / "Linked.kesto"), f.file) << "the link to the file stays";
            std::vector<std::string> missing;
            const StereoAudio after = f.mix_of_file(*outcome, missing);
            EXPECT_EQ(missing, std::vector<std::string>{});
            EXPECT_TRUE(same_samples(after, heard));
            if (!action.keeps_the_sound) {
                EXPECT_FALSE(same_samples(after, before)) << "the take sounds";
            }
        }
    }
}

// A project opened through a link to its file is the file the link leads
// to, however it is opened: its media play from beside that file, and a
// plain save writes that file (its backup and versions beside it) and
// leaves the link a link, with nothing made beside it.
TEST(ProjectReach, AProjectOpenedThroughALinkToItsFilePlaysAndSavesWhereTheLinkLeads) {
    struct Way {
        const char* what;
        std::function<void(ReachFixture&, const fs::path& link, const std::function<void(Document&)>& check)> open;
    };
    const Way ways[] = {
        { "open_project", [](ReachFixture& f, const fs::path& link, const std::function<void(Document&)>& check) {
              Document document = f.open_by(link.string());
              check(document);
          } },
        { "a remembered tab", [](ReachFixture& f, const fs::path& link, const std::function<void(Document&)>& check) {
              f.r.adjust = [&](AppStart& start) {
                  start.prefs.tabs = { link };
                  start.prefs.tab = 0;
              };
              App app = f.r.make();
              app.tab_logic();
              ASSERT_EQ(app.tab_count(), 1u);
              check(*app.document());
          } },
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        ReachFixture f;
        Document original = f.open_by(f.file.string());
        const StereoAudio before = f.mix(original);
        const fs::path link = f.root / "Linked.kesto";
        way.open(f, link, [&](Document& document) {
            EXPECT_EQ(document.path, fs::canonical(f.file));
            EXPECT_EQ(missing_media(document.project(), document.path), std::vector<std::string>{});
            EXPECT_TRUE(same_samples(f.mix(document), before));
            touch(document);
            const bool groups_off = document.project().groups_off;
            auto saved = document.save();
            ASSERT_TRUE(saved) << saved.error().message;
            auto read = read_project_file(f.file);
            ASSERT_TRUE(read) << read.error().display();
            EXPECT_EQ(read->groups_off, groups_off) << "the linked file took the save";
        });
        EXPECT_EQ(fs::read_symlink(link), f.file);
        for (const char* beside : { "Linked.kesto.bak", "Versions", "Song.kesto", "Linked.kesto.tmp" })
            EXPECT_FALSE(fs::exists(f.root / beside)) << beside;
        EXPECT_TRUE(fs::exists(f.folder / "Song.kesto.bak"));
        EXPECT_EQ(list_project_versions(f.file).size(), 1u);
    }
}

// A save under a new name whose copy of a media file could not be made (a
// full disk), or whose project file could not be written after the copies,
// is a failure naming what stopped it, and the document keeps its file and
// the files it played, in the window and for the assistant alike.
TEST(ProjectReach, ASaveAsThatCannotBringItsMediaSaysWhichAndKeepsTheOriginals) {
    /** A copy cut short by a full disk; the new project file's place a
        folder (refused before any copy); the project file's write failing
        once every copy is made. */
    enum class Fails { Copy, Name, FileAfterTheCopies };
    struct Case {
        const char* name;
        bool in_window;
        Fails fails;
    };
    const Case cases[] = {
        { "a copy cut short, the window's action", true, Fails::Copy },
        { "a copy cut short, save_project", false, Fails::Copy },
        { "the file not written, the window's action", true, Fails::Name },
        { "the file not written, save_project", false, Fails::Name },
        { "the file not written after the copies, the window's action", true, Fails::FileAfterTheCopies },
        { "the file not written after the copies, save_project", false, Fails::FileAfterTheCopies },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReachFixture f;
        const orvella::testing::WorkingFolder in(f.root);
        Document document = f.open_by("music/song/Song.kesto");
        touch(document);
        const Project before = document.project();
        const fs::path target = f.root / "copies/Copy/Copy.kesto";
        const bool full_disk = c.fails == Fails::Copy;
        if (c.fails == Fails::Name)
            fs::create_directories(target / "in the way");
        // The project file's own rename is the last step of its write: the
        // media copies are renamed by the copy itself, never through here.
        static bool copies_made = false;
        copies_made = false;
        const auto failing_rename = [](const char* from, const char* to) {
            if (std::string_view(to).ends_with("Copy.kesto")) {
                copies_made = fs::exists(fs::path(to).parent_path() / "Audio Files/c.wav");
                errno = EIO;
                return -1;
            }
            return ::rename(from, to);
        };
        std::optional<project_file::SyncCalls> sync_calls;
        if (c.fails == Fails::FileAfterTheCopies)
            sync_calls = project_file::exchange_sync_calls({ ::fsync, failing_rename });

        std::string error;
        std::optional<fs::path> path_after;
        Project project_after;
        bool unsaved_after = false;
        {
            std::optional<orvella::testing::FileSizeLimit> full;
            if (full_disk)
                full.emplace(4096);
            if (c.in_window) {
                App app = f.r.make(std::move(document));
                EXPECT_EQ(app.save_as(true), SaveOutcome::Pending);
                f.r.dialogs->answer("save-project", target);
                app.poll_save_dialog();
                error = app.error_message().value_or("");
                path_after = app.document()->path;
                project_after = app.document()->project();
                unsaved_after = app.document()->unsaved();
            } else {
                const auto answer = f.call(document, "save_project", json{ { "path", "copies/Copy/Copy" } });
                EXPECT_FALSE(answer) << answer->dump();
                error = answer ? "" : "Cannot save: " + answer.error();
                path_after = document.path;
                project_after = document.project();
                unsaved_after = document.unsaved();
            }
        }
        if (sync_calls)
            project_file::exchange_sync_calls(*sync_calls);
        // The copy that could not be written is named, not its source, and
        // nothing the failed save made is left: no folder, no half copy, no
        // copy made for a file that was then not written.
        if (full_disk)
            EXPECT_TRUE(error.starts_with("Cannot save: " + (target.parent_path() / "Audio Files/a.wav").string() +
                                          ": "))
                << error;
        else
            EXPECT_TRUE(error.starts_with("Cannot save: " + target.string() + ": ")) << error;
        if (c.fails == Fails::FileAfterTheCopies) {
            EXPECT_TRUE(copies_made) << "the file's write failed before the copies were made";
        }
        EXPECT_EQ(fs::exists(f.root / "copies"), c.fails == Fails::Name);
        EXPECT_FALSE(fs::exists(target.parent_path() / "Audio Files"));
        EXPECT_EQ(path_after, f.file);
        EXPECT_EQ(project_after, before);
        EXPECT_TRUE(unsaved_after);
        EXPECT_EQ(missing_media(project_after, path_after), std::vector<std::string>{});
        EXPECT_FALSE(fs::is_regular_file(target));
    }
}

using orvella::testing::names_in;

// A name that cannot be written is refused naming it, before any media is
// copied or any mix rendered, and a write that fails on the way (a full
// disk) takes back what it made: nothing is left beside the name, no media
// folder, no half copy, no temporary file. A read-only folder and a full
// disk are small file systems of the test's own, which root cannot write
// past as it writes past a folder's mode.
TEST(ProjectReach, ANameThatCannotBeWrittenIsRefusedByNameLeavingNothing) {
    struct Way {
        const char* what;
        const char* name;
        /** Writes `target`; the failure's words, none when it wrote. */
        std::function<std::optional<std::string>(ReachFixture&, Document&, const fs::path& target)> write;
    };
    const Way ways[] = {
        { "save as through the window's action", "Copy.kesto",
          [](ReachFixture& f, Document& document, const fs::path& target) {
              App app = f.r.make(std::move(document));
              EXPECT_EQ(app.save_as(true), SaveOutcome::Pending);
              f.r.dialogs->answer("save-project", target);
              app.poll_save_dialog();
              return app.error_message();
          } },
        { "save_project", "Copy.kesto",
          [](ReachFixture& f, Document& document, const fs::path& target) -> std::optional<std::string> {
              const auto answer = f.call(document, "save_project", json{ { "path", target.string() } });
              if (answer)
                  return std::nullopt;
              return answer.error();
          } },
        { "export_mix", "mix.wav",
          [](ReachFixture& f, Document& document, const fs::path& target) -> std::optional<std::string> {
              const auto answer =
                  f.call(document, "export_mix", json{ { "path", target.string() }, { "format", "wav32" } });
              if (answer)
                  return std::nullopt;
              return answer.error();
          } },
        { "export_mix to FLAC", "mix.flac",
          [](ReachFixture& f, Document& document, const fs::path& target) -> std::optional<std::string> {
              const auto answer =
                  f.call(document, "export_mix", json{ { "path", target.string() }, { "format", "flac16" } });
              if (answer)
                  return std::nullopt;
              return answer.error();
          } },
        { "export_midi_file", "notes.mid",
          [](ReachFixture& f, Document& document, const fs::path& target) -> std::optional<std::string> {
              document.history.edit("Notes", std::nullopt, [](Project& p) {
                  const auto keys = p.add_track("Keys");
                  EXPECT_TRUE(p.add_midi_clip(keys, 0, k_frames,
                                              NoteList{ Note{ .start = 0, .length = 4800, .key = 60, .velocity = 100 } }));
              });
              const auto answer = f.call(document, "export_midi_file", json{ { "path", target.string() } });
              if (answer)
                  return std::nullopt;
              return answer.error();
          } },
    };
    for (const Way& way : ways) {
        for (const orvella::testing::UnwritableName& kind : orvella::testing::unwritable_names()) {
            SCOPED_TRACE(std::string(way.what) + " over " + kind.what);
            ReachFixture f;
            Document document = f.open_by(f.file.string());
            const fs::path folder = f.root / "into";
            std::optional<orvella::testing::SmallMount> mounted;
            const auto planted = orvella::testing::plant_unwritable(kind, folder, way.name, mounted);
            if (!planted)
                continue;
            const fs::path target = *planted;
            const auto before = names_in(folder);
            const bool full_disk = kind.what == std::string_view("a full disk");
            std::optional<std::string> refusal;
            {
                // Refused before any work: a copy begun would fail here and
                // name itself instead of the name.
                std::optional<orvella::testing::FileSizeLimit> nothing_written;
                if (!full_disk)
                    nothing_written.emplace(4096);
                refusal = way.write(f, document, target);
            }
            ASSERT_TRUE(refusal);
            // The name itself, refused before any copy; for a copy cut short
            // the copy in the folder it made.
            EXPECT_NE(refusal->find(full_disk ? folder.string() : target.string()), std::string::npos) << *refusal;
            if (!full_disk) {
                EXPECT_EQ(refusal->find("Audio Files"), std::string::npos) << *refusal;
            }
            EXPECT_EQ(names_in(folder), before);
            if (kind.what == std::string_view("a read-only file")) {
                EXPECT_NE(refusal->find(target.string() + " is read-only"), std::string::npos) << *refusal;
            }
            if (kind.at_temporary_name) {
                EXPECT_NE(refusal->find(target.string() + ".tmp: "), std::string::npos) << *refusal;
                EXPECT_EQ(refusal->find("Is a directory"), std::string::npos) << *refusal;
                EXPECT_EQ(names_in(target.string() + ".tmp").size(),
                          std::string_view(kind.what).starts_with("a folder holding") ? 1u : 0u);
            }
        }
    }
}

// A Save as or an export to a link the user gave is written where the link
// leads: the file it leads to becomes the project (its media beside it) or
// the mix, and the link stays a link; a link that leads nowhere or to a
// folder is refused and makes nothing.
TEST(ProjectReach, ASaveAsOrAnExportToALinkWritesWhereItLeadsAndKeepsTheLink) {
    ReachFixture f;
    Document document = f.open_by(f.file.string());
    const fs::path elsewhere = f.root / "elsewhere/Kept.kesto";
    fs::create_directories(elsewhere.parent_path());
    std::ofstream(elsewhere) << "an older file";
    const fs::path link = f.root / "Link.kesto";
    fs::create_symlink(elsewhere, link);
    const auto answer = f.call(document, "save_project", json{ { "path", link.string() } });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), elsewhere);
    EXPECT_EQ(document.path, fs::canonical(elsewhere));
    std::vector<std::string> missing;
    EXPECT_TRUE(same_samples(f.mix_of_file(elsewhere, missing), f.mix(document)));
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(f.root / "elsewhere/Audio Files/c.wav"));

    const fs::path nowhere = f.root / "Nowhere.kesto";
    fs::create_symlink(f.root / "gone/Gone.kesto", nowhere);
    const auto refused = f.call(document, "save_project", json{ { "path", nowhere.string() } });
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find(nowhere.string()), std::string::npos) << refused.error();
    EXPECT_FALSE(fs::exists(f.root / "gone"));

    const fs::path mix = f.root / "elsewhere/Mix.wav";
    std::ofstream(mix) << "an older mix";
    const fs::path to_mix = f.root / "Mix.wav";
    fs::create_symlink(mix, to_mix);
    const auto exported = f.call(document, "export_mix", json{ { "path", to_mix.string() }, { "format", "wav32" } });
    ASSERT_TRUE(exported) << exported.error();
    EXPECT_EQ(fs::read_symlink(to_mix), mix);
    EXPECT_GT(fs::file_size(mix), 1000u);
    const fs::path to_folder = f.root / "Folder.wav";
    fs::create_directory_symlink(f.root / "elsewhere", to_folder);
    const auto into_folder =
        f.call(document, "export_mix", json{ { "path", to_folder.string() }, { "format", "wav32" } });
    ASSERT_FALSE(into_folder);
    EXPECT_NE(into_folder.error().find(to_folder.string()), std::string::npos) << into_folder.error();
    EXPECT_TRUE(fs::is_symlink(to_folder));
}

} // namespace
} // namespace orvella::ui::test
