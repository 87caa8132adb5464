/*
 * Loads VST2 libraries and answers the calls that plug-ins make back to the host. load_vst2_effect
 * finds or opens the library, runs its entry function and checks the effect it returns. The
 * callback takes its Vst2HostState from the effect's user field and falls back to fixed answers
 * while there is none, as during the entry call. Requests from the plug-in are only noted in that
 * record, for others to pick up later. Two thread-local variables carry what the callback must
 * know about the calling thread.
 */
#include "vst2/vst2_library.hpp"

#include "library_load_scope.hpp"

#include "orvella/plugins/plugin_settings.hpp"

#include "orvella/core/text.hpp"

#include <dlfcn.h>

#include <cstring>
#include <string_view>

namespace orvella::plugins {

namespace {

// Kept per thread, so a callback from the interface thread is not mistaken for audio work while
// another thread is processing.
thread_local bool in_audio_processing = false;
// Non-zero only while an entry function runs on this thread: what a shell
// library is asked to create.
thread_local std::int32_t current_shell_id = 0;

struct OpenedLibrary {
    std::filesystem::path path;
    void* handle = nullptr;
};

// Entries are added and never removed, so a handle given out stays valid. The mutex guards both
// the entries and the flag.
struct LibraryList {
    std::mutex mutex;
    std::vector<OpenedLibrary> entries;
    // Set when a holder of the lock failed half-way (it threw), so that
    // nobody trusts the list afterwards.
    bool poisoned = false;
};

// Created on first use, which the language makes thread-safe and independent of the order in which
// other static objects are set up.
LibraryList& library_list() {
    static LibraryList list;
    return list;
}

constexpr std::string_view k_host_name = "Orvella";

constexpr const char* k_can_do[] = {
    "sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "sizeWindow",
    "startStopProcess", "supplyIdle", "shellCategory",
};

// Compares the whole text and its letter case. Anything outside the list is answered as not
// supported.
bool can_do(const void* ptr) {
    if (ptr == nullptr)
        return false;
    const auto* text = static_cast<const char*>(ptr);
    for (const char* known : k_can_do) {
        if (std::strcmp(text, known) == 0)
            return true;
    }
    return false;
}

void write_host_name(void* ptr) {
    if (ptr == nullptr)
        return;
    std::memcpy(ptr, k_host_name.data(), k_host_name.size());
    // The view's length leaves out the terminator, so it is added here: seven letters and a zero,
    // eight bytes in the plug-in's buffer.
    static_cast<char*>(ptr)[k_host_name.size()] = '\0';
}

// The Unicode white space characters, among them the no-break space 0xA0 and the ideographic space
// 0x3000, which a plain isspace on bytes would not recognise.
bool is_white_space(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

// The code point starting at `at` of well-formed UTF-8, and its length.
std::pair<std::uint32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The first byte alone gives the length. The mask below then keeps its payload bits, five for
    // length 2: C2 A0 becomes 0x02 shifted by six, plus 0x20, which is 0xA0.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length && at + i < text.size(); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
    return { cp, length };
}

// Works on whole code points, so a multi-byte space is removed entirely and no character is cut in
// half. Text made of white space alone gives an empty string.
std::string trim_white_space(const std::string& text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto [cp, length] = decode_at(text, begin);
        if (!is_white_space(cp))
            break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        // Bytes of the form 10xxxxxx continue a character, so stepping back over them finds where
        // the last one starts.
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0u) == 0x80u)
            --start;
        if (!is_white_space(decode_at(text, start).first))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

} // namespace

void Vst2HostState::record_own_change(std::int32_t index, float value) {
    if (index < 0)
        return;
    const auto id = static_cast<std::uint32_t>(index);
    std::lock_guard lock(pending_mutex);
    // A linear search keeps one entry per index with the newest value; the entry stays at its
    // first position in the list.
    for (auto& entry : pending) {
        if (entry.first == id) {
            entry.second = static_cast<double>(value);
            return;
        }
    }
    // Room for every parameter is made at loading; an index beyond them that
    // would need more is not worth an allocation on the audio thread.
    if (pending.size() == pending.capacity() && in_audio_processing)
        return;
    pending.emplace_back(id, static_cast<double>(value));
}

bool vst2_in_audio_processing() noexcept { return in_audio_processing; }
void set_vst2_in_audio_processing(bool inside) noexcept { in_audio_processing = inside; }

Result<void*> open_vst2_library(const std::filesystem::path& path) {
    LibraryList& list = library_list();
    // Held during dlopen as well, so two threads asking for the same path cannot both load it and
    // add it twice.
    std::lock_guard lock(list.mutex);
    if (list.poisoned)
        return fail("plugin library list poisoned");
    try {
        for (const OpenedLibrary& entry : list.entries) {
            if (entry.path == path)
                return entry.handle;
        }
        // Checked before dlopen, so that a Windows binary gets its own message instead of the
        // loader's.
        if (auto refused = reject_windows_binary(path); !refused)
            return fail(refused.error().message);
        void* handle = nullptr;
        {
            const detail::LibraryLoadScope loading;
            // RTLD_LOCAL keeps each library's symbols to itself, which matters as plug-ins export
            // the same entry names. RTLD_LAZY leaves functions unresolved until they are first
            // called.
            handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        }
        if (handle == nullptr) {
            // dlerror hands out its message once and may return null, so it is read a single time
            // and tested.
            const char* error = dlerror();
            return fail(path.string() + ": " + (error != nullptr ? error : "cannot open the library"));
        }
        list.entries.push_back({ path, handle });
        return handle;
    } catch (...) {
        // After an exception the list may be incomplete, so this and each later call fails rather
        // than use it.
        list.poisoned = true;
        return fail("plugin library list poisoned");
    }
}

