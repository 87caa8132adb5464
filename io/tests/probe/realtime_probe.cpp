// Opens a stream on the PipeWire server the environment names, as the
// program does (ORVELLA_NO_REALTIME as the caller set it), and prints how the
// thread that runs its periods is scheduled, what the stream's status says of
// it and what the back-end logged, one fact a line:
//   policy=<SCHED_FIFO|SCHED_RR|SCHED_OTHER|...> priority=<n>
//   state=<granted|refused|unknown>
//   refusal=<text>           (when refused)
//   realtime_threads=<n> raised_threads=<n>
//                            (the process's threads under real-time scheduling,
//                            and the others with a raised nice level)
//   log=<level> <message>    (each record of orvella_io::pipewire)
//   idle_check=<status> <message>
//                            (the system check's real-time line before any
//                            stream opens)
//   check=<status> <message> (the same beside the running stream)
// Exits 1 when no stream opens or no period runs within 10 s.
#include "orvella/io/diagnostics.hpp"
#include "orvella/io/pipewire_backend.hpp"
#include "orvella/testing/log_capture.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <sched.h>
#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;

/** Silence, and the scheduling of the thread it is called on. */
class SchedulingCallback final : public orvella::io::AudioCallback {
public:
    SchedulingCallback(std::atomic<int>& policy, std::atomic<int>& priority) : policy_(policy), priority_(priority) {}
    void process(orvella::io::BlockBuffers& buffers, const orvella::io::BlockInfo&) override {
        buffers.silence_outputs();
        sched_param param{};
        sched_getparam(0, &param);
        priority_.store(param.sched_priority);
        policy_.store(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK);
    }

private:
    std::atomic<int>& policy_;
    std::atomic<int>& priority_;
};

const char* policy_name(int policy) {
    switch (policy) {
    case SCHED_FIFO:
        return "SCHED_FIFO";
    case SCHED_RR:
        return "SCHED_RR";
    case SCHED_OTHER:
        return "SCHED_OTHER";
    case SCHED_BATCH:
        return "SCHED_BATCH";
    case SCHED_IDLE:
        return "SCHED_IDLE";
    default:
        return "unknown";
    }
}

} // namespace

/** The system check's real-time line, as "<status> <message>". */
std::string realtime_line(const orvella::io::StreamStatus* stream) {
    const auto checks = orvella::io::diagnose_audio_system({}, stream);
    return std::string(orvella::io::check_status_word(checks.at(1).status)) + " " + checks.at(1).message;
}

int main() {
    using namespace orvella::io;
    std::printf("idle_check=%s\n", realtime_line(nullptr).c_str());
    orvella::log::testing::LogCapture log{ "orvella_io::pipewire" };
    auto backend = PipeWireBackend::create();
    if (!backend) {
        std::printf("error=%s\n", backend.error().message().c_str());
        return 1;
    }
    std::atomic<int> policy{ -1 };
    std::atomic<int> priority{ 0 };
    StreamConfig config;
    config.outputs = 2;
    auto stream = open_stream(**backend, config, std::make_unique<SchedulingCallback>(policy, priority));
    if (!stream) {
        std::printf("error=%s\n", stream.error().message().c_str());
        return 1;
    }
    const StreamStatus& status = (*stream)->status();
    const auto until = std::chrono::steady_clock::now() + 10s;
    while ((status.cycles.load() < 20 || status.realtime.load() == RealtimeState::Unknown) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    if (status.cycles.load() == 0) {
        std::printf("error=no period ran\n");
        return 1;
    }
    std::printf("policy=%s priority=%d\n", policy_name(policy.load()), priority.load());
    const RealtimeState state = status.realtime.load();
    std::printf("state=%s\n", state == RealtimeState::Granted   ? "granted"
                              : state == RealtimeState::Refused ? "refused"
                                                                : "unknown");
    if (const auto refusal = status.realtime_refusal())
        std::printf("refusal=%s\n", refusal->c_str());
    int realtime = 0;
    int raised = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const auto tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
        const int policy = sched_getscheduler(tid) & ~SCHED_RESET_ON_FORK;
        if (policy == SCHED_FIFO || policy == SCHED_RR)
            ++realtime;
        else if (getpriority(PRIO_PROCESS, static_cast<id_t>(tid)) < 0)
            ++raised;
    }
    std::printf("realtime_threads=%d raised_threads=%d\n", realtime, raised);
    std::printf("check=%s\n", realtime_line(&status).c_str());
    stream->reset();
    backend->reset();
    for (const auto& line : log.lines())
        std::printf("log=%s\n", line.c_str());
    return 0;
}
