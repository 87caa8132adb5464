/*
 * Launches a helper program through posix_spawnp and leaves its exit status to a detached thread.
 * open_in_browser takes that route with xdg-open unless an opener is installed in g_opener, which
 * g_lock guards.
 */
#include "dialogs/open_in_browser.hpp"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

extern char** environ;

namespace orvella::ui {
namespace {

std::mutex g_lock;
std::function<void(const std::string&)> g_opener;

} // namespace

std::optional<std::string> start_program(const char* program, const std::string& argument) {
    // argv wants writable characters, so the argument is copied; the copy need only last until the
    // spawn call returns.
    std::string arg = argument;
    char* argv[] = { const_cast<char*>(program), arg.data(), nullptr };
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // [in place] the browser's output goes to /dev/null, a device, not a file.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The error number is the return value here, so the message is built from rc and not from
    // errno.
    const int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return std::error_code(rc, std::generic_category()).message();
    // The opener usually ends at once, but may wait for the browser.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait, so EINTR tries again; an unreaped child would stay a
        // zombie while this process runs.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return std::nullopt;
}

std::optional<std::string> open_in_browser(const std::string& address) {
    std::function<void(const std::string&)> opener;
    {
        // The opener is copied under the lock and called after it is released, so it may itself
        // call override_browser_opener without deadlock.
        std::lock_guard hold(g_lock);
        opener = g_opener;
    }
    if (opener) {
        opener(address);
        return std::nullopt;
    }
    return start_program("xdg-open", address);
}

void override_browser_opener(std::function<void(const std::string&)> opener) {
    std::lock_guard hold(g_lock);
    g_opener = std::move(opener);
}

} // namespace orvella::ui
