/*
 * Checks a plug-in scan from the choice of files to the saved database, along with the child
 * process limit and the handle for a scan started in the background. The fixture replaces both the
 * search for files and their examination with callbacks, and notes the progress visible at each
 * examination. Its tests share one database file, so a second scan within a test sees what the
 * first one saved. The last two tests use the real functions with a probe program or a program
 * path that does not exist.
 */
#include "orvella/plugins/plugin_scanner.hpp"

#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orvella::plugins {
namespace {

namespace fs = std::filesystem;
using Plugins = std::vector<PluginDescriptor>;

// Reads the bytes unchanged, so two saves can be compared exactly. A file that cannot be opened
// gives an empty string.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the same descriptor for the scripted examination and for the expected result, so the two
// can be compared whole.
PluginDescriptor plugin_of(const fs::path& path, std::string id) {
    PluginDescriptor d;
    d.format = Format::Clap;
    d.id = std::move(id);
    d.name = "Found";
    d.path = path;
    return d;
}

/** One examination as the scan made it, with the progress seen then. */
struct Examined {
    Format format;
    fs::path path;
    std::string current_file;
    std::size_t done_before;
    std::size_t total;
    bool total_known;
    friend bool operator==(const Examined&, const Examined&) = default;
};

class PluginScan : public ::testing::Test {
protected:
    // A format that the caller leaves out of the map gets an empty list, because operator[] adds
    // one.
    Database scan(std::map<Format, std::vector<fs::path>> candidates, bool rescan = false) {
        ScanOptions options;
        options.database = database_file;
        options.rescan = rescan;
        return run_plugin_scan(
            options, progress, [&](Format format) { return candidates[format]; },
            [&](Format format, const fs::path& path) -> Result<Plugins> {
                // Recorded before the outcome is chosen, so files that fail are listed too.
                examined.push_back({ format, path, progress.current(), progress.files_done.load(),
                                     progress.files_total.load(), progress.total_known.load() });
                // The file name picks the outcome: this name fails, a .vst3 file holds no
                // plug-ins, and any other file holds one.
                if (path.filename() == "broken.clap")
                    return fail("scanning took more than 30 s");
                if (path.extension() == ".vst3")
                    return Plugins{};
                return Plugins{ plugin_of(path, "found." + path.stem().string()) };
            });
    }

