// The `mcp` mode as an assistant program meets it: lines piped into the real
// program and the exact lines that come back, and a standard output that
// carries nothing but the protocol, whatever else writes to descriptor 1,
// and none of whose descriptors a child started meanwhile inherits.
#include "mcp_mode.hpp"

#include "orvella/media/decode_file.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <spawn.h>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvella::app {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Args = std::vector<std::string>;

class McpMode : public ::testing::Test {
protected:
    Args env(const Args& extra = {}) const {
        Args e{ "HOME=" + (dir_ / "home").string(), "TMPDIR=" + dir_.path().string(),
                "XDG_CONFIG_HOME=" + (dir_ / "config").string(), "XDG_DATA_HOME=" + (dir_ / "data").string(),
                "XDG_CACHE_HOME=" + (dir_ / "cache").string(), "XDG_STATE_HOME=" + (dir_ / "state").string(),
                "NO_COLOR=1" };
        testing::pass_sanitizer_options(e);
        e.insert(e.end(), extra.begin(), extra.end());
        return e;
    }
    ::orvella::testing::TempDir dir_;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "{e}" in an expected line stands for the JSON reader's own description.
bool line_matches(const std::string& line, const std::string& expected) {
    const auto at = expected.find("{e}");
    if (at == std::string::npos)
        return line == expected;
    const std::string tail = expected.substr(at + 3);
    return line.size() >= at + tail.size() && line.compare(0, at, expected, 0, at) == 0 && line.ends_with(tail);
}

constexpr const char* k_parse_error = R"({"error":{"code":-32700,"message":"parse error: {e}"},"id":null,"jsonrpc":"2.0"})";

TEST_F(McpMode, PipedLinesAndTheProgramsAnswers) {
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> lines;
        int status = 0;
        std::string error{};
    };
    const Case cases[] = {
        { "id null", "{\"id\":null,\"method\":\"ping\"}\n", { R"({"id":null,"jsonrpc":"2.0","result":{}})" } },
        { "no id", "{\"jsonrpc\":\"2.0\",\"method\":\"ping\"}\n", {} },
        { "no method", "{\"id\":1}\n", { R"({"error":{"code":-32600,"message":"invalid request"},"id":1,"jsonrpc":"2.0"})" } },
        { "numeric method", "{\"id\":2,\"method\":7}\n",
          { R"({"error":{"code":-32600,"message":"invalid request"},"id":2,"jsonrpc":"2.0"})" } },
        { "unknown method", "{\"id\":3,\"method\":\"x/y\"}\n",
          { R"({"error":{"code":-32601,"message":"method not found: x/y"},"id":3,"jsonrpc":"2.0"})" } },
        { "broken line, then more", "{\n{\"id\":4,\"method\":\"ping\"}\n",
          { k_parse_error, R"({"id":4,"jsonrpc":"2.0","result":{}})" } },
        { "two values on a line", "{\"id\":5,\"method\":\"ping\"} {\"id\":6,\"method\":\"ping\"}\n", { k_parse_error } },
        { "CR LF and blank lines", "\r\n  \t \n{\"id\":7,\"method\":\"ping\"}\r\n\n",
          { R"({"id":7,"jsonrpc":"2.0","result":{}})" } },
        { "empty batch", "[]\n", {} },
        { "batch", "[{\"id\":8,\"method\":\"ping\"},{\"method\":\"notifications/initialized\"},{\"id\":9,\"method\":\"x\"}]\n",
          { R"([{"id":8,"jsonrpc":"2.0","result":{}},{"error":{"code":-32601,"message":"method not found: x"},"id":9,"jsonrpc":"2.0"}])" } },
        { "last request without LF", "{\"id\":10,\"method\":\"ping\"}\n{\"id\":11,\"method\":\"ping\"}",
          { R"({"id":10,"jsonrpc":"2.0","result":{}})", R"({"id":11,"jsonrpc":"2.0","result":{}})" } },
        { "not UTF-8", "{\"id\":12,\"method\":\"ping\"}\n{\"id\":13,\"method\":\"\xff\"}\n{\"id\":14,\"method\":\"ping\"}\n",
          { R"({"id":12,"jsonrpc":"2.0","result":{}})" }, 1, "error: stream did not contain valid UTF-8\n" },
        { "unknown tool", "{\"id\":15,\"method\":\"tools/call\",\"params\":{\"name\":\"nope\",\"arguments\":{}}}\n",
          { R"({"id":15,"jsonrpc":"2.0","result":{"content":[{"text":"unknown tool nope","type":"text"}],"isError":true}})" } },
        { "no input", "", {} },
        // Once each of these ended the program (134, SIGSEGV).
        { "a number beyond the double range, then more", "1e400\n{\"id\":16,\"method\":\"ping\"}\n",
          { R"({"error":{"code":-32700,"message":"parse error: [json.exception.out_of_range.406] number overflow parsing '1e400'"},"id":null,"jsonrpc":"2.0"})",
            R"({"id":16,"jsonrpc":"2.0","result":{}})" } },
        { "a ping holding such a number", "{\"id\":17,\"method\":\"ping\",\"params\":{\"x\":-1e400}}\n",
          { R"({"error":{"code":-32700,"message":"parse error: [json.exception.out_of_range.406] number overflow parsing '-1e400'"},"id":null,"jsonrpc":"2.0"})" } },
        { "an id of 100,000 nested arrays, then more",
          "{\"id\":" + std::string(100'000, '[') + std::string(100'000, ']') + ",\"method\":\"ping\"}\n"
              + "{\"id\":18,\"method\":\"ping\"}\n",
          { R"({"error":{"code":-32700,"message":"parse error: recursion limit exceeded at line 1 column 134"},"id":null,"jsonrpc":"2.0"})",
            R"({"id":18,"jsonrpc":"2.0","result":{}})" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = testing::run_orvella_with_input({ "mcp" }, env({ "ORVELLA_LOG=error" }), c.input);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.error);
        const auto lines = lines_of(run.out);
        ASSERT_EQ(lines.size(), c.lines.size()) << run.out;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(line_matches(lines[i], c.lines[i])) << lines[i];
        EXPECT_TRUE(run.out.empty() || run.out.ends_with('\n'));
    }
}

TEST_F(McpMode, ToolsListIsTheGoldenCatalogue) {
    const auto run = testing::run_orvella_with_input({ "mcp" }, env(), "{\"id\":1,\"method\":\"tools/list\",\"params\":{\"cursor\":\"x\"}}\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream golden(std::string(ORVELLA_SOURCE_DIR) + "/ui/tests/data/mcp/tools_list_project.json", std::ios::binary);
    std::ostringstream text;
    text << golden.rdbuf();
    std::string expected = text.str();
    ASSERT_TRUE(expected.ends_with('\n'));
    expected.pop_back();
    EXPECT_EQ(run.out, R"({"id":1,"jsonrpc":"2.0","result":)" + expected + "}\n");
}

// Debug logging on, tools run: every line of standard output is an answer.
TEST_F(McpMode, StandardOutputStaysProtocolOnlyUnderDebugLogging) {
    const std::string input =
        "{\"jsonrpc\":\"2.0\",\"id\":0,\"method\":\"initialize\",\"params\":{\"protocolVersion\":\"2025-06-18\"}}\n"
        "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"inspect_project\",\"arguments\":{\"detail\":\"full\"}}}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"list_effects\"}}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"prompts/list\"}\n";
    const auto run = testing::run_orvella_with_input({ "mcp" }, env({ "ORVELLA_LOG=trace" }), input);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("assistant server ready"), std::string::npos) << run.err;
    const auto lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const json answer = json::parse(lines[i]);
        EXPECT_EQ(answer["id"], static_cast<int>(i == 0 ? 0 : i));
        EXPECT_EQ(answer["jsonrpc"], "2.0");
        EXPECT_TRUE(answer.contains("result")) << lines[i];
    }
}

/** A tool that prints every way a library might. */
class PrintingBridge final : public ui::McpBridge {
public:
    std::vector<ui::json> tools() override { return {}; }
    ui::ToolResult<ui::json> call(std::string_view, const ui::json&) override {
        std::printf("printf noise\n");
        std::fflush(stdout);
        std::cout << "cout noise" << std::endl;
        (void)!::write(1, "raw noise\n", 10);
        return ui::json{ { "ok", true } };
    }
};

struct Served {
    std::string protocol; ///< what reached the first standard output
    std::string noise;    ///< what reached standard error
    int status = -1;
};

/** Serves `input` in a child process of its own, with descriptors 0, 1 and
    2 on pipes, through the bridge `make_bridge` builds once the protocol's
    output descriptor is known. */
Served serve_in_child(const std::function<std::unique_ptr<ui::McpBridge>(int protocol)>& make_bridge,
                      const std::string& input) {
    Served served;
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0)
        return served;
    const pid_t child = ::fork();
    if (child < 0)
        return served;
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (const int fd : { in[0], in[1], out[0], out[1], err[0], err[1] })
            ::close(fd);
        auto protocol = take_protocol_output();
        if (!protocol)
            ::_exit(3);
        const auto bridge = make_bridge(*protocol);
        const auto status = serve_mcp_stdio(*bridge, *protocol);
        std::fflush(stdout);
        ::_exit(status ? 0 : 1);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        ADD_FAILURE() << "the request lines were not all written";
    ::close(in[1]);
    const auto drain = [](int fd) {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        return text;
    };
    served.protocol = drain(out[0]);
    served.noise = drain(err[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
        served.status = WEXITSTATUS(status);
    return served;
}

TEST(McpStdio, WritesToDescriptorOneLandOnStandardError) {
    const std::string input = "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"any\"}}\n"
                              "{\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"any\"}}\n";
    const Served served = serve_in_child([](int) { return std::make_unique<PrintingBridge>(); }, input);
    EXPECT_EQ(served.status, 0);
    const std::string answer = R"({"content":[{"text":"{\n  \"ok\": true\n}","type":"text"}],"isError":false}})";
    EXPECT_EQ(served.protocol, R"({"id":1,"jsonrpc":"2.0","result":)" + answer + "\n" + R"({"id":2,"jsonrpc":"2.0","result":)" + answer + "\n");
    EXPECT_EQ(served.noise, "printf noise\ncout noise\nraw noise\nprintf noise\ncout noise\nraw noise\n");
}

