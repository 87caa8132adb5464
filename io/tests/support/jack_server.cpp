/*
 * Runs one jackd per test under a server name built from the process id and a counter. The
 * constructor first waits for the lock that test processes share, then points JACK_DEFAULT_SERVER
 * at the new name, starts jackd and polls until a client can join. The environment variable is
 * what ties the rest together, since the probe client and the jack_lsp runs find the server
 * through it. The destructor undoes this in an order that matters: server first, lock last.
 */
#include "support/jack_server.hpp"

#include "support/pipewire_server.hpp"

#include "jack/library.hpp"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvella::io::testing {
namespace {

using namespace std::chrono_literals;

pid_t start_program(const std::vector<std::string>& args, const std::string& log_file) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // The array is built before fork because allocating memory in the child is not
    // async-signal-safe; its pointers lead into args, which must stay unchanged until the exec.
    argv.push_back(nullptr);
    const int out = ::open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) {
        ::close(out);
        return pid;
    }
    // Child: async-signal-safe calls only.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died between fork and prctl, no death signal would ever come, so a changed
    // parent id ends the child here.
    if (::getppid() != parent)
        ::_exit(127);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Whether a client can join the server now.
bool takes_clients() {
    const jack::JackLibrary* lib = jack::jack_library();
    if (!lib)
        return false;
    jack_status_t status{};
    // Without JackNoStartServer the library could start a server of its own and the probe would no
    // longer tell whether ours is up.
    jack_client_t* client = lib->client_open("orvella-probe", JackNoStartServer, &status);
    if (!client)
        return false;
    lib->client_close(client);
    return true;
}

// jackd servers that start and stop at the same moment disturb each other
// through the shared-memory registry they all use, even under different
// names; the test servers of all test processes therefore take turns, by a
// lock on one file per user (held for a second or so per test).
int take_turn() {
    const std::string path = "/tmp/orvella-jack-tests-" + std::to_string(::getuid()) + ".lock";
    // The lock belongs to the open file, which a forked child shares. O_CLOEXEC keeps jackd from
    // holding the turn after this process closes it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    const auto give_up = std::chrono::steady_clock::now() + 120s;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            ::close(fd);
            return -1;
        }
        ::usleep(20000);
    }
    return fd;
}

} // namespace

JackServer::JackServer(int capture_ports, int playback_ports, int period) : turn_(take_turn()) {
    static std::atomic<int> counter{ 0 };
    // In process 4211 the second server is named orvella-test-4211-1.
    name_ = "orvella-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    log_ = "/tmp/" + name_ + ".log";
    if (const char* saved = std::getenv("JACK_DEFAULT_SERVER")) {
        saved_server_ = saved;
        had_saved_server_ = true;
    }
    ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    pid_ = start_program({ "jackd", "--no-realtime", "-n", name_, "-d", "dummy", "-r", "48000", "-p",
                           std::to_string(period), "-C", std::to_string(capture_ports), "-P",
                           std::to_string(playback_ports) },
                         log_);
    if (!PipeWireServer::wait_until(takes_clients, 10s))
        error_ = "jackd did not take clients (see " + log_ + ")";
}

JackServer::~JackServer() {
    // stop() returns once jackd has been reaped, so the log can go and the next process gets its
    // turn only after this server is gone.
    stop();
    std::remove(log_.c_str());
    if (had_saved_server_)
        ::setenv("JACK_DEFAULT_SERVER", saved_server_.c_str(), 1);
    else
        ::unsetenv("JACK_DEFAULT_SERVER");
    if (turn_ >= 0)
        ::close(turn_); // releases the lock
}

void JackServer::stop() {
    if (pid_ > 0)
        PipeWireServer::stop(pid_);
    pid_ = -1;
}

std::string JackServer::run_lsp(const std::vector<std::string>& args) const {
    std::string command = "JACK_NO_START_SERVER=1 jack_lsp";
    for (const auto& a : args)
        command += " " + a;
    command += " 2>/dev/null";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        ::pclose(pipe);
    }
    return output;
}

std::vector<std::pair<std::string, std::string>> JackServer::connections() const {
    std::vector<std::pair<std::string, std::string>> pairs;
    // jack_lsp indents connections by three spaces beneath their port: "system:capture_1" followed
    // by "   app:in" yields the pair (system:capture_1, app:in).
    std::istringstream lines(run_lsp({ "-c" }));
    std::string line;
    std::string port;
    while (std::getline(lines, line)) {
        if (line.rfind("   ", 0) == 0)
            pairs.emplace_back(port, line.substr(3));
        else
            port = line;
    }
    return pairs;
}

std::vector<std::string> JackServer::ports() const {
    std::vector<std::string> names;
    std::istringstream lines(run_lsp({}));
    std::string line;
    while (std::getline(lines, line))
        names.push_back(line);
    return names;
}

} // namespace orvella::io::testing
