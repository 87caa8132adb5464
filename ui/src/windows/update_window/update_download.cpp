/*
 * Downloads a release's file and keeps it only if its SHA-256 digest appears in the site's
 * checksums. `download` gets the checksums first, then streams the file through `PartFile`, which
 * writes and digests each chunk, and at last looks the digest up to learn the file's final name.
 * That name comes from the checksums, not from the asset asked for. Progress and the wish to
 * cancel cross between threads through the atomics of `DownloadProgress`; cancelling takes effect
 * when the next chunk has been written.
 */
#include "windows/update_window/update_download.hpp"

#include "dialogs/site_address.hpp"
#include "dialogs/site_http.hpp"

#include <orvella/core/text.hpp>
#include <orvella/core/atomic_file.hpp>
#include <orvella/editors/text/translation.hpp>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <utility>
#include <unistd.h>

namespace orvella::ui {
namespace {

// Applies to each of the two requests separately.
constexpr long k_download_timeout_s = 3600;
constexpr std::size_t k_checksums_limit = 10 * 1024 * 1024;

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

/** The first character of the Unicode White_Space property in `line`: its
    offset and byte length; none without one. */
std::optional<std::pair<std::size_t, std::size_t>> first_white_space(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A character is at most four bytes; a continuation byte on its own
        // is ill-formed, which is never white space.
        const std::string_view head = line.substr(i, 4);
        // Trimming moves the start of `head` exactly when it begins with white space. In "ab c"
        // the view at offset 2 is " c", which trims to "c", so the result is offset 2, length 1. A
        // view that is all white space trims to nothing and counts as well.
        const std::string_view kept = trim_white_space(head);
        if (!kept.empty() && kept.data() == head.data())
            continue;
        const auto lead = static_cast<unsigned char>(head.front());
        // The UTF-8 lead byte tells the length: a no-break space starts with 0xC2 and takes 2
        // bytes, an em space starts with 0xE2 and takes 3.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        return std::pair{ i, length };
    }
    return std::nullopt;
}

/** Makes the private folder, or says why it cannot be used. The folder
    sits under a shared temporary folder with a name anyone can guess, so
    one that is a link or belongs to someone else is refused. */
std::optional<std::string> prepare_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    // Only the parent is made here; the folder itself needs `mkdir` below, which gives it
    // owner-only rights from the start.
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (ec)
        return ec.message();
    // A folder left by an earlier download is fine at this point; the checks below decide whether
    // it can be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return system_text(errno);
    struct stat st {};
    // `lstat` describes a link itself, where `stat` would follow it and hide that it is one.
    if (::lstat(folder.c_str(), &st) != 0)
        return system_text(errno);
    if (S_ISLNK(st.st_mode))
        return system_text(ELOOP);
    if (!S_ISDIR(st.st_mode))
        return system_text(ENOTDIR);
    if (st.st_uid != ::geteuid())
        return system_text(EPERM);
    return std::nullopt;
}

/** Streams the body into the part file and the digest. */
class PartFile {
public:
    PartFile(std::filesystem::path folder, DownloadProgress& progress) : folder_(std::move(folder)), progress_(progress) {}
    // Covers the early returns of `download`; after an explicit `close` it does nothing.
    ~PartFile() { close(); }
    PartFile(const PartFile&) = delete;
    // Copies would share one descriptor and close it twice.
    PartFile& operator=(const PartFile&) = delete;

    // Called at the first chunk of a successful answer, or after an empty one, so a refused
    // request creates no file. Returning false without `failure` means cancelled.
    bool start(std::uint64_t total) {
        progress_.total.store(total);
        if (auto why = prepare_folder(folder_)) {
            failure = *why;
            return false;
        }
        fd_ = create_replacing_file(path());
        if (fd_ < 0) {
            failure = system_text(errno);
            return false;
        }
        return !cancelled();
    }

