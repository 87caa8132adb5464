#pragma once
/** CallbackGuard: the wrapper round every call of the block callback on a
    back-end's real-time thread.

    Per period it hands the callback its BlockInfo, forbids heap use for the
    duration of the call (counting violations through the allocation hook of
    orvella_core), catches a callback that leaves by an exception and silences
    the stream from then on, measures the processing load and keeps the
    stream's StreamStatus current. One guard per stream, owned by the
    back-end's audio side; `run` is called by exactly one thread and never
    reentered.  [audio] */

#include "orvella/io/audio_callback.hpp"
#include "orvella/io/stream.hpp"

#include <cstdint>
#include <memory>

namespace orvella::io {

class CallbackGuard {
public:
    /** Built when the stream opens, on the opening thread.  [ui] */
    CallbackGuard(std::unique_ptr<AudioCallback> callback, std::shared_ptr<StreamStatus> status,
                  std::uint32_t sample_rate) noexcept;

    /** Runs one period. The back-end has written the captured inputs; after
        the call it takes the outputs as they are. Never throws, never
        allocates of its own.  [audio] */
    void run(BlockBuffers& buffers) noexcept;

    /** The rate the guard reports and measures with; the back-end sets it
        before a period when the device or server rate changed.  [audio] */
    void set_sample_rate(std::uint32_t rate) noexcept { sample_rate_ = rate; }
    std::uint32_t sample_rate() const noexcept { return sample_rate_; }
    std::uint64_t position() const noexcept { return position_; }
    const StreamStatus& status() const noexcept { return *status_; }

private:
    std::unique_ptr<AudioCallback> callback_;
    std::shared_ptr<StreamStatus> status_;
    std::uint64_t position_ = 0;
    std::uint32_t sample_rate_;
    float load_ = 0.0f;
};

} // namespace orvella::io
