#pragma once
// What both ends of the control port share: plain socket calls on the
// loopback address.

#include <cstdint>
#include <string_view>

namespace orvella::ui::control_detail {

/** Writes every byte, resuming after signals; a closed peer gives false
    rather than SIGPIPE.  [any] */
bool send_all(int fd, std::string_view bytes) noexcept;

/** A connected TCP socket to 127.0.0.1:`port`, or -1 with errno set.  [any] */
int connect_loopback(std::uint16_t port) noexcept;

} // namespace orvella::ui::control_detail
