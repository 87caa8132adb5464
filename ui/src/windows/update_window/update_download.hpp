#pragma once
/** The in-program download of a release's file: streamed to a private
    folder with its SHA-256 digest taken on the way, and kept only when the
    site's checksums list that digest under a name carrying the release's
    version.  [any] */

#include "dialogs/sha256.hpp"
#include "windows/update_window/one_message.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace orvella::ui {

/** Shared by the interface and the download worker. */
struct DownloadProgress {
    std::atomic<std::uint64_t> received{ 0 };
    /** The announced length, 0 for none; written once before the first byte. */
    std::atomic<std::uint64_t> total{ 0 };
    std::atomic<bool> cancel{ false };
};

/** The kept file's path, or the text of what went wrong. */
using DownloadResult = std::variant<std::filesystem::path, std::string>;
using DownloadChannel = OneMessage<DownloadResult>;

struct DownloadIdle {};
struct DownloadRunning {
    std::shared_ptr<DownloadProgress> progress;
    DownloadChannel::Receiver receiver;
};
struct DownloadDone {
    std::filesystem::path file;
};
struct DownloadFailed {
    std::string message;
};
using DownloadState = std::variant<DownloadIdle, DownloadRunning, DownloadDone, DownloadFailed>;

/** The name that a checksums text (lines as sha256sum prints them) gives
    `digest`: the first line whose field before its first white space
    matches, ASCII case ignored, the rest of the line trimmed of white space
    and freed of leading "*"; a carriage return ending a line is dropped;
    none when no line matches.  [any] */
std::optional<std::string> find_checksum_name(std::string_view checksums, std::string_view digest);
/** A listed name the download may be kept under: one carrying `version`,
    with no folder part.  [any] */
bool acceptable_download_name(std::string_view name, std::string_view version);

/** "Orvella-update" in the temporary folder ($TMPDIR, else /tmp).  [any] */
std::filesystem::path download_folder();

/** The download worker's body: checksums, then "get/<asset>", streamed
    into "download.part", checked, renamed; one result sent.  [any] */
void run_update_download(DownloadChannel::Sender sender, std::string version, std::string asset,
                         std::shared_ptr<DownloadProgress> progress);

} // namespace orvella::ui
