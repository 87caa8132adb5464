/*
 * Opens a listening TCP socket on the loopback address and wraps it in a move-only owner that
 * closes it. A descriptor of -1 means the object owns nothing.
 */
#include "orvella/ui/frame/control_channel.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace orvella::ui {

ControlChannel::ControlChannel(ControlChannel&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}

ControlChannel& ControlChannel::operator=(ControlChannel&& other) noexcept {
    if (this != &other) {
        // The socket held so far is closed first, or its descriptor would leak.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        port_ = other.port_;
    }
    return *this;
}

ControlChannel::~ControlChannel() {
    if (fd_ >= 0)
        ::close(fd_);
}

Result<ControlChannel> start_control_channel(std::uint16_t port) {
    auto failed = [port](const char* what) {
        return fail("cannot " + std::string(what) + " the control port " + std::to_string(port) + ": "
                    + std::strerror(errno));
    };
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failed("open");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Loopback only: the port steers the program and must not face the network.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
        // The message is built before `close`, which may overwrite `errno`.
        auto error = failed("listen on");
        ::close(fd);
        return error;
    }
    // Asks for the port actually bound: with port 0 the system picks a free one.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ControlChannel(fd, ntohs(addr.sin_port));
}

} // namespace orvella::ui
