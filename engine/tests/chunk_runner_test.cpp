/*
 * Checks how run_chunk renders part of a device block through a compiled schedule, and how latency
 * compensation, channel mapping, recording, automation and the choice between one thread and a
 * pool behave around it. The tests that call it directly compile a graph with a frame count no
 * smaller than the chunks they run, then fill a ChunkContext and pass a ChunkRequest with the
 * count-in flag, offset, length and playhead position. The context holds plain pointers, so
 * buffers, tempo map and schedule have to outlive the call. Automation and the pool switch are
 * also driven on their own against worked-out values.
 */
#include "orvella/engine/chunk_runner.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/engine/recorder_sink.hpp"
#include "orvella/engine/schedule.hpp"
#include "orvella/engine/worker_pool.hpp"
#include "support/offline_runner.hpp"
#include "support/test_nodes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace orvella::engine {
namespace {

using namespace testing;

// Impulse → (delay of 37 with latency 37) and → direct, both into a summing
// node: compensation must line the two copies up on one frame.
void build_latency_graph(Graph& g, std::uint64_t impulse_at) {
    NodeId src = g.add_node("impulse", NodeKind::Processing, 0, 2, std::make_unique<ImpulseNode>(impulse_at));
    NodeId slow = g.add_node("slow", NodeKind::Processing, 2, 2, std::make_unique<DelayNode>(37));
    // The declared latency has to equal the node's real delay. The direct edge is then held back
    // by 37 frames, so both copies of an impulse at frame 100 reach the sum at frame 137;
    // undeclared, they would arrive apart, at 100 and 137.
    g.find(slow)->latency = 37;
    NodeId sum = g.add_node("sum", NodeKind::Processing, 2, 2, std::make_unique<PassNode>());
    for (std::size_t c = 0; c < 2; ++c) {
        ASSERT_TRUE(g.connect(src, c, slow, c).ok());
        ASSERT_TRUE(g.connect(slow, c, sum, c).ok());
        ASSERT_TRUE(g.connect(src, c, sum, c).ok());
        ASSERT_TRUE(g.connect(sum, c, g.output(), c).ok());
    }
}

TEST(ChunkRunner, ImpulseIsCompensatedExactly) {
    // The result must not depend on how the 400 frames are cut. With chunks of 1 or 16 the
    // 37-frame delay spans several chunks, with 64 the peak lies 9 frames into the third chunk,
    // and with 100 the impulse falls on the first frame of the second.
    for (std::size_t chunk : { 1u, 16u, 64u, 100u }) {
        SCOPED_TRACE(chunk);
        Graph g;
        build_latency_graph(g, 100);
        OfflineResult r = run_offline(g, 0, 400, chunk);
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < 400; ++i)
                ASSERT_EQ(r.channels[c][i], i == 137 ? 2.0f : 0.0f) << "channel " << c << " frame " << i;
        EXPECT_EQ(r.violations, 0u);
    }
}

