/*
 * Starts a program with a given argument list and environment, waits for it and returns its exit
 * status. The environment is built as strings from this process's own; both lists then become the
 * null-terminated pointer arrays that posix_spawnp takes. The quiet form joins these steps with no
 * changes and no log.
 */
#include "orvella/testing/child_program.hpp"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace orvella::testing {

namespace {

// Without a '=' the whole entry is the name, so a dropped list may hold plain names such as
// "HOME".
std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// The pointers lead into `texts`, which must outlive them and stay unchanged.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

std::vector<std::string> environment_with(const std::vector<std::string>& changes,
                                          const std::vector<std::string>& dropped) {
    const auto named = [](const std::vector<std::string>& list, std::string_view name) {
        return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return name_of(e) == name; });
    };
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view name = name_of(*e);
        // Whole names are compared: the change "HOME=/t" takes out "HOME=/root" but leaves
        // "HOMEDIR=/x". A name both changed and dropped keeps its change, added below.
        if (!named(changes, name) && !named(dropped, name))
            out.emplace_back(*e);
    }
    out.insert(out.end(), changes.begin(), changes.end());
    return out;
}

int run_program_logged(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                       const std::optional<std::filesystem::path>& log) {
    if (arguments.empty())
        return -1;
    std::vector<std::string> args = arguments, env = environment;
    std::vector<char*> argv = pointers(args), envp = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (log)
        posix_spawn_file_actions_addopen(&actions, 1, log->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Must follow the open of 1: both streams then share one file offset, so neither overwrites
    // the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = -1;
    // A signal handled here can interrupt the wait, which has to be taken up again to reap the
    // child.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_quietly(const std::vector<std::string>& arguments) {
    return run_program_logged(arguments, environment_with({}), std::nullopt);
}

} // namespace orvella::testing
