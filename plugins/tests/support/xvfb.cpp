/*
 * Runs an X server for as long as an object lives and gives tests the means to reach it.
 * Construction forks the server, reads the display number it writes to a pipe, then connects until
 * a connection succeeds; only then is the display name set. A failure on the way leaves an error
 * text instead, and the destructor stops a server that was started. The other helpers redirect
 * DISPLAY, measure a window over a connection of their own and keep libraries loaded.
 */
#include "support/xvfb.hpp"

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvella::plugins::testing {

void keep_editor_libraries_mapped(std::initializer_list<std::string> libraries) {
    // RTLD_NODELETE outlasts the handle, which is why the results can be dropped; a library that
    // is not there is passed over.
    for (const std::string& library : libraries)
        (void)dlopen(library.c_str(), RTLD_LAZY | RTLD_NODELETE);
    for (const char* driver : { "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so" })
        (void)dlopen(driver, RTLD_LAZY | RTLD_NODELETE);
}

Xvfb::Xvfb() {
    int fds[2];
    // A plain pipe, not close-on-exec: the server must inherit fds[1] under the number given after
    // -displayfd.
    if (::pipe(fds) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const std::string fd_text = std::to_string(fds[1]);
    const char* argv[] = { "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "640x480x24",
                           "-nolisten", "tcp", "-noreset", nullptr };
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls here; the server goes with the test.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(fds[0]);
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
        ::execvp("Xvfb", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(null_fd);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        error_ = "cannot start Xvfb";
        return;
    }
    pid_ = pid;
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.empty() || number.back() != '\n') {
        // Recomputed for each byte, so the 20 seconds bound the whole wait and not each read.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{ fds[0], POLLIN, 0 };
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
            error_ = "Xvfb did not name its display in time";
            break;
        }
        char c = 0;
        if (::read(fds[0], &c, 1) != 1) {
            error_ = "Xvfb exited before naming its display";
            break;
        }
        number.push_back(c);
    }
    ::close(fds[0]);
    if (!error_.empty())
        return;
    // The text "99\n" loses its line end and becomes ":99".
    number.pop_back();
    const std::string display = ":" + number;
    // Answering: a connection that succeeds.
    for (int i = 0; i < 200; ++i) {
        // xcb_connect gives an object even when it fails, so the error is asked for and the object
        // is released either way.
        xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
        const bool ok = xcb_connection_has_error(c) == 0;
        xcb_disconnect(c);
        if (ok) {
            display_ = display;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    error_ = "Xvfb does not answer on " + display;
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

DisplayOverride::DisplayOverride(const std::string& display) {
    // An unset variable and an empty one stay apart: only the former leaves before_ without a
    // value.
    if (const char* before = std::getenv("DISPLAY"))
        before_ = before;
    ::setenv("DISPLAY", display.c_str(), 1);
}

DisplayOverride::~DisplayOverride() {
    if (before_)
        ::setenv("DISPLAY", before_->c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

std::pair<int, int> window_size(const std::string& display, std::uint32_t window) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    std::pair<int, int> size{ -1, -1 };
    if (geometry != nullptr)
        size = { geometry->width, geometry->height };
    std::free(geometry);
    xcb_disconnect(c);
    return size;
}

} // namespace orvella::plugins::testing
