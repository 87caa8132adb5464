/*
 * Fetches and vets the site's release record, compares version texts and works out how the running
 * program was installed. The worker's path is a chain: GET, status and UTF-8 check,
 * `parse_release`, then `is_on_site`; a failure at any link leaves the result empty, and that
 * empty result is still sent. The installation probe goes by environment variables, then the
 * program's path, then traces of the package managers. Its settings are the state shared between
 * threads here, guarded by a lock.
 */
#include "windows/update_window/update_check.hpp"

#include "dialogs/site_address.hpp"
#include "dialogs/site_http.hpp"

#include <orvella/core/json/strict_json.hpp>
#include <orvella/core/text.hpp>

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

namespace orvella::ui {
namespace {

constexpr std::string_view k_release_path = "releases/latest.json";
constexpr long k_check_timeout_s = 120;
constexpr std::size_t k_body_limit = 10 * 1024 * 1024;

std::mutex g_paths_lock;
InstallPaths g_paths;

// Asks only whether the path exists, as file or folder, so the RPM database folder passes as well.
// Any error counts as no.
bool readable(const std::filesystem::path& p) {
    std::error_code ec;
    auto st = std::filesystem::status(p, ec);
    return !ec && std::filesystem::exists(st);
}

// Compares whole path components, so "/usr/bin/x" passes while "/usrlocal/x", "/usr" and a
// relative path do not.
bool lies_under_usr(const std::filesystem::path& p) {
    auto it = p.begin();
    if (it == p.end() || *it != "/")
        return false;
    ++it;
    return it != p.end() && *it == "usr" && std::next(it) != p.end();
}

struct Fail {};

class ReleaseReader final : public strict_json::Reader {
public:
    using Reader::Reader;

private:
    // Must not return, so it throws; `parse_release` catches `Fail` and turns every fault of the
    // reader into an empty result.
    [[noreturn]] void raise(strict_json::Fault, strict_json::Place) override { throw Fail{}; }
};

} // namespace

// "v1.2.0-3" gives 1, 2, 0, 3, while "1.2-rc1" gives 1, 2 because "rc1" is no number. A text
// without a leading number gives an empty list.
std::vector<std::uint64_t> version_parts(std::string_view version) {
    while (version.starts_with('v'))
        version.remove_prefix(1);
    std::vector<std::uint64_t> parts;
    for (;;) {
        std::size_t end = version.find_first_of(".-");
        std::string_view piece = version.substr(0, end);
        // `std::from_chars` accepts no plus sign, so one is dropped first.
        if (piece.starts_with('+'))
            piece.remove_prefix(1);
        std::uint64_t n = 0;
        auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
        // The number must fill the whole piece: "2b" reads as 2 but leaves the "b", so the list
        // ends before it. A number too large for 64 bits ends it too.
        if (piece.empty() || ec != std::errc{} || p != piece.data() + piece.size())
            break;
        parts.push_back(n);
        if (end == std::string_view::npos)
            break;
        version.remove_prefix(end + 1);
    }
    return parts;
}

bool is_newer_version(std::string_view a, std::string_view b) {
    // Parts compare as numbers, so 1.10 is later than 1.9. An unreadable `a` gives an empty list,
    // which is greater than nothing and so never newer.
    auto pa = version_parts(a), pb = version_parts(b);
    // Lexicographic order already makes the longer of two lists that share
    // a beginning the greater one.
    return pa > pb;
}

void set_install_paths(InstallPaths paths) {
    std::lock_guard hold(g_paths_lock);
    g_paths = std::move(paths);
}

Installation install_kind() {
    InstallPaths paths;
    {
        // Held only for the copy, so the file system is probed without the lock.
        std::lock_guard hold(g_paths_lock);
        paths = g_paths;
    }
    if (paths.forced)
        return *paths.forced;
    // The variable's presence decides; its value is not read.
    if (std::getenv("FLATPAK_ID") || std::getenv("SNAP"))
        return { InstallKind::Sandboxed, false };
    if (std::getenv("APPIMAGE"))
        return { InstallKind::AppImage, false };
    std::filesystem::path exe = paths.executable;
    if (exe.empty()) {
        std::error_code ec;
        exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec)
            return { InstallKind::Other, false };
    }
    if (!lies_under_usr(exe))
        return { InstallKind::Other, false };
    // The first match wins: a system with traces of both package managers counts as Deb.
    if (readable(paths.dpkg_list))
        return { InstallKind::Deb, readable(paths.apt_source) };
    if (readable(paths.rpm_database))
        return { InstallKind::Rpm, readable(paths.yum_repository) };
    return { InstallKind::Other, false };
}

std::optional<std::string_view> asset_word(InstallKind kind) {
    switch (kind) {
    case InstallKind::Installer: return "windows";
    case InstallKind::DiskImage: return "macos";
    case InstallKind::Deb: return "deb";
    case InstallKind::Rpm: return "rpm";
    case InstallKind::AppImage: return "appimage";
    case InstallKind::Sandboxed:
    case InstallKind::Other: break;
    }
    return std::nullopt;
}

std::optional<Release> parse_release(std::string_view json) {
    try {
        ReleaseReader r(json, {});
        if (r.next_kind() != strict_json::Kind::Object)
            return std::nullopt;
        r.peek();
        r.word("{");
        Release out;
        bool seen[3] = { false, false, false };
        std::string key;
        for (bool more = r.first_key(key); more; more = r.next_key(key)) {
            std::string* field = key == "version" ? &out.version
                                 : key == "date"  ? &out.date
                                 : key == "url"   ? &out.url
                                                  : nullptr;
            if (!field) {
                // Unknown keys are passed over, so the record may gain fields without breaking
                // this reader.
                r.skip_value();
                continue;
            }
            // Slots 0, 1 and 2 stand for version, date and url. A second "url" finds its slot
            // already set and rejects the whole record.
            bool& was = seen[field == &out.version ? 0 : field == &out.date ? 1 : 2];
            if (was || r.next_kind() != strict_json::Kind::String)
                return std::nullopt;
            was = true;
            r.string_into(*field);
        }
        r.finish();
        if (!(seen[0] && seen[1] && seen[2]))
            return std::nullopt;
        return out;
    } catch (const Fail&) {
        return std::nullopt;
    }
}

bool is_on_site(std::string_view url, std::string_view site) {
    // The size test keeps the index in range, and the slash ends the site's name: for a site "ab",
    // "ab/c" passes, but "abc/d" and plain "ab" do not.
    return url.size() > site.size() && url.starts_with(site) && url[site.size()] == '/';
}

std::string utc_date_today() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    // Fills this function's own `t`, where `gmtime` would share one buffer between threads.
    gmtime_r(&now, &t);
    // `tm_year` counts from 1900 and `tm_mon` from 0: 126, 2 and 7 give "2026-03-07".
    return fmt::format("{:04}-{:02}-{:02}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

void run_update_check(ReleaseChannel::Sender sender) {
    std::optional<Release> result;
    const std::string site = site_address();
    TextAnswer answer = http_get_text(site + "/" + std::string(k_release_path), k_check_timeout_s, k_body_limit);
    if (!answer.failure && answer.status >= 200 && answer.status <= 299 && is_valid_utf8(answer.body)) {
        result = parse_release(answer.body);
        if (result && !is_on_site(result->url, site))
            result.reset();
    }
    // An empty result is still a message, so the receiver sees `Arrived` with nothing in it, not
    // `Ended`.
    sender.send(std::move(result));
}

} // namespace orvella::ui
