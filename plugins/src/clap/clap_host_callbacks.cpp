/*
 * Supplies the functions a CLAP plug-in calls on its host, and the main-thread work those calls
 * leave behind. Callbacks recover the ClapHostState through host_data and mostly just record
 * something: an atomic flag or size in shared, or a timer, descriptor or queued notice in
 * main_thread. ClapInstance::poll later collects these records and calls run_clap_timers and
 * run_clap_fds, which call back into the plug-in. Extension structs are constant tables, handed
 * out by name through clap_host_extension.
 */
#include "clap/clap_plugin.hpp"

#include "orvella/core/log.hpp"
#include "orvella/core/text.hpp"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace orvella::plugins {

namespace {

constexpr std::string_view clap_target = "orvella_plugins::clap";
constexpr std::int32_t severity_plugin_misbehaving = 6;

// A callback with a null host, or a host record without its state, is a
// plug-in's misuse: it is reported and the call does nothing.
ClapHostState* state_of(const clap_host* host, const char* callback) {
    // With no host record there is nothing to reach through, so this case goes to stderr, while a
    // missing host_data goes to the plug-in log.
    if (host == nullptr) {
        std::fprintf(stderr, "[CLAP_HOST_ERROR] %s called with a null host\n", callback);
        return nullptr;
    }
    if (host->host_data == nullptr) {
        log_plugin_message(severity_plugin_misbehaving,
                           std::string(callback) + " called with a host record without host data");
        return nullptr;
    }
    return static_cast<ClapHostState*>(host->host_data);
}

const void* host_get_extension(const clap_host* host, const char* id) {
    if (state_of(host, "get_extension") == nullptr)
        return nullptr;
    return clap_host_extension(host, id);
}

void host_request_restart(const clap_host* host) {
    if (auto* state = state_of(host, "request_restart"))
        state->shared.restart_requested.store(true);
}

void host_request_process(const clap_host* host) { (void)state_of(host, "request_process"); }

void host_request_callback(const clap_host* host) {
    if (auto* state = state_of(host, "request_callback"))
        state->shared.callback_requested.store(true);
}

// Takes no state from the host, so a message is logged even when the host record is null or has no
// host_data. The message itself is logged first, then up to two complaints about its encoding and
// its level.
void host_log(const clap_host* host, clap_log_severity severity, const char* message) {
    (void)host;
    const std::string_view bytes = message != nullptr ? std::string_view(message) : std::string_view();
    const bool valid = is_valid_utf8(bytes);
    // The cast to unsigned turns negative levels into huge values, so one comparison rejects both
    // ends: -1 becomes 0xFFFFFFFF and fails just as 7 does. Either is then logged at level 2,
    // WARN.
    const bool known = static_cast<std::uint32_t>(severity) <= 6;
    log_plugin_message(known ? severity : 2, valid ? std::string(bytes) : utf8_lossy(bytes));
    if (!valid)
        log_plugin_message(severity_plugin_misbehaving,
                           "Plugin logged invalid UTF-8 data. Some characters may be invalid.");
    if (!known)
        log_plugin_message(severity_plugin_misbehaving,
                           "Plugin logged with unknown log level: " + std::to_string(severity));
}

void gui_resize_hints_changed(const clap_host*) {}

bool gui_request_resize(const clap_host* host, std::uint32_t width, std::uint32_t height) {
    auto* state = state_of(host, "request_resize");
    if (state == nullptr)
        return false;
    // Width goes in the high 32 bits and height in the low 32, so poll can take both in one atomic
    // exchange and never sees a width from one request with a height from another. A later request
    // before the next poll replaces this one.
    state->shared.requested_size.store((std::uint64_t { width } << 32) | height);
    return true;
}

bool gui_request_show(const clap_host* host) { return state_of(host, "request_show") != nullptr; }
bool gui_request_hide(const clap_host* host) { return state_of(host, "request_hide") != nullptr; }

void gui_closed(const clap_host* host, bool) {
    if (auto* state = state_of(host, "closed"))
        state->shared.gui_closed.store(true);
}

bool timer_register(const clap_host* host, std::uint32_t period_ms, clap_id* timer_id) {
    auto* state = state_of(host, "register_timer");
    if (state == nullptr)
        return false;
    const std::uint32_t id = register_clap_timer(state->main_thread, period_ms);
    if (timer_id != nullptr)
        *timer_id = id;
    return true;
}

bool timer_unregister(const clap_host* host, clap_id timer_id) {
    auto* state = state_of(host, "unregister_timer");
    if (state == nullptr)
        return false;
    // An id that matches no timer erases nothing and still returns true.
    std::erase_if(state->main_thread.timers, [timer_id](const ClapTimer& t) { return t.id == timer_id; });
    return true;
}

bool fd_register(const clap_host* host, int fd, std::uint32_t flags) {
    auto* state = state_of(host, "register_fd");
    if (state == nullptr)
        return false;
    auto& fds = state->main_thread.fds;
    // Any earlier watch on the same descriptor is dropped first, so a descriptor appears at most
    // once in the list. That is also what lets this function serve as the modify entry of
    // host_fd_ext: registering again replaces the flags.
    std::erase_if(fds, [fd](const ClapFdWatch& w) { return w.fd == fd; });
    fds.push_back({ fd, flags & (CLAP_POSIX_FD_READ | CLAP_POSIX_FD_WRITE | CLAP_POSIX_FD_ERROR) });
    return true;
}

bool fd_unregister(const clap_host* host, int fd) {
    auto* state = state_of(host, "unregister_fd");
    if (state == nullptr)
        return false;
    std::erase_if(state->main_thread.fds, [fd](const ClapFdWatch& w) { return w.fd == fd; });
    return true;
}

void latency_changed(const clap_host* host) {
    if (auto* state = state_of(host, "latency.changed")) {
        log::debug(clap_target, "CLAP plugin: latency changed");
        queue_notice(state->main_thread, request::LatencyChanged {});
    }
}

void state_mark_dirty(const clap_host*) {}

bool ports_is_rescan_flag_supported(const clap_host*, std::uint32_t) { return false; }

// Whatever the flags say, a rescan becomes a Restart notice; the flags only reach the debug line,
// cut to their low six bits, so 0x41 is logged as 1.
void ports_rescan(const clap_host* host, std::uint32_t flags) {
    if (auto* state = state_of(host, "audio_ports.rescan")) {
        log::debug(clap_target,
                   "CLAP plugin: audio ports to rescan, restarting it flags=" + std::to_string(flags & 0x3Fu));
        queue_notice(state->main_thread, request::Restart {});
    }
}

void params_rescan(const clap_host* host, std::uint32_t flags) {
    if (auto* state = state_of(host, "params.rescan")) {
        log::debug(clap_target, "CLAP plugin: parameters to rescan flags=" + std::to_string(flags & 0x0Fu));
        queue_notice(state->main_thread, request::RescanParams {});
    }
}

void params_clear(const clap_host*, clap_id, std::uint32_t) {}
void params_request_flush(const clap_host*) {}

// These tables are filled by position, so the functions must stay in the order in which the CLAP
// headers declare the struct members.
const clap_host_log host_log_ext { host_log };
const clap_host_gui host_gui_ext { gui_resize_hints_changed, gui_request_resize, gui_request_show, gui_request_hide,
                                   gui_closed };
const clap_host_timer_support host_timer_ext { timer_register, timer_unregister };
const clap_host_posix_fd_support host_fd_ext { fd_register, fd_register, fd_unregister };
const clap_host_latency host_latency_ext { latency_changed };
const clap_host_state host_state_ext { state_mark_dirty };
const clap_host_audio_ports host_ports_ext { ports_is_rescan_flag_supported, ports_rescan };
const clap_host_params host_params_ext { params_rescan, params_clear, params_request_flush };

} // namespace

