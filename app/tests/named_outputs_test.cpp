// The render's output is the user's own name and is written where it leads,
// run as a user runs it from a shell: the standard output by a link of the
// test's own to /proc/self/fd/1 (never the system's /dev/stdout), a link to
// the null device, a ".." after a link or a missing folder, and the names
// it must refuse before any work, each refusal naming the name and leaving
// nothing beside it.
#include "support/run_orvella.hpp"

#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/small_mount.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;
using orvella::testing::SmallMount;
using orvella::testing::TempDir;

constexpr std::uint64_t k_frames = 4800;

struct Rendering : ::testing::Test {
    TempDir dir;
    fs::path in = dir / "in.wav";

    void SetUp() override {
        ASSERT_TRUE(media::write_wav_f32(in, media::AudioData::create({ std::vector<float>(k_frames, 0.25f) }, 48000)));
    }

    std::vector<std::string> render_to(const fs::path& output) const {
        return { "render", in.string(), "--output", output.string() };
    }
    std::vector<std::string> env() const { return testing::private_home_environment(dir.path()); }
};

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

/** Whether `bytes` are the render's whole WAV file: a stereo float mix of
    the input's frames, the sizes its header says those of what follows. */
::testing::AssertionResult whole_wav(const std::string& bytes) {
    const std::uint64_t data = k_frames * 2 * sizeof(float);
    if (bytes.size() != 44 + data || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0)
        return ::testing::AssertionFailure() << bytes.size() << " bytes, beginning \"" << bytes.substr(0, 12) << '"';
    if (u32_at(bytes, 4) != data + 36 || u32_at(bytes, 40) != data)
        return ::testing::AssertionFailure() << "the header says " << u32_at(bytes, 40) << " bytes of data";
    return ::testing::AssertionSuccess();
}

std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using orvella::testing::names_in;

// Standard output redirected into a file, and standard output a pipe into
// a player: the mix goes where the link leads, the closing line goes with
// the errors, and the link is the same link afterwards.
TEST_F(Rendering, TheStandardOutputByALinkTakesTheMixAndTheLinkStays) {
    const fs::path standard = dir / "stdout";
    fs::create_symlink("/proc/self/fd/1", standard);

    const fs::path mix = dir / "mix.wav";
    const int file = ::open(mix.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    const auto into_file = testing::run_orvella_into(render_to(standard), env(), file);
    ::close(file);
    EXPECT_EQ(into_file.status, 0) << into_file.err;
    EXPECT_TRUE(whole_wav(text_of(mix)));
    EXPECT_NE(into_file.err.find("Rendered 0.1 s at 48000 Hz to " + standard.string()), std::string::npos)
        << into_file.err;
    EXPECT_TRUE(fs::is_symlink(standard));
    EXPECT_EQ(fs::read_symlink(standard), "/proc/self/fd/1");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{ "in.wav", "mix.wav", "stdout" }));

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    std::string streamed;
    const auto into_pipe = testing::run_orvella_into(render_to(standard), env(), ends[1], [&] {
        ::close(ends[1]);
        char piece[1 << 14];
        for (ssize_t n; (n = ::read(ends[0], piece, sizeof piece)) > 0;)
            streamed.append(piece, static_cast<std::size_t>(n));
    });
    ::close(ends[0]);
    EXPECT_EQ(into_pipe.status, 0) << into_pipe.err;
    EXPECT_TRUE(whole_wav(streamed));
    EXPECT_EQ(fs::read_symlink(standard), "/proc/self/fd/1");
}

// The null device takes the mix and says nothing back: no sync refused.
TEST_F(Rendering, TheNullDeviceByALinkTakesTheMix) {
    const fs::path null = dir / "null.wav";
    fs::create_symlink("/dev/null", null);
    const auto run = testing::run_orvella(render_to(null), env());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(null));
}

// A ".." is what the system makes of it: after a link, out of the folder
// the link leads to (where sox and ls put it); after a missing folder or a
// file, nowhere, and the render is refused naming it.
TEST_F(Rendering, DotsAfterALinkOrAMissingFolderLandWhereTheSystemResolvesThem) {
    fs::create_directories(dir / "here");
    fs::create_directories(dir / "elsewhere/inner");
    fs::create_directory_symlink(dir / "elsewhere/inner", dir / "here/link");
    std::ofstream(dir / "here/file.wav") << "x";
    struct Case {
        fs::path output;
        std::optional<fs::path> lands; ///< none: refused
    };
    const Case cases[] = {
        { dir / "here/link/../x.wav", dir / "elsewhere/x.wav" },
        { dir / "here/link/../inner/../../y.wav", dir / "y.wav" },
        { dir / "here/nosuch/../z.wav", std::nullopt },
        { dir / "here/file.wav/../w.wav", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.string());
        const auto before = names_in(dir / "here");
        const auto run = testing::run_orvella(render_to(c.output), env());
        if (c.lands) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(whole_wav(text_of(*c.lands)));
            EXPECT_FALSE(fs::exists(dir / "here" / c.lands->filename()));
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cannot write " + c.output.string()), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir / "here" / c.output.filename()));
        EXPECT_EQ(names_in(dir / "here"), before);
    }
}

