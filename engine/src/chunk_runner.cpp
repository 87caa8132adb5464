#include "orvella/engine/chunk_runner.hpp"

#include "orvella/engine/realtime.hpp"
#include "orvella/engine/recorder_sink.hpp"
#include "orvella/engine/schedule.hpp"
#include "orvella/engine/worker_pool.hpp"

#include "time_record.hpp"

#include <cmath>
#include <cstring>

namespace orvella::engine {

void apply_automation(const AutomationTable& table, std::uint64_t position, std::size_t frames) noexcept {
    for (const AutomationBinding& b : table) {
        if (b.hold && load(b.hold))
            continue;
        if (!b.curve || !b.target || b.curve->empty())
            continue;
        const CurveConversion conversion { b.conversion, b.bias };
        if (b.knots) {
            // The node ramps through the knots from the value the last chunk
            // reached, so it is on the curve at every frame, not only at the
            // chunk's ends.
            store(b.target, write_chunk_curve(*b.knots, *b.curve, b.divisor, conversion, b.max_step, b.decibels,
                                              position, frames));
            continue;
        }
        const double t = static_cast<double>(position) / b.divisor;
        std::uint64_t time = 0;
        if (t >= 18446744073709551615.0)
            time = UINT64_MAX;
        else if (t > 0.0)
            time = static_cast<std::uint64_t>(t);
        if (const auto v = automation_value_at(*b.curve, time))
            store(b.target, conversion.apply(*v));
    }
}

void run_chunk(ChunkContext& c, const ChunkRequest& r) noexcept {
    Schedule& s = *c.schedule;
    // A stopped transport or a count-in does not move along the curve: its
    // chunks hold the value at the playhead, where knots through the
    // stretch ahead would replay that stretch in every block.
    if (c.automation)
        apply_automation(*c.automation, r.position, c.playing && !r.count_in ? r.frames : 0);

    if (c.playing && !r.count_in && c.recorder) {
        const float* channels[k_hardware_channels];
        const std::size_t count = std::min(c.buffers->inputs.size(), k_hardware_channels);
        for (std::size_t k = 0; k < count; ++k)
            channels[k] = c.buffers->inputs[k];
        c.recorder->push(channels, count, r.offset, r.frames, r.position);
    }

    TimeRecord time = build_time_record(*c.tempo_map, r.position, c.playing, r.count_in,
                                        r.count_in_elapsed, c.sample_rate);
    time.metering = c.metering;
    time.waits_for_media = c.waits_for_media;
    time.late_media_frames = c.late_media_frames;

    // Channels the device does not have read silence. Their buffers are
    // cleared whole once and then left alone: no node writes an input, so
    // they stay silent, and a render without inputs does not clear 64
    // buffers per chunk.
    ScheduledNode& in = s.entries[s.input_index];
    const std::size_t device_inputs = c.buffers->inputs.size();
    for (std::size_t k = 0; k < in.output_buffers.size(); ++k) {
        float* dest = in.output_buffers[k];
        if (k < device_inputs)
            std::memcpy(dest, c.buffers->inputs[k] + r.offset, r.frames * sizeof(float));
        else if (k < s.input_silent_from)
            std::memset(dest, 0, s.max_frames * sizeof(float));
    }
    s.input_silent_from = device_inputs;

    const std::uint64_t t0 = monotonic_ns();
    std::uint64_t elapsed = 0;
    WorkerPool* pool = c.pool;
    if (pool && pool->use_workers && pool->worker_count() > 0 && s.runnable > 3) {
        elapsed = pool->run_pooled(s, r.frames, time, c.beside);
    } else if (pool) {
        if (c.beside)
            c.beside->run_once();
        elapsed = pool->run_alone(s, r.frames, time);
    } else {
        if (c.beside)
            c.beside->run_once();
        run_in_order(s, r.frames, time);
        const std::uint64_t t1 = monotonic_ns();
        elapsed = t1 > t0 ? t1 - t0 : 0;
    }

    if (pool && pool->auto_switch && c.sample_rate != 0)
        pool->use_workers = pool->load_switch.next(pool->use_workers, elapsed, r.frames, c.sample_rate);

    // Only the ports the device has are summed: the others would be
    // cleared or summed for nobody.
    ScheduledNode& out = s.entries[s.output_index];
    const std::size_t channels = std::min(c.buffers->outputs.size(), out.ports.size());
    for (std::size_t k = 0; k < channels; ++k) {
        fill_port(out.ports[k], r.frames);
        std::memcpy(c.buffers->outputs[k] + r.offset, out.ports[k].buffer,
                    r.frames * sizeof(float));
    }
}

} // namespace orvella::engine
