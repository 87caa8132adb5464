// Playback on a busy machine, heard from the outside: twenty seconds of a sine
// through the null sink of a private PipeWire server (with WirePlumber),
// recorded back from the sink's monitor with pw-record (itself at real-time
// priority where the system allows, so that it loses nothing), while N
// processes of busy work at normal priority share the processors. Takes, each on a fresh
// server: `orvella play` of the file at its default 256 frames; the same with
// real-time scheduling switched off (ORVELLA_NO_REALTIME=1: the data thread
// and the engine's workers at normal priority); and the peer, `pw-play` of
// the same file, as a user runs it and at the same 256 frames.
//
// Counters: holes (silent gaps inside the recorded sine), holes_per_minute,
// recorder_gaps (places where the sine jumps on without a gap: what the
// recorder itself lost, where a hole may hide unseen; 0 when it could run at
// real-time priority), and for the program its
// own count of dropouts (count, from play's status line) and the frames it
// played silent for media read late (late_media). Goal: the program's
// holes_per_minute no higher than pw-play's, and its count equal to the holes
// found, up to those the recorder's gaps hid (in the take without real-time
// priority too, where the machine makes holes to count). N is
// ORVELLA_BENCH_BUSY (default: the processors available); load is the load
// average as the player started.

#include "orvella/media/wav_writer.hpp"
#include "support/pipewire_server.hpp"

#include "run_settings.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using orvella::bench::load_average;
using orvella::io::testing::PipeWireServer;

constexpr std::uint32_t k_rate = 48000;
constexpr double k_tone = 440.0;
constexpr int k_seconds = 20;
constexpr const char* k_sink = "orvella-holes-sink";
// A gap shorter than this is no hole: a sine at 0.25 stays below the
// silence threshold for a few samples around each zero crossing only.
constexpr std::size_t k_shortest_hole = 32;
constexpr float k_silence = 1e-4f;

/** Processes of busy work at normal priority, ended by their ids. */
class BusyWork {
public:
    explicit BusyWork(int count) {
        const pid_t parent = ::getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent)
                    ::_exit(0);
                volatile double x = 1.0;
                for (;;)
                    x = x * 1.0000001 + 1e-9;
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    ~BusyWork() {
        for (const pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    BusyWork(const BusyWork&) = delete;
    BusyWork& operator=(const BusyWork&) = delete;

private:
    std::vector<pid_t> pids_;
};

int busy_count() {
    if (const char* text = std::getenv("ORVELLA_BENCH_BUSY"))
        return std::max(0, std::atoi(text));
    return static_cast<int>(std::thread::hardware_concurrency());
}

struct Heard {
    std::size_t holes = 0;
    std::size_t recorder_gaps = 0;
    double seconds = 0.0; ///< of sound, from its first sample to its last
};

/** The silent gaps between the first and the last sounding sample, and the
    places where the sine jumps on without one: stretches the recorder itself
    lost (the players play on from where they were, so a jump is none of
    theirs), where a hole may hide. */
Heard holes_in(const std::vector<float>& x) {
    Heard heard;
    const auto sounding = [](float v) { return std::fabs(v) > k_silence; };
    const auto first = std::find_if(x.begin(), x.end(), sounding);
    const auto last = std::find_if(x.rbegin(), x.rend(), sounding);
    if (first == x.end())
        return heard;
    const std::size_t from = static_cast<std::size_t>(first - x.begin());
    const std::size_t to = x.size() - static_cast<std::size_t>(last - x.rbegin());
    heard.seconds = static_cast<double>(to - from) / k_rate;
    // A sine follows x[i] = 2 cos(w) x[i-1] - x[i-2] to the float's precision.
    const double twice_cos = 2.0 * std::cos(2.0 * std::numbers::pi * k_tone / k_rate);
    bool jumped = false;
    for (std::size_t i = from + 2; i < to; ++i) {
        const bool all_sound = sounding(x[i]) && sounding(x[i - 1]) && sounding(x[i - 2]);
        const bool jump = all_sound && std::fabs(x[i] - twice_cos * x[i - 1] + x[i - 2]) > 1e-3;
        if (jump && !jumped)
            ++heard.recorder_gaps;
        jumped = jump;
    }
    std::size_t run = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (!sounding(x[i])) {
            ++run;
            continue;
        }
        if (run >= k_shortest_hole)
            ++heard.holes;
        run = 0;
    }
    return heard;
}

/** Files removed when it ends. */
struct Files {
    std::vector<std::string> paths;
    ~Files() {
        for (const auto& path : paths)
            ::unlink(path.c_str());
    }
};

bool wait_for_exit(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    PipeWireServer::stop(pid);
    return false;
}

std::string read_text(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

/** The whole number that `words` follows in play's report, if there. */
std::optional<double> number_before(const std::string& text, const std::string& words) {
    const auto at = text.find(words);
    if (at == std::string::npos)
        return std::nullopt;
    auto start = at;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1])))
        --start;
    if (start == at)
        return std::nullopt;
    return std::atof(text.substr(start, at - start).c_str());
}

