#pragma once
/** The worker pool: threads that share the node work of one chunk.

    Each `EngineProcessor` owns one pool. For a pooled chunk the audio thread
    publishes the job, wakes the workers and works on it alongside them;
    entries are handed out through the schedule's ready queue as soon as all
    their predecessors finished. No lock anywhere: atomic counters, short
    spinning and per-thread parking (a futex word per worker). Between jobs a
    live worker spins 2000 pause instructions, then parks, so a worker without
    real-time priority never burns a core while the engine is idle; render
    workers park at once and wake only as many as the work needs.

    Threads: construction and destruction on the interface thread;
    `run_pooled` on the audio thread.  [ui] / [audio] */

#include "orvella/engine/node.hpp"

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
    void unpark() noexcept;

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
    alignas(64) std::atomic<std::uint32_t> sum_done { 0 };
    /** One per worker, filled before any worker starts. */
    std::vector<Parker*> parkers;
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
        nanoseconds. A render pool whose previous chunk would wake no worker
        runs the entries on the calling thread alone, in schedule order and
        without the ready queue.  [audio] */
    std::uint64_t run_pooled(Schedule& schedule, std::size_t frames,
                             const TimeRecord& time) noexcept;

    /** Makes the workers lower themselves to idle priority at their next job;
        set before the first chunk of a background render.  [ui] */
    void set_idle() noexcept { shared_->idle.store(true); }

    std::size_t worker_count() const noexcept { return threads_.size(); }

    /** How many workers a render pool wakes for a chunk, given the summed
        node work of its previous chunk (0: none yet, all are woken): one per
        150 µs of work, so a small mix is not slowed by waking threads it
        cannot keep busy.  [any] */
    static std::size_t render_wake_count(std::uint64_t previous_work_ns, std::size_t workers) noexcept;

    bool auto_switch = false;
    bool use_workers = false;

private:
    struct Worker;
    std::vector<std::unique_ptr<Parker>> parkers_;
    std::vector<std::thread> threads_;
    std::shared_ptr<PoolShared> shared_;
    std::uint64_t previous_work_ns_ = 0;
};

/** The loop that the audio thread and every worker run during a pooled
    chunk. A thread runs the first successor an entry makes ready itself
    and queues the others; a thread with nothing ready helps fill the wide
    sum another one is filling, if any. With `leave_when_idle` (render workers) the
    thread leaves as soon as nothing is ready; the thread that started the
    chunk never does, so the chunk always completes.  [audio] */
void work_loop(PoolShared& shared, bool leave_when_idle = false) noexcept;

} // namespace orvella::engine
