/*
 * Runs a program to its end and returns what it wrote to standard output, with its input and error
 * output on /dev/null. The child writes into a pipe that the parent reads up to end of file before
 * it collects the exit status. A failed pipe or spawn, a non-zero exit or death by a signal gives
 * nullopt.
 */
#include "orvella/core/child_output.hpp"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvella {

std::optional<std::string> run_for_output(const std::filesystem::path& program, const std::vector<std::string>& args) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    // [in place] a child's output goes to /dev/null, a device, not a file.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    std::string program_text = program.string();
    argv.push_back(program_text.data());
    // argv wants writable char pointers, so they point into these copies, which must outlive the
    // spawn call.
    std::vector<std::string> copies = args;
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, program_text.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned != 0) {
        ::close(pipe_fds[0]);
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    // End of file comes only when no write end is open, which is why the parent closed its own
    // above.
    for (;;) {
        // [streams] a child's output pipe, bounded by the caller.
        const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (got > 0)
            output.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(pipe_fds[0]);
    // Waiting before reading could hang: a child blocks once the pipe is full.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

} // namespace orvella