// host_data points back at this very object and the plug-in keeps the address of host, so the
// object must stay at one address for as long as the plug-in exists.
ClapHostState::ClapHostState() {
    host.clap_version = CLAP_VERSION_HOST;
    host.host_data = this;
    host.name = "Orvella";
    host.vendor = "Orvella contributors";
    host.url = "";
    host.version = "0.2.0";
    host.get_extension = host_get_extension;
    host.request_restart = host_request_restart;
    host.request_process = host_request_process;
    host.request_callback = host_request_callback;
}

// Returns pointers to constants with static lifetime, so a plug-in may keep them. A null or
// unlisted name gives null, which tells the plug-in that the host lacks that extension.
const void* clap_host_extension(const clap_host*, const char* id) {
    if (id == nullptr)
        return nullptr;
    const std::string_view name(id);
    if (name == CLAP_EXT_LOG)
        return &host_log_ext;
    if (name == CLAP_EXT_GUI)
        return &host_gui_ext;
    if (name == CLAP_EXT_TIMER_SUPPORT)
        return &host_timer_ext;
    if (name == CLAP_EXT_POSIX_FD_SUPPORT)
        return &host_fd_ext;
    if (name == CLAP_EXT_LATENCY)
        return &host_latency_ext;
    if (name == CLAP_EXT_STATE)
        return &host_state_ext;
    if (name == CLAP_EXT_AUDIO_PORTS)
        return &host_ports_ext;
    if (name == CLAP_EXT_PARAMS)
        return &host_params_ext;
    return nullptr;
}

