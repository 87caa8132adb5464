#include "x_errors.hpp"

#include "orvella/core/log.hpp"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace orvella::editors::x_errors {

namespace {

constexpr std::string_view k_log_target = "ui";

std::mutex g_lock;
// Guarded by g_lock: the ids the server answered BadWindow or BadDrawable for.
std::vector<unsigned long> g_gone;

// Called by Xlib on the thread whose request failed, inside an Xlib call:
// it must not call Xlib back (XGetErrorText would), only note and log.
int on_error(Display*, XErrorEvent* error) {
    if (error == nullptr)
        return 0;
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        const std::lock_guard lock(g_lock);
        if (std::find(g_gone.begin(), g_gone.end(), error->resourceid) != g_gone.end())
            return 0; // known: further requests about it still fail
        g_gone.push_back(error->resourceid);
    }
    log::warn(k_log_target, "X error " + std::to_string(error->error_code) + " on request " +
                                std::to_string(error->request_code) + "." + std::to_string(error->minor_code) +
                                " about resource " + std::to_string(error->resourceid) + "; going on");
    return 0;
}

} // namespace

void install() { XSetErrorHandler(&on_error); }

bool window_gone(unsigned long id) noexcept {
    const std::lock_guard lock(g_lock);
    return std::find(g_gone.begin(), g_gone.end(), id) != g_gone.end();
}

void forget(unsigned long id) noexcept {
    const std::lock_guard lock(g_lock);
    std::erase(g_gone, id);
}

} // namespace orvella::editors::x_errors
