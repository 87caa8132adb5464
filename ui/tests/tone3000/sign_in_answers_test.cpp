// The sign-in's secrets, its authorize address, and the reading of the
// browser's answer line: pure functions, no listener.
#include "orvella/ui/tone3000/online_answers.hpp"

#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <array>

namespace orvella::ui {
namespace {

// Any character outside the unpadded base64url alphabet would need escaping in an address or a
// form body; '=' is refused as well.
bool url_safe(const std::string& s) {
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

TEST(SignInSecrets, VerifierChallengeAndStateShapes) {
    // 43 characters hold 32 bytes and 22 hold 16, which together make the 48 random bytes passed
    // in.
    std::array<std::uint8_t, 48> random{};
    // A fixed pattern keeps the test repeatable. The cast wraps at 256: index 0 gives 250, index 1
    // gives 287 - 256 = 31.
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<std::uint8_t>(i * 37 + 250);
    const PkceSecrets s = make_pkce(random);
    EXPECT_EQ(s.verifier.size(), 43u);
    EXPECT_EQ(s.challenge.size(), 43u);
    EXPECT_EQ(s.state.size(), 22u);
    for (const std::string* text : { &s.verifier, &s.challenge, &s.state })
        EXPECT_TRUE(url_safe(*text)) << *text;
    std::uint8_t digest[SHA256_DIGEST_LENGTH];
    // The hash is taken over the verifier's 43 characters, not over the bytes they encode, because
    // the text is what is sent later.
    SHA256(reinterpret_cast<const unsigned char*>(s.verifier.data()), s.verifier.size(), digest);
    EXPECT_EQ(s.challenge, base64url_no_pad(digest));
    // A digest worked out apart from this code.
    const std::string rfc_verifier = "dBjftJeZ4CVP-mJ92K9DSvOYGuV1FvOD3aQ0sTn4eNM";
    SHA256(reinterpret_cast<const unsigned char*>(rfc_verifier.data()), rfc_verifier.size(), digest);
    // The check above encodes its expected side with base64url_no_pad too, so a mistake in that
    // function could cancel out. Comparing with a fixed text rules that out.
    EXPECT_EQ(base64url_no_pad(digest), "YQ7vYGAY0IVTM-rdXEE6pMceBvoJS0tAYVK9eQ4ynOo");
}

TEST(SignInSecrets, TheAuthorizeAddressEndsByWhetherSignedIn) {
    // The verifier is in the secrets but not in the expected address; only its challenge may be
    // sent at this stage.
    const PkceSecrets s{ "v", "ch-_", "st" };
    const std::string base = "https://service.test/api/v1";
    const std::string fresh = authorize_address(base, "client", "http://127.0.0.1:47803/callback", s, false);
    // The redirect address is percent-encoded, since its colons and slashes stand inside a query
    // value. The '-' and '_' of the challenge stay as they are.
    EXPECT_EQ(fresh, base + "/oauth/authorize?client_id=client&redirect_uri=http%3A%2F%2F127.0.0.1%3A47803%2Fcallback"
                            "&response_type=code&code_challenge=ch-_&code_challenge_method=S256&state=st");
    EXPECT_TRUE(authorize_address(base, "client", "r", s, true).ends_with("&state=st&prompt=select_tone"));
}

TEST(SignInAnswer, RequestLinesAndTheirQueries) {
    struct Case {
        const char* line;
        std::optional<std::string> query;
    };
    // Extra spaces and repeated question marks before the query are skipped. The path is matched
    // as a prefix, so /callbackfoo gets through with "foo?state=S", whose key is then "foo?state"
    // and fails the state check later. Other paths, a shortened one and an incomplete line give no
    // query.
    const Case cases[] = {
        { "GET /callback?state=S&code=X HTTP/1.1\r\n", "state=S&code=X" },
        { "GET  /callback??state=S HTTP/1.1\r\n", "state=S" },
        { "GET /callbackfoo?state=S HTTP/1.1\r\n", "foo?state=S" },
        { "GET /favicon.ico HTTP/1.1\r\n", std::nullopt },
        { "GET /callbac HTTP/1.1\r\n", std::nullopt },
        { "GET\r\n", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(callback_query(c.line), c.query);
    }
}

TEST(SignInAnswer, WhatTheQuerySays) {
    struct Case {
        const char* query;
        const char* error; // empty: signed in
        const char* code;
        std::optional<std::int64_t> tone;
    };
    // The checks run in order: an error, then canceled, then the state, then the code. Only the
    // exact value "true" cancels, so canceled=1 is ignored. Values are decoded first: %53 is S, a
    // plus is a space and %2B7 becomes "+7", read as 7, while the invalid escape %G1 stays as
    // written. A tone that is not a number is dropped without failing the sign-in.
    const Case cases[] = {
        { "state=S&code=X", "", "X", std::nullopt },
        { "state=S&code=X&tone_id=123", "", "X", 123 },
        { "state=S&code=X&tone_id=abc", "", "X", std::nullopt },
        { "state=S&code=X&tone_id=%2B7", "", "X", 7 },
        { "state=%53&code=a+b%41%G1", "", "a bA%G1", std::nullopt },
        { "code=X&error=access_denied&state=S", "the TONE3000 sign-in was cancelled", "", std::nullopt },
        { "error=server_error", "TONE3000 refused: server_error", "", std::nullopt },
        { "canceled=true&state=S&code=X", "the TONE3000 page was closed", "", std::nullopt },
        { "canceled=1&state=S&code=X", "", "X", std::nullopt },
        { "state=s&code=X", "TONE3000's answer did not match the request", "", std::nullopt },
        { "foo?state=S&code=X", "TONE3000's answer did not match the request", "", std::nullopt },
        { "state=S", "TONE3000 did not sign in", "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        auto got = read_sign_in_answer(c.query, "S");
        // Looks at the first character: an empty text means the case expects success.
        if (*c.error) {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error().message, c.error);
        } else {
            ASSERT_TRUE(got.ok()) << got.error().message;
            EXPECT_EQ(got->code, c.code);
            EXPECT_EQ(got->tone, c.tone);
        }
    }
}

TEST(SignInAnswer, ToneNumbersAndBadBytes) {
    EXPECT_EQ(parse_tone_id("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    // One above the largest 64-bit value is refused instead of wrapping round to a negative
    // number.
    EXPECT_EQ(parse_tone_id("9223372036854775808"), std::nullopt);
    // One leading plus is allowed, as the +7 case shows, but not two.
    EXPECT_EQ(parse_tone_id("++1"), std::nullopt);
    EXPECT_EQ(parse_tone_id("1 "), std::nullopt);
    // A lone FF byte is not valid UTF-8 and is replaced by U+FFFD, which is the three bytes EF BF
    // BD; the x after it survives.
    EXPECT_EQ(query_value("a=%FFx", "a"), "\xEF\xBF\xBDx");
    // A key without an equals sign does not count as a value, so the search goes on to the next
    // field of that name.
    EXPECT_EQ(query_value("a&a=2", "a"), "2");
}

} // namespace
} // namespace orvella::ui