// Keeps at most one equal notice waiting: three parameter rescans between two polls reach the
// caller as one RescanParams.
void queue_notice(ClapHostMainThread& main_thread, PluginRequest notice) {
    if (std::find(main_thread.pending.begin(), main_thread.pending.end(), notice) == main_thread.pending.end())
        main_thread.pending.push_back(std::move(notice));
}

void log_plugin_message(std::int32_t severity, std::string_view text) {
    static constexpr const char* names[] = { "DEBUG", "INFO", "WARN", "ERROR", "FATAL", "HOST_MISBEHAVING",
                                             "PLUGIN_MISBEHAVING" };
    // The names are indexed by severity, so the range check must come before the lookup; anything
    // outside 0 to 6 is shown as WARN.
    const char* name = static_cast<std::uint32_t>(severity) <= 6 ? names[severity] : names[2];
    log::debug("orvella::plugin", std::string("[") + name + "] " + std::string(text));
}

// Periods below 15 ms are raised to 15, so a request for 1 ms is stored as 15 and first falls due
// 15 ms from now. After 0xFFFFFFFF the counter goes on at 1, passing over 0.
std::uint32_t register_clap_timer(ClapHostMainThread& main_thread, std::uint32_t period_ms) {
    const std::uint32_t id = main_thread.next_timer_id;
    main_thread.next_timer_id = id == 0xFFFFFFFFu ? 1 : id + 1;
    const std::uint32_t period = std::max<std::uint32_t>(period_ms, 15);
    main_thread.timers.push_back({ id, period, std::chrono::steady_clock::now() + std::chrono::milliseconds(period) });
    return id;
}

void run_clap_timers(ClapPlugin& handle) {
    const auto now = std::chrono::steady_clock::now();
    // Ids are gathered first and the plug-in is called after the loop, because on_timer may
    // register or unregister timers and so change the vector being walked.
    std::vector<std::uint32_t> due;
    for (ClapTimer& timer : handle.host->main_thread.timers) {
        // With a 20 ms period, a deadline at 100 and a poll at 175, the timer fires once and its
        // next deadline is 195.
        if (now >= timer.deadline) {
            // From now, not from the old deadline: missed periods are not made up.
            timer.deadline = now + std::chrono::milliseconds(timer.period_ms);
            due.push_back(timer.id);
        }
    }
    if (due.empty())
        return;
    const auto* ext = static_cast<const clap_plugin_timer_support*>(handle.extension(CLAP_EXT_TIMER_SUPPORT));
    if (ext == nullptr || ext->on_timer == nullptr)
        return;
    for (std::uint32_t id : due)
        ext->on_timer(handle.plugin, id);
}

void run_clap_fds(ClapPlugin& handle) {
    // A copy: on_fd may register or unregister descriptors.
    const std::vector<ClapFdWatch> watches = handle.host->main_thread.fds;
    if (watches.empty())
        return;
    std::vector<pollfd> entries;
    entries.reserve(watches.size());
    for (const ClapFdWatch& watch : watches) {
        // CLAP_POSIX_FD_ERROR needs no event bit here: poll reports POLLERR and POLLHUP whether or
        // not they are asked for.
        short events = 0;
        if ((watch.flags & CLAP_POSIX_FD_READ) != 0)
            events |= POLLIN;
        if ((watch.flags & CLAP_POSIX_FD_WRITE) != 0)
            events |= POLLOUT;
        entries.push_back({ watch.fd, events, 0 });
    }
    // A zero timeout makes this a check that never blocks the main thread. Nothing ready and a
    // failed call both end the round here, and the watches are tried again next time.
    if (::poll(entries.data(), entries.size(), 0) <= 0)
        return;
    const auto* ext = static_cast<const clap_plugin_posix_fd_support*>(handle.extension(CLAP_EXT_POSIX_FD_SUPPORT));
    if (ext == nullptr || ext->on_fd == nullptr)
        return;
    for (const pollfd& entry : entries) {
        if (entry.revents == 0)
            continue;
        std::uint32_t flags = 0;
        if ((entry.revents & POLLIN) != 0)
            flags |= CLAP_POSIX_FD_READ;
        if ((entry.revents & POLLOUT) != 0)
            flags |= CLAP_POSIX_FD_WRITE;
        // A hang-up is passed on as an error, and can come together with READ when data is still
        // waiting.
        if ((entry.revents & (POLLERR | POLLHUP)) != 0)
            flags |= CLAP_POSIX_FD_ERROR;
        ext->on_fd(handle.plugin, entry.fd, flags);
    }
}

} // namespace orvella::plugins
