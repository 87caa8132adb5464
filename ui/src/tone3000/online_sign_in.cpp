/*
 * Signs the user in through the browser and, when the answer names a tone, downloads that tone's
 * captures. `begin_sign_in` opens a loopback listener, makes the one-time secrets, opens the
 * browser and hands everything to a detached worker. The worker waits for the callback, exchanges
 * its code for tokens, stores them and reports through the shared cell, which the caller polls.
 * The listener must exist before the browser opens, or a quick answer would find no one on the
 * port.
 */
#include "tone3000/online_sign_in.hpp"

#include "dialogs/open_in_browser.hpp"
#include "dialogs/site_http.hpp"
#include "tone3000/online_downloads.hpp"
#include "tone3000/online_requests.hpp"
#include "tone3000/online_service.hpp"
#include "tone3000/online_session.hpp"

#include "orvella/ui/tone3000/online_answers.hpp"
#include "menus/panel_text.hpp"

#include <orvella/core/log.hpp>
#include <orvella/core/random_bytes.hpp>
#include <orvella/core/text.hpp>
#include <orvella/editors/text/translation.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t k_line_limit = 8192;

std::mutex g_timing_lock;
std::optional<SignInTiming> g_timing;

// `begin_sign_in` copies the timing into its request, so a later override does not affect a
// sign-in already running.
SignInTiming timing() {
    std::lock_guard hold(g_timing_lock);
    return g_timing.value_or(SignInTiming{});
}

std::string os_text(int error) { return std::error_code(error, std::generic_category()).message(); }

