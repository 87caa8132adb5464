#pragma once
// What both ends of the control port share: plain socket calls on the
// loopback address; and the port's token compare, which a benchmark times.

#include <cstdint>
#include <string_view>

namespace orvella::ui::control_detail {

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
