/*
 * Runs the audio side of the engine. Each block first applies queued commands, then is cut into
 * chunks that end at the schedule's frame limit, the end of a count-in or the loop end. Replaced
 * objects are pushed onto the return ring for the control side to free. In streaming use a new
 * schedule waits until the output has faded to zero, is installed at the start of a block, and is
 * heard again after a hold that lets its delay lines fill.
 */
#include "orvella/engine/engine_processor.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/engine/realtime.hpp"

#include "log.hpp"
#include "time_record.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace orvella::engine {
std::unique_ptr<EngineProcessor> EngineProcessor::create(Engine& engine, std::uint32_t sample_rate,
                                                         std::uint64_t max_block) {
    // Read before reclaim_retired, which drops `commands` once the old processor is gone; the last
    // played position would then be missed.
    if (engine.commands)
        engine.position = engine.transport->position.load();
    engine.reclaim_retired();
    // After reclaiming, a map that is not empty means an earlier processor has not yet handed back
    // its final schedule.
    if (!engine.in_flight.empty()) {
        log::warn(detail::k_log_processor, "previous engine processor still running; its nodes are reset");
        engine.in_flight.clear();
        // Its nodes come home with its final schedule: keep that way open.
        if (engine.returns)
            engine.previous_returns.push_back(std::move(engine.returns));
    }
    // Position and loop count stream frames, so they are converted while stream_rate still holds
    // the old rate. Going from 44100 to 48000, position 88200 becomes 96000.
    if (sample_rate != engine.stream_rate && engine.stream_rate != 0) {
        engine.position = convert_frames(engine.position, sample_rate, engine.stream_rate);
        if (engine.loop_range)
            engine.loop_range = LoopRange { convert_frames(engine.loop_range->first, sample_rate, engine.stream_rate),
                                            convert_frames(engine.loop_range->second, sample_rate, engine.stream_rate) };
    }
    engine.stream_rate = sample_rate;
    engine.max_block = std::max<std::uint64_t>(max_block, 1);

    engine.prepare_nodes(sample_rate, static_cast<std::size_t>(engine.max_block));
    // The empty map makes no entry wait for a take-over, since a new processor has no old schedule
    // to take nodes from.
    auto schedule = Schedule::compile(engine.graph, {}, static_cast<std::size_t>(engine.max_block));
    engine.in_flight = Engine::in_flight_of(*schedule);
    engine.transport->output_latency.store(schedule->output_latency);
    engine.transport->position.store(engine.position);
    engine.transport->playing.store(engine.playing);

    auto [command_producer, command_consumer] = make_ring<EngineCommand>(k_command_ring_slots);
    auto [return_producer, return_consumer] = make_ring<RetiredObject>(k_return_ring_slots);
    engine.commands = std::move(command_producer);
    engine.returns = std::move(return_consumer);

    std::unique_ptr<EngineProcessor> p(new EngineProcessor());
    p->pool = std::make_unique<WorkerPool>(engine.workers);
    p->loop_range = engine.loop_range;
    p->position = engine.position;
    p->playing = engine.playing;
    // A full fade lasts 5 ms: at 48000 Hz the step is 1/240. The lower bound of one frame keeps
    // the step from exceeding 1.
    p->ramp_step = 1.0f / std::max(static_cast<float>(sample_rate) * 0.005f, 1.0f);
    p->commands = std::move(command_consumer);
    p->returns = std::move(return_producer);
    p->tempo_map = engine.tempo_map;
    // An empty table stays null, which lets run_chunk skip automation altogether.
    if (!engine.automation.empty())
        p->automation = std::make_unique<AutomationTable>(engine.automation);
    p->transport = engine.transport;
    p->schedule = std::move(schedule);
    p->sample_rate = sample_rate;
    p->waits_for_media = engine.offline;
    return p;
}

EngineProcessor::~EngineProcessor() {
    // Zero gain makes apply_commands install a parked schedule and any queued ones at once, so the
    // schedule handed back below is the newest.
    gain = 0.0f;
    apply_commands();
    if (schedule) {
        RetiredObject final_schedule;
        final_schedule.kind = RetiredObject::Kind::FinalSchedule;
        final_schedule.schedule = std::move(schedule);
        push_retired(std::move(final_schedule));
    }
    pool.reset();
    commands = CommandConsumer();
    // The producer goes last, after the final schedule is in the ring. The engine reads the
    // dropped flag before draining, so seeing it set guarantees that the schedule is found.
    returns = ReturnProducer();
}

