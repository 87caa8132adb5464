#pragma once
/** DummyBackend: keeps time with the monotonic clock and no sound hardware.

    A thread named "orvella-dummy-audio" (shortened to the system's 15
    characters) runs the block callback once per period through the
    CallbackGuard, with silent inputs and outputs nobody plays. Lateness of
    more than one period counts as an xrun and restarts the schedule; smaller
    delays are caught up. Chosen only by its name, never automatically.

    [x] duplex (silent)  [x] any rate  [ ] devices  [ ] real-time priority  [ui] */

#include "orvella/io/backend.hpp"

namespace orvella::io {

class DummyBackend final : public Backend {
public:
    std::string debug_text() const override { return "DummyBackend"; }
    BackendKind kind() const override { return BackendKind::Dummy; }
    /** Always the one "Dummy device" with 64 inputs and 64 outputs.  [ui] */
    BackendResult<std::vector<DeviceInfo>> devices() override;
    std::uint64_t device_generation() const override { return 0; }
    BackendResult<std::unique_ptr<Stream>> open(const StreamConfig& config,
                                                CallbackSource& source) override;
};

} // namespace orvella::io
