/*
 * Compiles the graph into a schedule, feeds it through run_chunk piece by piece at a constant 120
 * BPM in 4/4, and gathers the output. The schedule holds the node objects during the run, so they
 * are moved back into the graph at the end.
 */
#include "support/offline_runner.hpp"

#include "orvella/core/realtime_alloc.hpp"

namespace orvella::engine::testing {

OfflineResult run_offline(Graph& graph, std::size_t workers, std::size_t total, std::size_t chunk,
                          std::size_t out_channels, const std::function<void(std::uint64_t)>& before_chunk) {
    auto schedule = Schedule::compile(graph, {}, chunk);
    WorkerPool pool(workers);
    TempoMap tempo = TempoMap::constant(4, 4, 120.0);
    AudioBuffers buffers(2, out_channels, chunk);
    OfflineResult result;
    result.channels.assign(out_channels, {});
    const std::uint64_t before = rt::allocation_violations();
    for (std::size_t done = 0; done < total; done += chunk) {
        // The last chunk may be short: 1000 frames in chunks of 256 start at 0, 256, 512 and 768,
        // the last with 232 frames. A chunk of 0 would never advance.
        const std::size_t n = std::min(chunk, total - done);
        if (before_chunk)
            before_chunk(done);
        ChunkContext context;
        context.playing = true;
        BlockBuffers view = buffers.block(n);
        context.buffers = &view;
        context.tempo_map = &tempo;
        context.pool = &pool;
        context.schedule = schedule.get();
        ChunkRequest request;
        request.frames = n;
        request.position = done;
        {
            // The scope covers run_chunk alone, because appending to the result below may
            // allocate.
            rt::NoAllocScope no_alloc;
            run_chunk(context, request);
        }
        for (std::size_t c = 0; c < out_channels; ++c)
            result.channels[c].insert(result.channels[c].end(), buffers.output[c].begin(),
                                      buffers.output[c].begin() + static_cast<std::ptrdiff_t>(n));
    }
    // The counter is cumulative, so only its growth since the start belongs to this run.
    result.violations = rt::allocation_violations() - before;
    // Hand the node objects back so the caller can inspect them.
    for (ScheduledNode& e : schedule->entries)
        if (e.node)
            graph.find(e.id)->node = std::move(e.node);
    return result;
}

} // namespace orvella::engine::testing
