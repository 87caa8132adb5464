// The sign-in end to end: the service on a local HTTPS server, and a
// scripted browser that gets the authorize address and then calls the
// listener on 127.0.0.1 as a real browser would.
#include "support/capture_files.hpp"
#include "support/free_port.hpp"
#include "support/https_test_server.hpp"

#include "dialogs/open_in_browser.hpp"
#include "dialogs/sha256.hpp"
#include "dialogs/site_http.hpp"
#include "tone3000/online_service.hpp"
#include "tone3000/online_session.hpp"
#include "tone3000/online_sign_in.hpp"
#include "orvella/ui/tone3000/online_answers.hpp"

#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The body served for the model file in the download test.
const std::string k_nam = small_capture();

// Forty digits, none of which needs percent-encoding, so the id can be compared as it stands in
// both the authorize address and the form body.
const std::string k_client = "0123456789012345678901234567890123456789";

/** Opens a connection to the listener; -1 when it cannot. */
int connect_to(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // Port and address go in network byte order. The loopback address is the one the listener is
    // reached on.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/** Sends `request` whole and reads the answer until the listener closes. */
std::string exchange(int fd, const std::string& request) {
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    // recv gives 0 when the listener closes and -1 on an error; both end the loop. The call
    // therefore blocks until the listener lets go of the connection. This function also closes the
    // descriptor it was given, so a caller must not use it again. A failed connection, passed in
    // as -1, yields an empty answer.
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return answer;
}

// Runs a sign-in without a real browser. begin_sign_in hands its address to the opener set here,
// the test reads the state out of it, and browse() plays the browser's return to the listener.
// finish() then waits for the outcome in the job's cell. The session clock is left alone, unlike
// the other overrides.
struct SignInRig {
    orvella::testing::TempDir dir{};
    HttpsTestServer server{};
    // The same number goes to the listener, to browse() and into the redirect address a test
    // expects.
    int port = free_port();
    // Guards `opened`, which the opener fills and address() reads, so the two may run on different
    // threads.
    std::mutex lock;
    std::vector<std::string> opened;

    SignInRig() {
        override_online_api_base(server.address() + "/api/v1");
        override_online_client_id(k_client);
        override_trusted_authorities(server.certificate().string());
        override_tokens_path(dir.path() / "tone3000.json");
        override_sign_in_port(port);
        // The first value is how long a sign-in waits for its answer: the test that lets it run
        // out lowers that one alone, from 5 s to 400 ms.
        override_sign_in_timing(SignInTiming{ 5s, 300ms, 10ms });
        // The lambda holds `this`, so it must not stay installed longer than the rig lives.
        override_browser_opener([this](const std::string& address) {
            std::lock_guard hold(lock);
            opened.push_back(address);
        });
        // The default answer to the code exchange. A1 differs from the "old" token of
        // sign_in_before(), which lets a test tell which session a request used.
        server.answer("/api/v1/oauth/token", { 200, R"({"access_token":"A1","refresh_token":"R1","expires_in":3600})" });
    }
    ~SignInRig() {
        // The opener goes first, since it refers to this object's lock and list.
        override_browser_opener(nullptr);
        override_sign_in_timing(std::nullopt);
        override_sign_in_port(std::nullopt);
        override_tokens_path(std::nullopt);
        override_trusted_authorities(std::nullopt);
        override_online_client_id(std::nullopt);
        override_online_api_base(std::nullopt);
    }
    fs::path library() const { return dir.path() / "nam"; }
    // Writes a session that is signed in before the flow starts. Its expiry lies thousands of
    // years ahead, so it needs no refresh under the real clock.
    void sign_in_before() {
        std::ofstream(dir.path() / "tone3000.json") << R"({"access":"old","refresh":"r","expires_at":99999999999})";
    }
    // Returns a copy of the latest address, taken under the lock, or an empty string when no
    // browser was opened.
    std::string address() {
        std::lock_guard hold(lock);
        return opened.empty() ? std::string() : opened.back();
    }
    /** The state the browser was sent with. */
    std::string state() {
        // The query starts after the question mark. Without one, find gives npos, npos + 1 wraps
        // to 0 and the whole text is searched; a missing state comes back empty, which the length
        // check in the first test would catch.
        const std::string a = address();
        return query_value(a.substr(a.find('?') + 1), "state").value_or("");
    }
    /** What the browser gets for a GET of `target`. */
    std::string browse(const std::string& target) {
        // Each call makes a connection of its own, as the listener closes it after answering. The
        // blank line ends the request headers.
        return exchange(connect_to(port), "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    // Polls up to 1000 times at 10 ms, about 10 s and so twice the rig's 5 s wait. If the job
    // still has not ended, its current state is returned and the caller's comparison fails instead
    // of the test hanging.
    static OnlineJobState finish(JobStateCell& cell) {
        for (int i = 0; i < 1000; ++i) {
            OnlineJobState now = read_job_state(cell);
            if (job_finished(now))
                return now;
            std::this_thread::sleep_for(10ms);
        }
        return read_job_state(cell);
    }
};

// Accepts the base64url alphabet without padding, so '+', '/' and '=' are refused. An empty string
// passes, which is why the callers check the length as well.
bool url_safe(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// Any other state gives a text that matches none of the expected messages, so a comparison fails
// readably.
std::string failure_of(const OnlineJobState& state) {
    const auto* failed = std::get_if<JobFailed>(&state);
    return failed ? failed->text : std::string("(not failed)");
}

TEST(SignIn, SignedOutItSignsInWithTheVerifierOfItsChallenge) {
    SignInRig rig;
    auto cell = begin_sign_in(rig.library());
    ASSERT_TRUE(cell) << cell.error().message;
    // begin_sign_in returns while the job is still waiting; the answer is handled in the
    // background.
    EXPECT_EQ(read_job_state(**cell), OnlineJobState(JobWaiting{}));
    // Read without any waiting: the browser must have been given its address by the time
    // begin_sign_in returns.
    const std::string address = rig.address();
    const std::string state = rig.state();
    // 16 bytes are 128 bits, and at 6 bits a character without padding that takes 22 characters.
    ASSERT_EQ(state.size(), 22u);
    EXPECT_TRUE(url_safe(state));
    // Not signed in: nothing follows the state.
    EXPECT_TRUE(address.starts_with(rig.server.address() + "/api/v1/oauth/authorize?client_id=" + k_client));
    EXPECT_TRUE(address.ends_with("&state=" + state)) << address;

    // The browser's icon is turned away and the wait goes on.
    EXPECT_EQ(rig.browse("/favicon.ico"), k_sign_in_not_found);
    EXPECT_EQ(k_sign_in_not_found.size(), 45u);
    EXPECT_EQ(read_job_state(**cell), OnlineJobState(JobWaiting{}));

    const std::string page = rig.browse("/callback?state=" + state + "&code=C0DE");
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n")) << page;
    EXPECT_NE(page.find("<h2>Back to Orvella</h2>"), std::string::npos);
    // The tokens are looked at only after the job has finished, because the exchange and the
    // storing run alongside the test.
    EXPECT_EQ(SignInRig::finish(**cell), OnlineJobState(JobSignedIn{}));
    ASSERT_TRUE(load_tokens());
    EXPECT_EQ(load_tokens()->access, "A1");

    const std::vector<std::string> bodies = rig.server.bodies("/api/v1/oauth/token");
    ASSERT_EQ(bodies.size(), 1u);
    const std::string redirect = "http%3A%2F%2F127.0.0.1%3A" + std::to_string(rig.port) + "%2Fcallback";
    // The verifier is random, so it is taken out of the request and put back into the expected
    // body. That pins the names and order of the fields, while the hash below checks the value
    // itself.
    const std::string verifier = query_value(bodies[0], "code_verifier").value_or("");
    EXPECT_EQ(bodies[0], "grant_type=authorization_code&code=C0DE&code_verifier=" + verifier + "&redirect_uri=" + redirect
                             + "&client_id=" + k_client);
    EXPECT_EQ(verifier.size(), 43u);
    EXPECT_TRUE(url_safe(verifier));
    const std::string challenge = query_value(address.substr(address.find('?') + 1), "code_challenge").value_or("");
    Sha256 digest;
    digest.add(verifier);
    // The address carried only the hash of the verifier, and the verifier itself follows with the
    // code. The two must belong together, or the service could not match the exchange to the
    // request that began it.
    EXPECT_EQ(challenge, base64url_no_pad(digest.digest()));
    EXPECT_EQ(challenge.size(), 43u);
}

TEST(SignIn, SignedInThePickedToneIsDownloaded) {
    struct Case {
        const char* tone_id;
        bool downloads;
    };
    // Both cases begin signed in. "123" is a tone number and leads to a download; "abc" does not
    // parse and is treated as no choice, so the sign-in still succeeds.
    for (const Case c : { Case{ "123", true }, Case{ "abc", false } }) {
        SCOPED_TRACE(c.tone_id);
        SignInRig rig;
        rig.sign_in_before();
        rig.server.answer("/api/v1/tones/123", { 200, R"({"id":123,"title":"Crunch"})" });
        // The raw string is interrupted to insert the server's address, since the port is known
        // only at run time.
        rig.server.answer("/api/v1/models?tone_id=123&page_size=100",
                          { 200, R"({"data":[{"id":1,"name":"lead","model_url":")" + rig.server.address() + R"(/m/a.nam"}]})" });
        // The models are asked for a second time with an architecture filter. The empty list here
        // adds nothing, which leaves one file in the expected count.
        rig.server.answer("/api/v1/models?tone_id=123&page_size=100&architecture=2", { 200, R"({"data":[]})" });
        rig.server.answer("/m/a.nam", { 200, k_nam });
        auto cell = begin_sign_in(rig.library());
        ASSERT_TRUE(cell) << cell.error().message;
        // An existing session adds the prompt that lets the user pick a tone on the service's
        // page.
        EXPECT_TRUE(rig.address().ends_with("&state=" + rig.state() + "&prompt=select_tone")) << rig.address();
        rig.browse("/callback?state=" + rig.state() + "&code=C&tone_id=" + c.tone_id);
        const OnlineJobState done = SignInRig::finish(**cell);
        if (c.downloads) {
            // The tone's title names the folder and the model's name the file, giving
            // TONE3000/Crunch/lead.nam under the library, with a count of 1.
            EXPECT_EQ(done, OnlineJobState(JobDownloaded{ rig.library() / "TONE3000" / "Crunch", 1 })) << failure_of(done);
            EXPECT_TRUE(fs::exists(rig.library() / "TONE3000" / "Crunch" / "lead.nam"));
            // The new session's token goes with the requests.
            const auto headers = rig.server.headers("/api/v1/tones/123");
            ASSERT_EQ(headers.size(), 1u);
            EXPECT_NE(headers[0].find("Bearer A1"), std::string::npos);
        } else {
            EXPECT_EQ(done, OnlineJobState(JobSignedIn{}));
            EXPECT_EQ(rig.server.requests("/api/v1/tones/123"), 0);
        }
    }
}

TEST(SignIn, TheCallbacksAnswerDecidesTheEnd) {
    struct Case {
        std::string query;  // "{state}" stands for the state sent
        std::string failure;
    };
    // An error wins over a code in the same query, and it is reported even without a state, as
    // server_error shows. A state that differs only in letter case is a mismatch, and a matching
    // state without a code is not a sign-in.
    const Case cases[] = {
        { "error=access_denied&state={state}&code=C", "the TONE3000 sign-in was cancelled" },
        { "error=server_error&code=C", "TONE3000 refused: server_error" },
        { "canceled=true&state={state}", "the TONE3000 page was closed" },
        { "state={STATE}&code=C", "TONE3000's answer did not match the request" },
        { "state={state}", "TONE3000 did not sign in" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        SignInRig rig;
        auto cell = begin_sign_in(rig.library());
        ASSERT_TRUE(cell) << cell.error().message;
        const std::string state = rig.state();
        // The wrong state is the right one in capitals, which proves the comparison is
        // case-sensitive. Should the random state hold no small letter, its first character is
        // changed instead, so the two do not end up equal.
        std::string upper = state;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (upper == state)
            upper[0] = '-';
        std::string query = c.query;
        // 7 is the length of the marker. find is case-sensitive, so {state} and {STATE} are told
        // apart, and a query with neither is sent unchanged.
        if (auto at = query.find("{state}"); at != std::string::npos)
            query.replace(at, 7, state);
        if (auto at = query.find("{STATE}"); at != std::string::npos)
            query.replace(at, 7, upper);
        rig.browse("/callback?" + query);
        EXPECT_EQ(failure_of(SignInRig::finish(**cell)), c.failure);
        // None of these answers may lead to a code exchange or leave a session behind.
        EXPECT_EQ(rig.server.requests("/api/v1/oauth/token"), 0);
        EXPECT_FALSE(load_tokens());
    }
}

TEST(SignIn, IdleOrGarbledConnectionsAreClosedAndTheWaitGoesOn) {
    SignInRig rig;
    auto cell = begin_sign_in(rig.library());
    ASSERT_TRUE(cell) << cell.error().message;
    // A browser's spare connection that never sends a line: closed once its
    // read limit passes, without ending the sign-in.
    const int idle = connect_to(rig.port);
    ASSERT_GE(idle, 0);
    // Nothing is sent, so the call returns only when the listener gives the connection up, and it
    // does so without an answer.
    EXPECT_EQ(exchange(idle, ""), "");
    EXPECT_EQ(read_job_state(**cell), OnlineJobState(JobWaiting{}));
    // The bytes FF and FE cannot occur in UTF-8. Such a line gets no reply at all, unlike the icon
    // request, which is answered with a not-found.
    EXPECT_EQ(exchange(connect_to(rig.port), "GET /\xff\xfe HTTP/1.1\r\n\r\n"), "");
    EXPECT_EQ(read_job_state(**cell), OnlineJobState(JobWaiting{}));
    // The same sign-in still completes, so neither bad connection used up its wait.
    rig.browse("/callback?state=" + rig.state() + "&code=C");
    EXPECT_EQ(SignInRig::finish(**cell), OnlineJobState(JobSignedIn{}));
}

TEST(SignIn, ASecondSignInCannotListenAndTheFirstRunsOut) {
    SignInRig rig;
    // Set before the first sign-in starts, in place of the rig's 5 s, so that the wait ends
    // quickly with nobody answering.
    override_sign_in_timing(SignInTiming{ 400ms, 300ms, 10ms });
    auto first = begin_sign_in(rig.library());
    ASSERT_TRUE(first) << first.error().message;
    auto second = begin_sign_in(rig.library());
    // The port is still held by the first sign-in. The failure comes straight from begin_sign_in,
    // with the system's reason at its end, and not through a job cell.
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message,
              "cannot listen on port " + std::to_string(rig.port) + " for TONE3000's answer: Address already in use");
    EXPECT_EQ(failure_of(SignInRig::finish(**first)), "no answer from TONE3000 (the browser page was not completed)");
    // The port is free again once the worker ended.
    for (int i = 0; i < 100; ++i) {
        const int probe = connect_to(rig.port);
        if (probe < 0)
            break;
        ::close(probe);
        std::this_thread::sleep_for(10ms);
    }
    auto again = begin_sign_in(rig.library());
    EXPECT_TRUE(again);
    // Waits for this job to end too, so that it is not still working when the rig's folder and
    // overrides go away.
    if (again)
        SignInRig::finish(**again);
}

} // namespace
} // namespace orvella::ui::test
