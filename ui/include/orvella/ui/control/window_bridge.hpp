#pragma once
/** The assistant server's way to a running window (`orvella mcp --connect
    PORT`): lists the tools itself and forwards each call as one request line
    to the window's control port on 127.0.0.1, with the token read from the
    token file when a connection is made.

    A connection stays open between calls; calls under way at once each
    have their own. A call whose connection has gone
    (the window restarted) connects anew once, reading the token again; a
    "wrong token" answer makes the next call do the same, and is told as a
    token that does not match, with where it is read. It sets no time
    limits of its own: the window answers within its own.  [ui] (the server's
    thread, and the threads of the calls it starts) */

#include "orvella/ui/control/mcp_server.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace orvella::ui {

/** The answer whenever no window can be reached. */
inline constexpr std::string_view k_window_refusal =
    "Orvella is not open, or AI assistants are off in it (Help, AI assistants): open Orvella and switch them on, "
    "then try again";

/** The answer when a window listens at the port but the token read from
    `token_path` is none it takes (a token it refuses, or a file that holds
    no token): it says that the token does not match and where it is read.  [any] */
std::string token_mismatch_text(const std::filesystem::path& token_path);

class WindowBridge final : public McpBridge {
public:
    /** `token_path`: where the token is read; none: `control_token_path()`
        at each connection. */
    explicit WindowBridge(std::uint16_t port, std::optional<std::filesystem::path> token_path = std::nullopt);
    ~WindowBridge() override;
    WindowBridge(const WindowBridge&) = delete;
    WindowBridge& operator=(const WindowBridge&) = delete;

    std::vector<json> tools() override;
    ToolResult<json> call(std::string_view name, const json& arguments) override;
    /** The call forwarded on a thread of its own, over a connection no
        other call uses meanwhile (an idle one, else a new one), so that the
        server's thread goes on; the window tells it how its work goes,
        whether or not `progress` asks for it, since that is how the call
        is known to wait for a job.  [ui] */
    McpCallStart start(std::string_view name, const json& arguments, bool progress) override;
    /** The window's project outlives the relay: a job it runs for a client
        that has gone is let go.  [ui] */
    bool jobs_end_with_input() const override { return true; }

    /** How a call forwarded on its own thread stands; shared with it. */
    struct Watch;

private:
    struct Connection {
        std::string token;
        int writer = -1;
        int reader = -1;
        std::string buffered; ///< read past the last answer line
    };
    ToolResult<Connection> connect() const;
    /** Where the token is read; none without a configuration folder. */
    std::optional<std::filesystem::path> token_file() const;
    /** An idle connection, or none. */
    std::optional<Connection> take_idle();
    void give_back(Connection connection);
    /** Closes every idle connection: one that failed says the window may
        have gone, and the others with it. */
    void drop_idle() noexcept;
    static void close(Connection& connection) noexcept;
    /** One answer line, or none when writing or reading failed or the
        connection ended. Lines of progress before it go to `watch`. */
    static std::optional<std::string> exchange(Connection& connection, const std::string& request, Watch* watch);
    /** The call's outcome; `watch` (none for a plain call) learns of its
        progress, and is how it is cancelled or let go. */
    ToolResult<json> forward(json request, Watch* watch);

    std::uint16_t port_;
    std::optional<std::filesystem::path> token_path_;
    std::mutex lock_;
    std::vector<Connection> idle_; ///< guarded by `lock_`
};

} // namespace orvella::ui
