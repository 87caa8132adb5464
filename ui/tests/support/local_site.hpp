#pragma once
// The maker's site served by a local HTTPS server the client trusts, and
// environment variables set for one scope.

#include "support/https_test_server.hpp"

#include "dialogs/site_address.hpp"
#include "windows/update_window/site_http.hpp"

#include <cstdlib>
#include <optional>
#include <string>

namespace orvella::ui::test {

/** Sets (or clears) an environment variable for one scope. */
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_{};
};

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
