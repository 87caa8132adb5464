/*
 * Checks how scanned plug-ins are listed, looked up and described to the user. The first tests
 * build a Database in memory and call the listing and lookup functions directly. The fixture's
 * tests run the real program instead: they save a database under a temporary cache folder, point
 * the child there through its environment, and compare its exit status and text. The database
 * therefore has to be saved before the run, at the path the program derives from that environment.
 */
#include "plugin_modes.hpp"

#include "orvella/plugins/plugin_discovery.hpp"
#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/plugins/scan_database.hpp"

#include "orvella/testing/temp_dir.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;
using plugins::Database;
using plugins::FileEntry;
using plugins::Format;
using plugins::PluginDescriptor;
using Plugins = std::vector<PluginDescriptor>;

// Leaves the version and tags at their defaults, as the tests here do not compare them.
PluginDescriptor plugin(Format format, std::string id, std::string name, std::string vendor, fs::path path,
                        bool instrument = false) {
    PluginDescriptor d;
    d.format = format;
    d.id = std::move(id);
    d.name = std::move(name);
    d.vendor = std::move(vendor);
    d.path = std::move(path);
    d.instrument = instrument;
    return d;
}

// The list is written to a C stream, so a temporary file catches it; the system removes that file
// when it is closed.
std::string listed(const Database& database) {
    std::FILE* file = std::tmpfile();
    write_plugin_list(database, file);
    std::string text = testing::read_whole(file);
    std::fclose(file);
    return text;
}

TEST(PluginList, SortsByStandardThenLowerCaseVendorAndNameAndPadsByCharacters) {
    Database db;
    db.version = 1;
    // An entry holds the format, a number that plays no part in these tests, and a result that is
    // either the plug-ins found or an error. The entries are added out of order so that the
    // listing has to sort them itself.
    db.files.emplace("/p/b.lv2", FileEntry{ Format::Lv2, 1,
                                            Plugins{ plugin(Format::Lv2, "urn:b", "zeta", "Émile", "/p/b.lv2"),
                                                     plugin(Format::Lv2, "urn:a", "Ärger", "émile", "/p/b.lv2") } });
    db.files.emplace("/p/a.clap",
                     FileEntry{ Format::Clap, 1,
                                Plugins{ plugin(Format::Clap, "x", "Beta", "acme", "/p/a.clap", true),
                                         plugin(Format::Clap, "y", "alpha", "Acme", "/p/a.clap"),
                                         plugin(Format::Clap, "z", std::string(40, 'L'), "", "/p/a.clap") } });
    // This failure is added before the one under /p/a, yet has to be listed after it, because
    // failures go by path.
    db.files.emplace("/p/c.clap", FileEntry{ Format::Clap, 1, fail("the plugin crashed the scanner (signal: 11 (SIGSEGV))") });
    db.files.emplace("/p/a/z.vst3", FileEntry{ Format::Vst3, 1, fail("error: VST3 plugins are not supported yet") });
    // A file that was examined and holds no plug-in counts neither as a plug-in nor as a failure:
    // the totals stay at 2 + 3 = 5 and 2.
    db.files.emplace("/p/empty.clap", FileEntry{ Format::Clap, 1, Plugins{} });

    // The name of 40 characters is wider than its column. It is printed in full and pushes the
    // rest of its line to the right instead of being cut.
    const std::string expected =
        // CLAP before LV2; "" (no vendor) before "acme"; "alpha" before "beta" whatever their case.
        "CLAP  " + std::string(40, 'L') + "                          effect     /p/a.clap\n"
        "CLAP  alpha                            Acme                     effect     /p/a.clap\n"
        "CLAP  Beta                             acme                     instrument /p/a.clap\n"
        // Vendors equal once lower-cased beyond ASCII; then "zeta" before "ärger" by
        // their bytes; "Ä" and "é" count as one character each when padding.
        "LV2   zeta                             Émile                    effect     /p/b.lv2\n"
        "LV2   Ärger                            émile                    effect     /p/b.lv2\n"
        "\n"
        "5 plugin(s), 2 file(s) failed\n"
        "  /p/a/z.vst3: error: VST3 plugins are not supported yet\n"
        "  /p/c.clap: the plugin crashed the scanner (signal: 11 (SIGSEGV))\n";
    EXPECT_EQ(listed(db), expected);
    // With nothing known, the blank line and the totals are still printed.
    EXPECT_EQ(listed(Database{}), "\n0 plugin(s), 0 file(s) failed\n");
}