Vst2EntryProc vst2_entry(void* library) noexcept {
    void* symbol = dlsym(library, "VSTPluginMain");
    // Older plug-ins export their entry as "main", so that name is tried second.
    if (symbol == nullptr)
        symbol = dlsym(library, "main");
    return reinterpret_cast<Vst2EntryProc>(symbol);
}

Result<AEffect*> load_vst2_effect(const std::filesystem::path& path, std::int32_t unique_id) {
    auto library = open_vst2_library(path);
    if (!library)
        return fail(library.error().message);
    Vst2EntryProc entry = vst2_entry(*library);
    if (entry == nullptr)
        return fail("not a VST2 plugin");
    // No record is attached to the effect during the entry call, so a shell library asking which
    // plug-in to create gets its answer from this thread-local id. It goes back to 0 afterwards,
    // so it cannot leak into a later load on this thread.
    current_shell_id = unique_id;
    AEffect* effect = nullptr;
    {
        const detail::LibraryLoadScope loading;
        effect = entry(vst2_host_callback);
    }
    current_shell_id = 0;
    if (effect == nullptr)
        return fail("the plugin refused to start");
    // The magic number is checked before any other field, since without it the memory may not be
    // an AEffect at all.
    if (effect->magic != kEffectMagic)
        return fail("the library returned no VST2 plugin");
    if (effect->dispatcher == nullptr)
        return fail("the plugin has no dispatcher");
    return effect;
}

VstIntPtr vst2_host_callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                             float opt) {
    // Plug-ins may pass a null effect, typically from their entry function before they have one to
    // pass. Each case below therefore has to cope without a record.
    auto* state = effect != nullptr ? static_cast<Vst2HostState*>(effect->user) : nullptr;
    switch (opcode) {
    case audioMasterAutomate:
        if (state != nullptr)
            state->record_own_change(index, opt);
        return 0;
    case audioMasterVersion:
        // The way VST2 writes version 2.4.
        return 2400;
    case audioMasterCurrentId:
        return state != nullptr ? state->unique_id : current_shell_id;
    case audioMasterWantMidi:
        return 1;
    case audioMasterGetTime:
        // The plug-in receives a pointer into the record itself, so the record must live as long
        // as the plug-in may read it.
        return state != nullptr ? reinterpret_cast<VstIntPtr>(&state->time_info) : 0;
    case audioMasterIOChanged:
        if (state != nullptr)
            state->io_changed.store(true);
        return 1;
    case audioMasterNeedIdle:
        return 1;
    case audioMasterSizeWindow:
        // Only positive sizes are noted, so the packed number can never be 0, which stands for no
        // request: 800 by 600 is stored as 800 << 32 | 600. The window is not touched here, as
        // this may be any thread.
        if (state != nullptr && index > 0 && value > 0) {
            const auto width = static_cast<std::uint64_t>(static_cast<std::uint32_t>(index));
            const auto height = static_cast<std::uint64_t>(value) & 0xFFFFFFFFu;
            state->requested_size.store(width << 32 | height);
        }
        return 1;
    case audioMasterGetSampleRate:
        return state != nullptr ? state->sample_rate : 48000;
    case audioMasterGetBlockSize:
        return state != nullptr ? state->block_size : 1024;
    case audioMasterGetCurrentProcessLevel:
        // Offline rendering takes precedence over the thread: a plug-in processing in an offline
        // run is told offline, not realtime.
        if (state != nullptr && state->offline.load())
            return kVstProcessLevelOffline;
        return in_audio_processing ? kVstProcessLevelRealtime : kVstProcessLevelUser;
    case audioMasterGetAutomationState:
        return 1;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        write_host_name(ptr);
        return 1;
    case audioMasterGetVendorVersion:
        return 1;
    case audioMasterCanDo:
        return can_do(ptr) ? 1 : 0;
    case audioMasterGetLanguage:
        return kVstLangEnglish;
    case audioMasterUpdateDisplay:
        if (state != nullptr)
            state->update_display.store(true);
        return 1;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        return 1;
    default:
        return 0;
    }
}

std::string vst2_string(AEffect* effect, VstInt32 opcode, VstInt32 index) {
    if (effect == nullptr || effect->dispatcher == nullptr)
        return {};
    // Zeroed first, so a plug-in that writes nothing yields an empty string. The size is generous
    // because many plug-ins write more than the few characters VST2 allows for.
    char buffer[256] = {};
    effect->dispatcher(effect, opcode, index, 0, buffer, 0.0f);
    return vst2_text(buffer, sizeof buffer);
}

std::string vst2_text(const char* bytes, std::size_t capacity) {
    // The search is bounded by the capacity, so a text without a terminator is not read past its
    // end.
    const auto* end = static_cast<const char*>(std::memchr(bytes, 0, capacity));
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - bytes) : capacity;
    // Repairing the UTF-8 has to come before trimming, because decode_at relies on well-formed
    // text.
    return trim_white_space(utf8_lossy(std::string_view(bytes, length)));
}

} // namespace orvella::plugins
