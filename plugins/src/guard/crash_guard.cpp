/*
 * Remembers plug-ins that took the process down while loading, so that they can be refused later.
 * A marker file naming the plug-in is written before a load and removed when its LoadGuard goes. A
 * marker still there at the next check means that the load never finished, and its key joins the
 * crashed list on disk and in memory. check_crashed_plugins has to run first, since without its
 * state no guard is made and no plug-in counts as crashed. The forwarded keys are a separate list
 * under their own mutex.
 */
#include "orvella/plugins/crash_guard.hpp"

#include "orvella/plugins/plugin_settings.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/log.hpp"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>

namespace orvella::plugins {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_target = "orvella_plugins::guard";
constexpr const char* k_marker = "plugin-loading";
constexpr const char* k_list = "plugins-crashed";

struct GuardState {
    fs::path folder;
    std::vector<std::string> crashed;
    std::optional<std::string> last_crash;
};

std::mutex& guard_mutex() {
    static std::mutex m;
    return m;
}

// Empty until the first check has run, which is how the other functions know that there is no
// folder yet. The reference may be used only while guard_mutex is held.
std::optional<GuardState>& guard_state() {
    static std::optional<GuardState> state;
    return state;
}

std::mutex& keys_mutex() {
    static std::mutex m;
    return m;
}

std::vector<ForwardedKey>& keys() {
    static std::vector<ForwardedKey> list;
    return list;
}

// A key is a format, a path and an identifier: a list of thousands of them
// stays far below this, and the marker holds one key and one name.
constexpr std::uint64_t k_max_list_bytes = std::uint64_t{ 4 } << 20;
// 64 KiB, or 65536 bytes, against 4 MiB for the list.
constexpr std::uint64_t k_max_marker_bytes = std::uint64_t{ 64 } << 10;

/** The file's text, or none when it cannot be read. A file past `max_bytes`
    is set aside as "{file}.invalid" (or, when not even that works, removed)
    so that no later start meets it again.  */
std::optional<std::string> read_text(const fs::path& file, std::uint64_t max_bytes) {
    auto text = read_whole_file(file, max_bytes);
    if (text)
        return std::move(text).value();
    // Only an oversized file is moved away with a warning; other failures, such as a missing file,
    // quietly give none.
    if (text.error().os_error == EFBIG) {
        log::warn(k_target, "setting aside " + file.string() + " as " + file.string() + ".invalid: " + text.error().display());
        if (set_aside_as_invalid(file) != 0) {
            std::error_code ec;
            fs::remove(file, ec);
        }
    }
    return std::nullopt;
}

bool write_text(const fs::path& file, std::string_view text) {
    // Replaced by a new file: a link left in the profile is never written through.
    return write_file_atomically(file, text).ok();
}

/** Splits at line feeds, dropping one carriage return before each. */
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The comparison includes the end of the text, so "a\n" gives "a" and an empty line, and empty
    // text gives one empty line. The caller has to skip those.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return out;
}

} // namespace

LoadGuard::~LoadGuard() {
    if (marker_.empty())
        return;
    std::error_code ec;
    fs::remove(marker_, ec);
}

std::optional<std::string> check_crashed_plugins(const fs::path& folder) {
    std::vector<std::string> crashed;
    if (auto list = read_text(folder / k_list, k_max_list_bytes))
        for (auto& line : lines_of(*list))
            if (!line.empty())
                crashed.push_back(std::move(line));

    std::optional<std::string> last_crash;
    if (auto marker = read_text(folder / k_marker, k_max_marker_bytes)) {
        std::error_code ec;
        // The marker is removed before it is evaluated, so one crash is not reported again at the
        // next start, even when the key turns out to be empty.
        fs::remove(folder / k_marker, ec);
        std::size_t feed = marker->find('\n');
        // The first line is the key, the second the display name. Without a line feed, substr
        // takes the whole text as the key.
        std::string key = marker->substr(0, feed);
        if (feed != std::string::npos && !key.empty() && key.back() == '\r')
            key.pop_back();
        if (!key.empty()) {
            log::warn(k_target, "plugin " + key + " crashed Orvella while loading, now refused");
            bool listed = false;
            for (const auto& entry : crashed)
                listed = listed || entry == key;
            // A key already in the list is not added twice, and the file is then left as it is.
            if (!listed) {
                crashed.push_back(key);
                fs::create_directories(folder, ec);
                std::string joined;
                for (std::size_t i = 0; i < crashed.size(); ++i) {
                    if (i > 0)
                        joined += '\n';
                    joined += crashed[i];
                }
                write_text(folder / k_list, joined);
            }
            // The name is what the user would recognise, so it is reported when there is one. A
            // marker that ends at or before the first line feed falls back to the key.
            if (feed != std::string::npos && feed + 1 < marker->size()) {
                std::string_view rest = std::string_view(*marker).substr(feed + 1);
                std::size_t end = rest.find('\n');
                std::string_view name = rest.substr(0, end);
                if (end != std::string_view::npos && !name.empty() && name.back() == '\r')
                    name.remove_suffix(1);
                last_crash = std::string(name);
            } else {
                last_crash = key;
            }
        }
    }

    // The files are handled before the lock is taken, so other threads wait only for this
    // assignment. A repeated check replaces the whole state, including a last crash not yet taken.
    std::lock_guard lock(guard_mutex());
    guard_state() = GuardState{ folder, std::move(crashed), last_crash };
    return last_crash;
}

// Returns none, with no marker left to watch the load, in a sandbox host, before the first check,
// or when the folder or marker cannot be written. The marker has one fixed name per folder, so it
// describes one load at a time.
std::optional<LoadGuard> guard_plugin_load(const PluginDescriptor& descriptor) {
    if (sandbox_host())
        return std::nullopt;
    fs::path folder;
    {
        std::lock_guard lock(guard_mutex());
        if (!guard_state())
            return std::nullopt;
        // Copied under the lock so that the slower disk work below runs without it.
        folder = guard_state()->folder;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return std::nullopt;
    fs::path marker = folder / k_marker;
    if (!write_text(marker, descriptor.key() + "\n" + descriptor.name))
        return std::nullopt;
    return LoadGuard(marker);
}

bool is_crashed(const PluginDescriptor& descriptor) {
    std::string key = descriptor.key();
    std::lock_guard lock(guard_mutex());
    if (!guard_state())
        return false;
    // Keys are compared whole, so the same plug-in under another path is a different entry.
    for (const auto& entry : guard_state()->crashed)
        if (entry == key)
            return true;
    return false;
}

std::optional<std::string> take_last_crash() {
    std::lock_guard lock(guard_mutex());
    if (!guard_state())
        return std::nullopt;
    // The exchange empties the field, so each crash is handed out once and a second call gets
    // none.
    return std::exchange(guard_state()->last_crash, std::nullopt);
}

// Returns a copy made while the lock is held, so the caller can walk it while another thread sets
// a new list.
std::vector<ForwardedKey> forwarded_keys() {
    std::lock_guard lock(keys_mutex());
    return keys();
}

void set_forwarded_keys(std::vector<ForwardedKey> list) {
    std::lock_guard lock(keys_mutex());
    keys() = std::move(list);
}

} // namespace orvella::plugins
