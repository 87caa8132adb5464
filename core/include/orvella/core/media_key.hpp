#pragma once
/** Media keys: the text under which the engine's media pool loads a clip's
    audio. A key is the file path, then optionally "#orvella-edits=" and the
    16-hex-digit number of the clip's edit list, then optionally
    "#orvella-stretch=" with the stretch and the pitch shift.

    The edits registry is the one structure of the project model shared
    between threads: a process-wide map from key number to an immutable
    shared edit list, behind one lock, written on the interface thread when a
    clip's player is made and read by the media loader threads. It only grows
    and is never saved; a key is valid only in the process that made it.  [any] */

#include "orvella/core/audio_edits.hpp"
#include "orvella/core/result.hpp"
#include "orvella/core/shared.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvella {

inline constexpr std::string_view k_edits_marker = "#orvella-edits=";
inline constexpr std::string_view k_stretch_marker = "#orvella-stretch=";

/** The number of an edit list: SipHash-1-3 with zero keys over its compact
    JSON text and one 0xFF byte, so equal lists give equal numbers in every
    run.  [any] */
std::uint64_t edits_key_number(const AudioEdits& edits);

/** A key number as written in a key: 16 lower-case hex digits.  [any] */
std::string edits_key_text(std::uint64_t number);

/** The edit lists registered in this process, by key number. Once a failure
    has struck while the lock was held, the registry is broken for good: it
    stores nothing and finds nothing.  [any] */
class EditsRegistry {
public:
    using Lists = std::map<std::uint64_t, Shared<AudioEdits>>;

    /** Stores the list under the number unless one is there already.  [ui] */
    void store(std::uint64_t number, const Shared<AudioEdits>& edits) noexcept;
    /** The list under the number, the same box as registered; "unknown
        edits" when there is none or the registry is broken.  [any] */
    Result<Shared<AudioEdits>> find(std::uint64_t number) const;

    /** Runs f(lists) under the lock. An exception leaving f marks the
        registry broken and goes no further; false then, or when it was
        broken before.  [any] */
    template <class F>
    bool locked(F&& f) noexcept {
        std::lock_guard lock(mutex_);
        if (broken_)
            return false;
        try {
            f(lists_);
            return true;
        } catch (...) {
            broken_ = true;
            return false;
        }
    }

private:
    mutable std::mutex mutex_;
    bool broken_ = false;
    Lists lists_;
};

/** The process-wide registry; never destroyed, so loader threads may still
    look up while the program exits.  [any] */
EditsRegistry& edits_registry();

/** Registers the list under its number (a number already present keeps its
    list) and returns the path followed by the edits marker and the number.
    The key is returned even when the registry is broken.  [ui] */
std::string register_edited_source(std::string_view path, const Shared<AudioEdits>& edits);

/** The key cut before the first edits marker; the whole key without one.  [any] */
std::string edits_media_key(std::string_view key);

/** No list for a key without an edits marker; otherwise the registered list
    of its number, or the number parser's error, or "unknown edits".  [any] */
Result<std::optional<Shared<AudioEdits>>> lookup_edited_source(std::string_view key);

struct SplitMediaKey {
    std::string path;
    /** Stretch factor and pitch shift in semitones, when the key asks for them. */
    std::optional<std::pair<double, float>> stretch;
};

/** The file path of a key, without edits and stretch, and the stretch pair
    when the stretch suffix parses whole; otherwise no pair and the key cut
    before its edits marker.  [any] */
SplitMediaKey split_media_key(std::string_view key);

} // namespace orvella
