/*
 * Builds a throwaway audio session under one temporary folder and offers helpers to drive it. The
 * constructor saves the environment variables that locate a session, redirects them into the
 * folder, then starts dbus-daemon, pipewire and wireplumber in turn, waiting for each before the
 * next, as each relies on those before it. Commands run through the same redirected environment,
 * so they reach this server and not the user's. A failed step sets the error text and returns, and
 * the destructor still stops what was started, restores the variables and deletes the folder.
 */
#include "support/pipewire_server.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orvella::io::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Variables that decide which session a program talks to. The list serves three ends: leaving the
// caller's values out of child environments, redirecting this process, and restoring it
// afterwards.
constexpr const char* k_env_keys[] = { "XDG_RUNTIME_DIR",  "PIPEWIRE_RUNTIME_DIR",
                                       "XDG_STATE_HOME",   "XDG_CONFIG_HOME",
                                       "XDG_DATA_HOME",    "HOME",
                                       "DBUS_SESSION_BUS_ADDRESS", "PIPEWIRE_REMOTE" };

/** fork + exec with `env`; stdout/stderr to `out_fd`; dies with the test. */
pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& env,
            int out_fd) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // Child: only async-signal-safe calls from here on.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_fd, 1);
    dup2(out_fd, 2);
    // A process group of its own keeps terminal signals such as Ctrl-C, sent to the test's group,
    // away from the child.
    setpgid(0, 0);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

} // namespace

std::vector<std::vector<float>> float_wav_channels(const std::string& path, std::size_t channels) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::vector<float>> out(channels);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return out;
    // Walks the chunks after the 12-byte RIFF header. With a 16-byte "fmt " chunk at 12, the next
    // starts at 12 + 8 + 16 = 36. The format chunk is skipped unread, so the caller must know that
    // the samples are 32-bit floats and how many channels there are.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (std::string(bytes.data() + at, 4) == "data") {
            std::size_t end = at + 8 + size;
            // A recorder still at work leaves the size as 0 or all ones, or ahead of what has
            // reached the disk; then everything up to the end of the file counts as samples.
            if (size == 0 || size == 0xffffffffu || end > bytes.size())
                end = bytes.size();
            // Whole frames only: 20 bytes of stereo give two frames of 8 bytes, and the last 4
            // bytes are left out.
            for (std::size_t p = at + 8; p + 4 * channels <= end; p += 4 * channels)
                for (std::size_t c = 0; c < channels; ++c) {
                    float v = 0.0f;
                    std::memcpy(&v, bytes.data() + p + 4 * c, 4);
                    out[c].push_back(v);
                }
            return out;
        }
        // Chunks are padded to even length, so a size of 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return out;
}

bool system_allows_realtime() {
    bool allowed = false;
    // The attempt runs on a thread of its own, so the caller's scheduling stays as it was; the
    // join comes before the result is read.
    std::thread([&] {
        sched_param param {};
        param.sched_priority = 1;
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }).join();
    return allowed;
}

void PipeWireServer::sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::vector<std::string> PipeWireServer::environment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry = *e;
        bool ours = false;
        for (const char* key : k_env_keys) {
            // The "=" makes the whole name match, so that HOME does not also drop a variable that
            // merely begins with it.
            const std::string prefix = std::string(key) + "=";
            ours = ours || entry.starts_with(prefix);
        }
        if (!ours)
            env.emplace_back(entry);
    }
    env.push_back("XDG_RUNTIME_DIR=" + root_ + "/run");
    env.push_back("PIPEWIRE_RUNTIME_DIR=" + root_ + "/run");
    env.push_back("XDG_STATE_HOME=" + root_ + "/state");
    env.push_back("XDG_CONFIG_HOME=" + root_ + "/config");
    env.push_back("XDG_DATA_HOME=" + root_ + "/data");
    env.push_back("HOME=" + root_ + "/home");
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + root_ + "/run/bus");
    env.push_back("PIPEWIRE_LOG_SYSTEMD=false");
    env.push_back("DISABLE_RTKIT=1");
    return env;
}

pid_t PipeWireServer::spawn(const std::vector<std::string>& args,
                            const std::string& log_file) const {
    const int fd = open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = start(args, environment(), fd);
    // The child has its own copy of the descriptor.
    close(fd);
    return pid;
}

