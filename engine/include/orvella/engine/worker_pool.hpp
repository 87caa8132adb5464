#pragma once
/** The worker pool: threads that share the node work of one chunk.

    Each `EngineProcessor` owns one pool. For a pooled chunk the audio thread
    publishes the job, wakes the workers and works on it alongside them;
    entries are handed out through the schedule's ready queue as soon as all
    their predecessors finished. No lock anywhere: atomic counters, short
    spinning and per-thread parking (a futex word per worker). Between jobs a
    live worker spins 2000 pause instructions, then parks, so a worker without
    real-time priority never burns a core while the engine is idle. Render
    workers leave a chunk as soon as nothing is ready and wait for the next
    in short sleeps of their own for a fraction of a millisecond before
    they park, and a render wakes them only for chunks that have work
    enough and only while chunks with them have been faster than chunks
    without.

    Threads: construction and destruction on the interface thread;
    `run_pooled` on the audio thread.  [ui] / [audio] */

#include "orvella/engine/node.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace orvella::engine {

class Schedule;

/** One thread's park/unpark token. `unpark` before `park` makes the next
    park return at once (the wake-up is kept).  [any] */
class Parker {
public:
    void park() noexcept;
    /** True when the thread was parked and had to be woken by a call to
        the system.  [any] */
    bool unpark() noexcept;

private:
    std::atomic<int> state_ { 0 };  // 0 empty, -1 parked, 1 notified
};

struct PoolShared {
    // The job is written only while no worker is inside a chunk.
    std::atomic<Schedule*> schedule { nullptr };
    std::atomic<std::size_t> frames { 0 };
    TimeRecord time;
    // Counters that every thread of a chunk writes sit on lines of their own,
    // so a decrement does not evict what the spinning threads read.
    alignas(64) std::atomic<std::uint64_t> generation { 0 };
    alignas(64) std::atomic<std::uint64_t> busy { 0 };
    alignas(64) std::atomic<std::uint64_t> remaining { 0 };
    alignas(64) std::atomic<std::uint64_t> total_ns { 0 };
    alignas(64) std::atomic<bool> active { false };
    std::atomic<bool> shutdown { false };
    std::atomic<bool> idle { false };
    /** The wide sum being shared out (one at a time): bits 40 to 63 hold its
        entry's index + 1 (0: none), 24 to 39 its piece count, 0 to 23 the
        next piece to claim, so a claim is one compare-and-swap that also
        names the sum. */
    alignas(64) std::atomic<std::uint64_t> sum_state { 0 };
    /** Render pools: when the chunk was published, and how long after it the
        first woken worker came (0: none yet). */
    alignas(64) std::atomic<std::uint64_t> published_ns { 0 };
    std::atomic<std::uint64_t> first_join_ns { 0 };
    alignas(64) std::atomic<std::uint32_t> sum_done { 0 };
    /** The threads among which the chunk's starts are dealt (the calling
        thread and the workers woken for it), and how many of the starts
        no thread has taken yet. */
    alignas(64) std::atomic<std::uint32_t> shares { 1 };
    alignas(64) std::atomic<std::uint32_t> starts_left { 0 };
    /** One per worker, filled before any worker starts. */
    std::vector<Parker*> parkers;
};

/** Whether a render pool's workers take part in its next chunk: only while
    chunks with them have lately taken at most two thirds of the time per
    frame of chunks without. Less than that does not pay for the processors
    the workers take from the rest of the machine: 128 plain tracks ran
    their chunks 1.4 times as fast with seven workers, and the render as a
    whole no faster, on three times the processor time. The way not in use
    is measured again for `k_probe_length` chunks, `k_probe_every` chunks
    after the way last changed, so that a mix whose load changes is
    followed; each probe that leaves the way as it was doubles the wait
    for the next, up to `k_probe_most` chunks (about 22 s of 48 kHz audio).
    Where the way that lost is so much slower that probing it that often
    would cost more than 1/`k_probe_cost_share` of the time, every wait is
    as long as that takes, the first one too: every probe of the workers
    costs their processors, and a plain mix probed every 32 chunks spent
    7 % more processor time than one never probed; a probe of the thread
    alone costs a busy mix its time, and 32 tracks with a plate reverb
    each, eight times as fast with seven workers, spent 6 % of their
    render on probes every 256 chunks, and 3 % on the doubled waits from
    32 chunks on. The
    first chunk
    after a change of way is not counted, since it pays for moving the
    mix's state from the caches of the processors that ran the last one
    (a chunk run alone just after pooled ones took twice as long as the
    next), nor the render's first, which pays for the first touch of all
    of it (a busy mix's took longer than its chunks alone, and the 32
    after it ran alone). Each way counts the median of its
    last `k_window` chunks: a chunk slowed now and then by a machine busy
    elsewhere moves it little, and unlike the least of them it does not
    favour the way whose times spread wider (waking threads varies more
    than running alone). Knows nothing of threads: the pool feeds it the
    wall time of each chunk.  [audio] */
