#pragma once
// What both ends of the control port share: the JSON reader's fault text
// and plain socket calls on the loopback address.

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

} // namespace orvella::ui::control_detail
