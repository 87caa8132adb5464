#pragma once
/** The user's own drum sounds: one audio file of one hit, named and tied to a
    drum of the trigger, for every project, kept in "trigger_sounds.json".

    Read at most once per slot, on first use; a missing, unreadable or
    malformed file gives the empty list silently. The drum editors save the
    whole list after each change, through a temporary file; a file that was
    there but did not read is first renamed "trigger_sounds.json.invalid", so
    that one bad byte never costs the user every sound the file held. The
    slot belongs to the interface thread.  [ui] */

#include "orvella/core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

struct OwnSound {
    std::string name{};
    std::filesystem::path path{};
    /** The drum: 0 the kick, 1 the snare; other values are kept as read. */
    std::uint64_t kind = 0;

    friend bool operator==(const OwnSound&, const OwnSound&) = default;
};

/** The list of a file's text; none for any fault.  [any] */
std::optional<std::vector<OwnSound>> read_trigger_sounds(std::string_view text);

/** The list of a file's text; empty for any fault.  [any] */
std::vector<OwnSound> parse_trigger_sounds(std::string_view text);

/** The file text, seven lines for one sound; fails with "path contains
    invalid UTF-8 characters" for a path that is not UTF-8.  [any] */
Result<std::string> trigger_sounds_text(const std::vector<OwnSound>& sounds);

/** config/orvella/trigger_sounds.json; none without a configuration folder.  [any] */
std::optional<std::filesystem::path> trigger_sounds_path();

/** One editor's copy of the list and the file it came from. */
class TriggerSoundsSlot {
public:
    /** The file at `trigger_sounds_path`, asked for at the first load, so
        that a slot made before the folders are known still finds them.  */
    TriggerSoundsSlot() = default;
    explicit TriggerSoundsSlot(std::optional<std::filesystem::path> path) : path_(std::move(path)), resolved_(true) {}

    /** The list, read from the file the first time.  [ui] */
    std::vector<OwnSound>& load();

    /** Writes the whole list (through a temporary file), after setting a
        file that did not read aside. A list that cannot be written leaves
        the file as it was and gives the reason; a failed write is logged
        ("cannot save own sounds to {path}: {error}") and given too, the
        list staying in memory.  [ui] */
    Status<> save();

private:
    const std::optional<std::filesystem::path>& path();

    std::optional<std::filesystem::path> path_{};
    bool resolved_ = false;
    /** The file was there and did not read: renamed before the next write. */
    bool set_aside_ = false;
    std::optional<std::vector<OwnSound>> sounds_{};
};

} // namespace orvella::ui
