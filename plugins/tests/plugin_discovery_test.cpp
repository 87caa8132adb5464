/*
 * Checks the plug-in search in two stages: which folders are searched for a format, and which
 * entries below them count as candidates. The folder tests are pure list comparisons fed by a map
 * instead of the real environment. The candidate tests build real files and links under a
 * temporary directory and compare the sorted result, and the last test runs both stages together
 * through plugin_candidates.
 */
#include "orvella/plugins/plugin_discovery.hpp"

#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>

namespace orvella::plugins {
namespace {

namespace fs = std::filesystem;

// The returned lookup owns its copy of the map, so it outlives the argument. A missing name gives
// nullopt, which stays distinct from a variable set to an empty string.
EnvLookup fake_env(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end())
            return std::nullopt;
        return it->second;
    };
}

// Comparing native strings is stricter than comparing paths: "/a//b" and "/a/b" are equal as paths
// but differ here.
std::vector<std::string> texts(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths)
        out.push_back(p.native());
    return out;
}

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Order is part of the contract, as the vectors are compared whole. In the first row CLAP_PATH
// splits into "/opt/clap", "" and "/opt/clap"; the third is dropped as a repeat, while the empty
// entry is kept. Without HOME, the home folders are left out.
TEST(PluginFolders, EnvironmentThenHomeThenSystemWithoutRepeats) {
    struct Case {
        Format format;
        std::map<std::string, std::string> env;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        { Format::Clap,
          { { "CLAP_PATH", "/opt/clap::/opt/clap" }, { "HOME", "/home/u" } },
          { "/opt/clap", "", "/home/u/.clap", "/usr/lib/clap", "/usr/local/lib/clap" } },
        { Format::Vst2, {}, { "/usr/lib/vst", "/usr/local/lib/vst", "/usr/lib/lxvst" } },
        // A system folder given again in capitals stays at its first place only.
        { Format::Vst2,
          { { "VST_PATH", "/USR/LIB/VST:/x" }, { "HOME", "/h" } },
          { "/USR/LIB/VST", "/x", "/h/.vst", "/h/.lxvst", "/usr/local/lib/vst", "/usr/lib/lxvst" } },
        // VST3 takes no variable; its neighbours' variables do not leak in.
        { Format::Vst3,
          { { "CLAP_PATH", "/c" }, { "VST_PATH", "/v" }, { "HOME", "/h" } },
          { "/h/.vst3", "/usr/lib/vst3", "/usr/local/lib/vst3" } },
        // Unicode lower case, not only ASCII; invalid bytes compare as U+FFFD.
        { Format::Lv2,
          { { "LV2_PATH", "/\xc3\x9cNI:/\xc3\xbcni:/a\xff:/A\xfe" } },
          { "/\xc3\x9cNI", "/a\xff", "/usr/lib/lv2", "/usr/local/lib/lv2" } },
        { Format::Au, { { "HOME", "/h" }, { "CLAP_PATH", "/c" } }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(format_as_str(c.format));
        EXPECT_EQ(texts(plugin_folders(c.format, fake_env(c.env))), c.folders);
    }
}

// A value with n colons gives n+1 parts, so "a::b:" gives four, two of them empty. Unset gives no
// parts, but set and empty gives one empty part.
TEST(PluginFolders, EnvironmentListsSplitAtEveryColon) {
    struct Case {
        std::optional<std::string> value;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        { std::nullopt, {} },
        { "", { "" } },
        { "/a", { "/a" } },
        { "a::b:", { "a", "", "b", "" } },
        { "/\xff\xfe:/b", { "/\xff\xfe", "/b" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        std::map<std::string, std::string> env;
        if (c.value)
            env["X"] = *c.value;
        EXPECT_EQ(texts(env_path_list("X", fake_env(env))), c.parts);
    }
}

class CandidateTree : public ::testing::Test {
protected:
    // Must stay declared before root, whose initialiser reads it; members are initialised in
    // declaration order.
    orvella::testing::TempDir dir;
    fs::path root = dir / "root";

    // Paths are made relative by text alone, so a link's name stays in the result instead of being
    // resolved. The order from find_candidates is kept.
    std::vector<std::string> found(Format format, std::vector<fs::path> folders) {
        std::vector<std::string> out;
        for (const auto& p : find_candidates(format, folders))
            out.push_back(p.lexically_relative(dir.path()).native());
        return out;
    }
};

// The ending matches in either case, but a bare ".clap" or "clap" has no extension and is left
// out. Links with no target are judged by name: "gone.clap" is listed, "gone" is not. Capitals
// sort before small letters.
TEST_F(CandidateTree, NamesCaseBundlesAndDepth) {
    touch(root / "Synth.CLAP");
    touch(root / ".clap");
    touch(root / "clap");
    touch(root / "notes.clap.txt");
    touch(root / "Bundle.clap" / "inner.clap"); // a candidate folder is not looked into
    touch(root / "a/b/c/d/e/f/x.clap");         // seven names down
    touch(root / "a/b/c/d/e/f/g/y.clap");       // eight names down
    fs::create_symlink("nowhere", root / "gone.clap");
    fs::create_symlink("nowhere", root / "gone");

    EXPECT_EQ(found(Format::Clap, { root }),
              (std::vector<std::string>{ "root/Bundle.clap", "root/Synth.CLAP", "root/a/b/c/d/e/f/x.clap",
                                         "root/gone.clap" }));
}

// Sorting whole strings would put "a/c.clap" before "a/c/a.clap", because '.' is less than '/'. By
// components, "c" is less than "c.clap", so the file in the subfolder comes first.
TEST_F(CandidateTree, SortedByComponentsAndListedOncePerPath) {
    touch(root / "a/c.clap");
    touch(root / "a/c/a.clap");
    touch(root / "a/b.clap");
    fs::create_directory_symlink("a", root / "link");

    // The same folder twice gives each file once; a link to it is another path.
    EXPECT_EQ(found(Format::Clap, { root / "a", root / "a/", root / "link" }),
              (std::vector<std::string>{ "root/a/b.clap", "root/a/c/a.clap", "root/a/c.clap", "root/link/b.clap",
                                         "root/link/c/a.clap", "root/link/c.clap" }));
}

// The deepest hit has six "loop" names plus the file, seven in all, matching the limit in the test
// above. It sorts first because "loop" is less than "x.clap" at each level.
TEST_F(CandidateTree, LinkLoopsEndAtTheDepthLimit) {
    touch(root / "x.clap");
    fs::create_directory_symlink(".", root / "loop");
    const auto list = found(Format::Clap, { root });
    // Fatal on purpose: front() and back() are undefined on an empty list.
    ASSERT_EQ(list.size(), 7u) << "the search folder and six levels of the loop below it";
    EXPECT_EQ(list.front(), "root/loop/loop/loop/loop/loop/loop/x.clap");
    EXPECT_EQ(list.back(), "root/x.clap");
}

TEST_F(CandidateTree, FoldersThatCannotBeListedGiveNothing) {
    touch(root / "file");
    touch(root / "ok/x.clap");
    touch(root / "closed/y.clap");
    fs::permissions(root / "closed", fs::perms::none);
    const bool enforced = ::geteuid() != 0; // the superuser reads every folder

    // The usable folder comes last, so the result also shows that the unusable ones before it do
    // not stop the search.
    const auto list = found(Format::Clap, { "", root / "missing", root / "file", root / "closed", root / "ok" });
    // Access is restored before the checks, since an ordinary user could not delete the file
    // inside while the folder is closed.
    fs::permissions(root / "closed", fs::perms::owner_all);
    if (enforced)
        EXPECT_EQ(list, (std::vector<std::string>{ "root/ok/x.clap" }));
    else
        EXPECT_EQ(list, (std::vector<std::string>{ "root/closed/y.clap", "root/ok/x.clap" }));
}

// The library in Tool.app is skipped for VST2 too, though no row here lists that folder as a
// candidate. Delay.so and Delay.SO are two files only on a case-sensitive file system.
TEST_F(CandidateTree, EachStandardTakesItsOwnEntries) {
    touch(root / "Echo.vst3/Contents/x86_64-linux/Echo.so");
    touch(root / "Verb.LV2/verb.so");
    touch(root / "Amp.component/amp.so");
    touch(root / "Tool.app/tool.so");
    touch(root / "Synth.clap");
    touch(root / "sub/Delay.so");
    touch(root / "sub/Delay.SO");

    struct Case {
        Format format;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        { Format::Vst3, { "root/Echo.vst3" } },
        { Format::Lv2, { "root/Verb.LV2" } },
        { Format::Au, { "root/Amp.component" } },
        // Libraries inside the other standards' bundles are not VST2 plug-ins.
        { Format::Vst2, { "root/sub/Delay.SO", "root/sub/Delay.so" } },
        { Format::Clap, { "root/Synth.clap" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(format_as_str(c.format));
        EXPECT_EQ(found(c.format, { root }), c.found);
    }
}

TEST_F(CandidateTree, UserFoldersAreSearchedForEveryStandard) {
    touch(root / "Amp.component/x");
    touch(root / "Synth.clap");
    const std::vector<fs::path> user{ root };
    const auto none = fake_env({});

    // With no HOME, Au has no folders of its own, so the exact count is predictable.
    auto au = plugin_candidates(Format::Au, user, none);
    ASSERT_EQ(au.size(), 1u);
    EXPECT_EQ(au[0], root / "Amp.component");

    // The standard's own folders come first; the user's folder still adds its file.
    auto clap = plugin_candidates(Format::Clap, user, none);
    // Only membership is checked, because the system CLAP folders are searched as well and may
    // hold plug-ins on the machine running the test.
    EXPECT_NE(std::find(clap.begin(), clap.end(), root / "Synth.clap"), clap.end());
}

} // namespace
} // namespace orvella::plugins
