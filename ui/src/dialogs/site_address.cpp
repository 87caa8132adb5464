// The maker's web site address: the build's setting, or a test's.
#include "dialogs/site_address.hpp"

#include <mutex>

namespace orvella::ui {

namespace {

constexpr std::string_view k_built_site = ORVELLA_SITE_ADDRESS;
static_assert(k_built_site.starts_with("https://") && !k_built_site.ends_with("/"),
              "the site address must be a secure web address without a trailing slash");

// Read by the update and report workers as well as the interface thread.
std::mutex g_site_lock;
std::optional<std::string> g_site_override;

} // namespace

std::string site_address() {
    const std::lock_guard guard(g_site_lock);
    return g_site_override ? *g_site_override : std::string(k_built_site);
}

std::string site_page(std::string_view path) {
    std::string page = site_address();
    page += '/';
    page += path;
    return page;
}

void override_site_address(std::optional<std::string> address) {
    const std::lock_guard guard(g_site_lock);
    g_site_override = std::move(address);
}

} // namespace orvella::ui
