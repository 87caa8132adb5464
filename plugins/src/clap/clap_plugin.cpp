/*
 * Opens CLAP libraries so that init runs once per library however many holders it has, and wraps
 * calls into a created plug-in. Opening and releasing share a registry of use counts: the first
 * opening runs the entry's init, the last release its deinit. The ClapPlugin destructor walks the
 * plug-in back through its states, and the port query turns its answers into the layout that the
 * processor allocates from.
 */
#include "clap/clap_plugin.hpp"

#include "orvella/core/text.hpp"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

namespace orvella::plugins {

namespace {

struct LibraryUsers {
    const clap_plugin_entry* entry = nullptr;
    std::size_t users = 0;
};

// Keyed by the loader's handle, which is the same for every opening of one
// file; the count and the entry's init/deinit change under one lock so that
// a library closing on one thread and opening on another never initialises
// twice or de-initialises under a user.
std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<void*, LibraryUsers>& registry() {
    static std::map<void*, LibraryUsers> libraries;
    return libraries;
}

// Each ClapLibrary owns one dlopen, so dlclose runs on every release, but deinit only when the
// count reaches zero. With two holders the first release goes from 2 to 1 and just closes its
// handle. Deinit must come before dlclose, because its code lives in the library.
void release_library(ClapLibrary* library) {
    {
        std::lock_guard lock(registry_mutex());
        auto found = registry().find(library->dl);
        if (found != registry().end() && --found->second.users == 0) {
            if (found->second.entry->deinit != nullptr)
                found->second.entry->deinit();
            registry().erase(found);
        }
        dlclose(library->dl);
    }
    delete library;
}

} // namespace

Result<std::shared_ptr<ClapLibrary>> open_clap_library(const std::filesystem::path& path) {
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) {
        const char* error = dlerror();
        return fail(error != nullptr ? std::string(error) : "cannot open " + path.string());
    }
    std::lock_guard lock(registry_mutex());
    auto found = registry().find(dl);
    // A further opening reuses the stored entry, and its own dlopen is paid back by its own
    // release.
    if (found != registry().end()) {
        ++found->second.users;
        return std::shared_ptr<ClapLibrary>(new ClapLibrary { dl, found->second.entry }, release_library);
    }
    const auto* entry = static_cast<const clap_plugin_entry*>(dlsym(dl, "clap_entry"));
    if (entry == nullptr) {
        dlclose(dl);
        return fail("the file exports no clap_entry");
    }
    // Registration waits for init to succeed, so a library that fails here is closed without
    // deinit.
    if (entry->init == nullptr || !entry->init(path.c_str())) {
        dlclose(dl);
        return fail("the plugin library failed to initialise");
    }
    registry().emplace(dl, LibraryUsers { entry, 1 });
    return std::shared_ptr<ClapLibrary>(new ClapLibrary { dl, entry }, release_library);
}

ClapPlugin::~ClapPlugin() {
    if (plugin == nullptr)
        return;
    // CLAP demands this order: stop processing, deactivate, destroy. The host record and the
    // library are members, so they outlive this body and the plug-in can still call back during
    // it.
    if (active.load()) {
        if (processing.load() && plugin->stop_processing != nullptr)
            plugin->stop_processing(plugin);
        if (plugin->deactivate != nullptr)
            plugin->deactivate(plugin);
    }
    if (plugin->destroy != nullptr)
        plugin->destroy(plugin);
}

const void* ClapPlugin::extension(const char* id) const noexcept {
    if (plugin == nullptr || plugin->get_extension == nullptr)
        return nullptr;
    return plugin->get_extension(plugin, id);
}

ClapPorts clap_audio_ports(const ClapPlugin& handle) {
    const auto* ext = static_cast<const clap_plugin_audio_ports*>(handle.extension(CLAP_EXT_AUDIO_PORTS));
    if (ext == nullptr)
        return { { { 2 }, 0 }, { { 2 }, 0 } };
    ClapPorts ports;
    for (bool is_input : { true, false }) {
        ClapPortSet& set = is_input ? ports.inputs : ports.outputs;
        const std::uint32_t count = ext->count != nullptr ? ext->count(handle.plugin, is_input) : 0;
        bool main_found = false;
        for (std::uint32_t i = 0; i < count; ++i) {
            clap_audio_port_info info {};
            if (ext->get == nullptr || !ext->get(handle.plugin, i, is_input, &info) || info.id == CLAP_INVALID_ID)
                continue;
            if (!main_found && (info.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0) {
                // This index counts the ports kept in the set: if port 0 is skipped and port 1 is
                // the main one, main is 0. Without a main flag it stays 0 even for an empty set,
                // so users compare it with the size.
                set.main = set.channels.size();
                main_found = true;
            }
            set.channels.push_back(info.channel_count);
        }
    }
    return ports;
}

std::string clap_text(const char* bytes, std::size_t capacity) {
    if (bytes == nullptr)
        return {};
    const auto* end = static_cast<const char*>(std::memchr(bytes, 0, capacity));
    return utf8_lossy(std::string_view(bytes, end != nullptr ? static_cast<std::size_t>(end - bytes) : capacity));
}

} // namespace orvella::plugins
