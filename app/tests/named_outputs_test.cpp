// The render's output is the user's own name and is written where it leads,
// run as a user runs it from a shell: the standard output by a link of the
// test's own to /proc/self/fd/1 (never the system's /dev/stdout), a link to
// the null device, a ".." after a link or a missing folder, and the names
// it must refuse before any work, each refusal naming the name and leaving
// nothing beside it.
#include "support/run_orvella.hpp"

#include "orvella/core/project.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/small_mount.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/testing/unwritable_names.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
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

    // `>> mix.wav`: the shell's descriptor appends, and so does the mix
    // written through it; the file is the same file, never replaced.
    const auto identity = [](const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_ino;
    };
    const auto before = identity(mix);
    const int appended = ::open(mix.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(appended, 0);
    const auto onto_file = testing::run_orvella_into(render_to(standard), env(), appended);
    ::close(appended);
    EXPECT_EQ(onto_file.status, 0) << onto_file.err;
    const std::string both = text_of(mix);
    const std::size_t half = both.size() / 2;
    EXPECT_TRUE(whole_wav(both.substr(0, half)));
    EXPECT_TRUE(whole_wav(both.substr(half)));
    EXPECT_EQ(identity(mix), before);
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

/** What an assistant's call answers: its error's words, none when it did
    what it was asked. The session opens `project` first. */
std::optional<std::string> assistant_call(const fs::path& project, const std::string& tool, const nlohmann::json& args,
                                          const std::vector<std::string>& env) {
    using nlohmann::json;
    const auto line = [](int id, const std::string& name, const json& arguments) {
        return json{ { "jsonrpc", "2.0" },
                     { "id", id },
                     { "method", "tools/call" },
                     { "params", { { "name", name }, { "arguments", arguments } } } }
                   .dump() +
               "\n";
    };
    const auto run = testing::run_orvella_with_input(
        { "mcp" }, env, line(0, "open_project", json{ { "path", project.string() } }) + line(1, tool, args));
    std::optional<std::string> answer = "no answer: " + run.err;
    std::istringstream lines(run.out);
    for (std::string text; std::getline(lines, text);) {
        const json reply = json::parse(text);
        std::string words;
        for (const json& part : reply["result"]["content"])
            if (part["type"] == "text")
                words += part["text"].get<std::string>();
        const bool error = reply["result"]["isError"].get<bool>();
        if (reply["id"] == 0 && error)
            return "the project did not open: " + words;
        if (reply["id"] == 1)
            answer = error ? std::optional<std::string>(words) : std::nullopt;
    }
    return answer;
}

// Every writer of a name the user gave, on the command line or by an
// assistant, under what cannot take what it writes: refused with the name,
// and nothing is left beside it, no temporary file, no half file, no folder
// made on the way; what stands under the write's temporary name (a folder,
// empty or not) stays and is named. A read-only folder and a full disk are
// small file systems of the test's own, which root cannot write past as it
// writes past a folder's mode.
TEST_F(Rendering, ANameThatCannotTakeWhatAnyWriterWritesIsRefusedByNameLeavingNothing) {
    // A project of the input and a note, for the assistant's calls.
    const fs::path project = dir / "song/Song.kesto";
    {
        Project p = Project::create("Song", 48000);
        const std::uint64_t source = p.alloc_id();
        p.sources[source] = Source{ FilePath(in.string()), 1, 48000, k_frames };
        ASSERT_TRUE(p.add_audio_clip(p.add_track("Audio"), source, 0));
        ASSERT_TRUE(p.add_midi_clip(p.add_track("Keys"), 0, k_frames,
                                    NoteList{ Note{ .start = 0, .length = 480, .key = 60, .velocity = 100 } }));
        fs::create_directories(project.parent_path());
        ASSERT_TRUE(save_project_file(p, project));
    }
    struct Way {
        const char* what;
        const char* name;
        /** Writes `name`; the refusal's words, none when it wrote. */
        std::function<std::optional<std::string>(const fs::path& name)> write;
        /** Whether it writes into the name itself, with no temporary file. */
        bool in_place = false;
        /** Whether a full disk is found in the copies of the media it makes first. */
        bool copies_first = false;
    };
    std::string printed; ///< what the last command printed on its standard output
    const auto command = [this, &printed](std::vector<std::string> arguments, const char* flag) {
        return [this, &printed, arguments, flag](const fs::path& name) -> std::optional<std::string> {
            std::vector<std::string> with = arguments;
            with.push_back(flag);
            with.push_back(name.string());
            const auto run = testing::run_orvella(with, env());
            printed = run.out;
            if (run.status == 0)
                return std::nullopt;
            return run.err;
        };
    };
    const auto assistant = [&](const char* tool, nlohmann::json args) {
        return [&, tool, args](const fs::path& name) {
            nlohmann::json with = args;
            with["path"] = name.string();
            return assistant_call(project, tool, with, env());
        };
    };
    const Way ways[] = {
        { "render --output", "mix.wav", command({ "render", in.string() }, "--output") },
        { "measure --out", "print.json", command({ "measure", "--console", "Clean" }, "--out"), true },
        { "save_project", "Copy.kesto", assistant("save_project", nlohmann::json::object()), false, true },
        { "export_mix", "mix.wav", assistant("export_mix", { { "format", "wav32" } }) },
        { "export_mix to FLAC", "mix.flac", assistant("export_mix", { { "format", "flac16" } }) },
        { "export_midi_file", "notes.mid", assistant("export_midi_file", nlohmann::json::object()) },
    };
    int n = 0;
    for (const Way& way : ways) {
        for (const orvella::testing::UnwritableName& kind : orvella::testing::unwritable_names()) {
            SCOPED_TRACE(std::string(way.what) + " over " + kind.what);
            const fs::path folder = dir / ("case " + std::to_string(++n));
            std::optional<SmallMount> mounted;
            const auto planted = orvella::testing::plant_unwritable(kind, folder, way.name, mounted);
            if (!planted)
                continue;
            const fs::path name = *planted;
            const auto before = names_in(folder);
            const auto refusal = way.write(name);
            const bool full_disk = kind.what == std::string_view("a full disk");
            if (way.in_place && kind.at_temporary_name) {
                EXPECT_FALSE(refusal) << *refusal;
                EXPECT_TRUE(fs::is_directory(name.string() + ".tmp"));
                continue;
            }
            ASSERT_TRUE(refusal);
            // The name itself; for a copy cut short, the copy in its folder.
            EXPECT_NE(refusal->find(full_disk && way.copies_first ? folder.string() : name.string()), std::string::npos)
                << *refusal;
            if (!(full_disk && way.in_place)) {
                // A write in place that the disk stops leaves its file as far as it got.
                EXPECT_EQ(names_in(folder), before);
            }
            if (kind.what == std::string_view("a read-only file")) {
                EXPECT_NE(refusal->find(name.string() + " is read-only"), std::string::npos) << *refusal;
                EXPECT_EQ(text_of(name), "kept");
            }
            // Refused before the files were even read: nothing was imported,
            // let alone rendered. A full disk is only found by writing to it.
            if (way.what == std::string_view("render --output") && !full_disk) {
                EXPECT_EQ(printed, "");
                EXPECT_EQ(refusal->find("Rendered"), std::string::npos) << *refusal;
            }
            if (kind.at_temporary_name) {
                EXPECT_NE(refusal->find(name.string() + ".tmp: "), std::string::npos) << *refusal;
                EXPECT_EQ(refusal->find("Is a directory"), std::string::npos) << *refusal;
            }
            EXPECT_FALSE(fs::exists(dir / "elsewhere" / way.name));
            EXPECT_FALSE(fs::exists(dir / "gone"));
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