std::string link_of(const fs::path& descriptor) {
    std::error_code ec;
    return fs::read_symlink(descriptor, ec).string();
}

/** A tool that starts a child as the plug-in hosts start theirs (standard
    input and output on descriptors of its own, the rest inherited) and
    answers with the child's descriptors that reach the protocol's pipes. */
class ChildStartingBridge final : public ui::McpBridge {
public:
    explicit ChildStartingBridge(int protocol)
        : protocol_{ link_of("/proc/self/fd/0"), link_of("/proc/self/fd/" + std::to_string(protocol)) } {}
    std::vector<ui::json> tools() override { return {}; }
    ui::ToolResult<ui::json> call(std::string_view, const ui::json&) override {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char* argv[] = { const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr };
        pid_t pid = 0;
        const int spawned = ::posix_spawnp(&pid, "sleep", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return ui::json{ { "error", std::strerror(spawned) } };
        // The spawn returns once the child runs the new program: what it
        // holds now is what a plug-in host would hold.
        ui::json seen = ui::json::array();
        ui::json leaked = ui::json::array();
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
            const std::string link = link_of(entry.path());
            seen.push_back(entry.path().filename().string());
            if (std::find(protocol_.begin(), protocol_.end(), link) != protocol_.end())
                leaked.push_back(entry.path().filename().string() + " → " + link);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return ui::json{ { "seen", seen }, { "leaked", leaked } };
    }

private:
    std::vector<std::string> protocol_;
};

TEST(McpStdio, AChildStartedWhileServingHoldsNoneOfTheProtocolsDescriptors) {
    const Served served = serve_in_child([](int protocol) { return std::make_unique<ChildStartingBridge>(protocol); },
                                         "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"start\"}}\n");
    EXPECT_EQ(served.status, 0) << served.noise;
    const json line = json::parse(served.protocol, nullptr, false);
    ASSERT_TRUE(line.contains("result")) << served.protocol;
    const json answer = json::parse(line["result"]["content"][0]["text"].get<std::string>());
    ASSERT_TRUE(answer.contains("seen")) << answer.dump();
    for (const char* standard : { "0", "1", "2" })
        EXPECT_NE(std::find(answer["seen"].begin(), answer["seen"].end(), standard), answer["seen"].end())
            << "the child's descriptors were read: " << answer.dump();
    EXPECT_EQ(answer["leaked"], json::array());
}

// The programs `make demo` builds: the export starts the MP3 encoder from
// the program's own folder, so it must have been built beside it.
TEST_F(McpMode, TheDemoExportsToMp3WithTheEncoderBuiltBesideTheProgram) {
    const fs::path demo = dir_ / "demo";
    fs::copy(fs::path(ORVELLA_BINARY_DIR) / "demo", demo, fs::copy_options::recursive);
    const json open = { { "id", 1 }, { "method", "tools/call" },
                        { "params", { { "name", "open_project" }, { "arguments", { { "path", (demo / "Demo.kesto").string() } } } } } };
    const json mix = { { "id", 2 }, { "method", "tools/call" },
                       { "params", { { "name", "export_mix" }, { "arguments", { { "path", (dir_ / "mix").string() }, { "format", "mp3" } } } } } };
    const auto run = testing::run_orvella_with_input({ "mcp" }, env({ "ORVELLA_LOG=error" }), open.dump() + "\n" + mix.dump() + "\n");
    EXPECT_EQ(run.status, 0) << run.err;
    const auto lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    for (const std::string& line : lines)
        EXPECT_FALSE(json::parse(line)["result"].value("isError", false)) << line;
    const auto decoded = media::decode_file(dir_ / "mix.mp3");
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->channel_count(), 2u);
    // The demo's 8 seconds and the export's 2 seconds of tail.
    EXPECT_NEAR(static_cast<double>(decoded->frames) / decoded->sample_rate, 10.0, 0.1);
}