PipeWireServer::PipeWireServer() {
    char pattern[] = "/tmp/orvella-pw-XXXXXX";
    if (!mkdtemp(pattern)) {
        error_ = "cannot make a temporary folder";
        return;
    }
    root_ = pattern;
    for (const char* sub : { "run", "state", "config", "data", "home" })
        fs::create_directories(root_ + "/" + sub);
    chmod((root_ + "/run").c_str(), 0700);

    // This process talks to the private server too.
    for (const char* key : k_env_keys) {
        // Values are saved before the loop below overwrites them; an unset variable is kept as
        // nullopt so that it ends up unset again.
        const char* value = getenv(key);
        saved_env_.emplace_back(key, value ? std::optional<std::string>(value) : std::nullopt);
    }
    for (const auto& entry : environment()) {
        const auto eq = entry.find('=');
        const std::string key = entry.substr(0, eq);
        for (const char* k : k_env_keys) {
            if (key == k)
                setenv(k, entry.c_str() + eq + 1, 1);
        }
    }
    // environment() gives no value for this one, so the loop above leaves it alone; it could still
    // name another server.
    unsetenv("PIPEWIRE_REMOTE");

    dbus_ = spawn({ "dbus-daemon", "--session", "--nofork", "--nopidfile",
                    "--address=unix:path=" + root_ + "/run/bus" },
                  root_ + "/dbus.log");
    if (!wait_until([&] { return fs::exists(root_ + "/run/bus"); }, 5s)) {
        error_ = "dbus-daemon did not start";
        return;
    }
    pipewire_ = spawn({ "pipewire" }, root_ + "/pipewire.log");
    if (!wait_until([&] { return fs::exists(root_ + "/run/pipewire-0"); }, 5s)) {
        error_ = "pipewire did not start";
        return;
    }
    wireplumber_ = spawn({ "wireplumber" }, root_ + "/wireplumber.log");
    // The session manager is up once it has published the "default" metadata.
    const bool ready = wait_until(
        [&] {
            // Each try may take 2 s and the limit is checked only after a failed one, so the wait
            // can run somewhat past 10 s.
            const auto r = run({ "pw-cli", "ls", "Metadata" }, 2s);
            return r.finished && r.output.find("\"default\"") != std::string::npos;
        },
        10s);
    if (!ready)
        error_ = "wireplumber did not publish the default metadata";
}

PipeWireServer::~PipeWireServer() {
    // Reverse of the start order, and before the folder goes, so that no daemon writes into it
    // while it is being removed.
    stop(wireplumber_);
    stop(pipewire_);
    stop(dbus_);
    for (const auto& [key, value] : saved_env_) {
        if (value)
            setenv(key.c_str(), value->c_str(), 1);
        else
            unsetenv(key.c_str());
    }
    if (!root_.empty()) {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        fs::remove_all(root_, ignored);
    }
}

void PipeWireServer::stop(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 150; ++i) { // 3 s
        // The pid must be a child of this process: waitpid both detects the end and reaps it.
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        sleep_ms(20);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void PipeWireServer::kill_pipewire() {
    stop(wireplumber_);
    // Reset so that the destructor does not signal an id the system may have reused.
    wireplumber_ = -1;
    stop(pipewire_);
    pipewire_ = -1;
}

CommandResult PipeWireServer::run(const std::vector<std::string>& args,
                                  std::chrono::milliseconds limit) const {
    CommandResult result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return result;
    const pid_t pid = start(args, environment(), fds[1]);
    // While this process held a write end, read would never report end of file.
    close(fds[1]);
    // Non-blocking reads let the loop also watch the child and the clock, while draining the pipe
    // keeps a talkative child from stalling on a full one.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    const auto end = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    int status = 0;
    bool exited = false;
    while (true) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (!exited && waitpid(pid, &status, WNOHANG) == pid)
            exited = true;
        // Exit alone is not enough, as output may still be in the pipe; read returns 0 only once
        // it is empty and every write end is closed.
        if (exited && n == 0)
            break;
        if (std::chrono::steady_clock::now() > end) {
            if (!exited) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            close(fds[0]);
            // At the time limit the output so far is returned with finished still false.
            return result;
        }
        if (n < 0 || !exited)
            sleep_ms(5);
    }
    close(fds[0]);
    result.finished = true;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool PipeWireServer::create_null_node(const std::string& name, const std::string& description,
                                      const std::string& media_class, int channels) const {
    const std::string position = channels == 1 ? "[ MONO ]" : "[ FL FR ]";
    // object.linger keeps the node alive after pw-cli disconnects. The name and class go in
    // unquoted, so they must not contain spaces.
    const auto r = run({ "pw-cli", "create-node", "adapter",
                         "{ factory.name=support.null-audio-sink node.name=" + name +
                             " node.description=\"" + description + "\" media.class=" +
                             media_class + " object.linger=true audio.channels=" +
                             std::to_string(channels) + " audio.position=" + position + " }" });
    return r.finished && r.status == 0;
}

std::optional<std::string> PipeWireServer::default_metadata(const std::string& key) const {
    const auto r = run({ "pw-metadata", "-n", "default", "0", key }, std::chrono::seconds(3));
    const auto at = r.output.find("key:'" + key + "' value:'");
    if (at == std::string::npos)
        return std::nullopt;
    // The 14 is the 5 characters of "key:'" plus the 9 of "' value:'". For default.audio.sink, 18
    // characters long, the value starts 32 past the match.
    const auto start = at + key.size() + 14;
    const auto end = r.output.find('\'', start);
    return r.output.substr(start, end - start);
}

} // namespace orvella::io::testing
