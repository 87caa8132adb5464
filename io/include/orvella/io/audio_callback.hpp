#pragma once
/** The block callback: how a back-end hands each period to the engine.

    A back-end builds a BlockBuffers view over storage it already owns and
    calls AudioCallback::process once per period, always through the
    CallbackGuard. The callback is built by a CallbackSource once the back-end
    knows the stream's real rate and period size, then moves to the audio
    thread, which is the only thread that runs it.  [any] */

#include "orvella/io/stream.hpp"

#include <cstdint>
#include <memory>
#include <span>

namespace orvella::io {

/** Planar 32-bit float view of one period. Building it allocates nothing:
    the pointer lists live in the back-end's storage.  [audio] */
struct BlockBuffers {
    std::span<float* const> inputs;  ///< one pointer per input channel
    std::span<float* const> outputs; ///< one pointer per output channel
    std::uint64_t frames = 0;        ///< each pointer addresses at least this many samples

    /** Zeros every output channel for `frames` samples.  [audio] */
    void silence_outputs() const noexcept;
};

/** Handed with each period.  [audio] */
struct BlockInfo {
    std::uint64_t position = 0;    ///< frames this stream processed before this period
    std::uint32_t sample_rate = 0; ///< rate of this period, Hz
    /** The stream's counters, for a callback that keeps some of its own. */
    StreamStatus* status = nullptr;
};

/** The engine's block processing, seen from a back-end. `process` writes
    every output channel for the period's frames. It must not allocate or
    block; it may leave by an exception, which the guard catches.  [audio] */
class AudioCallback {
public:
    virtual ~AudioCallback() = default;
    virtual void process(BlockBuffers& buffers, const BlockInfo& info) = 0;
};

/** Builds the block callback for one stream, once the stream's real format is
    known. A back-end calls `take` exactly once per stream, inside `open`, on
    the thread that called `open`.  [ui] */
class CallbackSource {
public:
    virtual ~CallbackSource() = default;
    virtual std::unique_ptr<AudioCallback> take(const StreamInfo& info) = 0;
};

/** A source around one ready callback, ignoring the StreamInfo: the first
    take yields that callback, every later take a callback that only writes
    silence.  [ui] */
class ReadyCallbackSource final : public CallbackSource {
public:
    explicit ReadyCallbackSource(std::unique_ptr<AudioCallback> callback)
        : callback_(std::move(callback)) {}
    std::unique_ptr<AudioCallback> take(const StreamInfo& info) override;

private:
    std::unique_ptr<AudioCallback> callback_;
};

} // namespace orvella::io
