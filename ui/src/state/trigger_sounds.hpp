#pragma once
/** The user's own drum sounds: one audio file of one hit, named and tied to a
    drum of the trigger, for every project, kept in "trigger_sounds.json".

    Read at most once per run, on first use; a missing, unreadable or malformed
    file gives the empty list silently. The drum editors save the whole list
    after each change. The slot belongs to the interface thread.  [ui] */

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

/** The list of a file's text; empty for any fault.  [any] */
std::vector<OwnSound> parse_trigger_sounds(std::string_view text);

/** The file text, seven lines for one sound; fails with "path contains
    invalid UTF-8 characters" for a path that is not UTF-8.  [any] */
Result<std::string> trigger_sounds_text(const std::vector<OwnSound>& sounds);

/** config/orvella/trigger_sounds.json; none without a configuration folder.  [any] */
std::optional<std::filesystem::path> trigger_sounds_path();

class TriggerSoundsSlot {
public:
    explicit TriggerSoundsSlot(std::optional<std::filesystem::path> path) : path_(std::move(path)) {}

    /** The list, read from the file the first time.  [ui] */
    std::vector<OwnSound>& load();

    /** Writes the whole list (through a temporary file). A list that cannot be
        written leaves the file as it was and gives the reason; write errors
        are dropped.  [ui] */
    Status<> save();

private:
    std::optional<std::filesystem::path> path_;
    std::optional<std::vector<OwnSound>> sounds_{};
};

} // namespace orvella::ui
