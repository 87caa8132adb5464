#pragma once
/** What the build fixes about where the program stands: the maker's web
    site, which the update check, the update download, About's "Source
    code" and the reports all reach, and the system and processor the
    program was built for.  [any] */

#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

#if defined(__linux__)
inline constexpr std::string_view k_build_system = "linux";
#else
#error "Orvella is built for Linux"
#endif

#if defined(__x86_64__)
inline constexpr std::string_view k_build_processor = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view k_build_processor = "aarch64";
#else
inline constexpr std::string_view k_build_processor = "unknown";
#endif

/** The maker's web site: one https address without a trailing "/", the
    build's setting unless a test pointed it elsewhere.  [any] */
std::string site_address();
/** The site address, "/" and `path` ("source", "releases/latest.json").  [any] */
std::string site_page(std::string_view path);
/** Points the site address at another one for the rest of the process (a
    test's local server); none goes back to the build's.  [any] */
void override_site_address(std::optional<std::string> address);

} // namespace orvella::ui
