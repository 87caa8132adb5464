// `orvella mcp --connect PORT` end to end: the real program as the assistant
// server, driven by protocol lines on its standard input, reaching a window
// stand-in that serves the control port over real loopback sockets.
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/control/tool_catalogue.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/control/window_bridge.hpp"
#include "support/control_host.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace orvella::app {
namespace {

using ui::json;

// Parses every output line. A line that is not JSON throws, so stray text on standard output fails
// the test.
std::vector<json> answer_lines(const std::string& out) {
    std::vector<json> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(json::parse(line));
    return lines;
}

// Three requests and one notification. The notification has no id and gets no answer, so a whole
// session yields three lines: initialize, the tool list and the call.
const std::string k_session = R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{},"clientInfo":{"name":"test","version":"1"}}})" "\n"
                              R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
                              R"({"id":2,"jsonrpc":"2.0","method":"tools/list"})" "\n"
                              R"({"id":3,"jsonrpc":"2.0","method":"tools/call","params":{"name":"inspect_project","arguments":{}}})" "\n";

class McpConnect : public ::testing::Test {
protected:
    // Points the program's home, configuration and temporary folders into the test's folder, so
    // the control token is looked for there and not in the user's own configuration.
    std::vector<std::string> env() const {
        return { "HOME=" + home_.path().string(), "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                 "TMPDIR=" + home_.path().string(), "ORVELLA_LOG=warn" };
    }
    orvella::testing::TempDir home_;
};

TEST_F(McpConnect, ToolsAreListedAndCallsAnsweredFromTheWindowsDocument) {
    Project project;
    project.name = "Host Song";
    project.sample_rate = 44100;
    std::mutex document_lock;
    auto document = ui::Document::create(std::move(project), std::nullopt, ui::AppFolders{}, false);
    ui::ControlPortSettings settings;
    // This is the same place the program derives from XDG_CONFIG_HOME in env(), so both sides use
    // one token.
    settings.token_path = home_ / "config/orvella/control-token";
    // The window's interface thread: every call goes to the dispatcher with
    // the document, as in the window.
    ui::test::ControlHost host(
        [&](ui::ToolCall& call) {
            // The lock lets one call at a time touch the document.
            std::lock_guard guard(document_lock);
            ui::ToolContext context{ document, true };
            call.answer(ui::dispatch_tool(context, call.tool(), call.arguments()));
        },
        settings);
    ASSERT_NE(host.port(), 0);

    // The input ends after the last request, which lets the program finish by itself; the answers
    // are examined once it has.
    const auto run = testing::run_orvella_with_input({ "mcp", "--connect", std::to_string(host.port()) }, env(), k_session);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto answers = answer_lines(run.out);
    ASSERT_EQ(answers.size(), 3u) << run.out;
    // The list must equal the catalogue built in this process, entry for entry.
    EXPECT_EQ(answers[1]["result"]["tools"], json(ui::project_tool_catalogue(true)));
    const auto& result = answers[2]["result"];
    EXPECT_EQ(result["isError"], false) << result.dump();
    // A tool's result travels as JSON text inside the answer, so it is parsed a second time.
    const json inspected = json::parse(result["content"][0]["text"].get<std::string>());
    EXPECT_EQ(inspected["name"], "Host Song");
    EXPECT_EQ(inspected["sample_rate"], 44100);
    // Only the tool call reached the window: the program answered initialize and the tool list on
    // its own.
    EXPECT_EQ(host.handled(), std::vector<std::string>{ "inspect_project" });
}

TEST_F(McpConnect, WithoutAWindowACallIsARefusal) {
    std::uint16_t port = 0;
    {
        // The host binds a port and is destroyed at the end of the block, which leaves a port
        // number that was valid but has no listener.
        ui::test::ControlHost gone;
        port = gone.port();
    }
    const auto run = testing::run_orvella_with_input({ "mcp", "--connect", std::to_string(port) }, env(), k_session);
    // An absent window is no failure of the program: it exits with 0, still lists its tools, and
    // puts the refusal into the call's own answer.
    EXPECT_EQ(run.status, 0) << run.err;
    const auto answers = answer_lines(run.out);
    ASSERT_EQ(answers.size(), 3u) << run.out;
    EXPECT_FALSE(answers[1]["result"]["tools"].empty());
    const auto& result = answers[2]["result"];
    EXPECT_EQ(result["isError"], true);
    EXPECT_EQ(result["content"][0]["text"], std::string(ui::k_window_refusal));
}

// Whatever listens on the port may answer anything: a reply the JSON reader
// refuses is the call's error, and the server stays up.
TEST_F(McpConnect, AReplyTheReaderRefusesIsAnErrorAndServingGoesOn) {
    // One reply for each of the two calls. The number 1e400 is valid JSON syntax but exceeds the
    // largest double, about 1.8e308, so the reader rejects it.
    ui::test::FakeWindow window({ "{\"ok\":1e400}\n", "{\"ok\":1e400}\n" });
    std::filesystem::create_directories(home_ / "config/orvella");
    // The token file is written by hand here, and the temporary stream closes it before the
    // program starts.
    std::ofstream(home_ / "config/orvella/control-token") << "0123456789abcdef0123456789abcdef";

    const std::string call = R"({"id":1,"jsonrpc":"2.0","method":"tools/call","params":{"name":"inspect_project"}})" "\n";
    // The ping between the two calls shows that serving continues after the first bad reply, and
    // the second call that a later one fails in the same way.
    const auto run = testing::run_orvella_with_input({ "mcp", "--connect", std::to_string(window.port()) }, env(),
                                                     call + R"({"id":2,"jsonrpc":"2.0","method":"ping"})" "\n" + call);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto answers = answer_lines(run.out);
    ASSERT_EQ(answers.size(), 3u) << run.out;
    // Answers 0 and 2 belong to the calls. The reported column 11 is the last digit of the number,
    // which fills columns 7 to 11 of the reply.
    for (const std::size_t i : { 0u, 2u }) {
        EXPECT_EQ(answers[i]["result"]["isError"], true);
        EXPECT_EQ(answers[i]["result"]["content"][0]["text"],
                  "Orvella closed: number overflow parsing '1e400' at line 1 column 11");
    }
    EXPECT_EQ(answers[1].dump(), R"({"id":2,"jsonrpc":"2.0","result":{}})");
}

} // namespace
} // namespace orvella::app
