/*
 * Checks the stored list of scanned plugin files: its exact JSON text, what loading accepts, how
 * saving fails, and how a rescan picks files. The cycle is load, update, record, save: update
 * drops vanished files and returns the targets to examine, record stores a result together with
 * the file's modification time, and save writes the whole map. Loading is all or nothing, and a
 * rejected or unreadable file gives an empty database with version 0. Changes made by update and
 * record stay in memory until save.
 */
#include "orvella/plugins/scan_database.hpp"

#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace orvella::plugins {
namespace {

namespace fs = std::filesystem;
using Plugins = std::vector<PluginDescriptor>;

// Reads raw bytes, so line ends compare exactly. A file that cannot be opened gives an empty
// string.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates the parent folders, so a name such as e.lv2/manifest.ttl also makes the bundle folder.
// The stream is a temporary that closes at the end of the statement, so a set_modified that
// follows is not undone by a late write.
void write_file(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Sets access and modification time alike, in whole seconds, which may be negative. Flags of 0
// make it follow links. A failed assertion leaves this helper but not the calling test.
void set_modified(const fs::path& file, std::int64_t seconds) {
    const timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Fills the fields that k_found spells out. The instrument flag keeps its default, which is saved
// as false.
PluginDescriptor plugin(std::string id, fs::path path, std::vector<std::string> tags = {}) {
    PluginDescriptor d;
    d.format = Format::Clap;
    d.id = id;
    d.name = "Plug-in " + id;
    d.vendor = "V";
    d.version = "1";
    d.path = std::move(path);
    d.tags = std::move(tags);
    return d;
}

// An empty Plugins list is a success that found nothing and is stored as "Ok": []. A failure is
// stored as "Err" with its message.
FileEntry entry(Format format, std::uint64_t modified, Result<Plugins> result) {
    return FileEntry{ format, modified, std::move(result) };
}

// The text is compared byte for byte: two spaces per level and no line break at the end.
const char* const k_timed_out = R"({
  "version": 1,
  "files": {
    "/p/x.clap": {
      "format": "Clap",
      "modified": 1700000000,
      "result": {
        "Err": "scanning took more than 30 s"
      }
    }
  }
})";

// Files appear in the order of the map's path keys, not in the order in which they were added.
const char* const k_found = R"({
  "version": 1,
  "files": {
    "/p/a/b.so": {
      "format": "Vst2",
      "modified": 0,
      "result": {
        "Ok": []
      }
    },
    "/p/a.clap": {
      "format": "Clap",
      "modified": 7,
      "result": {
        "Ok": [
          {
            "format": "Clap",
            "id": "a",
            "name": "Plug-in a",
            "vendor": "V",
            "version": "1",
            "path": "/p/a.clap",
            "instrument": false,
            "tags": []
          }
        ]
      }
    }
  }
})";

TEST(ScanDatabaseFile, WrittenTextIsExact) {
    orvella::testing::TempDir dir;
    struct Case {
        Database db;
        const char* text;
    };
    Database timed_out;
    timed_out.version = 1;
    timed_out.files.emplace("/p/x.clap",
                            entry(Format::Clap, 1700000000, fail("scanning took more than 30 s")));
    Database found;
    found.version = 1;
    // By components "a" comes before "a.clap", though "/p/a.clap" sorts first as text.
    found.files.emplace("/p/a.clap", entry(Format::Clap, 7, Plugins{ plugin("a", "/p/a.clap") }));
    found.files.emplace("/p/a/b.so", entry(Format::Vst2, 0, Plugins{}));
    const Case cases[] = {
        { timed_out, k_timed_out },
        { found, k_found },
        { Database{}, "{\n  \"version\": 0,\n  \"files\": {}\n}" },
    };
    // The folders cache/orvella do not exist yet, so the first save has to create them. Later
    // cases overwrite the same file, and the last text is the shortest, so a leftover tail would
    // show.
    const fs::path file = dir / "cache/orvella/plugins.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(c.db.save(file).ok());
        EXPECT_EQ(read_file(file), c.text);
        // A database of version 0 can be saved, but load accepts version 1 and returns an empty
        // database for the other case.
        EXPECT_EQ(Database::load(file), c.db.version == 1 ? c.db : Database{});
    }
}

