/*
 * Loads VST3 modules from disk, hands out their factories, and decodes class ids and UTF-16 texts.
 * A load looks in a process-wide list under its mutex and opens the library only if the path is
 * not there yet. Only successes are remembered, so a path that failed is tried again next time. An
 * exception during loading marks the list as poisoned, and every later load is refused.
 */
#include "vst3/vst3_module.hpp"

#include "orvella/core/text.hpp"
#include "orvella/plugins/plugin_settings.hpp"

#include <dlfcn.h>

#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace orvella::plugins {

namespace fs = std::filesystem;

namespace {

// The mutex guards both other members. Paths are compared as given, so two spellings of one file
// are two entries.
struct ModuleList {
    std::mutex mutex;
    bool poisoned = false;
    std::vector<std::pair<fs::path, vst3::IPluginFactory*>> modules;
};

// Never destroyed: module code may still run during the program's exit.
ModuleList& module_list() {
    static auto* list = new ModuleList;
    return *list;
}

// dlerror() returns its message once and then forgets it, so the text is copied at once; the
// fallback serves when there is none.
std::string loader_error(std::string_view fallback) {
    const char* error = dlerror();
    return error != nullptr ? std::string(error) : std::string(fallback);
}

Result<vst3::IPluginFactory*> open_module(const fs::path& path) {
    const fs::path library = vst3_library_path(path);
    std::error_code ec;
    const bool examinable = fs::exists(library, ec) && !ec;
    // Only when the Linux library is not found is the Windows folder looked for, to give a clearer
    // reason than a failed open.
    if (!examinable && fs::exists(path / "Contents" / "x86_64-win", ec))
        return fail("this bundle only holds a Windows plugin, it cannot run on Linux");
    if (auto windows = reject_windows_binary(library); !windows)
        return fail(windows.error().message);

    // RTLD_NOW makes unresolved symbols fail here and not during audio. RTLD_LOCAL keeps one
    // module's symbols, which share names such as GetPluginFactory, out of the others.
    void* dl = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr)
        return fail(library.string() + ": " + loader_error("cannot open the library"));

    dlerror();
    // ModuleEntry is optional: without it loading goes on, but if it is there and returns false,
    // the library is closed.
    if (auto* entry = reinterpret_cast<vst3::ModuleEntryFunction>(dlsym(dl, "ModuleEntry"))) {
        if (!entry(dl)) {
            dlclose(dl);
            return fail("ModuleEntry failed");
        }
    }
    // Clears the message left by a missing ModuleEntry, so that the error read below belongs to
    // GetPluginFactory.
    dlerror();
    auto* get_factory = reinterpret_cast<vst3::GetPluginFactoryFunction>(dlsym(dl, "GetPluginFactory"));
    if (get_factory == nullptr) {
        std::string error = loader_error("GetPluginFactory is missing");
        dlclose(dl);
        return fail(std::move(error));
    }
    vst3::IPluginFactory* factory = get_factory();
    if (factory == nullptr) {
        dlclose(dl);
        return fail("the module has no plugin factory");
    }
    return factory;
}

} // namespace

// A bundle "/p/Foo.vst3" gives "/p/Foo.vst3/Contents/x86_64-linux/Foo.so". The result is not
// checked for existence.
fs::path vst3_library_path(const fs::path& path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec))
        return path;
    const std::string stem = utf8_lossy(path.filename().stem().string());
    return path / "Contents" / "x86_64-linux" / (stem + ".so");
}

Result<vst3::IPluginFactory*> load_vst3_module(const fs::path& path) {
    auto& list = module_list();
    // Held through the whole load, so that two threads asking for one path cannot both open it.
    std::lock_guard lock(list.mutex);
    if (list.poisoned)
        return fail("plugin module list poisoned");
    for (const auto& [known, factory] : list.modules)
        if (known == path)
            return factory;
    try {
        auto factory = open_module(path);
        if (factory)
            list.modules.emplace_back(path, *factory);
        return factory;
    } catch (...) {
        // A module that threw out of its entry leaves the list in doubt.
        list.poisoned = true;
        throw;
    }
}

Result<std::array<char, 16>> parse_vst3_class_id(std::string_view text) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::array<char, 16> id {};
    if (text.size() != 32)
        return fail("invalid VST3 class id");
    for (std::size_t k = 0; k < 16; ++k) {
        const int high = digit(text[2 * k]);
        const int low = digit(text[2 * k + 1]);
        if (high < 0 || low < 0)
            return fail("invalid VST3 class id");
        // Two digits make one byte: "4B" gives 4 * 16 + 11 = 75.
        id[k] = static_cast<char>(high * 16 + low);
    }
    return id;
}

std::string utf16_to_utf8(const char16_t* text, std::size_t size) {
    std::string out;
    std::size_t length = 0;
    while (length < size && text[length] != 0)
        ++length;
    for (std::size_t k = 0; k < length; ++k) {
        const std::uint32_t unit = text[k];
        // Each half of a pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. The second unit is then skipped. A high half at the very end has no partner and
        // is replaced below.
        if (unit >= 0xD800 && unit <= 0xDBFF && k + 1 < length && text[k + 1] >= 0xDC00 && text[k + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (static_cast<std::uint32_t>(text[k + 1]) - 0xDC00));
            ++k;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            append_utf8(out, 0xFFFD);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

} // namespace orvella::plugins
