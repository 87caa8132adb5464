#pragma once
// A loopback port for a test's own listener.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace orvella::ui::test {

/** A port nothing listens on now; a test failure (and 0) when the system
    gives none. Asked of a socket that only binds: a listener that is
    stopped leaves the port waiting out its last connection, where a start
    then finds it in use. */
inline std::uint16_t free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!bound || address.sin_port == 0) {
        ADD_FAILURE() << "no free loopback port: " << std::strerror(error);
        return 0;
    }
    return ntohs(address.sin_port);
}

} // namespace orvella::ui::test