class RenderPacer {
public:
    static constexpr std::uint32_t k_probe_every = 32;
    static constexpr std::uint32_t k_probe_most = 256;
    static constexpr std::uint32_t k_probe_length = 2;
    static constexpr std::size_t k_window = 8;
    static constexpr std::uint64_t k_probe_cost_share = 64;

    /** True when the next chunk should run with workers; `can_pool` is
        false when there is too little work to wake any.  [audio] */
    bool pooled_next(bool can_pool) noexcept;
    void record(bool pooled, std::uint64_t wall_ns, std::size_t frames) noexcept;
    /** The measured time of a chunk of `frames` run alone (0: not known).  [audio] */
    std::uint64_t alone_ns(std::size_t frames) const noexcept;
    /** How long the first woken worker took to join a pooled chunk.  [audio] */
    void record_join(std::uint64_t ns) noexcept { joins_.add(ns); }
    /** The typical join of the last pooled chunks (0: none yet). Like the
        chunks' times, the median: one wake-up delayed by the machine must
        not keep the workers out of every chunk after it, since only pooled
        chunks measure it again.  [audio] */
    std::uint64_t join_ns() const noexcept { return joins_.typical; }

private:
    /** The fewest chunks between probes of the way that lost for them to
        cost at most 1/`k_probe_cost_share` of the time (0: they cost
        nothing).  [audio] */
    std::uint32_t costly_wait(bool pooled_wins) const noexcept;
    // Nanoseconds per 1024 frames of the last chunks run one way.
    struct Recent {
        std::array<std::uint64_t, k_window> values {};
        std::size_t count = 0;
        std::uint64_t typical = 0;  // their lower median; 0 while none
        void add(std::uint64_t value) noexcept;
    };
    Recent alone_;
    Recent pooled_;
    Recent joins_;
    std::uint32_t chunks_ = 0;
    std::uint32_t probe_wait_ = k_probe_every;
    std::uint32_t probe_left_ = 0;
    /** A probe is under way or just ended. */
    bool probing_ = false;
    /** The way that won at the last chunk, once both ways were measured. */
    bool way_ = false;
    bool decided_ = false;
    bool recorded_any_ = false;
    bool last_pooled_ = false;
};

/** The live pool's switch between chunks, from the measured work of each
    (the wall time of a chunk run alone, the summed run time of its entries
    pooled): on for the next chunk once two chunks in a row took more than
    40 % of their duration, so a mix that grows waits one chunk for help,
    and one chunk slowed by the machine (the thread preempted) switches
    nothing; off again only once the pooled chunks of at least
    `k_quiet_span_ns` of audio have together taken 20 % or less of it. A
    mix whose work lies between the two is left pooled: one quick chunk no
    longer switches the pool off for the next slow one to switch it on
    again, each switch moving the mix's buffers to other caches.  [audio] */
class PoolSwitch {
public:
    static constexpr std::uint64_t k_quiet_span_ns = 500'000'000;

    /** Whether the chunk after this one runs pooled; `current` is whether
        this one did.  [audio] */
    bool next(bool current, std::uint64_t work_ns, std::size_t frames, std::uint32_t sample_rate) noexcept;

private:
    bool over_ = false;          // alone: the last chunk took more than 40 %
    std::uint64_t span_ns_ = 0;  // pooled: audio of the chunks measured together so far
    std::uint64_t work_ns_ = 0;  // and their summed work
};

/** Work that the thread running a block does beside the block's nodes,
    once: right after it has woken the workers for the block's first chunk,
    so that it runs while they do, or before the nodes when no worker is
    woken for them. It touches neither the block's buffers nor anything a
    node reads or writes. Only offline renders give one (they take out the
    block before and see to their media's pages in it), on their own
    thread, where it may do what that thread may; the live engine's blocks
    run none.  [audio] */
struct BesideWork {
    void (*run)(void* context) noexcept = nullptr;
    void* context = nullptr;

    /** Runs it unless it already ran or there is none.  [audio] */
    void run_once() noexcept {
        if (run == nullptr)
            return;
        const auto work = run;
        run = nullptr;
        work(context);
    }
};

