#pragma once
/** The daily update check: comparing versions, telling how this copy was
    installed, reading the site's release record, and the worker that asks
    the site for it.  [any] */

#include "windows/update_window/one_message.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** The site's latest release, as its record names it. */
struct Release {
    std::string version{};
    std::string date{};
    std::string url{};

    friend bool operator==(const Release&, const Release&) = default;
};

enum class InstallKind : std::uint8_t { Installer, DiskImage, Deb, Rpm, AppImage, Sandboxed, Other };

struct Installation {
    InstallKind kind = InstallKind::Other;
    /** The program's own package repository is set up (Deb and Rpm only). */
    bool repository = false;

    friend bool operator==(const Installation&, const Installation&) = default;
};

/** The numeric parts of a version text: leading "v"s dropped, split at
    "." and "-", read up to the first piece that is no number.  [any] */
std::vector<std::uint64_t> version_parts(std::string_view version);
/** True when `a` is a later version than `b` (1.2.0 is later than 1.2).  [any] */
bool is_newer_version(std::string_view a, std::string_view b);

/** Where the probe looks for the package managers' traces; a test points
    them into a temporary root. */
struct InstallPaths {
    std::filesystem::path dpkg_list = "/var/lib/dpkg/info/orvella.list";
    std::filesystem::path apt_source = "/etc/apt/sources.list.d/orvella.sources";
    std::filesystem::path rpm_database = "/var/lib/rpm";
    std::filesystem::path yum_repository = "/etc/yum.repos.d/orvella.repo";
    /** The running program; empty means this process's own. */
    std::filesystem::path executable{};
    /** Taken in place of the probe's answer (the routes this platform never
        probes); none probes. */
    std::optional<Installation> forced{};
};

/** The probe's settings for the rest of the process.  [any] */
void set_install_paths(InstallPaths paths);
/** How this copy was installed, probed afresh on every call.  [any] */
Installation install_kind();
/** The site's word for the file an installation of `kind` downloads; none
    for Sandboxed and Other.  [any] */
std::optional<std::string_view> asset_word(InstallKind kind);

/** Reads the release record: an object with the texts "version", "date"
    and "url", each once; none for anything else.  [any] */
std::optional<Release> parse_release(std::string_view json);
/** True when `url` lies on the site (the site address followed by "/").  [any] */
bool is_on_site(std::string_view url, std::string_view site);

/** Today's date in UTC, as "2026-03-07".  [any] */
std::string utc_date_today();

using ReleaseChannel = OneMessage<std::optional<Release>>;

/** The worker's body: one GET of the site's release record, the answer
    (or none on any failure) sent once.  [any] */
void run_update_check(ReleaseChannel::Sender sender);

} // namespace orvella::ui
