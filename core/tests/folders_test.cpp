/*
 * Checks where the config, data, cache and state folders lie, how a scratch folder named by
 * process id is made, and how a running process is recognised. The folder lookup is tested twice:
 * with environments handed in as a table, and through the process's own variables, which the test
 * changes and then puts back. The scratch tests share a fixture that makes a fresh directory under
 * /tmp and removes it afterwards. They pass in a callback that says which process ids are running,
 * so the outcome does not depend on the machine.
 */
#include "orvella/core/folders.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;

using OptPath = std::optional<fs::path>;

TEST(Folders, BaseFoldersFollowProfileThenAbsoluteXdgThenHome) {
    struct Case {
        const char* name;
        FolderEnvironment env;
        OptPath profile;
        OptPath config, data, cache, state;
    };
    // The values go by position: home, then the config, data, cache and state variables.
    const FolderEnvironment all_xdg{ "/home/u", "/xc", "/xd", "/xk", "/xs" };
    // A relative profile is taken as it is, but a relative variable is passed over: home "/home/u"
    // with config "rel" gives "/home/u/.config". State can also fall back on the cache folder:
    // with no home and cache "/c" both are "/c", while a relative cache "c" leaves both without an
    // answer.
    const Case cases[] = {
        { "profile beats every variable", all_xdg, fs::path("/p"), fs::path("/p/config"),
          fs::path("/p/data"), fs::path("/p/cache"), fs::path("/p/state") },
        { "relative profile stays relative", all_xdg, fs::path("prof"), fs::path("prof/config"),
          fs::path("prof/data"), fs::path("prof/cache"), fs::path("prof/state") },
        { "absolute variables", all_xdg, std::nullopt, fs::path("/xc"), fs::path("/xd"),
          fs::path("/xk"), fs::path("/xs") },
        { "home only",
          { "/home/u", {}, {}, {}, {} },
          std::nullopt,
          fs::path("/home/u/.config"),
          fs::path("/home/u/.local/share"),
          fs::path("/home/u/.cache"),
          fs::path("/home/u/.local/state") },
        { "relative and empty variables do not count",
          { "/home/u", "rel", "", "./k", "s" },
          std::nullopt,
          fs::path("/home/u/.config"),
          fs::path("/home/u/.local/share"),
          fs::path("/home/u/.cache"),
          fs::path("/home/u/.local/state") },
        { "no home, only the cache variable: state lies in the cache",
          { {}, {}, {}, "/c", {} },
          std::nullopt,
          std::nullopt,
          std::nullopt,
          fs::path("/c"),
          fs::path("/c") },
        { "no home, relative cache variable: nothing",
          { {}, {}, {}, "c", {} },
          std::nullopt,
          std::nullopt,
          std::nullopt,
          std::nullopt,
          std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(config_dir_for(c.env, c.profile), c.config);
        EXPECT_EQ(data_dir_for(c.env, c.profile), c.data);
        EXPECT_EQ(cache_dir_for(c.env, c.profile), c.cache);
        EXPECT_EQ(state_dir_for(c.env, c.profile), c.state);
    }
}

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the name it picks over the X's, so this has to be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/orvella-scratch-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        temp_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(temp_, ec);
    }
    static mode_t mode_of(const fs::path& p) {
        // lstat describes a link itself, so a link in place of a folder cannot pass with its
        // target's mode. The struct starts zeroed, so a failed call returns mode 0.
        struct stat info {};
        EXPECT_EQ(::lstat(p.c_str(), &info), 0);
        return info.st_mode & 07777;
    }
    static void touch(const fs::path& p) { std::ofstream(p) << "x"; }

    fs::path temp_;
};

TEST_F(ScratchFolder, IsPrivateAndNamedWithTheProcessId) {
    auto first = make_scratch_dir(temp_, 4242, [](std::uint32_t) { return true; });
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(*first, temp_ / "orvella" / "4242");
    EXPECT_EQ(mode_of(temp_ / "orvella"), 0700u);
    EXPECT_EQ(mode_of(*first), 0700u);

    // A folder left by an earlier call with the same id is accepted, not reported as an error.
    auto again = make_scratch_dir(temp_, 4242, [](std::uint32_t) { return true; });
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *first);
}

