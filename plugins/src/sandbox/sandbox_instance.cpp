/*
 * Runs one plug-in in a child process and presents it as a local instance. Control calls go
 * through request, which writes a numbered line to the child's standard input and waits for the
 * matching answer, delivered through a shared AnswerChannel by a detached thread reading the
 * child's output. Audio bypasses that path: activate creates shared memory and gives it to a
 * SandboxProcessor, linked to the instance by shared flags. Once host_gone is set each later
 * request fails, and poll reports the crash once. Requests must come one at a time, since request
 * discards answers with other numbers.
 */
#include "orvella/plugins/sandbox_instance.hpp"

#include "host_output.hpp"

#include "orvella/core/realtime_priority.hpp"
#include "orvella/plugins/crash_guard.hpp"
#include "orvella/plugins/plugin_window.hpp"

#include "orvella/core/log.hpp"

#include <bit>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvella::plugins {

using sandbox::k_log_target;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::string_view k_crashed = "the plugin crashed";
constexpr std::string_view k_stopped_responding = "the plugin stopped responding";

std::string os_error_text(int error) {
    return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

/** "exit status: 3", "signal: 9 (SIGKILL)", as the reason of a stop. */
std::string exit_status_text(int status) {
    if (WIFEXITED(status))
        return "exit status: " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        std::string text = "signal: " + std::to_string(signal);
        // Gives the name without its prefix, "KILL" for 9, or null for a number it does not know.
        if (const char* abbrev = ::sigabbrev_np(signal))
            text += std::string(" (SIG") + abbrev + ")";
        if (WCOREDUMP(status))
            text += " (core dumped)";
        return text;
    }
    return "unknown status " + std::to_string(status);
}

/** Whole seconds as "10", others as their shortest decimal, "0.3". */
std::string seconds_text(std::chrono::milliseconds timeout) {
    if (timeout.count() % 1000 == 0)
        return std::to_string(timeout.count() / 1000);
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(timeout.count()) / 1000.0);
    return std::string(buffer, r.ptr);
}

/** The environment of the child: ours, with real-time scheduling switched
    off there too when it is off here. */
std::vector<std::string> child_environment() {
    std::vector<std::string> env;
    const bool no_realtime = realtime_disabled();
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view entry(*e);
        // Our own entry is dropped because "=1" is appended below; keeping both would leave the
        // variable in the list twice.
        if (no_realtime && entry.substr(0, entry.find('=')) == "ORVELLA_NO_REALTIME")
            continue;
        env.emplace_back(entry);
    }
    if (no_realtime)
        env.emplace_back("ORVELLA_NO_REALTIME=1");
    return env;
}

struct Spawned {
    pid_t pid = 0;
    int input = -1;   // write end of the child's standard input
    int output = -1;  // read end of the child's standard output
};

Result<Spawned> spawn_host(const std::filesystem::path& program) {
    // Close-on-exec keeps the child from inheriting our ends. If it held the write end of its own
    // input, it would never see that input end. The dup2 actions below make copies without that
    // flag as descriptors 0 and 1.
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return fail("cannot start the plugin host: " + os_error_text(errno));
    if (::pipe2(out, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(in[0]);
        ::close(in[1]);
        return fail("cannot start the plugin host: " + os_error_text(error));
    }
    std::vector<std::string> env = child_environment();
    // Holds pointers into the strings of env, so env must stay unchanged until the spawn is done.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program_text = program.string();
    std::string mode = "plugin-host";
    char* argv[] = { program_text.data(), mode.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program_text.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // posix_spawn returns its error number instead of setting errno. By now the child's ends are
    // closed here, so that its exit shows as end of file on our side.
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return fail("cannot start the plugin host: " + os_error_text(rc));
    }
    // Our end may not block: a child that stops reading must cost a bounded
    // wait, like one that stops answering.
    ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
    return Spawned{ pid, in[1], out[0] };
}

enum class WriteOutcome { written, failed, timed_out };

// Sends the whole text across partial writes. On a timeout part of a line may already be sent, so
// the pipe cannot be used for another request; the caller stops the host then.
WriteOutcome write_line(int fd, std::string_view text, Clock::time_point deadline) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return WriteOutcome::failed;
        // Rounded up, so 0.4 ms left waits 1 ms and is not taken for an expired deadline. The cap
        // keeps the value within the int that poll takes.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return WriteOutcome::timed_out;
        pollfd p{ fd, POLLOUT, 0 };
        const int r = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30)));
        if (r < 0 && errno != EINTR)
            return WriteOutcome::failed;
        if (r > 0 && (p.revents & (POLLERR | POLLHUP)) != 0 && (p.revents & POLLOUT) == 0)
            return WriteOutcome::failed;
    }
    return WriteOutcome::written;
}