// The strings hold quotes, a tab, a line break, a backslash, a control character and a two-byte
// UTF-8 letter, which must survive JSON escaping in both keys and values.
TEST(ScanDatabaseFile, RoundTripKeepsEveryField) {
    orvella::testing::TempDir dir;
    Database db;
    db.version = 1;
    auto synth = plugin("org.x:synth", "/q/Synth \"1\".clap", { "Instrument", "Synthesizer" });
    synth.instrument = true;
    synth.format = Format::Vst3;
    // The time is 2^64 - 1, which a double cannot hold exactly, so it has to be read as an
    // integer. The repeated descriptor must come back twice, and its path need not match the key.
    db.files.emplace("/q/Synth \"1\".vst3", entry(Format::Vst3, 18446744073709551615u, Plugins{ synth, synth }));
    db.files.emplace("/q/\xc3\xa9\t.lv2", entry(Format::Lv2, 3, fail("error: line\nbreak \\ \x01")));
    db.files.emplace("relative/x.component", entry(Format::Au, 4, fail("AU plugins are not supported yet")));
    const fs::path file = dir / "plugins.json";
    ASSERT_TRUE(db.save(file).ok());
    EXPECT_EQ(Database::load(file), db);
}

TEST(ScanDatabaseFile, DamagedOrForeignFilesLoadEmpty) {
    const std::string entry_text =
        R"({"format":"Clap","modified":5,"result":{"Err":"x"}})";
    // The first argument goes directly before "files" and must bring its own trailing comma. An
    // empty one yields a file without a version.
    auto file_with = [&](const std::string& top, const std::string& entry) {
        return "{" + top + R"("files":{"/p/a.clap":)" + entry + "}}";
    };
    struct Case {
        std::string text;
        bool loads;
    };
    // Unknown fields are skipped, and structs may also be arrays in field order: version, files,
    // then format, modified, result. Missing or repeated fields, wrong letter case, 5.0 for an
    // integer, a result with both or neither outcome, and trailing text each reject the whole
    // file. /p/a.clap and /p//a.clap are equal as paths and count as a repeated key. In the raw
    // string \xff stays four characters, an escape that JSON does not know.
    const Case cases[] = {
        { file_with(R"("version":1,)", entry_text), true },
        { file_with(R"("version":1,"written_by":{"x":[1,null]},)", entry_text), true },
        { R"([1,{"/p/a.clap":[{"Lv2":null},5,{"Ok":[]}]}])", true },
        { file_with(R"("version":2,)", entry_text), false },
        { file_with(R"("version":0,)", entry_text), false },
        { file_with("", entry_text), false },
        { file_with(R"("version":1,"version":1,)", entry_text), false },
        { file_with(R"("version":-1,)", entry_text), false },
        { R"({"version":1,"files":{"/p/a.clap":)" + entry_text + ",}}", false }, // trailing comma
        { file_with(R"("version":1,)", R"({"format":"Clap","result":{"Err":"x"}})"), false },
        { file_with(R"("version":1,)", R"({"format":"clap","modified":5,"result":{"Err":"x"}})"), false },
        { file_with(R"("version":1,)", R"({"format":"Clap","modified":5,"result":{"Ok":[],"Err":"x"}})"), false },
        { file_with(R"("version":1,)", R"({"format":"Clap","modified":5,"result":{}})"), false },
        { file_with(R"("version":1,)", R"({"format":"Clap","modified":5.0,"result":{"Err":"x"}})"), false },
        { file_with(R"("version":1,)", R"({"format":"Clap","modified":5,"result":{"Ok":[{"id":"a"}]}})"), false },
        { R"({"version":1,"files":{"/p/a.clap":)" + entry_text + R"(,"/p//a.clap":)" + entry_text + "}}", false },
        { R"({"version":1})", false },
        { file_with(R"("version":1,)", entry_text) + " x", false },
        { file_with(R"("version":1,)", R"({"format":"Clap","modified":5,"result":{"Err":"\xff"}})"), false },
        { "", false },
    };
    orvella::testing::TempDir dir;
    const fs::path file = dir / "plugins.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write_file(file, c.text);
        const Database db = Database::load(file);
        // Version and entry count are checked together, so a file rejected halfway must not leave
        // some of its content behind.
        EXPECT_EQ(db.version, c.loads ? 1u : 0u);
        EXPECT_EQ(db.files.size(), c.loads ? 1u : 0u);
    }
    // A missing file is the normal first start and loads as an empty database without an error to
    // handle.
    EXPECT_EQ(Database::load(dir / "missing.json"), Database{});
    EXPECT_EQ(Database::load(dir.path()), Database{}) << "a folder is not read";
}