TEST(PluginLookup, KeyThenNameInAnyCaseThenPartOfAName) {
    Database db;
    db.version = 1;
    db.files.emplace("/p/1.clap", FileEntry{ Format::Clap, 1,
                                             Plugins{ plugin(Format::Clap, "one", "Tape Echo Deluxe", "", "/p/1.clap"),
                                                      plugin(Format::Clap, "two", "Echo", "", "/p/1.clap") } });
    // A failed file has no plug-ins to compare, so the lookup has to pass over it to reach the LV2
    // entry behind.
    db.files.emplace("/p/2.clap", FileEntry{ Format::Clap, 1, fail("broken") });
    // The second id is spelled like the key of the first CLAP plug-in. Its own key is
    // lv2:clap:one, so the query clap:one must give the CLAP plug-in.
    db.files.emplace("/p/3.lv2", FileEntry{ Format::Lv2, 1,
                                            Plugins{ plugin(Format::Lv2, "urn:echo", "Big ECHO", "", "/p/3.lv2"),
                                                     plugin(Format::Lv2, "clap:one", "Ünïcode Reverb", "", "/p/3.lv2") } });
    struct Case {
        const char* query;
        const char* found;  // the id; nullptr: nothing
    };
    // Tape Echo Deluxe stands before Echo and contains the word too, so a search that took the
    // first partial match would give "one" for eCHo.
    const Case cases[] = {
        { "clap:two", "two" },            // the key
        { "lv2:urn:echo", "urn:echo" },
        { "eCHo", "two" },                // the exact name in another case, before any partial match
        { "echo d", "one" },              // part of a name
        { "ECHO", "two" },
        { "big", "urn:echo" },
        { "ünïcode", "clap:one" },        // lower case beyond ASCII
        { "ÜNÏCODE REVERB", "clap:one" },
        { "clap:one", "one" },            // a key wins over a name
        { "zzz", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const PluginDescriptor* found = find_plugin_by_key_or_name(db, c.query);
        if (c.found == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->id, c.found);
        }
    }
}

class PluginCommands : public ::testing::Test {
protected:
    // The cache folder decides where the program looks for its database: tests save it as
    // orvella/plugins.json below that folder, and the child finds it there.
    std::vector<std::string> env() const {
        std::vector<std::string> e{ "TMPDIR=" + folder.path().string(), "HOME=" + (folder / "home").string(),
                                    "XDG_CACHE_HOME=" + (folder / "cache").string() };
        testing::pass_sanitizer_options(e);
        return e;
    }

    orvella::testing::TempDir folder;
};

TEST_F(PluginCommands, ParamsOfAScannedPluginFoundByPartOfItsName) {
    Database db;
    db.version = 1;
    // The entry is written by hand, so the command can find the plug-in without a scan and then
    // load the library from the path given here.
    db.files.emplace(ORVELLA_TEST_CLAP_FULL,
                     FileEntry{ Format::Clap, 1,
                                Plugins{ plugin(Format::Clap, "orvella.test.gain", "Gain", "Orvella tests",
                                                ORVELLA_TEST_CLAP_FULL) } });
    ASSERT_TRUE(db.save(folder / "cache/orvella/plugins.json").ok());

    const auto run = testing::run_orvella({ "plugin-params", "GAI" }, env());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string head = "Gain (clap:orvella.test.gain)\n"
                             "\n"
                             "        id  name                                            min        max    default  shown\n"
                             "         1  Gain                                          0.000      2.000      1.000  1.00 x\n";
    // Only the start is compared, as rows for further parameters follow.
    EXPECT_EQ(run.out.substr(0, head.size()), head);
    // Parameter 2 is hidden; parameter 3 (a name of invalid text) follows.
    EXPECT_EQ(run.out.find("\n         2  "), std::string::npos);
    // The three bytes are U+FFFD in UTF-8, the replacement for invalid text. The literal is split
    // after them because the letters aaa are hex digits and would be taken into the last escape.
    EXPECT_NE(run.out.find("\n         3  \xEF\xBF\xBD" "aaa"), std::string::npos) << run.out;

    const auto missing = testing::run_orvella({ "plugin-params", "zzz" }, env());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "error: no plugin 'zzz'; `orvella plugins` lists them\n");
}