// Gives the child reap_checks times reap_interval to end by itself, then kills it. An ended child
// keeps its process id until it is waited for, so the signal cannot reach a stranger. A waitpid
// error other than EINTR means there is nothing left to collect.
void reap(pid_t pid, SandboxTimeouts timeouts) {
    log::set_current_thread_name("plugin-host reaper");
    int status = 0;
    for (int check = 0; check < timeouts.reap_checks; ++check) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return;
        std::this_thread::sleep_for(timeouts.reap_interval);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Null both for a failed request and for an answer of another type. The pointer leads into r,
// which must outlive it.
template <class T>
const T* answer_as(const Result<sandbox::Response>& r) {
    return r ? std::get_if<T>(&*r) : nullptr;
}

/** The error of a request that should have been answered with `T`. */
std::string failure_text(const Result<sandbox::Response>& r) {
    if (!r)
        return r.error().message;
    if (const auto* failed = std::get_if<sandbox::resp::Failed>(&*r))
        return failed->message;
    return "unexpected answer " + sandbox::debug_text(*r);
}

} // namespace

// Multiplying by an odd constant spreads small ids over all 64 bits. Ids 1 and 2 with the same
// value thus differ in far more than their lowest bits.
std::size_t SandboxInstance::ValueKeyHash::operator()(const ValueKey& key) const noexcept {
    return std::hash<std::uint64_t>{}(key.bits ^ (std::uint64_t{ key.id } * 0x9E3779B97F4A7C15ull));
}

SandboxInstance::SandboxInstance(PluginDescriptor descriptor, std::shared_ptr<sandbox::AnswerChannel> answers,
                                 pid_t child, int input, const SandboxTimeouts& timeouts)
    : descriptor_(std::move(descriptor)), answers_(std::move(answers)), flags_(std::make_shared<SandboxFlags>()),
      child_(child), input_(input), timeouts_(timeouts) {}

Result<std::unique_ptr<SandboxInstance>> SandboxInstance::start(const std::filesystem::path& program,
                                                                const PluginDescriptor& descriptor) {
    return start_with(program, descriptor, SandboxTimeouts{});
}

Result<std::unique_ptr<SandboxInstance>> SandboxInstance::start_with(const std::filesystem::path& program,
                                                                     const PluginDescriptor& descriptor,
                                                                     const SandboxTimeouts& timeouts) {
    auto spawned = spawn_host(program);
    if (!spawned)
        return fail(spawned.error());
    auto answers = std::make_shared<sandbox::AnswerChannel>();
    // Owns the child from here on, so every later failure return closes the input and has the
    // child reaped. The channel is shared because the detached reader may outlive the instance.
    std::unique_ptr<SandboxInstance> instance(
        new SandboxInstance(descriptor, answers, spawned->pid, spawned->input, timeouts));
    try {
        std::thread(sandbox::read_host_output, spawned->output, answers, descriptor.name, timeouts.max_line_bytes)
            .detach();
    } catch (const std::system_error& e) {
        ::close(spawned->output);
        return fail(std::string(e.what()));  // the instance reaps the child
    }
    auto loaded = instance->request(sandbox::req::Load{ descriptor }, timeouts.long_request);
    if (answer_as<sandbox::resp::Done>(loaded) == nullptr)
        return fail(failure_text(loaded));
    return instance;
}