TEST(ScanDatabaseFile, PathsThatAreNotUtf8AreLeftOutAndTheRestIsSaved) {
    log::testing::LogCapture log("orvella_plugins::scan");
    orvella::testing::TempDir dir;
    const fs::path file = dir / "plugins.json";
    // Old content lies in the way to show that save still replaces the file when it has to leave
    // entries out.
    write_file(file, "old");

    Database db;
    db.version = 1;
    // The byte 0xff does not occur in UTF-8, so this key cannot be written as a JSON string. The
    // entry is skipped and save still succeeds.
    db.files.emplace("/p/bad\xff.clap", entry(Format::Clap, 1, Plugins{ plugin("bad", "/p/bad\xff.clap") }));
    db.files.emplace("/p/good.clap", entry(Format::Clap, 2, Plugins{ plugin("good", "/p/good.clap") }));
    // A readable key whose descriptor points at a path that is not UTF-8.
    db.files.emplace("/p/link.clap", entry(Format::Clap, 3, Plugins{ plugin("odd", "/p/odd\xfe.clap") }));

    ASSERT_TRUE(db.save(file).ok());
    const Database back = Database::load(file);
    ASSERT_EQ(back.files.size(), 1u);
    EXPECT_EQ(back.files.begin()->first, "/p/good.clap");
    EXPECT_EQ(back.files.begin()->second, db.files.at("/p/good.clap"));
    EXPECT_EQ(db.files.size(), 3u) << "the database in memory keeps every entry";
    // The first warning shows the bad byte as U+FFFD, the bytes ef bf bd. The second names the
    // key, which is readable, although the bad path is the one inside its descriptor.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "warning leaving /p/bad\xef\xbf\xbd.clap out of the saved plugin list: path contains "
                               "invalid UTF-8 characters",
                               "warning leaving /p/link.clap out of the saved plugin list: path contains invalid "
                               "UTF-8 characters" }));
}

TEST(ScanDatabaseFile, SaveFailuresAreReportedAndTouchNothing) {
    orvella::testing::TempDir dir;
    write_file(dir / "plain", "not a folder");
    Database db;
    db.version = 1;
    db.files.emplace("/p/a.clap", entry(Format::Clap, 1, Plugins{}));

    // A plain file stands where the parent folder should be, so the folder cannot be created and
    // the file must keep its content.
    auto into_file = db.save(dir / "plain/plugins.json");
    ASSERT_FALSE(into_file.ok());
    EXPECT_FALSE(into_file.error().message.empty());
    EXPECT_EQ(read_file(dir / "plain"), "not a folder");

    // On Linux this device opens normally and fails when data is written, so the error appears
    // only if save checks the write and not just the open.
    auto full = db.save("/dev/full");
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error().message, "No space left on device");

    // A folder cannot be opened for writing, and the message is the system's own text.
    auto folder = db.save(dir.path());
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().message, "Is a directory");
}

// Times are unsigned seconds. A time before 1970 becomes 0 instead of wrapping to a huge number,
// and a missing file gives 0 as well, so 0 does not prove that a file exists.
TEST(ScanDatabaseFile, ModificationTimesFollowLinksAndStartAt1970) {
    orvella::testing::TempDir dir;
    write_file(dir / "a.clap", "x");
    set_modified(dir / "a.clap", 1234567890);
    // The relative target is resolved from the link's own folder. The link itself is new, so
    // reading its time instead of the target's would not give 1234567890.
    fs::create_symlink("a.clap", dir / "link.clap");
    write_file(dir / "old.clap", "x");
    set_modified(dir / "old.clap", -5);

    EXPECT_EQ(modified_seconds(dir / "a.clap"), 1234567890u);
    EXPECT_EQ(modified_seconds(dir / "link.clap"), 1234567890u);
    EXPECT_EQ(modified_seconds(dir / "old.clap"), 0u);
    EXPECT_EQ(modified_seconds(dir / "missing.clap"), 0u);
}

class ScanUpdate : public ::testing::Test {
protected:
    orvella::testing::TempDir dir;
    // Built from dir, which therefore has to be declared first. The folder does not exist until
    // write_file puts something into it.
    fs::path root = dir / "plugins";

    // Searches this test's folder instead of the system's plugin folders. The returned function
    // captures the fixture by pointer and must not outlive it.
    CandidateLister lister() {
        return [this](Format format) {
            const fs::path folders[] = { root };
            return find_candidates(format, folders);
        };
    }

