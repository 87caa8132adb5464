/*
 * Keeps the sign-in as one small file of tokens and decides when the access token in it must be
 * renewed. `current_access_token` loads the file, returns the stored token while it is fresh, and
 * otherwise posts the refresh token and passes the answer to `store_token_answer`, which the first
 * sign-in uses too. Nothing is cached in memory, so each call sees the file as it is now, and
 * deleting it is all that signing out takes.
 */
#include "tone3000/online_session.hpp"

#include "dialogs/site_http.hpp"
#include "tone3000/online_service.hpp"
#include "state/state_file.hpp"

#include <orvella/core/atomic_file.hpp>
#include <orvella/core/project_file/project_file_error.hpp>
#include <orvella/editors/text/translation.hpp>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella::ui {
namespace {

/** A session file is a few tokens long; anything far larger is not one. */
constexpr std::uint64_t k_tokens_file_limit = 1u << 20;

// Guards the path override as well as the clock.
std::mutex g_clock_lock;
std::optional<std::uint64_t> g_clock;
std::optional<std::filesystem::path> g_tokens_path;

std::uint64_t now_s() {
    {
        std::lock_guard hold(g_clock_lock);
        if (g_clock)
            return *g_clock;
    }
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A system clock set before 1970 counts as 0 instead of wrapping to a huge unsigned time that
    // would make every token look expired.
    return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

std::string os_error_text(int error_number) { return ProjectFileError::io(error_number).display(); }

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
    // A link under the secrets' name is not followed: it may lead anywhere.
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec))
        return std::nullopt;
    auto text = read_whole_file(path, k_tokens_file_limit);
    if (!text)
        return std::nullopt;
    return std::move(text).value();
}

/** Writes the secrets into an owner-only temporary beside the file and
    renames it over, so the tokens are never readable by others, not even
    for a moment, whatever the old file's permissions were. */
Status<> write_secret_file(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
        return fail(os_error_text(ec.value()));
    // The temporary sits in the same folder because rename works only within one file system. For
    // tone3000.json the pattern is ".tone3000.json.XXXXXX"; mkstemp writes the final letters into
    // this string, so it must be modifiable.
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    // [in place] an owner-only file made afresh under a name of its own (created exclusively, no link
    // followed), renamed over the file once whole.
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(os_error_text(errno));
    // The error number is passed as an argument so that it is read before close and unlink can
    // overwrite errno.
    auto give_up = [&](int error_number) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(os_error_text(error_number));
    };
    // Sets exactly read and write for the owner, whatever the process's umask left of them, before
    // the first secret byte is written.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        return give_up(errno);
    std::size_t done = 0;
    // write may take only part of the text: of 100 bytes it may take 60, and the next round offers
    // the remaining 40. A signal before any byte was taken just repeats the call.
    while (done < text.size()) {
        ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return give_up(errno);
        done += static_cast<std::size_t>(put);
    }
    // The contents must reach the disk before the rename, or a crash could leave the file's name
    // on an empty or partial file.
    if (::fsync(fd) != 0)
        return give_up(errno);
    // Handled apart from `give_up`, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        int error_number = errno;
        ::unlink(temp.c_str());
        return fail(os_error_text(error_number));
    }
    // [in place] the session's own temporary file takes its name whole.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int error_number = errno;
        ::unlink(temp.c_str());
        return fail(os_error_text(error_number));
    }
    return k_ok;
}

std::string expired_text() { return std::string(editors::tr("the TONE3000 session has expired: sign in again")); }

} // namespace

std::optional<std::filesystem::path> tokens_path() {
    {
        std::lock_guard hold(g_clock_lock);
        if (g_tokens_path)
            return g_tokens_path;
    }
    return state_file_path("tone3000.json");
}

void override_tokens_path(std::optional<std::filesystem::path> path) {
    std::lock_guard hold(g_clock_lock);
    g_tokens_path = std::move(path);
}

std::optional<Tokens> load_tokens() {
    auto path = tokens_path();
    if (!path)
        return std::nullopt;
    auto text = read_small_file(*path);
    if (!text)
        return std::nullopt;
    return read_tokens_text(*text);
}

Result<std::string> store_token_answer(std::string_view answer) {
    auto read = read_token_answer(answer);
    if (!read)
        return fail(read.error().message);
    auto path = tokens_path();
    if (!path)
        return fail(std::string(editors::tr("no configuration folder")));
    // The lifetime is relative, so it is stored as a moment: 3600 s received at second 1000
    // expires at 4600.
    Tokens tokens{ read->access, read->refresh, now_s() + read->lifetime_s };
    if (auto written = write_secret_file(*path, tokens_text(tokens)); !written)
        return fail(written.error().message);
    // The token is handed out only after the file was written, so a caller never works with a
    // session that was not stored.
    return std::move(read->access);
}

Result<std::string> current_access_token() {
    auto tokens = load_tokens();
    if (!tokens)
        return fail(std::string(editors::tr("not signed in to TONE3000")));
    // With an expiry at 4600, second 4539 still passes (4599 < 4600) and 4540 leads to a refresh.
    // Adding the margin on the left avoids an unsigned wrap that subtracting it from a small
    // expiry would cause.
    if (now_s() + k_token_refresh_margin_s < tokens->expires_at)
        return tokens->access;
    std::string form = "grant_type=refresh_token&refresh_token=" + form_encode(tokens->refresh)
                       + "&client_id=" + form_encode(online_client_id());
    TextAnswer answer = http_post_form(online_api_base() + "/oauth/token", k_online_request_timeout_s,
                                       k_online_text_limit, form);
    if (answer.failure)
        return fail(*answer.failure);
    // These two mean the refresh token itself was refused, so keeping the file would repeat the
    // failure on each call. A transport failure has already returned above and leaves the session
    // in place.
    if (answer.status == 400 || answer.status == 401) {
        sign_out();
        return fail(expired_text());
    }
    return store_token_answer(answer.body);
}

// unlink removes the name itself, so a link there is deleted and its target stays. With no file
// the call fails and nothing changes.
void sign_out() {
    if (auto path = tokens_path())
        ::unlink(path->c_str());
}

void override_session_clock(std::optional<std::uint64_t> unix_seconds) {
    std::lock_guard hold(g_clock_lock);
    g_clock = unix_seconds;
}

} // namespace orvella::ui
