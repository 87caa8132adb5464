// Engine core costs: a 1000-node pass-through graph on one thread against a
// plain copy of the same buffers; worker scaling on 64 tracks of fixed work;
// how long a pooled chunk takes when the workers were parked against when
// they were still spinning.
#include "orvella/engine/chunk_runner.hpp"
#include "orvella/engine/schedule.hpp"
#include "orvella/engine/worker_pool.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using namespace orvella::engine;

namespace {

constexpr std::size_t k_frames = 128;

class Pass : public Node {
public:
    void process(const ProcessContext& c) noexcept override {
        for (std::size_t k = 0; k < c.output_count; ++k)
            std::memcpy(c.outputs[k], c.inputs[k], c.frames * sizeof(float));
    }
};

// A fixed amount of arithmetic per block, independent of the clock.
class Work : public Node {
public:
    explicit Work(int rounds) : rounds_(rounds) {}
    void process(const ProcessContext& c) noexcept override {
        for (std::size_t k = 0; k < c.output_count; ++k) {
            float z = state_;
            for (std::size_t i = 0; i < c.frames; ++i) {
                float x = k < c.input_count ? c.inputs[k][i] : 0.001f * static_cast<float>(i);
                for (int r = 0; r < rounds_; ++r)
                    z = 0.999f * z + 0.001f * std::sin(x + z);
                c.outputs[k][i] = z;
            }
            state_ = z;
        }
    }

private:
    int rounds_;
    float state_ = 0.0f;
};

struct Runner {
    Runner(Graph& g, std::size_t workers) : pool(workers), buffers(2, 2, k_frames) {
        schedule = Schedule::compile(g, {}, k_frames);
        view = buffers.block(k_frames);
        context.playing = true;
        context.buffers = &view;
        context.tempo_map = &tempo;
        context.pool = &pool;
        context.schedule = schedule.get();
    }
    void chunk() {
        run_chunk(context, ChunkRequest { false, 0, 0, k_frames, position });
        position += k_frames;
    }
    WorkerPool pool;
    TempoMap tempo = TempoMap::constant(4, 4, 120.0);
    AudioBuffers buffers;
    BlockBuffers view;
    ChunkContext context;
    std::unique_ptr<Schedule> schedule;
    std::uint64_t position = 0;
};

void BM_PassThroughGraph1000(benchmark::State& state) {
    Graph g;
    NodeId prev = g.input();
    for (int i = 0; i < 1000; ++i) {
        NodeId n = g.add_node("pass", NodeKind::Processing, 2, 2, std::make_unique<Pass>());
        for (std::size_t c = 0; c < 2; ++c)
            (void)g.connect(prev, c, n, c);
        prev = n;
    }
    for (std::size_t c = 0; c < 2; ++c)
        (void)g.connect(prev, c, g.output(), c);
    Runner r(g, 0);
    for (auto _ : state)
        r.chunk();
    state.counters["ns_per_node"] = benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PassThroughGraph1000);

// The floor: the same 1000 × 2 × 2 buffer copies as a plain loop.
void BM_PlainCopies1000(benchmark::State& state) {
    std::vector<std::vector<float>> buffers(4002, std::vector<float>(k_frames, 0.5f));
    for (auto _ : state) {
        for (std::size_t n = 0; n < 1000; ++n)
            for (std::size_t c = 0; c < 2; ++c) {
                // port fill (copy from the feeding output) and the node's copy
                std::memcpy(buffers[4 * n + 2 + c].data(), buffers[4 * n + c].data(), k_frames * sizeof(float));
                std::memcpy(buffers[4 * n + 4 + c].data(), buffers[4 * n + 2 + c].data(), k_frames * sizeof(float));
            }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainCopies1000);

// 64 tracks of fixed work into one bus; reported per chunk. Speed-up and
// efficiency: compare the 0-worker time with the n-worker time.
void BM_WorkerScaling64Tracks(benchmark::State& state) {
    const auto workers = static_cast<std::size_t>(state.range(0));
    Graph g;
    NodeId bus = g.add_node("bus", NodeKind::Processing, 2, 2, std::make_unique<Pass>());
    for (int t = 0; t < 64; ++t) {
        NodeId track = g.add_node("track", NodeKind::Processing, 0, 2, std::make_unique<Work>(8));
        for (std::size_t c = 0; c < 2; ++c)
            (void)g.connect(track, c, bus, c);
    }
    for (std::size_t c = 0; c < 2; ++c)
        (void)g.connect(bus, c, g.output(), c);
    Runner r(g, workers);
    r.pool.use_workers = workers > 0;
    for (auto _ : state)
        r.chunk();
    state.counters["workers"] = static_cast<double>(workers);
}
BENCHMARK(BM_WorkerScaling64Tracks)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseRealTime();

// A pooled chunk of 8 short entries, right after the previous chunk
// (workers spinning) or after a pause long enough for them to park. The
// difference is the wake-up cost.
void BM_PooledChunkWake(benchmark::State& state) {
    const bool parked = state.range(0) != 0;
    Graph g;
    for (int t = 0; t < 8; ++t) {
        NodeId n = g.add_node("w", NodeKind::Processing, 0, 2, std::make_unique<Work>(1));
        for (std::size_t c = 0; c < 2; ++c)
            (void)g.connect(n, c, g.output(), c);
    }
    Runner r(g, 7);
    for (auto _ : state) {
        if (parked) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            state.ResumeTiming();
        }
        r.chunk();
    }
}
BENCHMARK(BM_PooledChunkWake)->Arg(0)->Arg(1)->UseRealTime();

} // namespace
