/*
 * Plays the part of successive starts against real files in a temporary folder: a marker naming
 * the plug-in being loaded, and a list of refused keys. A test writes the files as an earlier run
 * would leave them, calls check_crashed_plugins on the folder, then reads back both the files and
 * the answers of is_crashed and take_last_crash. Those two and guard_plugin_load take no folder,
 * so they rest on state set by the latest check. Sandbox host and forwarded keys are shared in the
 * same way, so tests put them back.
 */
#include "orvella/plugins/crash_guard.hpp"
#include "orvella/plugins/plugin_settings.hpp"

#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/sparse_file.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace orvella::plugins {
namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string, so comparing with "" does not show that the file
// exists. Binary mode keeps "\r\n" visible to the comparisons.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces any earlier content. The stream closes on return, so the text is on disk before the
// guard reads it.
void write_file(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

PluginDescriptor clap(std::string id, std::string name) {
    PluginDescriptor d;
    d.format = Format::Clap;
    d.id = std::move(id);
    d.name = std::move(name);
    return d;
}

constexpr const char* k_warning = "plugin clap:a crashed Orvella while loading, now refused";

TEST(CrashGuard, MarkersOfCrashedStartsAreRefusedAndNamedOnce) {
    log::testing::LogCapture log("orvella_plugins::guard");
    orvella::testing::TempDir dir;
    const fs::path marker = dir / "plugin-loading";
    const fs::path list = dir / "plugins-crashed";

    // A start after a run that died while loading "Synth".
    write_file(marker, "clap:a\nSynth");
    // The marker holds the key on its first line and the name on its second; the name is what
    // comes back.
    EXPECT_EQ(check_crashed_plugins(dir.path()), "Synth");
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(read_file(list), "clap:a");
    EXPECT_TRUE(is_crashed(clap("a", "Synth")));
    EXPECT_FALSE(is_crashed(clap("b", "Other")));
    EXPECT_EQ(take_last_crash(), "Synth");
    EXPECT_EQ(take_last_crash(), std::nullopt) << "the notice is shown once";
    EXPECT_EQ(log.count(log::Level::Warn, k_warning), 1);

    // It crashed again (a marker of the key alone): listed once, warned again.
    write_file(marker, "clap:a");
    // Without a second line the key stands in for the name. The key is already listed, so the list
    // must stay at one entry.
    EXPECT_EQ(check_crashed_plugins(dir.path()), "clap:a");
    EXPECT_EQ(read_file(list), "clap:a");
    // The capture spans the whole test, so this is the first warning plus the second.
    EXPECT_EQ(log.count(log::Level::Warn, k_warning), 2);

    // A normal start leaves the list as it is.
    const auto written = fs::last_write_time(list);
    EXPECT_EQ(check_crashed_plugins(dir.path()), std::nullopt);
    EXPECT_EQ(take_last_crash(), std::nullopt);
    EXPECT_EQ(read_file(list), "clap:a");
    // Equal content alone would also pass after a rewrite; the unchanged time shows that nothing
    // was written.
    EXPECT_EQ(fs::last_write_time(list), written);
    // The match is by key: an empty name is still refused, and with no marker left the key can
    // only come from the list.
    EXPECT_TRUE(is_crashed(clap("a", "")));
}

TEST(CrashGuard, ListAndMarkerLineEnds) {
    orvella::testing::TempDir dir;
    struct Case {
        std::string list, marker;
        std::optional<std::string> notice;
        std::string list_after;
        bool bass_refused;
    };
    // In the first row the list's "\r\n" and blank line are dropped, giving vst3:x and lv2:y;
    // clap:b is then appended and the three are joined by "\n" with none at the end.
    const Case cases[] = {
        { "vst3:x\r\n\r\nlv2:y", "clap:b\r\nBass\r\n", "Bass", "vst3:x\nlv2:y\nclap:b", true },
        { "", "clap:b\n", "clap:b", "clap:b", true },  // nothing after the line end: named by the key
        { "", "\nName", std::nullopt, "", false },  // an empty key names nothing
        { "", "", std::nullopt, "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        write_file(dir / "plugins-crashed", c.list);
        write_file(dir / "plugin-loading", c.marker);
        EXPECT_EQ(check_crashed_plugins(dir.path()), c.notice);
        EXPECT_EQ(read_file(dir / "plugins-crashed"), c.list_after);
        EXPECT_FALSE(fs::exists(dir / "plugin-loading"));
        // The third row expects false right after the second refused the same key, so each check
        // must replace the refused keys in memory rather than add to them.
        EXPECT_EQ(is_crashed(clap("b", "")), c.bass_refused);
    }
}

// A 64 GiB sparse crash list ended every start with bad_alloc and a crash
// report. Past its bound a file is set aside as ".invalid", kept for the user,
// and the start goes on as if it were absent.
TEST(CrashGuard, AFilePastItsBoundIsSetAsideAndTheStartGoesOn) {
    using orvella::testing::k_sparse_huge_bytes;
    using orvella::testing::make_sparse;
    struct Case {
        const char* name;
        std::uint64_t list_bytes;   ///< sparse when not 0
        std::uint64_t marker_bytes; ///< sparse when not 0
        std::optional<std::string> notice;
        std::string list_after;
    };
    // Each row oversizes exactly one file. With the list set aside, vst3:x is lost and only the
    // marker's clap:a is listed; with the marker set aside, nothing is reported and the list keeps
    // vst3:x. The near-limit sizes are 4194305 and 65537 bytes.
    const Case cases[] = {
        { "a huge list, a marker", k_sparse_huge_bytes, 0, "Synth", "clap:a" },
        { "a list one byte past 4 MB", (std::uint64_t{ 4 } << 20) + 1, 0, "Synth", "clap:a" },
        { "a list, a huge marker", 0, k_sparse_huge_bytes, std::nullopt, "vst3:x" },
        { "a marker one byte past 64 KB", 0, (std::uint64_t{ 64 } << 10) + 1, std::nullopt, "vst3:x" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log::testing::LogCapture log("orvella_plugins::guard");
        // A new folder per row keeps a ".invalid" file of one row from satisfying the next.
        orvella::testing::TempDir dir;
        const fs::path list = dir / "plugins-crashed";
        const fs::path marker = dir / "plugin-loading";
        if (c.list_bytes != 0) {
            ASSERT_TRUE(make_sparse(list, c.list_bytes, "vst3:x\n"));
        } else {
            write_file(list, "vst3:x");
        }
        if (c.marker_bytes != 0) {
            ASSERT_TRUE(make_sparse(marker, c.marker_bytes, "clap:a\nSynth"));
        } else {
            write_file(marker, "clap:a\nSynth");
        }

        EXPECT_EQ(check_crashed_plugins(dir.path()), c.notice);
        EXPECT_EQ(read_file(list), c.list_after);
        EXPECT_FALSE(fs::exists(marker));
        const fs::path aside = c.list_bytes != 0 ? list : marker;
        const fs::path kept = aside.string() + ".invalid";
        ASSERT_TRUE(fs::exists(kept));
        // The full size shows that the file was moved whole, not cut down to the bound.
        EXPECT_EQ(fs::file_size(kept), c.list_bytes != 0 ? c.list_bytes : c.marker_bytes);
        EXPECT_TRUE(log.contains("setting aside " + aside.string() + " as " + kept.string() + ": " + aside.string() +
                                 " is larger than"));
    }
}

TEST(CrashGuard, MarkerLivesForOneInProcessLoad) {
    orvella::testing::TempDir dir;
    const fs::path folder = dir / "data" / "orvella";  // made on first use
    check_crashed_plugins(folder);
    const fs::path marker = folder / "plugin-loading";
    {
        // The marker lasts as long as this object, so the inner braces end the load. The id's own
        // colon is kept, giving clap:c:1.
        auto guard = guard_plugin_load(clap("c:1", "Chorus"));
        ASSERT_TRUE(guard);
        EXPECT_EQ(read_file(marker), "clap:c:1\nChorus");
    }
    EXPECT_FALSE(fs::exists(marker)) << "a load that returned leaves no marker";

    set_sandbox_host(fs::path("/usr/bin/orvella"));
    EXPECT_FALSE(guard_plugin_load(clap("c:1", "Chorus")));
    EXPECT_FALSE(fs::exists(marker)) << "a sandboxed plug-in cannot crash this process";
    // The host path is process-wide; left set, it would keep later loads in this process from
    // getting a guard.
    set_sandbox_host(std::nullopt);
}

TEST(ForwardedKeys, ListIsReplacedWhole) {
    set_forwarded_keys({ { 0x20, 0 }, { 0x73, 0x4 } });
    EXPECT_EQ(forwarded_keys(), (std::vector<ForwardedKey>{ { 0x20, 0 }, { 0x73, 0x4 } }));
    // An empty list must clear both earlier pairs, which also leaves no keys behind for other
    // tests.
    set_forwarded_keys({});
    EXPECT_TRUE(forwarded_keys().empty());
}

} // namespace
} // namespace orvella::plugins
