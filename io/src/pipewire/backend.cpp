#include "orvella/io/pipewire_backend.hpp"

namespace orvella::io {

namespace pipewire {
struct Shared {};
}

PipeWireBackend::PipeWireBackend(std::shared_ptr<pipewire::Shared> shared)
    : shared_(std::move(shared)) {}
PipeWireBackend::~PipeWireBackend() = default;

BackendResult<std::unique_ptr<PipeWireBackend>> PipeWireBackend::create() {
    return fail(BackendError::unavailable(BackendKind::PipeWire));
}
BackendResult<std::vector<DeviceInfo>> PipeWireBackend::devices() {
    return std::vector<DeviceInfo> {};
}
std::uint64_t PipeWireBackend::device_generation() const { return 0; }
BackendResult<std::unique_ptr<Stream>> PipeWireBackend::open(const StreamConfig& config,
                                                             CallbackSource&) {
    return fail(BackendError::unsupported_config(config));
}

} // namespace orvella::io