    bool body(std::span<const std::byte> bytes) {
        const std::byte* p = bytes.data();
        std::size_t left = bytes.size();
        // `write` may take only part: if 10000 of 16384 bytes go out, the loop moves on by 10000
        // and tries the remaining 6384.
        while (left > 0) {
            ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                failure = system_text(errno);
                return false;
            }
            if (n == 0) {
                failure = "failed to write whole buffer";
                return false;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        // Added only once the whole chunk is written, so the digest and the count cover the same
        // bytes as the file.
        digest.add(bytes);
        progress_.received.fetch_add(bytes.size());
        return !cancelled();
    }

    /** Closes the file; false with `failure` set when the close fails. */
    bool close() {
        if (fd_ < 0)
            return true;
        int rc = ::close(fd_);
        // Forgotten before the result is looked at: Linux frees the descriptor even when `close`
        // fails, and a second close could hit a file another thread has just opened.
        fd_ = -1;
        if (rc != 0) {
            failure = system_text(errno);
            return false;
        }
        return true;
    }

    bool cancelled() const { return progress_.cancel.load(); }
    std::filesystem::path path() const { return folder_ / "download.part"; }

    Sha256 digest{};
    std::optional<std::string> failure{};

private:
    std::filesystem::path folder_;
    DownloadProgress& progress_;
    int fd_ = -1;
};

DownloadResult download(const std::string& version, const std::string& asset, DownloadProgress& progress) {
    const std::string site = site_address();
    const std::string unreachable(editors::tr("Cannot reach the web site"));
    const std::string cancelled(editors::tr("Download cancelled"));

    TextAnswer sums = http_get_text(site + "/get/checksums", k_download_timeout_s, k_checksums_limit);
    if (!sums.answered || sums.status < 200 || sums.status > 299)
        return unreachable;
    // A good status can still come with a failure, such as a text over the limit or a connection
    // lost midway.
    if (sums.failure)
        return *sums.failure;
    if (!is_valid_utf8(sums.body))
        return std::string("the checksums are not UTF-8 text");

    PartFile part(download_folder(), progress);
    StreamSink sink{ [&](std::uint64_t total) { return part.start(total); },
                     [&](std::span<const std::byte> bytes) { return part.body(bytes); } };
    StreamAnswer answer = http_get_stream(site + "/get/" + asset, k_download_timeout_s, sink);
    if (!answer.answered || answer.status < 200 || answer.status > 299)
        return unreachable;
    // Asked before `answer.failure`, which stays empty when the sink stopped the transfer; without
    // this and the next check, a full disk or a cancel would pass for a finished download.
    if (part.failure)
        return *part.failure;
    if (part.cancelled())
        return cancelled;
    if (answer.failure)
        return *answer.failure;
    // Some write errors are reported only on closing, so the file must close cleanly before it is
    // judged and renamed.
    if (!part.close())
        return *part.failure;

    std::optional<std::string> name = find_checksum_name(sums.body, part.digest.hex());
    // A digest that is not listed and a listed name that does not fit the release end alike: the
    // part file is not renamed.
    if (!name || !acceptable_download_name(*name, version))
        return std::string(editors::tr("The download does not match the release: it was not kept"));
    // Same folder as the part file, so the rename stays on one file system; it replaces a file
    // already kept under that name.
    std::filesystem::path kept = download_folder() / *name;
    std::error_code ec;
    // [in place] the download's own part file, in the program's download folder.
    std::filesystem::rename(part.path(), kept, ec);
    if (ec)
        return ec.message();
    return kept;
}

} // namespace

// For the digest "ab12", the line "AB12  *app-1.3.deb" matches with its gap at offset 4; trimming
// removes the second space, and dropping the star leaves "app-1.3.deb".
std::optional<std::string> find_checksum_name(std::string_view checksums, std::string_view digest) {
    while (!checksums.empty()) {
        std::size_t end = checksums.find('\n');
        std::string_view line = checksums.substr(0, end);
        // The last line may lack a newline. Adding 1 to `npos` would wrap to 0 and read the same
        // text forever, so that case empties the view.
        checksums = end == std::string_view::npos ? std::string_view{} : checksums.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // The digest field ends at the first white space: a line that starts
        // with some has an empty field, which no digest matches.
        const auto gap = first_white_space(line);
        if (!gap || !equal_ignoring_ascii_case(line.substr(0, gap->first), digest))
            continue;
        std::string_view name = trim_white_space(line.substr(gap->first + gap->second));
        while (name.starts_with('*'))
            name.remove_prefix(1);
        return std::string(name);
    }
    return std::nullopt;
}

bool acceptable_download_name(std::string_view name, std::string_view version) {
    // With version "1.3", "app-1.3.deb" passes and "../app-1.3.deb" does not: without slashes the
    // name cannot point out of the folder it is joined to.
    return name.find(version) != std::string_view::npos && name.find_first_of("/\\") == std::string_view::npos;
}

std::filesystem::path download_folder() {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp ? tmp : "/tmp") / "Orvella-update";
}

void run_update_download(DownloadChannel::Sender sender, std::string version, std::string asset,
                         std::shared_ptr<DownloadProgress> progress) {
    // `progress` is held by value, so the counters live until the download ends, even if the
    // interface has dropped its own pointer.
    DownloadResult result = download(version, asset, *progress);
    sender.send(std::move(result));
}

} // namespace orvella::ui
