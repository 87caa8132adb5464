#pragma once
/** The audio back-end interface and how one is chosen.

    A Backend lists devices, reports a device generation that grows when the
    list may have changed, and opens streams that run a block callback. The
    caller (window audio host or a command-line tool) owns the back-end and
    its streams on one thread and polls StreamStatus each frame.

    [x] PipeWire (default)  [x] JACK (client of a running server)
    [x] ALSA (straight to the PCM devices)  [x] dummy clock  [any] */

#include "orvella/core/result.hpp"
#include "orvella/io/audio_callback.hpp"
#include "orvella/io/backend_error.hpp"
#include "orvella/io/backend_kind.hpp"
#include "orvella/io/stream.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace orvella::io {

/** One device as a back-end lists it.  [any] */
struct DeviceInfo {
    std::string id;   ///< what goes into StreamConfig::input_device / output_device
    std::string name; ///< shown to the user
    std::uint32_t inputs = 0;
    std::uint32_t outputs = 0;
    bool default_input = false;
    bool default_output = false;

    friend bool operator==(const DeviceInfo&, const DeviceInfo&) = default;
};

/** A shared change counter of a device list. Copies share the counter; it
    only grows, and readers only compare values.  [any] */
class DeviceWatcher {
public:
    DeviceWatcher() : generation_(std::make_shared<std::atomic<std::uint64_t>>(0)) {}
    std::uint64_t generation() const noexcept {
        return generation_->load(std::memory_order_acquire);
    }
    void bump() noexcept { generation_->fetch_add(1, std::memory_order_acq_rel); }
    std::string debug_text() const;

private:
    std::shared_ptr<std::atomic<std::uint64_t>> generation_;
};

template <class T>
using BackendResult = Result<T, BackendError>;

/** An audio back-end. Operations are called from the owner's thread; back-ends
    synchronise with their own threads internally.  [ui] */
class Backend {
public:
    virtual ~Backend() = default;

    /** Makes the back-end of `kind`: PipeWire connects to the server, the
        dummy never fails, kinds of other platforms are Unavailable.  [ui] */
    static BackendResult<std::unique_ptr<Backend>> create(BackendKind kind);

    virtual std::string debug_text() const = 0;
    virtual BackendKind kind() const = 0;
    virtual BackendResult<std::vector<DeviceInfo>> devices() = 0;
    virtual std::uint64_t device_generation() const = 0;
    /** Validates the config, opens the device, calls `source.take` once with
        the settled StreamInfo and starts delivering periods.  [ui] */
    virtual BackendResult<std::unique_ptr<Stream>> open(const StreamConfig& config,
                                                        CallbackSource& source) = 0;
};

/** Tries PipeWire, JACK and ALSA in this order and returns the first that can
    be made; logs each refusal at info level; "no audio backend available"
    when none can.  [ui] */
BackendResult<std::unique_ptr<Backend>> open_default_backend();

/** Opens a stream on `backend` running `callback`. When the back-end never
    took the callback it is released before this returns.  [ui] */
BackendResult<std::unique_ptr<Stream>> open_stream(Backend& backend, const StreamConfig& config,
                                                   std::unique_ptr<AudioCallback> callback);

} // namespace orvella::io
