// The assistant server's bridge to a running window: against a scripted fake
// window that answers each request line with the next scripted text, and
// against the real control port for restarts.
#include "orvella/ui/control/window_bridge.hpp"

#include "orvella/testing/sparse_file.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/control/tool_catalogue.hpp"
#include "support/control_host.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;
using test::FakeWindow;

std::string outcome_text(const ToolResult<json>& outcome) {
    return outcome ? "ok " + outcome.value().dump() : "error " + outcome.error();
}

/** Starts the host's port again on `port`, as a window does, trying for up to
    5 s while the system still holds the port of the connection just closed. */
bool restarted_on(test::ControlHost& host, std::uint16_t port) {
    for (int i = 0; i < 500; ++i) {
        if (host.restart(port).ok())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

struct TokenFile {
    testing::TempDir dir;
    std::filesystem::path path = dir / "control-token";
    explicit TokenFile(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

TEST(WindowBridge, AnswersOfTheWindow) {
    struct Case {
        const char* name;
        std::string answer;
        std::string outcome;
    };
    const Case cases[] = {
        { "a value", "{\"ok\":{\"a\":1}}\n", R"(ok {"a":1})" },
        { "null is a value", "{\"ok\":null}\n", "ok null" },
        { "ok wins over error", "{\"error\":\"no\",\"ok\":2}\n", "ok 2" },
        { "an error text", "{\"error\":\"no track 9\"}\n", "error no track 9" },
        { "an error that is no text", "{\"error\":3}\n", "error error" },
        { "neither member", "{\"other\":1}\n", "error unexpected answer" },
        { "not an object", "[1]\n", "error unexpected answer" },
        { "plain text", "Orvella here\n",
          "error Orvella closed: syntax error while parsing value - invalid literal; last read: 'O' at line 1 column 1" },
        { "CR LF ends the line too", "{\"ok\":1}\r\n", "ok 1" },
        { "a number beyond the double range", "{\"ok\":1e400}\n",
          "error Orvella closed: number overflow parsing '1e400' at line 1 column 11" },
        { "nesting far past the limit", "{\"ok\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}\n",
          "error Orvella closed: recursion limit exceeded at line 1 column 134" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TokenFile token(" 0123456789abcdef0123456789abcdef \n");
        FakeWindow window({ c.answer, "{\"ok\":\"next\"}\n" });
        WindowBridge bridge(window.port(), token.path);
        EXPECT_EQ(outcome_text(bridge.call("inspect_project", json{ { "detail", "full" } })), c.outcome);
        EXPECT_EQ(outcome_text(bridge.call("undo", json())), R"(ok "next")");
        EXPECT_EQ(window.connections(), 1) << "the connection is kept between calls";
        const auto requests = window.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].dump(),
                  R"({"arguments":{"detail":"full"},"token":"0123456789abcdef0123456789abcdef","tool":"inspect_project"})");
        EXPECT_EQ(requests[1]["arguments"], json::object()) << "no arguments travel as {}";
    }
}

TEST(WindowBridge, WrongTokenReadsTheFileAgainAtTheNextCall) {
    TokenFile token("11111111111111111111111111111111");
    FakeWindow window({ "{\"error\":\"wrong token\"}\n", "{\"ok\":true}\n" });
    WindowBridge bridge(window.port(), token.path);
    EXPECT_EQ(outcome_text(bridge.call("undo", json::object())),
              "error " + token_mismatch_text(token.path));
    std::ofstream(token.path, std::ios::trunc) << "22222222222222222222222222222222";
    EXPECT_EQ(outcome_text(bridge.call("undo", json::object())), "ok true");
    EXPECT_EQ(window.connections(), 2);
    ASSERT_EQ(window.requests().size(), 2u);
    EXPECT_EQ(window.requests()[1]["token"], "22222222222222222222222222222222");
}

TEST(WindowBridge, ALostConnectionIsTriedOnceMore) {
    TokenFile token("11111111111111111111111111111111");
    {
        // The first connection closes instead of answering; the retry answers.
        FakeWindow window({ "", "{\"ok\":1}\n" });
        WindowBridge bridge(window.port(), token.path);
        EXPECT_EQ(outcome_text(bridge.call("undo", json::object())), "ok 1");
        EXPECT_EQ(window.connections(), 2);
    }
    {
        FakeWindow window({ "", "" });
        WindowBridge bridge(window.port(), token.path);
        EXPECT_EQ(outcome_text(bridge.call("undo", json::object())), "error " + std::string(k_window_refusal));
        EXPECT_EQ(window.connections(), 2) << "one retry, not more";
    }
}

TEST(WindowBridge, NoWindowGivesTheRefusal) {
    TokenFile token("11111111111111111111111111111111");
    testing::TempDir empty;
    std::uint16_t closed_port = 0;
    {
        FakeWindow gone({});
        closed_port = gone.port();
    }
    struct Case {
        const char* name;
        std::filesystem::path token;
        std::uint16_t port;
    };
    const Case cases[] = {
        { "no token file", empty / "control-token", closed_port },
        { "nothing listening", token.path, closed_port },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowBridge bridge(c.port, c.token);
        EXPECT_EQ(outcome_text(bridge.call("undo", json::object())), "error " + std::string(k_window_refusal));
        EXPECT_EQ(bridge.tools(), project_tool_catalogue(true)) << "listing needs no window";
    }
}

// A 64 GiB sparse token file ended `mcp --connect` with bad_alloc at its first
// tool call. A token file past its bound, not text, or missing holds no token,
// and no request is sent; with the window open that was "Orvella is not
// open": it is the token that does not match, told with where it is read, and
// only with nothing listening is the window not open.
TEST(WindowBridge, ATokenFileThatHoldsNoTokenIsAMismatchWhileTheWindowIsOpen) {
    const std::string token = "0123456789abcdef0123456789abcdef";
    std::uint16_t closed_port = 0;
    {
        FakeWindow gone({});
        closed_port = gone.port();
    }
    struct Case {
        const char* name;
        std::uint64_t size; ///< 0: no file at all
        std::string head;
    };
    const Case cases[] = { { "sparse 64 GiB", testing::k_sparse_huge_bytes, token },
                           { "one byte past", 65, token },
                           { "not text", 4, "\xff\xfe\xfd\xfc" },
                           { "no file", 0, "" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const auto path = dir / "control-token";
        if (c.size != 0) {
            ASSERT_TRUE(testing::make_sparse(path, c.size, c.head));
        }
        FakeWindow window({ "{\"ok\":1}\n" });
        WindowBridge bridge(window.port(), path);
        EXPECT_EQ(outcome_text(bridge.call("undo", json::object())),
                  "error " + token_mismatch_text(path));
        EXPECT_TRUE(window.requests().empty()) << "no request goes without a token";
        WindowBridge nobody(closed_port, path);
        EXPECT_EQ(outcome_text(nobody.call("undo", json::object())),
                  "error " + std::string(k_window_refusal));
    }
    EXPECT_EQ(token_mismatch_text("/home/u/.config/orvella/control-token"),
              "Orvella is open, but the token read from /home/u/.config/orvella/control-token does "
              "not match its "
              "own: turn AI assistants off and on again in Orvella (Help, AI assistants) so that "
              "it writes a new one "
              "there, then try again");
    // At the bound, blanks around it, the token still reads.
    TokenFile padded(token + std::string(64 - token.size(), ' '));
    FakeWindow window({ "{\"ok\":1}\n" });
    WindowBridge bridge(window.port(), padded.path);
    EXPECT_EQ(outcome_text(bridge.call("undo", json::object())), "ok 1");
}

// Against the window's real port: a token that is not the window's is
// refused before the call reaches the interface thread, and the answer says
// so and where the token was read.
TEST(WindowBridge, TheWindowsRefusalOfATokenSaysWhereItIsRead) {
    test::ControlHost host([](ToolCall& call) { call.answer(json(call.tool())); });
    TokenFile stale("ffffffffffffffffffffffffffffffff");
    WindowBridge bridge(host.port(), stale.path);
    EXPECT_EQ(outcome_text(bridge.call("undo", json::object())),
              "error " + token_mismatch_text(stale.path));
    EXPECT_TRUE(host.handled().empty()) << "nothing ran";
    std::ofstream(stale.path, std::ios::trunc) << host.token();
    EXPECT_EQ(outcome_text(bridge.call("undo", json::object())), R"(ok "undo")");
    EXPECT_EQ(host.handled(), std::vector<std::string>{ "undo" });
}

TEST(WindowBridge, RecoversByItselfWhenTheWindowMovesItsPort) {
    test::ControlHost host([](ToolCall& call) { call.answer(json(call.tool())); });
    const auto port = host.port();
    WindowBridge bridge(port, host.token_path());
    EXPECT_EQ(outcome_text(bridge.call("first", json::object())), R"(ok "first")");

    test::ControlHost other; // a second free port
    const auto other_port = other.port();
    other.stop_port();
    (void)restarted_on(host, other_port);
    ASSERT_EQ(host.port(), other_port);
    // Back on the first port with yet another token; the bridge's old
    // connection is closed by the stopped port at its next request.
    ASSERT_TRUE(restarted_on(host, port));
    EXPECT_EQ(outcome_text(bridge.call("second", json::object())), R"(ok "second")");
}

/** Polls `call` until it answers, at most 10 s. */
std::optional<ToolResult<json>> answer_of(McpPendingCall& call) {
    for (int i = 0; i < 2000; ++i) {
        if (auto outcome = call.poll())
            return outcome;
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

// The relay made one call at a time on one connection, so a call waited
// behind any other. Calls under way at once now each go over a connection
// of their own and are answered in the window's order; the connections are
// kept. When the window starts again every kept one is dead, and the next
// call connects anew rather than trying them one after the other.
TEST(WindowBridge, CallsUnderWayAtOnceHaveAConnectionEachAndAllGoWithTheWindow) {
    std::mutex lock;
    std::vector<ToolCall> held;
    test::ControlHost host([&](ToolCall& call) {
        if (call.tool() == "slow") {
            std::lock_guard guard(lock);
            held.push_back(std::move(call));
            return;
        }
        call.answer(json(call.tool()));
    });
    const auto port = host.port();
    WindowBridge bridge(port, host.token_path());
    McpCallStart slow = bridge.start("slow", json::object(), false);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<McpPendingCall>>(slow));
    McpPendingCall& waiting = *std::get<std::unique_ptr<McpPendingCall>>(slow);
    for (int i = 0; i < 2000; ++i) {
        std::lock_guard guard(lock);
        if (!held.empty())
            break;
        std::this_thread::sleep_for(1ms);
    }
    McpCallStart quick = bridge.start("quick", json::object(), false);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<McpPendingCall>>(quick));
    const auto quick_answer = answer_of(*std::get<std::unique_ptr<McpPendingCall>>(quick));
    ASSERT_TRUE(quick_answer);
    EXPECT_EQ(outcome_text(*quick_answer), R"(ok "quick")") << "answered while the slow call waits";
    EXPECT_FALSE(waiting.poll());
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(held.size(), 1u);
        held.front().answer(json("slow"));
        held.clear();
    }
    const auto slow_answer = answer_of(waiting);
    ASSERT_TRUE(slow_answer);
    EXPECT_EQ(outcome_text(*slow_answer), R"(ok "slow")");

    // Both connections are kept; the window goes and comes back.
    host.stop_port();
    ASSERT_TRUE(restarted_on(host, port));
    EXPECT_EQ(outcome_text(bridge.call("again", json::object())), R"(ok "again")");
}

} // namespace
} // namespace orvella::ui
