// The control port against real loopback sockets: the token file, the line
// protocol as a client sees it, the hand-over to the interface thread, and
// the port's start, restart and stop.
#include "orvella/ui/control/control_port.hpp"

#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "support/control_host.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;
using test::ControlHost;
using test::RawClient;

// The texts are spliced in without escaping, so a caller can put raw bytes on the wire. The extra
// text starts with its own comma: token ab, tool undo and extra ,"arguments":[1] give
// {"token":"ab","tool":"undo","arguments":[1]}. No line feed is added, so each caller decides how
// the line ends.
std::string request(const std::string& token, const std::string& tool, const std::string& extra = "") {
    return R"({"token":")" + token + R"(","tool":")" + tool + "\"" + extra + "}";
}

// Describes a link itself rather than its target. The structure starts zeroed, so a path that
// cannot be examined gives 0 and fails a comparison with 0600.
unsigned mode_of(const std::filesystem::path& path) {
    struct stat info{};
    ::lstat(path.c_str(), &info);
    // The mask drops the file type bits: a regular file stored as 0100600 comes out as 0600.
    return info.st_mode & 07777;
}

// A file that cannot be opened reads as an empty text, which then fails the check of the caller
// that expected content.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

// Linux lists one entry per thread of the process here, the calling thread included, so two counts
// can be compared to find a thread left running.
int thread_count() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

TEST(ControlToken, PathFollowsTheConfigurationFolderOnly) {
    struct Case {
        const char* name;
        // Filled by position: the home folder comes first and XDG_CONFIG_HOME second. The three
        // folders after them stay unset in every row.
        FolderEnvironment env;
        std::optional<std::filesystem::path> path;
    };
    // A relative XDG_CONFIG_HOME is treated as if it were unset, so "conf" leads to .config below
    // the home folder. With neither value known there is no path at all, rather than one relative
    // to the working folder.
    const Case cases[] = {
        { "absolute XDG_CONFIG_HOME", { "/home/u", "/x/conf", {}, {}, {} }, "/x/conf/orvella/control-token" },
        { "relative XDG_CONFIG_HOME", { "/home/u", "conf", {}, {}, {} }, "/home/u/.config/orvella/control-token" },
        { "no XDG_CONFIG_HOME", { "/home/u", {}, {}, {}, {} }, "/home/u/.config/orvella/control-token" },
        { "nothing known", { {}, {}, {}, {}, {} }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(control_token_path(c.env), c.path);
    }
}

TEST(ControlToken, FileHoldsThirtyTwoHexDigitsForItsOwnerOnly) {
    testing::TempDir dir;
    const auto path = dir / "a/b/control-token";
    struct Case {
        const char* name;
        std::function<void()> before;
    };
    // The order of the rows matters: the first start creates a/b, and the second row needs those
    // folders because opening an output stream creates none.
    const Case cases[] = {
        { "new file in new folders", [] {} },
        { "old file readable by all",
          [&] {
              // Longer than 32 characters on purpose: a start that wrote over the old text without
              // cutting it would leave a tail, and the match below covers the whole file.
              std::ofstream(path) << "old token that was much longer than a new one\n";
              // Readable by all beforehand, so the mode check shows that a start narrows the
              // rights of an existing file too.
              std::filesystem::permissions(path, std::filesystem::perms(0644));
          } },
    };
    std::string previous;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        ControlPortSettings settings;
        settings.token_path = path;
        // Port 0 lets the system choose a free port. The channel lives for one round of the loop,
        // so it is gone before the next start.
        auto channel = start_control_channel(0, settings);
        ASSERT_TRUE(channel.ok()) << channel.error().message;
        const std::string token = read_file(path);
        // The whole content must match, so even a line feed after the digits would fail.
        EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{32}"))) << token;
        EXPECT_EQ(mode_of(path), 0600u);
        // In the first round the previous token is still empty; the comparison gains its meaning
        // in the second.
        EXPECT_NE(token, previous) << "every start draws a new token";
        previous = token;
    }
}

