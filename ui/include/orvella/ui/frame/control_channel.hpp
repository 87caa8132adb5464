#pragma once
/** The assistants' control port: a listening socket on the loopback address.

    Holds the port only; the requests it serves arrive with the assistant
    server, which takes over this type. Owned by the application object.  [ui] */

#include "orvella/core/result.hpp"

#include <cstdint>

namespace orvella::ui {

class ControlChannel {
public:
    ControlChannel(ControlChannel&& other) noexcept;
    ControlChannel& operator=(ControlChannel&& other) noexcept;
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;
    ~ControlChannel();

    std::uint16_t port() const noexcept { return port_; }

private:
    friend Result<ControlChannel> start_control_channel(std::uint16_t port);
    ControlChannel(int fd, std::uint16_t port) noexcept : fd_(fd), port_(port) {}
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

/** Listens on 127.0.0.1:`port` (0: a free port); the failure text names the
    port and the system's reason.  [ui] */
Result<ControlChannel> start_control_channel(std::uint16_t port);

} // namespace orvella::ui