/** Sole owner of a socket. */
class Socket {
public:
    explicit Socket(int fd = -1) noexcept : fd_(fd) {}
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Swapping hands the old descriptor to `other`, whose destructor closes it; assigning a socket
    // to itself changes nothing.
    Socket& operator=(Socket&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

/** What the worker owns for one sign-in. */
struct SignInRequest {
    // Makes the whole request move-only; the port is released when the request is destroyed.
    Socket listener;
    std::string verifier;
    // Sent twice, in the authorize address and in the token request; OAuth requires the two to be
    // identical.
    std::string redirect;
    // Ties the browser's answer to this request: `run_sign_in` passes it along when the callback's
    // query is read.
    std::string state;
    fs::path library;
    std::shared_ptr<JobStateCell> cell;
    SignInTiming timing;
};

// MSG_NOSIGNAL turns a closed browser connection into an error instead of a SIGPIPE that would end
// the process. Errors are dropped, because the page is only a courtesy and the sign-in goes on
// without it.
void send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

/** The connection's first line, up to its line feed (or what came before
    the peer closed); none when it sent nothing usable in time. */
std::optional<std::string> read_request_line(int fd, std::chrono::milliseconds limit) {
    // The receive timeout below works only on a blocking socket, and some systems let an accepted
    // connection inherit the listener's non-blocking mode.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        return std::nullopt;
    // A limit of 1500 ms becomes 1 s and 500000 µs. A timeout of zero would mean waiting without
    // end; the caller's lower bound of 1 ms rules that out.
    const auto total_us = std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
    timeval wait{};
    wait.tv_sec = static_cast<time_t>(total_us / 1000000);
    wait.tv_usec = static_cast<suseconds_t>(total_us % 1000000);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0)
        return std::nullopt;
    const Clock::time_point end = Clock::now() + limit;
    std::string line;
    char buffer[k_line_limit];
    // A line that fills the limit without a line feed ends the loop and is returned as it stands.
    // The condition also keeps the size given to recv above zero, so a result of 0 can only mean
    // that the peer closed.
    while (line.size() < k_line_limit) {
        // Each read may wait the whole limit again: a trickling sender must
        // not hold the listener for longer than the limit as a whole.
        if (Clock::now() >= end)
            return std::nullopt;
        const ssize_t got = ::recv(fd, buffer, k_line_limit - line.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        // This includes the timeout, which recv reports as EAGAIN.
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        line.append(buffer, static_cast<std::size_t>(got));
        if (const std::size_t feed = line.find('\n'); feed != std::string::npos) {
            // Headers that arrived in the same read are cut off; only the request line matters.
            line.resize(feed + 1);
            break;
        }
    }
    if (!is_valid_utf8(line))
        return std::nullopt;
    return line;
}

std::string answer_page() {
    const std::string body = "<html><body style=\"font-family:sans-serif;background:#1e2126;color:#dde;text-align:center;"
                             "padding-top:15%\"><h2>"
                             + panel::t("Back to Orvella") + "</h2><p>"
                             + panel::t("You can close this page and go back to Orvella.") + "</p></body></html>";
    // Content-Length counts bytes, which is what size() gives, even when the translated text holds
    // multi-byte characters.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

/** Waits for the browser's "/callback" and gives its query. */
Result<std::string> await_callback(const SignInRequest& request) {
    // A steady clock, so changing the system time neither shortens nor extends the wait.
    const Clock::time_point deadline = Clock::now() + request.timing.deadline;
    for (;;) {
        const int accepted = ::accept4(request.listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0) {
            // ECONNABORTED means a peer left before it was accepted, which says nothing about the
            // listener.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return fail(os_text(errno));
            // Checked only when no connection is waiting, so an answer already queued at the
            // deadline is still read.
            if (Clock::now() >= deadline)
                return fail(panel::t("no answer from TONE3000 (the browser page was not completed)"));
            std::this_thread::sleep_for(request.timing.poll);
            continue;
        }
        const Socket connection(accepted);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // With 200 ms left and a read limit of 2 s, the read gets 200 ms; past the deadline it
        // gets 1 ms. std::clamp needs read_limit to be at least 1 ms.
        const auto limit = std::clamp(left, std::chrono::milliseconds(1), request.timing.read_limit);
        const std::optional<std::string> line = read_request_line(connection.get(), limit);
        // A connection that says nothing in time (a browser's spare one, any
        // local program) is closed and the wait goes on.
        if (!line)
            continue;
        std::optional<std::string> query = callback_query(*line);
        // A browser may ask for other paths, such as an icon, so a request that is no callback
        // gets the not-found answer and does not end the wait.
        if (!query) {
            send_all(connection.get(), k_sign_in_not_found);
            continue;
        }
        // The page goes out before the answer is examined, so it only sends the user back; the
        // interface shows the outcome from the cell.
        send_all(connection.get(), answer_page());
        return std::move(*query);
    }
}

Status<> run_sign_in(const SignInRequest& request) {
    auto query = await_callback(request);
    if (!query)
        return fail(query.error().message);
    auto answer = read_sign_in_answer(*query, request.state);
    if (!answer)
        return fail(answer.error().message);
    // Replaces the waiting state once the browser has answered, before the network calls below.
    set_job_state(*request.cell, JobWorking{ panel::t("Signing in") });

    const std::string base = online_api_base();
    // The verifier leaves the program here for the first time. The service compares it with the
    // challenge from the authorize address, so a code intercepted on the way is useless without
    // it.
    const std::string form = "grant_type=authorization_code&code=" + form_encode(answer->code)
                             + "&code_verifier=" + form_encode(request.verifier)
                             + "&redirect_uri=" + form_encode(request.redirect)
                             + "&client_id=" + form_encode(online_client_id());
    const TextAnswer exchanged = http_post_form(base + "/oauth/token", k_online_request_timeout_s, k_online_text_limit, form);
    if (exchanged.failure)
        return fail(*exchanged.failure);
    auto token = store_token_answer(exchanged.body);
    if (!token)
        return fail(token.error().message);

    // The tokens are already stored, so a sign-in without a tone ends here with its final state.
    if (!answer->tone) {
        set_job_state(*request.cell, JobSignedIn{});
        return k_ok;
    }
    const std::string authorization = "Bearer " + *token;
    const std::int64_t tone = *answer->tone;
    // Stands in when the title cannot be fetched: tone 42 becomes "Tone 42". A failed title
    // request does not stop the download.
    std::string title = "Tone " + std::to_string(tone);
    if (auto record = get_json(authorization, base + "/tones/" + std::to_string(tone)))
        if (auto named = json_title(*record))
            title = std::move(*named);
    // The result holds a value only on failure. After a success no state is set here, so the
    // download must leave the final one in the cell it is given.
    if (auto failed = download_tone_models(authorization, tone, title, request.library, *request.cell))
        return fail(std::move(*failed));
    return k_ok;
}

// Takes the request by value, so the listener is closed when it returns. An ordinary failure
// becomes a state here; exceptions are left to the thread's own handlers.
void sign_in_listener(SignInRequest request) {
    if (auto done = run_sign_in(request); !done)
        set_job_state(*request.cell, JobFailed{ done.error().message });
}

Result<Socket> listen_on_loopback(int port) {
    // Takes the error number as an argument so that errno is read before anything else can change
    // it.
    auto cannot = [port](int error) {
        return fail(editors::fill_placeholders(editors::tr("cannot listen on port {port} for TONE3000's answer: {error}"),
                                               { { "port", std::to_string(port) }, { "error", os_text(error) } }));
    };
    Socket listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener.get() < 0)
        return cannot(errno);
    // Lets a sign-in follow one that just ended (its port in TIME_WAIT); a
    // listener still waiting keeps the port to itself all the same.
    const int yes = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // Only programs on this machine can connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener.get(), 8) != 0)
        return cannot(errno);
    const int flags = ::fcntl(listener.get(), F_GETFL);
    // Makes accept return at once when nobody is waiting; a blocking accept would keep
    // `await_callback` from ever looking at its deadline.
    if (flags < 0 || ::fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK) < 0)
        return fail(os_text(errno));
    return listener;
}

} // namespace

