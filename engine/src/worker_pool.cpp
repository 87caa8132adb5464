#include "orvella/engine/worker_pool.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/engine/realtime.hpp"
#include "orvella/engine/schedule.hpp"

#include "log.hpp"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <climits>
#include <string>
#include <system_error>

namespace orvella::engine {
namespace {

constexpr int k_empty = 0;
constexpr int k_parked = -1;
constexpr int k_notified = 1;
constexpr int k_spins_before_park = 2000;
// Waking a worker costs a switch of task on both sides and spreads the
// chunk's buffers over more caches: a render wakes workers only while each
// thread of the chunk still gets at least this much of its work. At half of
// it, a 128-track render spent twice as much processor time waking, parking
// and waiting as on its work, and took no less time than with this.
constexpr std::uint64_t k_share_per_thread_ns = 100'000;
// A render worker that has left a chunk waits for the next in sleeps of
// this length, woken by its own timer, for up to `k_render_wait_ns`, and
// only then parks. Parked between chunks, every worker cost the render
// thread a wake-up call at the start of each chunk, one after another before
// it could start its own share: eight microseconds each at real-time
// priority, the last worker joining sixty microseconds in. The wait covers a
// busy mix's chunk tail and the render's steps between blocks (about a
// hundred microseconds together); through chunks run alone the workers park.
constexpr long k_render_sleep_ns = 20'000;
constexpr std::uint64_t k_render_wait_ns = 300'000;

// One round of waiting for other threads of a chunk. Mostly a pause; every
// 1024th round a yield, so that a worker without real-time priority that was
// preempted on this core gets to finish its entry instead of being spun on.
void relax(std::uint32_t& rounds) noexcept {
    if (++rounds % 1024 == 0)
        sched_yield();
    else
        cpu_pause();
}

// A live worker with nothing ready sleeps 20 us after each 20 us of spinning
// instead: a yield leaves a spinning worker running under the fair
// scheduler, and seven of them spinning through a chunk that waits for
// sandboxed plug-ins took the processors from the audio thread of their own
// process, which then waited hundreds of milliseconds for one. The spinning
// is timed, the clock read every 64th round: counted in rounds (1024 of
// them), it lasted as long as 1024 rounds take, several times longer where
// atomics are slow, and in the thread sanitizer's build the workers spun
// nine tenths of the time instead of two thirds.
constexpr std::uint64_t k_rest_after_ns = 20'000;

void rest(std::uint32_t& rounds, std::uint64_t& spinning_since) noexcept {
    if (++rounds % 64 != 0) {
        cpu_pause();
        return;
    }
    const std::uint64_t now = monotonic_ns();
    if (spinning_since == 0 || now < spinning_since) {
        spinning_since = now;
        return;
    }
    if (now - spinning_since < k_rest_after_ns) {
        cpu_pause();
        return;
    }
    timespec pause { 0, 20'000 };
    nanosleep(&pause, nullptr);
    spinning_since = monotonic_ns();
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
    // A timer may fire as late as its thread's slack, 50 us by default under
    // the fair scheduler: the sleeps between chunks would last three times
    // as long.
    if (!realtime)
        (void)prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    std::uint64_t seen = 0;
    bool lowered = false;
    // Render workers do not spin between chunks: the render thread starts
    // the next one without waiting for anything, so spinning wins nothing.
    // They sleep until `sleep_until` (0: never), then park.
    const int spins_before_park = realtime ? k_spins_before_park : 0;
    int spins = 0;
    std::uint64_t sleep_until = 0;
    for (;;) {
        bool stop = false;
        while (shared->generation.load() == seen) {
            if (spins < spins_before_park) {
                cpu_pause();
                ++spins;
            } else if (sleep_until != 0 && monotonic_ns() < sleep_until) {
                timespec pause{ 0, k_render_sleep_ns };
                nanosleep(&pause, nullptr);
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
            const std::uint64_t now = monotonic_ns();
            const std::uint64_t published = shared->published_ns.load();
            std::uint64_t none = 0;
            if (now > published)
                shared->first_join_ns.compare_exchange_strong(none, now - published);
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
            work_loop(*shared, realtime ? IdleWorker::Rest : IdleWorker::Leave, index + 1);
        }
        shared->busy.fetch_sub(1);
        if (shared->shutdown.load())
            break;
        spins = 0;
        sleep_until = realtime ? 0 : monotonic_ns() + k_render_wait_ns;
    }
}

} // namespace

bool PoolSwitch::next(bool current, std::uint64_t work_ns, std::size_t frames, std::uint32_t sample_rate) noexcept {
    if (sample_rate == 0)
        return current;
    const double chunk_ns = static_cast<double>(frames) / static_cast<double>(sample_rate) * 1e9;
    if (!current) {
        span_ns_ = 0;
        work_ns_ = 0;
        const bool over = static_cast<double>(work_ns) > 0.4 * chunk_ns;
        const bool on = over && over_;
        over_ = over && !on;
        return on;
    }
    over_ = false;
    span_ns_ += static_cast<std::uint64_t>(chunk_ns);
    work_ns_ += work_ns;
    if (span_ns_ < k_quiet_span_ns)
        return true;
    const bool busy = static_cast<double>(work_ns_) > 0.2 * static_cast<double>(span_ns_);
    span_ns_ = 0;
    work_ns_ = 0;
    return busy;
}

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

bool Parker::unpark() noexcept {
    if (state_.exchange(k_notified) != k_parked)
        return false;
    futex_wake(&state_);
    return true;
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

std::size_t WorkerPool::render_wake_count(std::uint64_t alone_work_ns, std::uint64_t join_ns,
                                          std::size_t workers) noexcept {
    if (alone_work_ns == 0)
        return workers;
    // What is left once a woken worker could join, shared by the render
    // thread and the workers.
    const std::uint64_t left = alone_work_ns > join_ns ? alone_work_ns - join_ns : 0;
    const std::uint64_t threads = left / k_share_per_thread_ns;
    return threads < 2 ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(threads - 1, workers));
}

namespace {

constexpr std::uint64_t k_sum_next_mask = (std::uint64_t { 1 } << 24) - 1;

std::uint64_t elapsed(std::uint64_t t0, std::uint64_t t1) noexcept { return t1 > t0 ? t1 - t0 : 0; }

// Claims and fills one piece of the wide sum under way; false when there is
// none, or no piece of it is left to claim.
bool help_with_sum(PoolShared& shared, Schedule& schedule, std::size_t frames, std::uint64_t& own_ns) noexcept {
    std::uint64_t state = shared.sum_state.load();
    for (;;) {
        const std::uint64_t entry = state >> 40;
        const std::uint64_t pieces = state >> 24 & 0xFFFF;
        const std::uint64_t next = state & k_sum_next_mask;
        if (entry == 0 || next >= pieces)
            return false;
        if (shared.sum_state.compare_exchange_weak(state, state + 1)) {
            const std::uint64_t t0 = monotonic_ns();
            fill_sum_piece(schedule.entries[entry - 1], next, frames);
            own_ns += elapsed(t0, monotonic_ns());
            shared.sum_done.fetch_add(1);
            return true;
        }
    }
}

// Runs one entry. A wide sum is opened to the threads with nothing else to
// do, filled alongside them, and the node runs once every piece is in; when
// another sum is already open this one is filled alone.
void run_pooled_entry(PoolShared& shared, Schedule& schedule, std::uint32_t index, std::size_t frames,
                      const TimeRecord& time, std::uint64_t& own_ns) noexcept {
    ScheduledNode& entry = schedule.entries[index];
    // The schedule keeps shared sums within the state word's fields.
    const std::uint64_t pieces = entry.shared_sum ? sum_pieces(entry, frames) : 0;
    const std::uint64_t closed = (std::uint64_t { index } + 1) << 40 | pieces << 24 | pieces;
    std::uint64_t none = 0;
    if (pieces < 2 || !shared.sum_state.compare_exchange_strong(none, closed)) {
        const std::uint64_t t0 = monotonic_ns();
        run_entry(entry, frames, time);
        own_ns += elapsed(t0, monotonic_ns());
        return;
    }
    // Closed (every piece taken) until the count is reset, then opened.
    shared.sum_done.store(0);
    shared.sum_state.store(closed & ~k_sum_next_mask);
    while (help_with_sum(shared, schedule, frames, own_ns)) {
    }
    std::uint32_t rounds = 0;
    while (shared.sum_done.load() != pieces)
        relax(rounds);
    shared.sum_state.store(0);
    const std::uint64_t t0 = monotonic_ns();
    process_entry(entry, frames, time);
    own_ns += elapsed(t0, monotonic_ns());
}

} // namespace

namespace {

// A queued entry whose work was handed over elsewhere, waiting to be
// finished: it goes behind everything queued meanwhile, so each thread
// starts all the work it can before it waits for any.
constexpr std::uint32_t k_finish = 0x80000000u;

void push_ready(Schedule& schedule, std::uint32_t index) noexcept {
    while (!schedule.ready->push(index))
        cpu_pause();
}

bool take_start(PoolShared& shared, Schedule& schedule, std::size_t at, std::uint32_t& index) noexcept {
    std::atomic<bool>& taken = schedule.start_taken[at];
    if (taken.load() || taken.exchange(true))
        return false;
    shared.starts_left.fetch_sub(1);
    index = schedule.starts[at];
    return true;
}

// What a thread of a chunk takes next: what the queue holds, else the next
// of the starts it was dealt, else the last one left of another thread's.
// A thread's starts sit at `thread`, `thread` + shares, …; `own` is where
// its next one is. A worker that came without being woken was dealt none.
class Taker {
public:
    Taker(PoolShared& shared, Schedule& schedule, std::size_t thread) noexcept
        : shared_(shared), schedule_(schedule), shares_(std::max<std::size_t>(shared.shares.load(), 1)),
          count_(schedule.starts.size()), own_(thread < shares_ ? thread : count_), thread_(thread) {}

    bool next(std::uint32_t& index) noexcept { return schedule_.ready->pop(index) || start(index); }

    bool start(std::uint32_t& index) noexcept {
        for (; own_ < count_; own_ += shares_)
            if (take_start(shared_, schedule_, own_, index)) {
                own_ += shares_;
                return true;
            }
        if (shared_.starts_left.load() == 0)
            return false;
        for (std::size_t k = 1; k <= shares_; ++k) {
            const std::size_t other = (thread_ + k) % shares_;
            if (other >= count_)
                continue;
            for (std::size_t at = other + (count_ - 1 - other) / shares_ * shares_;; at -= shares_) {
                if (take_start(shared_, schedule_, at, index))
                    return true;
                if (at < shares_)
                    break;
            }
        }
        return false;
    }

private:
    PoolShared& shared_;
    Schedule& schedule_;
    const std::size_t shares_;
    const std::size_t count_;
    std::size_t own_;
    const std::size_t thread_;
};

} // namespace

void work_loop(PoolShared& shared, IdleWorker idle, std::size_t thread) noexcept {
    Schedule& schedule = *shared.schedule.load();
    Taker taker(shared, schedule, thread);
    const std::size_t frames = shared.frames.load();
    const TimeRecord& time = shared.time;
    // Summed here and added once: the total is the same, the shared line is
    // touched once per thread instead of once per entry.
    std::uint64_t own_ns = 0;
    std::uint32_t idle_rounds = 0;
    std::uint64_t spinning_since = 0;
    // The first successor an entry makes ready runs next on the same thread,
    // without a trip through the queue: a track's nodes then run one after
    // the other on one core, over buffers still in its cache, instead of
    // each moving to whichever thread pops it.
    bool have_next = false;
    std::uint32_t i = 0;
    while (have_next || shared.remaining.load() != 0) {
        if (!have_next && !taker.next(i)) {
            if (help_with_sum(shared, schedule, frames, own_ns))
                continue;
            // A render worker with nothing ready parks at once: what is left
            // of the chunk is already running on other threads, and with
            // the successors kept on their threads the queue only runs dry
            // at the chunk's serial tail.
            if (idle == IdleWorker::Leave)
                break;
            if (idle == IdleWorker::Rest)
                rest(idle_rounds, spinning_since);
            else
                relax(idle_rounds);
            continue;
        }
        have_next = false;
        spinning_since = 0;
        if ((i & k_finish) != 0) {
            std::uint32_t other = 0;
            // A start first: the queue may hold only other finishes
            // waiting, as this one does, for work not started yet.
            if (!entry_work_done(schedule.entries[i & ~k_finish])
                && (taker.start(other) || schedule.ready->pop(other))) {
                // Its answer is not in yet: it goes behind whatever else is
                // ready, and waits only once nothing else is.
                push_ready(schedule, i);
                cpu_pause();
                i = other;
                have_next = true;
                continue;
            }
            i &= ~k_finish;
            const std::uint64_t t0 = monotonic_ns();
            finish_entry(schedule.entries[i], frames, time);
            own_ns += elapsed(t0, monotonic_ns());
        } else if (schedule.entries[i].elsewhere) {
            // Its successors wait for the finish, queued behind what is ready now.
            const std::uint64_t t0 = monotonic_ns();
            start_entry(schedule.entries[i], frames, time);
            own_ns += elapsed(t0, monotonic_ns());
            push_ready(schedule, i | k_finish);
            continue;
        } else {
            run_pooled_entry(shared, schedule, i, frames, time, own_ns);
        }
        std::uint32_t next = 0;
        for (std::uint32_t s : schedule.entries[i].successors) {
            if (schedule.predecessors_left[s].fetch_sub(1) != 1)
                continue;
            if (!have_next) {
                next = s;
                have_next = true;
                continue;
            }
            push_ready(schedule, s);
        }
        shared.remaining.fetch_sub(1);
        i = next;
    }
    shared.total_ns.fetch_add(own_ns);
}

void RenderPacer::Recent::add(std::uint64_t value) noexcept {
    values[count % k_window] = value;
    ++count;
    std::array<std::uint64_t, k_window> sorted = values;
    const std::size_t n = std::min(count, k_window);
    std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
    typical = sorted[(n - 1) / 2];
}

bool RenderPacer::pooled_next(bool can_pool) noexcept {
    if (!can_pool)
        return false;
    if (pooled_.count == 0)
        return true;
    if (alone_.count == 0)
        return false;
    // Now and then the way that lost is tried again: its chunks may be
    // old, from before the mix got busier or quieter.
    const bool pooled_wins = pooled_.typical * 3 <= alone_.typical * 2;
    if (!decided_ || pooled_wins != way_) {
        // The way changed (or was first chosen): the other one is tried
        // again soon, unless it is so much slower that trying it soon would
        // cost too much.
        decided_ = true;
        way_ = pooled_wins;
        probe_wait_ = std::max(k_probe_every, costly_wait(pooled_wins));
        chunks_ = 0;
        probe_left_ = 0;
        probing_ = false;
    } else if (probing_ && probe_left_ == 0) {
        // A probe left the way as it was: the next one waits twice as long.
        probing_ = false;
        probe_wait_ = std::max(std::min(probe_wait_ * 2, k_probe_most), costly_wait(pooled_wins));
        chunks_ = 0;
    }
    if (probe_left_ == 0 && ++chunks_ >= probe_wait_) {
        chunks_ = 0;
        probe_left_ = k_probe_length;
        probing_ = true;
    }
    if (probe_left_ == 0)
        return pooled_wins;
    --probe_left_;
    return !pooled_wins;
}

std::uint32_t RenderPacer::costly_wait(bool pooled_wins) const noexcept {
    const std::uint64_t winner =
        std::max<std::uint64_t>(pooled_wins ? pooled_.typical : alone_.typical, 1);
    const std::uint64_t loser = pooled_wins ? alone_.typical : pooled_.typical;
    if (loser <= winner)
        return 0;
    // Each probe chunk costs the loser's time less the winner's.
    const std::uint64_t wait = k_probe_cost_share * k_probe_length * (loser - winner) / winner;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(wait, UINT32_MAX));
}

void RenderPacer::record(bool pooled, std::uint64_t wall_ns, std::size_t frames) noexcept {
    // Neither the render's first chunk, which pays for every first touch of
    // the mix's state and media, nor the first after a change of way.
    const bool switched = !recorded_any_ || pooled != last_pooled_;
    recorded_any_ = true;
    last_pooled_ = pooled;
    if (frames == 0 || switched)
        return;
    (pooled ? pooled_ : alone_).add(std::max<std::uint64_t>(wall_ns * 1024 / frames, 1));
}

std::uint64_t RenderPacer::alone_ns(std::size_t frames) const noexcept {
    return alone_.typical * frames / 1024;
}

void WorkerPool::open_chunk(Schedule& schedule, std::size_t frames, const TimeRecord& time,
                            std::size_t threads) noexcept {
    PoolShared& s = *shared_;
    s.total_ns.store(0);
    for (std::size_t k = 0; k < schedule.entries.size(); ++k)
        schedule.predecessors_left[k].store(schedule.predecessor_count[k]);
    for (std::size_t k = 0; k < schedule.starts.size(); ++k)
        schedule.start_taken[k].store(false);
    s.starts_left.store(static_cast<std::uint32_t>(schedule.starts.size()));
    s.shares.store(static_cast<std::uint32_t>(threads));
    s.remaining.store(schedule.runnable);
    s.schedule.store(&schedule);
    s.frames.store(frames);
    s.time = time;
}

std::uint64_t WorkerPool::run_alone(Schedule& schedule, std::size_t frames, const TimeRecord& time) noexcept {
    const std::uint64_t t0 = monotonic_ns();
    if (schedule.elsewhere == 0) {
        // Without the ready queue's traffic.
        run_in_order(schedule, frames, time);
    } else {
        // No worker joins: the job is never published to them.
        open_chunk(schedule, frames, time, 1);
        work_loop(*shared_);
    }
    return elapsed(t0, monotonic_ns());
}

std::uint64_t WorkerPool::run_pooled(Schedule& schedule, std::size_t frames, const TimeRecord& time,
                                     BesideWork* beside) noexcept {
    PoolShared& s = *shared_;
    std::size_t wake = threads_.size();
    if (!auto_switch) {
        wake = render_wake_count(pacer_.alone_ns(frames), pacer_.join_ns(), threads_.size());
        if (!pacer_.pooled_next(wake > 0))
            wake = 0;
    }
    const std::uint64_t t0 = monotonic_ns();
    if (wake == 0) {
        // Work that would not keep one more thread busy runs on this thread
        // alone. What it does beside counts in its time, as it does pooled.
        if (beside)
            beside->run_once();
        const std::uint64_t wall = run_alone(schedule, frames, time);
        pacer_.record(false, elapsed(t0, monotonic_ns()), frames);
        return wall;
    }
    open_chunk(schedule, frames, time, wake + 1);
    s.active.exchange(true);
    s.first_join_ns.store(0);
    s.published_ns.store(monotonic_ns());
    s.generation.fetch_add(1);
    // Every worker from here, at once: a woken thread takes tens of
    // microseconds to run, and waking in a chain (one wakes the next) adds
    // that delay per link, late in a chunk of a few hundred. Live workers
    // mostly still spin; waking one that does costs nothing.
    for (std::size_t k = 0; k < wake; ++k)
        wake_calls_ += parkers_[k]->unpark() ? 1 : 0;
    // While the workers start: the starts dealt to this thread wait for it,
    // or go to a worker that runs out of its own first.
    if (beside)
        beside->run_once();
    work_loop(s);
    s.active.exchange(false);
    std::uint32_t idle_rounds = 0;
    while (s.busy.load() != 0)
        relax(idle_rounds);
    if (!auto_switch)
        pacer_.record(true, elapsed(t0, monotonic_ns()), frames);
    if (const std::uint64_t joined = s.first_join_ns.load(); joined != 0)
        pacer_.record_join(joined);
    return s.total_ns.load();
}

} // namespace orvella::engine
