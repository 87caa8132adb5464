/*
 * Drives the audio-thread side of the engine block by block and checks what its nodes are called
 * with, what comes out and who owns the objects in between. Commands enter through a ring and take
 * effect at the start of a block, which the processor then cuts into chunks and runs through its
 * schedule. Node objects leave the graph with the schedule that ships them, and in_flight records
 * them until they return. Replaced objects travel back through a second ring and are handled when
 * reclaim_retired runs. Blocks run as real-time fade around a schedule swap; other blocks install
 * it at once.
 */
#include "orvella/engine/engine_processor.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/realtime.hpp"
#include "orvella/testing/log_capture.hpp"
#include "support/engine_fixture.hpp"
#include "support/test_nodes.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace orvella::engine {
namespace {

using namespace testing;
using log::testing::LogCapture;

// Records the transport positions and frame counts it is called with.
struct ProbeNode : Node {
    struct Call {
        std::uint64_t position;
        std::size_t frames;
        bool playing, count_in;
        // The floating-point control word as it stood inside process, for comparison with the one
        // outside the block.
        unsigned mxcsr;
    };
    // Reserved in advance so that push_back does not allocate inside process: some tests run the
    // node under NoAllocScope, and process is noexcept. A test that needs more than 256 calls has
    // to raise this.
    explicit ProbeNode(std::vector<Call>* calls) : calls(calls) { calls->reserve(256); }
    void process(const ProcessContext& c) noexcept override {
        calls->push_back({ c.time->position, c.frames, c.time->playing, c.time->count_in, fp_control_word() });
        // A constant 1.0 makes the output a direct picture of the processor's own gain, which the
        // fade test relies on.
        for (std::size_t k = 0; k < c.output_count; ++k)
            std::fill(c.outputs[k], c.outputs[k] + c.frames, 1.0f);
    }
    std::vector<Call>* calls;
};

// The node keeps the address of calls, so a rig must not be moved or copied while it runs. calls
// is a member of this class and exists before the constructor body adds the node.
struct ProbeRig : Rig {
    explicit ProbeRig(std::size_t max_block = 256) {
        NodeId probe = add(std::make_unique<ProbeNode>(&calls), 0, 2);
        stereo(probe, engine.graph.output());
        start(48000, max_block);
    }
    std::vector<ProbeNode::Call> calls;
};

TEST(EngineProcessor, ChunksFollowLoopAndCountIn) {
    {
        SCOPED_TRACE("1024-frame chunks of a 2048-frame period");
        ProbeRig r(1024);
        r.engine.send(EngineCommand::play());
        r.block(2048);
        // Chunks are limited by the schedule's longest block, 1024 here, so the period runs as two
        // calls at positions 0 and 1024.
        ASSERT_EQ(r.calls.size(), 2u);
        EXPECT_EQ(r.calls[1].position, 1024u);
    }
    {
        SCOPED_TRACE("loop 1000..2000 from 1500");
        ProbeRig r(1024);
        r.engine.send(EngineCommand::set_loop(LoopRange { 1000, 2000 }));
        r.engine.send(EngineCommand::seek(1500));
        r.engine.send(EngineCommand::play());
        r.block(1024);
        ASSERT_EQ(r.calls.size(), 2u);
        // From 1500 there are 500 frames up to the loop end at 2000. The remaining 524 start again
        // at 1000 and finish at 1524, which is also the position published to the interface.
        EXPECT_EQ(r.calls[0].frames, 500u);
        EXPECT_EQ(r.calls[1].frames, 524u);
        EXPECT_EQ(r.calls[1].position, 1000u);
        EXPECT_EQ(r.processor->position, 1524u);
        EXPECT_EQ(r.engine.transport->position.load(), 1524u);
    }
    {
        SCOPED_TRACE("a loop with start >= end, or already passed, never wraps");
        for (auto [loop, start] : { std::pair { LoopRange { 2000, 1000 }, 1500u }, std::pair { LoopRange { 0, 1000 }, 1500u } }) {
            ProbeRig r(1024);
            r.engine.send(EngineCommand::set_loop(loop));
            r.engine.send(EngineCommand::seek(start));
            r.engine.send(EngineCommand::play());
            r.block(1024);
            EXPECT_EQ(r.calls.size(), 1u);
            // Both loops end at 1000, behind the start of 1500. The block runs uncut to 2524
            // instead of jumping back.
            EXPECT_EQ(r.processor->position, start + 1024u);
        }
    }
    {
        SCOPED_TRACE("count-in of 300 with 256-frame blocks");
        ProbeRig r(1024);
        r.engine.send(EngineCommand::seek(5000));
        r.engine.send(EngineCommand::play_with_count_in(300));
        r.block(256);
        r.block(256);
        ASSERT_EQ(r.calls.size(), 3u);
        EXPECT_TRUE(r.calls[0].count_in);
        EXPECT_FALSE(r.calls[0].playing);
        // The 300 frames take the whole first block of 256 and 44 frames of the second. Playback
        // begins in the same block with the 212 that are left.
        EXPECT_EQ(r.calls[1].frames, 44u);
        EXPECT_TRUE(r.calls[1].count_in);
        EXPECT_EQ(r.calls[2].frames, 212u);
        // The count-in does not move the transport: the first played chunk starts exactly at the
        // seek target, and the position ends at 5000 + 212.
        EXPECT_EQ(r.calls[2].position, 5000u);
        EXPECT_TRUE(r.calls[2].playing);
        EXPECT_EQ(r.processor->position, 5212u);
    }
    {
        SCOPED_TRACE("count-in of 0 is plain play");
        ProbeRig r(1024);
        r.engine.send(EngineCommand::play_with_count_in(0));
        r.block(256);
        ASSERT_EQ(r.calls.size(), 1u);
        EXPECT_TRUE(r.calls[0].playing);
    }
    {
        SCOPED_TRACE("a block of 0 frames applies commands and runs nothing");
        ProbeRig r(1024);
        r.engine.send(EngineCommand::seek(777));
        r.block(0);
        EXPECT_TRUE(r.calls.empty());
        // Published even though no frame was played, so a seek shows in the interface without
        // waiting for audio.
        EXPECT_EQ(r.engine.transport->position.load(), 777u);
    }
}

// The work beside a block runs once per block and, with no worker to wake,
// before its first chunk's nodes, however the block is cut into chunks: at
// the schedule's longest chunk, at the loop end, at the count-in's end, with
// the transport stopped, or not at all in a block of no frames.
TEST(EngineProcessor, WorkBesideABlockRunsOnceBeforeItsNodes) {
    struct Case {
        const char* what;
        // A plain function pointer, which works because none of the lambdas in the table captures
        // anything.
        void (*commands)(Engine&);
        std::size_t frames;
        std::size_t chunks; // of the first block
    };
    const Case cases[] = {
        { "two chunks of the longest", [](Engine& e) { e.send(EngineCommand::play()); }, 2048, 2 },
        { "cut at the loop end",
          [](Engine& e) {
              e.send(EngineCommand::set_loop(LoopRange{ 1000, 2000 }));
              e.send(EngineCommand::seek(1500));
              e.send(EngineCommand::play());
          },
          1024, 2 },
        { "cut at the count-in's end",
          [](Engine& e) { e.send(EngineCommand::play_with_count_in(300)); }, 512, 2 },
        { "stopped", [](Engine&) {}, 512, 1 },
        { "no frames", [](Engine& e) { e.send(EngineCommand::play()); }, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeRig r(1024);
        c.commands(r.engine);
        struct Seen {
            const std::vector<ProbeNode::Call>& calls;
            std::vector<std::size_t> at; // how many node calls there were when it ran
        } seen{ r.calls, {} };
        // Room for the two entries, so the callback does not allocate; it is noexcept and could
        // not pass a failure on.
        seen.at.reserve(8);
        for (std::size_t block = 0; block < 2; ++block) {
            const std::size_t before = r.calls.size();
            // A function pointer with an untyped argument. The argument is the address of seen,
            // which therefore has to outlive the call to process.
            const BesideWork beside{ [](void* p) noexcept {
                                        Seen& s = *static_cast<Seen*>(p);
                                        s.at.push_back(s.calls.size());
                                    },
                                     &seen };
            r.processor->process(r.buffers->block(c.frames), beside);
            // Holds for the block of 0 frames too: the work beside it runs although no node does.
            ASSERT_EQ(seen.at.size(), block + 1) << "once per block";
            EXPECT_EQ(seen.at.back(), before) << "before the block's nodes";
            // Later blocks may be cut differently. After the count-in, for instance, the second
            // block has no boundary left and runs as one chunk.
            if (block == 0) {
                EXPECT_EQ(r.calls.size(), c.chunks);
            }
        }
    }
}

TEST(EngineProcessor, DenormalsAreFlushedForTheBlockOnly) {
    ProbeRig r;
    const unsigned before = fp_control_word();
    r.block(64);
    ASSERT_EQ(r.calls.size(), 1u);
#if defined(__x86_64__)
    // Both bits of the mask must be set while nodes run. The check is bound to x86-64, whose
    // control register the mask describes.
    EXPECT_EQ(r.calls[0].mxcsr & k_ftz_daz_mask, k_ftz_daz_mask);
#endif
    EXPECT_EQ(fp_control_word(), before);
    // The early return of a processor without a schedule restores it too.
    auto schedule = std::move(r.processor->schedule);
    r.block(64);
    EXPECT_EQ(fp_control_word(), before);
    EXPECT_EQ(r.out[0].back(), 0.0f) << "silence without a schedule";
    r.processor->schedule = std::move(schedule);
}

TEST(EngineProcessor, CommandRingDropsThe257th) {
    LogCapture log("orvella_engine::engine");
    Rig r;
    r.engine.send(EngineCommand::seek(1));  // no processor yet: dropped silently
    EXPECT_TRUE(log.lines().empty());
    r.start();
    for (std::uint64_t i = 1; i <= 257; ++i)
        r.engine.send(EngineCommand::seek(i));
    EXPECT_EQ(log.count(log::Level::Error, "engine command queue full"), 1);
    r.block(16);
    // The ring holds 256 commands and the newest is the one refused, so the last seek applied is
    // 256 and not 257. The transport is stopped, so the 16 frames add nothing.
    EXPECT_EQ(r.engine.transport->position.load(), 256u) << "the first 256 applied in order";
}

TEST(EngineProcessor, ScheduleDroppedWhenTheRingIsFullKeepsItsNodes) {
    LogCapture log("orvella_engine::engine");
    Rig r;
    r.start();
    NodeId extra = r.add(std::make_unique<PassNode>(), 2, 2);
    // Fills the ring so that the new schedule finds no place. By then the nodes have already been
    // moved into it, and dropping it as it is would destroy them.
    for (int i = 0; i < 256; ++i)
        r.engine.send(EngineCommand::play());
    r.engine.replace_processor();
    EXPECT_EQ(log.count(log::Level::Warn, "engine command queue full, graph change dropped"), 1);
    EXPECT_TRUE(r.engine.graph.find(extra)->node) << "node objects back in the graph";
    EXPECT_FALSE(r.engine.in_flight.count(extra));
    // Applies the queued plays and so makes room for the second hand-over.
    r.block(16);
    r.engine.replace_processor();
    EXPECT_FALSE(r.engine.graph.find(extra)->node) << "shipped by the next hand-over";
    EXPECT_TRUE(r.engine.in_flight.count(extra));
}

TEST(EngineProcessor, RetiredObjectsComeBack) {
    Rig r;
    NodeId a = r.add(std::make_unique<PassNode>(), 2, 2);
    r.start();
    auto tempo_before = r.engine.tempo_map;
    r.engine.set_tempo_map(TempoMap::constant(3, 4, 90.0));
    r.engine.send(EngineCommand::set_recorder(nullptr));
    r.engine.send(EngineCommand::set_automation(std::make_unique<AutomationTable>()));
    r.engine.send(EngineCommand::set_automation(nullptr));
    r.block(16);
    // One reference is held here and one travels in the return ring. The audio thread passes its
    // reference on instead of releasing it, so it cannot be the one to free the map.
    EXPECT_EQ(tempo_before.use_count(), 2) << "the old map is still on its way back";
    r.engine.reclaim_retired();
    EXPECT_EQ(tempo_before.use_count(), 1);
    EXPECT_EQ(r.processor->tempo_map->signatures()[0].numerator, 3u);

    // Ending the processor sends its schedule back through the return ring. The nodes are home
    // after the next reclaim, which also closes both rings, as the empty commands and returns
    // below show.
    r.processor.reset();
    EXPECT_FALSE(r.engine.graph.find(a)->node);
    r.engine.reclaim_retired();
    EXPECT_TRUE(r.engine.graph.find(a)->node) << "the final schedule gives the nodes back";
    EXPECT_TRUE(r.engine.in_flight.empty());
    EXPECT_FALSE(r.engine.commands);
    EXPECT_FALSE(r.engine.returns);
    r.engine.send(EngineCommand::play());  // dropped without a processor
}

// The destructor sets the flag, which shows the moment the object is really freed. The flag has to
// outlive the sink.
struct FlagSink : RecorderSink {
    explicit FlagSink(bool* freed) : freed(freed) {}
    ~FlagSink() override { *freed = true; }
    void push(const float* const*, std::size_t, std::size_t, std::size_t, std::uint64_t) noexcept override {}
    bool* freed;
};

TEST(EngineProcessor, ReplacedRecorderIsFreedOnTheInterfaceThread) {
    Rig r;
    r.start();
    bool freed = false;
    r.engine.send(EngineCommand::set_recorder(std::make_unique<FlagSink>(&freed)));
    r.block(16);
    r.engine.send(EngineCommand::set_recorder(nullptr));
    const std::uint64_t before = rt::thread_allocation_violations();
    {
        // Covers the block in which the recorder is replaced: that hand-over must go without
        // allocation on the audio thread.
        rt::NoAllocScope no_alloc;
        r.block(16);
    }
    EXPECT_EQ(rt::thread_allocation_violations() - before, 0u);
    EXPECT_FALSE(freed) << "on its way back";
    r.engine.reclaim_retired();
    EXPECT_TRUE(freed);
}

TEST(EngineProcessor, ResetNodesClearsDelayLinesAndNodes) {
    Rig r;
    auto counting = std::make_unique<CountingNode>();
    CountingNode* probe = counting.get();
    NodeId src = r.add(std::make_unique<NoiseNode>(3), 0, 2);
    // The node reports 10 frames of latency, so the direct edge from the noise to the mix gets a
    // delay line of 10 to stay aligned.
    NodeId slow = r.add(std::make_unique<DelayNode>(10), 2, 2, 10);
    NodeId mix = r.add(std::move(counting), 2, 2);
    r.stereo(src, slow);
    r.stereo(slow, mix);
    r.stereo(src, mix);
    r.stereo(mix, r.engine.graph.output());
    r.start();
    r.block(64);
    r.engine.send(EngineCommand::reset_nodes());
    // A block of 0 frames applies the reset without running nodes; a longer one would fill the
    // lines with noise again before they are checked.
    r.block(0);
    EXPECT_EQ(probe->resets, 1);
    for (auto& e : r.processor->schedule->entries)
        for (auto& p : e.ports)
            for (auto& s : p.sources)
                for (float x : s.delay)
                    ASSERT_EQ(x, 0.0f);
}

// Source → (insert of latency L) → mix, and source → mix directly: the
// direct edge carries a delay line of L.
struct SwapRig : Rig {
    explicit SwapRig(std::uint32_t latency, std::optional<std::size_t> workers = 0) : Rig(workers) {
        src = add(std::make_unique<NoiseNode>(9), 0, 2);
        // The latency is given twice: the node really delays by it, and the graph is told so that
        // it can compensate.
        slow = add(std::make_unique<DelayNode>(latency), 2, 2, latency);
        mix = add(std::make_unique<PassNode>(), 2, 2);
        stereo(src, slow);
        stereo(slow, mix);
        stereo(src, mix);
        stereo(mix, engine.graph.output());
    }
    const Source& direct(const Schedule& s) const {
        // Searched by id because the order of the schedule is its own affair. An edge that is not
        // there throws and fails the test at once.
        for (const auto& e : s.entries)
            if (e.id == mix)
                for (const auto& source : e.ports[0].sources)
                    if (source.from == src)
                        return source;
        throw std::runtime_error("no direct source");
    }
    // Unrolls the ring from oldest to newest. delay_pos marks the oldest sample, so [c, d, a, b]
    // with position 2 reads a, b, c, d.
    std::vector<float> in_time_order(const Source& s) const {
        std::vector<float> v;
        for (std::size_t l = 0; l < s.delay_length; ++l)
            v.push_back(s.delay[(s.delay_pos + l) % s.delay_length]);
        return v;
    }
    NodeId src, slow, mix;
};

TEST(EngineProcessor, InstallCarriesDelayHistory) {
    struct Case {
        std::uint32_t from, to;
        std::uint64_t hold;
    };
    for (Case c : { Case { 100, 150, 50 }, Case { 150, 100, 0 } }) {
        SCOPED_TRACE(c.to);
        SwapRig r(c.from);
        r.start();
        r.engine.send(EngineCommand::play());
        r.block(333);
        auto old_line = r.in_time_order(r.direct(*r.processor->schedule));
        r.engine.graph.find(r.slow)->latency = c.to;
        // Compiled while the nodes are in flight inside the running schedule, so the new one has
        // entries without objects. install has to move the objects across.
        auto next = Schedule::compile(r.engine.graph, r.engine.in_flight, 256);
        // Marks the processor as real-time; an offline install leaves hold at 0.
        r.processor->realtime = true;
        const std::uint64_t before = rt::thread_allocation_violations();
        {
            rt::NoAllocScope no_alloc;
            r.processor->install(std::move(next));
        }
        EXPECT_EQ(rt::thread_allocation_violations() - before, 0u);
        auto line = r.in_time_order(r.direct(*r.processor->schedule));
        ASSERT_EQ(line.size(), c.to);
        const std::size_t kept = std::min(c.from, c.to);
        for (std::size_t l = 0; l < c.to; ++l) {
            // The newest samples are kept. From 100 to 150 the line starts with 50 zeros and the
            // old 100 follow; from 150 to 100 the oldest 50 are dropped.
            const float expected = l < c.to - kept ? 0.0f : old_line[old_line.size() - c.to + l];
            ASSERT_EQ(line[l], expected) << l;
        }
        // A grown line has 50 frames of missing history, and the output is held silent until they
        // have passed. A shortened line lacks nothing and needs no hold.
        EXPECT_EQ(r.processor->hold, c.hold);
        EXPECT_TRUE(r.processor->schedule->entries.size() > 0);
        for (const auto& e : r.processor->schedule->entries) {
            // Entries of other kinds have no node object to carry, so they are left out of the
            // check.
            if (e.kind == NodeKind::Processing) {
                EXPECT_TRUE(e.node) << "node objects carried over";
            }
        }
    }
}

TEST(EngineProcessor, RealtimeSwapFadesOutHoldsAndFadesIn) {
    Rig r;
    std::vector<ProbeNode::Call> calls;
    NodeId dc = r.add(std::make_unique<ProbeNode>(&calls), 0, 2);
    r.stereo(dc, r.engine.graph.output());
    r.start(48000, 256);
    r.engine.send(EngineCommand::play());
    r.block(256, true);
    EXPECT_EQ(r.out[0].back(), 1.0f);
    // A new node of latency 512 joins.
    NodeId late = r.add(std::make_unique<PassNode>(), 2, 2, 512);
    (void)late;
    r.engine.replace_processor();
    // Sent after the schedule and so behind it in the ring. Commands keep their order, which makes
    // the seek wait until the swap is done.
    r.engine.send(EngineCommand::seek(1'000'000));
    // Drops the first block, so index 0 is the first frame after the hand-over.
    r.out[0].clear();
    const std::uint64_t before = rt::thread_allocation_violations();
    {
        rt::NoAllocScope no_alloc;
        for (int i = 0; i < 8; ++i)
            r.block(256, true);
    }
    EXPECT_EQ(rt::thread_allocation_violations() - before, 0u);
    const auto& o = r.out[0];
    // Fade out over 240 samples while the old schedule plays on.
    EXPECT_FLOAT_EQ(o[0], 1.0f - 1.0f / 240.0f);
    EXPECT_NEAR(o[119], 0.5f, 1e-5);
    EXPECT_NEAR(o[239], 0.0f, 1e-5);  // f32 steps of 1/240 leave a trace
    EXPECT_EQ(o[255], 0.0f);
    // Swap at the start of the second block; the seek waited for it.
    EXPECT_LT(r.engine.transport->position.load(), 1'000'000u + 256u * 7 + 1);
    EXPECT_GE(r.engine.transport->position.load(), 1'000'000u);
    // Held silent for 512 frames, then 240 frames of fade-in.
    for (std::size_t i = 256; i < 256 + 512; ++i)
        ASSERT_EQ(o[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(o[256 + 512], 1.0f / 240.0f);
    EXPECT_NEAR(o[256 + 512 + 239], 1.0f, 1e-5);
    // Exactly 1.0, although 240 rounded steps need not add up to it: the ramp ends on the full
    // value and does not stop just short of it.
    EXPECT_EQ(o[256 + 512 + 241], 1.0f);
    EXPECT_EQ(o.back(), 1.0f);
}

TEST(EngineProcessor, FadeLengthFollowsTheRate) {
    struct Case {
        std::uint32_t rate;
        float step;
    };
    // The fade lasts 5 ms: 240 frames at 48000 Hz, 40 at 8000. At 100 Hz that would be half a
    // frame, so one frame is the least and the step is 1.
    for (Case c : { Case { 48000, 1.0f / 240.0f }, Case { 8000, 1.0f / 40.0f }, Case { 100, 1.0f } }) {
        Rig r;
        r.start(c.rate, 64);
        EXPECT_FLOAT_EQ(r.processor->ramp_step, c.step) << c.rate;
    }
}

TEST(EngineProcessor, TwoQueuedSchedulesSwapOnce) {
    Rig r;
    r.start();
    r.engine.send(EngineCommand::play());
    r.block(64, true);
    r.add(std::make_unique<PassNode>(), 2, 2);
    r.engine.replace_processor();
    r.add(std::make_unique<PassNode>(), 2, 2);
    r.engine.replace_processor();
    r.block(64, true);
    EXPECT_TRUE(r.processor->pending) << "the first waits for the fade";
    // The fade of 240 frames takes four blocks of 64. One has run already, so the fade is over
    // after three of these and the swap comes at the start of the fourth.
    for (int i = 0; i < 4; ++i)
        r.block(64, true);
    EXPECT_FALSE(r.processor->pending);
    // The plain rig compiles to two entries and the two added nodes make four. With the second
    // schedule still waiting there would be three.
    EXPECT_EQ(r.processor->schedule->entries.size(), 4u) << "both installed in the block of the swap";
}

TEST(EngineProcessor, OfflineInstallsAtOnce) {
    Rig r;
    r.start();
    r.engine.send(EngineCommand::play());
    r.block(64);
    r.add(std::make_unique<PassNode>(), 2, 2, 512);
    r.engine.replace_processor();
    r.block(64);
    EXPECT_FALSE(r.processor->pending);
    // The added node has a latency of 512, which would cost 512 silent frames in real time.
    // Offline the output stays at full gain with no gap.
    EXPECT_EQ(r.processor->hold, 0u);
    EXPECT_EQ(r.processor->gain, 1.0f);
    EXPECT_EQ(r.processor->schedule->entries.size(), 3u);
}

TEST(EngineProcessor, NodesOfAStillRunningProcessorComeHome) {
    LogCapture log("orvella_engine::engine_processor");
    Rig r;
    NodeId a = r.add(std::make_unique<PassNode>(), 2, 2);
    r.start();
    // Moved out and kept alive, so the nodes stay in its schedule while the rig starts another
    // processor on the same graph.
    auto first = std::move(r.processor);
    // A second stream opens before the first processor is dropped.
    r.start();
    EXPECT_EQ(log.count(log::Level::Warn, "previous engine processor still running; its nodes are reset"), 1);
    EXPECT_FALSE(r.engine.graph.find(a)->node) << "still on the first processor";
    // The engine still holds the return ring of the first processor, in previous_returns, and so
    // receives this schedule although a newer processor is connected. The ring is dropped once it
    // has delivered.
    first.reset();
    r.engine.reclaim_retired();
    EXPECT_TRUE(r.engine.graph.find(a)->node) << "back from the first processor's final schedule";
    EXPECT_TRUE(r.engine.previous_returns.empty());
    EXPECT_TRUE(r.engine.commands) << "the new processor's rings stay";
    r.engine.replace_processor();
    EXPECT_TRUE(r.engine.in_flight.count(a)) << "shipped to the new processor";
    r.block(16);
    EXPECT_TRUE(r.processor->schedule);
    bool found = false;
    for (auto& e : r.processor->schedule->entries)
        found = found || (e.id == a && e.node);
    EXPECT_TRUE(found);
}

TEST(EngineProcessor, OutputIsBitIdenticalWithAndWithoutWorkers) {
    std::vector<float> reference[2];
    for (std::size_t workers : { 0u, 7u }) {
        SCOPED_TRACE(workers);
        Rig r(workers);
        std::vector<NodeId> tracks;
        NodeId master = r.add(std::make_unique<MixNode>(), 2, 2);
        for (int t = 0; t < 24; ++t) {
            NodeId src = r.add(std::make_unique<NoiseNode>(t), 0, 2);
            // Latencies from 0 to 40 frames spread over the 24 tracks, so the edges into the
            // master need delay lines of different lengths. The noise is seeded by track number
            // and repeats in both runs.
            NodeId fx = r.add(std::make_unique<DelayNode>(t * 7 % 41), 2, 2, t * 7 % 41);
            r.stereo(src, fx);
            r.stereo(fx, master);
        }
        r.stereo(master, r.engine.graph.output());
        r.start(48000, 128);
        r.engine.send(EngineCommand::play());
        const std::uint64_t before = rt::allocation_violations();
        {
            rt::NoAllocScope no_alloc;
            // Block lengths run from 100 to 217. From the eleventh on, at 130 frames, they exceed
            // the limit of 128 and are cut into two chunks.
            for (int i = 0; i < 40; ++i)
                r.block(100 + i * 3);
        }
        EXPECT_EQ(rt::allocation_violations() - before, 0u);
        if (workers == 0) {
            reference[0] = r.out[0];
            reference[1] = r.out[1];
        } else {
            for (int c = 0; c < 2; ++c) {
                ASSERT_EQ(r.out[c].size(), reference[c].size());
                // Compares bytes, which is stricter than ==: 0.0 and -0.0 differ. Mixing in the
                // order workers finish would change the rounding and fail here.
                EXPECT_EQ(std::memcmp(r.out[c].data(), reference[c].data(), r.out[c].size() * sizeof(float)), 0);
            }
        }
    }
}

} // namespace
} // namespace orvella::engine

namespace orvella::engine {
namespace {

TEST(EngineProcessor, NewStreamRateScalesThePositionAndLoop) {
    testing::Rig r;
    r.engine.position = 48000;
    r.engine.loop_range = LoopRange { 24000, 72001 };
    r.processor = EngineProcessor::create(r.engine, 96000, 512);
    EXPECT_EQ(r.engine.position, 96000u);
    // Both ends are doubled on their own, so the odd end 72001 becomes 144002 exactly. Position
    // and loop are kept in stream frames and would mean other times at 96000 Hz if left alone.
    EXPECT_EQ(r.engine.loop_range, (LoopRange { 48000, 144002 }));
    EXPECT_EQ(r.processor->position, 96000u);
    EXPECT_EQ(r.engine.stream_rate, 96000u);
    EXPECT_EQ(r.engine.max_block, 512u);
    r.engine.send(EngineCommand::seek(1000));
    r.buffers = std::make_unique<AudioBuffers>(2, 2, 64);
    r.block(64);
    auto second = std::move(r.processor);
    // Queued behind a block that has already run, and no further block applies it. The new
    // processor therefore starts at 1000, the position last published by the audio thread, and not
    // at 5.
    r.engine.send(EngineCommand::seek(5));  // the engine reads the transport back
    (void)second;
    r.processor = EngineProcessor::create(r.engine, 96000, 512);
    EXPECT_EQ(r.engine.position, 1000u) << "a new processor continues where the audio thread was";
}

} // namespace
} // namespace orvella::engine
