/*
 * Checks that unreadable, oversized or missing preferences fall back to defaults and that saving
 * does not lose what could not be read. Each test works in its own temporary folder, and a
 * LogCapture records the warnings, so it has to exist before the load or save it watches. The
 * order of calls on one PreferencesFile matters: after a load finds unusable text, the first save
 * puts that text under the .invalid name and then writes the new file.
 */
#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/sparse_file.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/prefs/preferences_file.hpp"
#include "orvella/ui/prefs/preferences_text.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using log::testing::LogCapture;

TEST(PreferencesFile, WithoutPathOrFileDefaultsSilentlyAndFirstSaveCreatesFolder) {
    LogCapture log("orvella::prefs");
    PreferencesFile none(std::nullopt);
    EXPECT_EQ(none.load(), Preferences{});
    // With no path there is nowhere to write, so save returns false; the log check at the end
    // shows that it does so without a warning.
    EXPECT_FALSE(none.save(Preferences{}));

    testing::TempDir dir;
    const fs::path path = dir / "config/orvella/preferences.toml";
    PreferencesFile file(path);
    EXPECT_EQ(file.load(), Preferences{});
    Preferences p;
    p.recent = { "/song.kesto" };
    ASSERT_TRUE(file.save(p));
    EXPECT_EQ(test::read_text(path), *write_preferences(p));
    // A new object has to read from disk, so equality proves that the text round-trips.
    EXPECT_EQ(PreferencesFile(path).load(), p);
    EXPECT_TRUE(log.lines().empty());
}

TEST(PreferencesFile, BadValuesWarnAndKeepTheRest) {
    testing::TempDir dir;
    const fs::path path = dir / "preferences.toml";
    test::write_text(path, "recent = [\"/a.kesto\"]\n[ui]\nlanguage = \"french\"\ntab = 2\n"
              "tabs = [\"/a.kesto\", \"/b.kesto\", \"/c.kesto\"]\n");
    LogCapture log("orvella::prefs");
    const Preferences p = PreferencesFile(path).load();
    EXPECT_EQ(p.ui.tab, 2u);
    EXPECT_EQ(p.ui.tabs.size(), 3u);
    // Only the unknown language falls back to its default; the values after it in the same table
    // are still read. It stands on the third line of the text, which is the line the warning
    // names.
    EXPECT_EQ(p.ui.language, InterfaceLanguage::Auto);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("warning ignoring invalid preferences " + path.string() +
                                      ": TOML parse error at line 3"))
        << lines[0];
    EXPECT_NE(lines[0].find("unknown variant `french`"), std::string::npos);
}

TEST(PreferencesFile, UnusableTextIsSetAsideBeforeTheFirstSave) {
    struct Case {
        const char* name;
        std::string bytes;
        bool warned;
    };
    // The first text leaves its array open. The second holds the lone byte 0xE9, which is not
    // valid UTF-8, and gives no TOML parse warning, yet it is set aside in the same way.
    const Case cases[] = {
        { "not TOML", "[ui]\ntabs = [\"/a.kesto\",\n", true },
        { "not UTF-8", "[ui]\nseen_version = \"caf\xe9\"\n", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path path = dir / "preferences.toml";
        test::write_text(path, c.bytes);
        LogCapture log("orvella::prefs");
        PreferencesFile file(path);
        EXPECT_EQ(file.load(), Preferences{});
        EXPECT_EQ(log.contains("ignoring invalid preferences " + path.string() +
                               ": TOML parse error at line "),
                  c.warned);
        EXPECT_EQ(test::read_text(path), c.bytes) << "loading leaves the file alone";
        ASSERT_TRUE(file.save(Preferences{}));
        EXPECT_EQ(test::read_text(dir / "preferences.toml.invalid"), c.bytes);
        EXPECT_EQ(test::read_text(path), *write_preferences(Preferences{}));

        // Only the text loaded is set aside, not the program's own later saves.
        Preferences changed;
        changed.ui.tab = 1;
        // This second save must leave the set-aside text alone, or the user's original would be
        // replaced by the program's own.
        ASSERT_TRUE(file.save(changed));
        EXPECT_EQ(test::read_text(dir / "preferences.toml.invalid"), c.bytes);
    }
}

// A sparse 64 GiB preferences file ended the window at every start: its
// whole size was reserved before a byte was read. It now gives the defaults
// with a warning naming it, and is kept whole under the set-aside name.
TEST(PreferencesFile, AFileTooLargeToBePreferencesIsIgnoredAndKept) {
    testing::TempDir dir;
    const fs::path path = dir / "preferences.toml";
    const std::uintmax_t huge = testing::k_sparse_huge_bytes;
    ASSERT_TRUE(testing::make_sparse(path, huge));
    LogCapture log("orvella::prefs");
    PreferencesFile file(path);
    EXPECT_EQ(file.load(), Preferences{});
    EXPECT_TRUE(log.contains("ignoring invalid preferences " + path.string() + ": " + path.string() +
                             " is larger than 4 MB"));
    // Only sizes are compared, as reading the contents back would mean reading all 64 GiB.
    EXPECT_EQ(fs::file_size(path), huge) << "loading leaves the file alone";
    ASSERT_TRUE(file.save(Preferences{}));
    EXPECT_EQ(fs::file_size(dir / "preferences.toml.invalid"), huge);
    EXPECT_EQ(test::read_text(path), *write_preferences(Preferences{}));
}

TEST(PreferencesFile, FailedSaveWarnsKeepsTheFileAndTheNextSaveRetries) {
    testing::TempDir dir;
    // A file where the folder should be: fails even for root.
    test::write_text(dir / "config", "not a folder");
    const fs::path blocked = dir / "config/orvella/preferences.toml";
    LogCapture log("orvella::prefs");
    PreferencesFile file(blocked);
    EXPECT_FALSE(file.save(Preferences{}));
    EXPECT_TRUE(log.contains("warning cannot save preferences to " + blocked.string() +
                             ": Not a directory (os error 20)"))
        << log.lines().front();
    // With the blocking file gone, the same object succeeds: a failed save leaves no lasting
    // state, and the missing folders are created then.
    fs::remove(dir / "config");
    EXPECT_TRUE(file.save(Preferences{}));
    EXPECT_TRUE(fs::exists(blocked));

    const std::string before = test::read_text(blocked);
    Preferences bad;
    // 0xE9 followed by a dot is not valid UTF-8, so the preferences cannot be written as text. One
    // bad path among good ones fails the whole save.
    bad.ui.tabs = { fs::path("/ok.kesto"), fs::path("caf\xe9.kesto") };
    EXPECT_FALSE(file.save(bad));
    EXPECT_TRUE(log.contains("warning cannot save preferences to " + blocked.string() +
                             ": path contains invalid UTF-8 characters"));
    // The failure must come before the file is touched, so the earlier contents are still there in
    // full.
    EXPECT_EQ(test::read_text(blocked), before);
}

} // namespace
} // namespace orvella::ui