/** A tools/call request line of `id`. */
std::string tool_line(int id, const char* name, const json& arguments) {
    return json{ { "jsonrpc", "2.0" }, { "id", id }, { "method", "tools/call" },
                 { "params", { { "name", name }, { "arguments", arguments } } } }
               .dump()
           + "\n";
}

float peak_of_file(const fs::path& file) {
    const auto decoded = media::decode_file(file);
    EXPECT_TRUE(decoded) << file;
    float peak = 0.0f;
    if (decoded)
        for (const auto& channel : decoded->channels)
            for (const float x : channel)
                peak = std::max(peak, std::fabs(x));
    return peak;
}

// A script piped in whole, as a user writes one call after another. Since
// calls that wait for a job let the later ones by, its save came before
// the consolidation it followed (the saved project had no consolidated
// clip), its second export was refused, and a read after process_clips
// read the clip as it was. The calls that change the project or start a
// job now wait for the job before them; a read sent during an export is
// still answered before the export ends.
TEST_F(McpMode, AScriptsEditsSavesAndJobsKeepTheOrderTheyWereSentIn) {
    const fs::path tone = dir_ / "tone.wav";
    {
        // Ten seconds at a quarter of full scale: long enough that the
        // export is still rendering when the line after it is read.
        std::vector<float> samples(480000);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.25f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
        ASSERT_TRUE(media::write_wav_f32(tone, media::AudioData::create({ samples }, 48000)));
    }
    const fs::path saved = dir_ / "song.kesto";
    const std::string script =
        tool_line(1, "import_audio", { { "paths", { tone.string() } } })
        + tool_line(2, "add_insert", { { "track", "tone" }, { "effect", "eq" } })
        + tool_line(3, "export_mix", { { "path", (dir_ / "first.wav").string() }, { "format", "wav32" } })
        + tool_line(4, "inspect_project", json::object())
        + tool_line(5, "set_insert", { { "track", "tone" }, { "insert", 4 }, { "params", { { "output", -12.0 } } } })
        + tool_line(6, "export_mix", { { "path", (dir_ / "second.wav").string() }, { "format", "wav32" } })
        + tool_line(7, "set_clip", { { "clips", json::array({ 3 }) }, { "gain_db", -12.0 } })
        + tool_line(8, "process_clips", { { "track", "tone" }, { "process", "normalize" }, { "peak_db", -6.0 } })
        + tool_line(9, "inspect_project", { { "detail", "full" } })
        + tool_line(10, "consolidate", { { "track", "tone" }, { "start", 1.0 }, { "end", 3.0 } })
        + tool_line(11, "save_project", { { "path", saved.string() } });
    const auto run = testing::run_orvella_with_input({ "mcp" }, env({ "ORVELLA_LOG=error" }), script);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<int> order;
    std::map<int, json> answers;
    for (const std::string& line : lines_of(run.out)) {
        const json answer = json::parse(line);
        const int id = answer["id"].get<int>();
        order.push_back(id);
        EXPECT_FALSE(answer["result"].value("isError", true)) << line;
        answers[id] = json::parse(answer["result"]["content"][0]["text"].get<std::string>(), nullptr, false);
    }
    EXPECT_EQ(order, (std::vector<int>{ 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11 }));

    // Both files, the second with the setting sent between them.
    const float first = peak_of_file(dir_ / "first.wav");
    const float second = peak_of_file(dir_ / "second.wav");
    EXPECT_GT(first, 0.1f);
    EXPECT_NEAR(20.0f * std::log10(second / first), -12.0f, 0.5f);

    // The read after process_clips sees the processed clip: its gain
    // taken into the new file.
    ASSERT_TRUE(answers[9].contains("tracks")) << answers[9].dump();
    const json& clip = answers[9]["tracks"][0]["clips"][0];
    EXPECT_EQ(clip["gain_db"], 0.0) << clip.dump();

    // The save came after the consolidation had landed.
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("tone (consolidated)"), std::string::npos) << text.substr(0, 2000);
}

