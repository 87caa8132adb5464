/*
 * Gives the sandbox tests a child process that acts out a script, and small probes of what it
 * leaves behind. The descriptor made here holds fixed texts around the script, and the time limits
 * bound how long a test can hang on the child. The probes read a file's lines or ask the system
 * about a process id.
 */
#include "support/scripted_host.hpp"

#include "sandbox/test_access.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>

#include <signal.h>

namespace orvella::plugins::testing {

namespace {
// As the program does at its start: a write to a child that has gone must
// fail with EPIPE instead of ending the test program.
const bool g_sigpipe_ignored = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();
} // namespace

PluginDescriptor scripted_descriptor(const std::string& script) {
    PluginDescriptor d;
    d.format = Format::Clap;
    d.id = script;
    d.name = "Scripted";
    d.vendor = "Orvella tests";
    d.version = "1";
    d.path = "/nonexistent/scripted.clap";
    return d;
}

SandboxTimeouts test_timeouts() {
    SandboxTimeouts t;
    t.request = std::chrono::milliseconds(5000);
    t.long_request = std::chrono::milliseconds(10000);
    t.offline_block = std::chrono::milliseconds(5000);
    t.max_line_bytes = 4096;
    return t;
}

std::unique_ptr<SandboxInstance> start_scripted(const std::string& script, const SandboxTimeouts& timeouts) {
    (void)g_sigpipe_ignored;
    auto started = sandbox::SandboxTestAccess::start(ORVELLA_SCRIPTED_HOST, scripted_descriptor(script), timeouts);
    if (!started) {
        // ADD_FAILURE does not leave the function, so null is returned as well and the caller must
        // check it.
        ADD_FAILURE() << started.error().message;
        return nullptr;
    }
    return std::move(*started);
}

std::vector<std::string> file_lines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Signal 0 only probes. A refusal such as EPERM still proves that the process exists; only ESRCH
// says it does not.
bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

bool process_is_zombie(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may itself hold a parenthesis or a space, so the state is sought
    // after the last one: in "7 (a) b) Z 1" it is Z.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

} // namespace orvella::plugins::testing
