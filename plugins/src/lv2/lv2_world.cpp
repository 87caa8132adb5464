/*
 * Loads the lilv library at run time, keeps one LV2 world for the whole process, and finds the
 * plug-ins that a bundle folder holds. The first request for the host opens the library, resolves
 * its functions and loads the search path; the outcome, good or bad, is then kept. The shared
 * world is reached through a lock that refuses further use after an exception escaped while it was
 * held. A scan loads the bundle into that world, matches plug-ins by folder, and falls back to a
 * temporary world when none match. The URI-to-number registry stands apart, with its own mutex,
 * and needs no lilv.
 */
#include "lv2/lv2_world.hpp"

#include "orvella/plugins/lv2_host.hpp"

#include "orvella/core/text.hpp"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

#include <dlfcn.h>

namespace orvella::plugins {

namespace {

// Tried in order until one opens. A replacement list takes effect only if it is set before the
// first host request, since a finished load is not repeated.
std::vector<std::string>& library_names() {
    static std::vector<std::string> names { "liblilv-0.so.0", "liblilv-0.so" };
    return names;
}

// Counts runs of load_lilv, including those that fail, which shows whether the result is being
// reused.
int load_attempts = 0;

// Leaves the slot untouched on failure and puts the reason into error. A symbol whose address is
// null counts as missing, since it could not be called.
template <class F>
bool resolve(void* library, const char* name, F& slot, std::string& error) {
    // Clears any older message, so that the text read after a failed lookup belongs to this
    // lookup.
    dlerror();
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) {
        const char* text = dlerror();
        error = text != nullptr ? text : std::string("undefined symbol: ") + name;
        return false;
    }
    slot = reinterpret_cast<F>(symbol);
    return true;
}

// Yields a host only when the library opened, every function was found and a world was created.
// The later failures close the library again before they return.
Result<Lv2Host> load_lilv() {
    ++load_attempts;
    void* library = nullptr;
    for (const std::string& name : library_names()) {
        // RTLD_LOCAL keeps lilv's symbols from being used to resolve those of libraries loaded
        // later.
        library = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (library != nullptr)
            break;
    }
    if (library == nullptr)
        return fail("the lilv library is not installed (needed for LV2 plugins)");

    Lv2Host host;
    lilv::Api& a = host.api;
    std::string error;
    // The chain stops at the first missing function, so error names that one. A partly filled
    // table never leaves this function.
    const bool resolved =
        resolve(library, "lilv_world_new", a.world_new, error) &&
        resolve(library, "lilv_world_load_all", a.world_load_all, error) &&
        resolve(library, "lilv_world_load_bundle", a.world_load_bundle, error) &&
        resolve(library, "lilv_new_uri", a.new_uri, error) &&
        resolve(library, "lilv_new_file_uri", a.new_file_uri, error) &&
        resolve(library, "lilv_node_free", a.node_free, error) &&
        resolve(library, "lilv_node_as_uri", a.node_as_uri, error) &&
        resolve(library, "lilv_node_as_string", a.node_as_string, error) &&
        resolve(library, "lilv_world_get_all_plugins", a.world_get_all_plugins, error) &&
        resolve(library, "lilv_plugins_begin", a.plugins_begin, error) &&
        resolve(library, "lilv_plugins_get", a.plugins_get, error) &&
        resolve(library, "lilv_plugins_next", a.plugins_next, error) &&
        resolve(library, "lilv_plugins_is_end", a.plugins_is_end, error) &&
        resolve(library, "lilv_plugins_get_by_uri", a.plugins_get_by_uri, error) &&
        resolve(library, "lilv_plugin_get_uri", a.plugin_get_uri, error) &&
        resolve(library, "lilv_plugin_get_bundle_uri", a.plugin_get_bundle_uri, error) &&
        resolve(library, "lilv_plugin_get_name", a.plugin_get_name, error) &&
        resolve(library, "lilv_plugin_get_author_name", a.plugin_get_author_name, error) &&
        resolve(library, "lilv_plugin_get_class", a.plugin_get_class, error) &&
        resolve(library, "lilv_plugin_class_get_label", a.plugin_class_get_label, error) &&
        resolve(library, "lilv_plugin_get_num_ports", a.plugin_get_num_ports, error) &&
        resolve(library, "lilv_plugin_get_port_by_index", a.plugin_get_port_by_index, error) &&
        resolve(library, "lilv_plugin_get_port_ranges_float", a.plugin_get_port_ranges_float, error) &&
        resolve(library, "lilv_port_is_a", a.port_is_a, error) &&
        resolve(library, "lilv_port_has_property", a.port_has_property, error) &&
        resolve(library, "lilv_port_get_name", a.port_get_name, error) &&
        resolve(library, "lilv_port_supports_event", a.port_supports_event, error) &&
        resolve(library, "lilv_plugin_instantiate", a.plugin_instantiate, error) &&
        resolve(library, "lilv_instance_free", a.instance_free, error) &&
        resolve(library, "lilv_file_uri_parse", a.file_uri_parse, error) &&
        resolve(library, "lilv_free", a.free, error) &&
        resolve(library, "lilv_plugin_get_uis", a.plugin_get_uis, error) &&
        resolve(library, "lilv_uis_free", a.uis_free, error) &&
        resolve(library, "lilv_uis_begin", a.uis_begin, error) &&
        resolve(library, "lilv_uis_get", a.uis_get, error) &&
        resolve(library, "lilv_uis_next", a.uis_next, error) &&
        resolve(library, "lilv_uis_is_end", a.uis_is_end, error) &&
        resolve(library, "lilv_ui_get_uri", a.ui_get_uri, error) &&
        resolve(library, "lilv_ui_is_a", a.ui_is_a, error) &&
        resolve(library, "lilv_ui_get_bundle_uri", a.ui_get_bundle_uri, error) &&
        resolve(library, "lilv_ui_get_binary_uri", a.ui_get_binary_uri, error) &&
        resolve(library, "lilv_world_load_resource", a.world_load_resource, error) &&
        resolve(library, "lilv_world_free", a.world_free, error) &&
        resolve(library, "lilv_world_unload_bundle", a.world_unload_bundle, error);
    if (!resolved) {
        dlclose(library);
        return fail(error);
    }
    host.world = a.world_new();
    if (host.world == nullptr) {
        dlclose(library);
        return fail("lilv failed to start");
    }
    a.world_load_all(host.world);
    // The bundles of the search path are in the world now. Loading one of
    // them again (a plug-in opened by its folder) would make lilv print a
    // warning for every plug-in it holds, so they count as loaded.
    const lilv::Plugins* all = a.world_get_all_plugins(host.world);
    // Walks plug-ins, not bundles, so a folder with three plug-ins turns up three times and is
    // listed once. A bundle whose URI gives no file path is left out.
    for (lilv::Iter* it = a.plugins_begin(all); !a.plugins_is_end(all, it); it = a.plugins_next(all, it)) {
        const std::string bundle = host.file_uri_path(a.plugin_get_bundle_uri(a.plugins_get(all, it)));
        const bool listed = std::any_of(host.bundles.begin(), host.bundles.end(),
                                        [&](const std::filesystem::path& known) { return same_path(known, bundle); });
        if (!bundle.empty() && !listed)
            host.bundles.emplace_back(bundle);
    }
    host.library = library;
    return host;
}

// Filled once by the first caller and never emptied: neither the world nor
// a failure text ever changes again.
struct HostSlot {
    // Guards the host and the poisoned flag. Whether a host exists, and the failure text, are
    // settled before the slot is handed out and are read without it.
    std::mutex mutex;
    std::optional<Lv2Host> host;
    std::string error;
    // Set when an exception unwinds through a held lock, as the world may then be half changed.
    // Nothing here clears it.
    bool poisoned = false;
};

HostSlot& host_slot() {
    // Never destroyed: plug-ins and their libraries outlive static
    // destruction at exit.
    static HostSlot* slot = [] {
        auto* s = new HostSlot;
        auto loaded = load_lilv();
        if (loaded)
            s->host.emplace(std::move(*loaded));
        else
            s->error = loaded.error().message;
        return s;
    }();
    return *slot;
}

// Splits a path for comparison by text alone, without touching the disk. "/a/./b/" gives "/", "a",
// "b", but a leading "." is kept, so "./a" and "a" differ; ".." is kept as well.
std::vector<std::string> path_components(const std::filesystem::path& path) {
    std::vector<std::string> parts;
    bool first = true;
    for (const auto& element : path) {
        const std::string text = element.string();
        if (text.empty() || (text == "." && !first)) {
            first = false;
            continue;
        }
        first = false;
        parts.push_back(text);
    }
    return parts;
}

// Resolves symbolic links and "..". A path that does not exist or cannot be read gives the
// fallback in place of an error.
std::filesystem::path canonical_or(const std::filesystem::path& path, const std::filesystem::path& fallback) {
    std::error_code ec;
    auto real = std::filesystem::canonical(path, ec);
    return ec ? fallback : real;
}

// A number is the position in uris plus one, and ids leads from the text back to it. Entries are
// only ever added, so a number keeps its meaning until the process ends.
struct UridRegistry {
    std::mutex mutex;
    std::deque<std::string> uris;  // stable addresses for unmap
    std::unordered_map<std::string, std::uint32_t> ids;
};

UridRegistry& urid_registry() {
    // Left allocated on purpose of lifetime: plug-ins may hold strings from unmap until the
    // process exits.
    static auto* registry = new UridRegistry;
    return *registry;
}

} // namespace

