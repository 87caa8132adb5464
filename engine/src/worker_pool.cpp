#include "orvella/engine/worker_pool.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/engine/realtime.hpp"
#include "orvella/engine/schedule.hpp"

#include "log.hpp"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <system_error>

namespace orvella::engine {
namespace {

constexpr int k_empty = 0;
constexpr int k_parked = -1;
constexpr int k_notified = 1;
constexpr int k_spins_before_park = 2000;
// A render worker that finds nothing ready this long leaves the chunk to the
// threads still in it and parks: the tail of a chunk (the master chain) is
// serial, and spinning through it only burns CPU.
constexpr std::uint32_t k_idle_rounds_before_leaving = 256;
// Waking a worker costs a few microseconds of system time on both sides; a
// render wakes one per this much measured node work of its previous chunk.
constexpr std::uint64_t k_work_per_woken_worker_ns = 150'000;

// One round of waiting for other threads of a chunk. Mostly a pause; every
// 1024th round a yield, so that a worker without real-time priority that was
// preempted on this core gets to finish its entry instead of being spun on.
void relax(std::uint32_t& rounds) noexcept {
    if (++rounds % 1024 == 0)
        sched_yield();
    else
        cpu_pause();
}

void futex_wait(std::atomic<int>* word, int expected) noexcept {
    syscall(SYS_futex, reinterpret_cast<int*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futex_wake(std::atomic<int>* word) noexcept {
    syscall(SYS_futex, reinterpret_cast<int*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void worker_main(std::shared_ptr<PoolShared> shared, std::size_t index, bool realtime) {
    Parker* parker = shared->parkers[index];
    DenormalGuard denormals;
    if (realtime) {
        if (auto status = set_realtime_priority(70); !status)
            detail::warn_with(detail::k_log_pool, "engine worker without real-time priority: ",
                              status.error().message);
    }
    std::uint64_t seen = 0;
    bool lowered = false;
    // Render workers park at once between chunks: the render thread starts
    // the next chunk without waiting for anything, so spinning wins nothing.
    const int spins_before_park = realtime ? k_spins_before_park : 0;
    int spins = 0;
    for (;;) {
        bool stop = false;
        while (shared->generation.load() == seen) {
            if (spins < spins_before_park) {
                cpu_pause();
                ++spins;
            } else {
                parker->park();
            }
            if (shared->shutdown.load()) {
                stop = true;
                break;
            }
        }
        if (stop)
            break;
        seen = shared->generation.load();
        if (!realtime) {
            const std::size_t wake = shared->wake.load();
            for (std::size_t child = 2 * index + 1; child <= 2 * index + 2 && child < wake; ++child)
                shared->parkers[child]->unpark();
        }
        if (!lowered && shared->idle.load()) {
            (void)set_idle_priority();
            lowered = true;
        }
        // Count in before looking at `active`: the audio thread closes the job
        // before it waits for `busy`, so a late worker never enters a job that
        // was already left and may be reused.
        shared->busy.fetch_add(1);
        if (shared->active.load()) {
            rt::NoAllocScope no_alloc;
            work_loop(*shared, !realtime);
        }
        shared->busy.fetch_sub(1);
        if (shared->shutdown.load())
            break;
        spins = 0;
    }
}

} // namespace

void Parker::park() noexcept {
    // A kept wake-up (notified) is consumed at once.
    if (state_.fetch_sub(1) == k_notified)
        return;
    for (;;) {
        futex_wait(&state_, k_parked);
        int expected = k_notified;
        if (state_.compare_exchange_strong(expected, k_empty))
            return;
        // Spurious wake-up: keep waiting while still parked.
    }
}

void Parker::unpark() noexcept {
    if (state_.exchange(k_notified) == k_parked)
        futex_wake(&state_);
}

// The affinity, not the machine: a process confined to a few cores (taskset,
// a container's cpuset) must not start workers that then fight over them.
std::size_t WorkerPool::available_parallelism() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<std::size_t>(count);
    }
    return std::thread::hardware_concurrency();
}

std::size_t WorkerPool::live_worker_count(std::size_t available) noexcept {
    if (available == 0)
        return 0;
    return std::min<std::size_t>(available - 1, 7);
}

WorkerPool::WorkerPool(std::optional<std::size_t> configured)
    : shared_(std::make_shared<PoolShared>()) {
    const bool live = !configured.has_value();
    const std::size_t count = live ? live_worker_count(available_parallelism())
                                   : *configured;
    auto_switch = live;
    use_workers = !live;
    for (std::size_t i = 0; i < count; ++i) {
        parkers_.push_back(std::make_unique<Parker>());
        shared_->parkers.push_back(parkers_.back().get());
    }
    for (std::size_t i = 0; i < count; ++i) {
        try {
            std::thread t(worker_main, shared_, threads_.size(), live);
            // Kernel thread names hold 15 characters: "orvella-worker-0" would be refused.
            std::string name = "orvella-worker" + std::to_string(i);
            pthread_setname_np(t.native_handle(), name.c_str());
            threads_.push_back(std::move(t));
        } catch (const std::system_error& e) {
            detail::warn_with(detail::k_log_pool, "cannot start engine worker: ", e.what());
        }
    }
}

WorkerPool::~WorkerPool() {
    shared_->shutdown.exchange(true);
    for (auto& p : parkers_)
        p->unpark();
    for (auto& t : threads_)
        if (t.joinable())
            t.join();
}

std::size_t WorkerPool::render_wake_count(std::uint64_t previous_work_ns, std::size_t workers) noexcept {
    if (previous_work_ns == 0)
        return workers;
    return static_cast<std::size_t>(std::min<std::uint64_t>(previous_work_ns / k_work_per_woken_worker_ns, workers));
}

void work_loop(PoolShared& shared, bool leave_when_idle) noexcept {
    Schedule& schedule = *shared.schedule.load();
    const std::size_t frames = shared.frames.load();
    const TimeRecord& time = shared.time;
    // Summed here and added once: the total is the same, the shared line is
    // touched once per thread instead of once per entry.
    std::uint64_t own_ns = 0;
    std::uint32_t idle_rounds = 0;
    while (shared.remaining.load() != 0) {
        std::uint32_t i = 0;
        if (!schedule.ready->pop(i)) {
            if (leave_when_idle && idle_rounds >= k_idle_rounds_before_leaving)
                break;
            relax(idle_rounds);
            continue;
        }
        idle_rounds = 0;
        const std::uint64_t t0 = monotonic_ns();
        ScheduledNode& entry = schedule.entries[i];
        run_entry(entry, frames, time);
        const std::uint64_t t1 = monotonic_ns();
        own_ns += t1 > t0 ? t1 - t0 : 0;
        for (std::uint32_t s : entry.successors) {
            if (schedule.predecessors_left[s].fetch_sub(1) == 1) {
                while (!schedule.ready->push(s))
                    cpu_pause();
            }
        }
        shared.remaining.fetch_sub(1);
    }
    shared.total_ns.fetch_add(own_ns);
}

std::uint64_t WorkerPool::run_pooled(Schedule& schedule, std::size_t frames,
                                     const TimeRecord& time) noexcept {
    PoolShared& s = *shared_;
    const std::size_t wake = auto_switch ? threads_.size() : render_wake_count(previous_work_ns_, threads_.size());
    if (wake == 0) {
        // Work that would not keep one more thread busy runs on this thread
        // alone, in schedule order, without the ready queue's traffic; its
        // time still decides how many workers the next chunk wakes.
        const std::uint64_t t0 = monotonic_ns();
        for (ScheduledNode& entry : schedule.entries)
            if (entry.kind == NodeKind::Processing)
                run_entry(entry, frames, time);
        const std::uint64_t t1 = monotonic_ns();
        previous_work_ns_ = std::max<std::uint64_t>(t1 > t0 ? t1 - t0 : 0, 1);
        return previous_work_ns_;
    }
    s.total_ns.store(0);
    for (std::size_t k = 0; k < schedule.entries.size(); ++k) {
        const std::uint32_t count = schedule.predecessor_count[k];
        schedule.predecessors_left[k].store(count);
        if (count == 0 && schedule.entries[k].kind == NodeKind::Processing)
            schedule.ready->push(static_cast<std::uint32_t>(k));
    }
    s.remaining.store(schedule.runnable);
    s.schedule.store(&schedule);
    s.frames.store(frames);
    s.time = time;
    s.active.exchange(true);
    s.wake.store(wake);
    s.generation.fetch_add(1);
    if (auto_switch) {
        // Live workers mostly still spin; waking one that does costs nothing.
        for (std::size_t k = 0; k < wake; ++k)
            parkers_[k]->unpark();
    } else {
        parkers_[0]->unpark();
    }
    work_loop(s);
    s.active.exchange(false);
    std::uint32_t idle_rounds = 0;
    while (s.busy.load() != 0)
        relax(idle_rounds);
    previous_work_ns_ = s.total_ns.load();
    return previous_work_ns_;
}

} // namespace orvella::engine
