#pragma once
/** The pieces shared by the CLAP instance, processor and scan: the opened
    library with its entry, the host record a plug-in talks back through, the
    shared plug-in handle and the audio port layout.  [ui] */

#include "clap/clap_abi.hpp"

#include "orvella/core/result.hpp"
#include "orvella/plugins/plugin_instance.hpp"

#include <atomic>
#include <chrono>
#include <string_view>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvella::plugins {

/** An opened CLAP library whose entry is initialised. The entry is
    initialised once per library in the process, whoever opens it, and
    de-initialised when the last holder is gone. */
struct ClapLibrary {
    void* dl = nullptr;
    const clap_plugin_entry* entry = nullptr;
};

Result<std::shared_ptr<ClapLibrary>> open_clap_library(const std::filesystem::path& path);

/** The host state that any thread may touch: requests recorded by the
    plug-in's callbacks until the next `poll` takes them. */
struct ClapHostShared {
    std::atomic<bool> callback_requested { false };
    std::atomic<bool> restart_requested { false };
    std::atomic<bool> gui_closed { false };
    std::atomic<std::uint64_t> requested_size { 0 };  // width << 32 | height; 0: none
};

struct ClapTimer {
    std::uint32_t id = 0;
    std::uint32_t period_ms = 0;
    std::chrono::steady_clock::time_point deadline;
};

struct ClapFdWatch {
    int fd = -1;
    std::uint32_t flags = 0;
};

/** The host state of the main thread, used without a lock: the callbacks
    that touch it are main-thread callbacks. */
struct ClapHostMainThread {
    std::vector<PluginRequest> pending;
    std::vector<ClapTimer> timers;
    std::vector<ClapFdWatch> fds;
    std::uint32_t next_timer_id = 1;
};

/** Everything behind the clap_host record given to one plug-in. Lives at a
    fixed address from before the plug-in's creation until after its
    destruction, so every callback finds it. */
struct ClapHostState {
    clap_host host {};
    ClapHostShared shared;
    ClapHostMainThread main_thread;

    ClapHostState();
    ClapHostState(const ClapHostState&) = delete;
    ClapHostState& operator=(const ClapHostState&) = delete;
};

/** The host extension of that id (compared up to its zero byte), or null. */
const void* clap_host_extension(const clap_host* host, const char* id);

/** Appends a notice unless an equal one is already waiting. */
void queue_notice(ClapHostMainThread& main_thread, PluginRequest notice);

/** One debug record of a plug-in's message under "orvella::plugin". */
void log_plugin_message(std::int32_t severity, std::string_view text);

std::uint32_t register_clap_timer(ClapHostMainThread& main_thread, std::uint32_t period_ms);

/** One created plug-in, shared by its instance and the processors that its
    activation made. The last holder tears the plug-in down. */
struct ClapPlugin {
    std::shared_ptr<ClapLibrary> library;
    std::unique_ptr<ClapHostState> host;
    const clap_plugin* plugin = nullptr;
    std::atomic<bool> active { false };
    std::atomic<bool> processing { false };

    ClapPlugin() = default;
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;
    ~ClapPlugin();

    /** The plug-in's extension, or null when it offers none by that id. */
    const void* extension(const char* id) const noexcept;
};

/** Calls the plug-in for its due timers, then for its ready descriptors. */
void run_clap_timers(ClapPlugin& handle);
void run_clap_fds(ClapPlugin& handle);

struct ClapPortSet {
    std::vector<std::uint64_t> channels;
    std::size_t main = 0;
};

struct ClapPorts {
    ClapPortSet inputs;
    ClapPortSet outputs;
};

ClapPorts clap_audio_ports(const ClapPlugin& handle);

/** Bytes up to the first zero (all of them without one), invalid UTF-8
    replaced. */
std::string clap_text(const char* bytes, std::size_t capacity);

} // namespace orvella::plugins