// Does not wait for the child. Closing its input tells it to end, and a detached thread collects
// it or, after a while, kills it.
SandboxInstance::~SandboxInstance() {
    answers_->drop_receiver();
    reap_host();
}

void SandboxInstance::close_input() noexcept {
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
}

void SandboxInstance::reap_host() noexcept {
    close_input();
    const pid_t pid = std::exchange(child_, 0);
    if (pid == 0 || child_reaped_)
        return;
    try {
        std::thread(reap, pid, timeouts_).detach();
    } catch (...) {
        // Without a reaper the child is left to end at the end of its input.
    }
}

// waitpid hands out an exit status only once, so the first success is remembered; asking again
// would fail or concern another process. A child that is still running, or a failed call, counts
// as not ended.
bool SandboxInstance::child_ended() {
    if (child_ == 0)
        return false;
    if (child_reaped_)
        return true;
    int status = 0;
    if (::waitpid(child_, &status, WNOHANG) != child_)
        return false;
    child_reaped_ = true;
    child_status_ = status;
    return true;
}

// Only the call that flips host_gone goes on, so the first reason is the one logged and later
// calls do nothing. The killed child is collected later, by child_ended or the reaper.
void SandboxInstance::stop_host(std::string_view reason) {
    if (flags_->host_gone.exchange(true, std::memory_order_acq_rel))
        return;
    log::warn(k_log_target, "plugin " + descriptor_.name + " stopped: " + std::string(reason));
    // A reaped process id may already belong to another process.
    if (child_ != 0 && !child_reaped_)
        ::kill(child_, SIGKILL);
    close_input();
}

// An unanswered audio block only sets a flag. The host is stopped when the next request or poll
// comes through here.
bool SandboxInstance::stop_if_exchange_lost() {
    if (!flags_->exchange_lost.load(std::memory_order_acquire))
        return false;
    stop_host("not responding (audio block unanswered after " + seconds_text(timeouts_.offline_block) + "s)");
    return true;
}

// Blocks until the answer arrives or time runs out. The checks go from known to new trouble, and
// child_ended comes before writing so that the log can name the exit status. A timeout or broken
// pipe ends the host for good, so no later request is tried.
Result<sandbox::Response> SandboxInstance::request(const sandbox::Request& request, std::chrono::milliseconds timeout) {
    if (flags_->host_gone.load(std::memory_order_acquire))
        return fail(std::string(k_crashed));
    if (stop_if_exchange_lost())
        return fail(std::string(k_stopped_responding));
    if (child_ended()) {
        stop_host("host exited (" + exit_status_text(child_status_) + ")");
        return fail(std::string(k_crashed));
    }
    const std::uint64_t number = ++next_request_;
    // A request that cannot be written as a line fails alone; the host has received nothing and
    // goes on running.
    auto line = sandbox::write_request(number, request);
    if (!line)
        return fail(line.error());
    *line += '\n';
    if (input_ < 0) {
        stop_host("host closed its input");
        return fail(std::string(k_crashed));
    }
    switch (write_line(input_, *line, Clock::now() + timeout)) {
    case WriteOutcome::written: break;
    case WriteOutcome::failed:
        stop_host("host closed its input");
        return fail(std::string(k_crashed));
    case WriteOutcome::timed_out:
        stop_host("not responding (" + std::string(sandbox::request_name(request)) + " unanswered after " +
                  seconds_text(timeout) + "s)");
        return fail(std::string(k_stopped_responding));
    }
    for (;;) {
        sandbox::Numbered<sandbox::Response> answer;
        // The deadline starts afresh here, after the time spent writing and again after each
        // skipped answer. With 10 s allowed, a call may therefore take longer than 10 s.
        switch (answers_->receive(answer, Clock::now() + timeout)) {
        case sandbox::AnswerChannel::Outcome::answer:
            if (answer.sequence == number)
                return std::move(answer.message);
            continue;  // a late answer to a request that ran out of time
        case sandbox::AnswerChannel::Outcome::timed_out:
            stop_host("not responding (" + std::string(sandbox::request_name(request)) + " unanswered after " +
                      seconds_text(timeout) + "s)");
            return fail(std::string(k_stopped_responding));
        case sandbox::AnswerChannel::Outcome::closed:
            stop_host("host exited");
            return fail(std::string(k_crashed));
        }
    }
}

