#pragma once
/** What every LV2 plug-in of the process shares: the opened lilv library,
    its one world with the bundles loaded into it, a cache of URI nodes, and
    the URID registry handed to every plug-in and editor.

    Every lilv call of the process runs under the one host lock, taken with
    `lock_lv2_host`; URIDs have a lock of their own and never call lilv, so
    the two locks have no order between them.  [any] */

#include "lv2/lilv_api.hpp"

#include "orvella/core/result.hpp"

#include <lv2/urid/urid.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvella::plugins {

struct Lv2Host {
    lilv::Api api {};
    void* library = nullptr;  // kept open for the life of the process
    lilv::World* world = nullptr;
    std::vector<std::filesystem::path> bundles;  // in loading order
    std::unordered_map<std::string_view, lilv::Node*> nodes;

    /** Loads one bundle folder into the world unless it was loaded before
        (a trailing '/' does not matter). */
    void load_bundle(const std::filesystem::path& path);
    /** Takes a bundle folder loaded with `load_bundle` out of the world
        again: its statements and its plug-ins. */
    void unload_bundle(const std::filesystem::path& path);

    /** The node of a fixed URI text, one that lives for the whole run (a
        string constant); made once and never freed. */
    const lilv::Node* uri_node(std::string_view fixed_uri);

    /** A file URI node parsed to a path text (invalid UTF-8 replaced); empty
        when lilv gives nothing. */
    std::string file_uri_path(const lilv::Node* uri) const;
};

/** The locked host. Released when dropped; a holder left by an exception
    poisons the host for the rest of the run. */
class Lv2HostLock {
public:
    Lv2HostLock(std::unique_lock<std::mutex> lock, Lv2Host& host, bool& poisoned) noexcept;
    Lv2HostLock(Lv2HostLock&& other) noexcept = default;
    Lv2HostLock& operator=(Lv2HostLock&&) = delete;
    ~Lv2HostLock();

    Lv2Host& operator*() const noexcept { return *host_; }
    Lv2Host* operator->() const noexcept { return host_; }

private:
    std::unique_lock<std::mutex> lock_;
    Lv2Host* host_;
    bool* poisoned_;
    int exceptions_;
};

/** The host, created on first use; the load failure, kept for the run, or
    "LV2 host poisoned".  [any] */
Result<Lv2HostLock> lock_lv2_host();

/** lilv's own text, with invalid UTF-8 replaced; empty for NULL. */
std::string lilv_text(const char* text);

/** Same folder, compared by components (a trailing '/' or "." does not
    matter). */
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

/** The URID of a URI text: 1 for the first text mapped in the run, then 2,
    ...; 0 when the registry is unusable.  [any] */
std::uint32_t urid_map(std::string_view uri);

/** The C functions placed in the URID map and unmap features (handle NULL). */
LV2_URID urid_map_callback(LV2_URID_Map_Handle handle, const char* uri);
const char* urid_unmap_callback(LV2_URID_Unmap_Handle handle, LV2_URID urid);

namespace lv2_testing {
/** Replaces the library names tried when lilv is first opened; only before
    first use (tests run this in a child process). */
void set_lilv_library_names(std::vector<std::string> names);
/** How many times opening lilv was tried in this process. */
int lilv_load_attempts();
} // namespace lv2_testing

} // namespace orvella::plugins
