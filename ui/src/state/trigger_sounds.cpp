/*
 * Loads and saves a list of sounds, stored as a JSON array of records with name, path and kind.
 * TriggerSoundsSlot reads the file on the first load and then serves the list from memory; save
 * writes what that list holds. A file that is too large or cannot be understood sets set_aside_,
 * and the next save puts that file aside before it writes a new one.
 */
#include "state/trigger_sounds.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/json/json_writer.hpp"
#include "orvella/core/log.hpp"
#include "orvella/core/text.hpp"
#include "state/state_file.hpp"
#include "state/state_json.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace orvella::ui {

using namespace state_json;

namespace {

constexpr std::string_view k_log_target = "ui";
// A list of names and paths: kilobytes. A file past this is set aside.
constexpr std::uint64_t k_max_sound_list_bytes = std::uint64_t{ 16 } << 20;

} // namespace

// One bad item throws and voids the whole list. None stands for a bad text and an empty vector for
// "[]", a difference that load relies on.
std::optional<std::vector<OwnSound>> read_trigger_sounds(std::string_view text) {
    try {
        const Value root = parse(text);
        std::vector<OwnSound> out;
        for (const auto& item : read_array(root)) {
            const Record r(item, { "name", "path", "kind" });
            out.push_back(OwnSound{ read_string(r.require("name")), read_string(r.require("path")),
                                    read_u64(r.require("kind")) });
        }
        return out;
    } catch (const StateFault&) {
        return std::nullopt;
    }
}

std::vector<OwnSound> parse_trigger_sounds(std::string_view text) {
    return read_trigger_sounds(text).value_or(std::vector<OwnSound>{});
}

Result<std::string> trigger_sounds_text(const std::vector<OwnSound>& sounds) {
    project_file::JsonWriter w;
    w.begin_array();
    for (const auto& s : sounds) {
        // load refuses a file that is not UTF-8, so one such path fails the whole save before
        // anything is written.
        if (!is_valid_utf8(s.path.native()))
            return fail("path contains invalid UTF-8 characters");
        w.begin_object();
        w.key("name");
        w.string(s.name);
        w.key("path");
        w.string(s.path.native());
        w.key("kind");
        w.u64(s.kind);
        w.end_object();
    }
    w.end_array();
    return w.take();
}

std::optional<std::filesystem::path> trigger_sounds_path() {
    return state_file_path("trigger_sounds.json");
}

const std::optional<std::filesystem::path>& TriggerSoundsSlot::path() {
    // A separate flag is needed because an empty path_ is itself a valid answer, when there is no
    // configuration folder.
    if (!resolved_) {
        path_ = trigger_sounds_path();
        resolved_ = true;
    }
    return path_;
}

std::vector<OwnSound>& TriggerSoundsSlot::load() {
    if (sounds_)
        return *sounds_;
    // Set before any early return, so a failed read leaves an empty list and is not tried again on
    // the next call.
    sounds_.emplace();
    const auto& file = path();
    if (!file)
        return *sounds_;
    auto bytes = read_whole_file(*file, k_max_sound_list_bytes);
    if (!bytes.ok()) {
        // Missing or unreadable: nothing to keep aside. Too large: kept, as
        // the next save would otherwise replace it.
        set_aside_ = bytes.error().os_error == EFBIG;
        return *sounds_;
    }
    std::optional<std::vector<OwnSound>> read =
        is_valid_utf8(*bytes) ? read_trigger_sounds(*bytes) : std::nullopt;
    if (read)
        *sounds_ = std::move(*read);
    else
        set_aside_ = true;
    return *sounds_;
}

Status<> TriggerSoundsSlot::save() {
    // Loading first matters even if nobody has asked for the list yet: it decides set_aside_
    // before the file is replaced.
    auto text = trigger_sounds_text(load());
    if (!text.ok())
        return fail(text.error());
    const auto& file = path();
    // Having nowhere to store the list counts as success.
    if (!file)
        return k_ok;
    const auto failed = [&](const std::string& error) -> Status<> {
        log::warn(k_log_target, "cannot save own sounds to " + file->string() + ": " + error);
        return fail(error);
    };
    if (set_aside_) {
        if (const int error = set_aside_as_invalid(*file); error != 0)
            return failed(std::error_code(error, std::generic_category()).message());
        // Cleared only once the old file is aside. If that step fails, nothing is written and the
        // next save tries again.
        set_aside_ = false;
    }
    auto written = write_file_atomically(*file, *text);
    if (!written.ok())
        return failed(written.error().display());
    return k_ok;
}

} // namespace orvella::ui
