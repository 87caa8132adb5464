#include "control/control_io.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace orvella::ui::control_detail {

std::string json_fault_text(const nlohmann::json::parse_error& error) {
    // The library writes "[json.exception.parse_error.N] parse error at line
    // L, column C: description"; the reader of a reply wants the description
    // first and no library tag.
    const std::string_view what = error.what();
    constexpr std::string_view marker = "at line ";
    const auto at = what.find(marker);
    unsigned long line = 0, column = 0;
    if (at != std::string_view::npos) {
        const std::string tail(what.substr(at));
        if (std::sscanf(tail.c_str(), "at line %lu, column %lu", &line, &column) == 2) {
            const auto colon = what.find(": ", at);
            const std::string description(colon == std::string_view::npos ? std::string_view("syntax error")
                                                                          : what.substr(colon + 2));
            return description + " at line " + std::to_string(line) + " column " + std::to_string(column);
        }
    }
    const auto bracket = what.find("] ");
    return std::string(bracket == std::string_view::npos ? what : what.substr(bracket + 2));
}

bool send_all(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

int connect_loopback(std::uint16_t port) noexcept {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace orvella::ui::control_detail