enum class Player { Orvella, OrvellaWithoutRealtime, PwPlay, PwPlayAt256 };

void BM_sine_holes(benchmark::State& state, Player player) {
    for (auto _ : state) {
        PipeWireServer server;
        if (!server.error().empty()) {
            state.SkipWithError(server.error().c_str());
            return;
        }
        if (!server.create_null_node(k_sink, "Holes Sink", "Audio/Sink") ||
            !PipeWireServer::wait_until(
                [&] { return server.default_metadata("default.audio.sink").has_value(); }, 5s)) {
            state.SkipWithError("no null sink");
            return;
        }
        // Sound files in memory: the players and the recorder read and write
        // them on their real-time threads, which a disk busy with other work
        // would hold up, and a recorder held up loses what it should hear.
        const std::string shm = "/dev/shm/orvella-holes-" + std::to_string(::getpid());
        const std::string sine = shm + "-sine.wav";
        const std::string capture = shm + "-capture.wav";
        const Files files{ { sine, capture } };
        std::vector<std::vector<float>> data(2, std::vector<float>(k_rate * k_seconds));
        for (std::size_t i = 0; i < data[0].size(); ++i)
            data[0][i] = data[1][i] =
                0.25f * static_cast<float>(std::sin(2.0 * std::numbers::pi * k_tone *
                                                    static_cast<double>(i) / k_rate));
        if (!orvella::media::write_wav_f32(
                sine, orvella::media::AudioData::create(std::move(data), k_rate))) {
            state.SkipWithError("cannot write the sine");
            return;
        }

        BusyWork busy(busy_count());
        std::this_thread::sleep_for(1s); // the load settles in
        // The listener must hear everything: at normal priority the busy work
        // holds pw-record up until it loses stretches of the sine, where holes
        // would hide, so it runs at a real-time priority (above the engine's
        // workers, below the data threads) wherever the system allows it.
        std::vector<std::string> record = {
            "pw-record", "--target", k_sink,       "-P", "{ stream.capture.sink=true }",
            "--rate",    "48000",    "--channels", "2",  "--format",
            "f32",       capture
        };
        if (orvella::io::testing::system_allows_realtime())
            record.insert(record.begin(), { "chrt", "-f", "80" });
        const pid_t recorder = server.spawn(record, server.root() + "/pw-record.log");
        std::this_thread::sleep_for(500ms);
        const std::string log = server.root() + "/player.log";
        std::vector<std::string> args;
        if (player == Player::PwPlay) {
            args = { "pw-play", "--target", k_sink, sine };
        } else if (player == Player::PwPlayAt256) {
            args = { "pw-play", "--target", k_sink, "--latency", "256", sine };
        } else {
            args = { "env",
                     player == Player::Orvella ? "ORVELLA_NO_REALTIME=0" : "ORVELLA_NO_REALTIME=1",
                     ORVELLA_PROGRAM,
                     "play",
                     sine,
                     "--backend",
                     "pipewire",
                     "--inputs",
                     "0",
                     "--buffer",
                     "256" };
        }
        const double load = load_average();
        const pid_t played = server.spawn(args, log);
        const bool ended = wait_for_exit(played, std::chrono::seconds(k_seconds + 30));
        std::this_thread::sleep_for(500ms);
        PipeWireServer::stop(recorder);
        if (!ended) {
            state.SkipWithError(("the player did not end; its output in " + log).c_str());
            return;
        }
        const Heard heard = holes_in(orvella::io::testing::float_wav_channels(capture, 2)[0]);
        if (heard.seconds < k_seconds / 2) {
            state.SkipWithError(
                ("too little sound came back; the player's output in " + log).c_str());
            return;
        }
        state.counters["holes"] = static_cast<double>(heard.holes);
        state.counters["holes_per_minute"] =
            static_cast<double>(heard.holes) * 60.0 / heard.seconds;
        state.counters["recorder_gaps"] = static_cast<double>(heard.recorder_gaps);
        state.counters["load"] = load;
        state.counters["busy"] = busy_count();
        if (player == Player::Orvella || player == Player::OrvellaWithoutRealtime) {
            const std::string report = read_text(log);
            state.counters["count"] = number_before(report, " xruns,").value_or(-1.0);
            state.counters["late_media"] =
                number_before(report, " frames played as silence").value_or(0.0);
        }
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_sine_holes, orvella_play, Player::Orvella)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_sine_holes, orvella_play_without_realtime, Player::OrvellaWithoutRealtime)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_sine_holes, pw_play, Player::PwPlay)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_sine_holes, pw_play_at_256_frames, Player::PwPlayAt256)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
