/*
 * Starts a program with both standard streams tied to pipes and plays one exchange with it: lines
 * go in, then the whole output comes back. Construction either sets the process id and both
 * descriptors or leaves all three at -1. Reading ends the exchange, because it closes the input
 * and reaps the child, so writing must come first.
 */
#include "support/child_process.hpp"

#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvella::plugins::testing {

ChildProcess::ChildProcess(const std::filesystem::path& program, std::vector<std::string> args,
                           std::vector<std::string> environment, std::vector<std::string> unset) {
    int in[2], out[2];
    // Close-on-exec drops these descriptors in the child, while the dup2 copies on 0 and 1
    // survive. If the child kept the write end of its own input, it would never see end of file.
    if (::pipe2(in, O_CLOEXEC) != 0)
        return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        bool drop = false;
        for (const auto& u : unset)
            drop = drop || u == name;
        // An inherited A=0 goes when A=1 is added, so the added value is the one the child finds.
        for (const auto& added : environment)
            drop = drop || added.substr(0, added.find('=')) == name;
        if (!drop)
            env.push_back(entry);
    }
    for (auto& added : environment)
        env.push_back(added);
    std::vector<char*> envp;
    // These pointers reach into env, which must not change until the spawn.
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program_text = program.string();
    std::vector<char*> argv{ program_text.data() };
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program_text.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return;
    }
    pid_ = pid;
    to_child_ = in[1];
    from_child_ = out[0];
}

ChildProcess::~ChildProcess() {
    // Closed before waiting, so a child still reading its input can end.
    if (to_child_ >= 0)
        ::close(to_child_);
    if (from_child_ >= 0)
        ::close(from_child_);
    if (pid_ > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

void ChildProcess::write_line(const std::string& line) {
    std::string text = line + "\n";
    if (to_child_ >= 0)
        (void)!::write(to_child_, text.data(), text.size());
}

std::string ChildProcess::read_all() {
    if (to_child_ >= 0) {
        ::close(to_child_);
        to_child_ = -1;
    }
    std::string out;
    char buffer[512];
    for (;;) {
        ssize_t n = ::read(from_child_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(from_child_);
    from_child_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Keeps the destructor from waiting again.
    pid_ = -1;
    return out;
}

} // namespace orvella::plugins::testing