namespace lv2_testing {
void set_lilv_library_names(std::vector<std::string> names) { library_names() = std::move(names); }
int lilv_load_attempts() { return load_attempts; }
} // namespace lv2_testing

// Remembers how many exceptions were in flight at the start, so that a lock taken during the
// clean-up of an earlier exception does not count that one as its own.
Lv2HostLock::Lv2HostLock(std::unique_lock<std::mutex> lock, Lv2Host& host, bool& poisoned) noexcept
    : lock_(std::move(lock)), host_(&host), poisoned_(&poisoned), exceptions_(std::uncaught_exceptions()) {}

Lv2HostLock::~Lv2HostLock() {
    // With one exception in flight at the start, one at the end is normal and two mean that a new
    // one is passing through. A moved-from lock owns nothing and stays silent. The flag is written
    // while the mutex is still held, because lock_ is released after this body.
    if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_)
        *poisoned_ = true;
}

// Gives access to the shared host for as long as the returned object lives. The mutex is not
// recursive, so a caller that already holds the lock must not ask again.
Result<Lv2HostLock> lock_lv2_host() {
    HostSlot& slot = host_slot();
    if (!slot.host)
        return fail(slot.error);
    std::unique_lock lock(slot.mutex);
    // Read after locking, because the previous holder may have set it just before letting go.
    if (slot.poisoned)
        return fail("LV2 host poisoned");
    return Lv2HostLock(std::move(lock), *slot.host, slot.poisoned);
}