    // Keeps the order of the targets, so the tests also check the order in which files are to be
    // examined.
    std::vector<std::string> names(const std::vector<ScanTarget>& targets) {
        std::vector<std::string> out;
        for (const auto& t : targets)
            out.push_back(std::string(format_as_str(t.format)) + " " + t.path.filename().native());
        return out;
    }
};

TEST_F(ScanUpdate, ExaminesNewTouchedAndUnstartedFilesOnly) {
    // The last three names create folders. The folder is the candidate there, not the file inside
    // it.
    for (const char* name : { "a.clap", "b.clap", "c.clap", "d.so", "e.lv2/manifest.ttl", "f.vst3/x",
                              "g.component/x" })
        write_file(root / name, "x");
    // A fixed old time makes the later step to 2000 a certain change, however fast the test runs.
    for (const char* name : { "a.clap", "b.clap", "c.clap", "d.so" })
        set_modified(root / name, 1000);

    Database db;
    // Targets are grouped by format and not sorted by name across formats: vst3 f.vst3 comes
    // before vst2 d.so.
    EXPECT_EQ(names(db.update(lister())),
              (std::vector<std::string>{ "clap a.clap", "clap b.clap", "clap c.clap", "vst3 f.vst3", "vst2 d.so",
                                         "lv2 e.lv2", "au g.component" }));
    // Listing targets does not set the version. The first record does.
    EXPECT_EQ(db.version, 0u);

    db.record(Format::Clap, root / "a.clap", Plugins{ plugin("a", root / "a.clap") });
    db.record(Format::Clap, root / "b.clap", fail("error: the plugin refused to start"));
    // This failure says that the scanner never started, so nothing is known about the file and
    // update lists it again. The failure of b.clap came from an actual scan and stands until the
    // file changes.
    db.record(Format::Clap, root / "c.clap", fail("cannot start the scanner: No such file or directory"));
    db.record(Format::Vst2, root / "d.so", Plugins{});
    db.record(Format::Vst3, root / "f.vst3", fail("VST3 plugins are not supported yet"));
    db.record(Format::Lv2, root / "e.lv2", fail("LV2 plugins are not supported yet"));
    db.record(Format::Au, root / "g.component", fail("AU plugins are not supported yet"));
    EXPECT_EQ(db.version, 1u);
    EXPECT_EQ(db.files.at(root / "a.clap").modified, 1000u);

    EXPECT_EQ(names(db.update(lister())), (std::vector<std::string>{ "clap c.clap" }))
        << "an unchanged file is not examined again, even when its scan failed";

    set_modified(root / "a.clap", 2000);
    // A stored format that differs from the one the file is now listed under is enough to examine
    // it again, even with the same modification time.
    db.files.at(root / "d.so").format = Format::Clap; // as if found as another standard before
    // A copy, so that a change made by update would show. The entry still has time 1000 while the
    // file has 2000, so a scan that breaks off before recording leaves the file due next time.
    const auto before = db.files.at(root / "a.clap");
    EXPECT_EQ(names(db.update(lister())), (std::vector<std::string>{ "clap a.clap", "clap c.clap", "vst2 d.so" }));
    EXPECT_EQ(db.files.at(root / "a.clap"), before) << "an entry stays as it was until its file is recorded";
}

TEST_F(ScanUpdate, VanishedFilesLeaveTheDatabaseButStayInTheFileUntilSaved) {
    write_file(root / "a.clap", "x");
    write_file(root / "b.clap", "x");
    Database db;
    for (const auto& target : db.update(lister()))
        db.record(target.format, target.path, Plugins{});
    const fs::path file = dir / "plugins.json";
    ASSERT_TRUE(db.save(file).ok());

    fs::remove(root / "b.clap");
    Database next = Database::load(file);
    // The time of a.clap survived saving and loading, so nothing is due. The same call still
    // removed b.clap from memory, so an empty target list does not mean that there is nothing to
    // save.
    EXPECT_TRUE(next.update(lister()).empty());
    EXPECT_EQ(next.files.size(), 1u);
    EXPECT_TRUE(next.files.contains(root / "a.clap"));
    EXPECT_EQ(Database::load(file).files.size(), 2u);

    ASSERT_TRUE(next.save(file).ok());
    EXPECT_EQ(Database::load(file), next);
}

} // namespace
} // namespace orvella::plugins