TEST(ControlToken, APlantedLinkIsNeverWrittenThrough) {
    testing::TempDir dir;
    const auto victim = dir / "victim";
    std::ofstream(victim) << "precious";
    std::filesystem::create_directories(dir / "orvella");
    const auto path = dir / "orvella/control-token";
    // The link sits exactly where the token would go, and its target is a file with known content.
    std::filesystem::create_symlink(victim, path);

    ControlPortSettings settings;
    settings.token_path = path;
    auto channel = start_control_channel(0, settings);
    // The start has to fail as a whole. The two checks after it rule out both ways of carrying on:
    // writing into the target, and replacing the link by a new file.
    EXPECT_FALSE(channel.ok());
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(path));
}

TEST(ControlToken, IsNeverLogged) {
    // Set up before the host so that the line logged during the start is caught as well.
    log::testing::LogCapture log("orvella_ui::control");
    ControlHost host;
    const auto port = host.port();
    RawClient client(port);
    // One accepted and one refused request, so both paths get the chance to log what they
    // received.
    ASSERT_TRUE(client.send(request(host.token(), "undo") + "\n" + request("wrong", "undo") + "\n"));
    ASSERT_TRUE(client.line());
    ASSERT_TRUE(client.line());
    host.stop();
    // Without this, an empty log would make the index below invalid and let the loop pass with
    // nothing checked.
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines()[0], "info control channel listening on 127.0.0.1 port=" + std::to_string(port));
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find(host.token()), std::string::npos) << line;
}

