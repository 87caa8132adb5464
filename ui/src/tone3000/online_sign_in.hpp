#pragma once
/** The sign-in at the online capture service through the user's web
    browser: OAuth 2.0 with PKCE, its answer awaited on a listener of
    127.0.0.1 only. The interface thread binds the port, makes the secrets,
    opens the browser and starts one "tone3000" worker; the worker waits for
    the browser's "/callback", checks its state against the one sent,
    exchanges the code for tokens and, when the user picked a tone on the
    service's page, downloads it. Progress and the end go to the job's
    `JobStateCell`; the secrets never leave the worker but for the service.

    Any local program (and the browser's own idle spare connections) may
    connect to the port: a connection that sends no request line in time,
    or one for another path, is turned away and the wait goes on. Only a
    "/callback" request or the deadline ends it.  [ui] starts, [worker] runs. */

#include "tone3000/online_job.hpp"

#include "orvella/core/result.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace orvella::ui {

/** How long the worker waits: for the browser as a whole, for one
    connection's request line, and between looks at the listener. */
struct SignInTiming {
    std::chrono::milliseconds deadline{ std::chrono::seconds(600) };
    std::chrono::milliseconds read_limit{ std::chrono::seconds(5) };
    std::chrono::milliseconds poll{ 100 };
};

/** Shorter waits for the rest of the process (a test's); none goes back to
    the ones above.  [any] */
void override_sign_in_timing(std::optional<SignInTiming> timing);

/** Starts a sign-in whose picked tone lands in `library`: binds the
    listener (the error "cannot listen on port {port} for TONE3000's answer:
    {error}" when the port is taken, by another sign-in still waiting for
    one), opens the authorize page in the browser (asking the service for
    its tone picker when a session is stored already) and starts the
    worker. Gives the job's cell, `Waiting` at first.  [ui] */
Result<std::shared_ptr<JobStateCell>> begin_sign_in(const std::filesystem::path& library);

/** The 45 bytes a request for any other path gets. */
inline constexpr std::string_view k_sign_in_not_found = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";

} // namespace orvella::ui