TEST_F(PluginCommands, ListingScansOnlyNewFilesAndSavesTheDatabase) {
    // Every file of the system's folders is known already, unchanged, so
    // that only the bundle in LV2_PATH is new.
    const fs::path home = folder / "home";
    // Answers for HOME alone, so the folders are worked out as if no other variable were set. Its
    // value equals the HOME the child gets, so both arrive at the same paths there.
    const plugins::EnvLookup only_home = [&](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "HOME")
            return home.string();
        return std::nullopt;
    };
    // Each file found is recorded with an empty list, which makes it known without loading it. The
    // totals then do not depend on what the machine has installed.
    Database known;
    for (Format format : { Format::Clap, Format::Vst3, Format::Vst2, Format::Lv2 })
        for (const auto& path : plugins::plugin_candidates(format, {}, only_home))
            known.record(format, path, Plugins{});
    const fs::path database = folder / "cache/orvella/plugins.json";
    ASSERT_TRUE(known.save(database).ok());
    const fs::path bundle = folder / "lv2/orvella-test.lv2";
    // Only the parent is made; the recursive copy creates the bundle folder itself.
    fs::create_directories(bundle.parent_path());
    fs::copy(ORVELLA_TEST_LV2_BUNDLE, bundle, fs::copy_options::recursive);

    auto run_env = env();
    // lilv learns the classes of the LV2 standard from the system's bundles.
    run_env.push_back("LV2_PATH=" + (folder / "lv2").string() + ":/usr/lib/lv2");
    const auto first = testing::run_orvella({ "plugins" }, run_env);
    EXPECT_EQ(first.status, 0) << first.err;
    const std::string path = bundle.string();
    // The five plug-ins without a vendor come before the one that has a vendor, although Orvella
    // Probe would sort earlier by name.
    EXPECT_EQ(first.out, "Scanning plugin folders\u2026\n"
                         "LV2   Orvella Instrument Effect                                 instrument " + path + "\n"
                         "LV2   Orvella Open Gain                                         effect     " + path + "\n"
                         "LV2   Orvella Refuse                                            effect     " + path + "\n"
                         "LV2   Orvella Sink                                              effect     " + path + "\n"
                         "LV2   Orvella Synth                                             instrument " + path + "\n"
                         "LV2   Orvella Probe                    Orvella Tests            effect     " + path + "\n"
                         "\n"
                         "6 plugin(s), 0 file(s) failed\n");
    const Database saved = Database::load(database);
    ASSERT_TRUE(saved.files.contains(bundle));
    // Read back from disk, this shows that the scan was stored under the bundle's path and not
    // merely printed.
    EXPECT_EQ(saved.files.at(bundle).result.value().size(), 6u);

    // Nothing changed: nothing is examined, so nothing is saved, and the
    // list is the same.
    const auto written = fs::last_write_time(database);
    const auto second = testing::run_orvella({ "plugins" }, run_env);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
    // An equal file time shows that the second run did not write the database again, even with the
    // same content.
    EXPECT_EQ(fs::last_write_time(database), written);
}

TEST_F(PluginCommands, ParamsOfAnInstalledLv2Plugin) {
    const fs::path bundle = "/usr/lib/lv2/eg-amp.lv2";
    if (!fs::exists(bundle / "manifest.ttl"))
        GTEST_SKIP() << "the LV2 bundle eg-amp.lv2 is not installed (Debian package lv2-examples)";
    auto found = plugins::scan_plugin_file(Format::Lv2, bundle);
    ASSERT_TRUE(found.ok()) << found.error().message;
    Database db;
    db.version = 1;
    // Filled from a scan in this process, so the command gets a genuine LV2 descriptor without
    // scanning anything itself.
    db.files.emplace(bundle, FileEntry{ Format::Lv2, 1, std::move(*found) });
    ASSERT_TRUE(db.save(folder / "cache/orvella/plugins.json").ok());

    const auto run = testing::run_orvella({ "plugin-params", "simple AMPLIFIER" }, env());
    EXPECT_EQ(run.status, 0) << run.err;
    // The bundle is in the world from the search path already: lilv, asked to
    // load it again, would warn of every plug-in in it on standard error.
    EXPECT_EQ(run.err, "");
    // Cuts the output after the table's heading: the end of the line that holds the word shown,
    // plus one to keep its newline. The rows below depend on the installed bundle, so just the
    // gain is looked for there.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n', run.out.find("shown")) + 1),
              "Simple Amplifier (lv2:http://lv2plug.in/plugins/eg-amp)\n"
              "\n"
              "        id  name                                            min        max    default  shown\n");
    EXPECT_NE(run.out.find("  Gain  "), std::string::npos) << run.out;
}

} // namespace
} // namespace orvella::app