TEST(ChunkRunner, DeviceChannelsMeetTheHardwareNodes) {
    Graph g;
    // The pass node takes three channels while the first device has two inputs and four outputs,
    // so one input is missing on the device side and output port 3 has no wire on the graph side.
    NodeId pass = g.add_node("pass", NodeKind::Processing, 3, 3, std::make_unique<PassNode>());
    for (std::size_t c = 0; c < 3; ++c) {
        ASSERT_TRUE(g.connect(g.input(), c, pass, c).ok());
        ASSERT_TRUE(g.connect(pass, c, g.output(), c).ok());
    }
    auto s = Schedule::compile(g, {}, 8);
    TempoMap tempo = TempoMap::constant(4, 4, 120.0);
    AudioBuffers b(2, 4, 16);
    // The ramps make a shifted frame visible and the opposite signs a swapped channel. Output 3
    // starts at 7 so that silence there has to be written, not merely left over.
    for (std::size_t i = 0; i < 16; ++i) {
        b.input[0][i] = static_cast<float>(i);
        b.input[1][i] = -static_cast<float>(i);
        b.output[3][i] = 7.0f;
    }
    ChunkContext ctx;
    BlockBuffers view = b.block(b.max_frames());
    ctx.buffers = &view;
    ctx.tempo_map = &tempo;
    ctx.schedule = s.get();
    // The chunk starts 4 frames into the block and is 8 long, so it covers buffer frames 4 to 11.
    // Output frame 4 must carry input frame 4, not input frame 0.
    run_chunk(ctx, ChunkRequest { false, 0, 4, 8, 0 });
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(b.output[0][4 + i], static_cast<float>(4 + i));
        EXPECT_EQ(b.output[1][4 + i], -static_cast<float>(4 + i));
        EXPECT_EQ(b.output[2][4 + i], 0.0f) << "a missing device input reads silence";
        EXPECT_EQ(b.output[3][4 + i], 0.0f) << "an unwired port copies silence";
    }
    EXPECT_EQ(b.output[0][0], 0.0f);

    // The device changes between blocks: one with three inputs, then one
    // with a single input. The channels it lost read silence again, not
    // what the bigger device left in them.
    AudioBuffers three(3, 4, 16), one(1, 4, 16);
    for (std::size_t i = 0; i < 16; ++i) {
        three.input[0][i] = 1.0f;
        three.input[1][i] = 2.0f;
        three.input[2][i] = 3.0f;
        one.input[0][i] = 5.0f;
    }
    // The same compiled schedule serves the three rounds, so values from a bigger device could
    // survive in it. In the second round channels 1 and 2 must read 0 instead of the 2 and 3 of
    // the round before; the third round checks that the inputs come back. The block lives for one
    // round only, hence the new pointer in ctx.
    for (AudioBuffers* device : { &three, &one, &three }) {
        BlockBuffers block = device->block(8);
        ctx.buffers = &block;
        run_chunk(ctx, ChunkRequest { false, 0, 0, 8, 0 });
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < 8; ++i)
                ASSERT_EQ(device->output[c][i], c < device->input.size() ? device->input[c][i] : 0.0f)
                    << "device inputs " << device->input.size() << ", channel " << c << ", frame " << i;
    }
}

// Keeps the length and position of what run_chunk hands to the recorder and ignores the samples.
struct RecordingSink : RecorderSink {
    void push(const float* const*, std::size_t, std::size_t, std::size_t frames,
              std::uint64_t position) noexcept override {
        calls.push_back({ frames, position });
    }
    std::vector<std::pair<std::size_t, std::uint64_t>> calls;
};

TEST(ChunkRunner, RecorderHearsOnlyPlayedFrames) {
    Graph g;
    auto s = Schedule::compile(g, {}, 64);
    TempoMap tempo = TempoMap::constant(4, 4, 120.0);
    AudioBuffers b(2, 2, 64);
    RecordingSink sink;
    // push is noexcept and runs inside run_chunk, so room is reserved beforehand: push_back then
    // needs no allocation, whose failure would end the program.
    sink.calls.reserve(8);
    ChunkContext ctx;
    BlockBuffers view = b.block(b.max_frames());
    ctx.buffers = &view;
    ctx.tempo_map = &tempo;
    ctx.schedule = s.get();
    ctx.recorder = &sink;
    ctx.playing = true;
    run_chunk(ctx, ChunkRequest { true, 0, 0, 64, 500 });  // count-in
    ctx.playing = false;
    run_chunk(ctx, ChunkRequest { false, 0, 0, 64, 500 });  // stopped
    ctx.playing = true;
    // The only run that is both playing and not counting in. It is 32 frames long instead of 64,
    // so the single entry can be told from one left by the two runs before it, which share its
    // position 500.
    run_chunk(ctx, ChunkRequest { false, 0, 0, 32, 500 });
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0], (std::pair<std::size_t, std::uint64_t> { 32, 500 }));
}