/** The decoded file, or no channels when it does not decode. */
media::AudioData decoded_file(const fs::path& file) {
    auto decoded = media::decode_file(file);
    EXPECT_TRUE(decoded) << file;
    return decoded ? std::move(*decoded) : media::AudioData{};
}

/** The largest difference between the first `frames` of two decodings,
    both channels; infinite when either is shorter. */
float largest_difference(const media::AudioData& a, const media::AudioData& b, std::size_t frames) {
    if (a.channels.size() != 2 || b.channels.size() != 2 || a.frames < frames || b.frames < frames)
        return INFINITY;
    float off = 0.0f;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < frames; ++i)
            off = std::max(off, std::fabs(a.channels[c][i] - b.channels[c][i]));
    return off;
}

/** A copy of the built demo project in `folder`; its project file. */
fs::path copy_of_the_demo(const fs::path& folder) {
    fs::create_directories(folder);
    fs::copy(fs::path(ORVELLA_BINARY_DIR) / "demo", folder / "demo", fs::copy_options::recursive);
    return folder / "demo" / "Demo.kesto";
}

// The demo's Keys (the synthesizer playing its notes) consolidated as a user
// does it: what the synth rang after the range left the track with it, its
// release past 8 s, or past the cut at 4 s. The whole exported mix and Keys
// alone (its stem), tail included, are the same before the consolidation,
// after it, after undo and after redo, bit for bit. The clip reaching past
// the range takes the project's end, and the export's, out as far.
TEST_F(McpMode, TheDemosKeysConsolidatedKeepWhatTheyRingPastTheRange) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, json>> edits;
        double end;
    };
    const Case cases[] = {
        { "Keys consolidated from 0 to 8 s", {}, 8.0 },
        { "Keys cut at 4 s, its second half deleted, then consolidated from 0 to 4 s",
          { { "split", { { "track", "Keys" }, { "at", 4.0 } } },
            { "delete_range", { { "tracks", { "Keys" } }, { "start", 4.0 }, { "end", 8.0 } } } },
          4.0 },
    };
    constexpr std::size_t k_rate = 48000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = dir_ / std::to_string(&c - cases);
        const fs::path project = copy_of_the_demo(root);
        std::string script;
        int id = 0;
        const auto call = [&](const char* name, const json& arguments) {
            script += tool_line(++id, name, arguments);
            return id;
        };
        const auto export_as = [&](const char* state) {
            call("export_mix",
                 { { "path", (root / state).string() }, { "format", "wav32" }, { "stems", true } });
        };
        call("open_project", { { "path", project.string() } });
        for (const auto& [tool, arguments] : c.edits)
            call(tool, arguments);
        export_as("before");
        const int consolidated =
            call("consolidate", { { "track", "Keys" }, { "start", 0.0 }, { "end", c.end } });
        export_as("after");
        call("undo", json::object());
        export_as("undone");
        call("redo", json::object());
        export_as("redone");

        const auto run =
            testing::run_orvella_with_input({ "mcp" }, env({ "ORVELLA_LOG=error" }), script);
        ASSERT_EQ(run.status, 0) << run.err;
        json made;
        for (const std::string& line : lines_of(run.out)) {
            const json answer = json::parse(line);
            EXPECT_FALSE(answer["result"].value("isError", true)) << line;
            if (answer["id"] == consolidated)
                made = json::parse(answer["result"]["content"][0]["text"].get<std::string>());
        }
        // The answer tells the clip as placed: on past the range with the
        // release of the notes that end with it.
        ASSERT_TRUE(made.contains("seconds")) << made.dump();
        const double seconds = made["seconds"].get<double>();
        EXPECT_GT(seconds, c.end + 0.05) << made.dump();
        EXPECT_LT(seconds, c.end + 1.0) << made.dump();
        const auto clip_end = static_cast<std::size_t>(std::llround(seconds * k_rate));

        for (const char* file : { ".wav", " - Keys.wav" }) {
            SCOPED_TRACE(file);
            const media::AudioData before = decoded_file(root / (std::string("before") + file));
            ASSERT_GT(before.frames, 0u);
            for (const char* state : { "after", "undone", "redone" }) {
                SCOPED_TRACE(state);
                const media::AudioData now = decoded_file(root / (std::string(state) + file));
                // The project ends with its latest clip, and the export
                // goes on two seconds after that.
                const bool placed = std::string_view(state) != "undone";
                EXPECT_EQ(now.frames,
                          placed ? std::max(before.frames, clip_end + 2 * k_rate) : before.frames);
                EXPECT_EQ(largest_difference(now, before, before.frames), 0.0f);
            }
        }
    }
}

