#pragma once
/** What every use of a VST2 plug-in shares: the process-wide list of opened
    libraries (each opened once, never closed), the entry call with the host
    callback, the host callback itself and the record it answers from.

    `Vst2HostState` is shared by one instance, its processor and the plug-in
    (through the AEffect `user` field). The plug-in may call back on any
    thread: flags and the requested size are atomics, the pending changes sit
    behind a lock that the audio side only tries, and the time info is
    written only by the audio side while a processor exists.  [any] */

#include "vst2/vst2_abi.hpp"

#include "orvella/core/result.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace orvella::plugins {

struct Vst2HostState {
    std::mutex pending_mutex;
    /** (index, value) changed by the plug-in itself; one entry per index. */
    std::vector<std::pair<std::uint32_t, double>> pending;
    VstTimeInfo time_info {};
    std::atomic<std::uint64_t> requested_size { 0 };  // width << 32 | height; 0: none
    std::int32_t unique_id = 0;
    std::int32_t sample_rate = 48000;
    std::int32_t block_size = 1024;
    std::atomic<bool> offline { false };
    std::atomic<bool> io_changed { false };
    std::atomic<bool> update_display { false };
    /** The plug-in's `initialDelay` as read after its last block while it
        is active: many plug-ins set it only once they have run, and never
        say so. */
    std::atomic<std::int32_t> delay { 0 };

    /** Records a value the plug-in set itself (audioMasterAutomate). A
        negative index is ignored; a second change of one index replaces the
        first. Waits for the lock; allocates only when more indices are
        pending than were reserved, and never on a thread inside `process`,
        where such a change is dropped instead.  [any] */
    void record_own_change(std::int32_t index, float value);
};

/** True only while a processor calls into its plug-in on this thread. */
bool vst2_in_audio_processing() noexcept;
void set_vst2_in_audio_processing(bool inside) noexcept;

/** The library of that path, opened once for the whole run (compared
    component by component). Fails with "plugin library list poisoned", the
    Windows-binary text, or the path, ": " and the loader's message.  [any] */
Result<void*> open_vst2_library(const std::filesystem::path& path);

/** The library's entry function ("VSTPluginMain", else "main"), or null.  [any] */
Vst2EntryProc vst2_entry(void* library) noexcept;

/** Opens the library and runs its entry with the host callback, which
    answers audioMasterCurrentId with `unique_id` meanwhile (0: whatever the
    library offers first). Fails with the texts of `open_vst2_library`, "not
    a VST2 plugin", "the plugin refused to start", "the library returned no
    VST2 plugin" or "the plugin has no dispatcher".  [ui] */
Result<AEffect*> load_vst2_effect(const std::filesystem::path& path, std::int32_t unique_id);

/** The audioMasterCallback given to every entry function.  [any] */
VstIntPtr vst2_host_callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                             float opt);

/** A dispatcher call that fills a zeroed 256-byte text: the bytes before
    the first zero, invalid UTF-8 replaced, white space trimmed. Empty
    without a dispatcher.  [ui] */
std::string vst2_string(AEffect* effect, VstInt32 opcode, VstInt32 index);

/** The bytes before the first zero (all of them without one), invalid
    UTF-8 replaced, white space trimmed at both ends.  [any] */
std::string vst2_text(const char* bytes, std::size_t capacity);

/** A dispatcher call, 0 without a dispatcher.  [any] */
inline VstIntPtr vst2_dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                               void* ptr = nullptr, float opt = 0.0f) {
    return effect->dispatcher != nullptr ? effect->dispatcher(effect, opcode, index, value, ptr, opt) : 0;
}

} // namespace orvella::plugins