std::uint32_t EngineProcessor::output_latency() const noexcept {
    return schedule ? schedule->output_latency : 0;
}

// With no ring, or a full one, the object is destroyed on the calling thread instead. The permit
// is declared before `dropped`, so it is still in force when `dropped` is destroyed.
void EngineProcessor::push_retired(RetiredObject object) noexcept {
    if (returns && returns.push(std::move(object)))
        return;
    AllocPermit permit;
    RetiredObject dropped = std::move(object);
    (void)dropped;
}

void EngineProcessor::apply(EngineCommand& c) noexcept {
    using K = EngineCommand::Kind;
    switch (c.kind) {
    case K::NewSchedule: break;  // handled by apply_commands
    case K::Play: playing = true; break;
    case K::PlayWithCountIn:
        playing = true;
        // A count-in of zero frames is plain play; it also cancels one already running.
        if (c.value != 0)
            count_in = CountIn { c.value, c.value };
        else
            count_in.reset();
        break;
    case K::Stop:
        playing = false;
        count_in.reset();
        break;
    case K::Seek: position = c.value; break;
    case K::SetLoop: loop_range = c.loop; break;
    case K::ResetNodes:
        if (!schedule)
            break;
        for (ScheduledNode& e : schedule->entries) {
            // Delay lines belong to the schedule, not the nodes, so they are cleared separately;
            // otherwise audio from before the reset would still come out.
            for (InputPort& port : e.ports)
                for (Source& src : port.sources)
                    std::fill(src.delay.begin(), src.delay.end(), 0.0f);
            if (e.node)
                e.node->reset();
        }
        break;
    case K::SetTempoMap: {
        RetiredObject old;
        old.kind = RetiredObject::Kind::OldTempoMap;
        old.tempo_map = std::move(tempo_map);
        tempo_map = std::move(c.tempo_map);
        push_retired(std::move(old));
        break;
    }
    case K::SetRecorder: {
        std::unique_ptr<RecorderSink> previous = std::move(recorder);
        recorder = std::move(c.recorder);
        // A null predecessor is not sent back, which saves a slot in the ring.
        if (previous) {
            RetiredObject old;
            old.kind = RetiredObject::Kind::OldRecorder;
            old.recorder = std::move(previous);
            push_retired(std::move(old));
        }
        break;
    }
    case K::SetAutomation: {
        std::unique_ptr<AutomationTable> previous = std::move(automation);
        automation = std::move(c.automation);
        if (previous) {
            RetiredObject old;
            old.kind = RetiredObject::Kind::OldAutomation;
            old.automation = std::move(previous);
            push_retired(std::move(old));
        }
        break;
    }
    }
}

// Commands keep their queue order. While a schedule is parked in `pending` none behind it is
// applied, because they may rely on the new schedule. Parking happens only when streaming at a
// gain above zero; otherwise the swap is immediate.
void EngineProcessor::apply_commands() noexcept {
    if (pending) {
        if (gain > 0.0f)
            return;
        install(std::move(pending));
    }
    if (!commands)
        return;
    while (auto command = commands.pop()) {
        if (command->kind == EngineCommand::Kind::NewSchedule) {
            if (realtime && gain > 0.0f && schedule) {
                // Everything queued behind it waits for the swap.
                pending = std::move(command->schedule);
                return;
            }
            install(std::move(command->schedule));
            continue;
        }
        apply(*command);
    }
}

