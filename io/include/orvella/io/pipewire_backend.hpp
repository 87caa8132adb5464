#pragma once
/** PipeWireBackend: the default way Orvella is heard on a Linux desktop.

    Every libpipewire call runs on one thread, "orvella-pipewire", which owns
    the main loop, the context, the core connection and every proxy. Other
    threads read the shared graph mirror under its mutex and post commands to
    the loop thread, waiting at most 5 seconds for each reply. Each stream is
    one filter node "Orvella" with mono 32-bit float ports in_N / out_N,
    linked by us to the chosen or default devices and re-linked when the
    default changes. The real-time processing runs on PipeWire's data thread.

    [x] duplex  [x] follows default devices  [x] device list and hot-plug
    [x] low-latency start  [ ] reconnect after losing the server  [ui] */

#include "orvella/io/backend.hpp"

#include <memory>

namespace orvella::io {

namespace pipewire {
struct Shared;
}

class PipeWireBackend final : public Backend {
public:
    /** Starts the loop thread and waits (at most 5 s) until the server has
        answered twice, so the initial graph is mirrored.  [ui] */
    static BackendResult<std::unique_ptr<PipeWireBackend>> create();

    explicit PipeWireBackend(std::shared_ptr<pipewire::Shared> shared);
    ~PipeWireBackend() override;

    std::string debug_text() const override { return "PipeWireBackend { .. }"; }
    BackendKind kind() const override { return BackendKind::PipeWire; }
    /** Audio device nodes sorted by display name; never fails.  [ui] */
    BackendResult<std::vector<DeviceInfo>> devices() override;
    std::uint64_t device_generation() const override;
    BackendResult<std::unique_ptr<Stream>> open(const StreamConfig& config,
                                                CallbackSource& source) override;

private:
    std::shared_ptr<pipewire::Shared> shared_;
};

} // namespace orvella::io
