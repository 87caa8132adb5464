#include "orvella/engine/worker_pool.hpp"

#include "orvella/engine/schedule.hpp"
#include "orvella/testing/log_capture.hpp"
#include "support/offline_runner.hpp"
#include "support/test_nodes.hpp"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <thread>
#include <vector>

namespace orvella::engine {
namespace {

using namespace testing;

// 64 tracks of noise through latency-bearing inserts and a fan of buses:
// enough independent work that seven workers all take part, and enough
// summing that a change of order or rounding would show.
void build_mix(Graph& g) {
    std::vector<NodeId> buses;
    for (int b = 0; b < 4; ++b)
        buses.push_back(g.add_node("bus", NodeKind::Processing, 2, 2, std::make_unique<MixNode>()));
    NodeId master = g.add_node("master", NodeKind::Processing, 2, 2, std::make_unique<MixNode>());
    for (int t = 0; t < 64; ++t) {
        NodeId src = g.add_node("src", NodeKind::Processing, 0, 2, std::make_unique<NoiseNode>(t));
        NodeId fx = g.add_node("fx", NodeKind::Processing, 2, 2, std::make_unique<DelayNode>(t % 5 * 3));
        g.find(fx)->latency = static_cast<std::uint32_t>(t % 5 * 3);
        NodeId gain = g.add_node("gain", NodeKind::Processing, 2, 2,
                                 std::make_unique<GainNode>(0.1f + 0.01f * static_cast<float>(t)));
        for (std::size_t c = 0; c < 2; ++c) {
            ASSERT_TRUE(g.connect(src, c, fx, c).ok());
            ASSERT_TRUE(g.connect(fx, c, gain, c).ok());
            ASSERT_TRUE(g.connect(gain, c, buses[t % 4], c).ok());
            if (t % 7 == 0) {
                ASSERT_TRUE(g.connect(src, c, master, c).ok());
            }
        }
    }
    for (NodeId bus : buses)
        for (std::size_t c = 0; c < 2; ++c)
            ASSERT_TRUE(g.connect(bus, c, master, c).ok());
    for (std::size_t c = 0; c < 2; ++c)
        ASSERT_TRUE(g.connect(master, c, g.output(), c).ok());
}

/** Wires both channels of each node in `chain` to the next one. */
void connect_stereo(Graph& g, std::initializer_list<NodeId> chain) {
    for (auto from = chain.begin(), to = from + 1; to != chain.end(); ++from, ++to)
        for (std::size_t c = 0; c < 2; ++c)
            EXPECT_TRUE(g.connect(*from, c, *to, c).ok());
}

void expect_same_bytes(const OfflineResult& r, const OfflineResult& reference) {
    ASSERT_EQ(r.channels.size(), reference.channels.size());
    for (std::size_t c = 0; c < r.channels.size(); ++c) {
        ASSERT_EQ(r.channels[c].size(), reference.channels[c].size());
        EXPECT_EQ(std::memcmp(r.channels[c].data(), reference.channels[c].data(), r.channels[c].size() * sizeof(float)),
                  0)
            << "channel " << c;
    }
}

// Runs `run` (which returns how many node runs took place on a worker) until
// workers took part, a few times at most. A render's pacer keeps a run on the
// render thread alone when its workers did not pay, which they rightly do not
// while the machine is too busy to give them a processor (a sanitizer build
// running beside fifteen others); a run that says nothing of sharing is then
// run again.
template <typename Run>
bool until_workers_take_part(Run run) {
    for (int attempt = 0; attempt < 5; ++attempt)
        if (run() > 0)
            return true;
    return false;
}

TEST(WorkerPool, OutputIsBitIdenticalWithAnyWorkerCount) {
    OfflineResult reference;
    for (std::size_t workers : { 0u, 1u, 3u, 7u }) {
        SCOPED_TRACE(workers);
        Graph g;
        build_mix(g);
        OfflineResult r = run_offline(g, workers, 48000 / 4, 256);
        EXPECT_EQ(r.violations, 0u) << "heap use on the audio thread or a worker";
        if (workers == 0) {
            reference = r;
            continue;
        }
        expect_same_bytes(r, reference);
    }
    float energy = 0;
    for (float x : reference.channels[0])
        energy += x * x;
    EXPECT_GT(energy, 1.0f) << "the test mix is not silent";
}

TEST(WorkerPool, EveryEntryRunsOncePerChunk) {
    Graph g;
    std::vector<CountingNode*> nodes;
    NodeId prev = g.input();
    for (int i = 0; i < 40; ++i) {
        auto n = std::make_unique<CountingNode>();
        nodes.push_back(n.get());
        NodeId id = g.add_node("c", NodeKind::Processing, 1, 1, std::move(n));
        // A chain of 8 with 5 independent columns.
        ASSERT_TRUE(g.connect(i % 8 == 0 ? g.input() : prev, 0, id, 0).ok());
        prev = id;
    }
    run_offline(g, 5, 64 * 100, 64, 1);
    for (CountingNode* n : nodes)
        EXPECT_EQ(n->processed.load(), 100);
}

/** A node whose work runs elsewhere, like a sandboxed plug-in's child: its
    answer to a chunk is ready only once every node of the `Rendezvous` has
    started that chunk, so a finish that waits comes back late (after
    `k_late`) if the nodes were started and finished one after the other. */
struct Rendezvous {
    std::atomic<int> started { 0 };
    int nodes = 0;
    std::atomic<int> late { 0 };
};

class ElsewhereNode : public Node {
public:
    static constexpr auto k_late = std::chrono::seconds(2);
    explicit ElsewhereNode(Rendezvous& meeting) : meeting_(meeting), held_(2, std::vector<float>(4096, 0.0f)) {}
    bool works_elsewhere() const noexcept override { return true; }
    void process(const ProcessContext& c) noexcept override {
        start(c);
        finish(c);
    }
    void start(const ProcessContext& c) noexcept override {
        for (std::size_t k = 0; k < 2; ++k)
            std::copy(c.inputs[k], c.inputs[k] + c.frames, held_[k].begin());
        ++chunks_;
        ++meeting_.started;
        ++starts;
    }
    bool work_done() const noexcept override { return meeting_.started.load() >= meeting_.nodes * chunks_; }
    void finish(const ProcessContext& c) noexcept override {
        const auto give_up = std::chrono::steady_clock::now() + k_late;
        while (!work_done()) {
            if (std::chrono::steady_clock::now() > give_up) {
                ++meeting_.late;
                break;
            }
            std::this_thread::yield();
        }
        for (std::size_t k = 0; k < 2; ++k)
            for (std::size_t i = 0; i < c.frames; ++i)
                c.outputs[k][i] = held_[k][i] * 2.0f;
        ++finishes;
    }
    std::atomic<int> starts { 0 };
    std::atomic<int> finishes { 0 };

private:
    Rendezvous& meeting_;
    std::vector<std::vector<float>> held_;
    int chunks_ = 0;
};

// Nodes whose work runs elsewhere are all started before any is waited
// for, alone and with workers: none of them waits in vain for the others,
// each is started and finished once per chunk, what follows them hears
// their finished output, and the bytes do not depend on the worker count.
// Nothing allocates.
TEST(WorkerPool, WorkElsewhereIsAllStartedBeforeAnyIsWaitedFor) {
    constexpr int k_tracks = 6;
    constexpr std::size_t k_frames = 64;
    constexpr std::size_t k_chunks = 5;
    OfflineResult reference;
    for (std::size_t workers : { 0u, 3u }) {
        SCOPED_TRACE(workers);
        Rendezvous meeting;
        meeting.nodes = k_tracks;
        std::vector<ElsewhereNode*> elsewhere;
        Graph g;
        const NodeId mix = g.add_node("mix", NodeKind::Processing, 2, 2, std::make_unique<PassNode>());
        for (int t = 0; t < k_tracks; ++t) {
            const NodeId src = g.add_node("src", NodeKind::Processing, 0, 2,
                                          std::make_unique<ConstantNode>(static_cast<float>(t + 1)));
            auto node = std::make_unique<ElsewhereNode>(meeting);
            elsewhere.push_back(node.get());
            const NodeId away = g.add_node("away", NodeKind::Processing, 2, 2, std::move(node));
            const NodeId gain = g.add_node("gain", NodeKind::Processing, 2, 2, std::make_unique<GainNode>(0.5f));
            connect_stereo(g, { src, away, gain, mix });
        }
        connect_stereo(g, { mix, g.output() });
        const OfflineResult r = run_offline(g, workers, k_chunks * k_frames, k_frames);
        EXPECT_EQ(r.violations, 0u) << "heap use on the audio thread or a worker";
        EXPECT_EQ(meeting.late.load(), 0) << "a finish waited for a node not started yet";
        for (const ElsewhereNode* node : elsewhere) {
            EXPECT_EQ(node->starts.load(), static_cast<int>(k_chunks));
            EXPECT_EQ(node->finishes.load(), static_cast<int>(k_chunks));
        }
        ASSERT_EQ(r.channels[0].size(), k_chunks * k_frames);
        EXPECT_EQ(r.channels[0].front(), 21.0f) << "(1 + ... + 6) x 2 x 0.5";
        EXPECT_EQ(r.channels[1].back(), 21.0f);
        if (workers == 0)
            reference = r;
        else
            expect_same_bytes(r, reference);
    }
}

// A render pool follows its work from chunk to chunk: while chunks are
// light they run on the render thread alone in schedule order, while they
// are heavy they wake parked workers. Either way every entry runs once per
// chunk and the bytes are those of a run without workers.
TEST(WorkerPool, RenderPoolsFollowWorkThatComesAndGoes) {
    constexpr int k_chunks = 24;
    constexpr std::size_t k_frames = 128;
    struct Case {
        const char* what;
        std::uint64_t heavy_every;  // 0: never
    };
    for (Case c : { Case { "always light", 0 }, Case { "heavy every other chunk", 2 },
                    Case { "heavy every fifth chunk", 5 }, Case { "always heavy", 1 } }) {
        SCOPED_TRACE(c.what);
        // Returns how often a busy node ran on a worker.
        auto run = [&](std::size_t workers, OfflineResult& r) {
            Graph g;
            std::vector<BusyNode*> busy;
            NodeId master = g.add_node("master", NodeKind::Processing, 2, 2, std::make_unique<MixNode>());
            for (int t = 0; t < 12; ++t) {
                NodeId src = g.add_node("src", NodeKind::Processing, 0, 2, std::make_unique<NoiseNode>(t));
                auto node = std::make_unique<BusyNode>(250'000, c.heavy_every);
                busy.push_back(node.get());
                NodeId work = g.add_node("work", NodeKind::Processing, 2, 2, std::move(node));
                NodeId gain = g.add_node("gain", NodeKind::Processing, 2, 2,
                                         std::make_unique<GainNode>(0.25f + 0.01f * static_cast<float>(t)));
                connect_stereo(g, { src, work, gain, master });
            }
            connect_stereo(g, { master, g.output() });
            r = run_offline(g, workers, k_chunks * k_frames, k_frames);
            EXPECT_EQ(r.violations, 0u) << "heap use on the audio thread or a worker";
            int elsewhere = 0;
            for (BusyNode* b : busy) {
                EXPECT_EQ(b->processed.load(), k_chunks);
                elsewhere += b->elsewhere.load();
            }
            return elsewhere;
        };
        OfflineResult reference;
        EXPECT_EQ(run(0, reference), 0);
        auto pooled = [&] {
            OfflineResult r;
            const int elsewhere = run(7, r);
            expect_same_bytes(r, reference);
            return elsewhere;
        };
        // Workers are woken by the previous chunk's work, so a heavy chunk
        // after a light one runs on the render thread, and the light chunk
        // after it may end before a woken worker gets a processor. Only
        // steady heavy work is sure to be shared.
        if (c.heavy_every == 1) {
            EXPECT_TRUE(until_workers_take_part(pooled)) << "steady heavy chunks wake workers";
        } else {
            pooled();
        }
    }
}

// A thread that finishes an entry runs the entry it made ready itself, so
// each track's chain stays on one thread within a chunk (its buffers in that
// core's cache) while the tracks spread over the workers.
TEST(WorkerPool, ATrackChainStaysOnOneThreadWithinAChunk) {
    constexpr int k_chunks = 16;
    constexpr std::size_t k_frames = 128;
    // Returns how often a head ran on a worker.
    auto run = [&] {
        Graph g;
        struct Chain {
            BusyNode* head;
            BusyNode* tail;
        };
        std::vector<Chain> chains;
        NodeId master = g.add_node("master", NodeKind::Processing, 2, 2, std::make_unique<MixNode>());
        for (int t = 0; t < 12; ++t) {
            NodeId src = g.add_node("src", NodeKind::Processing, 0, 2, std::make_unique<NoiseNode>(t));
            auto head = std::make_unique<BusyNode>(250'000, 1);
            auto tail = std::make_unique<BusyNode>(0, 0);
            chains.push_back({ head.get(), tail.get() });
            NodeId h = g.add_node("head", NodeKind::Processing, 2, 2, std::move(head));
            NodeId mid = g.add_node("gain", NodeKind::Processing, 2, 2,
                                    std::make_unique<GainNode>(0.25f + 0.01f * static_cast<float>(t)));
            NodeId tl = g.add_node("tail", NodeKind::Processing, 2, 2, std::move(tail));
            for (std::size_t ch = 0; ch < 2; ++ch) {
                EXPECT_TRUE(g.connect(src, ch, h, ch).ok());
                EXPECT_TRUE(g.connect(h, ch, mid, ch).ok());
                EXPECT_TRUE(g.connect(mid, ch, tl, ch).ok());
                EXPECT_TRUE(g.connect(tl, ch, master, ch).ok());
            }
        }
        for (std::size_t ch = 0; ch < 2; ++ch)
            EXPECT_TRUE(g.connect(master, ch, g.output(), ch).ok());
        OfflineResult r = run_offline(g, 7, k_chunks * k_frames, k_frames);
        EXPECT_EQ(r.violations, 0u);
        int elsewhere = 0;
        for (std::size_t t = 0; t < chains.size(); ++t) {
            elsewhere += chains[t].head->elsewhere.load();
            for (int c = 0; c < k_chunks; ++c)
                EXPECT_EQ(chains[t].head->threads[c], chains[t].tail->threads[c]) << "track " << t << ", chunk " << c;
        }
        return elsewhere;
    };
    EXPECT_TRUE(until_workers_take_part(run)) << "steady heavy chunks wake workers";
}

/** Busy for one, two or three units by turns from chunk to chunk, each
    track a turn ahead of the one before; notes the thread of each chunk. */
class StaggeredNode : public PassNode {
public:
    StaggeredNode(std::chrono::microseconds unit, int track) : unit_(unit), track_(track) {}
    void process(const ProcessContext& c) noexcept override {
        const std::uint64_t chunk = c.frames > 0 ? c.time->position / c.frames : 0;
        if (chunk < threads.size())
            threads[chunk] = std::this_thread::get_id();
        if (std::this_thread::get_id() != owner_)
            ++elsewhere;
        const auto until =
            std::chrono::steady_clock::now() +
            unit_ * static_cast<int>(1 + (static_cast<std::uint64_t>(track_) + chunk) % 3);
        while (std::chrono::steady_clock::now() < until) {
        }
        PassNode::process(c);
    }
    std::array<std::thread::id, 64> threads{};
    std::atomic<int> elsewhere{ 0 };

private:
    std::chrono::microseconds unit_;
    int track_;
    std::thread::id owner_ = std::this_thread::get_id();
};

// The heads of the track chains are dealt out among the threads of a chunk
// the same way every chunk, so a track comes back to the core whose caches
// hold its processors' state. Here each thread is dealt three tracks that
// take one, two and three units between them, in an order that changes from
// chunk to chunk: between two chunks in which all four threads took part, a
// head runs on the thread that ran it in the chunk before in three fifths of
// the chunks or more, where threads taking the chains as they come, the
// first free the next, moved most of them. A 32-track render ran its reverbs
// a third slower on every track that had moved. (A worker that does not come
// in time for a chunk, on a busy machine, leaves its tracks to the others.)
TEST(WorkerPool, ATrackComesBackToItsThreadInTheNextChunk) {
    constexpr int k_chunks = 24;
    constexpr std::size_t k_frames = 128;
    constexpr int k_tracks = 12;
    // Returns whether workers took part and most heads kept their thread.
    auto run = [&] {
        Graph g;
        std::vector<StaggeredNode*> heads;
        NodeId master = g.add_node("master", NodeKind::Processing, 2, 2, std::make_unique<MixNode>());
        for (int t = 0; t < k_tracks; ++t) {
            NodeId src = g.add_node("src", NodeKind::Processing, 0, 2, std::make_unique<NoiseNode>(t));
            auto head = std::make_unique<StaggeredNode>(std::chrono::milliseconds(1), t);
            heads.push_back(head.get());
            NodeId h = g.add_node("head", NodeKind::Processing, 2, 2, std::move(head));
            NodeId gain = g.add_node("gain", NodeKind::Processing, 2, 2,
                                     std::make_unique<GainNode>(0.25f + 0.01f * static_cast<float>(t)));
            connect_stereo(g, { src, h, gain, master });
        }
        connect_stereo(g, { master, g.output() });
        OfflineResult r = run_offline(g, 3, k_chunks * k_frames, k_frames);
        EXPECT_EQ(r.violations, 0u);
        int elsewhere = 0;
        for (const StaggeredNode* head : heads)
            elsewhere += head->elsewhere.load();
        // The chunks that all four threads took part in.
        std::vector<bool> full(k_chunks);
        for (int c = 0; c < k_chunks; ++c) {
            std::vector<std::thread::id> ran;
            for (const StaggeredNode* head : heads)
                if (std::find(ran.begin(), ran.end(), head->threads[c]) == ran.end())
                    ran.push_back(head->threads[c]);
            full[c] = ran.size() == 4;
        }
        int kept = 0;
        int pairs = 0;
        for (int c = 1; c < k_chunks; ++c) {
            if (!full[c] || !full[c - 1])
                continue;
            for (const StaggeredNode* head : heads) {
                kept += head->threads[c] == head->threads[c - 1] ? 1 : 0;
                ++pairs;
            }
        }
        return elsewhere > 0 && pairs >= 2 * k_tracks && kept * 5 >= pairs * 3 ? 1 : 0;
    };
    EXPECT_TRUE(until_workers_take_part(run)) << "heads move between threads from chunk to chunk";
}

// Forty tracks straight into the master and twenty into a bus: both sums are
// shared out among the threads present, in chunks that do not divide into
// whole pieces, and the bytes stay those of a run without workers.
TEST(WorkerPool, WideSumsSharedAmongThreadsKeepTheBytes) {
    OfflineResult reference;
    for (std::size_t workers : { 0u, 1u, 3u, 7u }) {
        SCOPED_TRACE(workers);
        Graph g;
        NodeId master = g.add_node("master", NodeKind::Processing, 2, 2, std::make_unique<MixNode>());
        NodeId bus = g.add_node("bus", NodeKind::Processing, 2, 2, std::make_unique<MixNode>());
        for (int t = 0; t < 60; ++t) {
            NodeId src = g.add_node("src", NodeKind::Processing, 0, 2, std::make_unique<NoiseNode>(t));
            NodeId work = g.add_node("work", NodeKind::Processing, 2, 2, std::make_unique<BusyNode>(20'000, 1));
            NodeId gain = g.add_node("gain", NodeKind::Processing, 2, 2,
                                     std::make_unique<GainNode>(0.05f + 0.01f * static_cast<float>(t)));
            for (std::size_t ch = 0; ch < 2; ++ch) {
                ASSERT_TRUE(g.connect(src, ch, work, ch).ok());
                ASSERT_TRUE(g.connect(work, ch, gain, ch).ok());
                ASSERT_TRUE(g.connect(gain, ch, t < 40 ? master : bus, ch).ok());
            }
        }
        for (std::size_t ch = 0; ch < 2; ++ch) {
            ASSERT_TRUE(g.connect(bus, ch, master, ch).ok());
            ASSERT_TRUE(g.connect(master, ch, g.output(), ch).ok());
        }
        OfflineResult r = run_offline(g, workers, 1000 * 12, 1000);
        EXPECT_EQ(r.violations, 0u) << "heap use on the audio thread or a worker";
        if (workers == 0) {
            reference = r;
            continue;
        }
        expect_same_bytes(r, reference);
    }
}

TEST(WorkerPool, LiveWorkerCountFromTheMachine) {
    struct Case {
        std::size_t available, workers;
    };
    for (Case c : { Case { 0, 0 }, Case { 1, 0 }, Case { 2, 1 }, Case { 8, 7 }, Case { 64, 7 } })
        EXPECT_EQ(WorkerPool::live_worker_count(c.available), c.workers) << c.available;
}

TEST(WorkerPool, RenderWakesWorkersForTheWorkOfAChunkAlone) {
    struct Case {
        std::uint64_t work_ns, join_ns;
        std::size_t workers, woken;
    };
    for (Case c : { Case { 0, 0, 7, 7 }, Case { 0, 80'000, 7, 7 }, Case { 0, 0, 0, 0 }, Case { 1, 0, 7, 0 },
                    Case { 199'999, 0, 7, 0 }, Case { 200'000, 0, 7, 1 }, Case { 500'000, 0, 7, 4 },
                    Case { 920'000, 0, 7, 7 }, Case { 5'000'000, 0, 7, 7 }, Case { UINT64_MAX, 0, 3, 3 },
                    // Work a woken worker would mostly miss wakes none.
                    Case { 240'000, 60'000, 7, 0 }, Case { 260'000, 60'000, 7, 1 },
                    Case { 920'000, 60'000, 7, 7 }, Case { 460'000, 60'000, 7, 3 }, Case { 50'000, 900'000, 7, 0 } }) {
        SCOPED_TRACE(c.work_ns);
        SCOPED_TRACE(c.join_ns);
        EXPECT_EQ(WorkerPool::render_wake_count(c.work_ns, c.join_ns, c.workers), c.woken);
    }
}

// The pacer keeps a render's workers only where chunks with them take at
// most two thirds of the time, and tries the losing way again every
// k_probe_every chunks for k_probe_length chunks. A chunk run just after a
// change of way is slower (the mix's state sits in other processors'
// caches), and is not counted: counting it made the way in use always look
// the faster. Nor is the render's first chunk, which pays for every first
// touch of the mix's state and media: a busy mix whose first chunk took
// longer than its chunks alone then ran the next 32 alone.
TEST(RenderPacer, KeepsWorkersOnlyWhileTheyPay) {
    struct Case {
        const char* what;
        std::uint64_t alone_ns, pooled_ns;  // what chunks of 4096 frames take each way
        std::uint64_t after_switch_ns;      // what the first chunk after a change of way takes
        std::uint64_t first_ns;             // what the render's first chunk takes
        bool can_pool;
        int pooled_chunks; // of the 96 after the first four
    };
    // A probe starts at the 32nd chunk, or as late as keeps its cost to a
    // sixty-fourth of the time (the 42nd where the workers take 160 us to
    // the thread's 120; past the 96 where the thread alone takes 470 us to
    // the workers' 250), and lasts two; it leaves the way as it was, so the
    // next one waits at least 64 chunks, past the 96.
    static_assert(RenderPacer::k_probe_every == 32 && RenderPacer::k_probe_length == 2);
    constexpr int probed = 2;
    for (const Case& c :
         { Case{ "workers pay", 470'000, 250'000, 0, 0, true, 96 },
           Case{ "workers cost", 120'000, 160'000, 0, 0, true, probed },
           Case{ "workers gain too little for their processors", 100'000, 72'000, 0, 0, true,
                 probed },
           Case{ "a chunk after a change of way is slow", 100'000, 72'000, 220'000, 0, true,
                 probed },
           Case{ "the first chunk is slower than any alone", 800'000, 100'000, 0, 1'200'000, true,
                 96 },
           Case{ "too little work to wake any", 40'000, 20'000, 0, 0, false, 0 } }) {
        SCOPED_TRACE(c.what);
        RenderPacer pacer;
        bool last = true;
        bool first = true;
        const auto run = [&](bool with) {
            const bool switched = !first && with != last;
            const std::uint64_t ns = first && c.first_ns != 0             ? c.first_ns
                                     : switched && c.after_switch_ns != 0 ? c.after_switch_ns
                                     : with                               ? c.pooled_ns
                                                                          : c.alone_ns;
            pacer.record(with, ns, 4096);
            first = false;
            last = with;
        };
        // The chunks run the way the pacer says: the workers are measured
        // from the render's second chunk on, the thread alone from its
        // second chunk on.
        const auto next = [&](bool expected, const char* why) {
            const bool with = pacer.pooled_next(c.can_pool);
            EXPECT_EQ(with, expected) << why;
            run(with);
        };
        next(c.can_pool, "the first chunk");
        if (c.can_pool) {
            next(true, "the first chunk counted");
            next(false, "the thread alone is measured");
            EXPECT_EQ(pacer.alone_ns(2048), 0u) << "the chunk after the switch counted";
        }
        next(false, "the thread alone is measured");
        EXPECT_EQ(pacer.alone_ns(2048), c.alone_ns / 2);
        int pooled = 0;
        for (int chunk = 0; chunk < 96; ++chunk) {
            const bool with = pacer.pooled_next(c.can_pool);
            pooled += with ? 1 : 0;
            run(with);
        }
        EXPECT_EQ(pooled, c.pooled_chunks);
    }
}

// A chunk slowed by the machine being busy elsewhere neither wakes workers
// for the chunks after it nor makes them look worth it.
TEST(RenderPacer, ASlowChunkNowAndThenChangesNothing) {
    RenderPacer pacer;
    // The render's first chunk, which is not counted, then one that is.
    pacer.record(true, 160'000, 4096);
    pacer.record(true, 160'000, 4096);
    int pooled = 0;
    for (int chunk = 0; chunk < 96; ++chunk) {
        const bool with = pacer.pooled_next(true);
        pooled += with ? 1 : 0;
        const std::uint64_t alone = chunk % 5 == 4 ? 900'000 : 120'000;
        pacer.record(with, with ? 160'000 : alone, 4096);
        if (chunk >= 4) {
            EXPECT_EQ(pacer.alone_ns(4096), 120'000u) << chunk;
        }
    }
    // One probe of the workers in the 96 chunks: it left the thread alone,
    // so the next waits twice as long, past them.
    EXPECT_EQ(pooled, static_cast<int>(RenderPacer::k_probe_length));
}

// Each probe that leaves the way as it was doubles the wait for the next, up
// to a bound; one that changes the way brings the wait back to its start, so
// a mix whose load changes late is still followed within the bound. No wait
// is so short that the probes cost more than a sixty-fourth of the time: the
// workers at 200 us a chunk to the thread's 120 are first probed after 85
// chunks, and the thread alone at 480 us to their 200 after 179.
TEST(RenderPacer, ProbesAWayThatStandsLessOftenAndOneThatChangedSoonAgain) {
    RenderPacer pacer;
    // Until chunk 1200 the workers cost; from it on the mix takes four times
    // as long alone and they pay.
    constexpr int k_busy_from = 1200;
    std::vector<bool> pooled;
    for (int chunk = 0; chunk < 2400; ++chunk) {
        const bool with = pacer.pooled_next(true);
        pooled.push_back(with);
        const bool busy = chunk >= k_busy_from;
        pacer.record(with, with ? 200'000 : (busy ? 480'000 : 120'000), 4096);
    }
    const int length = static_cast<int>(RenderPacer::k_probe_length);
    const int most = static_cast<int>(RenderPacer::k_probe_most);
    // 64 × 2 probe chunks × (200 - 120) / 120, and × (480 - 200) / 200.
    constexpr int k_first_quiet = 85, k_first_busy = 179;
    // Where each run of chunks the other way starts, after the first two
    // chunks that measure both ways.
    const auto starts = [&](bool way, int from, int to) {
        std::vector<int> out;
        for (int c = std::max(from, 3); c < to; ++c)
            if (pooled[static_cast<std::size_t>(c)] == way && pooled[static_cast<std::size_t>(c) - 1] != way)
                out.push_back(c);
        return out;
    };
    // A probe starts `wait` chunks after the last chunk of the one before.
    const std::vector<int> quiet = starts(true, 0, k_busy_from);
    ASSERT_GE(quiet.size(), 4u);
    EXPECT_EQ(quiet[0], 3 + k_first_quiet) << "after the four chunks that measure both ways";
    EXPECT_EQ(quiet[1] - quiet[0], length - 1 + 2 * k_first_quiet);
    EXPECT_EQ(quiet[2] - quiet[1], length - 1 + most);
    EXPECT_EQ(quiet.back() - quiet[quiet.size() - 2], length - 1 + most) << "the wait is bounded";
    // Once they pay, the workers come as soon as the chunks alone measure
    // it (before any probe, since the wait is long by now) and stay.
    const std::vector<int> busy = starts(true, k_busy_from, 2400);
    ASSERT_FALSE(busy.empty());
    EXPECT_LE(busy[0] - k_busy_from, static_cast<int>(RenderPacer::k_window));
    // The way changed: the thread alone is tried again at the first wait's
    // chunk of the new way, not after the longest.
    const std::vector<int> alone = starts(false, busy[0], 2400);
    ASSERT_FALSE(alone.empty());
    EXPECT_EQ(alone[0] - busy[0], k_first_busy - 1);
}

// A way that loses by far is probed less often than one that nearly wins:
// each probe of a mix eight times as fast with workers costs seven chunks'
// time, and the probes together cost at most a sixty-fourth of the render,
// from its start: with the first waits of 32 chunks, doubled after each
// probe, a six-minute render of such a mix (4219 chunks) spent three
// hundredths of its time on them.
TEST(RenderPacer, ProbesOfAFarSlowerWayCostLittleOfTheRender) {
    struct Case {
        const char* what;
        std::uint64_t alone_ns, pooled_ns;
        int chunks;
    };
    for (const Case& c :
         { Case{ "workers eight times as fast", 800'000, 100'000, 20000 },
           Case{ "workers eight times as fast, six minutes", 800'000, 100'000, 4219 },
           Case{ "workers a little faster", 150'000, 100'000, 20000 },
           Case{ "the thread alone eight times as fast", 100'000, 800'000, 20000 },
           Case{ "the thread alone eight times as fast, six minutes", 100'000, 800'000, 4219 } }) {
        SCOPED_TRACE(c.what);
        RenderPacer pacer;
        std::uint64_t spent = 0, best = 0;
        int changes = 0;
        bool last = true;
        for (int chunk = 0; chunk < c.chunks; ++chunk) {
            const bool with = pacer.pooled_next(true);
            changes += chunk > 0 && with != last ? 1 : 0;
            last = with;
            const std::uint64_t ns = with ? c.pooled_ns : c.alone_ns;
            pacer.record(with, ns, 4096);
            spent += ns;
            best += std::min(c.alone_ns, c.pooled_ns);
        }
        EXPECT_LE(static_cast<double>(spent - best), static_cast<double>(best) / 40)
            << "probes cost too much";
        EXPECT_GE(changes, c.chunks / 1000) << "the losing way is still probed";
    }
}

// Only pooled chunks measure how long a woken worker takes to join: one
// wake-up delayed by the machine must not rule the workers out of every
// chunk after it, yet joins that stay slow do.
TEST(RenderPacer, OneSlowJoinDoesNotKeepTheWorkersOut) {
    constexpr std::uint64_t k_alone = 1'200'000;  // a chunk of 4096 frames alone
    struct Case {
        const char* what;
        std::vector<std::uint64_t> joins;
        std::size_t woken;
    };
    const Case cases[] = {
        { "quick joins", { 40'000, 38'000, 45'000 }, 7 },
        { "one slow join among quick ones", { 40'000, 38'000, 45'000, 3'800'000 }, 7 },
        { "one slow join first", { 3'800'000, 40'000, 38'000 }, 7 },
        { "joins that stay slow", { 40'000, 1'900'000, 1'950'000, 1'880'000 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderPacer pacer;
        EXPECT_EQ(pacer.join_ns(), 0u) << "none measured yet";
        // The render's first chunk is not counted.
        pacer.record(false, k_alone, 4096);
        pacer.record(false, k_alone, 4096);
        for (std::uint64_t join : c.joins)
            pacer.record_join(join);
        EXPECT_EQ(WorkerPool::render_wake_count(pacer.alone_ns(4096), pacer.join_ns(), 7), c.woken);
    }
}

// A mix that gets busier turns the workers on within a few probes: the
// estimates follow the chunks as they come.
TEST(RenderPacer, FollowsAMixThatGetsBusier) {
    RenderPacer pacer;
    // The first chunk of each way is not counted.
    for (const bool with : { true, true, false, false })
        pacer.record(with, with ? 160'000 : 120'000, 4096);
    int first_pooled = -1;
    for (int chunk = 0; chunk < 8 * static_cast<int>(RenderPacer::k_probe_every); ++chunk) {
        const bool with = pacer.pooled_next(true);
        if (with && first_pooled < 0 && chunk > 0)
            first_pooled = chunk;
        // From now on the mix takes four times as long alone; with workers
        // it takes a little more than before.
        pacer.record(with, with ? 200'000 : 480'000, 4096);
    }
    ASSERT_GE(first_pooled, 0);
    EXPECT_LE(first_pooled, static_cast<int>(RenderPacer::k_probe_every));
    int pooled = 0;
    for (int chunk = 0; chunk < 512; ++chunk) {
        const bool with = pacer.pooled_next(true);
        pooled += with ? 1 : 0;
        pacer.record(with, with ? 200'000 : 480'000, 4096);
    }
    // The probes of the thread alone since the change left the workers on.
    // Each costs 280/200 of a chunk, so they come at most every 179 chunks
    // (a sixty-fourth of the time): three of two chunks at most in 512.
    EXPECT_GE(pooled, 512 - 3 * static_cast<int>(RenderPacer::k_probe_length));
}

TEST(WorkerPool, LiveWorkersFollowTheProcessorsTheProcessMayUse) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved))
            allowed.push_back(cpu);
    struct Case {
        std::size_t cpus, workers;
    };
    for (Case c : { Case { 1, 0 }, Case { 2, 1 }, Case { 3, 2 } }) {
        if (allowed.size() < c.cpus)
            continue;
        SCOPED_TRACE(c.cpus);
        cpu_set_t confined;
        CPU_ZERO(&confined);
        for (std::size_t i = 0; i < c.cpus; ++i)
            CPU_SET(allowed[i], &confined);
        if (sched_setaffinity(0, sizeof(confined), &confined) != 0)
            GTEST_SKIP() << "the test thread cannot be confined to fewer processors here";
        {
            WorkerPool live(std::nullopt);
            EXPECT_EQ(live.worker_count(), c.workers);
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
    }
}

TEST(WorkerPool, ConfiguredPoolsRunPooledWithoutLoadSwitching) {
    WorkerPool render(3);
    EXPECT_EQ(render.worker_count(), 3u);
    EXPECT_TRUE(render.use_workers);
    EXPECT_FALSE(render.auto_switch);
    WorkerPool none(0);
    EXPECT_EQ(none.worker_count(), 0u);
}

/** What the work beside a chunk and the chunk's nodes saw of each other. */
struct BesideLog {
    std::atomic<int> runs{ 0 };
    std::atomic<bool> done{ false };
    std::atomic<int> started{ 0 };
    /** The work beside found a node running (started, waiting for it). */
    bool saw_a_node = false;
    /** Nodes that found the work beside done when they started, and by
        the time they ended. */
    std::atomic<int> after_it{ 0 };
    std::atomic<int> ended_after_it{ 0 };
};

/** Waits, two seconds at most, for the work beside its chunk to be done. */
class WaitsBesideNode : public Node {
public:
    explicit WaitsBesideNode(BesideLog& log) : log_(log) {}
    void process(const ProcessContext&) noexcept override {
        if (log_.done.load())
            ++log_.after_it;
        ++log_.started;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!log_.done.load() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        if (log_.done.load())
            ++log_.ended_after_it;
    }

private:
    BesideLog& log_;
};

// The work beside a chunk runs once, on the calling thread, after the
// workers are woken and while they run the chunk's first nodes, so that
// neither waits for the other; without a worker to wake, before any node.
// Here each node waits for the work beside and the work beside waits for a
// node to start: run before the wake-ups, it would find no node running, and
// run after the chunk, every node would wait for it in vain.
TEST(WorkerPool, WorkBesideAChunkRunsOnceWhileItsWorkersRunIt) {
    struct Case {
        const char* what;
        std::size_t workers;
        std::chrono::milliseconds wait_for_a_node;
    };
    const Case cases[] = { { "three workers", 3, std::chrono::seconds(2) },
                           { "no worker to wake", 0, std::chrono::milliseconds(50) } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BesideLog log;
        Graph g;
        for (int i = 0; i < 4; ++i)
            g.add_node("waits", NodeKind::Processing, 0, 1, std::make_unique<WaitsBesideNode>(log));
        auto s = Schedule::compile(g, {}, 32);
        WorkerPool pool(c.workers);
        // Long enough for the workers to park, so that only the wake-ups
        // bring them in.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        TimeRecord time;
        struct Context {
            BesideLog& log;
            std::chrono::milliseconds wait;
        } context{ log, c.wait_for_a_node };
        BesideWork beside{ [](void* p) noexcept {
                              Context& w = *static_cast<Context*>(p);
                              ++w.log.runs;
                              const auto give_up = std::chrono::steady_clock::now() + w.wait;
                              while (w.log.started.load() == 0 &&
                                     std::chrono::steady_clock::now() < give_up)
                                  std::this_thread::yield();
                              w.log.saw_a_node = w.log.started.load() > 0;
                              w.log.done = true;
                          },
                           &context };
        for (int chunk = 0; chunk < 2; ++chunk)
            pool.run_pooled(*s, 32, time, &beside);
        EXPECT_EQ(log.runs.load(), 1) << "once, however many chunks it is handed to";
        EXPECT_EQ(log.started.load(), 8);
        EXPECT_EQ(log.ended_after_it.load(), 8) << "a node waited in vain";
        if (c.workers > 0) {
            EXPECT_TRUE(log.saw_a_node) << "it ran before the workers were woken";
        } else {
            EXPECT_FALSE(log.saw_a_node);
            EXPECT_EQ(log.after_it.load(), 8) << "alone, before every node";
        }
    }
}

// A render's workers wait for the next chunk in sleeps of their own, so
// that chunks back to back need no wake-up calls: only the first chunk and
// the first after the two that the pacer runs alone (longer than the wait)
// find workers parked, three calls each at most. Parked as soon as they
// left a chunk, the three workers took three calls nearly every chunk.
TEST(WorkerPool, RenderWorkersComeToChunksBackToBackUnwoken) {
    Graph g;
    for (int i = 0; i < 8; ++i)
        g.add_node("busy", NodeKind::Processing, 0, 1, std::make_unique<BusyNode>(100'000, 1));
    auto s = Schedule::compile(g, {}, 32);
    WorkerPool pool(3);
    TimeRecord time;
    constexpr int k_chunks = 20;
    for (int chunk = 0; chunk < k_chunks; ++chunk)
        pool.run_pooled(*s, 32, time);
    // Two wakings of three, and room for a worker the machine held up past
    // its wait now and then.
    EXPECT_LE(pool.wake_calls(), 12u);
}

TEST(WorkerPool, DroppingWakesAndJoinsParkedWorkers) {
    auto pool = std::make_unique<WorkerPool>(4);
    // Long enough for every worker to use up its spins and park.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pool.reset();
    SUCCEED();
}

double process_cpu_seconds() {
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A live worker with nothing ready sleeps now and then instead of spinning
// through the whole chunk: seven of them spinning through a chunk that
// waited for sandboxed plug-ins took the processors from the audio thread of
// their own process. Here one entry holds its thread for 300 ms while the
// others are done at once; the process spends far less processor time than
// the two busy threads plus every worker spinning would (a machine busy
// elsewhere only lowers it).
TEST(WorkerPool, LiveWorkersWithNothingReadySleepNowAndThen) {
    WorkerPool live(std::nullopt);
    const std::size_t workers = live.worker_count();
    if (workers < 3)
        GTEST_SKIP() << "too few processors for the pool to matter";
    Graph g;
    g.add_node("busy", NodeKind::Processing, 0, 1, std::make_unique<BusyNode>(300'000'000, 1));
    for (int i = 0; i < 4; ++i)
        g.add_node("quick", NodeKind::Processing, 0, 1, std::make_unique<PassNode>());
    auto s = Schedule::compile(g, {}, 32);
    TimeRecord time;
    const double cpu0 = process_cpu_seconds();
    const auto wall0 = std::chrono::steady_clock::now();
    live.run_pooled(*s, 32, time);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = process_cpu_seconds() - cpu0;
    EXPECT_GE(wall, 0.3);
    // Spinning all along: 2 + workers; resting, each worker spends about
    // half of its time asleep; the bound asks for a quarter.
    EXPECT_LT(cpu, wall * (2.0 + 0.75 * static_cast<double>(workers))) << workers << " workers";
}

TEST(Parker, KeepsAnEarlyWakeUp) {
    Parker p;
    p.unpark();
    p.park();  // returns at once
    std::atomic<bool> woke { false };
    std::thread t([&] {
        p.park();
        woke = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    p.unpark();
    t.join();
    EXPECT_TRUE(woke.load());
}

} // namespace
} // namespace orvella::engine

namespace orvella::engine {
namespace {

// The switch is read once per process, so the run without real-time
// scheduling happens in a child process of its own.
void run_live_workers_without_realtime() {
    log::testing::LogCapture log("orvella_engine::pool");
    {
        WorkerPool live(std::nullopt);
        EXPECT_TRUE(live.auto_switch);
        EXPECT_FALSE(live.use_workers) << "the live engine starts single-threaded";
        // Each worker reports once, then keeps serving chunks.
        for (int i = 0; i < 200 && log.count(log::Level::Warn,
                                             "engine worker without real-time priority: real-time scheduling is off") < static_cast<int>(live.worker_count());
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(log.count(log::Level::Warn, "engine worker without real-time priority: real-time scheduling is off"),
                  static_cast<int>(live.worker_count()));
        Graph g;
        std::vector<testing::CountingNode*> nodes;
        for (int i = 0; i < 8; ++i) {
            auto n = std::make_unique<testing::CountingNode>();
            nodes.push_back(n.get());
            g.add_node("c", NodeKind::Processing, 0, 1, std::move(n));
        }
        auto s = Schedule::compile(g, {}, 32);
        TimeRecord time;
        for (int chunk = 0; chunk < 20; ++chunk)
            live.run_pooled(*s, 32, time);
        for (auto* n : nodes)
            EXPECT_EQ(n->processed.load(), 20);
    }
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(WorkerPool, LiveWorkersWithoutRealTimeStillWork) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* before = std::getenv("ORVELLA_NO_REALTIME");
    const std::string saved = before ? before : "";
    ::setenv("ORVELLA_NO_REALTIME", "1", 1);
    EXPECT_EXIT(run_live_workers_without_realtime(), ::testing::ExitedWithCode(0), "");
    if (before)
        ::setenv("ORVELLA_NO_REALTIME", saved.c_str(), 1);
    else
        ::unsetenv("ORVELLA_NO_REALTIME");
}

} // namespace
} // namespace orvella::engine