// A consolidation undone before the project was saved left its file in
// "Audio Files" for good, the saved project naming nothing of it. While
// the session lives the file is the redo's, even after that save; when it
// ends, the file goes with it.
TEST_F(McpMode, AnUndoneConsolidationsFileGoesWithTheSessionThatSavedWithoutIt) {
    const fs::path project = copy_of_the_demo(dir_.path());
    const fs::path file = project.parent_path() / "Audio Files" / "Keys _consolidated_ 1.wav";
    const std::string script =
        tool_line(1, "open_project", { { "path", project.string() } }) +
        tool_line(2, "export_mix",
                  { { "path", (dir_ / "before").string() }, { "format", "wav32" } }) +
        tool_line(3, "consolidate", { { "track", "Keys" }, { "start", 0.0 }, { "end", 8.0 } }) +
        tool_line(4, "undo", json::object()) + tool_line(5, "save_project", json::object()) +
        tool_line(6, "redo", json::object()) +
        tool_line(7, "export_mix",
                  { { "path", (dir_ / "redone").string() }, { "format", "wav32" } }) +
        tool_line(8, "undo", json::object()) + tool_line(9, "save_project", json::object());
    const auto run =
        testing::run_orvella_with_input({ "mcp" }, env({ "ORVELLA_LOG=error" }), script);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 9u) << run.out;
    for (const std::string& line : lines)
        EXPECT_FALSE(json::parse(line)["result"].value("isError", true)) << line;
    // Redone after the save, the clip played its file.
    const media::AudioData before = decoded_file(dir_ / "before.wav");
    const media::AudioData redone = decoded_file(dir_ / "redone.wav");
    ASSERT_GT(before.frames, 0u);
    EXPECT_EQ(largest_difference(redone, before, before.frames), 0.0f);

    std::ifstream in(project);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(saved.find("consolidated"), std::string::npos) << "saved without it";
    EXPECT_FALSE(fs::exists(file)) << "nothing names it any more";
}