    orvella::testing::TempDir folder;
    // Built from the folder above, which therefore has to be declared first. The subfolders do not
    // exist yet, so saving has to create them.
    fs::path database_file = folder / "cache/orvella/plugins.json";
    ScanProgress progress;
    std::vector<Examined> examined;
};

TEST_F(PluginScan, ExaminesEachNewFileInOrderRecordsItAndSaves) {
    const fs::path a = folder / "a.clap";
    const fs::path broken = folder / "broken.clap";
    const fs::path echo = "/usr/lib/vst3/Echo.vst3";
    std::ofstream(a) << "x";
    std::ofstream(broken) << "x";

    const Database result = scan({ { Format::Vst3, { echo } }, { Format::Clap, { a, broken } } });

    // Clap files come before Vst3 ones although the call names Vst3 first. The total of 3 is
    // already known at the first examination, and the count of finished files rises only after
    // each one.
    const std::vector<Examined> expected{
        { Format::Clap, a, "a.clap", 0, 3, true },
        { Format::Clap, broken, "broken.clap", 1, 3, true },
        { Format::Vst3, echo, "Echo.vst3", 2, 3, true },
    };
    EXPECT_EQ(examined, expected);
    EXPECT_EQ(progress.files_done.load(), 3u);
    EXPECT_EQ(result.version, 1u);
    ASSERT_EQ(result.files.size(), 3u);
    EXPECT_EQ(result.files.at(a).result.value(), Plugins{ plugin_of(a, "found.a") });
    // A failed examination is kept as the file's entry and does not stop the files after it.
    EXPECT_EQ(result.files.at(broken).result.error().message, "scanning took more than 30 s");
    EXPECT_EQ(result.files.at(echo).result.value(), Plugins{});
    EXPECT_EQ(Database::load(database_file), result) << "the scan saves what it gives";

    // Nothing new: nothing examined and nothing saved, even though the
    // vanished file's entry is gone from the result.
    fs::remove(broken);
    const std::string saved = file_text(database_file);
    examined.clear();
    // Left true by the first scan; reset so that the check below proves the second scan sets it
    // again.
    progress.total_known = false;
    const Database again = scan({ { Format::Vst3, { echo } }, { Format::Clap, { a } } });
    EXPECT_TRUE(examined.empty());
    EXPECT_EQ(again.files.size(), 2u);
    // The file on disk still lists three entries while the result holds two, as dropping an entry
    // does not cause a save by itself.
    EXPECT_EQ(file_text(database_file), saved);
    EXPECT_TRUE(progress.total_known.load());
    // The total counts files to examine and not candidates, so two known files give 0.
    EXPECT_EQ(progress.files_total.load(), 0u);
}

TEST_F(PluginScan, ARescanOfNothingSavesAnEmptyDatabase) {
    Database old;
    old.version = 1;
    // An entry whose file does not exist, which the rescan has to drop.
    old.files.emplace(folder / "gone.clap", FileEntry{ Format::Clap, 5, Plugins{} });
    ASSERT_TRUE(old.save(database_file).ok());

    const Database result = scan({}, true);
    EXPECT_TRUE(examined.empty());
    EXPECT_EQ(result, Database{});
    // Unlike the plain scan above, a rescan saves even though it examined nothing; otherwise the
    // old entry would still be on disk.
    EXPECT_EQ(file_text(database_file), database_text(Database{}));
    EXPECT_NE(database_text(Database{}).find("\"version\": 0"), std::string::npos) << database_text(Database{});
}

TEST_F(PluginScan, AFailedSaveIsLoggedAndTheResultStillGiven) {
    // A plain file cannot hold the database's subfolder, so the save fails whatever rights the
    // user has.
    std::ofstream(folder / "cache") << "a file where the folder should be";
    const fs::path a = folder / "a.clap";
    std::ofstream(a) << "x";
    log::testing::LogCapture logs("orvella_plugins::scan");

    const Database result = scan({ { Format::Clap, { a } } });
    EXPECT_EQ(result.files.size(), 1u);
    ASSERT_EQ(logs.lines().size(), 1u);
    // Only the start of the line is compared, which leaves the system's reason after the colon
    // open.
    EXPECT_TRUE(logs.lines()[0].starts_with("warning cannot save the plugin list to " + database_file.string() + ": "))
        << logs.lines()[0];
}

TEST(ScanInChild, AChildPastItsLimitIsEndedAndToldInWholeSeconds) {
    using namespace std::chrono_literals;
    struct Case {
        const char* file;
        std::chrono::milliseconds limit;
        const char* outcome; // "" when it answered in time
    };
    // The limit is told in whole seconds, rounded down: 1500 ms / 1000 gives 1 s. Neither file is
    // created; the child only gets the path.
    const Case cases[] = {
        { "hang.clap", 1000ms, "scanning took more than 1 s" },
        { "hang.clap", 1500ms, "scanning took more than 1 s" },
        // A limit that outlasts a child starting on a loaded machine.
        { "quick.clap", 30000ms, "" },
    };
    orvella::testing::TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " in " + std::to_string(c.limit.count()) + " ms");
        const auto scanned = scan_in_child(ORVELLA_EXE_PROBE, Format::Clap, folder / c.file, c.limit);
        if (*c.outcome == '\0') {
            ASSERT_TRUE(scanned.ok()) << scanned.error().message;
            EXPECT_TRUE(scanned->empty());
        } else {
            ASSERT_FALSE(scanned.ok());
            EXPECT_EQ(scanned.error().message, c.outcome);
        }
    }
}

TEST(ScanHandle, JoinGivesTheScanResultOrTheCrash) {
    orvella::testing::TempDir folder;
    ScanOptions options;
    options.database = folder / "plugins.json";
    // Starting the scanner fails for each file. That has to end up in the file's entry while the
    // scan itself still succeeds.
    options.program = "/nonexistent/orvella";
    options.user_folders = { folder.path() };
    options.rescan = true;
    std::ofstream(folder / "x.clap") << "x";
    auto progress = std::make_shared<ScanProgress>();
    auto started = start_plugin_scan(options, progress);
    ASSERT_TRUE(started.ok()) << started.error().message;
    auto joined = started->join();
    ASSERT_TRUE(joined.ok()) << joined.error().message;
    const auto& entry = joined->files.at(folder / "x.clap");
    EXPECT_EQ(entry.result.error().message, "cannot start the scanner: No such file or directory");
    // The two counters are compared with each other, so the test does not depend on how many files
    // the scan found.
    EXPECT_EQ(progress->files_done.load(), progress->files_total.load());

    std::promise<Database> failing;
    // Stands for an exception that ends the scan thread. join() has to turn it into an error
    // value, and its own text, "boom", does not reach the caller.
    failing.set_exception(std::make_exception_ptr(std::runtime_error("boom")));
    ScanHandle crashed(failing.get_future());
    auto outcome = crashed.join();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().message, "the scan crashed");
}

} // namespace
} // namespace orvella::plugins
