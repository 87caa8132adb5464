// The authorised requests and the list and user fetches against a local
// HTTPS server standing in for the service.
#include "support/https_test_server.hpp"

#include "dialogs/site_http.hpp"
#include "tone3000/online_requests.hpp"
#include "tone3000/online_service.hpp"
#include "tone3000/online_session.hpp"

#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace orvella::ui::test {
namespace {

namespace fs = std::filesystem;

// The token below ends at 1,900,000,000, which leaves 100,000,000 seconds on this clock. The tests
// therefore do not depend on the day they run.
constexpr std::uint64_t k_now = 1'800'000'000;

/** Signed in with a token far from its end, the service on a local server. */
struct SignedInRig {
    orvella::testing::TempDir dir{};
    HttpsTestServer server{};
    SignedInRig() {
        override_online_api_base(server.address() + "/api/v1");
        override_trusted_authorities(server.certificate().string());
        override_session_clock(k_now);
        override_tokens_path(file());
        // An output stream creates no folders, so without this the tokens file would silently not
        // be written and the rig would not be signed in.
        fs::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << R"({"access":"tok","refresh":"r","expires_at":1900000000})";
    }
    // Clears the clock along with the other overrides, so that a later test does not inherit this
    // rig's time or paths.
    ~SignedInRig() {
        override_online_api_base(std::nullopt);
        override_trusted_authorities(std::nullopt);
        override_session_clock(std::nullopt);
        override_tokens_path(std::nullopt);
    }
    fs::path file() const { return dir.path() / "orvella" / "tone3000.json"; }
};

// A stored error is reported with its text but does not stop the test: the caller gets a default T
// and can go on comparing without a null check.
template <class T>
T value_of(const JobSlot<T>& slot) {
    auto state = slot.read();
    if (auto* error = std::get_if<std::string>(&state))
        ADD_FAILURE() << *error;
    auto* value = std::get_if<T>(&state);
    return value ? *value : T{};
}

template <class T>
std::string error_of(const JobSlot<T>& slot) {
    auto state = slot.read();
    auto* error = std::get_if<std::string>(&state);
    // EXPECT and not ASSERT, because googletest's fatal assertions return without a value and so
    // do not compile in a function that returns one.
    EXPECT_NE(error, nullptr);
    return error ? *error : std::string{};
}

TEST(OnlineRequests, ListAddressesAndTheirPaging) {
    struct Case {
        ListTab list;
        int page;
        std::optional<std::string> gear;
        const char* path;
        std::uint64_t total_pages;
        bool more;
    };
    // Two rules are crossed here. Gear reaches the address for Trending and Downloads, while
    // Latest drops the "amp" it is given. Trending and Latest report no further page even with 5
    // in total; for the paged lists page 2 of 3 has more and page 3 of 3 does not.
    const Case cases[] = {
        { ListTab::Trending, 1, "amp", "/api/v1/tones/trending?gear=amp", 5, false },
        { ListTab::Latest, 1, "amp", "/api/v1/tones/latest", 5, false },
        { ListTab::Favorites, 2, std::nullopt, "/api/v1/tones/favorited?page=2&page_size=50", 5, true },
        { ListTab::Downloads, 3, "pedal", "/api/v1/tones/downloaded?page=3&page_size=50&gear=pedal", 3, false },
        { ListTab::Downloads, 2, std::nullopt, "/api/v1/tones/downloaded?page=2&page_size=50", 3, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new rig for each case keeps the request count and headers below to that case alone.
        SignedInRig rig;
        rig.server.answer(c.path, { 200, R"({"data":[],"total_pages":)" + std::to_string(c.total_pages) + "}" });
        JobSlot<TonePage> slot;
        fetch_tone_list(slot, c.list, c.page, c.gear);
        EXPECT_EQ(value_of(slot).more, c.more);
        EXPECT_EQ(rig.server.requests(c.path), 1);
        ASSERT_EQ(rig.server.headers(c.path).size(), 1u);
        // The line breaks on both sides pin the whole header line, so extra text after the token
        // would not match.
        EXPECT_NE(rig.server.headers(c.path)[0].find("\r\nAuthorization: Bearer tok\r\n"), std::string::npos);
    }
}

TEST(OnlineRequests, ToneRecordsAreReadLeniently) {
    SignedInRig rig;
    // Six entries, of which two survive. An id of 7.5 is not whole, and 9223372036854775808 is
    // 2^63, one past the largest signed 64-bit value; a negative id such as -3 is accepted. Bad
    // entries are skipped without losing the rest of the page.
    rig.server.answer("/api/v1/tones/latest", { 200, R"({"data":[
        {"id":7.5,"title":"half"},
        {"title":"no id"},
        "not an object",
        {"id":9223372036854775808,"title":"too far"},
        {"id":-3,"title":"Minus","images":[],"user":{"display_name":null,"username":"joe","avatar_url":"https://a/p.png"}},
        {"id":12,"title":"Clean","gear":"amp","format":"","images":["https://i/1.png",2],"models_count":4,
         "downloads_count":-1,"license":"CC","url":"https://t/12"}
    ]})" });
    JobSlot<TonePage> slot;
    fetch_tone_list(slot, ListTab::Latest, 1, std::nullopt);
    const TonePage page = value_of(slot);
    ASSERT_EQ(page.tones.size(), 2u);
    // Fields not set here must come back at their defaults. The null display_name gives way to the
    // username, and an empty images list leaves no picture address.
    RemoteTone minus;
    minus.id = -3;
    minus.title = "Minus";
    minus.creator = "joe";
    minus.avatar_url = "https://a/p.png";
    EXPECT_EQ(page.tones[0], minus);
    EXPECT_EQ(page.tones[0].format, "nam");
    RemoteTone clean;
    clean.id = 12;
    clean.title = "Clean";
    clean.gear = "amp";
    // An empty format that was sent stays empty; the "nam" seen in the first tone stands in only
    // when the field is absent.
    clean.format = "";
    clean.license = "CC";
    clean.image_url = "https://i/1.png";
    clean.url = "https://t/12";
    // Nothing is set here for the downloads_count of -1, so the comparison requires that it leaves
    // no trace in the record.
    clean.models_count = 4;
    EXPECT_EQ(page.tones[1], clean);
}

TEST(OnlineRequests, StatusRules) {
    // An empty error marks the case where only part of the text is checked: 299 passes as a
    // success, so the body is parsed, and the message must quote it. Of the three, only 401 may
    // end the stored session.
    struct Case {
        int status;
        std::string body;
        std::string error;
        bool signed_in_after;
    };
    const Case cases[] = {
        { 403, "{}", "TONE3000 answered 403 Forbidden", true },
        { 401, "{}", "the TONE3000 session has expired: sign in again", false },
        { 299, "nope", "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        SignedInRig rig;
        rig.server.answer("/api/v1/user", { c.status, c.body });
        JobSlot<OnlineUser> slot;
        fetch_user(slot);
        const std::string error = error_of(slot);
        if (c.error.empty())
            EXPECT_NE(error.find(": nope"), std::string::npos) << error;
        else
            EXPECT_EQ(error, c.error);
        // Has to run while the rig is alive, because its destructor takes back the tokens path.
        EXPECT_EQ(load_tokens().has_value(), c.signed_in_after);
    }
}

TEST(OnlineRequests, UserNameFallsBackToTheLogin) {
    SignedInRig rig;
    rig.server.answer("/api/v1/user", { 200, R"({"display_name":null,"username":"joe","avatar_url":"https://a/b.png"})" });
    JobSlot<OnlineUser> slot;
    fetch_user(slot);
    EXPECT_EQ(value_of(slot), (OnlineUser{ "joe", "https://a/b.png" }));
}

TEST(OnlineRequests, TheBearerTokenStaysWithTheService) {
    SignedInRig rig;
    HttpsTestServer elsewhere;
    // Both servers trusted, so only the header rule can keep the token home.
    const fs::path both = rig.dir.path() / "both.pem";
    {
        std::ofstream out(both, std::ios::binary);
        for (const fs::path& pem : { rig.server.certificate(), elsewhere.certificate() })
            out << std::ifstream(pem, std::ios::binary).rdbuf();
    }
    override_trusted_authorities(both.string());
    elsewhere.answer("/away", { 200, R"({"data":[]})" });
    rig.server.answer("/api/v1/tones/latest", { 302, "", true, 0, 0, false, elsewhere.address() + "/away" });
    // The counterpart to the redirect above: it stays on the service's host and must keep the
    // header. Without it, dropping the token on every redirect would pass too.
    rig.server.answer("/api/v1/home", { 302, "", true, 0, 0, false, rig.server.address() + "/api/v1/tones/trending" });
    rig.server.answer("/api/v1/tones/trending", { 200, R"({"data":[]})" });

    auto away = get_json("Bearer tok", rig.server.address() + "/api/v1/tones/latest");
    ASSERT_TRUE(away.ok()) << away.error().message;
    // Stops the test if the redirect was not followed exactly once, as the next line reads the
    // first entry.
    ASSERT_EQ(elsewhere.headers("/away").size(), 1u);
    EXPECT_EQ(elsewhere.headers("/away")[0].find("Authorization"), std::string::npos);

    auto home = get_json("Bearer tok", rig.server.address() + "/api/v1/home");
    ASSERT_TRUE(home.ok()) << home.error().message;
    ASSERT_EQ(rig.server.headers("/api/v1/tones/trending").size(), 1u);
    EXPECT_NE(rig.server.headers("/api/v1/tones/trending")[0].find("Authorization: Bearer tok"), std::string::npos);
}

} // namespace
} // namespace orvella::ui::test