// An assistant program ends a server that is still busy two seconds after
// its input ended with SIGTERM: the export it was writing was cut off and
// left "mix.wav.tmp" beside the name. Asked to end, the server lets its
// job go, which leaves nothing, and ends of itself.
TEST_F(McpMode, AServerAskedToEndLeavesNothingOfTheJobItWasRunning) {
    const fs::path tone = dir_ / "long.wav";
    {
        std::vector<float> samples(48000 * 120);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.25f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
        ASSERT_TRUE(media::write_wav_f32(tone, media::AudioData::create({ samples }, 48000)));
    }
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    int to_child[2];
    int from_child[2];
    ASSERT_EQ(::pipe(to_child), 0);
    ASSERT_EQ(::pipe(from_child), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (const int fd : { to_child[0], to_child[1], from_child[0], from_child[1] })
        posix_spawn_file_actions_addclose(&actions, fd);
    const std::string program = ORVELLA_BINARY_DIR "/app/orvella";
    Args environment = env({ "ORVELLA_LOG=error" });
    std::vector<char*> argv{ const_cast<char*>(program.c_str()), const_cast<char*>("mcp"), nullptr };
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);

    const std::string script =
        tool_line(1, "import_audio", { { "paths", { tone.string() } } })
        + tool_line(2, "add_insert", { { "track", "long" }, { "effect", "reverb" } })
        + json{ { "jsonrpc", "2.0" }, { "id", 3 }, { "method", "tools/call" },
                { "params", { { "name", "export_mix" },
                              { "arguments", { { "path", (out / "mix.wav").string() } } },
                              { "_meta", { { "progressToken", "mix" } } } } } }
              .dump()
        + "\n";
    ASSERT_EQ(::write(to_child[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
    // The first progress of the export says it runs.
    std::FILE* answers = ::fdopen(from_child[0], "r");
    ASSERT_NE(answers, nullptr);
    std::string seen;
    // An answer to the export instead would say why it did not run.
    const auto told = [&seen] {
        return seen.find("notifications/progress") != std::string::npos || seen.find("\"id\":3") != std::string::npos;
    };
    for (char* line = nullptr; !told();) {
        std::size_t size = 0;
        if (::getline(&line, &size, answers) < 0) {
            std::free(line);
            break;
        }
        seen += line;
        std::free(line);
        line = nullptr;
    }
    ASSERT_NE(seen.find("notifications/progress"), std::string::npos) << seen;
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::fclose(answers);
    ::close(to_child[1]);
    EXPECT_TRUE(WIFEXITED(status)) << "ended of itself, not by the signal: " << status;
    EXPECT_EQ(orvella::testing::names_in(out), std::set<std::string>{});
}

} // namespace
} // namespace orvella::app
