#pragma once
/** Running the schedule for one chunk: automation values, recorder push,
    the time record, device input, the nodes (alone or with the worker pool),
    the load switch of the pool, and device output.  [audio] */

#include "orvella/engine/audio_buffers.hpp"
#include "orvella/engine/automation.hpp"
#include "orvella/engine/cell.hpp"
#include "orvella/engine/chunk_curve.hpp"
#include "orvella/engine/tempo.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvella::engine {

class RecorderSink;
class Schedule;
class WorkerPool;
struct BesideWork;

struct AutomationBinding {
    std::int32_t conversion = 0;  // 0 as is, 1 value + bias, 2 dB to linear
    float bias = 0.0f;
    std::shared_ptr<const std::vector<AutomationPoint>> curve;
    F32Cell target;
    BoolCell hold;
    double divisor = 1.0;
    /** Present when the target's node ramps (gains, pans, sends, a
        built-in's continuous parameter): the node follows the curve inside
        each chunk through these knots, and the cell holds the value at the
        chunk's end. Absent for a value that holds for the whole chunk from
        its start (a mute step, a hosted plug-in's parameter, a switch),
        which is read at the chunk's start. */
    ChunkCurveCell knots;
    /** The largest move, in the curve's units, between two knots of a
        straight stretch. */
    float max_step = 1.0f;
    /** The curve is in dB and its node ramps the gain a value stands for
        (a fader, a send, a built-in's gain). */
    bool decibels = false;
};

using AutomationTable = std::vector<AutomationBinding>;

struct ChunkRequest {
    bool count_in = false;
    std::uint64_t count_in_elapsed = 0;
    std::size_t offset = 0;
    std::size_t frames = 0;
    std::uint64_t position = 0;
};

/** What `run_chunk` reads of the processor. */
struct ChunkContext {
    bool playing = false;
    bool metering = true;
    bool waits_for_media = false;
    std::atomic<std::uint64_t>* late_media_frames = nullptr;
    const AutomationTable* automation = nullptr;
    RecorderSink* recorder = nullptr;
    const BlockBuffers* buffers = nullptr;
    const TempoMap* tempo_map = nullptr;
    std::uint32_t sample_rate = 48000;
    WorkerPool* pool = nullptr;
    Schedule* schedule = nullptr;
    /** Run by the chunk once its workers are woken, or before its nodes
        when none is, unless it already ran.  */
    BesideWork* beside = nullptr;
};

/** Runs one chunk. The chunk lies inside the device buffers.  [audio] */
void run_chunk(ChunkContext& context, const ChunkRequest& request) noexcept;

/** Writes the automated values of the chunk of `frames` frames starting at
    `position`: a ramping target's knots and, into its cell, its value at
    `position + frames`; any other's value at `position`.  [audio] */
void apply_automation(const AutomationTable& table, std::uint64_t position, std::size_t frames) noexcept;

} // namespace orvella::engine
