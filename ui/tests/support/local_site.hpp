#pragma once
// The maker's site served by a local HTTPS server the client trusts, and
// environment variables set for one scope.

#include "support/https_test_server.hpp"
#include "support/scoped_env.hpp"

#include "dialogs/site_address.hpp"
#include "dialogs/site_http.hpp"

#include <optional>
#include <string>

namespace orvella::ui::test {

/** The site pointed at a local server that the client trusts. */
struct LocalSite {
    HttpsTestServer server{};
    LocalSite() {
        override_site_address(server.address());
        override_trusted_authorities(server.certificate().string());
    }
    ~LocalSite() {
        override_site_address(std::nullopt);
        override_trusted_authorities(std::nullopt);
    }
    LocalSite(const LocalSite&) = delete;
    LocalSite& operator=(const LocalSite&) = delete;
    /** A release record whose page lies on the site. */
    std::string release_json(std::string_view version, std::string_view url_path = "/releases/v") const {
        return "{\"version\": \"" + std::string(version) + "\", \"date\": \"2026-12-01\", \"url\": \"" +
               server.address() + std::string(url_path) + "\"}";
    }
};

} // namespace orvella::ui::test
