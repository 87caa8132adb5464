// The `mcp` mode as an assistant program meets it: lines piped into the real
// program and the exact lines that come back, and a standard output that
// carries nothing but the protocol, whatever else writes to descriptor 1.
#include "mcp_mode.hpp"

#include "orvella/testing/temp_dir.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace orvella::app {
namespace {

using json = nlohmann::json;
using Args = std::vector<std::string>;

class McpMode : public ::testing::Test {
protected:
    Args env(const Args& extra = {}) const {
        Args e{ "HOME=" + (dir_ / "home").string(), "TMPDIR=" + dir_.path().string(),
                "XDG_CONFIG_HOME=" + (dir_ / "config").string(), "XDG_DATA_HOME=" + (dir_ / "data").string(),
                "XDG_CACHE_HOME=" + (dir_ / "cache").string(), "XDG_STATE_HOME=" + (dir_ / "state").string(),
                "NO_COLOR=1" };
        for (const char* pass : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS" })
            if (const char* value = std::getenv(pass))
                e.push_back(std::string(pass) + "=" + value);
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

// In a child process of its own, with descriptors 0, 1 and 2 on pipes.
TEST(McpStdio, WritesToDescriptorOneLandOnStandardError) {
    int in[2], out[2], err[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (const int fd : { in[0], in[1], out[0], out[1], err[0], err[1] })
            ::close(fd);
        auto protocol = take_protocol_output();
        if (!protocol)
            ::_exit(3);
        PrintingBridge bridge;
        const auto served = serve_mcp_stdio(bridge, *protocol);
        std::fflush(stdout);
        ::_exit(served ? 0 : 1);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    const std::string input = "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"any\"}}\n"
                              "{\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"any\"}}\n";
    ASSERT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(in[1]);
    const auto drain = [](int fd) {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        return text;
    };
    const std::string protocol = drain(out[0]);
    const std::string noise = drain(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string answer = R"({"content":[{"text":"{\n  \"ok\": true\n}","type":"text"}],"isError":false}})";
    EXPECT_EQ(protocol, R"({"id":1,"jsonrpc":"2.0","result":)" + answer + "\n" + R"({"id":2,"jsonrpc":"2.0","result":)" + answer + "\n");
    EXPECT_EQ(noise, "printf noise\ncout noise\nraw noise\nprintf noise\ncout noise\nraw noise\n");
}

} // namespace
} // namespace orvella::app
