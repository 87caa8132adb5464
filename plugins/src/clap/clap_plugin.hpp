#pragma once
/** The pieces shared by the CLAP instance, processor and scan: the opened
    library with its entry, the host record a plug-in talks back through, the
    shared plug-in handle and the audio port layout.  [ui] */

#include "clap/clap_abi.hpp"

#include "orvella/core/result.hpp"

#include <atomic>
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

/** The host state behind the clap_host record given to one plug-in. Lives
    at a fixed address from before the plug-in's creation until after its
    destruction, so every callback finds it. */
struct ClapHostShared {
    clap_host host {};
    std::atomic<bool> callback_requested { false };
    std::atomic<bool> restart_requested { false };
    std::atomic<bool> process_requested { false };
    std::atomic<bool> gui_closed { false };
    std::atomic<std::uint64_t> requested_size { 0 };

    ClapHostShared();
    ClapHostShared(const ClapHostShared&) = delete;
    ClapHostShared& operator=(const ClapHostShared&) = delete;
};

/** One created plug-in, shared by its instance and the processors that its
    activation made. The last holder tears the plug-in down. */
struct ClapPlugin {
    std::shared_ptr<ClapLibrary> library;
    std::unique_ptr<ClapHostShared> host;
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