std::string lilv_text(const char* text) { return text != nullptr ? utf8_lossy(text) : std::string(); }

// Compares spelling only: "/a/b/" equals "/a/b", but a symbolic link and its target differ unless
// the caller resolves both first.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return path_components(a) == path_components(b);
}

namespace {

/** The loaded bundle at the same place as `path`, or the end. */
std::vector<std::filesystem::path>::iterator find_bundle(std::vector<std::filesystem::path>& bundles,
                                                         const std::filesystem::path& path) {
    return std::find_if(bundles.begin(), bundles.end(),
                        [&](const std::filesystem::path& known) { return same_path(known, path); });
}

/** The bundle's file URI text as lilv loads it, with its trailing '/';
    none for a path holding a zero byte. */
std::optional<std::string> bundle_uri_text(const std::filesystem::path& path) {
    std::string text = utf8_lossy(path.native());
    // The text is later passed as a C string, which would end at the zero byte and name another
    // folder.
    if (text.find('\0') != std::string::npos)
        return std::nullopt;
    if (text.empty() || text.back() != '/')
        text.push_back('/');
    return text;
}

} // namespace

// Does nothing for a bundle already listed. The path is listed even when lilv gives no node for
// it, so it is not tried again; a path without a URI text is not listed.
void Lv2Host::load_bundle(const std::filesystem::path& path) {
    if (find_bundle(bundles, path) != bundles.end())
        return;
    const std::optional<std::string> text = bundle_uri_text(path);
    if (!text)
        return;
    if (lilv::Node* node = api.new_file_uri(world, nullptr, text->c_str())) {
        api.world_load_bundle(world, node);
        api.node_free(node);
    }
    bundles.push_back(path);
}