TEST_F(ScratchFolder, ClearsFoldersOfEndedProcessesOnlyAndNeverFollowsLinks) {
    const fs::path parent = temp_ / "orvella";
    const fs::path outside = temp_ / "outside";
    fs::create_directories(outside);
    touch(outside / "keep.txt");
    // Names are read as numbers. "+18" goes because 18 is not running, "0019" stays because 19 is,
    // and "17a" stays because it is no number. 4242 stays as the caller's own id, although the
    // callback says it is not running.
    for (const char* name : { "17", "+18", "0019", "17a", "4242", "20" }) {
        fs::create_directories(parent / name);
        touch(parent / name / "file");
    }
    // One link lies inside a folder that gets cleared, the other bears a process id itself. Both
    // must go while their target keeps its file.
    fs::create_directory_symlink(outside, parent / "20" / "link-out");
    fs::create_directory_symlink(outside, parent / "21");
    touch(parent / "22"); // a plain file with a process id name

    const std::set<std::uint32_t> running{ 19 };
    auto made =
        make_scratch_dir(temp_, 4242, [&](std::uint32_t pid) { return running.count(pid) > 0; });
    ASSERT_TRUE(made) << made.error().message;

    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(parent)) {
        left.insert(entry.path().filename().string());
    }
    EXPECT_EQ(left, (std::set<std::string>{ "0019", "17a", "4242" }));
    EXPECT_TRUE(fs::exists(parent / "4242" / "file")) << "own folder is kept";
    EXPECT_TRUE(fs::exists(outside / "keep.txt")) << "links were followed";
}

TEST_F(ScratchFolder, RefusesFoldersSomeoneElseControls) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        const char* reason;
    };
    const fs::path elsewhere = temp_ / "elsewhere";
    std::vector<Case> cases{
        { "parent is a link",
          [&](const fs::path& p) {
              fs::create_directories(elsewhere);
              fs::create_directory_symlink(elsewhere, p);
          },
          "is a symbolic link" },
        { "parent is a file", [&](const fs::path& p) { touch(p); }, "is not a folder" },
        { "own folder is a link",
          [&](const fs::path& p) {
              fs::create_directories(p);
              ::chmod(p.c_str(), 0700);
              fs::create_directories(elsewhere);
              fs::create_directory_symlink(elsewhere, p / "4242");
          },
          "is a symbolic link" },
    };
    // Giving a folder to another user takes root, so this row is added only then.
    if (::geteuid() == 0) {
        cases.push_back({ "parent belongs to another user",
                          [&](const fs::path& p) {
                              fs::create_directories(p);
                              ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
                          },
                          "belongs to another user" });
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // The rows share these paths, so whatever the previous row planted has to go first.
        fs::remove_all(temp_ / "orvella", ec);
        fs::remove_all(elsewhere, ec);
        c.plant(temp_ / "orvella");
        auto made = make_scratch_dir(temp_, 4242, [](std::uint32_t) { return false; });
        ASSERT_FALSE(made);
        EXPECT_NE(made.error().message.find(c.reason), std::string::npos) << made.error().message;
        // If the parent link were followed, the new folder would turn up here.
        EXPECT_FALSE(fs::exists(elsewhere / "4242")) << "created inside a planted folder";
    }
}

TEST_F(ScratchFolder, NarrowsAnOpenParentOfOurOwn) {
    // A parent of our own that is too open is repaired, not refused: 0777 becomes 0700. The
    // explicit chmod is needed because the umask may trim the mode a new folder gets.
    fs::create_directories(temp_ / "orvella");
    ::chmod((temp_ / "orvella").c_str(), 0777);
    ASSERT_TRUE(make_scratch_dir(temp_, 7, [](std::uint32_t) { return true; }));
    EXPECT_EQ(mode_of(temp_ / "orvella"), 0700u);
}

// A program that points its folders elsewhere after something has already
// asked for one (a test fixture does) reads and writes the new ones.
TEST(Folders, TheProcessFoldersFollowTheEnvironmentAsItStandsAtEachCall) {
    ASSERT_FALSE(profile_folder()) << "a profile folder would hide the variables";
    const char* names[] = { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" };
    std::vector<std::optional<std::string>> kept;
    for (const char* name : names) {
        // The pointer from getenv may go stale once setenv runs, so the text is copied. An unset
        // variable is kept as none, apart from an empty one.
        const char* value = std::getenv(name);
        kept.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    // Each path ends in its variable's name, so a lookup that reads the wrong variable fails.
    const auto point_all_at = [&](const std::string& root) {
        for (const char* name : names)
            ::setenv(name, (root + "/" + name).c_str(), 1);
    };
    // The second round would catch an answer remembered from the first.
    for (const std::string root : { "/first", "/second" }) {
        SCOPED_TRACE(root);
        point_all_at(root);
        EXPECT_EQ(config_dir(), fs::path(root + "/XDG_CONFIG_HOME"));
        EXPECT_EQ(data_dir(), fs::path(root + "/XDG_DATA_HOME"));
        EXPECT_EQ(cache_dir(), fs::path(root + "/XDG_CACHE_HOME"));
        EXPECT_EQ(state_dir(), fs::path(root + "/XDG_STATE_HOME"));
    }
    // The checks above are EXPECTs, so a failed one still reaches this loop and later tests get
    // their environment back.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i])
            ::setenv(names[i], kept[i]->c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
}

TEST(Folders, ProcessRunsSeesThisProcess) {
    EXPECT_TRUE(process_runs(static_cast<std::uint32_t>(::getpid())));
    // This is too large for a signed 32 bit process id, where the same bits read as -16.
    EXPECT_FALSE(process_runs(0xFFFFFFF0u));
}

} // namespace
} // namespace orvella
