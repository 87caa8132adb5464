// The session file and the refresh rules against a local HTTPS server
// standing in for the service, with the session clock held still.
#include "support/https_test_server.hpp"

#include "dialogs/site_http.hpp"
#include "tone3000/online_service.hpp"
#include "tone3000/online_session.hpp"

#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;

// The expected expiry times are counted from this second: an answer with expires_in 120 has to be
// stored as 1800000120, and one without a usable lifetime as 1800003600.
constexpr std::uint64_t k_now = 1'800'000'000;

/** A configuration folder of its own and the service on a local server. */
struct OnlineRig {
    orvella::testing::TempDir dir{};
    HttpsTestServer server{};
    // The overrides are set in the body, once the folder and the server exist, because their
    // values come from both. Trusting the server's own certificate is what lets the HTTPS client
    // accept a local address.
    OnlineRig() {
        override_online_api_base(server.address() + "/api/v1");
        override_online_client_id(std::string(40, 'c'));
        override_trusted_authorities(server.certificate().string());
        override_session_clock(k_now);
        override_tokens_path(file());
    }
    // Passing nullopt drops each override. The body runs before the members are destroyed, so
    // nothing is left pointing at a folder or server that is already gone, and the next test
    // starts from the defaults.
    ~OnlineRig() {
        override_online_api_base(std::nullopt);
        override_online_client_id(std::nullopt);
        override_trusted_authorities(std::nullopt);
        override_session_clock(std::nullopt);
        override_tokens_path(std::nullopt);
    }
    // The inner folder is not made by the rig. put() creates it, and a test that stores an answer
    // without calling put() first relies on the session code to do so.
    fs::path file() const { return dir.path() / "orvella" / "tone3000.json"; }
    std::string text() const {
        std::ifstream in(file(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Masking with 0777 leaves just the permission bits. If stat fails, the expectation records it
    // and the zeroed struct yields 0, which cannot pass for 0600.
    unsigned mode() const {
        struct stat st {};
        EXPECT_EQ(::stat(file().c_str(), &st), 0);
        return st.st_mode & 0777;
    }
    // Replaces the whole file. The stream is a temporary, so it is flushed and closed at the end
    // of the statement and the session code reads complete content.
    void put(std::string_view text) const {
        fs::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << text;
    }
};

TEST(OnlineSession, TokenAnswersAreStoredCompactOwnerOnly) {
    struct Case {
        const char* answer;
        const char* file;
    };
    // A missing refresh token is stored as an empty string. A lifetime that is missing, fractional
    // (12.5) or negative (-5) falls back to 3600 seconds, giving 1800000000 + 3600 = 1800003600;
    // 120 is taken as it is.
    const Case cases[] = {
        { R"({"access_token":"a1"})", R"({"access":"a1","refresh":"","expires_at":1800003600})" },
        { R"({"access_token":"a2","refresh_token":"r2","expires_in":120})",
          R"({"access":"a2","refresh":"r2","expires_at":1800000120})" },
        { R"({"access_token":"a3","expires_in":12.5})", R"({"access":"a3","refresh":"","expires_at":1800003600})" },
        { R"({"access_token":"a4","expires_in":-5})", R"({"access":"a4","refresh":"","expires_at":1800003600})" },
    };
    OnlineRig rig;
    // An old file anyone could read does not lend the secrets its permissions.
    rig.put("old");
    ::chmod(rig.file().c_str(), 0644);
    // One rig serves all the cases, so the first answer replaces the world-readable file and each
    // later one replaces its predecessor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        auto stored = store_token_answer(c.answer);
        ASSERT_TRUE(stored.ok()) << stored.error().message;
        // Compared byte for byte, which fixes the key order and the absence of spaces as well as
        // the values.
        EXPECT_EQ(rig.text(), c.file);
        EXPECT_EQ(rig.mode(), 0600u);
    }
}

TEST(OnlineSession, AnswersWithoutATokenLeaveTheFile) {
    OnlineRig rig;
    // A good session is stored first, so that a refused answer which truncated, rewrote or removed
    // the file would show up against the text saved here.
    ASSERT_TRUE(store_token_answer(R"({"access_token":"keep","refresh_token":"r"})").ok());
    const std::string before = rig.text();
    const std::string refused = R"({"error": "invalid_grant"})";
    auto got = store_token_answer(refused);
    ASSERT_FALSE(got.ok());
    // A JSON answer without a token is quoted whole in the message, so the service's own reason
    // reaches the user.
    EXPECT_EQ(got.error().message, "TONE3000 sign-in failed: " + refused);
    auto html = store_token_answer("<html>oops</html>");
    ASSERT_FALSE(html.ok());
    // Only a fragment is compared, because the rest of the message is the JSON parser's wording.
    EXPECT_NE(html.error().message.find("parse error"), std::string::npos) << html.error().message;
    EXPECT_EQ(rig.text(), before);
}

TEST(OnlineSession, FileShapesThatCountAsSignedIn) {
    struct Case {
        const char* text;
        bool signed_in;
    };
    // Key order, extra keys and spacing do not matter, and a plain array in the order access,
    // refresh, expiry is read too. A missing or repeated key, a negative expiry, trailing text, a
    // wrong type or an empty file count as signed out. The accepted expiry of 5 is long past, so
    // loading does not judge whether a token is still fresh.
    const Case cases[] = {
        { R"({"access":"a","refresh":"r","expires_at":5})", true },
        { R"( { "expires_at" : 5, "refresh":"r", "access":"a", "extra": [1] } )", true },
        { R"(["a","r",5])", true },
        { R"({"access":"a","expires_at":5})", false },
        { R"({"access":"a","access":"b","refresh":"r","expires_at":5})", false },
        { R"({"access":"a","refresh":"r","expires_at":-5})", false },
        { R"({"access":"a","refresh":"r","expires_at":5}x)", false },
        { R"({"access":1,"refresh":"r","expires_at":5})", false },
        { "", false },
    };
    OnlineRig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        rig.put(c.text);
        EXPECT_EQ(load_tokens().has_value(), c.signed_in);
    }
}

TEST(OnlineSession, RefreshesOnlyWithinTheLastMinute) {
    OnlineRig rig;
    rig.server.answer("/api/v1/oauth/token", { 200, R"({"access_token":"fresh","refresh_token":"r 2+","expires_in":100})" });
    // 61 seconds are left here, one more than the limit, so the stored token is returned and the
    // server is not asked.
    rig.put(R"({"access":"old","refresh":"r&1 x","expires_at":1800000061})");
    auto kept = current_access_token();
    ASSERT_TRUE(kept.ok()) << kept.error().message;
    EXPECT_EQ(*kept, "old");
    EXPECT_EQ(rig.server.all_requests(), 0);

    // With exactly 60 seconds left the token is already due for a refresh.
    rig.put(R"({"access":"old","refresh":"r&1 x","expires_at":1800000060})");
    auto fresh = current_access_token();
    ASSERT_TRUE(fresh.ok()) << fresh.error().message;
    EXPECT_EQ(*fresh, "fresh");
    // The refresh token is form-encoded in the body: in "r&1 x" the ampersand becomes %26 and the
    // space a plus. Unencoded, the ampersand would split the field in two.
    EXPECT_EQ(rig.server.bodies("/api/v1/oauth/token"),
              std::vector<std::string>{ "grant_type=refresh_token&refresh_token=r%261+x&client_id=" + std::string(40, 'c') });
    // The new refresh token replaces the old one and is stored as received, not encoded. The
    // expiry is 1800000000 + 100.
    EXPECT_EQ(rig.text(), R"({"access":"fresh","refresh":"r 2+","expires_at":1800000100})");
    EXPECT_EQ(rig.mode(), 0600u);
}

TEST(OnlineSession, RefusedRefreshSignsOutOtherFailuresKeepTheFile) {
    struct Case {
        int status;
        const char* body;
        bool file_kept;
        const char* error_part;
    };
    // A 400 or 401 means the refresh token is no longer accepted, so the file is removed and the
    // user has to sign in again. A 500 with a page that is not JSON says nothing about the
    // session, so the file stays for a later try.
    const Case cases[] = {
        { 401, "{}", false, "the TONE3000 session has expired: sign in again" },
        { 400, "{}", false, "the TONE3000 session has expired: sign in again" },
        { 500, "<html>down</html>", true, "parse error" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Built inside the loop: a case that removes the file or sets a server answer cannot
        // affect the next one.
        OnlineRig rig;
        rig.server.answer("/api/v1/oauth/token", { c.status, c.body });
        // An expiry of 1 is far in the past, which forces the refresh.
        rig.put(R"({"access":"old","refresh":"r","expires_at":1})");
        auto got = current_access_token();
        ASSERT_FALSE(got.ok());
        EXPECT_NE(got.error().message.find(c.error_part), std::string::npos) << got.error().message;
        EXPECT_EQ(fs::exists(rig.file()), c.file_kept);
    }
}

TEST(OnlineSession, SignOutWithoutAFileIsQuiet) {
    OnlineRig rig;
    EXPECT_FALSE(current_access_token().ok());
    EXPECT_EQ(current_access_token().error().message, "not signed in to TONE3000");
    // Signing out with nothing stored must pass without an error, and so must the repeated call
    // further down, which finds the file already removed.
    sign_out();
    rig.put(R"({"access":"a","refresh":"r","expires_at":5})");
    sign_out();
    sign_out();
    EXPECT_FALSE(fs::exists(rig.file()));
    // Neither asking for a token while signed out nor signing out contacts the service.
    EXPECT_EQ(rig.server.all_requests(), 0);
}

} // namespace
} // namespace orvella::ui::test