void override_sign_in_timing(std::optional<SignInTiming> value) {
    std::lock_guard hold(g_timing_lock);
    g_timing = value;
}

Result<std::shared_ptr<JobStateCell>> begin_sign_in(const fs::path& library) {
    // Read before anything changes and passed on to the authorize address.
    const bool signed_in = load_tokens().has_value();
    const int port = sign_in_port();
    auto listener = listen_on_loopback(port);
    if (!listener)
        return fail(listener.error().message);
    auto random = random_bytes(48);
    if (!random)
        return fail(random.error().message);
    // `make_pkce` takes a span of exactly 48 bytes, so this length and the request above must
    // change together.
    const PkceSecrets secrets = make_pkce(std::span<const std::uint8_t, 48>(random->data(), 48));
    const std::string redirect = "http://127.0.0.1:" + std::to_string(port) + "/callback";
    // A browser that cannot be opened is not reported: the wait runs out.
    (void)open_in_browser(authorize_address(online_api_base(), online_client_id(), redirect, secrets, signed_in));

    auto cell = std::make_shared<JobStateCell>(JobWaiting{});
    SignInRequest request{ std::move(*listener), secrets.verifier, redirect, secrets.state, library, cell, timing() };
    try {
        // The mark is taken before the thread starts and lives in its closure, so the caller never
        // holds a cell without one. `cell` is captured beside the request because the request has
        // been moved away by the time a handler needs it.
        std::thread([request = std::move(request), cell, mark = cell->worker_mark()]() mutable {
            try {
                log::set_current_thread_name("tone3000");
                sign_in_listener(std::move(request));
            } catch (const std::exception& error) {
                set_job_state(*cell, JobFailed{ error.what() });
            } catch (...) {
                set_job_state(*cell, JobFailed{ panel::t("lost") });
            }
        }).detach();
    } catch (const std::system_error& error) {
        // The closure is destroyed when the thread cannot start, which closes the listener, and
        // the caller gets an error instead of a cell.
        return fail(os_text(error.code().value()));
    }
    return cell;
}

} // namespace orvella::ui
