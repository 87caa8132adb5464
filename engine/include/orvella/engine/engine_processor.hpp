#pragma once
/** EngineProcessor: the audio-thread half of the engine.

    Built on the interface thread from the `Engine` (one per running stream
    and one per offline render), then moved whole to the thread that runs the
    blocks. Each block it applies the queued commands, installs new
    schedules (carrying node objects and delay-line history over), runs the
    schedule in chunks cut at the loop end, the count-in end and the
    schedule's maximum chunk length, and moves the transport. The stream
    callback adds the 5 ms output fade around schedule swaps; offline renders
    call `process` directly and never fade.

    Dropping it (off the audio thread) installs anything still queued, hands
    the final schedule back to the Engine, and stops the workers.
    [ui] construction and drop, [audio] process */

#include "orvella/engine/audio_buffers.hpp"
#include "orvella/engine/engine_command.hpp"
#include "orvella/engine/transport_cell.hpp"
#include "orvella/engine/worker_pool.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace orvella::engine {

class Engine;

struct CountIn {
    std::uint64_t remaining = 0;
    std::uint64_t length = 0;
};

class EngineProcessor {
public:
    /** Builds the processor for a stream of `sample_rate` and blocks of at
        most `max_block` frames: compiles the graph, creates a fresh ring
        pair and starts the workers.  [ui] */
    static std::unique_ptr<EngineProcessor> create(Engine& engine, std::uint32_t sample_rate,
                                                   std::uint64_t max_block);
    ~EngineProcessor();
    EngineProcessor(const EngineProcessor&) = delete;
    EngineProcessor& operator=(const EngineProcessor&) = delete;

    /** One block: commands, chunks, transport. No allocation, lock or
        wait of its own. `beside` runs once on this thread within the block,
        beside its first chunk's nodes (`BesideWork`).  [audio] */
    void process(const BlockBuffers& buffers, BesideWork beside = {}) noexcept;

    /** The stream callback's block: marks the processor real-time, runs
        `process`, then applies the output fade.  [audio] */
    void process_stream(const BlockBuffers& buffers) noexcept;

    /** One block of a render's warm-up: the queued commands, then
        `Node::warm_up` of every node over silence, on this thread, with the
        transport stopped where it stands. The transport, the automation and
        the nodes that do not warm up are left as they are; the block's
        outputs come back silent.  [worker] */
    void warm_up(const BlockBuffers& buffers) noexcept;

    std::optional<LoopRange> loop_range;
    std::optional<CountIn> count_in;
    std::uint64_t position = 0;
    bool playing = false;
    std::unique_ptr<WorkerPool> pool;
    std::unique_ptr<Schedule> pending;
    std::uint64_t hold = 0;
    float gain = 1.0f;
    float ramp_step = 1.0f / 240.0f;
    bool realtime = false;
    /** Offline renders clear it: their meters have no reader.  */
    bool metering = true;
    /** Set for offline renders: players wait for media pages instead of
        playing silence for those not yet resident. */
    bool waits_for_media = false;
    /** Frames live players played as silence for want of resident media. */
    std::atomic<std::uint64_t> late_media_frames{ 0 };
    CommandConsumer commands;
    ReturnProducer returns;
    SharedTempoMap tempo_map;
    SharedTransport transport;
    std::unique_ptr<Schedule> schedule;
    std::unique_ptr<RecorderSink> recorder;
    std::unique_ptr<AutomationTable> automation;
    std::uint32_t sample_rate = 48000;

    /** Samples by which the running schedule's output lags the timeline:
        the latency its plug-ins and processors report, compensated up to
        the hardware output; 0 before the first schedule.  [audio] */
    std::uint32_t output_latency() const noexcept;

    /** Applies queued commands (the first step of a block).  [audio] */
    void apply_commands() noexcept;
    /** Installs `next` in place of the running schedule.  [audio] */
    void install(std::unique_ptr<Schedule> next) noexcept;
    /** Hands an object back to the interface thread, or frees it under the
        allocation permit when the return ring is full.  [audio] */
    void push_retired(RetiredObject object) noexcept;

private:
    EngineProcessor() = default;
    void apply(EngineCommand& command) noexcept;
    void run_chunk_at(const BlockBuffers& buffers, bool count_in_chunk, std::uint64_t elapsed,
                      std::size_t offset, std::size_t frames, BesideWork& beside) noexcept;
};

} // namespace orvella::engine
