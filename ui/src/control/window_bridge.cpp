#include "orvella/ui/control/window_bridge.hpp"

#include "control/control_io.hpp"
#include "orvella/core/atomic_file.hpp"
#include "orvella/core/json/bounded_json.hpp"
#include "orvella/core/text.hpp"
#include "orvella/ui/control/control_port.hpp"
#include "orvella/ui/control/tool_catalogue.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace orvella::ui {

namespace {

constexpr std::uint64_t k_max_control_token_bytes = 64;

/** Whether something listens at the loopback port. */
bool listening_at(std::uint16_t port) {
    const int probe = control_detail::connect_loopback(port);
    if (probe < 0)
        return false;
    ::close(probe);
    return true;
}

} // namespace

std::string token_mismatch_text(const std::filesystem::path& token_path) {
    return "Orvella is open, but the token read from " + utf8_lossy(token_path.native()) +
           " does not match its own: turn AI assistants off and on again in Orvella (Help, AI "
           "assistants) so that it "
           "writes a new one there, then try again";
}

WindowBridge::WindowBridge(std::uint16_t port, std::optional<std::filesystem::path> token_path)
    : port_(port), token_path_(std::move(token_path)) {}

WindowBridge::~WindowBridge() { drop(); }

std::vector<json> WindowBridge::tools() {
    // Listed here, never asked of the window: the list works with none open.
    return project_tool_catalogue(true);
}

std::optional<std::filesystem::path> WindowBridge::token_file() const {
    return token_path_ ? token_path_ : control_token_path();
}

ToolResult<WindowBridge::Connection> WindowBridge::connect() const {
    const auto path = token_file();
    if (!path)
        return fail(std::string(k_window_refusal));
    // The window writes 32 characters; a file past the bound is no token of
    // its, and unreadable like a missing one. Nothing is sent without a
    // token; a window listening all the same is open, and it is the token
    // that is wrong.
    const auto read = read_whole_file(*path, k_max_control_token_bytes);
    if (!read || !is_valid_utf8(*read))
        return fail(listening_at(port_) ? token_mismatch_text(*path)
                                        : std::string(k_window_refusal));
    const std::string& text = *read;

    Connection connection;
    connection.writer = control_detail::connect_loopback(port_);
    if (connection.writer < 0)
        return fail(std::string(k_window_refusal));
    connection.reader = ::dup(connection.writer);
    if (connection.reader < 0) {
        const int error = errno;
        ::close(connection.writer);
        return fail(std::error_code(error, std::generic_category()).message());
    }
    connection.token = std::string(trim_blanks(text));
    return connection;
}

void WindowBridge::drop() noexcept {
    if (!connection_)
        return;
    ::close(connection_->writer);
    ::close(connection_->reader);
    connection_.reset();
}

std::optional<std::string> WindowBridge::exchange(const std::string& request) {
    auto& connection = *connection_;
    if (!control_detail::send_all(connection.writer, request))
        return std::nullopt;
    char chunk[8192];
    for (;;) {
        const auto end = connection.buffered.find('\n');
        if (end != std::string::npos) {
            std::string line = connection.buffered.substr(0, end + 1);
            connection.buffered.erase(0, end + 1);
            if (!is_valid_utf8(line))
                return std::nullopt;
            return line;
        }
        const ssize_t got = ::recv(connection.reader, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0) {
            // An answer cut short by the end still counts as a line; nothing
            // at all means the window has gone.
            if (connection.buffered.empty() || !is_valid_utf8(connection.buffered))
                return std::nullopt;
            return std::exchange(connection.buffered, {});
        }
        connection.buffered.append(chunk, static_cast<std::size_t>(got));
    }
}

ToolResult<json> WindowBridge::call(std::string_view name, const json& arguments) {
    json request{ { "tool", name }, { "arguments", arguments.is_null() ? json::object() : arguments } };
    for (int attempt = 0;; ++attempt) {
        if (!connection_) {
            auto made = connect();
            if (!made)
                return fail(std::move(made).error());
            connection_.emplace(std::move(*made));
        }
        request["token"] = connection_->token;
        auto line = exchange(mcp_line(request) + "\n");
        if (!line) {
            drop();
            // Once more from the start: a window started again has a new
            // token and a new listener.
            if (attempt == 0)
                continue;
            return fail(std::string(k_window_refusal));
        }

        auto parsed = json_text::parse_bounded(*line);
        if (!parsed)
            return fail("Orvella closed: " + parsed.error().placed());
        const json& answer = *parsed;
        if (const json* error = member_arg(answer, "error");
            error && error->is_string() && *error == "wrong token") {
            drop();
            if (!member_arg(answer, "ok"))
                return fail(token_mismatch_text(token_file().value_or(std::filesystem::path())));
        }
        if (const json* ok = member_arg(answer, "ok"))
            return *ok;
        if (const json* error = member_arg(answer, "error"))
            return fail(error->is_string() ? error->get<std::string>() : std::string("error"));
        return fail(std::string("unexpected answer"));
    }
}

} // namespace orvella::ui