TEST(ControlPort, RequestLinesAndTheirReplies) {
    struct Case {
        const char* name;
        // A function rather than a text, because each row gets a host of its own and the token is
        // known once that host runs.
        std::function<std::string(const std::string& token)> bytes;
        // Ends the client's sending side after the bytes while it can still read, so an unfinished
        // last line counts as a request.
        bool end_stream;
        // Compared in order and in full. The columns in the overflow messages count the characters
        // read: 1e400 ends at column 5, behind a bracket at 6, and behind the nine characters of
        // {"token": at 14.
        std::vector<std::string> replies;
        // Tool names that reached the handler. An empty list shows that the line was turned down
        // before the hand-over.
        std::vector<std::string> handled;
        // When false, the row also proves that the connection survived, by sending one more
        // request. The row with invalid UTF-8 expects a close with no reply at all.
        bool closed_after;
    };
    // The host's standard handler echoes the call. Arguments left out arrive as an empty object,
    // and they stand before the tool in the reply although the request names them after it.
    const auto ok_undo = R"({"ok":{"arguments":{},"tool":"undo"}})";
    const Case cases[] = {
        { "empty line, then a request on the same connection",
          [](const std::string& t) { return "\n" + request(t, "undo") + "\n"; }, false,
          { R"({"error":"bad request: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 1"})",
            ok_undo },
          { "undo" }, false },
        { "not an object", [](const std::string&) { return std::string("[1,2]\n"); }, false,
          { R"({"error":"wrong token"})" }, {}, false },
        { "no token", [](const std::string&) { return std::string(R"({"tool":"undo"})" "\n"); }, false,
          { R"({"error":"wrong token"})" }, {}, false },
        { "token not a text", [](const std::string&) { return std::string(R"({"token":5,"tool":"undo"})" "\n"); },
          false, { R"({"error":"wrong token"})" }, {}, false },
        { "upper-case token",
          [](const std::string& t) {
              std::string upper = t;
              // The cast matters because toupper is undefined for a negative char.
              for (auto& ch : upper)
                  ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
              return request(upper, "undo") + "\n";
          },
          false, { R"({"error":"wrong token"})" }, {}, false },
        // A peer that knows nothing, or only part of the token, gets nowhere.
        { "empty token", [](const std::string&) { return request("", "undo") + "\n"; }, false,
          { R"({"error":"wrong token"})" }, {}, false },
        { "the token without its last digit",
          [](const std::string& t) { return request(t.substr(0, t.size() - 1), "undo") + "\n"; }, false,
          { R"({"error":"wrong token"})" }, {}, false },
        { "the token's first digit", [](const std::string& t) { return request(t.substr(0, 1), "undo") + "\n"; },
          false, { R"({"error":"wrong token"})" }, {}, false },
        { "the token and one digit more", [](const std::string& t) { return request(t + "0", "undo") + "\n"; },
          false, { R"({"error":"wrong token"})" }, {}, false },
        { "the last digit wrong",
          [](const std::string& t) {
              std::string wrong = t;
              // Changes the digit for certain and keeps both the length and the hex form, so
              // nothing but the comparison with the real token can refuse it.
              wrong.back() = wrong.back() == '0' ? '1' : '0';
              return request(wrong, "undo") + "\n";
          },
          false, { R"({"error":"wrong token"})" }, {}, false },
        { "CR LF as LF", [](const std::string& t) { return request(t, "undo") + "\r\n"; }, false, { ok_undo },
          { "undo" }, false },
        { "two requests in one packet",
          [](const std::string& t) {
              // Both lines travel in one send, so the bytes after the first line feed must be kept
              // for the next request. Arguments given as null stay null and do not turn into the
              // empty object used when they are missing.
              return request(t, "first", R"(,"arguments":[1])") + "\n" + request(t, "second", R"(,"arguments":null)") + "\n";
          },
          false,
          { R"({"ok":{"arguments":[1],"tool":"first"}})", R"({"ok":{"arguments":null,"tool":"second"}})" },
          { "first", "second" }, false },
        { "last line without LF", [](const std::string& t) { return request(t, "undo"); }, true, { ok_undo },
          { "undo" }, true },
        { "tool not a text", [](const std::string& t) { return R"({"token":")" + t + R"(","tool":7})" "\n"; }, false,
          { R"({"ok":{"arguments":{},"tool":""}})" }, { "" }, false },
        { "invalid UTF-8", [](const std::string& t) { return request(t, "und\xff") + "\n"; }, false, {}, {}, true },
        // A number beyond the double range is a fault of the library's other
        // kind: it must not escape the connection thread.
        { "numbers beyond the double range before any token",
          [](const std::string&) { return std::string("1e400\n[1e400]\n{\"token\":1e400}\n"); }, false,
          { R"({"error":"bad request: number overflow parsing '1e400' at line 1 column 5"})",
            R"({"error":"bad request: number overflow parsing '1e400' at line 1 column 6"})",
            R"({"error":"bad request: number overflow parsing '1e400' at line 1 column 14"})" },
          {}, false },
        { "arguments nested far past the limit, with the right token",
          [](const std::string& t) {
              // The text before the first bracket has 84 characters, 32 of them the token. Column
              // 211 is therefore bracket 127, which together with the two objects around it makes
              // level 129. Parsing stops there, long before the 400,000 levels could use up the
              // stack. The line has over 800,000 bytes, so the line limit in force must lie above
              // that.
              return request(t, "set_track", R"(,"arguments":{"track":)" + std::string(400'000, '[')
                                                 + std::string(400'000, ']') + "}")
                     + "\n";
          },
          false, { R"({"error":"bad request: recursion limit exceeded at line 1 column 211"})" }, {}, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each row, so no token, connection or list of handled calls carries over.
        ControlHost host;
        RawClient client(host.port());
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.send(c.bytes(host.token())));
        if (c.end_stream)
            client.finish_sending();
        // A connection that ended early shows up as <closed> in the failure text instead of as an
        // empty optional.
        for (const auto& expected : c.replies)
            EXPECT_EQ(client.line().value_or("<closed>"), expected);
        if (c.closed_after) {
            EXPECT_TRUE(client.closed_by_server());
        } else {
            // Still serving: a further request is answered.
            ASSERT_TRUE(client.send(request(host.token(), "again") + "\n"));
            EXPECT_EQ(client.line().value_or("<closed>"), R"({"ok":{"arguments":{},"tool":"again"}})");
        }
        host.stop();
        auto handled = host.handled();
        // The extra request "again" reached the handler too, so its entry goes before the
        // comparison. Rows that end closed sent no such request and are compared as they are.
        if (!c.closed_after && !handled.empty())
            handled.pop_back();
        EXPECT_EQ(handled, c.handled);
    }
}

TEST(ControlPort, ALineTooLongIsRefusedAndTheConnectionClosed) {
    ControlPortSettings settings;
    settings.line_limit = 1000;
    ControlHost host({}, settings);
    RawClient client(host.port());
    // No line feed follows, so the refusal must come from the length already received and not wait
    // for the end of the line.
    ASSERT_TRUE(client.send(std::string(1001, 'x')));
    EXPECT_EQ(client.line().value_or("<closed>"), R"({"error":"bad request: line too long"})");
    EXPECT_TRUE(client.closed_by_server());

    RawClient fits(host.port());
    // The frame around an empty tool name takes 54 characters, 32 of them the token, so 946
    // letters fill the line to exactly 1000. The line feed does not count towards the limit.
    ASSERT_TRUE(fits.send(request(host.token(), std::string(1000 - request(host.token(), "").size(), 't')) + "\n"));
    EXPECT_TRUE(fits.line().value_or("").starts_with(R"({"ok":)"));
}

// Any local process may connect without the token: idle connections must
// not pile up threads, while a client that showed the token keeps its own.
TEST(ControlPort, ConnectionsWithoutTheTokenAreFewAndShortLived) {
    log::testing::LogCapture log("orvella_ui::control");
    ControlPortSettings settings;
    settings.token_wait = 300ms;
    settings.waiting_limit = 3;
    ControlHost host({}, settings);
    RawClient trusted(host.port());
    // The reply is awaited before the others connect, so this connection has shown its token by
    // then and takes none of the three places.
    ASSERT_TRUE(trusted.send(request(host.token(), "before") + "\n"));
    ASSERT_EQ(trusted.line().value_or("<closed>"), R"({"ok":{"arguments":{},"tool":"before"}})");

    // Silent, half a line, and a wrong token: all three still wait for it.
    std::vector<std::unique_ptr<RawClient>> waiting;
    for (const std::string bytes : { "", R"({"tok)", R"({"token":"0000"})" "\n" }) {
        waiting.push_back(std::make_unique<RawClient>(host.port()));
        ASSERT_TRUE(waiting.back()->send(bytes));
    }
    // A wrong token gets its reply but frees no place: the connection goes on waiting under the
    // same time limit. Reading the reply also shows that the last of the three has been taken in.
    EXPECT_EQ(waiting.back()->line().value_or("<closed>"), R"({"error":"wrong token"})");
    // Two are turned away, yet the warning is expected once, so a stream of connections does not
    // fill the log.
    for (int i = 0; i < 2; ++i) {
        RawClient turned_away(host.port());
        EXPECT_TRUE(turned_away.closed_by_server());
    }
    EXPECT_EQ(log.count(log::Level::Warn,
                        "control channel: 3 connections are waiting to show the token; new ones are closed"),
              1);

    // Nothing more is sent on these three, so it is the 300 ms wait that closes them.
    for (auto& client : waiting)
        EXPECT_TRUE(client->closed_by_server());
    // Their places are free again, and the trusted client idled past the
    // wait without harm.
    RawClient later(host.port());
    ASSERT_TRUE(later.send(request(host.token(), "later") + "\n"));
    EXPECT_EQ(later.line().value_or("<closed>"), R"({"ok":{"arguments":{},"tool":"later"}})");
    ASSERT_TRUE(trusted.send(request(host.token(), "after") + "\n"));
    EXPECT_EQ(trusted.line().value_or("<closed>"), R"({"ok":{"arguments":{},"tool":"after"}})");
}

TEST(ControlPort, AnswersOfTheInterfaceThread) {
    struct Case {
        const char* name;
        ControlHost::Answer answer;
        std::string reply;
    };
    const Case cases[] = {
        { "a value", [](ToolCall& call) { call.answer(json(3.5)); }, R"({"ok":3.5})" },
        { "null is a value", [](ToolCall& call) { call.answer(json(nullptr)); }, R"({"ok":null})" },
        { "a failure text", [](ToolCall& call) { call.answer(fail(std::string("no track 9"))); },
          R"({"error":"no track 9"})" },
        { "dropped unanswered", [](ToolCall&) {}, R"({"error":"Orvella did not answer"})" },
        { "only the first answer counts",
          [](ToolCall& call) {
              // The second answer must neither replace the first nor go out as another line, which
              // the client would take for the reply to its next call.
              call.answer(json("first"));
              call.answer(json("second"));
          },
          R"({"ok":"first"})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlHost host(c.answer);
        RawClient client(host.port());
        ASSERT_TRUE(client.send(request(host.token(), "t") + "\n"));
        EXPECT_EQ(client.line().value_or("<closed>"), c.reply);
    }
}

TEST(ControlPort, ALateAnswerIsDroppedAndTheConnectionGoesOn) {
    ControlPortSettings settings;
    settings.reply_limit = 50ms;
    // Declared before the host because the handler writes to it and the host must be gone first.
    std::optional<ToolCall> held;
    ControlHost host(
        [&](ToolCall& call) {
            // Moving the call out keeps it alive. If it were destroyed here, the error would come
            // from the drop and not from the 50 ms limit under test.
            if (call.tool() == "slow")
                held.emplace(std::move(call));
            else
                call.answer(json("quick"));
        },
        settings);
    RawClient client(host.port());
    ASSERT_TRUE(client.send(request(host.token(), "slow") + "\n"));
    EXPECT_EQ(client.line().value_or("<closed>"), R"({"error":"Orvella did not answer"})");
    // The optional has no lock, so the host is stopped before the test thread touches it.
    host.stop();
    ASSERT_TRUE(held.has_value());
    held->answer(json("too late")); // nobody waits: dropped without harm

    ControlHost second(
        [&](ToolCall& call) { call.answer(json(call.tool())); }, settings);
    RawClient again(second.port());
    ASSERT_TRUE(again.send(request(second.token(), "next") + "\n"));
    EXPECT_EQ(again.line().value_or("<closed>"), R"({"ok":"next"})");
}

// A relay that cancelled a call just as the window answered it had its
// cancellation read as a request and answered ("unknown tool "), which the
// relay then took for the answer of its next call, and every later answer
// for the one of the call before. A cancellation that finds no call waiting
// is now no request and gets no reply. A client gone while its call waits
// (a relay whose assistant closed it) has its call cancelled, as its own
// cancellation would; one that ended its stream with its last request still
// gets its answer (the last line without LF, above).
TEST(ControlPort, ACancellationWithoutItsCallIsNoRequestAndAClientGoneCancels) {
    {
        ControlHost host;
        RawClient client(host.port());
        ASSERT_TRUE(client.send(request(host.token(), "first") + "\n"));
        EXPECT_EQ(client.line().value_or("<closed>"), R"({"ok":{"arguments":{},"tool":"first"}})");
        const std::string cancel = R"({"cancel":true,"token":")" + host.token() + "\"}";
        // Four lines in one send, of which two are calls. A reply to either cancellation would be
        // read in place of "second" or "third". One ends in LF and the other in CR LF, so both
        // endings must be recognised.
        ASSERT_TRUE(client.send(cancel + "\n" + request(host.token(), "second") + "\n" + cancel + "\r\n"
                                + request(host.token(), "third") + "\n"));
        EXPECT_EQ(client.line().value_or("<closed>"), R"({"ok":{"arguments":{},"tool":"second"}})");
        EXPECT_EQ(client.line().value_or("<closed>"), R"({"ok":{"arguments":{},"tool":"third"}})");
        host.stop();
        EXPECT_EQ(host.handled(), (std::vector<std::string>{ "first", "second", "third" }));
    }
    // The handler fills the optional on the host's side while the test thread polls it, so each
    // access takes this lock.
    std::mutex lock;
    std::optional<ToolCall> kept;
    ControlHost host([&](ToolCall& call) {
        std::lock_guard guard(lock);
        kept.emplace(std::move(call));
    });
    const auto cancelled = [&] {
        std::lock_guard guard(lock);
        // False as long as no call has arrived, so polling may begin before the handler has run.
        return kept && kept->cancelled();
    };
    {
        RawClient gone(host.port());
        ASSERT_TRUE(gone.send(request(host.token(), "export_mix") + "\n"));
        // Waits up to 10 s for the call to be handed over; a client leaving earlier would not test
        // a call that waits.
        for (int i = 0; i < 2000 && host.handled().empty(); ++i)
            std::this_thread::sleep_for(5ms);
        ASSERT_EQ(host.handled(), std::vector<std::string>{ "export_mix" });
        // Shows that the call was not cancelled beforehand, so the later change comes from the
        // connection closing at the end of this block.
        EXPECT_FALSE(cancelled());
    }
    for (int i = 0; i < 2000 && !cancelled(); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(cancelled()) << "the client went while its call waited";
    host.stop();
}

// A call whose answer waits for a job outlasts the connection's own limit:
// the interface thread says by when it answers, and the connection waits
// that long (and a grace after), so the assistant hears how the job ended
// rather than "Orvella did not answer".
TEST(ControlPort, AnAnswerPromisedForLaterIsWaitedForUntilThePromisePasses) {
    ControlPortSettings settings;
    // Far below the 250 ms after which the answer comes, so without the promise the call would end
    // in an error.
    settings.reply_limit = 50ms;
    settings.promise_grace = 100ms;
    std::mutex lock;
    std::vector<ToolCall> held;
    ControlHost host(
        [&](ToolCall& call) {
            // The promise is made while the call is still in hand, before the move, and the 400 ms
            // replace the 50 ms limit for this call.
            call.answer_by(std::chrono::steady_clock::now() + 400ms);
            std::lock_guard guard(lock);
            held.push_back(std::move(call));
        },
        settings);
    std::thread later([&] {
        std::this_thread::sleep_for(250ms);
        std::lock_guard guard(lock);
        // An assertion that fails in here leaves just this function; the test itself goes on and
        // finds the wrong reply.
        ASSERT_EQ(held.size(), 1u);
        held.front().answer(json("done"));
    });
    RawClient client(host.port());
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.send(request(host.token(), "job") + "\n"));
    EXPECT_EQ(client.line().value_or("<closed>"), R"({"ok":"done"})");
    // The 250 ms run from the start of the thread, a little before the clock was read, hence the
    // lower bound of 200 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 200ms) << "answered when the job ended";
    later.join();

    // A promise that passes unkept ends the wait a grace later.
    ASSERT_TRUE(client.send(request(host.token(), "never") + "\n"));
    const auto second = std::chrono::steady_clock::now();
    EXPECT_EQ(client.line().value_or("<closed>"), R"({"error":"Orvella did not answer"})");
    // Promise and grace add up to 500 ms. The clock is read after the send, when the promise may
    // already be running, so 50 ms are allowed for that. The call stays in the vector, so it is
    // the time running out that ends the wait.
    EXPECT_GE(std::chrono::steady_clock::now() - second, 450ms);
    host.stop();
}

TEST(ControlPort, TenClientsAreServedOneCallAtATime) {
    ControlHost host([](ToolCall& call) {
        // Long enough for calls to overlap if the hand-over let two run together.
        std::this_thread::sleep_for(2ms);
        call.answer(json(call.tool()));
    });
    std::vector<std::unique_ptr<RawClient>> clients;
    // All ten connect before one shows the token, so the limit on waiting connections must leave
    // room for them.
    for (int i = 0; i < 10; ++i) {
        clients.push_back(std::make_unique<RawClient>(host.port()));
        ASSERT_TRUE(clients.back()->connected());
    }
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(clients[static_cast<std::size_t>(i)]->send(request(host.token(), "c" + std::to_string(i)) + "\n"));
    // Each client must get the reply to its own call: client 3 reads c3, whatever order the calls
    // ran in.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(clients[static_cast<std::size_t>(i)]->line().value_or("<closed>"),
                  R"({"ok":"c)" + std::to_string(i) + "\"}");
    host.stop();
    EXPECT_EQ(host.handled().size(), 10u);
    EXPECT_EQ(host.most_at_once(), 1);
}

/** Connects until the port refuses; false when it still accepts after 5 s. */
bool refuses_soon(std::uint16_t port) {
    for (int i = 0; i < 500; ++i) {
        // The probe is a temporary that closes again at once, so repeated tries do not pile up
        // connections.
        if (!RawClient(port).connected())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(ControlPort, AfterStopIdleConnectionsCloseAndNewOnesAreRefused) {
    ControlHost host;
    const auto port = host.port();
    RawClient idle(port);
    ASSERT_TRUE(idle.send(request(host.token(), "before") + "\n"));
    ASSERT_TRUE(idle.line());

    // Stops the port while the host stays up, so the calls handled can still be read afterwards.
    host.stop_port();
    EXPECT_TRUE(refuses_soon(port));
    // The connection has shown its token before, yet it must close without a reply, and the call
    // must not appear among those handled.
    ASSERT_TRUE(idle.send(request(host.token(), "after") + "\n"));
    EXPECT_TRUE(idle.closed_by_server());
    EXPECT_EQ(host.handled(), std::vector<std::string>{ "before" });
}

TEST(ControlPort, RestartKeepsTheTokenOnTheSamePortAndChangesItOnAnother) {
    ControlHost host;
    const auto port = host.port();
    const auto token = host.token();
    // On the same port clients can reconnect with the token they hold, so it has to stay as it
    // was.
    ASSERT_TRUE(host.restart(port));
    EXPECT_EQ(host.port(), port);
    EXPECT_EQ(host.token(), token);
    RawClient same(port);
    ASSERT_TRUE(same.send(request(token, "kept") + "\n"));
    EXPECT_EQ(same.line().value_or("<closed>"), R"({"ok":{"arguments":{},"tool":"kept"}})");

    ControlHost other; // only to find a second free port
    const auto other_port = other.port();
    other.stop_port();
    // The port must be free before the restart below tries to listen on it.
    ASSERT_TRUE(refuses_soon(other_port));
    ASSERT_TRUE(host.restart(other_port));
    EXPECT_EQ(host.port(), other_port);
    EXPECT_NE(host.token(), token);
    RawClient moved(other_port);
    // The old token must fail on the new port, and the old port must stop accepting: a move leaves
    // neither of them usable.
    ASSERT_TRUE(moved.send(request(token, "old") + "\n"));
    EXPECT_EQ(moved.line().value_or("<closed>"), R"({"error":"wrong token"})");
    EXPECT_TRUE(refuses_soon(port));
}

TEST(ControlPort, ABusyPortFailsWithoutThreadOrNewToken) {
    ControlHost first;
    const auto token = first.token();
    const int threads = thread_count();
    ControlPortSettings settings;
    // Both share one token file, so a start that wrote its token before it had the port would
    // replace the one in use.
    settings.token_path = first.token_path();
    auto second = start_control_channel(first.port(), settings);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().message,
              "cannot listen on port " + std::to_string(first.port()) + ": Address already in use");
    // At most as many, not exactly as many, since a thread counted before may have ended in the
    // meantime.
    EXPECT_LE(thread_count(), threads);
    EXPECT_EQ(first.token(), token) << "the first window's clients keep their token";

    std::optional<ControlChannel> channel;
    // The channel starts out empty and must stay so: a failed restart reports its error and leaves
    // no half-started channel behind.
    auto restarted = restart_control_port(channel, first.port(), settings);
    EXPECT_FALSE(restarted.ok());
    EXPECT_FALSE(channel.has_value());
}

} // namespace
} // namespace orvella::ui