TEST(ChunkRunner, AutomationWritesTargetsUnlessHeld) {
    auto curve = std::make_shared<std::vector<AutomationPoint>>(std::vector<AutomationPoint> {
        { 0, -6.0f, CurveShape::Linear, 0.0f }, { 1000, 0.0f, CurveShape::Linear, 0.0f } });
    struct Case {
        std::int32_t conversion;
        bool hold;
        std::uint64_t position;
        double divisor;
        float expected;
        bool ramps = false;
    };
    // Expected values follow from a line that rises from -6 to 0 over 1000 frames. The bias of 1.5
    // is set for all rows but counts only in conversion 1; conversion 2 turns decibels into a
    // linear factor, 10^(-6/20) = 0.501. Rows without ramps read the curve at the chunk's start,
    // so position 1000 with divisor 2 reads frame 500, which is -3.
    const Case cases[] = {
        { 0, false, 0, 1.0, -6.0f },
        { 1, false, 0, 1.0, -4.5f },  // bias 1.5
        { 2, false, 0, 1.0, 0.50118723f },
        { 0, false, 1000, 2.0, -3.0f },  // curve time = position / divisor
        { 0, true, 0, 1.0, 42.0f },
        { 0, false, 0, 1.0, -5.616f, true },  // a ramping target: read at the chunk's end, frame 64
        { 0, false, 872, 2.0, -3.192f, true },  // (872 + 64) / 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conversion);
        AutomationTable table(1);
        table[0].conversion = c.conversion;
        table[0].bias = 1.5f;
        table[0].curve = curve;
        // 42 lies off the curve, so a held target that was written anyway, or a free one that was
        // skipped, shows up at once.
        table[0].target = make_cell(42.0f);
        table[0].hold = make_cell(c.hold);
        table[0].divisor = c.divisor;
        // The presence of a knot curve is what makes a target ramp. It moves the reading point
        // from the chunk's start to its end: -6 + 6 x 64 / 1000 = -5.616.
        if (c.ramps)
            table[0].knots = make_chunk_curve();
        apply_automation(table, c.position, 64);
        EXPECT_NEAR(load(table[0].target), c.expected, 1e-6);
    }
}

// While the transport stands (or counts in) the playhead does not move
// along the curve: a ramping target holds the value there, with no knots,
// instead of replaying the stretch ahead of it in every block.
TEST(ChunkRunner, AStandingTransportHoldsARampingTargetAtThePlayhead) {
    Graph g;
    auto s = Schedule::compile(g, {}, 64);
    TempoMap tempo = TempoMap::constant(4, 4, 120.0);
    AudioBuffers b(0, 2, 64);
    BlockBuffers view = b.block(b.max_frames());
    AutomationTable table(1);
    table[0].curve = std::make_shared<std::vector<AutomationPoint>>(std::vector<AutomationPoint> {
        { 0, 0.0f, CurveShape::Linear, 0.0f }, { 1000, -20.0f, CurveShape::Linear, 0.0f } });
    table[0].target = make_cell(42.0f);
    table[0].hold = make_cell(false);
    table[0].knots = make_chunk_curve();
    ChunkContext ctx;
    ctx.buffers = &view;
    ctx.tempo_map = &tempo;
    ctx.schedule = s.get();
    ctx.automation = &table;
    struct Case {
        const char* name;
        bool playing, count_in;
        float value;
        bool knots;
    };
    // Frame 500 is halfway from 0 to -20, hence -10 in both standing rows, while playing gives -20
    // x 564 / 1000 = -11.28. The count-in row has playing set as well, so the flag in the request
    // alone must hold the curve still.
    const Case cases[] = {
        { "stopped", false, false, -10.0f, false },
        { "counting in", true, true, -10.0f, false },
        { "playing", true, false, -11.28f, true },  // the chunk's end, frame 564
    };
    // The cases share one table and the standing ones come first, so their knot check looks at a
    // curve that no playing chunk has filled yet.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx.playing = c.playing;
        run_chunk(ctx, ChunkRequest { c.count_in, 0, 0, 64, 500 });
        EXPECT_NEAR(load(table[0].target), c.value, 1e-5);
        EXPECT_EQ(table[0].knots->take(64) > 0, c.knots);
    }
}

