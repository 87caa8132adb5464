#pragma once
// What both ends of the control port share: the JSON reader's fault text
// and plain socket calls on the loopback address; and the port's token
// compare, which a benchmark times.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace orvella::ui::control_detail {

/** The parse error's own wording without the library's prefix.  [any] */
std::string json_fault_text(const nlohmann::json::parse_error& error);

/** Writes every byte, resuming after signals; a closed peer gives false
    rather than SIGPIPE.  [any] */
bool send_all(int fd, std::string_view bytes) noexcept;

/** A connected TCP socket to 127.0.0.1:`port`, or -1 with errno set.  [any] */
int connect_loopback(std::uint16_t port) noexcept;

/** True when `given` is the port's token. It reads every byte of the token
    whatever the first differing place, so the time taken does not tell a
    guesser how much of a token was right.  [any] */
bool same_token(std::string_view given, std::string_view token) noexcept;

} // namespace orvella::ui::control_detail