// Carries nodes and delay history from the running schedule into the next one. `h` collects the
// longest stretch for which some path lacks real samples, starting from the latency of new nodes.
void EngineProcessor::install(std::unique_ptr<Schedule> next) noexcept {
    std::unique_ptr<Schedule> old = std::move(schedule);
    if (!old) {
        schedule = std::move(next);
        return;
    }
    std::uint64_t h = next->new_node_latency;
    for (std::size_t i = 0; i < next->entries.size(); ++i) {
        ScheduledNode& e = next->entries[i];
        const bool take_over = e.take_over;
        e.take_over = false;
        std::size_t j = 0;
        bool paired = false;
        if (take_over) {
            j = e.take_over_index;
            // The output entry is paired even without a take-over mark, so its delay lines keep
            // their history across the swap.
            paired = true;
        } else if (i == next->output_index) {
            j = old->output_index;
            paired = true;
        }
        paired = paired && j < old->entries.size();
        if (!paired) {
            // An entry with no counterpart starts with empty delay lines, so the hold must cover
            // their full length.
            for (const InputPort& port : e.ports)
                for (const Source& src : port.sources)
                    if (src.has_delay())
                        h = std::max<std::uint64_t>(h, src.delay_length);
            continue;
        }
        ScheduledNode& o = old->entries[j];
        if (o.node)
            e.node = std::move(o.node);
        for (std::size_t p = 0; p < e.ports.size(); ++p) {
            for (Source& d : e.ports[p].sources) {
                if (!d.has_delay())
                    continue;
                const std::size_t F = d.delay_length;
                std::size_t unfilled = F;
                if (p < o.ports.size()) {
                    for (const Source& s : o.ports[p].sources) {
                        // A connection is the same one when source node and channel both match
                        // within the same port.
                        if (s.from != d.from || s.from_channel != d.from_channel)
                            continue;
                        if (s.has_delay()) {
                            // The newest min(E, F) old samples, in time order,
                            // ending at the new line's last index.
                            const std::size_t E = s.delay_length, P = s.delay_pos;
                            // The old line is a ring whose oldest sample is at P. With E=4, F=2,
                            // P=1 the new line gets old indices 3 and 0, the newest two. With E=2,
                            // F=4 it gets two zeros and then both old samples, leaving 2 unfilled.
                            // Testing E >= F - l first also keeps the unsigned index from wrapping
                            // below zero.
                            for (std::size_t l = 0; l < F; ++l)
                                d.delay[l] = (E >= F - l) ? s.delay[(P + E + l - F) % E] : 0.0f;
                            d.delay_pos = 0;
                            unfilled = F - std::min(E, F);
                        }
                        break;
                    }
                }
                h = std::max<std::uint64_t>(h, unfilled);
            }
        }
    }
    // Only process_stream applies the hold, so it is left alone when blocks are rendered through
    // process directly.
    if (realtime)
        hold = h;
    // Nodes that were not taken over are still inside the old schedule and are freed with it on
    // the control side, so it is sent only after all moves are done.
    RetiredObject retired;
    retired.kind = RetiredObject::Kind::OldSchedule;
    retired.schedule = std::move(old);
    push_retired(std::move(retired));
    schedule = std::move(next);
}

void EngineProcessor::run_chunk_at(const BlockBuffers& buffers, bool count_in_chunk,
                                   std::uint64_t elapsed, std::size_t offset, std::size_t frames,
                                   BesideWork& beside) noexcept {
    ChunkContext context;
    context.playing = playing;
    context.automation = automation.get();
    context.recorder = recorder.get();
    context.buffers = &buffers;
    context.tempo_map = tempo_map.get();
    context.sample_rate = sample_rate;
    context.pool = pool.get();
    context.schedule = schedule.get();
    context.metering = metering;
    context.waits_for_media = waits_for_media;
    context.late_media_frames = &late_media_frames;
    context.beside = &beside;
    // The request copies the current position, so callers must advance it after this call, not
    // before.
    ChunkRequest request { count_in_chunk, elapsed, offset, frames, position };
    run_chunk(context, request);
}