void Lv2Host::unload_bundle(const std::filesystem::path& path) {
    const auto loaded = find_bundle(bundles, path);
    if (loaded == bundles.end())
        return;
    // The URI is built from the listed spelling, not from the argument. A bundle loaded as
    // "/p/./x.lv2" also matches "/p/x.lv2", but lilv knows it by the URI it was loaded with.
    if (const std::optional<std::string> text = bundle_uri_text(*loaded))
        if (lilv::Node* node = api.new_file_uri(world, nullptr, text->c_str())) {
            api.world_unload_bundle(world, node);
            api.node_free(node);
        }
    // Erased last, since the URI text is read through this iterator.
    bundles.erase(loaded);
}

// Makes the node on first use and returns the same one afterwards. The cache keeps it, so callers
// must not free it.
const lilv::Node* Lv2Host::uri_node(std::string_view fixed_uri) {
    if (auto found = nodes.find(fixed_uri); found != nodes.end())
        return found->second;
    const std::string text = fixed_uri.find('\0') == std::string_view::npos ? std::string(fixed_uri) : std::string();
    lilv::Node* node = api.new_uri(world, text.c_str());
    nodes.emplace(fixed_uri, node);
    return node;
}

// An empty result stands for a null node, a node that is not a URI, or a URI that lilv cannot turn
// into a file path.
std::string Lv2Host::file_uri_path(const lilv::Node* uri) const {
    if (uri == nullptr)
        return {};
    const char* text = api.node_as_uri(uri);
    if (text == nullptr)
        return {};
    char* parsed = api.file_uri_parse(text, nullptr);
    if (parsed == nullptr)
        return {};
    std::string path = utf8_lossy(parsed);
    // lilv allocated this text, so it goes back through lilv's own free function after it has been
    // copied.
    api.free(parsed);
    return path;
}

// Gives equal texts equal numbers throughout the process, from any thread. Looking up and adding
// happen under one lock, so two threads cannot number the same URI twice.
std::uint32_t urid_map(std::string_view uri) {
    UridRegistry& registry = urid_registry();
    std::lock_guard lock(registry.mutex);
    const std::string key = uri.find('\0') == std::string_view::npos ? std::string(uri) : std::string();
    if (auto found = registry.ids.find(key); found != registry.ids.end())
        return found->second;
    registry.uris.push_back(key);
    // Taken after the push, so numbering starts at 1: the third new URI gets 3. LV2 reserves 0 for
    // "no URID".
    const auto id = static_cast<std::uint32_t>(registry.uris.size());
    registry.ids.emplace(key, id);
    return id;
}

// The handle is unused because all plug-ins share one registry, which lets them exchange numbers
// with the host and each other.
LV2_URID urid_map_callback(LV2_URID_Map_Handle, const char* uri) {
    if (uri == nullptr)
        return 0;
    return urid_map(utf8_lossy(uri));
}

const char* urid_unmap_callback(LV2_URID_Unmap_Handle, LV2_URID urid) {
    UridRegistry& registry = urid_registry();
    std::lock_guard lock(registry.mutex);
    // Number 1 is the first entry, so 0 and anything past the size are unknown. With three URIs, 3
    // reads uris[2] and 4 gives null.
    if (urid == 0 || urid > registry.uris.size())
        return nullptr;
    // The pointer stays good after the lock is released: a deque does not move its elements when
    // it grows at the end, and entries are neither changed nor removed.
    return registry.uris[urid - 1].c_str();
}