std::string SandboxInstance::debug_description() const {
    std::string name;
    for (char c : descriptor_.name) {
        if (c == '"' || c == '\\')
            name += '\\';
        name += c;
    }
    return "SandboxInstance { plugin: \"" + name + "\", pid: " + std::to_string(child_) + ", .. }";
}

Result<std::unique_ptr<PluginProcessor>> SandboxInstance::activate(std::uint32_t sample_rate, std::size_t max_frames) {
    // The memory must exist before Activate is sent, because the child opens it by name. It is
    // told layout.max_frames, already raised to at least 1, so both sides compute the same
    // offsets.
    const auto layout = sandbox::ExchangeLayout::for_frames(max_frames);
    const std::string name = sandbox::make_shm_name();
    auto memory = sandbox::SharedMemory::open(name, layout.size, true);
    if (!memory)
        return fail(memory.error());
    sandbox::AudioExchange exchange(std::move(*memory), layout);
    auto answer = request(sandbox::req::Activate{ name, sample_rate, layout.max_frames }, timeouts_.long_request);
    if (answer_as<sandbox::resp::Done>(answer) == nullptr)
        return fail(failure_text(answer));  // the exchange goes, and its file with it
    active_ = true;
    flags_->processor_alive.store(true, std::memory_order_release);
    return std::unique_ptr<PluginProcessor>(std::make_unique<SandboxProcessor>(
        std::move(exchange), flags_, sample_rate, std::chrono::nanoseconds(timeouts_.offline_block)));
}

// Refused while the processor from activate is still marked alive, as it may be using the shared
// memory. Otherwise the result is true, even if the host is gone or was never activated, and a
// repeated call sends nothing.
bool SandboxInstance::deactivate() {
    if (flags_->processor_alive.load(std::memory_order_acquire))
        return false;
    if (!active_)
        return true;
    active_ = false;
    (void)request(sandbox::req::Deactivate{}, timeouts_.request);
    return true;
}

std::vector<ParamDesc> SandboxInstance::params() {
    auto answer = request(sandbox::req::Params{}, timeouts_.request);
    // Fetched directly, since answer_as gives a const pointer and the list could not be moved out.
    // A failed request looks like a plug-in without parameters.
    if (auto* p = answer ? std::get_if<sandbox::resp::Params>(&*answer) : nullptr)
        return std::move(p->params);
    return {};
}

std::optional<double> SandboxInstance::param_value(std::uint32_t id) {
    auto answer = request(sandbox::req::ParamValue{ id }, timeouts_.request);
    if (const auto* v = answer_as<sandbox::resp::Value>(answer))
        return v->value;
    return std::nullopt;
}

// Answers from the cache where it can, even when the host is gone; failures are not stored and are
// asked again. The check precedes the insert, so the map reaches 4097 entries before the next miss
// empties it. poll also clears it on RescanParams.
std::optional<std::string> SandboxInstance::value_text(std::uint32_t id, double value) {
    const ValueKey key{ id, std::bit_cast<std::uint64_t>(value) };
    if (auto it = value_texts_.find(key); it != value_texts_.end())
        return it->second;
    auto answer = request(sandbox::req::ValueText{ id, value }, timeouts_.request);
    const auto* text = answer_as<sandbox::resp::Text>(answer);
    if (text == nullptr)
        return std::nullopt;
    if (value_texts_.size() > 4096)
        value_texts_.clear();
    value_texts_.emplace(key, text->text);
    return text->text;
}

// Waits for the answer but drops it. If the host fails here, the caller learns of it from the next
// poll.
void SandboxInstance::set_param(std::uint32_t id, double value) {
    (void)request(sandbox::req::SetParam{ id, value }, timeouts_.request);
}

