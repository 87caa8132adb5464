// Ten seconds of playback at 64-frame periods through JACK and through the
// ALSA back-end over alsa-lib's jack PCM, both on a private jackd with the
// dummy driver, next to the dummy back-end's own clock as the peer. Read the
// counters: period_ratio (mean time between callbacks ÷ nominal period, goal
// 1.0), worst_ratio (longest gap ÷ nominal), xruns (goal 0) and load_peak
// (callback time ÷ period).

#include <orvella/io/alsa_backend.hpp>
#include <orvella/io/backend.hpp>
#include <orvella/io/jack_backend.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Handed to `posix_spawnp` below, so jackd inherits the variables set with `setenv` before the
// spawn.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace orvella::io;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t k_period = 64;
constexpr std::uint32_t k_rate = 48000;
constexpr auto k_run = std::chrono::seconds(10);

// Callback times into a list made before the stream starts.
class TimedCallback final : public AudioCallback {
public:
    // Keeps references only: the vector and the counter belong to `run_stream`, are declared
    // before the stream there and so outlive it.
    explicit TimedCallback(std::vector<Clock::time_point>& times, std::atomic<std::size_t>& count)
        : times_(times), count_(count) {}
    void process(BlockBuffers& buffers, const BlockInfo&) override {
        // This callback is the sole writer while the stream runs, so a relaxed load of its own
        // count is enough. The release store below publishes the time written just before it to
        // the thread that later loads the count. Once the list is full, further periods go
        // unrecorded instead of growing it on the audio thread.
        const std::size_t n = count_.load(std::memory_order_relaxed);
        if (n < times_.size()) {
            times_[n] = Clock::now();
            count_.store(n + 1, std::memory_order_release);
        }
        buffers.silence_outputs();
    }

private:
    std::vector<Clock::time_point>& times_;
    std::atomic<std::size_t>& count_;
};

// Starts a jackd under a name made from this process's id, so that it does not meet another
// server, and points JACK and ALSA clients of this process at it through the environment.
struct JackDaemon {
    pid_t pid = -1;
    fs::path dir;

    JackDaemon() {
        const std::string name = "orvella-bench-" + std::to_string(::getpid());
        ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        std::vector<std::string> args = { "jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r",
                                          std::to_string(k_rate), "-p", std::to_string(k_period) };
        // The pointers lead into the strings of `args`, so `args` must stay unchanged until the
        // spawn; the null at the end is what marks the end of the arguments.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid, "jackd", &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // A started jackd is not yet ready for clients, so a back-end is created and dropped every
        // 20 ms until one succeeds. If none does, `pid` stays positive and `run_stream` reports
        // the error of its own attempt.
        for (int i = 0; i < 500 && pid > 0; ++i) { // 10 s
            if (Backend::create(BackendKind::Jack))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        dir = fs::temp_directory_path() / name;
        fs::create_directories(dir);
        // ALSA_CONFIG_PATH replaces the default configuration, so the system's file is included
        // first and the PCM over jackd's two playback ports added to it.
        std::ofstream(dir / "asound.conf") << "</usr/share/alsa/alsa.conf>\n"
                                              "pcm.orvella_jack {\n  type jack\n"
                                              "  playback_ports { 0 system:playback_1 1 system:playback_2 }\n}\n";
        ::setenv("ALSA_CONFIG_PATH", (dir / "asound.conf").c_str(), 1);
    }
    ~JackDaemon() {
        // The guard matters: `kill` with a pid of -1 would signal every process this user may
        // signal. Waiting afterwards reaps the child.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

// Started on first use and stopped at exit. A run of the dummy benchmark alone never calls this
// and starts no jackd.
JackDaemon& daemon() {
    static JackDaemon d;
    return d;
}

// Opens one stream, lets it run for `k_run` and turns the recorded callback times into the
// counters. The daemon check comes before `Backend::create` because starting the daemon also sets
// the environment both real back-ends depend on.
void run_stream(benchmark::State& state, BackendKind kind, std::optional<std::string> device) {
    if (kind != BackendKind::Dummy && daemon().pid <= 0) {
        state.SkipWithError("jackd could not be started");
        return;
    }
    auto backend = Backend::create(kind);
    if (!backend) {
        state.SkipWithError(backend.error().message().c_str());
        return;
    }
    // Twice the expected number of callbacks: 2 × 10 × 48000 / 64 = 15000 slots for about 7500
    // periods.
    std::vector<Clock::time_point> times(2 * k_run.count() * k_rate / k_period);
    std::atomic<std::size_t> count{ 0 };
    double period_ratio = 0, worst_ratio = 0, xruns = 0, load_peak = 0;
    for (auto _ : state) {
        count = 0;
        StreamConfig config;
        config.output_device = device;
        config.buffer_size = k_period;
        config.sample_rate = k_rate;
        auto stream = open_stream(**backend, config, std::make_unique<TimedCallback>(times, count));
        if (!stream) {
            state.SkipWithError(stream.error().message().c_str());
            return;
        }
        std::this_thread::sleep_for(k_run);
        // Status and info are read through the stream, so they must be taken before `reset`
        // destroys it; the times and the count are evaluated after that.
        xruns = static_cast<double>((*stream)->status().xruns.load());
        load_peak = (*stream)->status().load_peak_value();
        const std::uint32_t period = (*stream)->info().buffer_size;
        stream->reset();
        const std::size_t n = count.load();
        // With at least 3 times, `first` is 0 for small counts and two or more gaps remain, so the
        // division for the mean never meets zero.
        if (n < 3) {
            state.SkipWithError("no periods ran");
            return;
        }
        // Uses the period the stream reports, not the one asked for: 64 frames give 1.333 ms,
        // while a stream that settled on 128 would be judged against 2.667 ms.
        const double nominal = static_cast<double>(period) / k_rate;
        // The first periods are the start-up; measure the steady run.
        const std::size_t first = std::min<std::size_t>(n / 10, 100);
        double worst = 0;
        for (std::size_t i = first + 1; i < n; ++i)
            worst = std::max(worst, std::chrono::duration<double>(times[i] - times[i - 1]).count());
        // The gaps add up to last minus first, so their mean needs just the two end times. With n
        // = 7500, `first` is 100 and the span covers 7399 gaps.
        const double mean = std::chrono::duration<double>(times[n - 1] - times[first]).count() /
                            static_cast<double>(n - 1 - first);
        period_ratio = mean / nominal;
        worst_ratio = worst / nominal;
    }
    state.counters["period_ratio"] = period_ratio;
    state.counters["worst_ratio"] = worst_ratio;
    state.counters["xruns"] = xruns;
    state.counters["load_peak"] = load_peak;
}

void BM_jack_64_frames(benchmark::State& state) {
    run_stream(state, BackendKind::Jack, std::nullopt);
}
void BM_alsa_jack_pcm_64_frames(benchmark::State& state) {
    // The name must match the `pcm.orvella_jack` entry that `JackDaemon` writes.
    run_stream(state, BackendKind::Alsa, "orvella_jack");
}
void BM_dummy_clock_64_frames(benchmark::State& state) {
    run_stream(state, BackendKind::Dummy, std::nullopt);
}

// One iteration is already the full ten seconds. Real time is used because the benchmark thread
// sleeps through the run and its CPU time would say nothing.
BENCHMARK(BM_jack_64_frames)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_alsa_jack_pcm_64_frames)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_dummy_clock_64_frames)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