// What the render cannot write is refused with its name, and nothing is
// left beside it: no temporary file, no half mix. A read-only folder and a
// full disk are small file systems of the test's own, which root cannot
// write past as it writes past a folder's mode.
TEST_F(Rendering, ANameThatCannotTakeTheMixIsRefusedByNameLeavingNothing) {
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path& folder)> plant; ///< the name, planted in its folder
        std::optional<SmallMount::Access> mount{};
        /** Whether it is known before the render: a full disk is only
            found by writing to it. */
        bool before_any_work = true;
    };
    const Case cases[] = {
        { "a FIFO without a reader", [](const fs::path& folder) {
              EXPECT_EQ(::mkfifo((folder / "mix.wav").c_str(), 0600), 0);
              return folder / "mix.wav"; } },
        { "a link to a FIFO without a reader", [](const fs::path& folder) {
              EXPECT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
              fs::create_symlink(folder / "pipe", folder / "mix.wav");
              return folder / "mix.wav"; } },
        { "a folder", [](const fs::path& folder) {
              fs::create_directory(folder / "mix.wav");
              return folder / "mix.wav"; } },
        { "a socket", [](const fs::path& folder) {
              const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
              sockaddr_un address{};
              address.sun_family = AF_UNIX;
              const std::string name = (folder / "mix.wav").string();
              std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
              EXPECT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << name;
              ::close(s);
              return folder / "mix.wav"; } },
        { "a name too long for its temporary file", [](const fs::path& folder) {
              return folder / (std::string(250, 'm') + ".wav"); } },
        { "a read-only file", [](const fs::path& folder) {
              std::ofstream(folder / "mix.wav") << "kept";
              EXPECT_EQ(::chmod((folder / "mix.wav").c_str(), 0444), 0);
              return folder / "mix.wav"; } },
        { "a read-only folder", [](const fs::path& folder) { return folder / "mix.wav"; },
          SmallMount::Access::ReadOnly },
        { "a full disk", [](const fs::path& folder) { return folder / "mix.wav"; }, SmallMount::Access::Writable,
          false },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / ("case " + std::to_string(++n));
        std::optional<SmallMount> mounted;
        if (c.mount) {
            // 16 KB: less than the 38 KB mix.
            mounted.emplace(folder, 16 * 1024, *c.mount);
            if (!mounted->mounted()) {
                std::cout << "[ SKIPPED  ] " << c.what << ": " << mounted->why_not() << '\n';
                continue;
            }
        } else {
            fs::create_directory(folder);
        }
        const fs::path name = c.plant(folder);
        const auto before = names_in(folder);
        const auto run = testing::run_orvella(render_to(name), env());
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("cannot write " + name.string()), std::string::npos) << run.err;
        EXPECT_EQ(names_in(folder), before);
        // Refused before the files were even read: nothing was imported,
        // let alone rendered.
        if (c.before_any_work) {
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err.find("Rendered"), std::string::npos) << run.err;
        }
        if (c.what == std::string_view("a read-only file")) {
            EXPECT_NE(run.err.find("is read-only"), std::string::npos) << run.err;
            EXPECT_EQ(text_of(name), "kept");
        }
    }
}

// The mix is written beside its name as it is made: a disk that fills up
// seconds into a longer render ends it there, names the file, and leaves
// the file that was there as it was and nothing else.
TEST_F(Rendering, ADiskThatFillsUpWhileTheMixIsMadeKeepsTheOldFile) {
    const fs::path long_in = dir / "long.wav";
    ASSERT_TRUE(media::write_wav_f32(long_in, media::AudioData::create({ std::vector<float>(5 * 48000, 0.25f) }, 48000)));
    SmallMount mounted(dir / "small", 256 * 1024);
    if (!mounted.mounted())
        GTEST_SKIP() << mounted.why_not();
    const fs::path name = mounted.folder() / "mix.wav";
    std::ofstream(name) << "the last good mix";
    const auto before = names_in(mounted.folder());
    const auto run = testing::run_orvella({ "render", long_in.string(), "--output", name.string() }, env());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write " + name.string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Rendered"), std::string::npos) << run.err;
    EXPECT_EQ(names_in(mounted.folder()), before);
    EXPECT_EQ(text_of(name), "the last good mix");
}

} // namespace
} // namespace orvella::app