class WorkerPool {
public:
    /** Without a count (live engine): the machine's available parallelism
        minus 1, at most 7; load-driven switching; real-time priority asked.
        With a count (renders): that many workers, pooled from the first
        chunk, normal priority.  [ui] */
    explicit WorkerPool(std::optional<std::size_t> configured_workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /** Workers for the live engine given the reported parallelism (0 when
        unknown).  [any] */
    static std::size_t live_worker_count(std::size_t available_parallelism) noexcept;

    /** Processors this process may run on (its CPU affinity), or the
        machine's count when the affinity cannot be read; 0 when neither is
        known.  [any] */
    static std::size_t available_parallelism() noexcept;

    /** Runs every processing entry of the schedule for one chunk on the audio
        thread and the workers; returns the summed run time of the entries in
        nanoseconds. A render pool runs a chunk that would wake no worker, or
        that its pacer keeps alone, on the calling thread, in schedule order
        and without the ready queue. `beside`, when given, runs on the calling
        thread once the workers are woken, before it joins them, or before
        the chunk when none is.  [audio] */
    std::uint64_t run_pooled(Schedule& schedule, std::size_t frames, const TimeRecord& time,
                             BesideWork* beside = nullptr) noexcept;

    /** Runs every processing entry of the schedule for one chunk on the
        calling thread alone; gives the wall time. In schedule order, or,
        when some entries' work runs elsewhere, through the ready queue as
        `work_loop` does, so that each of those is started as soon as its
        inputs are ready and finished only once nothing else is.  [audio] */
    std::uint64_t run_alone(Schedule& schedule, std::size_t frames, const TimeRecord& time) noexcept;

    /** Makes the workers lower themselves to idle priority at their next job;
        set before the first chunk of a background render.  [ui] */
    void set_idle() noexcept { shared_->idle.store(true); }

    std::size_t worker_count() const noexcept { return threads_.size(); }

    /** The calls to the system that chunks made to wake parked workers so
        far.  [audio] */
    std::uint64_t wake_calls() const noexcept { return wake_calls_; }

    /** How many workers a render pool wakes for a chunk, given the node work
        of a chunk run alone (0: not known yet, all are woken) and how long a
        woken worker has lately taken to join a chunk: as many as leave every
        thread at least 100 µs of the work left once one could join, so a
        small mix is not slowed by waking threads that would arrive with
        little left to share.  [any] */
    static std::size_t render_wake_count(std::uint64_t alone_work_ns, std::uint64_t join_ns,
                                         std::size_t workers) noexcept;

    bool auto_switch = false;
    bool use_workers = false;
    /** What `run_chunk` switches `use_workers` by when `auto_switch`. */
    PoolSwitch load_switch;

private:
    struct Worker;
    /** The chunk's counters, and its starts dealt among `threads` threads.  [audio] */
    void open_chunk(Schedule& schedule, std::size_t frames, const TimeRecord& time, std::size_t threads) noexcept;
    std::vector<std::unique_ptr<Parker>> parkers_;
    std::vector<std::thread> threads_;
    std::shared_ptr<PoolShared> shared_;
    RenderPacer pacer_;
    std::uint64_t wake_calls_ = 0;
};

/** What a thread of a pooled chunk does while nothing is ready: the thread
    that started the chunk spins (a pause, a yield now and then), a live
    worker spins and sleeps 20 us now and then, a render worker leaves the
    chunk at once. */
enum class IdleWorker { Spin, Rest, Leave };

/** The loop that the audio thread and every worker run during a pooled
    chunk. The entries that wait for nothing (the heads of the track chains)
    are dealt out in schedule order, one to each thread in turn: the thread
    that started the chunk is thread 0, worker k thread k + 1, and a thread
    takes its own in order before it takes another's, from the back. So a
    track comes back to the core that ran it in the chunk before, whose
    caches still hold its processors' state, for as long as the same
    threads take part; only a thread left without work takes a start that
    another was dealt. A thread runs the first successor an entry makes
    ready itself and queues the others, and takes from that queue before
    its starts; a thread with nothing ready helps fill the wide sum another
    one is filling, if any. An entry whose work runs elsewhere is started
    and queued again behind what is ready, to be finished by whichever
    thread takes it then; only that releases its successors. The thread
    that started the chunk never leaves it early, so the chunk always
    completes.  [audio] */
void work_loop(PoolShared& shared, IdleWorker idle = IdleWorker::Spin, std::size_t thread = 0) noexcept;

} // namespace orvella::engine