// On once two chunks in a row took more than 40 % of their duration; off
// only once the pooled chunks of half a second together took 20 % or less,
// so a mix whose work lies between the two stays pooled instead of
// flipping with every quick or slow chunk, and one slow chunk alone (a
// preempted thread) switches nothing.
TEST(ChunkRunner, PoolSwitchGoesOnAfterTwoBusyChunksAndOffOnlyAfterHalfASecondOfLittleWork) {
    constexpr std::size_t k_frames = 48;  // 1 ms at 48 kHz
    constexpr double k_chunk_ns = 1'000'000.0;
    constexpr std::size_t k_half_second = 500;  // chunks
    struct Step {
        double load;
        std::size_t chunks;
        bool pooled_after;  // after the last of these chunks
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // The window is judged by its sum. 100 chunks at 10 % and 400 at 35 % make 150 ms of 500, or
    // 30 %, and the pool stays on; 250 at 10 % and 250 at 30 % make 100 ms, exactly 20 %, which is
    // enough to switch off.
    const Case cases[] = {
        { "stays alone between the thresholds", { { 0.35, 2000, false } } },
        { "two chunks in a row above 40 % switch it on", { { 0.35, 10, false }, { 0.45, 1, false }, { 0.45, 1, true } } },
        { "one slow chunk among quick ones does not",
          { { 0.45, 1, false }, { 0.35, 1, false }, { 0.45, 1, false }, { 0.10, 1, false }, { 3.0, 1, false } } },
        { "at 40 % exactly it stays alone", { { 0.40, 10, false } } },
        { "little work switches off only after half a second",
          { { 0.45, 2, true }, { 0.15, k_half_second - 1, true }, { 0.15, 1, false } } },
        { "quick chunks among slow ones keep it on",
          { { 0.45, 2, true }, { 0.10, 100, true }, { 0.35, 400, true }, { 0.10, 100, true }, { 0.35, 400, true } } },
        { "a half second at 20 % on the whole switches off",
          { { 0.45, 2, true }, { 0.10, 250, true }, { 0.30, 249, true }, { 0.30, 1, false } } },
        { "once off, it needs two chunks above 40 % again",
          { { 0.45, 2, true }, { 0.0, k_half_second, false }, { 0.39, 1000, false }, { 0.41, 1, false },
            { 0.41, 1, true } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The switch remembers earlier chunks, so each case needs a fresh one. The last decision
        // is passed back in as the current state, and the load is turned into nanoseconds of a 1
        // ms chunk.
        PoolSwitch pool_switch;
        bool pooled = false;
        for (const Step& step : c.steps) {
            for (std::size_t k = 0; k < step.chunks; ++k)
                pooled = pool_switch.next(pooled, static_cast<std::uint64_t>(step.load * k_chunk_ns), k_frames, 48000);
            EXPECT_EQ(pooled, step.pooled_after) << step.load;
        }
    }
}

// Notes the thread that ran it in a slot owned by the test, which has to outlive the node.
struct ThreadNode : Node {
    explicit ThreadNode(std::thread::id* where) : where(where) {}
    void process(const ProcessContext& c) noexcept override {
        *where = std::this_thread::get_id();
        std::fill(c.outputs[0], c.outputs[0] + c.frames, 0.0f);
    }
    std::thread::id* where;
};

TEST(ChunkRunner, SmallGraphsRunInOrderEvenWithWorkers) {
    Graph g;
    // Sized up front so the slot addresses handed to the nodes stay valid. A default id matches no
    // running thread, so a node that did not run would fail the final comparison too.
    std::vector<std::thread::id> ran_on(3);
    for (int i = 0; i < 3; ++i)
        g.add_node("c", NodeKind::Processing, 0, 1, std::make_unique<ThreadNode>(&ran_on[i]));
    auto s = Schedule::compile(g, {}, 16);
    WorkerPool pool(2);
    // The three nodes have no edges between them, so nothing in the graph's order forces them onto
    // one thread. With workers confirmed as available, staying on the calling thread must come
    // from the graph being small.
    ASSERT_TRUE(pool.use_workers);
    TempoMap tempo = TempoMap::constant(4, 4, 120.0);
    AudioBuffers b(1, 1, 16);
    ChunkContext ctx;
    BlockBuffers view = b.block(b.max_frames());
    ctx.buffers = &view;
    ctx.tempo_map = &tempo;
    ctx.schedule = s.get();
    ctx.pool = &pool;
    for (int round = 0; round < 50; ++round)
        run_chunk(ctx, ChunkRequest { false, 0, 0, 16, 0 });
    for (auto id : ran_on)
        EXPECT_EQ(id, std::this_thread::get_id());
}

} // namespace
} // namespace orvella::engine