std::uint32_t SandboxInstance::latency() {
    auto answer = request(sandbox::req::Latency{}, timeouts_.request);
    if (const auto* l = answer_as<sandbox::resp::Latency>(answer))
        return l->samples;
    return 0;
}

// Falls back on the last state fetched or loaded when the host is gone or sends none, so a crashed
// plug-in can still be saved. Empty only if no state was ever known.
std::optional<std::vector<std::uint8_t>> SandboxInstance::save_state() {
    auto answer = request(sandbox::req::SaveState{}, timeouts_.request);
    if (auto* s = answer ? std::get_if<sandbox::resp::State>(&*answer) : nullptr; s != nullptr && s->state)
        last_state_ = std::move(s->state);
    return last_state_;
}

bool SandboxInstance::load_state(std::span<const std::uint8_t> state) {
    // Our own copy, kept as last_state_ only if the plug-in accepts it; a refused state leaves the
    // old one in place.
    std::vector<std::uint8_t> bytes(state.begin(), state.end());
    auto answer = request(sandbox::req::LoadState{ bytes }, timeouts_.long_request);
    const auto* flag = answer_as<sandbox::resp::Flag>(answer);
    if (flag == nullptr || !flag->value)
        return false;
    last_state_ = std::move(bytes);
    return true;
}

// Collects notices and keeps the text cache and gui_open_ in step with them. If the host fails
// during this very request, the list is empty and Crashed follows at the next poll.
std::vector<PluginRequest> SandboxInstance::poll() {
    if (!flags_->host_gone.load(std::memory_order_acquire) && !stop_if_exchange_lost() && !child_ended()) {
        auto answer = request(sandbox::req::Poll{}, timeouts_.request);
        auto* list = answer ? std::get_if<sandbox::resp::Requests>(&*answer) : nullptr;
        if (list == nullptr)
            return {};
        for (const auto& r : list->requests) {
            if (std::holds_alternative<request::RescanParams>(r))
                value_texts_.clear();
            else if (std::holds_alternative<request::GuiClosed>(r))
                gui_open_ = false;
        }
        return std::move(list->requests);
    }
    // Does nothing if the host was already stopped. When child_ended has just found the exit, this
    // logs the status.
    stop_host(child_reaped_ ? "host exited (" + exit_status_text(child_status_) + ")" : "host exited");
    if (crash_reported_)
        return {};
    crash_reported_ = true;
    gui_open_ = false;
    return { request::Crashed{} };
}

bool SandboxInstance::has_gui() {
    auto answer = request(sandbox::req::HasGui{}, timeouts_.request);
    const auto* flag = answer_as<sandbox::resp::Flag>(answer);
    return flag != nullptr && flag->value;
}

// gui_open_ is set only after Done; until then close_gui and raise_gui send nothing.
Status<> SandboxInstance::open_gui(const std::string& title) {
    auto answer =
        request(sandbox::req::OpenGui{ title, host_window_id(), forwarded_keys() }, timeouts_.long_request);
    if (answer_as<sandbox::resp::Done>(answer) == nullptr)
        return fail(failure_text(answer));
    gui_open_ = true;
    return k_ok;
}

void SandboxInstance::close_gui() {
    if (!gui_open_)
        return;
    (void)request(sandbox::req::CloseGui{}, timeouts_.request);
    // Cleared whatever the answer was, so a second close sends no request.
    gui_open_ = false;
}

void SandboxInstance::raise_gui() {
    if (gui_open_)
        (void)request(sandbox::req::RaiseGui{}, timeouts_.request);
}

// A failed request reads as no sidechain, just as has_gui then reads as no editor.
bool SandboxInstance::has_sidechain() {
    auto answer = request(sandbox::req::HasSidechain{}, timeouts_.request);
    const auto* flag = answer_as<sandbox::resp::Flag>(answer);
    return flag != nullptr && flag->value;
}

void SandboxInstance::set_sidechain_active(bool active) {
    (void)request(sandbox::req::SetSidechainActive{ active }, timeouts_.request);
}

} // namespace orvella::plugins