namespace {

/** The plug-ins of the world of `host` that the bundle at `path` holds. */
std::vector<PluginDescriptor> bundle_plugins(Lv2Host& host, const std::filesystem::path& path) {
    const lilv::Api& api = host.api;
    // Both sides are resolved before the comparison, so a bundle reached through a symbolic link
    // still matches the folder lilv reports.
    const std::filesystem::path scanned = canonical_or(path, path);

    std::vector<const lilv::Plugin*> all;
    const lilv::Plugins* plugins = api.world_get_all_plugins(host.world);
    for (lilv::Iter* i = api.plugins_begin(plugins); !api.plugins_is_end(plugins, i); i = api.plugins_next(plugins, i))
        all.push_back(api.plugins_get(plugins, i));

    const lilv::Node* input_port = host.uri_node(LV2_CORE__InputPort);
    const lilv::Node* audio_port = host.uri_node(LV2_CORE__AudioPort);
    const lilv::Node* atom_port = host.uri_node(LV2_ATOM__AtomPort);
    const lilv::Node* midi_event = host.uri_node(LV2_MIDI__MidiEvent);

    std::vector<PluginDescriptor> found;
    for (const lilv::Plugin* plugin : all) {
        std::string bundle = host.file_uri_path(api.plugin_get_bundle_uri(plugin));
        while (!bundle.empty() && bundle.back() == '/')
            bundle.pop_back();
        if (!same_path(canonical_or(bundle, bundle), scanned))
            continue;

        PluginDescriptor d;
        d.format = Format::Lv2;
        d.id = lilv_text(api.node_as_string(api.plugin_get_uri(plugin)));
        // lilv hands over the name and author nodes to the caller, hence the free. The URI, class
        // and label nodes stay lilv's and must not be freed. A missing name or author leaves the
        // field as it was.
        for (auto [get, out] : { std::pair { api.plugin_get_name, &d.name },
                                 std::pair { api.plugin_get_author_name, &d.vendor } }) {
            if (lilv::Node* node = get(plugin)) {
                *out = lilv_text(api.node_as_string(node));
                api.node_free(node);
            }
        }
        // Keeps the path as the caller gave it, not the resolved one used for matching.
        d.path = path;
        std::string label;
        if (const lilv::PluginClass* cls = api.plugin_get_class(plugin))
            if (const lilv::Node* node = api.plugin_class_get_label(cls))
                label = lilv_text(api.node_as_string(node));
        if (!label.empty())
            d.tags.push_back(label);

        bool audio_input = false;
        bool midi_input = false;
        const std::uint32_t count = api.plugin_get_num_ports(plugin);
        for (std::uint32_t index = 0; index < count; ++index) {
            const lilv::Port* port = api.plugin_get_port_by_index(plugin, index);
            // Output ports say nothing about whether this is an instrument, so they are skipped.
            if (!api.port_is_a(plugin, port, input_port))
                continue;
            if (api.port_is_a(plugin, port, audio_port))
                audio_input = true;
            if (api.port_is_a(plugin, port, atom_port) && api.port_supports_event(plugin, port, midi_event))
                midi_input = true;
        }
        // The class label decides first. Otherwise MIDI input without audio input counts as an
        // instrument, while an effect that takes both MIDI and audio does not.
        d.instrument = label.find("Instrument") != std::string::npos || (midi_input && !audio_input);
        found.push_back(std::move(d));
    }
    return found;
}

} // namespace

// An empty list is a successful result, for a folder where neither world found a plug-in; an error
// means that the shared host was not available. The lock is held to the end, also while the
// temporary world is in use.
Result<std::vector<PluginDescriptor>> scan_lv2_bundle(const std::filesystem::path& path) {
    auto locked = lock_lv2_host();
    if (!locked)
        return fail(locked.error().message);
    Lv2Host& host = **locked;
    const lilv::Api& api = host.api;
    // Must be asked before load_bundle, which lists the path itself. It keeps a bundle that was
    // already there from being unloaded below.
    const bool loaded_before = find_bundle(host.bundles, path) != host.bundles.end();
    host.load_bundle(path);
    std::vector<PluginDescriptor> found = bundle_plugins(host, path);
    if (!found.empty())
        return found;
    // What added none of its plug-ins leaves the shared world again: its
    // statements (a plug-in's binary among them) would stay there pointing
    // into a folder that may go, and lilv may take that binary for the
    // plug-in of the same name.
    if (!loaded_before)
        host.unload_bundle(path);

    // lilv keeps the first bundle it meets for a plug-in and ignores a later
    // one with the same plug-in and version: a copy of an installed bundle in
    // a folder of the user's own adds nothing to the shared world. A world of
    // its own that loads the copy before the search path sees what it holds.
    Lv2Host own;
    // Borrows the functions resolved for the shared host but starts with an empty bundle list, so
    // load_bundle does not skip the path as already loaded.
    own.api = host.api;
    own.world = api.world_new();
    if (own.world == nullptr)
        return found;
    own.load_bundle(path);
    api.world_load_all(own.world);
    found = bundle_plugins(own, path);
    // The cached nodes belong to this world and must be freed before it. The descriptors hold
    // copied text, so they outlive both.
    for (const auto& [uri, node] : own.nodes)
        api.node_free(node);
    api.world_free(own.world);
    return found;
}

} // namespace orvella::plugins
