#pragma once
/** The window's block callback and the stream builder that makes it.

    The window keeps one stream open across tab switches: the interface
    builds each new processor and hands it over through ring A; the callback
    takes it at the start of the next period and sends the one it replaced
    back through ring B, so that processors are made and destroyed on the
    interface thread only. The callback also plays the test tone and raises
    the stream's peak cells.

    `HostStreamBuilder` is the callback source of one open: the back-end
    calls its `take` with the stream it really set up, on the interface
    thread, inside `open`. `HostBlockCallback::process` runs on the
    back-end's real-time thread, once a period, through the callback guard:
    it never allocates, frees, locks or waits.  [ui] building, [audio] the
    callback */

#include "orvella/engine/ring.hpp"
#include "orvella/io/audio_callback.hpp"
#include "orvella/ui/frame/app_services.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvella::app {

/** What the callback runs each period: the engine of the active document,
    or nothing (silence). Made and destroyed on the interface thread only.  */
using BlockProcessor = std::unique_ptr<io::AudioCallback>;
using ProcessorProducer = engine::RingProducer<BlockProcessor>;
using ProcessorConsumer = engine::RingConsumer<BlockProcessor>;

/** The test tone: 440 Hz at -18 dBFS. */
inline constexpr float k_test_tone_hz = 440.0f;
/** -18 dBFS as the system check has always played it: one step above the
    nearest float to 10^(-18/20), kept so that the tone stays the same. */
inline constexpr float k_test_tone_amplitude = 0.12589255f;
/** 2π in single precision, as the tone's sine takes it. */
inline constexpr float k_test_tone_two_pi = 6.2831855f;

/** The largest absolute sample of a channel, NaN samples skipped; 0 for
    none.  [audio] */
float channel_peak(const float* samples, std::uint64_t frames) noexcept;

/** The peak cells of one stream, one per input and one per output. */
struct StreamMeters {
    std::shared_ptr<const ui::PeakCells> inputs;
    std::shared_ptr<const ui::PeakCells> outputs;
};

class HostBlockCallback final : public io::AudioCallback {
public:
    /** Runs `processor` (none: silence) on a stream of `sample_rate`, takes
        new processors from `incoming` and sends the replaced ones into
        `returned`.  [ui] */
    HostBlockCallback(BlockProcessor processor, ProcessorConsumer incoming, ProcessorProducer returned,
                      std::shared_ptr<const std::atomic<bool>> test_tone, StreamMeters meters,
                      std::uint32_t sample_rate);
    /** Sends the current processor back through `returned` rather than
        freeing it here: a back-end may drop its callback on its own thread
        once the stream stopped, and the host frees what comes back after the
        stream is gone. Only when that ring is full does it die here.  [ui]
        or the back-end's thread once its stream stopped */
    ~HostBlockCallback() override;
    HostBlockCallback(const HostBlockCallback&) = delete;
    HostBlockCallback& operator=(const HostBlockCallback&) = delete;

    /** One period: the hand-over (one pop, one push; a replaced processor
        the full returning ring has no room for is abandoned, never freed
        on this thread), the processor, the
        test tone when switched on (it replaces what the processor wrote on
        every output), then the peaks of the inputs and of the outputs. A
        processor that throws leaves through here to the callback guard,
        which silences the stream.  [audio] */
    void process(io::BlockBuffers& buffers, const io::BlockInfo& info) override;

private:
    void play_tone(io::BlockBuffers& buffers, std::uint32_t sample_rate) noexcept;

    BlockProcessor processor_;
    ProcessorConsumer incoming_;
    ProcessorProducer returned_;
    std::shared_ptr<const std::atomic<bool>> test_tone_;
    StreamMeters meters_;
    float phase_ = 0.0f;
    float increment_;
    std::uint32_t tone_rate_;
};

/** The callback source of one open. The first `take` gets the host's ends
    of the two rings; a later take of the same open (a back-end that set up
    its stream twice) gets fresh one-slot rings whose other ends are gone, so
    its callback never receives a processor.  [ui] */
class HostStreamBuilder final : public io::CallbackSource {
public:
    /** Builds the processor for the stream really obtained.  [ui] */
    using Factory = std::function<BlockProcessor(const io::StreamInfo&)>;

    HostStreamBuilder(Factory factory, ProcessorConsumer incoming, ProcessorProducer returned,
                      std::shared_ptr<const std::atomic<bool>> test_tone);

    /** Calls the factory, makes the stream's peak cells (one per input and
        per output of `info`, all 0.0) and returns the callback.  [ui] */
    std::unique_ptr<io::AudioCallback> take(const io::StreamInfo& info) override;

    /** The peak cells of the last take; none before the first.  [ui] */
    const std::optional<StreamMeters>& meters() const noexcept { return meters_; }

private:
    Factory factory_;
    ProcessorConsumer incoming_;
    ProcessorProducer returned_;
    std::shared_ptr<const std::atomic<bool>> test_tone_;
    std::optional<StreamMeters> meters_{};
};

} // namespace orvella::app