void EngineProcessor::process(const BlockBuffers& buffers, BesideWork beside) noexcept {
    DenormalGuard denormals;
    apply_commands();
    for (float* out : buffers.outputs)
        std::memset(out, 0, buffers.frames * sizeof(float));
    if (!schedule) {
        beside.run_once();
        return;
    }
    // Node buffers are sized for max_frames, so a longer block is split. The minimum of 1 keeps
    // the loop moving.
    const std::size_t limit = std::max<std::size_t>(schedule->max_frames, 1);
    const std::size_t frames = buffers.frames;
    std::size_t offset = 0;
    while (offset < frames) {
        const std::size_t n = std::min(frames - offset, limit);
        if (!playing) {
            run_chunk_at(buffers, false, 0, offset, n, beside);
            offset += n;
        } else if (count_in) {
            // The chunk stops where the count-in ends, and position does not move during it. With
            // 100 frames remaining in a block of 256, 100 are counted in and the next pass plays
            // the other 156.
            const std::size_t m = static_cast<std::size_t>(std::min<std::uint64_t>(n, count_in->remaining));
            run_chunk_at(buffers, true, count_in->length - count_in->remaining, offset, m, beside);
            count_in->remaining -= m;
            if (count_in->remaining == 0)
                count_in.reset();
            offset += m;
        } else {
            // A playhead already at or past the loop end plays on without wrapping, and an empty
            // or reversed range is ignored.
            const bool looping = loop_range && loop_range->first < loop_range->second
                && position < loop_range->second;
            std::size_t k = n;
            // Ending the chunk at the loop end makes the jump exact to the frame: with a loop of 0
            // to 1000 and position 990, a block of 64 plays 10 frames, then 54 from position 0.
            if (looping)
                k = static_cast<std::size_t>(std::min<std::uint64_t>(n, loop_range->second - position));
            run_chunk_at(buffers, false, 0, offset, k, beside);
            position += k;
            if (looping && position >= loop_range->second)
                position = loop_range->first;
            offset += k;
        }
    }
    // A block of no frames runs no chunk.
    beside.run_once();
    // Published once per block, so readers see the position after the whole block, with any loop
    // jump applied.
    transport->position.store(position);
    transport->playing.store(playing);
}

// Runs the processing nodes on silence so they can do first-time work. The transport is presented
// as stopped, and neither position nor the shared transport changes.
void EngineProcessor::warm_up(const BlockBuffers& buffers) noexcept {
    DenormalGuard denormals;
    apply_commands();
    for (float* out : buffers.outputs)
        std::memset(out, 0, buffers.frames * sizeof(float));
    if (!schedule || buffers.outputs.empty() || !tempo_map)
        return;
    // Every input of a warming node reads the block's first output, silent.
    std::array<const float*, 8> silent {};
    // The first output was cleared above, and chunks always read from its start, so it serves as
    // silence for up to eight inputs.
    silent.fill(buffers.outputs[0]);
    TimeRecord time = build_time_record(*tempo_map, position, false, false, 0, sample_rate);
    time.metering = metering;
    time.waits_for_media = waits_for_media;
    const std::size_t limit = std::max<std::size_t>(schedule->max_frames, 1);
    for (std::size_t offset = 0; offset < buffers.frames; offset += limit) {
        const std::size_t n = std::min(buffers.frames - offset, limit);
        for (ScheduledNode& entry : schedule->entries) {
            if (!entry.node || entry.kind != NodeKind::Processing)
                continue;
            ProcessContext context = context_of(entry, n, time);
            context.inputs = silent.data();
            context.input_count = std::min(entry.input_buffers.size(), silent.size());
            entry.node->warm_up(context);
        }
    }
}

void EngineProcessor::process_stream(const BlockBuffers& buffers) noexcept {
    // Set before process, so that a schedule arriving in this very block is parked and faded out,
    // not swapped at full gain.
    realtime = true;
    process(buffers);
    const float target = pending ? 0.0f : 1.0f;
    // At the target gain with no hold the samples need no scaling, which is the usual steady
    // state.
    if (gain == target && hold == 0)
        return;
    const float step = gain < target ? ramp_step : -ramp_step;
    const std::size_t frames = buffers.frames;
    for (float* out : buffers.outputs) {
        // Each channel starts from the same gain and hold, so all of them follow the same curve;
        // the members are updated once, after the loop.
        float g = gain;
        std::uint64_t h = hold;
        for (std::size_t i = 0; i < frames; ++i) {
            if (h > 0) {
                --h;
                out[i] *= g;
            } else {
                g = std::clamp(g + step, 0.0f, 1.0f);
                out[i] *= g;
            }
        }
    }
    const std::uint64_t old_hold = hold;
    hold = old_hold > frames ? old_hold - frames : 0;
    const std::uint64_t ramped = frames > old_hold ? frames - old_hold : 0;
    // Repeats the loop's result in closed form. From gain 0 with a hold of 100, a block of 256 and
    // a step of 1/240, 156 frames ramp and the gain ends at 0.65.
    gain = std::clamp(gain + step * static_cast<float>(ramped), 0.0f, 1.0f);
}

} // namespace orvella::engine
