#pragma once
/** A running audio stream: what was asked for, what was obtained, and how it
    is doing.

    StreamConfig is the request (plain value). StreamInfo is what the device
    really runs at, fixed when the stream opens. StreamStatus holds the live
    counters: written by the audio thread without locks, read by the
    interface every frame. A Stream object owns the running stream; dropping
    it stops the stream and releases the block callback.  [any] */

#include "orvella/io/backend_kind.hpp"

#include <atomic>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>

namespace orvella::io {

/** The stream a caller asks for.  [any] */
struct StreamConfig {
    std::optional<std::string> input_device;  ///< DeviceInfo::id of the capture device; none = default
    std::optional<std::string> output_device; ///< DeviceInfo::id of the playback device; none = default
    std::optional<std::uint32_t> sample_rate; ///< Hz; none = whatever the device runs at
    std::uint32_t buffer_size = 256;          ///< frames per period asked for
    std::uint32_t inputs = 0;                 ///< capture channels (0 = no capture)
    std::uint32_t outputs = 2;                ///< playback channels (0 = no playback)

    friend bool operator==(const StreamConfig&, const StreamConfig&) = default;
};

/** "StreamConfig { input_device: None, ... }": the text carried by
    UnsupportedConfig errors.  [any] */
std::string debug_text(const StreamConfig& config);

/** What an open stream really runs at.  [any] */
struct StreamInfo {
    BackendKind backend = BackendKind::Dummy;
    std::string device; ///< "in: {}, out: {}" for PipeWire, JACK and ALSA (`device_label`)
    std::uint32_t sample_rate = 0;
    std::uint32_t buffer_size = 0;
    std::uint32_t inputs = 0;
    std::uint32_t outputs = 0;
    /** The capture and playback devices `device` names, none for a side not
        opened; both none for the back-ends that name no device.  [any] */
    std::optional<std::string> capture_device{};
    std::optional<std::string> playback_device{};

    friend bool operator==(const StreamInfo&, const StreamInfo&) = default;
};

std::string debug_text(const StreamInfo& info);

/** "in: {}, out: {}" with the capture and the playback device, "none" for a
    side not opened: the devices of a stream as the logs and the assistants
    read them.  [any] */
std::string device_label(const std::optional<std::string>& capture, const std::optional<std::string>& playback);

/** Sets `info`'s devices and the label naming them.  [any] */
void set_devices(StreamInfo& info, std::optional<std::string> capture, std::optional<std::string> playback);

/** Whether a stream's periods run under real-time scheduling.  [any] */
enum class RealtimeState : std::uint8_t { Unknown, Granted, Refused };

/** Live health of one stream. Every field is an atomic cell, zero when made.
    The audio side (guard and back-end) writes; anyone reads without a lock.  [any] */
struct StreamStatus {
    std::atomic<std::uint64_t> cycles { 0 };           ///< periods run through the guard
    std::atomic<std::uint64_t> xruns { 0 };            ///< over- and underruns seen by the back-end
    std::atomic<std::uint64_t> alloc_violations { 0 }; ///< heap use inside the block callback
    std::atomic<bool> panicked { false }; ///< the callback failed; silence from then on
    std::atomic<bool> failed { false };   ///< the stream stopped on an unrecoverable error
    std::atomic<std::uint32_t> frames { 0 };      ///< frames of the latest period
    std::atomic<std::uint32_t> sample_rate { 0 }; ///< Hz of the latest period
    std::atomic<std::uint32_t> load { 0 };      ///< bits of the smoothed f32 load (1.0 = whole period)
    /** Bits of the highest unsmoothed f32 load since it was last taken;
        mutable because a reader holding the status read-only resets it. */
    mutable std::atomic<std::uint32_t> load_peak { 0 };
    /** Frames the engine's players played as silence because the read-ahead
        had not yet made their media resident (after a seek or a loop jump);
        the callback keeps it, the debug text leaves it out. */
    std::atomic<std::uint64_t> late_media_frames { 0 };

    /** Whether the thread that runs the periods has real-time scheduling:
        Unknown until the back-end that knows settles it, once, through
        `grant_realtime` or `refuse_realtime`; never changed after.  */
    std::atomic<RealtimeState> realtime { RealtimeState::Unknown };

    /** The smoothed load as a number.  [any] */
    float load_value() const noexcept {
        return std::bit_cast<float>(load.load(std::memory_order_relaxed));
    }
    /** The peak load as a number.  [any] */
    float load_peak_value() const noexcept {
        return std::bit_cast<float>(load_peak.load(std::memory_order_relaxed));
    }
    /** The peak load since the last take, reset to 0 in the same exchange,
        so that each peak is seen by one reader.  [any] */
    float take_load_peak() const noexcept {
        return std::bit_cast<float>(load_peak.exchange(0, std::memory_order_relaxed));
    }

    /** Settles `realtime` as granted at `priority` (the thread's real-time
        priority as the system reports it); a settled state stays.  [the one
        thread of the back-end that settles it] */
    void grant_realtime(int priority) noexcept;
    /** Settles `realtime` as refused, keeping why (the system's words);
        a settled state stays.  [the one thread of the back-end that settles it] */
    void refuse_realtime(std::string why);
    /** Why real-time scheduling was refused; none while it is unknown or
        granted.  [any] */
    std::optional<std::string> realtime_refusal() const;
    /** The real-time priority the thread was given; none while it is
        unknown or refused.  [any] */
    std::optional<int> realtime_priority() const noexcept;

private:
    // Written once, before `realtime` is released as Refused.
    std::string refusal_ {};
    // Written once, before `realtime` is released as Granted.
    int priority_ = 0;
};

/** Fields in declaration order; the loads as the integers stored.  [any] */
std::string debug_text(const StreamStatus& status);

/** An open stream. Destroying it stops the stream, joins or detaches its audio
    side and releases the block callback.  [ui] */
class Stream {
public:
    virtual ~Stream() = default;
    virtual std::string debug_text() const = 0;
    virtual const StreamInfo& info() const = 0;
    virtual const StreamStatus& status() const = 0;
};

} // namespace orvella::io
